// The print job of a section entry form: its title, a rule, the achievement name, a rule, and
// the section as its data objects lay it out, on the default printer.
#pragma once

#include <initializer_list>
#include <string>

#include "runtime/print/compose.h"

namespace records {

inline void printSection(const std::string& title, const std::string& achievementName,
                         std::initializer_list<const rt::dw::DataWindow*> sections) {
    const std::string rule(81, '=');
    const long job = rt::print::printOpen();
    rt::print::print(job, title);
    rt::print::print(job, rule);
    rt::print::print(job, "科技成果中文名称: " + achievementName);
    rt::print::print(job, rule);
    for (const rt::dw::DataWindow* dw : sections) rt::print::printDataWindow(job, *dw);
    rt::print::printClose(job);
}

}  // namespace records
