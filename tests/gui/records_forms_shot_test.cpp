// Pictures of the detail sections form (three sections), the four grids and the appraisal
// certificate pages with realistic content, for checking their look by eye. Runs only with
// VORN11_SCREENSHOT_DIR set.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <string>

#include "common/structures.h"
#include "gui/qtui.h"
#include "maintenance/database.h"
#include "runtime/app.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/registry.h"
#include "tests/gui/qapp.h"
#include "tests/gui/sample_record.h"
#include "tests/support/appfolder.h"

// Declared by hand with C linkage; the test below goes on only if it returns 1.
extern "C" int vorn11_sjcl_library_present();

namespace {

// Pictures the form when it has been shown (and its page chosen), then closes it.
void shoot(gui::QtUi& ui, const std::string& png, int page = 0) {
    // The caller opens the form modally after this returns, and that call blocks until the form is
    // closed. The timer fires inside the form's own event loop, which is the only chance to act on
    // it. png is captured by copy because the caller's temporary string is gone by then; ui is
    // captured by reference and must outlive the timer.
    QTimer::singleShot(700, [&ui, png, page] {
        if (rt::ui::Window* w = rt::ui::activeWindow()) {
            // Page 0 leaves the form as it opened, so forms pictured without a page need no tab_1.
            if (page > 0) w->control<rt::ui::Tab>("tab_1").selectTab(page);
            QTest::qWait(200);
            ui.screenshot(*w, png);
            // Closing the form is what lets the blocked modal call return.
            rt::ui::closeAll();
        }
    });
}

TEST(RecordFormsShots, SectionsGridsAndCertificate) {
    const char* env = std::getenv("VORN11_SCREENSHOT_DIR");
    if (!env || !*env) GTEST_SKIP() << "VORN11_SCREENSHOT_DIR not set";
    ASSERT_EQ(vorn11_sjcl_library_present(), 1);
    const std::string dir = env;
    guitest::qapp();
    vorn::test::AppFolder folder{vorn::test::Database::Starter};
    guitest::fillSampleRecord(rt::app().sqlca);
    gui::QtUi ui;
    rt::ui::setUi(&ui);
    const std::string name = "高含水物料多级热泵微波联合干燥技术及装备";
    // One picture: the window class to open, the title and dataobject passed to it, the file name
    // and the tab page.
    struct Shot {
        const char *form, *title, *dataobject, *png;
        int page;
    };
    // The same few forms serve many sections, told apart by dataobject. The kind2 pictures show
    // the _jcll dataobjects with the same record, whose own item_cglb is '1'.
    for (const Shot& s :
         {Shot{"w_single_input", "立项情况、评价情况", "d_vorn_lxpjjl", "detail-project.png", 0},
          Shot{"w_single_input", "知识产权情况、成果转化情况", "d_vorn_zscqcgyy", "detail-ip.png", 0},
          Shot{"w_single_input", "第一完成单位情况", "d_vorn_dywcdw", "detail-unit.png", 0},
          Shot{"w_single_input", "立项情况、评价情况", "d_vorn_lxpjjl_jcll", "detail-project-kind2.png", 0},
          Shot{"w_single_input", "第一完成单位情况", "d_vorn_dywcdw_jcll", "detail-unit-kind2.png", 0},
          Shot{"w_multi_input", "成果完成人员名单", "d_vorn_zyyzry", "grid-persons.png", 0},
          Shot{"w_multi_input", "鉴定委员会名单", "d_vorn_jdwyhmd", "grid-committee.png", 0},
          Shot{"w_multi_input", "成果完成单位情况", "d_vorn_hzwcdw", "grid-units.png", 0},
          Shot{"w_multi_input", "专利详细情况", "d_vorn_zlqk", "grid-patents.png", 0},
          Shot{"w_single_input_jdzs", "鉴定证书内容", "d_vorn_jdzsnr", "certificate-1.png", 1},
          Shot{"w_single_input_jdzs", "鉴定证书内容", "d_vorn_jdzsnr", "certificate-4.png", 4}}) {
        // The order matters: with the modal call first, nothing would be waiting to picture and
        // close the form.
        shoot(ui, dir + "/" + s.png, s.page);
        // The members are filled by position; the number and region are those of the record from
        // fillSampleRecord.
        common::str_parm parm{s.title, "2007000001", "001", s.dataobject, name, "0"};
        rt::ui::openModalWithParmObject(s.form, parm);
        QApplication::processEvents();
    }
    rt::ui::setUi(nullptr);
    QApplication::processEvents();
}

}  // namespace
