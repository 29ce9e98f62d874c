// The long-text dialog of the unit detail forms: one text of the open form's row 1, named by
// its key (the column followed by the form's level digit).
#pragma once

#include <string>

#include "runtime/ui/controls.h"
#include "runtime/ui/windef.h"

namespace units {

class UnitDetail;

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

private:
    struct Key {
        const char* key;
        const char* prompt;
        const char* form;
        const char* column;
    };
    // The entry of text_key; nullptr when it names none.
    const Key* key() const;
    // The form the key names, open with its row; nullptr otherwise.
    UnitDetail* form(const Key& k) const;
};

}  // namespace units
