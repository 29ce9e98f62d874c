// The certificates printed to PDF files through the Qt front end: the unit certificate on
// landscape pages, the person certificate on portrait ones, each with its texts. With
// VORN11_SCREENSHOT_DIR set, the PDFs and a picture of the window are left there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "gui/print.h"
#include "gui/qtui.h"
#include "tests/certificates/certificates_fixture.h"
#include "tests/gui/poppler.h"
#include "tests/gui/qapp.h"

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

}  // namespace
