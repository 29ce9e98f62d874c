// The re-export page of the export windows: the log layout over the export log, the batch
// statement with bound values, and the year, batch and tick handlers of the page (the page
// set-up, the batch drop-down, the year pick, the batch picture and the tick clearing).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "exchange/export_batch.h"
#include "exchange/export_package.h"
#include "runtime/dw/dataobject.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/dwcontrol.h"

namespace exchange {

// The log layout of an export log: its columns with their headings, only sfdc a tick box, the
// registration number hidden, sorted by batch (as text) and year descending, no update table.
std::string logLayout(const ExportLog& log);
// The batch statement of the log view before its condition: the registration number's year in
// place of nf.
std::string logSelectHead(const ExportLog& log);

// The log layout given the statement: selectHead ("SELECT ... FROM t") is followed by the
// condition on the export year and the batches, each a bound value.
std::shared_ptr<rt::dw::DataObject> batchDefinition(const std::string& layout, const std::string& selectHead,
                                                    const std::string& year,
                                                    const std::vector<std::string>& batches,
                                                    std::vector<rt::Value>& args);

struct BatchPageControls {
    rt::ui::DropDownListBox& ddlb_1;  // export years
    rt::ui::DropDownListBox& ddlb_2;  // batch drop-down
    rt::ui::ListBox& lb_pc;           // the year's batches, several selectable
    rt::ui::ListBox& lb_3;            // the chosen batches
    rt::ui::SingleLineEdit& sle_pc;   // the chosen batches as text
    rt::ui::Picture& p_1;             // opens and closes lb_pc
    rt::ui::DataWindowControl& dw_2;  // the log view
    rt::ui::RadioButton& rb_7;        // clears the ticks
    rt::ui::SingleLineEdit& sle_5;    // the window's count field
    rt::ui::StaticText& st_status_1;  // progress of the log view's retrievals
};

struct BatchPageNames {
    std::string logTable = "dcqkk";      // the log the default batch is read from
    std::string years = "d_dcnf";        // no argument, column nf
    std::string batches = "d_dcpc_anf";  // the year, column dcpc
    std::string all = "d_vorn_dcqk";     // no argument
    std::string byBatch = "d_vorn_dcqk_dcpc";
    std::string byYear = "d_vorn_dcqk_nf";
    std::string byYearBatch = "d_vorn_dcqk_nfbc";
    std::string layout;      // the log layout
    std::string selectHead;  // the batch statement before its condition
    std::string countText = "工作区已导出科技成果条数: ";
    std::string pictureFolder;  // where butxjt.bmp and foldmark.bmp are
};

// The page's handlers are attached to its controls.
class BatchPage {
public:
    BatchPage(BatchPageControls c, BatchPageNames n);

    // The window opens: the sort entries of the log layout into the list, the picture closed.
    void open(rt::ui::DropDownListBox& sortColumns);

    void pageShown();      // the page came to the front
    void ddlb_2_picked();  // a batch (or "所有") in the drop-down
    void ddlb_1_picked();  // an export year
    void p_1_clicked();    // opens or closes the batch list and lists the chosen batches
    void rb_7_clicked();   // clears every tick

    // The keys of the ticked rows, in row order.
    std::vector<RecordKey> tickedKeys() const;
    // The batch list is open: the choice is not confirmed.
    bool choiceOpen() const { return c_.lb_pc.visible(); }

private:
    void showCount();
    void retrieveBatches(const std::string& year);
    void queryBatchChoice();  // the year and the batch choice into dw_2
    void tickAll();
    std::string lastBatch(const std::string& year);

    BatchPageControls c_;
    BatchPageNames n_;
};

}  // namespace exchange
