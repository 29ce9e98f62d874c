// The certificates printed to PDF files through the Qt front end: the unit certificate on
// landscape pages, the person certificate on portrait ones, each with its texts. With
// VORN11_SCREENSHOT_DIR set, the PDFs and a picture of the window are left there.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "gui/pictures.h"
#include "gui/print.h"
#include "gui/qtui.h"
#include "tests/certificates/certificates_fixture.h"
#include "tests/gui/poppler.h"
#include "tests/gui/qapp.h"
#include "tests/support/files.h"

namespace {

class CertificatePdf : public certtest::Certificates {
protected:
    // The print job's pages written to a PDF file; its page size and text.
    std::pair<std::string, std::string> pdf(std::size_t job, const std::string& name) {
        EXPECT_LT(job, ui.prints().size());
        if (job >= ui.prints().size()) return {};
        const std::string file = folder.file(name);
        EXPECT_EQ(gui::printDocument(ui.prints()[job].document, rt::ui::PrintTarget::File, file), 1);
        if (const char* dir = std::getenv("VORN11_SCREENSHOT_DIR"); dir && *dir)
            std::filesystem::copy_file(file, std::string(dir) + "/" + name,
                                       std::filesystem::copy_options::overwrite_existing);
        std::string info = guitest::poppler("pdfinfo", {QString::fromStdString(file)});
        std::string text = guitest::poppler("pdftotext", {"-layout", QString::fromStdString(file), "-"});
        std::erase(text, ' ');
        return {info, text};
    }
};

TEST_F(CertificatePdf, TheUnitCertificateIsLandscapeThePersonCertificatePortrait) {
    guitest::qapp();
    record(2, {{"张三", 1, "甲"}, {"李四", 2, "乙"}});
    certtest::w_cgzs_print& w = open();
    click(w.cbx_1);
    click(w.cb_print);
    click(w.rb_2);
    rt::ui::runScript([&] { w.ddlb_wcr.userSelect(2); });
    click(w.cb_print);

    auto [unitInfo, unitText] = pdf(0, "wcdwzs.pdf");
    EXPECT_NE(unitInfo.find("842 x 595"), std::string::npos) << unitInfo;
    EXPECT_NE(unitInfo.find("Pages:           1"), std::string::npos) << unitInfo;
    for (const char* want : {"科技成果完成单位证书", "成果甲", "第一单位", "单位1", "单位2", "发证机构"})
        EXPECT_NE(unitText.find(want), std::string::npos) << want << "\n" << unitText;
    auto [personInfo, personText] = pdf(1, "wcrzs.pdf");
    EXPECT_NE(personInfo.find("595 x 842"), std::string::npos) << personInfo;
    for (const char* want : {"科技成果完成人证书", "李四", "同志：", "成果甲", "北京市"})
        EXPECT_NE(personText.find(want), std::string::npos) << want << "\n" << personText;

    if (const char* dir = std::getenv("VORN11_SCREENSHOT_DIR"); dir && *dir) {
        gui::QtUi qt;
        rt::ui::setUi(&qt);
        qt.ensureView(w);
        qt.screenshot(w, std::string(dir) + "/w_cgzs_print.png");
        rt::ui::setUi(&ui);
    }
}

// A picture of the application folder is shown only from a file of the user's own: a pipe,
// a link or another account's file under its name (letter case ignored) is passed over at once
// for the program's own picture.
TEST_F(CertificatePdf, APictureThatIsNotTheUsersIsPassedOver) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make another account's file";
    guitest::qapp();
    const std::string shipped = gui::picturePath("butxjt.bmp");
    ASSERT_EQ(shipped.rfind(rt::app().dataDir, 0), 0u) << shipped;
    const std::string elsewhere = folder.file("elsewhere.bmp");
    std::filesystem::copy_file(shipped, elsewhere);
    struct Case {
        const char* what;
        const char* name;
        std::function<void(const std::string&)> make;
    };
    const Case cases[] = {
        {"a pipe", "butxjt.bmp", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0666), 0); }},
        {"a link", "Butxjt.bmp",
         [&](const std::string& p) { ASSERT_EQ(::symlink(elsewhere.c_str(), p.c_str()), 0); }},
        {"another account's", "BUTXJT.BMP",
         [&](const std::string& p) {
             std::filesystem::copy_file(shipped, p);
             ASSERT_EQ(::chown(p.c_str(), vorn::test::kOtherUid, vorn::test::kOtherUid), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make(folder.file(c.name));
        EXPECT_EQ(vorn::test::inChild(
                      [] {
                          return gui::picturePath("butxjt.bmp") +
                                 (gui::loadPixmap("butxjt.bmp").isNull() ? " none" : "");
                      },
                      1000),
                  shipped);
        std::filesystem::remove(folder.file(c.name));
    }
    // The user's own is the one shown.
    std::filesystem::copy_file(shipped, folder.file("butxjt.bmp"));
    EXPECT_EQ(gui::picturePath("butxjt.bmp"), folder.file("butxjt.bmp"));
    EXPECT_FALSE(gui::loadPixmap("butxjt.bmp").isNull());
}

}  // namespace
