// The desktop's opener: a failure it ends with is known, an opener still running has taken the
// document.
#include "gui/document_opener.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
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
    // No opener in an absolute folder of PATH: none is asked, not even one a relative entry
    // finds from the current folder.
    std::ofstream(opener) << "#!/bin/sh\nexit 0\n";
    const std::string relative = std::filesystem::relative(bin.path().toStdString()).string();
    for (const std::string& path : {std::string("/nonexistent"), relative, "/nonexistent::" + relative}) {
        SCOPED_TRACE(path);
        setenv("PATH", path.c_str(), 1);
        EXPECT_EQ(gui::openWithDesktop(opener, 300), -1);
    }
    setenv("PATH", before.c_str(), 1);
}

}  // namespace
