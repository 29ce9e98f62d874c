// The desktop's opener: a failure it ends with is known, an opener still running has taken the
// document.
#include "gui/document_opener.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdlib>
#include <fstream>

#include "tests/gui/qapp.h"

namespace {

TEST(DocumentOpener, TheOpenersExitSaysWhetherTheDocumentWasTaken) {
    guitest::qapp();
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    const std::string opener = bin.path().toStdString() + "/xdg-open";
    const std::string before = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (bin.path().toStdString() + ":" + before).c_str(), 1);
    struct Case {
        const char* script;
        int rc;
    } cases[] = {
        {"echo 'xdg-open: no method available for opening' >&2; exit 3", -1},
        {"exit 4", -1},
        {"test -f \"$1\" || exit 2; exit 0", 1},
        {"sleep 5", 1},  // still running after the wait: its program has the document
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        std::ofstream(opener) << "#!/bin/sh\n" << c.script << "\n";
        ::chmod(opener.c_str(), 0755);
        QElapsedTimer t;
        t.start();
        EXPECT_EQ(gui::openWithDesktop(opener, 300), c.rc);
        EXPECT_LT(t.elapsed(), 2000);
    }
    setenv("PATH", "/nonexistent", 1);
    // No opener: the desktop services are asked, and find none either.
    EXPECT_EQ(gui::openWithDesktop(opener, 300), -1);
    setenv("PATH", before.c_str(), 1);
}

}  // namespace
