// A one-line editor and what a paste puts into it.
#include "gui/plain_text.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>

#include "tests/gui/qapp.h"

namespace {

// Pastes each case into a fresh line editor prepared by keepOneLine, with text and caret set
// first, and expects the text up to the first line break to go in at the caret: "AB" with the
// caret at 1 and "x\ny\nz" pasted gives "AxB" and caret 2.
TEST(OneLineEditor, APasteStopsAtItsFirstLineBreak) {
    guitest::qapp();
    struct Case {
        QString before;
        int caret;
        QString pasted, after;
        int caretAfter;
    } cases[] = {
        {"", 0, "南京\t农业\n大学", "南京 农业", 5},
        {"省会市", 3, "人民路1号\r\n科技大厦", "省会市人民路1号", 8},
        {"AB", 1, "x\ny\nz", "AxB", 2},
        {"AB", 1, "\nx", "AB", 1},
        {"", 0, "一行", "一行", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pasted.toStdString());
        QLineEdit e;
        gui::keepOneLine(&e);
        e.setText(c.before);
        e.setCursorPosition(c.caret);
        QApplication::clipboard()->setText(c.pasted);
        e.paste();
        EXPECT_EQ(e.text(), c.after);
        EXPECT_EQ(e.cursorPosition(), c.caretAfter);
    }
}

}  // namespace
