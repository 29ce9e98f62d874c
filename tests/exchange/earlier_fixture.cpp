/*
 * Builds a small data package of made-up records, packs it with the external arj program and
 * drives the w_sjdr window through loading it. earlierPackage gives the member files, writeArj
 * turns them into an archive in the test's folder, and chooseKind and pickAndLoadEarlier work the
 * window, which both reach through earlier(). Expected dialogs and messages are registered before
 * the click that raises them.
 */
#include "tests/exchange/earlier_fixture.h"

#include <filesystem>

#include "runtime/ui/registry.h"
#include "tests/support/files.h"

namespace imp {

Members earlierPackage(bool coded, bool withPatents) {
    const std::vector<Fields> records = {
        {{"item_4", "2024000007"},
         {"item_dqdm", "B02"},
         {"item_cglb", "1"},
         {"item_3", "高产抗病小麦新品种选育"},
         {"item_9", "市农业科学研究所"},
         {"item_sjdr", "0"},
         {"item_sjdc", "1"},
         {"item_51", "2"},
         {"item_52", " 一种小麦育种方法 "},
         {"item_56", "ZL202410001234.5"}},
        {{"item_4", "2024000008"},
         {"item_dqdm", "B02"},
         {"item_cglb", "3"},
         {"item_3", "稻瘟病菌致病机理研究"},
         {"item_9", "市农业科学研究所"},
         {"item_sjdr", "1"},
         {"item_sjdc", "1"}},
        {{"item_4", "2024000009"},
         {"item_dqdm", "B02"},
         {"item_cglb", "2"},
         {"item_3", "县域科技创新政策研究"},
         {"item_9", "市科技信息研究所"}},
    };
    std::vector<Fields> units, persons, committee;
    // Derives the dependent rows from the records, so the keys agree: three records give three
    // units, six persons and three committee rows. at() throws if a record lacks item_4 or item_9.
    for (const auto& r : records) {
        const std::string k = r.at("item_4");
        units.push_back(
            {{"item_4", k}, {"item_dqdm", "B02"}, {"item_176", "1"}, {"item_170", r.at("item_9")}});
        for (int p = 1; p <= 2; ++p)
            persons.push_back({{"item_4", k},
                               {"item_dqdm", "B02"},
                               {"item_187", std::to_string(p)},
                               {"item_180", p == 1 ? "张伟" : "李娜"}});
        committee.push_back({{"item_4", k}, {"item_dqdm", "B02"}, {"item_190", "1"}, {"item_180", "王教授"}});
    }
    // The key is that of the first record, whose own item_56 holds a different patent number.
    const std::vector<Fields> patents = {{{"item_4", "2024000007"},
                                          {"item_dqdm", "B02"},
                                          {"item_no", "1"},
                                          {"patent_no", "ZL202410009999.1"},
                                          {"patent_name", "一种抗病检测方法"},
                                          {"patent_st", "2"},
                                          {"patent_ty", "1"}}};
    const std::string c = coded ? "B02" : "";
    Members m = {{(coded ? "vorn" : "vorn") + c + ".txt", member("vorn", records)},
                 {(coded ? "cgdw" : "cgwcdw") + c + ".txt", member("cgwcdw", units)},
                 {"cgwcr" + c + ".txt", member("cgwcr", persons)},
                 {(coded ? "jdmd" : "jdwyhmd") + c + ".txt", member("jdwyhmd", committee)}};
    if (withPatents) m.push_back({"zlqk" + c + ".txt", member("zlqk", patents)});
    return m;
}

std::string EarlierTest::writeArj(const std::string& name, const Members& m) {
    vorn::test::TempDir dir;
    std::string files;
    for (const auto& [member, bytes] : m) {
        vorn::test::writeFile(dir.path() + member, bytes);
        files += " '" + member + "'";
    }
    // The path is used after the cd below, so it has to be absolute.
    const std::string path = folder->file(name);
    // arj's "a" adds to an archive that is already there, so an old one would leave its members in
    // the result.
    std::filesystem::remove(path);
    // Running inside the folder stores bare member names. The output is discarded, so the check
    // that the file exists is what shows a failure.
    vorn::test::commandOutput("cd '" + dir.path() + "' && arj a -e -y -i '" + path + "'" + files +
                              " >/dev/null 2>&1");
    EXPECT_TRUE(std::filesystem::exists(path)) << "arj made no " << path;
    return path;
}

exchange::w_sjdr& EarlierTest::earlier() {
    // Reuses the open window, so that successive steps act on the same one and keep its state.
    if (auto* w = rt::ui::find<exchange::w_sjdr>("w_sjdr")) return *w;
    return vorn::test::openWindow<exchange::w_sjdr>("w_sjdr");
}

void EarlierTest::chooseKind(bool unitPackage, const std::string& code) {
    auto& w = earlier();
    // The code is captured by value because the handler runs later, when the chooser opens. Rows
    // count from 1; if none has the code, the current row stays and the button is pressed all the
    // same.
    ui.expectModal("w_jgxz", [code](rt::ui::Window& chooser) {
        rt::ui::runScript([&] {
            auto& dw = chooser.control<rt::ui::DataWindowControl>("dw_1");
            for (long r = 1; r <= dw.rowCount(); ++r)
                if (dw.getItemString(r, "unit_code").toString() == code) dw.setRow(r);
            chooser.control<rt::ui::CommandButton>("cb_1").userClick();
        });
    });
    // Both buttons are set by hand so that exactly one is checked before the click runs its
    // script.
    w.rb_dw.setChecked(unitPackage);
    w.rb_jg.setChecked(!unitPackage);
    click(unitPackage ? w.rb_dw : w.rb_jg);
}

void EarlierTest::pickAndLoadEarlier(const std::string& path) {
    auto& w = earlier();
    ui.expectFileOpen(path);
    click(w.cb_1);
    // An enabled cb_dr is taken as the sign that unpacking worked. The assertion leaves only this
    // method; the calling test goes on.
    ASSERT_TRUE(w.cb_dr.enabled()) << "the package was not unpacked";
    ui.expectMessage("提示信息", "数据导入成功!请排重后，再进行存储!!!");
    click(w.cb_dr);
}

}  // namespace imp
