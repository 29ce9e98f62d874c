// The file dialog a person meets speaks Chinese throughout, Qt's own parts included.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <filesystem>

#include "gui/qtui.h"
#include "gui/style.h"
#include "tests/gui/qapp.h"

namespace {

// Opens the file dialog and looks inside it from a timer, because the call that shows it returns
// only once the dialog is closed. The timer's handler gathers any English button texts and the
// column headers, then dismisses the dialog. The checks run afterwards on what was gathered.
TEST(FileDialogLanguage, QtsOwnTextsAreChinese) {
    QApplication& app = guitest::qapp();
    ASSERT_TRUE(gui::installQtTranslations(app))
        << "Qt's translations are missing (scripts/setup installs them)";
    gui::QtUi ui;
    const auto dir = std::filesystem::temp_directory_path() / ("vorn_gui_lang_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);

    QStringList english, headers;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // Until the dialog is the active modal widget the cast gives null, and the next tick, 20
        // ms later, tries again.
        if (!d) return;
        poll.stop();
        for (auto* b : d->findChildren<QToolButton*>())
            for (const QString& t : {b->toolTip(), b->text()})
                for (const char* word :
                     {"Back", "Forward", "Parent Directory", "Create New Folder", "List View", "Detail View"})
                    if (t == word) english << t;
        if (auto* tree = d->findChild<QTreeView*>()) {
            QAbstractItemModel* m = tree->model();
            for (int c = 0; c < m->columnCount(); ++c) headers << m->headerData(c, Qt::Horizontal).toString();
        }
        // Rejecting ends the blocking call below, which then returns no file name.
        d->reject();
    });
    poll.start(20);
    EXPECT_FALSE(
        ui.fileOpenDialog("导入文件选择:", "ZIP", "ZIP files(*.ZIP),*.ZIP", dir.string()).has_value());
    EXPECT_TRUE(english.isEmpty()) << english.join(", ").toStdString();
    // Without this check, a dialog whose list was not found would pass the loop below with nothing
    // to compare.
    ASSERT_FALSE(headers.isEmpty());
    for (const char* word : {"Name", "Size", "Type", "Date Modified"})
        EXPECT_FALSE(headers.contains(word)) << headers.join(", ").toStdString();
    std::filesystem::remove_all(dir);
}

}  // namespace
