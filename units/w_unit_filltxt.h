// The long-text dialog of the unit details: one text, named by its key (the column followed by
// the form's level digit), of the caller's row, or else of row 1 of the open form the key names.
#pragma once

#include <string>

#include "runtime/ui/controls.h"
#include "runtime/ui/dwcontrol.h"
#include "runtime/ui/windef.h"

namespace units {

class w_unit_filltxt : public rt::ui::DefinedWindow {
public:
    w_unit_filltxt();
    void open() override;

    rt::ui::StaticText& st_1;
    rt::ui::CommandButton& cb_2;
    rt::ui::CommandButton& cb_1;
    rt::ui::MultiLineEdit& mle_1;

    std::string text_key;

    void cb_1_clicked();

    // While it lives, the dialog edits `row` of `dw`: the row of the unit its caller shows.
    class CallerRow {
    public:
        CallerRow(rt::ui::DataWindowControl& dw, long row);
        ~CallerRow();
        CallerRow(const CallerRow&) = delete;
        CallerRow& operator=(const CallerRow&) = delete;

    private:
        const CallerRow* before_;
        friend class w_unit_filltxt;
        rt::ui::DataWindowControl& dw_;
        long row_;
    };

private:
    struct Key {
        const char* key;
        const char* prompt;
        const char* form;
        const char* column;
    };
    // The entry of text_key; nullptr when it names none.
    const Key* key() const;
    // The detail whose text is edited, and its row; nullptr when there is none.
    rt::ui::DataWindowControl* target(const Key& k, long& row) const;
};

}  // namespace units
