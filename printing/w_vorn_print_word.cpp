// The registration form into Word: the template of the record's kind filled page by page
// through dw_2, saved in the application folder and opened.
#include <algorithm>
#include <functional>

#include "printing/w_vorn_print.h"
#include "printing/word_fill.h"
#include "runtime/app.h"
#include "runtime/dw/datawindow.h"
#include "runtime/formats/docx.h"
#include "runtime/gbk.h"
#include "runtime/strings.h"
#include "runtime/ui/show_document.h"
#include "runtime/ui/ui.h"

namespace printing {

using rt::Value;
using word::findname;
using word::findxxmc;
using word::text;
using word::yyyymmdd;

namespace {

// rfind with start position 0 can match only at the beginning, so the rest of the string is not
// searched.
bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The sections of the list objects, as the user is told about rows left out.
const std::map<std::string, std::string>& listSections() {
    // The keys also decide, through isList, which objects are filled row by row. A new list object
    // must be entered here, or it would be handled as a single-row page; fillListColumn looks its
    // section up with at(), which throws on an unknown key.
    static const std::map<std::string, std::string> m = {
        {"d_djbnew_pr7", "成果完成人员"},        {"d_djb_hjqk", "获奖情况"},
        {"d_djbnew_pr8", "评价（鉴定）委员会"},  {"d_djb_hzwcdw", "其他完成单位"},
        {"d_vorn_djb_zlzk_ysq", "已申请的专利"}, {"d_vorn_djb_zlzk_ysl", "已授权的专利"},
    };
    return m;
}

bool isList(const std::string& page) { return listSections().count(page) > 0; }

// Single-code and code-list conversions by page; the two page-4 objects share one rule.
const std::vector<std::string>* conversions(const std::string& page, bool list) {
    // Columns named here hold one code and go through findxxmc; those in the second table hold a
    // code list and go through findname. Columns in neither are written as retrieved.
    static const std::map<std::string, std::vector<std::string>> single = {
        {"d_djbnew_pr1_w", {"item_1"}},
        {"d_djbnew_pr2_w",
         {"item_125_1", "item_123", "item_16", "item_2", "item_33", "item_201", "zlxxxcy", "gjkjjh_135",
          "gjkjjhfl", "item_140"}},
        {"d_djbnew_pr2_jcll_w",
         {"item_210", "item_2", "item_33", "item_201", "zlxxxcy", "gjkjjh_135", "gjkjjhfl", "item_140"}},
        {"d_djbnew_pr3_w", {"item_21", "item_51_1", "item_32", "zhfs", "item_160", "tyyyfl", "tyyyfl2"}},
        {"d_djbnew_pr3_jcll_w", {"item_62", "item_41_3"}},
        {"d_djbnew_pr4_w", {"item_62", "item_41_3", "item_33", "zhxqyx", "ncqzhfs"}},
        {"d_djbnew_pr4_jcll_w", {"item_62", "item_41_3", "item_33", "zhxqyx", "ncqzhfs"}},
    };
    static const std::map<std::string, std::vector<std::string>> lists = {
        {"d_djbnew_pr2_w", {"item_126", "item_124_1", "item_125"}},
        {"d_djbnew_pr2_jcll_w", {"item_126", "item_125", "item_200"}},
        {"d_djbnew_pr3_w",
         {"item_51", "wyytyyy", "patent_type", "yyxg", "zytj", "zhzfzc", "dwzhzczc", "zhjlbc", "item_161",
          "item_32_1", "hzzhfs"}},
        {"d_djbnew_pr3_jcll_w", {"item_21"}},
    };
    const auto& m = list ? lists : single;
    auto it = m.find(page);
    // The pointer refers into a static table, so it stays valid for callers. Null means that the
    // page converts nothing, which names() accepts.
    return it == m.end() ? nullptr : &it->second;
}

bool names(const std::vector<std::string>* columns, const std::string& column) {
    return columns && std::find(columns->begin(), columns->end(), column) != columns->end();
}

// The code set a code list is named from: the column's own, but the patent kinds are kept as
// "patent_ty" and the soft-science evaluation forms as "item_21_l".
std::string listKey(const std::string& page, const std::string& column) {
    if (page == "d_djbnew_pr3_jcll_w" && column == "item_21") return "item_21_l";
    if (column == "patent_type") return "patent_ty";
    return column;
}

// The printed page of a Word page: where a code's name and the explanation of an "other"
// choice are put together, as the form prints them.
const char* printedPage(const std::string& page) {
    static const std::map<std::string, const char*> m = {{"d_djbnew_pr2_w", "d_djbnew_pr2"},
                                                         {"d_djbnew_pr2_jcll_w", "d_djbnew_pr2_jcll"},
                                                         {"d_djbnew_pr3_w", "d_djbnew_pr3"},
                                                         {"d_djbnew_pr3_jcll_w", "d_djbnew_pr3_jcll"}};
    auto it = m.find(page);
    return it == m.end() ? nullptr : it->second;
}

// The columns written as the printed page shows them (its column + "_mc").
bool printedWithExplanation(const std::string& column) {
    // Being listed here is not enough: asPrinted falls back to the bare name when the page has no
    // printed twin or the twin has no such "_mc" column.
    static const std::vector<std::string> v = {"item_123", "item_210", "item_201", "zhfs",     "zytj",
                                               "item_21",  "wyytyyy",  "item_126", "gjkjjhfl", "hzzhfs"};
    return std::find(v.begin(), v.end(), column) != v.end();
}

// The special columns: what they write, from their text and the page texts met before them.
using PageTexts = std::map<std::string, std::string>;
const std::vector<std::string>& silentColumns() {
    // These columns get no bookmark of their own. Their text is still recorded in the page texts
    // before they are skipped, and some of it is appended to other columns, such as item_41_3 to
    // item_62.
    static const std::vector<std::string> v = {
        "cgtxxs_qt_sm_yy",  "cgtxxs_qt_sm_rj", "yjxs_qt_sm",   "ktly_qt_sm", "gjkjjh_135",
        "gjkjjh_135_qt_sm", "zhfs_qt_sm",      "zytj_qt_sm",   "pjxs_qt_sm", "wyytyyy_qt",
        "dwsx_qt_sm",       "item_41_3",       "hzzhfs_qt_sm", "item_4"};
    return v;
}

}  // namespace

bool w_vorn_print::write(const std::string& bookmark, const std::string& value) {
    if (iole_word->setBookmarkText(bookmark, value)) return true;
    // The retrieval handler has no way to return an error to cb_word_clicked, so the missing name
    // is left in failure_, which the export loop tests after each retrieval.
    failure_ = bookmark;
    return false;
}

// A date column of row 1 as year, month and day; a null date writes nothing.
bool w_vorn_print::writeDate(const std::string& column) {
    const Value d = dw_2.getItemDate(1, column);
    if (d.isNull()) return true;
    // The text is cut by position: "20240315" gives "2024", "03" and "15". The three item_121
    // bookmarks are used whatever column is passed in.
    const std::string t = yyyymmdd(d);
    return write("item_121yy", t.substr(0, 4)) && write("item_121mm", t.substr(4, 2)) &&
           write("item_121dd", t.substr(6, 2));
}

void w_vorn_print::cb_word_clicked() {
    // The window stays disabled while the export runs; every way out below goes through end(),
    // which enables it again.
    setEnabled(false);
    st_4.setText("正在准备输出word文档，请稍后......");
    const bool applied = is_cglb == "1";
    const std::string templateName = applied ? "djbmby.docx" : "djbmbrj.docx";
    const std::string documentName = applied ? "djby.docx" : "djbrj.docx";
    auto end = [this] {
        // Dropping the document also turns dw_2_retrieveend into a no-op, since that handler
        // returns at once when iole_word is empty.
        iole_word.reset();
        setEnabled(true);
        st_4.setText(" ");
    };
    auto fail = [&](const std::string& reason) {
        rt::ui::messageBox("错误", "登记表没有生成Word文档！\n" + reason, rt::ui::Icon::StopSign);
        end();
    };
    // The document must exist and be loaded before the first retrieval, because the retrieveEnd
    // handler writes straight into it.
    iole_word = std::make_unique<rt::formats::Docx>();
    const std::string templ = rt::formats::templatePath(rt::app().appFolder, templateName);
    if (templ.empty()) return fail("找不到登记表模板" + templateName + "。");
    if (auto r = iole_word->load(templ); !r) return fail(r.error);
    if (cbx_blank.checked()) {
        rt::ui::messageBox("系统提示信息", "对不起，空表不能生成word文档", rt::ui::Icon::Information);
        return end();
    }
    // Both are members and outlive one export. A bookmark name left from a failed run would make
    // the handler skip its work and the loop report a failure again.
    failure_.clear();
    leftOut_.clear();
    // The kinds differ in their objects for pages 2, 3 and 4; page 1 and the list objects are
    // common to both. Each step fills its own bookmarks in the one open document.
    const std::vector<std::string> steps =
        applied ? std::vector<std::string>{"d_djbnew_pr2_w", "d_djbnew_pr3_w",      "d_djb_hjqk",
                                           "d_djbnew_pr4_w", "d_vorn_djb_zlzk_ysq", "d_vorn_djb_zlzk_ysl",
                                           "d_djbnew_pr1_w", "d_djbnew_pr7",        "d_djbnew_pr8",
                                           "d_djb_hzwcdw"}
                : std::vector<std::string>{
                      "d_djbnew_pr2_jcll_w", "d_djbnew_pr3_jcll_w", "d_djb_hjqk",     "d_djbnew_pr4_jcll_w",
                      "d_vorn_djb_zlzk_ysq", "d_vorn_djb_zlzk_ysl", "d_djbnew_pr1_w", "d_djbnew_pr7",
                      "d_djbnew_pr8",        "d_djb_hzwcdw"};
    for (const std::string& step : steps) {
        dw_2.setDataObject(step);
        // Changing the data object drops the connection, so it is set again for each step before
        // retrieving.
        dw_2.setTransObject(rt::app().sqlca);
        // This call does the filling: its end runs dw_2_retrieveend, which reads the object just
        // set. That is why failure_ can be tested on the next line.
        dw_2.retrieve(is_item_4, is_item_dqdm);
        if (!failure_.empty()) return fail("模板" + templateName + "中没有书签" + failure_ + "。");
    }
    // The folder and the name are joined without a separator, so appFolder has to end with one.
    // The name is fixed for each kind, so a later export goes to the same path.
    const std::string path = rt::app().appFolder + documentName;
    if (auto r = iole_word->saveAs(path); !r) return fail(r.error);
    // Rows without room do not fail the export; the document is already saved, and the user is
    // told the first row left out in each section.
    if (!leftOut_.empty()) {
        std::string what;
        for (const auto& [section, rows] : leftOut_)
            what += "\n" + section + "：第" + std::to_string(rows) + "行以后";
        rt::ui::messageBox("系统提示信息", "登记表中放不下的内容没有写入Word文档：" + what,
                           rt::ui::Icon::Information);
    }
    rt::ui::showDocument(path);
    end();
}

void w_vorn_print::dw_2_retrieveend() {
    // An object with no rows writes nothing, which leaves its bookmarks as the template has them
    // and does not count as a failure.
    if (!iole_word || !failure_.empty() || dw_2.rowCount() < 1) return;
    const std::string page = dw_2.dataObject();
    if (isList(page)) {
        const int count = dw_2.columnCount();
        for (int i = 1; i <= count; ++i) {
            const std::string column = dw_2.describe("#" + std::to_string(i) + ".Name");
            const std::string type = dw_2.describe(column + ".ColType");
            const bool number = word::isNumberType(type);
            // The type is matched by its beginning, since a column type carries its length, as in
            // "char(20)". "date" therefore also covers "datetime"; columns of other types are
            // passed over.
            if (startsWith(type, "char") || number) {
                if (!fillListColumn(page, column, number)) return;
            } else if (startsWith(type, "date") && !writeDate(column)) {
                return;
            }
        }
        return;
    }
    // The result can be ignored here, as a failed write has already put the bookmark's name in
    // failure_.
    fillSinglePage(page);
}

bool w_vorn_print::fillSinglePage(const std::string& page) {
    PageTexts texts;
    const auto* single = conversions(page, false);
    const auto* lists = conversions(page, true);
    auto pageText = [&](const char* column) {
        auto it = texts.find(column);
        return it == texts.end() ? std::string() : it->second;
    };
    auto withOther = [&](const std::string& v, const char* other) { return v + "：" + pageText(other); };
    // A name with its explanation, as the printed page has it; the name alone when it has none.
    std::unique_ptr<rt::dw::DataWindow> printed;
    auto asPrinted = [&](const std::string& column, const std::string& name) {
        const char* twin = printedPage(page);
        if (!twin) return name;
        // The printed page is retrieved at the first column that needs it and kept for the rest of
        // this page, so a page without such columns costs no extra query.
        if (!printed) {
            printed = std::make_unique<rt::dw::DataWindow>();
            printed->setDataObject(twin);
            printed->setTransObject(rt::app().sqlca);
            printed->retrieve(is_item_4, is_item_dqdm);
        }
        // Without a row or without the "_mc" column the plain name is used, and a blank "_mc" text
        // below has the same effect.
        if (printed->rowCount() < 1 || printed->columnNumber(column + "_mc") < 1) return name;
        const std::string t = rt::str::trim(text(printed->getItemString(1, column + "_mc")));
        return t.empty() ? name : t;
    };
    const int count = dw_2.columnCount();
    for (int i = 1; i <= count; ++i) {
        const std::string column = dw_2.describe("#" + std::to_string(i) + ".Name");
        const std::string type = dw_2.describe(column + ".ColType");
        if (startsWith(type, "char")) {
            std::string v = rt::str::trim(text(dw_2.getItemString(1, column)));
            if (!v.empty()) {
                // The single-code table is asked first, so a column entered in both tables would
                // be converted as a single code.
                if (names(single, column))
                    v = findxxmc(column, v);
                else if (names(lists, column))
                    v = findname(listKey(page, column), v);
            }
            // Stored after conversion and before the skips below, so pageText finds names, not
            // codes, even for silent columns. It finds only columns already passed: a text that
            // another column appends must come earlier in the object, or it reads as empty.
            texts[column] = v;
            if (v.empty()) continue;
            bool ok = true;
            if (std::find(silentColumns().begin(), silentColumns().end(), column) != silentColumns().end()) {
                continue;
            } else if (column == "item_8") {
                // The value holds two 7-byte parts, at bytes 1 and 13, with bytes 8 to 12 dropped:
                // "2003.05-----2004.06" gives "2003.05" for brq and "2004.06" for erq. With 13
                // bytes or fewer there is no second part and neither bookmark is written.
                if (rt::gbk::byteLength(v) > 13)
                    ok =
                        write("brq", rt::gbk::midBytes(v, 1, 7)) && write("erq", rt::gbk::midBytes(v, 13, 7));
            } else if (column == "item_3" || column == "item_9") {
                // Bookmark names are unique within a Word document, so a value shown in two places
                // needs a second bookmark, here with "c" added.
                ok = write(column, v) && write(column + "c", v);
            } else if (column == "item_126") {
                // The national plan follows the source, with its own explanation.
                std::string t = asPrinted(column, v);
                // v has been converted by now, so the comparison is with the name and not with the
                // code. Changing that name in the code set would silently drop the plan from the
                // text.
                if (v == "国家科技计划") {
                    const std::string plan = asPrinted("gjkjjh_135", pageText("gjkjjh_135"));
                    if (!plan.empty()) t += "：" + plan;
                }
                ok = write(column, t);
            } else if (printedWithExplanation(column)) {
                ok = write(column, asPrinted(column, v));
            } else if (column == "item_62") {
                // Both tests again use converted names; the appended explanation comes from a
                // silent column met earlier on this page.
                ok = write(column, v == "其他"   ? withOther(v, "dwsx_qt_sm")
                                   : v == "企业" ? withOther(v, "item_41_3")
                                                 : v);
            } else {
                ok = write(column, v);
            }
            if (!ok) return false;
        } else if (word::isNumberType(type)) {
            const Value n = dw_2.getItemDecimal(1, column);
            // A zero mantissa means zero at any scale, so 0 and 0.00 are treated like null and
            // their place in the form is left alone.
            if (n.isNull() || n.toDecimal().mantissa() == 0) continue;
            if (!write(column, n.toString())) return false;
        } else if (startsWith(type, "date") && !writeDate(column)) {
            return false;
        }
    }
    return true;
}

bool w_vorn_print::fillListColumn(const std::string& page, const std::string& column, bool number) {
    const bool patents = page == "d_vorn_djb_zlzk_ysq" || page == "d_vorn_djb_zlzk_ysl";
    // The columns sorted out here have no place in the template. Without this they would reach the
    // bookmark test below and be reported to the user as rows left out.
    if (number) {
        if (page == "d_djbnew_pr8" || page == "d_djb_hjqk") return true;
    } else if (column == "item_4" || column == "item_dqdm" || (page == "d_djb_hjqk" && column == "item_no") ||
               (patents && column != "patent_no" && column != "patent_name" && column != "patent_ty")) {
        return true;
    }
    const long rows = dw_2.rowCount();
    // Text columns of the award and patent lists stop after 10 rows; elsewhere only the template's
    // bookmarks set the limit.
    const long limit = (!number && (page == "d_djb_hjqk" || patents)) ? 10 : rows;
    for (long r = 1; r <= rows; ++r) {
        std::string bookmark = column + "_" + std::to_string(r);
        if (patents && !number) {
            // The two patent lists share one run of places: applications take 1 to 10 and granted
            // patents 11 to 20, so granted row 3 goes to "patent_no_13". Without the limit of 10,
            // applications would run into the granted places.
            const long place = page == "d_vorn_djb_zlzk_ysl" ? r + 10 : r;
            const char* stem = column == "patent_no"   ? "patent_no_"
                               : column == "patent_ty" ? "patent_ty_"
                                                       : "patent_nam_";
            bookmark = stem + std::to_string(place);
        }
        // Rows past the list's own limit or past the template's places are left out, and told.
        if (r > limit || !iole_word->hasBookmark(bookmark)) {
            // A new map entry starts at 0, meaning nothing left out yet. Columns of one section
            // may stop at different rows and the smallest is kept: stops at 11 and 9 are told as
            // 9.
            long& from = leftOut_[listSections().at(page)];
            if (from == 0 || r < from) from = r;
            break;
        }
        std::string v;
        if (number) {
            const Value n = dw_2.getItemDecimal(r, column);
            // Only null is passed over; a zero is written, unlike on the single-row pages.
            if (n.isNull()) continue;
            v = std::to_string(n.toDecimal().toInt());
        } else {
            v = text(dw_2.getItemString(r, column));
            const bool person = page == "d_djbnew_pr7", member = page == "d_djbnew_pr8";
            auto rank = [&] {
                const std::string c = rt::str::trim(v);
                // The code set is searched with "1a", "1b" and "1c", so a bare "a" gets its "1"
                // first. Other codes are looked up as they are.
                return findxxmc("item_183", c == "a" || c == "b" || c == "c" ? "1" + c : c);
            };
            if (person && column == "item_183")
                v = rank();
            else if (person && (column == "item_181" || column == "item_184" || column == "item_188"))
                v = findxxmc(column, v);
            else if (member && column == "item_193")
                v = findxxmc("item_181", v);
            else if (member && column == "item_198")
                v = rank();
            else if (page == "d_djb_hjqk" && column == "hjlb")
                v = findxxmc("hjlb", v);
            else if (patents && column == "patent_ty")
                v = findxxmc("patent_ty", v);
        }
        // hasBookmark has already accepted this name, so running out of places ends in the break
        // above and not in a failed export.
        if (!write(bookmark, v)) return false;
    }
    return true;
}

}  // namespace printing
