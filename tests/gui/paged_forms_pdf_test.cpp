// The registration form and the appraisal certificate of a full record (a long abstract, twelve
// persons, nine committee members) printed to PDF: every page's captions and values read back
// in reading order. With VORN11_SCREENSHOT_DIR set, the PDFs, pictures of their pages and of
// both windows in preview are written there for checking by eye.
#include <gtest/gtest.h>

#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "gui/print.h"
#include "gui/qtui.h"
#include "maintenance/database.h"
#include "printing/w_vorn_print.h"
#include "printing/w_vorn_printzs.h"
#include "runtime/app.h"
#include "runtime/print/compose.h"
#include "runtime/ui/interfaces.h"
#include "runtime/ui/registry.h"
#include "tests/gui/poppler.h"
#include "tests/gui/qapp.h"
#include "tests/support/appfolder.h"

namespace {

namespace fs = std::filesystem;
using rt::Value;

// Fills a database with two long records, prints each form to PDF and checks the text read back
// from it. For each case a workspace_standin window holds the key and kind of the record, and the
// form opened after it works from that. pagesOf() loads the form's pages one by one and composes
// them into a single document, noting at which sheet each page starts, because a page can run over
// onto continuation sheets. The sheets of a page are then read with pdftotext, joined, and
// searched by inOrder() for the expected texts. The workspace has to be registered and filled
// before a form is opened.
class workspace_standin : public rt::ui::Window, public rt::ui::RecordWorkspace {
public:
    // The control belongs to the window and dw_sjcl only refers to it; the Window base is built
    // first, so add() has something to add to.
    workspace_standin()
        : Window("w_sjcl", rt::ui::WindowType::Main), dw_sjcl(add<rt::ui::DataWindowControl>("dw_sjcl")) {
        // Only the two key columns are defined, the ones the test sets for each case.
        dw_sjcl.create(
            "style: grid\ncolumns:\n  - {name: item_4, type: char(10)}\n  - {name: item_dqdm, type: "
            "char(3)}\n");
    }
    rt::ui::DataWindowControl& dw_sjcl;
};

// A negative result is a failure and is shown with its statement. The ASSERT returns from exec()
// only, so fill() carries on with the next statement.
void exec(const std::string& sql) {
    ASSERT_GE(rt::app().sqlca.execute(sql, {}), 0) << sql << ": " << rt::app().sqlca.SQLErrText;
}

// Gives an empty string when n is zero or less.
std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Two whole records: applied technology (kind 1) and soft science (kind 2).
void fill() {
    // The repeated part ends in a comma and the closing sentence occurs once, at the very end. The
    // test looks for both the beginning and that ending, so an abstract cut off in print is
    // noticed.
    const std::string abstract =
        repeat(
            "本成果针对高含水农产品干燥能耗高、品质差的问题，研制了多级热泵与微波联合干燥工艺及成套装置，"
            "实现了排湿余热的梯级回收和物料内部水分的快速迁移，",
            27) +
        "单位能耗降低百分之三十五以上。";
    // k is both the last digit of the key and the kind: "1" gives record 2007000001 with item_cglb
    // '1'. The child rows below are made for both records alike.
    for (const char* k : {"1", "2"}) {
        // Compared as a std::string, since == on two char pointers would compare addresses and not
        // text.
        const bool one = k == std::string("1");
        // The values are pasted into the statement, so none of the texts may contain a single
        // quote. Besides key and kind only item_3 differs between the records. The \n in item_13_3
        // are real line breaks, which put its three entries on lines of their own.
        exec(std::string(
                 "INSERT INTO vorn (item_4, item_dqdm, item_cglb, item_3, item_9, item_120, item_1, item_121,"
                 " item_8, item_12, item_12_1, item_15, item_14, item_123, cgtxxs_bzh, cgtxxs_bzmc, "
                 "item_124_1,"
                 " item_125, item_201, item_2, item_16, item_125_1, item_210, item_200, item_126, gjkjjh_135,"
                 " item_127, item_127_1, ktlydw, item_149, item_141, item_143, item_21, item_34, item_51,"
                 " item_51_1, item_51_2, item_51_3, patent_type, item_53, item_52, item_32, zhfs, yyxg, zytj,"
                 " zhzfzc, dwzhzczc, item_45, zwzhxyzsr, item_151_1, jszrsr, item_60, item_64, item_63,"
                 " item_37, item_38, item_40, item_41_2, item_61, tyshxydm, item_62, item_41_3, item_163,"
                 " zhxqyx, ncqzhfs, cgzhsm, item_13_1, item_13_2, item_13_3, item_133, item_303, item_302,"
                 " TLinkMan, TLinkManTel, TLinkManEmail) VALUES ('200700000") +
             k + "', '440', '" + k + "', '" +
             (one ? "多级热泵微波联合干燥节能技术及成套装备的研制与产业化应用"
                  : "珠江三角洲区域协调发展战略与政策研究") +
             "', '广东省农业机械研究所', 'YJ2007-015', '1', '2007-03-09', '2005.03   至2006.12', 'TK173', "
             "'S226.6',"
             " '4704520', '热泵干燥;微波干燥;余热回收;农产品加工;节能', '1', 'GB/T 1234-2006', "
             "'热泵干燥机通用技术条件',"
             " '07;', '03;', '2', '3', '3', '1', '3', '02;', '01;', '3', '2005BA901A', "
             "'高含水农产品节能干燥关键技术研究与示范',"
             " '科学技术部', 320.5, 200, 120.5, '1', '2007.01.15', '1;3;', '3', 5, 3, '1;2;', '2006SR01234',"
             " '热泵干燥控制系统V1.0', '1', '01', '1;2;', '1;3;', '1;2;', '1;3;', 3, 1250.8, 230.4, 85, "
             "'广东省农业机械研究所',"
             " NULL, NULL, '广州市天河区五山路261号', '510640', '陈志强', '020-85288888', "
             "'chenzq@gdnj.example.cn',"
             " '12440000455858123X', '1', NULL, '0', '1', '1', '拟与省内干燥设备企业合作，建立示范生产线。', "
             "'" +
             abstract + "', '" +
             repeat("热泵与微波联合干燥，主要技术指标：除湿能耗比不低于3.5公斤每千瓦时。", 6) + "', '" +
             repeat("可在农产品主产区推广，建议建立示范基地。", 5) +
             "', '1. 研究报告\n2. 测试报告\n3. 用户使用报告', '" +
             repeat("该成果总体达到国内领先水平，其中多级热泵余热梯级回收技术达到国际先进水平。", 4) +
             "', '2007.01.10', '王主任', '020-85288000', 'kjc@gdnj.example.cn')");
        const char* names[] = {"王建国", "李秀英", "张明", "刘洋", "陈静", "杨帆",
                               "赵磊",   "黄丽",   "周强", "吴敏", "徐涛", "孙悦"};
        // The values vary by row so that different codes get printed. For i = 0 item_182 is
        // 1960.01, for i = 11 it is 1971.03; i % 9 + 1 stays within 1 to 9, so the written 0
        // before it always makes a two-digit month.
        for (int i = 0; i < 12; ++i)
            exec(
                "INSERT INTO cgwcr (item_4, item_dqdm, item_187, item_180, item_181, item_182, item_183, "
                "item_184,"
                " item_185, item_186) VALUES ('200700000" +
                std::string(k) + "', '440', " + std::to_string(i + 1) + ", '" + names[i] + "', '" +
                (i % 3 ? "1" : "2") + "', '19" + std::to_string(60 + i) + ".0" + std::to_string(i % 9 + 1) +
                "', '" +
                (i < 3   ? "a"
                 : i < 6 ? "b"
                         : "2") +
                "', '" + std::to_string(i % 4 + 1) + "', '广东省农业机械研究所', '" +
                (i == 0 ? "总体方案设计与技术路线制定，主持热泵余热梯级回收系统研制" : "关键部件设计与试验") +
                "')");
        const char* members[] = {"孙敏", "钱学军", "郑伟", "冯刚", "何平", "许诺", "韩冰", "曹阳", "彭程"};
        // Only the first two rows get a title of their own, the other seven share one. Adding i to
        // 1000 keeps the last part of the number at four digits.
        for (int i = 0; i < 9; ++i)
            exec(
                "INSERT INTO jdwyhmd (item_4, item_dqdm, item_190, item_191, item_192, item_193, item_195, "
                "item_196,"
                " item_197, item_198, item_199) VALUES ('200700000" +
                std::string(k) + "', '440', " + std::to_string(i + 1) + ", '" +
                (i == 0   ? "主任委员"
                 : i == 1 ? "副主任委员"
                          : "委员") +
                "', '" + members[i] +
                "', '1', '华南理工大学机械与汽车工程学院', '农业机械化', '农产品加工', '" +
                (i < 4 ? "a" : "b") + "', '020-8711" + std::to_string(1000 + i) + "')");
        // The digit i goes into the number: row 0 gives ZL200510012340.6 and row 2 gives
        // ZL200510012342.6, the two numbers the test looks for on the patents page.
        for (int i = 0; i < 3; ++i)
            exec(
                "INSERT INTO zlqk (item_4, item_dqdm, item_no, patent_st, patent_ty, patent_no, patent_name) "
                "VALUES"
                " ('200700000" +
                std::string(k) + "', '440', " + std::to_string(i + 1) + ", '" + (i ? "1" : "2") + "', '" +
                std::to_string(i + 1) + "', 'ZL20051001234" + std::to_string(i) +
                ".6', '一种热泵微波联合干燥装置及其控制方法')");
        // The count matters: with nine awards the page is expected to print eight and to say that
        // 1 more stands on its continuation sheet. Changing it changes the expected text.
        for (int i = 0; i < 9; ++i)
            exec(
                "INSERT INTO hjqk (item_4, item_dqdm, item_no, hjlb, jlmc, jldj, jlnf, sjdw) VALUES "
                "('200700000" +
                std::string(k) + "', '440', " + std::to_string(i + 1) +
                ", '2', '广东省科学技术奖', '一等奖', '2007',"
                " '广东省人民政府')");
        // Chosen in the same way: eleven units leave 1 for the continuation sheet, as the expected
        // text of the units page says.
        for (int i = 0; i < 11; ++i)
            exec(
                "INSERT INTO cgwcdw (item_4, item_dqdm, item_176, item_170, item_171, item_172, item_173, "
                "item_174)"
                " VALUES ('200700000" +
                std::string(k) + "', '440', " + std::to_string(i + 1) +
                ", '华南农业大学工程学院', '广州市天河区五山路483号', '510642', '020-38297" +
                std::to_string(100 + i) + "', '李工')");
    }
}

struct Shown {
    std::string cls, item4, kind;
};

// Every page of a window's form, composed as printed, one document; `first` gets the first
// sheet of each page (from 1) and, last, one past the last sheet.
rt::print::Document pagesOf(printing::paged_form& w, std::vector<int>& first) {
    // Moves the window through its pages and leaves it on the last one.
    rt::print::Document all;
    first.clear();
    for (int p = 1; p <= w.ii_pages; ++p) {
        w.loadPage(p);
        // Composed after loadPage(), with the print settings the data window has for that page.
        rt::print::Document d =
            rt::print::composeDataWindow(w.dw_1, rt::print::PrintSettings::from(w.dw_1.printSettings()));
        // The first page lends its document-wide settings; its sheets are cleared again because
        // the loop below adds them like those of later pages. Both assignments after the if belong
        // to it, joined by the comma.
        if (all.pages.empty()) all = d, all.pages.clear();
        // Pages of 1, 1 and 2 sheets give 1, 2, 3 and, from the entry after the loop, 5.
        first.push_back(static_cast<int>(all.pages.size()) + 1);
        for (auto& page : d.pages) all.pages.push_back(page);
    }
    // This end mark lets the sheets of the last page be found like the others, from its own entry
    // up to the next.
    first.push_back(static_cast<int>(all.pages.size()) + 1);
    return all;
}

// The same number as first and last page limits the output to one sheet, counted from 1. With
// -layout the text keeps its place on the sheet, so the order follows what a reader sees, and the
// closing "-" sends it to standard output.
std::string pageText(const fs::path& pdf, int page) {
    const QString n = QString::number(page);
    return guitest::poppler("pdftotext",
                            {"-layout", "-f", n, "-l", n, QString::fromStdString(pdf.string()), "-"});
}

// The texts appear in this order in the page's text.
void inOrder(const std::string& text, const std::vector<std::string>& texts) {
    // The search goes on behind the last hit, so a text listed twice must also be printed twice. A
    // text of 6 bytes found at 10 moves the start to 16; positions count bytes, not characters.
    // The first text not found ends the check of this page.
    size_t at = 0;
    for (const std::string& t : texts) {
        size_t found = text.find(t, at);
        ASSERT_NE(found, std::string::npos) << "\"" << t << "\" after position " << at << " in\n" << text;
        at = found + t.size();
    }
}

TEST(PagedFormsPdf, EveryPageReadsBackInReadingOrder) {
    guitest::qapp();
    // Has to be set before the AppFolder below is made, as that brings up the database fill()
    // writes to.
    vorn::test::setDatabaseInitializer([](rt::db::Transaction& t) {
        std::string error;
        ASSERT_TRUE(maintenance::populateDatabase(t, &error)) << error;
    });
    vorn::test::AppFolder folder;
    fill();
    rt::ui::registerWindow("w_sjcl", [] { return std::make_unique<workspace_standin>(); });
    const char* env = std::getenv("VORN11_SCREENSHOT_DIR");
    const std::string shots = env ? env : "";

    // The outer list follows the form's pages from the first. It may be shorter than the form, as
    // in the last case, and then the remaining pages are printed but not read; it may not be
    // longer, since pagesOf() gives no sheet numbers beyond the last page. A text marked （续）
    // stands on a continuation sheet of the same page.
    struct Form {
        const char* cls;
        const char* kind;
        std::vector<std::vector<std::string>> pages;  // per page, texts in reading order
    } forms[] = {
        {"w_vorn_print",
         "1",
         {{"科技成果登记表", "成果类别", "应用技术", "成果密级", "公开", "成果登记号", "2007000001",
           "成果名称", "多级热泵", "登记日期", "2007年03月09日"},
          {"一、成果概况", "成果名称", "研究起止时间", "2005.03", "成果水平", "国内领先", "关键词",
           "热泵干燥", "高新技术领域", "新能源与高效节能", "应用行业", "制造业", "二、立项情况", "课题来源",
           "国家科技计划", "课题编号", "2005BA901A", "经费投入", "320.5"},
          {"三、评价情况",     "评价形式",         "验收",       "获奖情况",
           "奖励名称",         "广东省科学技术奖", "省部级",     "其余 1 项获奖列在本页的续页上",
           "四、知识产权情况", "知识产权形式",     "专利情况",   "已获授权专利",
           "专利类型",         "发明专利",         "软件登记号", "2006SR01234",
           "五、成果转化情况", "应用状态",         "应用",       "转化方式",
           "自行投资实施转化", "新增销售额",       "1250.8",     "获奖情况（续）"},
          {"六、第一完成单位情况", "单位名称", "广东省农业机械研究所", "通信地址", "五山路261号", "单位属性",
           "独立科研机构", "转化意向", "有转化意向", "其他完成单位", "华南农业大学工程学院",
           "其余 1 个完成单位列在本页的续页上", "其他完成单位（续）"},
          {"七、成果简介", "成果名称", "本成果针对高含水农产品", "百分之三十五以上。"},
          {"八、专利情况", "专利号", "专利名称", "ZL200510012340.6", "授权", "发明专利", "ZL200510012342.6"},
          {"九、成果完成人员名单", "排名", "姓名", "技术职称", "王建国", "正高级", "孙悦"},
          {"十、鉴定委员会名单", "序号", "委员会职务", "孙敏", "主任委员", "正高级", "彭程"}}},
        {"w_vorn_print",
         "2",
         {{"科技成果登记表", "软科学"},
          {"一、成果概况", "成果体现形式", "研究报告", "社会经济目标", "环境"},
          {"三、评价情况", "验收", "广东省科学技术奖"},
          {"四、第一完成单位情况", "广东省农业机械研究所", "其他完成单位", "华南农业大学工程学院"},
          {"五、成果简介", "本成果针对高含水农产品"},
          {"六、成果完成人员名单", "王建国", "孙悦"},
          {"七、鉴定委员会名单", "孙敏", "彭程"}}},
        {"w_vorn_printzs",
         "1",
         {{"科技成果鉴定证书", "成果名称", "多级热泵", "完成单位", "广东省农业机械研究所", "鉴定日期",
           "2007.01.10"},
          {"一、简要技术说明及主要技术性能指标", "热泵与微波联合干燥"},
          {"二、推广应用前景与措施", "可在农产品主产区推广"},
          {"三、主要技术文件目录及来源", "1. 研究报告", "3. 用户使用报告"},
          {"四、鉴定意见", "该成果总体达到国内领先水平", "鉴定委员会主任委员", "鉴定日期", "2007.01.10"},
          {"五、组织鉴定单位意见", "负责人（签字）", "组织鉴定单位（盖章）"},
          {"六、主持鉴定单位意见", "主持鉴定单位（盖章）"},
          {"七、主管部门意见", "主管部门（盖章）"},
          {"八、主要研制人员名单", "王建国", "正高级", "孙悦"},
          {"九、鉴定委员会名单", "签名", "孙敏", "彭程"}}},
        {"w_vorn_printzs", "2", {{"科技成果评价证书", "软科学", "评价形式", "验收"}}},
    };
    // Without a picture folder the PDFs go into the test's own folder.
    const fs::path dir = shots.empty() ? fs::path(folder.path()) : fs::path(shots);
    gui::QtUi ui;
    rt::ui::setUi(&ui);
    for (const Form& f : forms) {
        SCOPED_TRACE(std::string(f.cls) + " kind " + f.kind);
        // A new workspace for each case; the cast gives access to dw_sjcl and the record members.
        auto* ws = dynamic_cast<workspace_standin*>(rt::ui::runScript([] { return rt::ui::open("w_sjcl"); }));
        ASSERT_TRUE(ws);
        long r = ws->dw_sjcl.insertRow(0);
        ws->dw_sjcl.setItem(r, "item_4", Value(std::string("200700000") + f.kind));
        ws->dw_sjcl.setItem(r, "item_dqdm", Value("440"));
        // There is a single row, so its number is both the current row and the row count.
        ws->counter_row = ws->row_count = r;
        // Must agree with the item_cglb of the record chosen above; fill() uses the same digit for
        // both.
        ws->kind_code = f.kind;
        // The form gets no argument, so the workspace has to be complete before this line.
        auto* w = dynamic_cast<printing::paged_form*>(rt::ui::runScript([&] { return rt::ui::open(f.cls); }));
        ASSERT_TRUE(w);
        if (!shots.empty()) {
            QTest::qWait(300);
            ui.screenshot(*w, shots + "/" + f.cls + "-kind" + f.kind + "-page1.png");
            // Two steps forward lead from page 1 to page 3. The printing below is not affected, as
            // pagesOf() loads each page anew from the first.
            rt::ui::runScript([&] {
                w->cb_next.userClick();
                w->cb_next.userClick();
            });
            QTest::qWait(300);
            ui.screenshot(*w, shots + "/" + f.cls + "-kind" + f.kind + "-page3.png");
        }
        std::vector<int> first;
        const rt::print::Document doc = pagesOf(*w, first);
        const fs::path pdf = dir / (std::string(f.cls) + "-kind" + f.kind + ".pdf");
        ASSERT_EQ(gui::writePdf(doc, QString::fromStdString(pdf.string())), 1);
        // One PDF page for each sheet is what allows the numbers in first to be used as PDF page
        // numbers.
        EXPECT_EQ(guitest::pdfPages(pdf), static_cast<int>(doc.pages.size()));
        for (size_t p = 0; p < f.pages.size(); ++p) {
            SCOPED_TRACE("page " + std::to_string(p + 1));
            std::string text;  // the page's sheets
            // p counts from 0, so the sheets of this page run from first[p] to the one before
            // first[p + 1]. With the entries 1, 2, 3, 5 the third page is read from sheets 3 and
            // 4.
            for (int sheet = first[p]; sheet < first[p + 1]; ++sheet) text += pageText(pdf, sheet);
            inOrder(text, f.pages[p]);
        }
        // Closes form and workspace together, so the next case does not find the record of this
        // one.
        rt::ui::closeAll();
    }
    rt::ui::setUi(nullptr);
}

}  // namespace
