// What the query shows is seen whole with the larger font a desktop may give: the year boxes
// without scroll bars over their year, every row of the result list's page inside the list.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <string>

#include "gui/qtui.h"
#include "query/w_query.h"
#include "runtime/app.h"
#include "runtime/ui/registry.h"
#include "tests/gui/qapp.h"
#include "tests/support/appfolder.h"

namespace {

TEST(ShownWhole, YearBoxesAndAPageOfTheResultList) {
    guitest::qapp();
    const QFont before = QApplication::font();
    // The whole check runs once for each font size, with a new folder, database and front end each
    // time; the trace names the size in a failure.
    for (int pixels : {13, 17}) {
        SCOPED_TRACE(pixels);
        QFont f = before;
        // The font is set before the window is opened, so its widgets are built with it.
        f.setPixelSize(pixels);
        QApplication::setFont(f);
        vorn::test::AppFolder folder{vorn::test::Database::Schema};
        vorn::test::registerAs("440", "1", "广东省科学技术厅");
        // The recursive query counts from 1 to 40 and stores one record per number, from
        // 2003000001 with 成果1 to 2003000040 with 成果40, which is more than one page of the list.
        rt::app().sqlca.execute(
            "INSERT INTO vorn (item_4, item_dqdm, item_3, item_cglb) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
            "SELECT i + 1 FROM n WHERE i < 40) SELECT printf('2003%06d', i), '440', '成果' || i, '1' FROM n");
        rt::app().registeredLevel = rt::Value("1");
        gui::QtUi ui;
        rt::ui::setUi(&ui);
        rt::ui::runScript([] { rt::ui::open("w_query"); });
        QTest::qWait(200);
        auto* w = rt::ui::find<query::w_query>("w_query");
        ASSERT_TRUE(w);
        rt::ui::runScript([&] { w->cb_find->userClick(); });
        QTest::qWait(200);

        // One box is a member object and the other a pointer, so both are cast to the common base
        // to share the loop.
        for (const rt::ui::Control* year : {static_cast<const rt::ui::Control*>(&w->dw_yy),
                                            static_cast<const rt::ui::Control*>(w->dw_yy1)}) {
            auto* area = ui.widgetFor(*year)->findChild<QScrollArea*>();
            ASSERT_TRUE(area);
            EXPECT_FALSE(area->horizontalScrollBar()->isVisible()) << year->name();
            EXPECT_FALSE(area->verticalScrollBar()->isVisible()) << year->name();
        }
        auto* table = ui.widgetFor(w->dw_1)->findChild<QTableView*>();
        ASSERT_TRUE(table);
        ASSERT_EQ(table->model()->rowCount(), 40);
        const int last = 15;  // the sixteenth row ends the first page
        // The row's top plus its height is its lower edge; it must not lie below the visible area.
        EXPECT_LE(table->rowViewportPosition(last) + table->rowHeight(last), table->viewport()->height());
        // The windows go first, then the global pointer is cleared, because ui is destroyed at the
        // end of this round.
        rt::ui::closeAll();
        rt::ui::setUi(nullptr);
    }
    // The font belongs to the whole application, so later tests would inherit the larger one.
    QApplication::setFont(before);
}

}  // namespace
