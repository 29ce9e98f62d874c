// What the merge-agency chooser w_jgxz needs of the exchange-package import window that opens
// it: the package mode and code to preselect by, and the three fields it writes its choice to.
#pragma once

#include <string>

#include "runtime/ui/controls.h"

namespace registration {

class MergeTarget {
public:
    virtual ~MergeTarget() = default;
    // "wcdw" for a completing unit's package, "cgjg" for an agency's; "" before a choice.
    virtual std::string packageMode() const = 0;
    // The three-character code of an agency's package.
    virtual std::string packageCode() const = 0;
    // The chosen agency's code and name (agency package), and the chosen code (unit package).
    virtual rt::ui::StaticText& st_jgdm() = 0;
    virtual rt::ui::StaticText& st_jgmc() = 0;
    virtual rt::ui::StaticText& st_wcdw() = 0;
};

}  // namespace registration
