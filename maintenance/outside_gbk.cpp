// The data-processing library asks the same question, and names a value no encoding holds, by name:
//
//   "ask_outside_gbk"      bool(const std::vector<std::string>& holders)
//   "unconvertible_value"  std::string(const std::string& item4, const std::string& caption,
//                                      const std::string& text): as unconvertibleText for the record
#include "maintenance/outside_gbk.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>

#include "runtime/dw/datawindow.h"
#include "runtime/functions.h"
#include "runtime/gbk.h"
#include "runtime/ui/ui.h"

namespace maintenance {

namespace {
std::string text(const rt::Value& v) { return v.isNull() ? "" : v.toString(); }
}  // namespace

// Names at most twenty holders, one to a line, so that a long export does not outgrow the message
// box. With 23 holders the first 20 are listed and the closing line gives the full count, 23, not
// the 3 left out; with exactly 20 no closing line appears.
std::string outsideGbkQuestion(const std::vector<std::string>& holders) {
    constexpr std::size_t kShown = 20;
    std::string list;
    for (std::size_t i = 0; i < holders.size() && i < kShown; ++i) list += holders[i] + "\n";
    if (holders.size() > kShown) list += "……等共 " + std::to_string(holders.size()) + " 项\n";
    return "以下成果含有 GBK 编码以外的字符（如生僻字、表情符号），上级单位的软件可能无法读取：\n" + list +
           "是否继续导出？";
}

// The test for an empty list comes first, so the box is not opened at all then. An answer other
// than 1 counts as a refusal.
bool askOutsideGbk(const std::vector<std::string>& holders) {
    return holders.empty() || rt::ui::messageBox("系统提示信息", outsideGbkQuestion(holders),
                                                 rt::ui::Icon::Question, rt::ui::Buttons::OkCancel, 2) == 1;
}

// Works in two ways. Without `unconvertible` the first value outside GBK settles the answer and
// ends the scan; with it the scan goes on, since that value may still fit GB18030 while a later
// one in the row does not.
bool rowOutsideGbk(const rt::dw::DataWindow& dw, long row, std::string* unconvertible) {
    const rt::dw::Row* r = dw.rowAt(row);
    if (!r) return false;
    // The smaller of the two counts bounds the loop, as each index is used on the row's values and
    // as a column. A negative column count becomes 0 before the cast, which would otherwise turn
    // it into a huge unsigned number.
    const std::size_t n = std::min(r->values.size(), static_cast<std::size_t>(std::max(dw.columnCount(), 0)));
    bool outside = false;
    for (std::size_t c = 0; c < n; ++c) {
        const rt::dw::Cell& cell = r->values[c];
        if (cell.isNull() || cell.type() != rt::Type::String || rt::gbk::fitsGbk(cell.text())) continue;
        if (!unconvertible) return true;
        outside = true;
        // A failure found earlier is kept, so a caller passing one string through many rows ends
        // with the first; the result is true all the same.
        if (!unconvertible->empty()) continue;
        // The text stays empty when GB18030 holds the value, which leaves the next value its turn.
        // Column numbers start at 1 and `c` at 0, hence the + 1 for the label.
        const int item4 = dw.columnNumber("item_4");
        *unconvertible = unconvertibleText(
            item4 > 0 ? recordHolder(text(dw.getItem(row, item4))) : "第 " + std::to_string(row) + " 行",
            dw.fieldLabel(static_cast<int>(c) + 1), cell.text());
    }
    return outside;
}

std::string fieldCaption(const std::string& column) {
    // Filled at the first call and kept for the rest of the run; later calls only look names up.
    static const std::map<std::string, std::string> captions = [] {
        std::map<std::string, std::string> m;
        for (const char* form :
             {"d_vorn_cggk", "d_vorn_lxpjjl", "d_vorn_zscqcgyy", "d_vorn_dywcdw", "d_vorn_zyyzry",
              "d_vorn_jdwyhmd", "d_vorn_hzwcdw", "d_vorn_zlqk", "d_vorn_hjqk", "d_vorn_all",
              // The printed registration form names the rest; its "<column>_mc" shows a code's name.
              "d_djbnew_pr1", "d_djbnew_pr2", "d_djbnew_pr3", "d_djbnew_pr4", "d_djbnew_pr5", "d_djbnew_pr6",
              "d_djbnew_pr7", "d_djbnew_pr8"}) {
            rt::dw::DataWindow dw;
            if (dw.setDataObject(form) != 1 || !dw.hasDefinition()) continue;
            for (int c = 1; c <= dw.columnCount(); ++c) {
                const std::string label = dw.fieldLabel(c);
                // Such a label is passed over, which leaves the name free for a later form.
                if (label.rfind("第 ", 0) == 0) continue;
                std::string name = dw.columnName(c);
                // "item_9_mc" is filed under "item_9"; the length test keeps a bare "_mc" from
                // becoming an empty name.
                if (name.size() > 3 && name.ends_with("_mc")) name.resize(name.size() - 3);
                // emplace leaves an existing entry alone, so the order of the forms above is their
                // priority.
                m.emplace(name, label);
            }
        }
        return m;
    }();
    auto it = captions.find(column);
    return it == captions.end() ? column : it->second;
}

std::string recordHolder(const std::string& item4) { return "登记号为 " + item4 + " 的成果"; }

std::string unconvertibleText(const std::string& holder, const std::string& caption, std::string_view text) {
    if (rt::gbk::fitsGbk(text)) return "";
    // Walks whole UTF-8 sequences and passes over characters outside GBK that GB18030 has; the
    // first one that neither has is reported.
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t len = rt::gbk::utf8SeqLen(text, at);
        const std::string_view one = text.substr(at, len);
        if (!rt::gbk::isAscii(one) && !rt::gbk::tryToGb18030(one)) {
            char code[16];
            // At least four hex digits are written: 0x41 gives U+0041, 0x1F600 gives U+1F600. Even
            // eight digits fit the 16 bytes.
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(rt::gbk::codePointAt(text, at)));
            return holder + "的“" + caption + "”中有 GBK 和 GB18030 编码都没有的字符（" + code +
                   "），无法导出。请改正后再导出。";
        }
        at += len;
    }
    return "";
}

namespace {
// The registrars are namespace-scope objects, so both names are registered by their constructors
// during static initialisation, without a call from elsewhere.
const rt::fn::FunctionRegistrar kAsk("ask_outside_gbk",
                                     std::function<bool(const std::vector<std::string>&)>(&askOutsideGbk));
const rt::fn::FunctionRegistrar kUnconvertible(
    "unconvertible_value",
    std::function<std::string(const std::string&, const std::string&, const std::string&)>(
        [](const std::string& item4, const std::string& caption, const std::string& text) {
            return unconvertibleText(recordHolder(item4), caption, text);
        }));
}  // namespace

}  // namespace maintenance
