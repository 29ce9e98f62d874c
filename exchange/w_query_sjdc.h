// The export of the records marked in the open query window into a chosen folder: cb_3 writes
// them as a report package, cb_5 as text and dBASE files.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "exchange/export_package.h"
#include "maintenance/folderlist.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/dwcontrol.h"
#include "runtime/ui/windef.h"

namespace exchange {

class w_query_sjdc : public rt::ui::DefinedWindow {
public:
    w_query_sjdc();

    rt::ui::StaticText& st_status;
    rt::ui::DataWindowControl& dw_2;
    rt::ui::DataWindowControl& dw_1;
    rt::ui::CommandButton& cb_5;
    rt::ui::CommandButton& cb_4;
    rt::ui::CommandButton& cb_3;
    rt::ui::ListBox& lb_file;
    rt::ui::StaticText& st_1;
    rt::ui::GroupBox& gb_1;

    maintenance::FolderList& folders() { return *folders_; }

    void cb_3_clicked();
    void cb_5_clicked();

private:
    // The marked-record preparation: the target folder checked, the chosen records in keys;
    // false when a message has stopped the export.
    bool prepare(std::vector<RecordKey>& keys);
    // The target folder with its final "/", shown so in the folder text.
    std::string target();
    void progress(const std::string& text);

    std::unique_ptr<maintenance::FolderList> folders_;
};

}  // namespace exchange
