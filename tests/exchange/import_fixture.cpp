/*
 * Builds package files from maps of column values and drives the import window over them, so a
 * test starts from a zip on disk as a user would. Rows pass through line() and member() to become
 * the text of a member, and writePackage() zips the members into the test's own folder. A register
 * call has to come before pickAndLoad(), which reads the registered level to know whether the
 * agency chooser will appear. Answers to dialogs are queued on ui before the click that raises
 * them.
 */
#include "tests/exchange/import_fixture.h"

#include <stdexcept>

#include "maintenance/schema.h"
#include "runtime/ui/registry.h"
#include "tests/support/db_rows.h"

namespace imp {

// Walks the schema's columns and looks each one up in the map, so the order comes from the table
// and a name that is no column of it is left out of the line. With columns a, b, c and the fields
// a=1, c=3 the result is "1", tab, tab, "3".
std::string line(const std::string& table, const Fields& f) {
    const auto* t = maintenance::findTable(table);
    if (!t) throw std::runtime_error("no table " + table);
    std::string out;
    for (size_t i = 0; i < t->columns.size(); ++i) {
        // The tab goes before every column but the first, so n columns give n-1 tabs and an empty
        // field keeps its place.
        if (i) out += '\t';
        auto it = f.find(t->columns[i].name);
        // Values are copied as they are, so they must hold no tab or line break.
        if (it != f.end()) out += it->second;
    }
    return out;
}

std::string member(const std::string& table, const std::vector<Fields>& rows) {
    std::vector<std::string> lines;
    for (const auto& r : rows) lines.push_back(line(table, r));
    return vorn::test::gbkLines(lines);
}

// The numbers start at 2024000007 so that renumbering shows: StoreTest expects these records as
// 2024000001 to 2024000003.
Members agencyPackage(bool withPatents) {
    const std::vector<Fields> records = {
        {{"item_4", "2024000007"},
         {"item_dqdm", "B02"},
         {"item_cglb", "1"},
         {"item_3", "高产抗病小麦新品种选育"},
         {"item_9", "市农业科学研究所"},
         {"outcomebelong", "B020001000"},
         {"item_sjdc", "1"},
         {"item_124_1", "04"},
         {"item_161", "3;4;5;"},
         {"item_51", "1"},
         {"item_121", "2024-03-01"}},
        {{"item_4", "2024000008"},
         {"item_dqdm", "B02"},
         {"item_cglb", "3"},
         {"item_3", "稻瘟病菌致病机理研究"},
         {"item_9", "市农业科学研究所"},
         {"outcomebelong", "B020001010"},
         {"item_121", "2024-04-02"}},
        {{"item_4", "2024000009"},
         {"item_dqdm", "B02"},
         {"item_cglb", "2"},
         {"item_3", "县域科技创新政策研究"},
         {"item_9", "市科技信息研究所"},
         {"outcomebelong", "B020002000"},
         {"item_121", "2024-05-03"}},
    };
    std::vector<Fields> units, persons, committee, patents, awards;
    // Child rows take their key from the records, so an added record brings its own: one unit, two
    // persons and one committee member each, 3, 6 and 3 rows now. Tests count these rows.
    for (const auto& r : records) {
        const std::string k = r.at("item_4");
        units.push_back({{"item_4", k}, {"item_dqdm", "B02"}, {"item_176", "1"}, {"item_9", r.at("item_9")}});
        for (int p = 1; p <= 2; ++p)
            persons.push_back({{"item_4", k},
                               {"item_dqdm", "B02"},
                               {"item_187", std::to_string(p)},
                               {"item_180", p == 1 ? "张伟" : "李娜"}});
        committee.push_back({{"item_4", k}, {"item_dqdm", "B02"}, {"item_190", "1"}, {"item_180", "王教授"}});
    }
    // Only the first record has a patent and an award.
    patents.push_back({{"item_4", "2024000007"},
                       {"item_dqdm", "B02"},
                       {"item_no", "1"},
                       {"patent_no", "ZL202410001234.5"},
                       {"patent_name", "一种小麦育种方法"},
                       {"patent_st", "2"},
                       {"patent_ty", "1"}});
    awards.push_back({{"item_4", "2024000007"}, {"item_dqdm", "B02"}, {"item_no", "1"}});
    const std::vector<Fields> unitRows = {
        {{"unitcode", "B020001000"}, {"unitlevel", "1"}, {"item_9", "市农业科学研究所"}},
        {{"unitcode", "B020001010"},
         {"unitlevel", "2"},
         {"upunitcode", "B020001000"},
         {"item_9", "市农科所植保室"}},
        {{"unitcode", "B020002000"}, {"unitlevel", "1"}, {"item_9", "市科技信息研究所"}},
    };
    // The third expert's unit code is in none of the unit rows; StoreTest expects that expert to
    // be dropped.
    const std::vector<Fields> experts = {
        {{"unitcode", "B020001000"}, {"item_187", "5"}, {"item_180", "赵专家"}},
        {{"unitcode", "B020001000"}, {"item_187", "6"}, {"item_180", "钱专家"}},
        {{"unitcode", "B029999000"}, {"item_187", "1"}, {"item_180", "无单位专家"}},
    };
    Members m = {{"vornB02.TXT", member("vorn", records)},   {"cgdwB02.TXT", member("cgwcdw", units)},
                 {"cgwcrB02.TXT", member("cgwcr", persons)}, {"jdmdB02.TXT", member("jdwyhmd", committee)},
                 {"hjqkB02.TXT", member("hjqk", awards)},    {"unitB02.TXT", member("unit", unitRows)},
                 {"expB02.TXT", member("expert", experts)}};
    // The offset 4 places the patents between jdmd and hjqk, so it has to move if the list above
    // is reordered.
    if (withPatents) m.insert(m.begin() + 4, {"zlqkB02.TXT", member("zlqk", patents)});
    return m;
}

ImportTest::ImportTest()
    : folder(std::make_unique<vorn::test::AppFolder>(vorn::test::AppFolder::Options{
          .database = vorn::test::Database::Starter, .dataProcessing = true})) {
    // The renumbering prompt runs on its own when it is asked to.
    ui.onModal("w_jsxh_prompt", [](rt::ui::Window& w) {
        // The prompt may have closed by the time this runs, hence the check.
        if (w.isOpen()) rt::ui::runScript([&] { w.closeWindow(); });
    });
}

void ImportTest::registerAgency() {
    vorn::test::registerAs("A01", "1", "省科技厅");
    exec("INSERT INTO xsjg (unit_code, unit_no, unit_name) VALUES ('B02', 1, '市科技局')");
    rt::app().registeredLevel = rt::Value("1");
}

void ImportTest::registerCompletingUnit() {
    vorn::test::registerAs("U01", "2", "市农业科学研究所");
    rt::app().registeredLevel = rt::Value("2");
}

std::string ImportTest::writePackage(const std::string& name, const Members& m) {
    const std::string path = folder->file(name);
    vorn::test::writeZip(path, m);
    return path;
}

// Returns the open window if there is one, so repeated calls in a test reach the same window and
// its loaded rows.
exchange::w_sjdr_copy& ImportTest::window() {
    if (auto* w = rt::ui::find<exchange::w_sjdr_copy>("w_sjdr_copy")) return *w;
    return vorn::test::openWindow<exchange::w_sjdr_copy>("w_sjdr_copy");
}

// Only queues the answer; the chooser appears later, during the click on cb_dr.
void ImportTest::chooseOwnAgency() {
    ui.expectModal("w_jgxz", [](rt::ui::Window& chooser) {
        rt::ui::runScript([&] {
            chooser.control<rt::ui::DataWindowControl>("dw_1").setRow(1);
            chooser.control<rt::ui::CommandButton>("cb_1").userClick();
        });
    });
}

// The assertion inside returns from this helper only, so after a refused package the calling test
// still runs on.
void ImportTest::pickAndLoad(const std::string& path, bool expectMerge) {
    auto& w = window();
    ui.expectFileOpen(path);
    click(w.cb_1);
    ASSERT_TRUE(w.cb_dr.enabled()) << "the package was not unpacked";
    if (rt::app().registeredLevel.toString() == "1") chooseOwnAgency();
    // The text names 省科技厅 and A01, so it fits only the registration made by registerAgency().
    if (expectMerge)
        ui.expectMessage("系统提示信息", "是否将代码为B02机构的成果归并到省科技厅(代码为：A01)", 1);
    ui.expectMessage("提示信息", "数据导入成功!请排重后，再进行存储!!!");
    click(w.cb_dr);
}

// Reads the raw file, so KilledStoreTest disconnects before each comparison.
std::string ImportTest::dbBytes() const { return vorn::test::readFile(folder->dbFile()); }

}  // namespace imp
