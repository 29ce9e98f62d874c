// Pictures of the overview section form of both kinds, and of the classification picker, with
// realistic content. Runs only with VORN11_SCREENSHOT_DIR set.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <cstdlib>

#include "common/structures.h"
#include "gui/qtui.h"
#include "maintenance/database.h"
#include "runtime/app.h"
#include "runtime/structures.h"
#include "runtime/ui/registry.h"
#include "tests/gui/qapp.h"
#include "tests/support/appfolder.h"

// Takes three pictures, the form for each kind of record and the picker alone, from a database
// built inside the test. An initializer creates the schema and loads the starter data, then two
// records are inserted and the windows opened one after another. Each opening blocks, so
// shootModal is called first: its timer fires in the modal loop, takes the picture and closes the
// window, which lets the test go on.
extern "C" int vorn11_sjcl_library_present();

namespace {

const char* kAbstract =
    "本成果针对高含水物料干燥能耗高、产品质量不稳定的问题，研制了多级热泵与微波联合干燥工艺及成套装置。"
    "通过建立物料内部湿热迁移模型，优化了热风温度、风速与微波功率的匹配关系，实现了干燥过程的分段自适应控制。"
    "与传统热风干燥相比，单位能耗降低百分之三十五以上，干燥时间缩短百分之四十，产品色泽和有效成分保持率明显提"
    "高。"
    "成果已在省内三家食品及中药材加工企业推广应用，新增产值一点二亿元，具有良好的经济效益和社会效益。";

// Pictures the modal window when it has been shown, then closes it.
void shootModal(gui::QtUi& ui, const std::string& png) {
    // The delay gives the window time to be laid out and painted. png is captured by copy because
    // the parameter is gone by then.
    QTimer::singleShot(700, [&ui, png] {
        if (rt::ui::Window* w = rt::ui::activeWindow()) {
            ui.screenshot(*w, png);
            rt::ui::closeAll();
        }
    });
}

TEST(OverviewShots, BothKindsAndThePicker) {
    // Checked first, so that an ordinary run skips without building a database.
    const char* env = std::getenv("VORN11_SCREENSHOT_DIR");
    if (!env || !*env) GTEST_SKIP() << "VORN11_SCREENSHOT_DIR not set";
    const std::string dir = env;
    ASSERT_EQ(vorn11_sjcl_library_present(), 1);  // the library that registers the windows
    guitest::qapp();
    // Set before the AppFolder is made, since that is what brings up the database. The schema
    // comes first because the starter rows need its tables; a failed step returns before the
    // commit.
    vorn::test::setDatabaseInitializer([](rt::db::Transaction& t) {
        std::string error;
        t.backend()->begin();
        ASSERT_TRUE(maintenance::createSchema(*t.backend(), error)) << error;
        ASSERT_TRUE(maintenance::loadStarterData(*t.backend(),
                                                 maintenance::starterFolder(rt::defaultDataDir()), error))
            << error;
        t.backend()->commit();
    });
    vorn::test::AppFolder folder;
    auto& sqlca = rt::app().sqlca;
    // Both rows go in with one statement. Only the abstract is bound, once for each row; the other
    // values stand in the text.
    ASSERT_EQ(
        sqlca.execute(
            "INSERT INTO vorn (item_4, item_dqdm, item_cglb, item_3, item_1, item_121, item_8, item_12, "
            "item_12_1,"
            " item_15, item_15_1, item_14, item_123, item_201, item_124_1, item_125, item_200, item_210,"
            " cgtxxs_bzh, cgtxxs_bzmc, item_13_1) VALUES"
            " ('2007000001', '001', '1', '高含水物料多级热泵微波联合干燥技术及装备', '1', '2007-03-09',"
            " '2005.03   至2006.12', 'TK173', 'TS205.1', '4704520', '5504720', '热泵干燥;微波干燥;节能;"
            "湿热迁移;自适应控制', 'B', '2', '07;', '03;', NULL, NULL, 'GB/T 14456.1', '绿茶 "
            "第1部分：基本要求', ?),"
            " ('2007000002', '001', '2', '区域科技创新体系建设对策研究', '1', '2007-05-20', '2006.01   "
            "至2006.12',"
            " 'F124.3', NULL, '7903010', NULL, '科技创新;区域经济;政策建议', NULL, '9', NULL, '23;', '06;', "
            "'4',"
            " NULL, NULL, ?)",
            {rt::Value(kAbstract), rt::Value(kAbstract)}),
        0)
        << sqlca.SQLErrText;
    // The insert leaves yjxs_qt_sm out of its column list, so the one record that has a value for
    // it gets it here.
    sqlca.execute("UPDATE vorn SET yjxs_qt_sm = '产学研联合攻关' WHERE item_4 = '2007000002'");
    gui::QtUi ui;
    rt::ui::setUi(&ui);
    struct Shot {
        const char *key, *dataobject, *png;
    };
    for (const Shot& s : {Shot{"2007000001", "d_vorn_cggk", "/overview-kind1.png"},
                          Shot{"2007000002", "d_vorn_cggk_jcll", "/overview-kind2.png"}}) {
        // Has to come before the modal call below, which returns only when this timer has closed
        // the window.
        shootModal(ui, dir + s.png);
        common::str_parm parm{"成果概况", s.key, "001", s.dataobject, "", "0"};
        rt::Value name;
        sqlca.selectInto("SELECT item_3 FROM vorn WHERE item_4 = ?", {rt::Value(s.key)}, {&name});
        parm.achievement_name = name.toString();
        rt::ui::openModalWithParmObject("w_single_input_cgkg", parm);
        QApplication::processEvents();
    }
    shootModal(ui, dir + "/picker-xkfl.png");
    rt::ui::openModalWithParmObject(
        "w_selectfl",
        rt::str_multifl{"d_cdxx_xkfl1", "d_cdxx_xkfl2", "d_cdxx_xkfl3", "d_cdxx_xkfl4", "学科分类"});
    rt::ui::setUi(nullptr);
    QApplication::processEvents();
}

}  // namespace
