// The registration package: its export (zip and ARJ), its import, and the round trip between
// two installations.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>

#include "registration/w_gljgdc.h"
#include "registration/w_jgmdc.h"
#include "registration/w_jgmdr.h"
#include "runtime/files.h"
#include "runtime/gbk.h"
#include "runtime/placement.h"
#include "tests/registration/fixture.h"
#include "tests/support/files.h"
#include "tests/support/package_import.h"
#include "tests/support/testui.h"

namespace fs = std::filesystem;
using registration::JgbExportWindow;
using registration::w_jgmdr;
using regtest::storeUnits;
using rt::ui::Buttons;
using rt::ui::Icon;
using namespace vorn::test;

namespace reg2 {
namespace {

const char* kAsk = "系统提示信息";
const char* kInfo = "提示信息";
const char* kQuestion = "导入信息将覆盖系统原有机构信息，继续吗？";

// Agency A01 with two subordinate units, every column filled.
void storeAgencyA() {
    // There is no column list, so the values follow the table's own column order, which is also
    // the order of the fields in an exported line.
    vorn::test::exec(
        "INSERT INTO gljg VALUES ('A01', '1', '华北科技成果管理中心', '北京市海淀区学院路1号', '100083', "
        "'李华', '010-62520000', 'kjc@example.cn', 'Y')");
    vorn::test::exec(
        "INSERT INTO xsjg VALUES ('A0101', 1, '第一研究所', '天津市南开区', '300071', '王强', "
        "'022-2350', 'a@example.cn', '0')");
    vorn::test::exec(
        "INSERT INTO xsjg VALUES ('A0102', 2, '第二研究所', '河北省石家庄市', '050000', '赵敏', "
        "'0311-8000', 'b@example.cn', '0')");
}

// Drives the export and import windows through their controls and judges the result by
// registration(), the snapshot of both tables. Messages are queued before the click that raises
// them, since they are answered while it runs.
class RegistrationPackage : public vorn::test::InstallationsTest {
protected:
    // The whole registration: the agency rows, then "--", then the units.
    static std::vector<std::string> registration() {
        // Both queries are sorted, so equal registrations give equal lists whatever order the rows
        // were inserted in.
        auto out = rows("SELECT * FROM gljg ORDER BY unit_code");
        out.push_back("--");
        for (auto& r : rows("SELECT * FROM xsjg ORDER BY unit_no")) out.push_back(r);
        return out;
    }
    // The postal code, contact person, e-mail and last column stay null; in an exported line they
    // are empty fields between tabs.
    static void storeAgency(const std::string& code, const std::string& name) {
        exec(
            "INSERT INTO gljg (unit_code, unit_level, unit_name, unit_addr, unit_tel) VALUES (?, '1', ?, ?, "
            "?)",
            {rt::Value(code), rt::Value(name), rt::Value("北京市海淀区"), rt::Value("010-6252")});
    }
    // Exports through w_gljgdc into the folder as typed; the message is checked.
    void exportZip(const std::string& typed) {
        // The typed folder may lack its final slash but must not be empty, since back() needs a
        // character.
        auto& w = openWindow<registration::w_gljgdc>("w_gljgdc");
        w.sle_1.setText(typed);
        // The window is expected to complete the path itself: "/x/out" typed must show as
        // "/x/out/" both in the message and, after the click, in the field.
        const std::string folder = typed.back() == '/' ? typed : typed + "/";
        ui.expectMessage(kAsk, "导出的'用户注册信息'信息存放在" + folder + "目录下的jgb.zip文件中。", 1,
                         Icon::Information);
        click(w.cb_3);
        EXPECT_EQ(w.sle_1.text(), folder);
        w.closeWindow();
    }
    w_jgmdr& importWindow() { return openWindow<w_jgmdr>("w_jgmdr"); }
    void choose(w_jgmdr& w, const std::string& path) { vorn::test::choosePackage(ui, w, path); }
    // Confirms and expects the outcome's message; a failure's reason follows on its next line.
    std::string runImport(w_jgmdr& w, int answer = 1) {
        // The question is queued ahead of the outcome because one click raises them in this order.
        // With answer 2 no outcome is expected and the result is an empty string.
        ui.expectMessage(kAsk, kQuestion, answer, Icon::Exclamation, Buttons::OkCancel);
        if (answer == 1) ui.expectAnyMessage();
        click(w.cb_dr);
        return answer == 1 ? ui.lastMessage()->text : "";
    }
    // The import as a script, also while its button is disabled.
    static void importAnyway(w_jgmdr& w) {
        // Calls the handler directly, so that its own checks are tested and not just the disabled
        // state of the button.
        rt::ui::runScript([&] { w.cb_dr_clicked(); });
    }
};

TEST_F(RegistrationPackage, TravelsFromOneAgencyToAnother) {
    Installation a;
    storeAgencyA();
    // Taken now, while the connection is on A's database; once b is made, the same queries read
    // B's.
    const auto fromA = registration();
    const std::string out = a.dir("导出");
    // The final slash is cut off so that exportZip also checks that the window adds it.
    exportZip(out.substr(0, out.size() - 1));

    const std::string zip = out + "jgb.zip";
    EXPECT_EQ(unzipNames(zip), (std::vector<std::string>{"gljg.TXT", "xsjg.TXT"}));
    EXPECT_EQ(readFile(out + "gljg.TXT"),
              gbkLines({"A01\t1\t华北科技成果管理中心\t北京市海淀区学院路1号\t100083\t李华\t010-62520000\t"
                        "kjc@example.cn\tY"}));
    EXPECT_EQ(readFile(out + "xsjg.TXT"),
              gbkLines({"A0101\t1\t第一研究所\t天津市南开区\t300071\t王强\t022-2350\ta@example.cn\t0",
                        "A0102\t2\t第二研究所\t河北省石家庄市\t050000\t赵敏\t0311-8000\tb@example.cn\t0"}));

    Installation b;
    // B starts with an agency and a unit of its own; comparing with fromA later shows that the
    // import replaces rows and doesn't merge them.
    exec("INSERT INTO gljg (unit_code, unit_level, unit_name) VALUES ('B09', '1', '乙机构')");
    storeUnits({{"B0901", "乙所"}});
    const std::string in = b.dir("in");
    // The upper-case copy shows that the package name is matched without regard to case.
    fs::copy_file(zip, in + "JGB.ZIP");
    auto& w = importWindow();
    choose(w, in + "JGB.ZIP");
    // "S" marks a package that was unpacked; after a refused choice the mark is empty.
    EXPECT_EQ(w.unpackMark(), "S");
    EXPECT_EQ(w.st_currpath.text(), in);
    EXPECT_EQ(runImport(w), "数据导入成功!!");

    EXPECT_EQ(registration(), fromA);
    EXPECT_EQ(w.dw_2.rowCount(), 2);
    // Nothing was unpacked beside the package, and the members taken out are gone.
    EXPECT_EQ(rt::files::listFiles(in), std::vector<std::string>{"JGB.ZIP"});
    // The members are unpacked into the staging folder, and a successful import has to empty it.
    EXPECT_TRUE(rt::files::listFiles(w.stagingFolder()).empty());

    // Again in the same window: the members are gone, so nothing changes.
    EXPECT_TRUE(runImport(w).starts_with("数据导入失败!\n")) << ui.lastMessage()->text;
    // The failed second import must not have cleared the tables before it noticed that there was
    // nothing to read.
    EXPECT_EQ(registration(), fromA);
}

// The units table is replaced even when the package brings no units, so B's two units must go and
// not stay under the new agency.
TEST_F(RegistrationPackage, AnAgencyWithoutUnitsClearsTheStoredUnits) {
    Installation a;
    exec("INSERT INTO gljg (unit_code, unit_level, unit_name) VALUES ('A01', '1', '甲机构')");
    const std::string out = a.dir("out");
    exportZip(out);
    // No units still means an xsjg.TXT, though an empty one. The member can't be left out, as a
    // package without it is refused when chosen.
    EXPECT_EQ(readFile(out + "xsjg.TXT"), "");
    EXPECT_EQ(unzipNames(out + "jgb.zip"), (std::vector<std::string>{"gljg.TXT", "xsjg.TXT"}));

    const auto fromA = registration();

    Installation b;
    storeUnits({{"B0901", "乙所"}, {"B0902", "丙所"}});
    auto& w = importWindow();
    choose(w, out + "jgb.zip");
    EXPECT_EQ(runImport(w), "数据导入成功!!");
    // The fields A left empty are empty (null) at B too.
    EXPECT_EQ(registration(), fromA);
    EXPECT_TRUE(rows("SELECT * FROM xsjg").empty());
}

// Only the first member starts with a byte order mark; the second has none and must be recognised
// by its content.
TEST_F(RegistrationPackage, MembersInUtf8AreReadAsUtf8) {
    Installation b;
    storeAgency("B09", "乙机构");
    const std::string in = b.dir("in");
    writeZip(in + "jgb.zip", {{"gljg.TXT",
                               "\xEF\xBB\xBF"
                               "A01\t1\t华北科技成果管理中心\t\t\t\t\t\t\r\n"},
                              {"xsjg.TXT", "A0101\t1\t第一研究所\t\t\t\t\t\t0\r\n"}});
    auto& w = importWindow();
    choose(w, in + "jgb.zip");
    EXPECT_EQ(runImport(w), "数据导入成功!!");
    // The fourth field of the line is empty, and an empty field is stored as null, not as an empty
    // string.
    EXPECT_EQ(rows("SELECT unit_code, unit_name, unit_addr FROM gljg"),
              std::vector<std::string>{"A01\t华北科技成果管理中心\t<null>"});
    EXPECT_EQ(rows("SELECT unit_code, unit_name FROM xsjg"), std::vector<std::string>{"A0101\t第一研究所"});
}

// Bad input changes nothing: each package is offered to an installation whose registration
// must stay as it was.
struct BadPackage {
    const char* label;
    const char* fileName;
    std::vector<std::pair<std::string, std::string>> members;  // empty: the bytes below
    // Written to the package as they are, and only when there are no members.
    const char* bytes;
    bool unpacks;         // the choice is taken
    const char* message;  // the message (its first line) at the choice or else at the import
};

class BadPackages : public RegistrationPackage, public ::testing::WithParamInterface<BadPackage> {};

// A full line has nine fields, so there are eight tabs even where the last fields are empty. The
// ShortLine case stops after three fields.
const std::string kGoodAgency = gbkLines({"A01\t1\t甲机构\t\t\t\t\t\t"});
const std::string kGoodUnits = gbkLines({"A0101\t1\t甲所\t\t\t\t\t\t0"});

// Five of these are refused when chosen (two names, a broken archive, a missing member, a member
// path leading out) and four only at the import, where the content is read. The label becomes part
// of the test's name, so it must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Registration, BadPackages,
    ::testing::Values(
        BadPackage{"WrongName",
                   "jgb1.zip",
                   {{"gljg.TXT", kGoodAgency}, {"xsjg.TXT", kGoodUnits}},
                   "",
                   false,
                   "所选文件非机构信息文件，请重新选择！"},
        BadPackage{"WrongExtension",
                   "jgb.zip.bak",
                   {{"gljg.TXT", kGoodAgency}},
                   "",
                   false,
                   "所选文件非机构信息文件，请重新选择！"},
        BadPackage{"Corrupt", "jgb.zip", {}, "PK\x03\x04 this is no archive", false, "文件未被成功解包！"},
        BadPackage{
            "WithoutUnitsMember", "jgb.zip", {{"gljg.TXT", kGoodAgency}}, "", false, "文件未被成功解包！"},
        BadPackage{"MemberOutsideItsFolder",
                   "jgb.zip",
                   {{"gljg.TXT", kGoodAgency}, {"xsjg.TXT", kGoodUnits}, {"../x.txt", "x"}},
                   "",
                   false,
                   "文件未被成功解包！"},
        BadPackage{"EmptyAgency",
                   "jgb.zip",
                   {{"gljg.TXT", ""}, {"xsjg.TXT", kGoodUnits}},
                   "",
                   true,
                   "数据导入失败!"},
        BadPackage{"NotAValue",
                   "jgb.zip",
                   {{"gljg.TXT", kGoodAgency}, {"xsjg.TXT", gbkLines({"A0101\t第一\t甲所\t\t\t\t\t\t0"})}},
                   "",
                   true,
                   "数据导入失败!"},
        BadPackage{"ShortLine",
                   "jgb.zip",
                   {{"gljg.TXT", gbkLines({"A01\t1\t甲机构"})}, {"xsjg.TXT", kGoodUnits}},
                   "",
                   true,
                   "数据导入失败!"},
        BadPackage{"TwoUnitsWithOneNumber",
                   "jgb.zip",
                   {{"gljg.TXT", kGoodAgency},
                    {"xsjg.TXT", gbkLines({"A0101\t1\t甲所\t\t\t\t\t\t0", "A0102\t1\t乙所\t\t\t\t\t\t0"})}},
                   "",
                   true,
                   "数据导入失败!"}),
    [](const auto& info) { return std::string(info.param.label); });

// Runs a package through the choice and then the import, whichever of the two refuses it, and
// compares the tables, the package folder and the folder above with their state before.
TEST_P(BadPackages, LeaveTheRegistrationAsItWas) {
    const BadPackage& p = GetParam();
    Installation b;
    storeAgency("B09", "乙机构");
    storeUnits({{"B0901", "乙所"}});
    const auto before = registration();
    const std::string in = b.dir("in");
    const std::string package = in + p.fileName;
    if (p.members.empty())
        writeFile(package, p.bytes);
    else
        writeZip(package, p.members);

    auto& w = importWindow();
    std::string shown;
    // A package that fails at the choice gives its message there. For the others runImport queues
    // the messages, so queuing one here would leave it unanswered.
    if (!p.unpacks) ui.expectAnyMessage();
    choose(w, package);
    if (!p.unpacks) {
        shown = ui.lastMessage()->text;
        EXPECT_EQ(w.unpackMark(), "");
        EXPECT_FALSE(w.cb_dr.enabled());
        // After a refused choice the handler itself must also decline, with a message of its own,
        // if it is reached despite the disabled button.
        ui.expectMessage(kInfo, "文件未被成功解包，不能进行导入操作");
        importAnyway(w);
    } else {
        EXPECT_EQ(w.unpackMark(), "S");
        shown = runImport(w);
    }
    // Only the first line is compared, because an import failure adds its reason after a line
    // break. Without a break, find gives npos and substr takes the whole text.
    EXPECT_EQ(shown.substr(0, shown.find('\n')), p.message) << shown;
    EXPECT_EQ(registration(), before);
    EXPECT_EQ(rt::files::listFiles(in), std::vector<std::string>{p.fileName});
    // This is where the member "../x.txt" would land if it were unpacked relative to the package's
    // folder.
    EXPECT_FALSE(exists(b.path() + "x.txt"));
}

TEST_F(RegistrationPackage, ChangesNothingUntilConfirmedAndAfterARefusedChoice) {
    Installation b;
    storeAgency("B09", "乙机构");
    const auto before = registration();
    const std::string in = b.dir("in");
    // The member names are in lower case here, and the package must be accepted all the same.
    writeZip(in + "jgb.zip", {{"gljg.txt", kGoodAgency}, {"xsjg.txt", kGoodUnits}});
    writeZip(in + "jgb1.zip", {{"gljg.txt", kGoodAgency}, {"xsjg.txt", kGoodUnits}});
    auto& w = importWindow();

    EXPECT_FALSE(w.cb_dr.enabled());
    // With nothing chosen yet the handler asks for a file; after a refused choice it says that the
    // file was not unpacked. The two states must stay apart.
    ui.expectMessage(kInfo, "请先选择导入文件", 1, Icon::Exclamation);
    importAnyway(w);

    choose(w, in + "jgb.zip");
    // Answer 2 cancels at the question, so the unpacked rows must not have reached the tables yet.
    runImport(w, 2);
    EXPECT_EQ(registration(), before);

    // A refused choice takes back the unpack of the one before.
    ui.expectMessage(kInfo, "所选文件非机构信息文件，请重新选择！", 1, Icon::Exclamation);
    choose(w, in + "jgb1.zip");
    // The button was enabled by the first package; had it stayed so, the user could import jgb.zip
    // while jgb1.zip was the last file picked.
    EXPECT_FALSE(w.cb_dr.enabled());
    ui.expectMessage(kInfo, "文件未被成功解包，不能进行导入操作", 1, Icon::Exclamation);
    importAnyway(w);

    // A cancelled dialog leaves nothing chosen.
    choose(w, in + "jgb.zip");
    // No value stands for a dialog closed without a file. The path of the package chosen just
    // before has to be cleared too, and the import then asks for a file again.
    ui.expectFileOpen(std::nullopt);
    click(w.cb_1);
    EXPECT_EQ(w.sle_1.text(), "");
    ui.expectMessage(kInfo, "请先选择导入文件", 1, Icon::Exclamation);
    click(w.cb_dr);
    EXPECT_EQ(registration(), before);
}

// w_jgmdc writes the ARJ package, and the same import window that reads the zip must take it and
// give the same rows.
TEST_F(RegistrationPackage, TheEarlierArjPackageIsReadBack) {
    Installation a;
    storeAgencyA();
    const auto fromA = registration();
    const std::string out = a.dir("arj");
    auto& e = openWindow<registration::w_jgmdc>("w_jgmdc");
    // Typed without the final slash. This window's message repeats the folder as typed, whereas
    // w_gljgdc shows it with the slash added.
    e.sle_1.setText(out.substr(0, out.size() - 1));
    ui.expectMessage(kAsk,
                     "导出的注册信息存放在" + out.substr(0, out.size() - 1) +
                         "目录下的jgb.arj文件中。使用v2.0版系统时，可使用该文件直接将注册信息导入。",
                     1, Icon::Information);
    click(e.cb_3);
    e.closeWindow();
    // The members went into the archive.
    EXPECT_EQ(rt::files::listFiles(out), std::vector<std::string>{"jgb.arj"});

    Installation b;
    storeAgency("B09", "乙机构");
    auto& w = importWindow();
    choose(w, out + "jgb.arj");
    EXPECT_EQ(runImport(w), "数据导入成功!!");
    EXPECT_EQ(registration(), fromA);
}

// Both export windows refuse a blank folder and report a folder they cannot write to.
TEST_F(RegistrationPackage, ExportRefusesABlankOrMissingFolder) {
    Installation a;
    storeAgencyA();
    // Both windows are handled through JgbExportWindow, so the same steps check them in turn.
    for (const char* name : {"w_gljgdc", "w_jgmdc"}) {
        SCOPED_TRACE(name);
        auto& w = openWindow<JgbExportWindow>(name);
        // Spaces alone count as no folder, so the text has to be trimmed before it is tested.
        w.sle_1.setText("   ");
        ui.expectMessage(kAsk, "请选择导出文件目录", 1, Icon::Information);
        click(w.cb_3);

        w.sle_1.setText(a.path() + "缺少的目录");
        ui.expectAnyMessage();
        click(w.cb_3);
        const auto* m = ui.lastMessage();
        EXPECT_EQ(m->icon, Icon::StopSign);
        // The two windows may put different words before this text, and the reason follows on the
        // next line, so the test looks for the common part only.
        EXPECT_NE(m->text.find("导出失败！\n"), std::string::npos) << m->text;
        // The export reports a missing folder and must not create it.
        EXPECT_FALSE(exists(a.path() + "缺少的目录"));
        w.closeWindow();
    }
    EXPECT_FALSE(exists(a.path() + "jgb.zip"));
    // A blank folder completed with a slash would be "/", which would put the package in the root
    // of the file system.
    EXPECT_FALSE(exists("/jgb.arj"));
}

// Names outside GBK are asked about in both export windows: cancelled, nothing is written; agreed,
// they are written as GB18030 has them.
TEST_F(RegistrationPackage, ExportAsksAboutNamesOutsideGbk) {
    Installation a;
    // The agency's name and the first unit's name each hold a character outside GBK; the second
    // unit's does not, so the question must list two names and not three.
    storeAgency("A01", "华北𠀀中心");
    storeUnits({{"A0101", "第一研究所😀"}, {"A0102", "第二研究所"}});
    const std::string question =
        "以下成果含有 GBK 编码以外的字符（如生僻字、表情符号），上级单位的软件可能无法读取：\n"
        "管理机构 华北𠀀中心\n下属单位 第一研究所😀\n是否继续导出？";
    struct Case {
        const char* window;
        const char* package;
        // Just the start of the success message, since the folder comes after it.
        const char* done;
    } cases[] = {
        {"w_gljgdc", "jgb.zip", "导出的'用户注册信息'信息存放在"},
        {"w_jgmdc", "jgb.arj", "导出的注册信息存放在"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        const std::string out = a.dir(c.window);
        auto& w = openWindow<JgbExportWindow>(c.window);
        w.sle_1.setText(out);
        // The same export runs twice: answer 2 must leave the folder empty, and answer 1 must then
        // write the package. The question comes again because a refusal is not remembered.
        ui.expectMessage(kAsk, question, 2, Icon::Question, Buttons::OkCancel);
        click(w.cb_3);
        EXPECT_TRUE(rt::files::listFiles(out).empty());
        ui.expectMessage(kAsk, question, 1, Icon::Question, Buttons::OkCancel);
        ui.expectAnyMessage();
        click(w.cb_3);
        EXPECT_TRUE(ui.lastMessage()->text.starts_with(c.done)) << ui.lastMessage()->text;
        EXPECT_TRUE(exists(out + c.package));
        w.closeWindow();
    }
    // The address and telephone are the ones storeAgency puts in, and the columns it leaves null
    // show as empty fields. In the file the rare character is in its GB18030 form.
    EXPECT_EQ(readFile(a.dir("w_gljgdc") + "gljg.TXT"),
              *rt::gbk::tryToGb18030("A01\t1\t华北𠀀中心\t北京市海淀区\t\t\t010-6252\t\t\r\n"));
}

// Another account that watches an exchange folder and, as soon as a name appears there that
// `swapped` takes, puts a link to `to` in its place; it ends with the object.
class Swapper {
public:
    // Forks a child that gives up root and watches the folder, and returns once the child is
    // watching or has failed. The folder must end with a slash, as names are appended to it
    // directly.
    Swapper(const std::string& folder, const std::string& to,
            std::function<bool(const std::string&)> swapped) {
        // The pipe carries one byte from child to parent, the sign that the watch is in place.
        int ready[2];
        if (::pipe(ready) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            // The group goes first: once the user id is no longer root's, the process may not
            // change its group.
            if (::setgid(kOtherUid) != 0 || ::setuid(kOtherUid) != 0) ::_exit(1);
            const int in = ::inotify_init();
            // Both events are needed, since a name can appear by a file being created there or by
            // one being renamed into place.
            if (in < 0 || ::inotify_add_watch(in, folder.c_str(), IN_CREATE | IN_MOVED_TO) < 0) ::_exit(1);
            // Sent only after the watch is set, so that an export started by the parent can't
            // create files unnoticed.
            if (::write(ready[1], "r", 1) != 1) ::_exit(1);
            // The events are read in place through a cast pointer, so the buffer needs their
            // alignment.
            alignas(inotify_event) char buf[4096];
            for (;;) {
                const ssize_t n = ::read(in, buf, sizeof buf);
                if (n <= 0) ::_exit(1);
                // One read can return several events, and all of them are handled before the next
                // read blocks.
                for (ssize_t at = 0; at < n;) {
                    const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
                    const std::string path = folder + (e->len ? e->name : "");
                    // Making the link raises a create event for the same name. lstat looks at the
                    // name itself, sees a link and ends the matter there; stat would follow it and
                    // the child would go on swapping its own links.
                    struct stat st {};
                    // Its own links are left alone.
                    if (e->len && swapped(e->name) && ::lstat(path.c_str(), &st) == 0 &&
                        !S_ISLNK(st.st_mode) && ::unlink(path.c_str()) == 0 &&
                        ::symlink(to.c_str(), path.c_str()) != 0)
                        ::_exit(1);
                    // Events vary in length: a fixed header and then len bytes, which include the
                    // null padding after the name. The sum leads to the next header.
                    at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
                }
            }
        }
        ::close(ready[1]);
        char r = 0;
        // The parent has closed its own writing end, so if the child exits early the read returns
        // 0 instead of waiting forever, and watching_ stays false. A failed fork is caught by the
        // test of pid_ before it.
        watching_ = pid_ > 0 && ::read(ready[0], &r, 1) == 1;
        ::close(ready[0]);
    }
    // Kills the child and waits for it, so no swap can happen after the object is gone and no
    // zombie is left. With no child there is nothing to do.
    ~Swapper() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    bool watching() const { return watching_; }

private:
    // Stays -1 if the pipe could not be made, which the destructor takes as no child.
    pid_t pid_ = -1;
    bool watching_ = false;
};

// An exchange folder others may write: another account swaps a member, or a file put beside it
// on its way, for a link to the person's own file as soon as it appears. The package holds the
// rows alone, and the person's file keeps its contents and its mode.
TEST_F(RegistrationPackage, ExportIntoAFolderOthersWritePacksOnlyTheRows) {
    // Only root can switch the child to another user id.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as a second account";
    Installation a;
    storeAgencyA();
    vorn::test::TempDir exchange;
    const std::string secret = a.path() + "secret.txt", shared = exchange.path();
    // The word "secret" in this text is what the checks search the packed member for.
    writeFile(secret, "the person's secret");
    ::chmod(secret.c_str(), 0600);
    ::chmod(shared.c_str(), 0777);
    // Checks both directions: the package must not hold the file's text, and the file must not
    // have been written or had its mode changed through the link.
    auto packageHoldsTheRows = [&] {
        const std::string member = unzipMember(shared + "jgb.zip", "gljg.TXT");
        EXPECT_EQ(member.find("secret"), std::string::npos) << member;
        // The member is GBK encoded, so it is converted before it is compared with the text in
        // this source.
        EXPECT_NE(utf8(member).find("A01\t1\t华北科技成果管理中心"), std::string::npos) << utf8(member);
        EXPECT_EQ(modeOf(secret), 0600);
        EXPECT_EQ(readFile(secret), "the person's secret");
    };
    {
        // Lives in a block of its own, so this child is gone before the second one, with another
        // name to swap, begins to watch.
        Swapper other(shared, secret, [](const std::string& name) { return name == "gljg.TXT"; });
        ASSERT_TRUE(other.watching()) << "the other account does not watch the folder";
        // Whether the swap comes before or after a given step is a matter of timing, so the export
        // is repeated to meet more than one order.
        for (int run = 1; run <= 6; ++run) {
            SCOPED_TRACE("member swapped, export " + std::to_string(run));
            exportZip(shared);
            packageHoldsTheRows();
            // The package must have the ordinary mode of a person's file and not the 0600 of the
            // link's target.
            EXPECT_EQ(modeOf(shared + "jgb.zip"), static_cast<int>(rt::files::personFileMode()));
        }
    }
    // A side file swapped on the way stops the export: it says so, and leaks nothing.
    Swapper other(shared, secret, [](const std::string& name) {
        // Takes names that begin with ".vorn11-" and end with ".new". In ".vorn11-7.new", 13
        // characters, the last four are compared from position 9. The size test keeps the
        // subtraction from going below zero.
        return name.rfind(".vorn11-", 0) == 0 && name.size() > 4 &&
               name.compare(name.size() - 4, 4, ".new") == 0;
    });
    ASSERT_TRUE(other.watching()) << "the other account does not watch the folder";
    for (int run = 1; run <= 6; ++run) {
        SCOPED_TRACE("side file swapped, export " + std::to_string(run));
        auto& w = openWindow<registration::w_gljgdc>("w_gljgdc");
        w.sle_1.setText(shared);
        // Success and failure are both allowed here, depending on who is quicker, so the text is
        // judged afterwards.
        ui.expectAnyMessage();
        click(w.cb_3);
        const std::string shown = ui.lastMessage()->text;
        w.closeWindow();
        // rfind with position 0 matches only at the start, so this tests for a prefix; the rest of
        // the message is the exact file and reason.
        if (shown.rfind("'用户注册信息'信息导出失败！\n无法写入文件：" + shared, 0) == 0) {
            EXPECT_EQ(modeOf(secret), 0600);
            EXPECT_EQ(readFile(secret), "the person's secret");
            continue;
        }
        EXPECT_EQ(shown, "导出的'用户注册信息'信息存放在" + shared + "目录下的jgb.zip文件中。");
        // A link the other account got under the name at the last moment is its own doing, as
        // any link it puts there later: through it the package is the person's file, unread.
        struct stat st {};
        // lstat reports on the link itself. Reading on through it would compare the person's own
        // file with the expected rows.
        if (::lstat((shared + "jgb.zip").c_str(), &st) == 0 && S_ISLNK(st.st_mode)) continue;
        packageHoldsTheRows();
    }
}

// A named pipe under a name of the package: refused at once with the name, nothing written.
TEST_F(RegistrationPackage, ExportRefusesAPipeUnderAMembersOrThePackagesName) {
    Installation a;
    storeAgencyA();
    for (const char* name : {"jgb.zip", "gljg.TXT"}) {
        SCOPED_TRACE(name);
        const std::string out = a.dir(std::string("pipe-") + name);
        // The pipe must exist before the export, or the test would check an ordinary successful
        // one.
        ASSERT_EQ(::mkfifo((out + name).c_str(), 0666), 0);
        // Opening a named pipe can block until someone opens its other end, so the export runs in
        // a child and a hang there shows as a wrong result.
        const std::string shown = inChild(
            [&] {
                auto& w = openWindow<registration::w_gljgdc>("w_gljgdc");
                w.sle_1.setText(out);
                ui.expectAnyMessage();
                click(w.cb_3);
                return ui.lastMessage() ? ui.lastMessage()->text : std::string("no message");
            },
            1000);
        EXPECT_EQ(shown, "'用户注册信息'信息导出失败！\n无法写入文件：" + out + name +
                             "\n不是普通文件，而是一个命名管道（FIFO）");
        // The pipe is still there and nothing has joined it. With the pipe under jgb.zip, this
        // also means that no gljg.TXT was left behind.
        EXPECT_EQ(filesIn(out), std::vector<std::string>{name});
    }
}

}  // namespace
}  // namespace reg2
