// The shell's global functions offered by name to the data-processing library, which does not
// link this one. Call them with exactly these signatures, for example
//   rt::fn::function<rt::Value(const rt::Value&, const rt::Value&)>("findxxmc")(key, code)
//
//   "f_ntrim"               std::string(const rt::Value& text)
//   "findxxmc", "f_findxxmc" rt::Value(const rt::Value& key, const rt::Value& code)
//   "findname"              std::string(const rt::Value& key, const rt::Value& codes)
//   "f_open_title"          void(const std::string& helpKey)
//   "f_help"                void(const std::string& helpKey)   reset, look up, open w_help
//   "f_deldwline"           void(rt::dw::DataWindow& dw)
//   "f_select_current_row"  long(rt::ui::DataWindowControl& dw)
//   "f_set_column_select"   int(rt::dw::DataWindow& dw, const std::string& table)
//   "f_set_table_select"    int(rt::dw::DataWindow& dw)
#include <functional>
#include <string>

#include "maintenance/f_open_title.h"
#include "maintenance/f_text.h"
#include "runtime/functions.h"
#include "shell/f_dw.h"

namespace {

using rt::Value;
using rt::fn::FunctionRegistrar;

const FunctionRegistrar kNtrim("f_ntrim", std::function<std::string(const Value&)>(&maintenance::f_ntrim));
const FunctionRegistrar kFindxxmc("findxxmc",
                                  std::function<Value(const Value&, const Value&)>(&maintenance::findxxmc));
const FunctionRegistrar kFFindxxmc(
    "f_findxxmc", std::function<Value(const Value&, const Value&)>(&maintenance::f_findxxmc));
const FunctionRegistrar kFindname(
    "findname", std::function<std::string(const Value&, const Value&)>(&maintenance::findname));
const FunctionRegistrar kOpenTitle("f_open_title",
                                   std::function<void(const std::string&)>(&maintenance::f_open_title));
const FunctionRegistrar kHelp("f_help", std::function<void(const std::string&)>(&maintenance::showHelp));
const FunctionRegistrar kDeldwline("f_deldwline",
                                   std::function<void(rt::dw::DataWindow&)>(&shell::f_deldwline));
const FunctionRegistrar kSelectRow(
    "f_select_current_row", std::function<long(rt::ui::DataWindowControl&)>(&shell::f_select_current_row));
const FunctionRegistrar kColumnSelect(
    "f_set_column_select",
    std::function<int(rt::dw::DataWindow&, const std::string&)>(&shell::f_set_column_select));
const FunctionRegistrar kTableSelect("f_set_table_select",
                                     std::function<int(rt::dw::DataWindow&)>(&shell::f_set_table_select));

}  // namespace
