// The local-plan class package: its export, its import, the round trip between two
// installations, and the notice windows.
#include <gtest/gtest.h>

#include <filesystem>

#include "maintenance/w_delay.h"
#include "maintenance/w_dfjhxx.h"
#include "maintenance/w_dfjhxxdc.h"
#include "maintenance/w_dfjhxxdr.h"
#include "runtime/files.h"
#include "runtime/formats/archive.h"
#include "runtime/ui/registry.h"
#include "tests/support/files.h"
#include "tests/support/package_import.h"
#include "tests/support/testui.h"

namespace fs = std::filesystem;
using maintenance::w_dfjhxxdc;
using maintenance::w_dfjhxxdr;
using rt::ui::Buttons;
using rt::ui::Icon;
using namespace vorn::test;

namespace maint2 {
namespace {

// Title expected on the import's notices and its outcome. The overwrite question and the export
// messages carry 系统提示信息 instead, so the two titles cannot be swapped in an expectation.
const char* kInfo = "提示信息";
const char* kQuestion = "导入信息将覆盖原有信息，继续吗？";

// The listing `unzip -l` gives of an archive ("" when unzip cannot run).
std::string unzipList(const std::string& zip) {
    // Error output is folded into the listing, so a failed assertion that streams it also shows
    // what went wrong.
    return vorn::test::commandOutput("unzip -l '" + zip + "' 2>&1");
}

class PackageTest : public InstallationTest {
protected:
    // Each inner vector must hold three items in the order source code, class code, name; they are
    // indexed without a check.
    void store(const std::vector<std::vector<std::string>>& classes) {
        for (const auto& c : classes)
            exec("INSERT INTO dfjhxx (item_126, item_41_1, xxmc) VALUES (?, ?, ?)", {c[0], c[1], c[2]});
    }
    // Gives one tab-joined string per row. The codes sort as text here, so 0310 would come before
    // 032, unlike the order the export is expected to write.
    std::vector<std::string> classes() {
        return rows("SELECT item_126, item_41_1, xxmc FROM dfjhxx ORDER BY item_126, item_41_1");
    }
    // Exports through the window into `folder` as typed (the message is checked).
    void exportTo(const std::string& typed, const std::string& shownFolder) {
        // Runs one complete export and closes the window again, so a test can call it twice.
        // `shownFolder` must end in a slash even when `typed` does not, because the message names
        // the completed folder.
        auto& w = openWindow<w_dfjhxxdc>("w_dfjhxxdc");
        w.sle_1.setText(typed);
        ui.expectMessage(
            "系统提示信息",
            "导出的'地方课题来源二级分类'信息存放在" + shownFolder + "目录下的dfjhxx.zip文件中。", 1,
            Icon::Information);
        // The message has to be queued before this click, since the click is what raises it.
        w.cb_3.userClick();
        // The window completes the typed folder: "/tmp/x" becomes "/tmp/x/", while "/tmp/x/" stays
        // as it is. `typed` must not be empty, because back() needs a last character.
        EXPECT_EQ(w.sle_1.text(), typed.back() == '/' ? typed : typed + "/");
        w.closeWindow();
    }
    // An empty `path` stands for a file dialog that was cancelled; otherwise it is the full path
    // of the chosen package.
    void choose(w_dfjhxxdr& w, const std::optional<std::string>& path) {
        vorn::test::choosePackage(ui, w, path);
    }
    // The question, then the outcome.
    void importConfirmed(w_dfjhxxdr& w, const char* outcome, const char* reason = nullptr) {
        // `reason` is given for failures only and names the cause expected along with the outcome;
        // a successful import leaves it null.
        vorn::test::importConfirmed(ui, w, kQuestion, outcome, reason);
    }
    // `dir` must end in a slash because the name is appended directly. The member is called
    // dfjhxx.TXT whatever the archive is called, so a refusal can be put down to the archive's
    // name alone. The path is returned so that the call can stand inside choose().
    std::string package(const std::string& dir, const std::string& name,
                        const std::vector<std::string>& lines) {
        writeZip(dir + name, {{"dfjhxx.TXT", gbkLines(lines)}});
        return dir + name;
    }
};

// ---- export

TEST_F(PackageTest, ExportWritesMemberAndArchive) {
    // 0310 is the telling row: sorting the codes as plain text would put it between 031 and 032,
    // while the export must put it after 032.
    store({{"03", "031", "省科技攻关计划"},
           {"03", "0310", "第十类"},
           {"03", "032", "省自然科学基金"},
           {"05", "051", "部门基金 A"}});
    TempDir out;
    // The folder is typed without its trailing slash, so the export has to add it before it can
    // build the file paths.
    std::string folder = out.path().substr(0, out.path().size() - 1);
    exportTo(folder, out.path());

    const std::string zip = out.path() + "dfjhxx.zip";
    auto members = rt::formats::listMembers(zip);
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0].name, "dfjhxx.TXT");
    std::string listing = unzipList(zip);
    // This outside check is skipped when unzip gave no listing; the member list above and the
    // unpacking below do not depend on it.
    if (!listing.empty()) {
        EXPECT_NE(listing.find("dfjhxx.TXT"), std::string::npos) << listing;
        EXPECT_NE(listing.find("1 file"), std::string::npos) << listing;
    }
    // Shorter codes come first within a source, then text order: 031, 032, 0310. The comparison is
    // made on GBK bytes, so a wrong encoding fails as surely as a wrong row.
    const std::string expected = gbkLines(
        {"03\t031\t省科技攻关计划", "03\t032\t省自然科学基金", "03\t0310\t第十类", "05\t051\t部门基金 A"});
    EXPECT_EQ(readFile(out.path() + "dfjhxx.TXT"), expected);
    // Unpacking into a second folder makes sure the bytes come from the archive and not from the
    // loose text file lying beside it.
    TempDir unpacked;
    ASSERT_TRUE(rt::formats::unpack(zip, unpacked.path()));
    EXPECT_EQ(readFile(unpacked.path() + "dfjhxx.TXT"), expected);
}

TEST_F(PackageTest, ExportOfAnEmptyTableAndASecondExport) {
    TempDir out;
    // An empty table is no refusal: the usual message appears, the text file has length 0 and the
    // archive still holds its one member.
    exportTo(out.path(), out.path());
    EXPECT_EQ(rt::files::fileLength(out.path() + "dfjhxx.TXT"), 0);
    EXPECT_EQ(rt::formats::listMembers(out.path() + "dfjhxx.zip").size(), 1u);
    store({{"06", "061", "市基金"}});
    // The second export goes to the same folder and must replace the empty member, not keep it or
    // add another one.
    exportTo(out.path(), out.path());
    TempDir unpacked;
    ASSERT_TRUE(rt::formats::unpack(out.path() + "dfjhxx.zip", unpacked.path()));
    EXPECT_EQ(readFile(unpacked.path() + "dfjhxx.TXT"), gbkLines({"06\t061\t市基金"}));
}

TEST_F(PackageTest, ExportRefusals) {
    auto& w = openWindow<w_dfjhxxdc>("w_dfjhxxdc");
    // A folder of blanks counts as no folder at all.
    w.sle_1.setText("   ");
    ui.expectMessage("系统提示信息", "请选择导出文件目录", 1, Icon::Information);
    w.cb_3.userClick();
    // The refusal must leave the ordinary pointer behind, not a busy one.
    EXPECT_EQ(ui.pointer(), rt::ui::Pointer::Arrow);

    // A folder that does not exist is reported, not announced as written.
    w.sle_1.setText(folder.path() + "missing");
    // The text is not fixed in full here; the checks below ask for the stop sign and the failure
    // words, and that the window has not created the folder itself.
    ui.expectAnyMessage();
    w.cb_3.userClick();
    EXPECT_EQ(ui.lastMessage()->icon, Icon::StopSign);
    EXPECT_NE(ui.lastMessage()->text.find("导出失败"), std::string::npos);
    EXPECT_FALSE(exists(folder.path() + "missing"));
}

// A drive root chosen from the drive list is used as it stands.
TEST_F(PackageTest, ExportToAChosenDrive) {
    TempDir home;
    // Copied into a string before setenv runs, because changing the environment may invalidate the
    // pointer that getenv returned.
    std::string saved = getenv("HOME") ? getenv("HOME") : "";
    // HOME is set before the window opens, so that the drive list offers the temporary folder as
    // an entry.
    setenv("HOME", home.path().c_str(), 1);
    auto& w = openWindow<w_dfjhxxdc>("w_dfjhxxdc");
    w.cb_1.userClick();
    // Entries look like "[-/tmp/abc-]", without the trailing slash, so the last character of the
    // path is cut off. List items count from 1, hence the test for a result above 0.
    int entry = w.lb_2.findItem("[-" + home.path().substr(0, home.path().size() - 1) + "-]");
    ASSERT_GT(entry, 0);
    w.lb_2.userSelect(entry);
    // Choosing the entry fills in the folder with exactly one slash at its end, and the export
    // must not add a second one.
    EXPECT_EQ(w.sle_1.text(), home.path());
    ui.expectMessage("系统提示信息",
                     "导出的'地方课题来源二级分类'信息存放在" + home.path() + "目录下的dfjhxx.zip文件中。", 1,
                     Icon::Information);
    w.cb_3.userClick();
    setenv("HOME", saved.c_str(), 1);
    EXPECT_TRUE(exists(home.path() + "dfjhxx.zip"));
}

// ---- import

TEST_F(PackageTest, ImportNameCheck) {
    TempDir dir;
    // Letter case does not matter, but the whole name must match: an extra digit, another
    // package's name or a further extension is refused. The content is the same each time, so the
    // name alone decides.
    struct Case {
        const char* name;
        bool accepted;
    } cases[] = {{"dfjhxx.zip", true},   {"DFJHXX.ZIP", true}, {"Dfjhxx.Zip", true},
                 {"dfjhxx1.zip", false}, {"jgb.zip", false},   {"dfjhxx.zip.bak", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& w = openWindow<w_dfjhxxdr>("w_dfjhxxdr");
        package(dir.path(), c.name, {"03\t031\t甲"});
        // An accepted name is taken without a message, so one is expected for the refused names
        // only.
        if (!c.accepted) ui.expectMessage(kInfo, "所选文件非信息文件，请重新选择！", 1, Icon::Exclamation);
        choose(w, dir.path() + c.name);
        // The folder is shown even when the file is refused.
        EXPECT_EQ(w.st_currpath.text(), dir.path());
        // The mark "S" says that the member was unpacked, and the import button follows it.
        EXPECT_EQ(w.unpackMark(), c.accepted ? "S" : "");
        EXPECT_EQ(w.cb_dr.enabled(), c.accepted);
        // The member is taken out into the program's own folder, never beside the package.
        EXPECT_FALSE(exists(dir.path() + "dfjhxx.txt"));
        // The staged copy has a lower-case name although the package's member is dfjhxx.TXT.
        EXPECT_EQ(exists(rt::files::joinPath(w.stagingFolder(), "dfjhxx.txt")), c.accepted);
        // Leaves the folder empty, so that the next round sees no package but its own.
        fs::remove(dir.path() + c.name);
        w.closeWindow();
    }
}

TEST_F(PackageTest, ImportOfAnArjPackage) {
    TempDir dir, src;
    writeFile(src.path() + "dfjhxx.TXT", gbkLines({"07\t071\t国际合作甲", "07\t072\t国际合作乙"}));
    auto packed = rt::formats::packArj(dir.path() + "dfjhxx.arj", {src.path() + "dfjhxx.TXT"});
    // Where no ARJ archive can be made there is nothing to import, so the test is skipped with the
    // packer's own error and does not fail.
    if (!packed) GTEST_SKIP() << packed.error;
    // This row must be gone afterwards: the import replaces the table and does not add to it.
    store({{"03", "031", "旧"}});
    auto& w = openWindow<w_dfjhxxdr>("w_dfjhxxdr");
    choose(w, dir.path() + "dfjhxx.arj");
    importConfirmed(w, "数据导入成功!!");
    EXPECT_EQ(classes(), (std::vector<std::string>{"07\t071\t国际合作甲", "07\t072\t国际合作乙"}));
}

TEST_F(PackageTest, ImportRefusals) {
    TempDir dir;
    store({{"03", "031", "旧类"}});
    const auto before = classes();
    // One window goes through all the refusals, so each step starts from the state the one before
    // it left. The stored classes are compared once, at the end.
    auto& w = openWindow<w_dfjhxxdr>("w_dfjhxxdr");

    choose(w, std::nullopt);
    EXPECT_EQ(w.sle_1.text(), "");
    EXPECT_EQ(w.st_currpath.text(), "");
    ui.expectMessage(kInfo, "请先选择导入文件", 1, Icon::Exclamation);
    // The handler is called directly because the button is disabled while nothing is unpacked;
    // this reaches the handler's own check.
    rt::ui::runScript([&] { w.cb_dr_clicked(); });

    // Accepted, then a refused choice: the refused file's folder is never read.
    choose(w, package(dir.path(), "dfjhxx.zip", {"05\t051\t新类"}));
    ui.expectMessage(kInfo, "所选文件非信息文件，请重新选择！", 1, Icon::Exclamation);
    // other.zip is never written, so the refusal can rest on its name alone. It must also cancel
    // the earlier unpacking, which the next import attempt shows.
    choose(w, dir.path() + "other.zip");
    ui.expectMessage(kInfo, "文件未被成功解包，不能进行导入操作", 1, Icon::Exclamation);
    rt::ui::runScript([&] { w.cb_dr_clicked(); });

    // A package that does not unpack.
    writeFile(dir.path() + "DFJHXX.ZIP", "no archive");
    ui.expectMessage(
        kInfo,
        "文件未被成功解包！\n压缩文件已损坏或格式不对：" + dir.path() + "DFJHXX.ZIP（内容不完整或格式不对）",
        1, Icon::Exclamation);
    choose(w, dir.path() + "DFJHXX.ZIP");
    EXPECT_EQ(w.unpackMark(), "");

    // Cancel at the question.
    choose(w, dir.path() + "dfjhxx.zip");
    // Answer 2 is Cancel, and it is also the default button, so a stray Enter does not overwrite
    // the classes. The list must still be empty afterwards, as nothing is read before the consent.
    ui.expectMessage("系统提示信息", kQuestion, 2, Icon::Exclamation, Buttons::OkCancel);
    w.cb_dr.userClick();
    EXPECT_EQ(ui.lastMessage()->defaultButton, 2);
    EXPECT_EQ(w.dw_1.rowCount(), 0);

    // An empty member.
    choose(w, package(dir.path(), "dfjhxx.zip", {}));
    // Disabled by hand, so that the check below proves that the failed import enables the button
    // again.
    w.cb_1.setEnabled(false);
    importConfirmed(w, "数据导入失败!", "文件 dfjhxx.txt 中没有数据");
    EXPECT_TRUE(w.cb_1.enabled());
    EXPECT_EQ(classes(), before);
}

TEST_F(PackageTest, FailedStoreKeepsTheStoredClasses) {
    TempDir dir;
    store({{"03", "031", "旧类一"}, {"03", "032", "旧类二"}});
    const auto before = classes();
    auto& w = openWindow<w_dfjhxxdr>("w_dfjhxxdr");
    // Both new rows have the code 051, so the second collides with the first and not with a stored
    // class. The old classes must come back although part of the package could already be written.
    choose(w, package(dir.path(), "dfjhxx.zip", {"05\t051\t新类", "05\t051\t同码的另一类"}));
    importConfirmed(w, "数据导入失败!", "与已有的记录重复");
    EXPECT_EQ(classes(), before);
    EXPECT_FALSE(sqlca().inTransaction());
    // The button and the staged member both stay after a failure, so the import can be tried again
    // without choosing the package anew.
    EXPECT_TRUE(w.cb_dr.enabled());
    EXPECT_TRUE(exists(rt::files::joinPath(w.stagingFolder(), "dfjhxx.txt")));
    EXPECT_FALSE(exists(dir.path() + "dfjhxx.txt"));
}

TEST_F(PackageTest, SuccessfulImportReplacesEveryClass) {
    TempDir dir;
    store({{"03", "031", "旧类一"}, {"06", "061", "旧类二"}});
    auto& w = openWindow<w_dfjhxxdr>("w_dfjhxxdr");
    choose(w, package(dir.path(), "dfjhxx.zip", {"05\t051\t新类一", "05\t052\t新类二"}));
    importConfirmed(w, "数据导入成功!!");
    EXPECT_EQ(classes(), (std::vector<std::string>{"05\t051\t新类一", "05\t052\t新类二"}));
    // After a success the button is off although the mark still reads "S": the staged member has
    // been used up, while the user's package stays where it was.
    EXPECT_FALSE(w.cb_dr.enabled());
    EXPECT_EQ(w.unpackMark(), "S");
    EXPECT_EQ(w.stagingFolder(), "");  // the member's folder went with the import
    EXPECT_FALSE(exists(dir.path() + "dfjhxx.txt"));
    EXPECT_TRUE(exists(dir.path() + "dfjhxx.zip"));
}

// ---- round trip

// Classes entered in one installation, exported, and imported into a second, new one.
TEST(PackageRoundTrip, ClassesTravelUnchanged) {
    TempDir transfer;
    vorn::test::TestUi ui;
    std::vector<std::string> entered;
    {
        // The block ends the first installation before the second one starts. What crosses over is
        // the transfer folder and the list of entered rows.
        Installation first;
        rt::ui::open("w_dfjhxx");
        auto* w = rt::ui::find<maintenance::w_dfjhxx>("w_dfjhxx");
        ASSERT_NE(w, nullptr);
        const std::pair<const char*, std::vector<std::string>> input[] = {
            {"/03", {"省重点研发计划", "省自然科学基金", "市级科技计划（含区县）"}},
            {"/06", {"地方基金·青年"}}};
        for (const auto& [code, names] : input) {
            // List items count from 1 and end in a slash and the source code, which is what the
            // codes above are matched against.
            for (int i = 1; i <= w->ddlb_1.totalItems(); ++i)
                if (w->ddlb_1.itemText(i).ends_with(code)) w->ddlb_1.userSelect(i);
            for (const auto& n : names) {
                w->cb_add.userClick();
                // Adding moves the current row to the new one, so getRow() is the row to type
                // into.
                ASSERT_EQ(w->dw_1.userEdit(w->dw_1.getRow(), "xxmc", n), rt::ui::EditOutcome::Accepted);
            }
            ui.expectMessage("系统信息", "数据存盘成功!");
            w->cb_save.userClick();
            EXPECT_FALSE(w->unsaved());
        }
        auto c =
            rt::app().sqlca.open("SELECT item_126, item_41_1, xxmc FROM dfjhxx ORDER BY item_126, item_41_1");
        std::vector<rt::Value> row;
        // The rows are read back from the database, so the list also holds the codes that saving
        // gave them, such as 031. A fetch returns 0 for each row it delivers, and another value
        // ends the loop.
        while (c->fetch(row) == 0)
            entered.push_back(row[0].toString() + "\t" + row[1].toString() + "\t" + row[2].toString());
        ASSERT_EQ(entered.size(), 4u);
        EXPECT_EQ(entered[0], "03\t031\t省重点研发计划");

        w->cb_export.userClick();
        auto* dc = rt::ui::find<w_dfjhxxdc>("w_dfjhxxdc");
        ASSERT_NE(dc, nullptr);
        dc->sle_1.setText(transfer.path());
        ui.expectAnyMessage();
        dc->cb_3.userClick();
        rt::ui::closeAll();
    }
    const std::string zip = transfer.path() + "dfjhxx.zip";
    std::string listing = unzipList(zip);
    if (!listing.empty()) EXPECT_NE(listing.find("dfjhxx.TXT"), std::string::npos) << listing;
    const std::string expected = gbkLines(entered);
    EXPECT_EQ(readFile(transfer.path() + "dfjhxx.TXT"), expected);
    // Four rows with two separators each make 8 tabs; more would mean that a name had brought in a
    // tab of its own.
    EXPECT_EQ(std::count(expected.begin(), expected.end(), '\t'), 8);

    Installation second;
    {
        rt::db::Transaction& sqlca = rt::app().sqlca;
        // Starts at -1, so that the 0 checked below must have come from the query.
        rt::Value n(-1L);
        sqlca.selectInto("SELECT count(*) FROM dfjhxx", {&n});
        ASSERT_EQ(n.toInteger(), 0);
    }
    // With the loose text file gone, the import has to take the rows from the archive.
    fs::remove(transfer.path() + "dfjhxx.TXT");
    auto& dr = openWindow<w_dfjhxxdr>("w_dfjhxxdr");
    ui.expectFileOpen(zip);
    dr.cb_1.userClick();
    ui.expectMessage("系统提示信息", kQuestion, 1);
    ui.expectMessage(kInfo, "数据导入成功!!", 1);
    dr.cb_dr.userClick();
    std::vector<std::string> imported;
    auto c =
        rt::app().sqlca.open("SELECT item_126, item_41_1, xxmc FROM dfjhxx ORDER BY item_126, item_41_1");
    std::vector<rt::Value> row;
    while (c->fetch(row) == 0)
        imported.push_back(row[0].toString() + "\t" + row[1].toString() + "\t" + row[2].toString());
    EXPECT_EQ(imported, entered);

    // The second installation's window shows them under their source.
    rt::ui::open("w_dfjhxx");
    auto* w = rt::ui::find<maintenance::w_dfjhxx>("w_dfjhxx");
    for (int i = 1; i <= w->ddlb_1.totalItems(); ++i)
        if (w->ddlb_1.itemText(i).ends_with("/03")) w->ddlb_1.userSelect(i);
    // Three of the four classes belong to source 03; the fourth belongs to 06 and must not be
    // shown here.
    ASSERT_EQ(w->dw_1.rowCount(), 3);
    EXPECT_EQ(w->dw_1.getItemString(3, "xxmc").toString(), "市级科技计划（含区县）");
    rt::ui::closeAll();
}

// ---- notices

TEST(Notices, HoldUntilTheButton) {
    vorn::test::TestUi ui;
    const auto cwd = fs::current_path();
    for (const char* name : {"w_delay", "w_delay_hf", "w_delay1"}) {
        SCOPED_TRACE(name);
        bool shown = false;
        // Runs while the notice is open. The click on its button ends the modal window and lets
        // open() return. `shown` is set in here, so the check afterwards fails if the handler
        // never ran or the notice had no text.
        ui.expectModal(name, [&](rt::ui::Window& w) {
            auto& notice = dynamic_cast<maintenance::w_delay_base&>(w);
            shown = !notice.st_1.text().empty() && w.isModal();
            notice.cb_1.userClick();
        });
        rt::ui::open(name);
        EXPECT_TRUE(shown);
        EXPECT_FALSE(rt::ui::isValid(name));
        // Showing a notice must not change the working folder.
        EXPECT_EQ(fs::current_path(), cwd);
    }
}

}  // namespace
}  // namespace maint2
