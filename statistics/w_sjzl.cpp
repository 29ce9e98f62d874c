#include "statistics/w_sjzl.h"

#include "runtime/app.h"
#include "runtime/db/sqltext.h"
#include "runtime/files.h"
#include "runtime/functions.h"
#include "runtime/ini.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"
#include "statistics/tjbb_window.h"

using rt::Value;
using rt::ui::Icon;

namespace statistics {

namespace {
std::string text(const Value& v) { return v.isNull() ? std::string() : v.toString(); }

// The records of a data year with the markers of their sections ("" where a section was never
// entered: its first required field is empty) and their first completing person's name (null
// when they have none), one row a record. The persons' order number is a key column, never
// null: where its nulls go, said as the key's index holds them, lets the server take the first
// person straight from that index.
const std::string kRecords =
    "SELECT item_cglb, item_120, item_3, item_9, COALESCE(TRIM(item_1), ''), "
    "COALESCE(TRIM(item_37), ''), COALESCE(TRIM(item_21), ''), COALESCE(TRIM(item_32), ''), "
    "(SELECT COALESCE(TRIM(p.item_180), '') FROM cgwcr p WHERE p.item_4 = vorn.item_4 AND "
    "p.item_dqdm = vorn.item_dqdm ORDER BY p.item_187 NULLS LAST LIMIT 1) FROM vorn WHERE " +
    rt::db::sqltext::startsWith("item_4") + " ORDER BY item_4, item_dqdm";
}  // namespace

std::vector<std::string> checkFindings(const CheckedRecord& r) {
    const bool applied = !r.kind.isNull() && r.kind.toString() == "1";
    std::vector<std::string> f;
    if (r.overview.empty()) f.push_back("        成果概况未填！");
    if (r.firstUnitSection.empty()) f.push_back("        第一完成单位情况未填！");
    if (r.project.empty())
        f.push_back(applied ? "        成果立项、评价情况未填！" : "        课题立项、评价情况未填！");
    if (applied && r.ip.empty()) f.push_back("        知识产权、成果应用情况未填！");
    if (!r.hasPersons) f.push_back("        成果完成人员名单未填！");
    return f;
}

std::vector<std::string> checkBlock(const CheckedRecord& r) {
    std::vector<std::string> findings = checkFindings(r);
    if (findings.empty()) return {};
    const std::string kind = r.kind.isNull() ? "" : r.kind.toString();
    const char* kindText = kind == "1" ? "应用技术类成果" : kind == "2" ? "软科学类成果" : "基础理论类成果";
    std::vector<std::string> block = {
        std::string(37, '=') + ">>>",           "  部门（地方）登记号：" + text(r.localNumber),
        "  成果名称：" + text(r.name),          "  成果第一完成单位：" + text(r.firstUnit),
        std::string("  成果类别：") + kindText,
    };
    block.insert(block.end(), findings.begin(), findings.end());
    return block;
}

w_sjzl::w_sjzl()
    : DefinedWindow("w_sjzl"),
      st_1(bind<rt::ui::StaticText>("st_1")),
      st_2(bind<rt::ui::StaticText>("st_2")),
      cb_jsxh(bind<rt::ui::CommandButton>("cb_jsxh")),
      cb_exit(bind<rt::ui::CommandButton>("cb_exit")),
      cb_check(bind<rt::ui::CommandButton>("cb_check")),
      gb_2(bind<rt::ui::GroupBox>("gb_2")),
      st_yy(bind<rt::ui::StaticText>("st_yy")),
      dw_yy(bind<rt::ui::DataWindowControl>("dw_yy")) {
    cb_check.clicked = [this] { cb_check_clicked(); };
    cb_jsxh.clicked = [this] { cb_jsxh_clicked(); };
    cb_exit.clicked = [this] { closeWindow(); };
}

void w_sjzl::open() {
    auto& sqlca = rt::app().sqlca;
    dw_yy.setTransObject(sqlca);
    if (auto* child = dw_yy.getChild("yyear")) {
        child->setTransObject(sqlca);
        child->retrieve();
    }
    dw_yy.insertRow(0);
}

// The report is written whole before anything says the check has ended; a file that cannot be
// written or a query that fails is a failure with its reason, never "检测通过".
void w_sjzl::cb_check_clicked() {
    auto& sqlca = rt::app().sqlca;
    const std::string path = appFile("vorncheck.txt");
    auto fail = [&](const std::string& reason) {
        st_1.setText("");
        rt::ui::messageBox("系统提示信息", "数据检测失败！\n" + reason, Icon::StopSign);
    };
    st_1.setText("正在检测......");
    const rt::db::Params year = rt::db::sqltext::startsWithBounds(dw_yy.getText());

    std::string report;
    auto records = sqlca.open(kRecords, year);
    if (!records) return fail(sqlca.SQLErrText);
    bool found = false;
    long counter = 1;
    std::vector<Value> row;
    int rc;
    while ((rc = records->fetch(row)) == 0) {
        CheckedRecord r;
        r.kind = row[0];
        r.localNumber = row[1];
        r.name = row[2];
        r.firstUnit = row[3];
        r.overview = text(row[4]);
        r.firstUnitSection = text(row[5]);
        r.project = text(row[6]);
        r.ip = text(row[7]);
        r.hasPersons = !text(row[8]).empty();
        st_1.setText("正在检测......" + std::to_string(counter++));
        rt::ui::yield();
        for (const std::string& line : checkBlock(r)) {
            found = true;
            report += line + "\r\n";
        }
    }
    if (rc < 0) return fail(records->errorText());
    records.reset();
    std::string error;
    if (!rt::files::writeText(path, report, rt::files::Encoding::Gbk, &error))
        return fail(path + ": " + error);

    if (found)
        rt::ui::open("w_show_shjg");
    else
        rt::ui::messageBox("", "检测通过! 没有丢失必填的表。");
    st_1.setText("");
}

void w_sjzl::cb_jsxh_clicked() {
    const std::string ini = rt::profileFile();
    if (std::string why; !rt::ini::setProfileString(ini, "sjdr", "lauto", "1", &why)) {
        rt::ui::messageBox("系统提示信息", "数据整理失败！\n" + ini + " 无法写入。\n" + why, Icon::StopSign);
        return;
    }
    rt::fn::openModalIfRegistered("w_jsxh_prompt");
    // The prompt leaves the request set when its pass failed (and has said why).
    if (rt::ini::profileString(ini, "sjdr", "lauto", "0") == "1") return;
    rt::ui::messageBox("", "数据整理完成！");
}

VORN_REGISTER_WINDOW(w_sjzl);

}  // namespace statistics
