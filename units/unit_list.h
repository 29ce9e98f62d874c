// The unit list of one level: located by name, edited in place, added to with the next code,
// deleted with what hangs off a unit, saved; a pending change keeps the row focus on its row.
// w_unit (first level) and w_unit_2 (second level) are this list with their own controls; the
// one-window units maintenance adds the unit's detail beside it through the hooks below.
#pragma once

#include <string>

#include "runtime/ui/controls.h"
#include "runtime/ui/dwcontrol.h"
#include "runtime/ui/windef.h"
#include "units/unit_records.h"

namespace units {

class UnitList : public rt::ui::DefinedWindow {
public:
    struct Level {
        int digit;                 // 1 or 2
        const char* counter;       // the control that shows the row counter; nullptr: none
        const char* detailWindow;  // opened by a double-click; nullptr: none
        std::size_t stem;          // unit stem of the deletion
        const char* confirm;       // the deletion's question
    };
    UnitList(const std::string& className, const Level& level);

    rt::ui::SingleLineEdit* row_counter;
    rt::ui::CommandButton& cb_1;
    rt::ui::SingleLineEdit& sle_retval;
    rt::ui::CommandButton& cb_loca;
    rt::ui::StaticText& st_1;
    rt::ui::SingleLineEdit& sle_1;
    rt::ui::CommandButton& cb_exit;
    rt::ui::CommandButton& cb_save;
    rt::ui::CommandButton& cb_del;
    rt::ui::CommandButton& cb_add;
    rt::ui::DataWindowControl& dw_1;

    int changed_flag = 0;
    // The title bar's close asks as the close button does when something is not stored.
    int closeQuery() override;
    bool closing_ = false;
    long current_row = 0;
    long edit_row = 0;
    rt::Value edit_row_name{""};
    long new_row = 0;

    void cb_loca_clicked();
    // True when the list was stored.
    bool cb_save_clicked();
    void cb_exit_clicked();
    void cb_add_clicked();
    void cb_del_clicked();
    void dw_1_editchanged(const std::string& column, const std::string& text);
    void dw_1_clicked(long row);
    void dw_1_doubleclicked(long row);
    void ue_rowfucuschanged();
    // Opens `className` for the unit on current_row with code%name.
    void openForCurrent(const std::string& className);

protected:
    // How a list with its unit's detail beside it behaves otherwise.
    struct Manner {
        long outsideClickRow = 0;      // a click outside the rows moves there; 0: nothing happens
        bool keepHighlights = false;   // a click and an add leave the row highlights
        bool highlightFound = false;   // the locate highlights the unit it found
        bool silentLocate = false;     // a locate that finds nothing says nothing
        bool lockedLocate = false;     // a locate is refused while the unit has changes
        bool askFirst = false;         // the deletion asks before its tests
        bool nameAtEverySave = false;  // the save looks the name up even when nothing changed
        bool blankNames = true;        // the save refuses a row without a name
    };
    Manner manner_;

    // The hooks, doing nothing here.
    // The list's edit of `column`, accepted into the list.
    virtual void listEdited(const std::string& column, const std::string& text) {}
    // The unit of list row `row` is chosen (a click, a found locate, the row that takes a deleted
    // unit's place; 0 when none is left).
    virtual void unitChosen(long row) {}
    // The list's current row moved to `row` and was accepted.
    virtual void rowAccepted(long row) {}
    // Writes what the save stores; false, reported, when it is not stored.
    virtual bool storeChanges() { return storeOrReport(dw_1); }

    // After open has retrieved the list.
    void listShown();
    // The code of the unit the add appends, or why there is none.
    virtual NewCode newCode() = 0;
    // Fills the level's columns of the added row.
    virtual void fillNewRow(long row, const std::string& code) = 0;
    // The buttons that open other windows for the current unit.
    virtual void setOpenersEnabled(bool on) { cb_1.setEnabled(on); }
    // The search text of the locate.
    virtual std::string searchText() const { return sle_1.text(); }
    void writeCounter();
    long clampedCurrent() const;

    Level level_;
};

}  // namespace units
