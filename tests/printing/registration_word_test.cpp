// The registration form into Word: the template of the record's kind filled from the pages and
// the lists, saved in the application folder and opened; the blank form refused; rows the
// template has no room for left out and told; the document read back by python-docx.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "printing/w_vorn_print.h"
#include "runtime/app.h"
#include "runtime/formats/docx.h"
#include "runtime/ui/registry.h"
#include "tests/printing/printing_fixture.h"

namespace {

using printing::w_vorn_print;
using printingtest::PrintingTest;

// Checks the Word document that w_vorn_print makes when cb_word is clicked. A test prepares rows
// in the database, opens the window through openOn, states the message it expects and then clicks,
// because the message appears during the click. Kind 1 is saved as djby.docx and kind 2 as
// djbrj.docx, and bookmarks() turns the saved file into a map from bookmark name to text for
// comparison. The last test reads the same output through python-docx, so the file is also judged
// by a reader independent of the Docx class.
class RegistrationWord : public PrintingTest {
protected:
    void SetUp() override {
        // The base SetUp comes first because it creates the folder that the loop below
        // dereferences. The messages are allowed, not expected, since the tests of a refused
        // export produce none.
        PrintingTest::SetUp();
        // Each document made says where it was saved.
        for (const char* d : {"djby.docx", "djbrj.docx"})
            ui.allowMessage("系统提示", "文档已保存在：\n" + folder->file(d));
    }
    // Fills the kind-1 record with what its pages and lists need.
    void fullRecord() {
        // Several "other" codes are paired with their explanation: zytj '1;9;' with 展会 gives
        // 技术市场、其他：展会, and item_201 '9' with 产学研联合 gives 其他：产学研联合. The number 320.5 in item_149 is
        // expected with two decimals, as 320.50.
        exec(
            "UPDATE vorn SET item_120 = 'YJ2007-015', item_8 = '2005.03   至2006.12', item_12 = 'TK173',"
            " item_14 = '热泵干燥;微波干燥', item_2 = '3', item_16 = '3', item_125_1 = '1', item_201 = '9',"
            " yjxs_qt_sm = '产学研联合', item_33 = '3', zlxxxcy = '1', gjkjjh_135 = '9', gjkjjh_135_qt_sm = "
            "'省部会商',"
            " item_127 = '2005BA901A', item_127_1 = '高含水农产品节能干燥', item_141 = 200, item_149 = 320.5,"
            " item_51_1 = '3', item_51_2 = 5, item_51_3 = 0, item_53 = '2006SR01234', item_52 = '控制系统',"
            " item_32 = '1', zhfs = '02', yyxg = '1;2;', zytj = '1;9;', zytj_qt_sm = '展会', zhzfzc = '1;',"
            " dwzhzczc = '3;', zhjlbc = '1', item_45 = 3, zwzhxyzsr = 1250.8, item_64 = NULL,"
            " item_37 = '五山路261号', item_38 = '510640', item_40 = '陈志强', item_41_2 = '020-85288888',"
            " item_61 = 'a@b.cn', item_163 = '1', item_62 = '3', item_41_3 = '1', zhxqyx = '1', ncqzhfs = "
            "'9',"
            " ncqzhfs_qt = '作价入股', cgzhsm = '拟合作转化。' WHERE item_4 = '2007000001'");
        // Adds awards 2 to 12 to the one from the base fixture, twelve in all. The template has
        // ten places, so 11 and 12 are left out and the message says 第11行以后.
        for (int i = 2; i <= 12; ++i)
            exec(
                "INSERT INTO hjqk (item_4, item_dqdm, item_no, hjlb, jlmc, jldj, jlnf) VALUES ('2007000001', "
                "'440', " +
                std::to_string(i) + ", '1', '奖" + std::to_string(i) + "', '二等奖', '2008')");
        // These two carry patent_st '1' and fill the applied list from place 1, although their
        // item_no are 2 and 3; the base record's patent has patent_st '2' and goes to place 11,
        // where the granted list starts.
        exec(
            "INSERT INTO zlqk (item_4, item_dqdm, item_no, patent_st, patent_ty, patent_no, patent_name) "
            "VALUES"
            " ('2007000001', '440', 2, '1', '2', 'ZL2006A', '申请中的专利甲'), ('2007000001', '440', 3, '1', "
            "'3',"
            " 'ZL2006B', '申请中的专利乙')");
    }
    // The load is checked with EXPECT because ASSERT cannot be used in a function that returns a
    // value. The result is a plain map, so indexing it with an unknown name adds an empty entry;
    // use count to ask whether a bookmark exists.
    std::map<std::string, std::string> bookmarks(const std::string& file) {
        rt::formats::Docx d;
        EXPECT_TRUE(d.load(folder->file(file)).ok);
        std::map<std::string, std::string> out;
        for (const auto& b : d.bookmarks()) out[b] = d.bookmarkText(b);
        return out;
    }
};

TEST_F(RegistrationWord, AnAppliedTechnologyRecordFillsItsTemplatePageByPageAndListByList) {
    fullRecord();
    auto& w = openOn<w_vorn_print>("2007000001");
    ui.expectMessage("系统提示信息", "登记表中放不下的内容没有写入Word文档：\n获奖情况：第11行以后");
    w.cb_word.userClick();
    // Compares the whole list, so a second opened document would fail here too.
    EXPECT_EQ(ui.openedDocuments(), std::vector<std::string>{folder->file("djby.docx")});
    // After the export the window must be usable again: enabled, with st_4 back to a single blank.
    // dw_2 is expected to be left on d_djb_hzwcdw, so a change in the order of the lists may show
    // up here.
    EXPECT_TRUE(w.enabled());
    EXPECT_EQ(w.st_4.text(), " ");
    EXPECT_EQ(w.dw_2.dataObject(), "d_djb_hzwcdw");
    EXPECT_FALSE(std::filesystem::exists(folder->file("djbrj.docx")));
    auto b = bookmarks("djby.docx");
    // A selection of bookmarks, not the full template. It covers the split date (2007-03-09 into
    // 2007, 03 and 09), the period cut at 至 with its blanks removed, codes turned into names, and
    // the first and last places of lists.
    const std::map<std::string, std::string> want = {
        {"item_3", "多级热泵微波联合干燥技术"},
        {"item_3c", "多级热泵微波联合干燥技术"},
        {"item_9", "某研究所"},
        {"item_9c", "某研究所"},
        {"item_120", "YJ2007-015"},
        {"item_121yy", "2007"},
        {"item_121mm", "03"},
        {"item_121dd", "09"},
        {"brq", "2005.03"},
        {"erq", "2006.12"},
        {"item_123", "新技术"},
        {"item_2", "国内领先"},
        {"item_201", "其他：产学研联合"},
        {"item_124_1", "新能源与高效节能"},
        {"item_126", "国家科技计划、其他"},
        {"item_149", "320.50"},
        {"item_13", "本成果研制了热泵干燥装置。"},
        {"item_21", "验收"},
        {"item_51", "专利、计算机软件著作权、其他"},
        {"patent_type", "发明专利、外观设计专利"},
        {"item_51_2", "5"},
        {"zytj", "技术市场、其他：展会"},
        {"zhfs", "合作实施转化"},
        {"item_62", "企业：国有企业"},
        {"item_163", "是"},
        {"ncqzhfs", "其他"},
        {"ncqzhfs_qt", "作价入股"},
        {"item_180_1", "王建国"},
        {"item_183_1", "副高级"},
        {"item_183_2", ""},
        {"item_187_3", "3"},
        {"item_192_1", "孙敏"},
        {"item_198_1", "正高级"},
        {"jlmc_1", "省科学技术进步奖"},
        {"hjlb_1", "省部级"},
        {"jlmc_10", "奖10"},
        {"item_170_1", "某大学机械工程学院"},
        {"item_176_1", "1"},
        {"patent_no_1", "ZL2006A"},
        {"patent_nam_2", "申请中的专利乙"},
        {"patent_no_11", "ZL200510012345.6"},
        {"patent_nam_11", "一种热泵微波联合干燥装置"},
    };
    for (const auto& [name, text] : want) {
        // The presence check must come before b[name]: indexing would create an absent bookmark as
        // "", and an entry that expects "", such as item_183_2, would then pass.
        ASSERT_TRUE(b.count(name)) << name;
        EXPECT_EQ(b[name], text) << name;
    }
    // The template ends at place 10. Indexing above added no names beyond those in want, so count
    // still reflects the file.
    EXPECT_EQ(b.count("jlmc_11"), 0u);
}

// The explanation of an "other" choice goes with the code's name as the printed page puts it,
// whatever the name: code 9 of the national plans ("其他"), code 99 of the reasons ("其他原因").
TEST_F(RegistrationWord, AnOtherChoiceKeepsItsExplanationAsPrinted) {
    // kind selects the record and the template, set is the assignment list pasted into an UPDATE,
    // and text is what the bookmark must then hold.
    struct Case {
        std::string kind, set, bookmark, text;
    };
    // The updates accumulate in the record, so a case inherits the columns that earlier cases of
    // its kind set; the '03' put into gjkjjh_135_qt stays for the cases after it. For plan code 9
    // the explanation goes in brackets; without one, the name of gjkjjh_135_qt takes its place, as
    // 05 gives 国家科技支撑计划. An explanation that is null or empty counts as none, so 其他 then stands
    // without a colon.
    const std::vector<Case> cases = {
        {"1", "item_126 = '01;', gjkjjh_135 = '9', gjkjjh_135_qt_sm = '国家能源局专项'", "item_126",
         "国家科技计划：其他（国家能源局专项）"},
        {"1", "item_126 = '01;', gjkjjh_135 = '3', gjkjjh_135_qt_sm = NULL", "item_126",
         "国家科技计划：国家重点研发计划"},
        {"1", "item_126 = '01;', gjkjjh_135 = '9', gjkjjh_135_qt = '03', gjkjjh_135_qt_sm = NULL", "item_126",
         "国家科技计划：其他（国家重点基础研究发展计划（973计划））"},
        {"1", "item_126 = '19;', ktly_qt_sm = '企业自筹'", "item_126", "其他：企业自筹"},
        {"1", "item_126 = '03;', item_41_1 = '0301', ktly_qt_sm = NULL", "item_126",
         "地方计划（省重点研发计划）"},
        {"1", "item_32 = '3', wyytyyy = '03;99;', wyytyyy_qt = '配套政策待完善'", "wyytyyy",
         "技术不配套、其他原因：配套政策待完善"},
        {"1", "item_32 = '3', wyytyyy = '03;', wyytyyy_qt = NULL", "wyytyyy", "技术不配套"},
        {"1", "item_123 = '9', cgtxxs_qt_sm_yy = '样机'", "item_123", "其他：样机"},
        {"1", "item_123 = '9', cgtxxs_qt_sm_yy = ''", "item_123", "其他"},
        {"1", "item_21 = '9', pjxs_qt_sm = '专家论证'", "item_21", "其他：专家论证"},
        {"1", "zhfs = '02', zhfs_qt_sm = NULL", "zhfs", "合作实施转化"},
        {"2", "item_210 = '9', cgtxxs_qt_sm_rj = '咨询报告'", "item_210", "其他：咨询报告"},
        {"2", "item_201 = '9', yjxs_qt_sm = '联合攻关'", "item_201", "其他：联合攻关"},
        {"2", "item_126 = '01;', gjkjjh_135 = '9', gjkjjh_135_qt = '05', gjkjjh_135_qt_sm = ''", "item_126",
         "国家科技计划：其他（国家科技支撑计划）"},
    };
    // Gives local plan 0301 its name, which the case with item_41_1 = '0301' expects in brackets
    // after 地方计划.
    exec("INSERT INTO dfjhxx (item_126, item_41_1, xxmc) VALUES ('03', '0301', '省重点研发计划')");
    for (const std::string kind : {"1", "2"}) {
        const std::string item4 = kind == "1" ? "2007000001" : "2007000002";
        auto& w = openOn<w_vorn_print>(item4, kind);
        for (const Case& c : cases) {
            if (c.kind != kind) continue;
            // The record changes while the window is already open, so the click has to read it
            // again; values kept from the opening would fail these cases.
            exec("UPDATE vorn SET " + c.set + " WHERE item_4 = '" + item4 + "'");
            w.cb_word.userClick();
            // Successive clicks save under the same file name, so the document is read before the
            // next case replaces it.
            auto b = bookmarks(kind == "1" ? "djby.docx" : "djbrj.docx");
            EXPECT_EQ(b[c.bookmark], c.text) << c.set;
        }
        // Closes the print window before the next openOn asks for the same window name over the
        // other record.
        rt::ui::runScript([&] { w.closeWindow(); });
    }
}

TEST_F(RegistrationWord, TheOtherKindsUseTheirOwnTemplateAndListTheirPatents) {
    // The base fixture gives the kind-2 record no patent, so this row is the one the export has to
    // place.
    exec(
        "INSERT INTO zlqk (item_4, item_dqdm, item_no, patent_st, patent_ty, patent_no, patent_name) VALUES"
        " ('2007000002', '440', 1, '2', '2', 'ZL200820001111.2', '一种区域数据采集装置')");
    auto& w = openOn<w_vorn_print>("2007000002", "2");
    w.cb_word.userClick();
    EXPECT_EQ(ui.openedDocuments(), std::vector<std::string>{folder->file("djbrj.docx")});
    auto b = bookmarks("djbrj.docx");
    EXPECT_EQ(b["item_3c"], "区域发展战略研究");
    // The stored codes are 3 for item_210 and '02;' for item_200; the trailing semicolon must not
    // leave a separator in the text.
    EXPECT_EQ(b["item_210"], "研究报告");
    EXPECT_EQ(b["item_200"], "环境");
    EXPECT_EQ(b["item_180_1"], "赵红");
    EXPECT_EQ(b["item_183_1"], "正高级");
    EXPECT_EQ(b["item_198_1"], "其他高级");
    // A granted patent takes the first place of the granted list; the applied list stays empty.
    EXPECT_EQ(b["patent_no_11"], "ZL200820001111.2");
    EXPECT_EQ(b["patent_nam_11"], "一种区域数据采集装置");
    EXPECT_EQ(b["patent_ty_11"], "实用新型专利");
    EXPECT_EQ(b["patent_no_1"], "");
}

// The refusal has to come before any output: no file and no opened document, and the window ends
// in the same state as after a successful export, enabled and with a blank st_4.
TEST_F(RegistrationWord, TheBlankFormIsRefusedAndNothingIsWritten) {
    auto& w = openOn<w_vorn_print>("2007000001");
    w.cbx_blank.userClick();
    ui.expectMessage("系统提示信息", "对不起，空表不能生成word文档");
    w.cb_word.userClick();
    EXPECT_TRUE(ui.openedDocuments().empty());
    EXPECT_FALSE(std::filesystem::exists(folder->file("djby.docx")));
    EXPECT_TRUE(w.enabled());
    EXPECT_EQ(w.st_4.text(), " ");
}

TEST_F(RegistrationWord, ATemplateWithoutABookmarkEndsTheExportWithoutADocument) {
    // The application folder's own template wins; this one is a document without bookmarks.
    rt::formats::Docx d;
    ASSERT_TRUE(d.load(rt::formats::templatePath("", "wcrzs.docx")).ok);
    // Saved under the name of the kind-1 template, the file loads as a valid document, so the
    // export gets as far as looking for its bookmarks.
    ASSERT_TRUE(d.saveAs(folder->file("djbmby.docx")).ok);
    auto& w = openOn<w_vorn_print>("2007000001");
    // The message names brq alone although the document has no bookmarks, so the export ends at
    // the first one it cannot find. Writing the bookmarks in another order would change this text.
    ui.expectMessage("错误", "登记表没有生成Word文档！\n模板djbmby.docx中没有书签brq。");
    w.cb_word.userClick();
    // Nothing may be saved from a partly filled template.
    EXPECT_FALSE(std::filesystem::exists(folder->file("djby.docx")));
    EXPECT_TRUE(ui.openedDocuments().empty());
    EXPECT_TRUE(w.enabled());
}

// python-docx reads the document: every bookmark a full record writes holds text, in the row
// of its label.
TEST_F(RegistrationWord, PythonDocxReadsEveryWrittenBookmarkInItsPlace) {
    // Just the interpreter is checked. If the docx module cannot be imported, the script exits
    // with an error and the pclose assertion below reports it.
    if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "no python3";
    fullRecord();
    auto& w = openOn<w_vorn_print>("2007000001");
    ui.expectMessage("系统提示信息", "登记表中放不下的内容没有写入Word文档：\n获奖情况：第11行以后");
    w.cb_word.userClick();
    // For a bookmark start the script gathers the text of the following siblings up to the end
    // mark with the same id, then climbs to the enclosing table row and takes the text of the cell
    // left of the one holding the bookmark as its label. In the first cell, or outside a table,
    // the label is empty. It prints name, text and label separated by tabs.
    const std::string script = folder->write("bookmarks.py", R"(
import sys, docx
from docx.oxml.ns import qn
d = docx.Document(sys.argv[1])
for start in d.element.body.iter(qn('w:bookmarkStart')):
    name, bid = start.get(qn('w:name')), start.get(qn('w:id'))
    text, node, row = '', start, None
    for el in start.itersiblings():
        if el.tag == qn('w:bookmarkEnd') and el.get(qn('w:id')) == bid:
            break
        text += ''.join(t.text or '' for t in el.iter(qn('w:t')))
    p = start.getparent()
    while p is not None and p.tag != qn('w:tr'):
        p = p.getparent()
    label = ''
    if p is not None:
        cells = p.findall(qn('w:tc'))
        for i, c in enumerate(cells):
            if start in c.iter():
                label = ''.join(t.text or '' for t in cells[i - 1].iter(qn('w:t'))) if i else ''
    print(name + '\t' + text + '\t' + label)
)");
    // 2>&1 puts Python's error text into the same pipe, so the assertion on the exit status can
    // show the traceback.
    FILE* p =
        ::popen(("/usr/bin/python3 " + script + " " + folder->file("djby.docx") + " 2>&1").c_str(), "r");
    ASSERT_TRUE(p);
    std::string out;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    // The pipe is read to its end before pclose, so the script cannot be left waiting on a full
    // pipe.
    ASSERT_EQ(::pclose(p), 0) << out;
    std::map<std::string, std::pair<std::string, std::string>> read;
    size_t at = 0;
    while (at < out.size()) {
        size_t nl = out.find('\n', at);
        std::string line = out.substr(at, nl - at);
        // On a last line without a newline nl is npos: substr has taken the rest, and setting at
        // to the size ends the loop.
        at = nl == std::string::npos ? out.size() : nl + 1;
        size_t t1 = line.find('\t'), t2 = line.find('\t', t1 + 1);
        // Lines with fewer than two tabs, such as a warning from Python, are skipped. If t1 is
        // npos, t1 + 1 wraps to 0 for the second search, which does no harm because t1 is tested
        // first.
        if (t1 == std::string::npos || t2 == std::string::npos) continue;
        read[line.substr(0, t1)] = {line.substr(t1 + 1, t2 - t1 - 1), line.substr(t2 + 1)};
    }
    // Bookmarks whose left neighbour is their caption; text that landed in the wrong row would
    // come with another label.
    const std::map<std::string, std::string> placed = {
        {"item_3c", "成果名称"},      {"item_12", "中图分类号"}, {"item_14", "关键词"},
        {"item_123", "成果体现形式"}, {"item_126", "课题来源"},  {"item_127", "课题编号"},
        {"item_21", "评价方式"},      {"item_51_1", "专利情况"}, {"item_32", "应用状态"},
        {"item_9c", "单位名称"},      {"item_37", "通信地址"},   {"item_62", "单位属性"},
        {"item_13", "成果简介"},      {"zhxqyx", "转化意向"},
    };
    for (const auto& [name, label] : placed) {
        ASSERT_TRUE(read.count(name)) << name << "\n" << out;
        EXPECT_FALSE(read[name].first.empty()) << name;
        EXPECT_EQ(read[name].second, label) << name;
    }
    // For these the test asks for text alone, not for a label; jlmc_10 is the last award place and
    // patent_no_11 the first granted patent.
    for (const char* name : {"item_3", "item_121yy", "brq", "erq", "item_180_1", "item_183_1", "jlmc_10",
                             "item_192_1", "item_170_1", "patent_no_1", "patent_no_11"}) {
        ASSERT_TRUE(read.count(name)) << name;
        EXPECT_FALSE(read[name].first.empty()) << name;
    }
}

}  // namespace
