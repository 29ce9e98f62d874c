// The data-processing library asks the same question by name:
//
//   "ask_outside_gbk"   bool(const std::vector<std::string>& holders)
#include "exchange/outside_gbk.h"

#include <functional>

#include "runtime/dw/datawindow.h"
#include "runtime/functions.h"
#include "runtime/gbk.h"
#include "runtime/ui/ui.h"

namespace exchange {

// The names go on lines of their own in the order given, at most 20 of them, so the box keeps a
// bounded height.
std::string outsideGbkQuestion(const std::vector<std::string>& holders) {
    constexpr std::size_t kShown = 20;
    std::string list;
    for (std::size_t i = 0; i < holders.size() && i < kShown; ++i) list += holders[i] + "\n";
    // With 23 holders the first 20 are listed and this line gives the full count of 23; with
    // exactly 20 it is left out.
    if (holders.size() > kShown) list += "……等共 " + std::to_string(holders.size()) + " 项\n";
    return "以下成果含有 GBK 编码以外的字符（如生僻字、表情符号），上级单位的软件可能无法读取：\n" + list +
           "是否继续导出？";
}

bool askOutsideGbk(const std::vector<std::string>& holders) {
    // An empty list short-circuits to true and no box appears. Otherwise only answer 1 goes on.
    return holders.empty() || rt::ui::messageBox("系统提示信息", outsideGbkQuestion(holders),
                                                 rt::ui::Icon::Question, rt::ui::Buttons::OkCancel, 2) == 1;
}

bool rowOutsideGbk(const rt::dw::DataWindow& dw, long row) {
    for (int c = 1; c <= dw.columnCount(); ++c) {
        const rt::Value v = dw.getItem(row, c);
        // Type and null are tested before toString, so numbers, dates and nulls are passed over;
        // the first misfit ends the scan.
        if (v.type() == rt::Type::String && !v.isNull() && !rt::gbk::fitsGbk(v.toString())) return true;
    }
    return false;
}

namespace {
// The registrar's constructor runs during static initialization, so no call is needed to make the
// name known.
const rt::fn::FunctionRegistrar kAsk("ask_outside_gbk",
                                     std::function<bool(const std::vector<std::string>&)>(&askOutsideGbk));
}  // namespace

}  // namespace exchange
