// The rules of a unit's detail, on whichever DataWindow control shows it: the classification
// slots unpacked from their lists when the unit is read and packed back for a save, the rule of
// the unit attribute, the classification pickers and the long-text dialog.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "runtime/ui/controls.h"
#include "runtime/ui/dwcontrol.h"
#include "units/unit_records.h"

namespace units {

class DetailRules {
public:
    struct Form {
        std::string levelDigit;              // appended to a long-text column for the dialog
        std::vector<SlotFamily> families;    // subject classifications, then high-tech fields
        std::vector<std::string> longTexts;  // in the order of their tests
    };
    // `changed` runs at every change of the detail made by the person.
    DetailRules(rt::ui::DataWindowControl& dw, rt::ui::SingleLineEdit& retval, Form form,
                std::function<void()> changed);

    // Reads the unit `code` into the detail and shows its slots; the rows read.
    long retrieve(const rt::Value& code);
    // Shows the slots of every row, as read (nothing to store).
    void unpackAll();
    // Packs the slots of `row` into its lists; nothing without a row.
    void pack(long row);
    // The edits: every one is a change; a unit attribute other than "3" (enterprise) resets the
    // enterprise-only attributes.
    int itemchanged(long row, const std::string& column, const std::string& data);
    // Entering a picker field opens the classification tree, a long-text field its dialog.
    void itemfocuschanged(long row);

    const Form& form() const { return form_; }

private:
    void pickerFlow(long row, const SlotFamily& family);
    void textFlow(long row, const std::string& column);
    rt::ui::DataWindowControl& dw_;
    rt::ui::SingleLineEdit& retval_;
    Form form_;
    std::function<void()> changed_;
};

}  // namespace units
