// The code-table packages and their update window, driven through the scripted Ui.
#include "maintenance/w_syst_import.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "maintenance/code_packages.h"
#include "maintenance/schema.h"
#include "runtime/dw/datawindow.h"
#include "runtime/files.h"
#include "runtime/formats/archive.h"
#include "runtime/placement.h"
#include "runtime/ui/registry.h"
#include "tests/support/files.h"
#include "tests/support/package_import.h"
#include "tests/support/testui.h"

namespace fs = std::filesystem;
using maintenance::CodePackage;
using maintenance::codePackages;
using maintenance::w_syst_import;
using rt::ui::Buttons;
using rt::ui::Icon;
using namespace vorn::test;

namespace maint2 {
namespace {

const char* kInfo = "提示信息";
const char* kConfirm = "导入信息将覆盖系统原有系统信息，继续吗？";
const char* kSuccess = "系统表更新成功!!";
const char* kFailure = "系统表更新失败!";

std::string shippedPackage(const std::string& fileName) {
    return rt::defaultDataDir() + "resources/codepackages/" + fileName;
}

// Two rows fitting the import data object's columns: texts with a Chinese character where the
// width allows, integers counting up, the rest empty.
std::vector<std::string> sampleRows(const CodePackage& p, int first = 1) {
    // Taking the columns from the data object's own definition keeps the field count and order
    // right for every package. With first = 3 the rows are made from r = 3 and r = 4, so a second
    // import can be told from the first.
    rt::dw::DataStore ds(p.dataObject);
    std::vector<std::string> lines;
    for (int r = first; r < first + 2; ++r) {
        std::string line;
        for (const auto& c : ds.definition().columns) {
            // The tab depends on the column's position, not only on the text so far: if the first
            // column were left empty, the line would still be empty at the second one and a test
            // of the text alone would lose a field.
            if (!line.empty() || &c != &ds.definition().columns.front()) line += "\t";
            // A text column of length 1 has no room for a Chinese character and gets one digit, 3
            // for r = 3; a longer one gets "码3". Two consecutive values of r differ in their last
            // digit, so the two rows never share a key made this way.
            if (c.type.isText())
                line += c.type.length == 1 ? std::to_string(r % 10) : "码" + std::to_string(r);
            else if (c.type.kind == rt::dw::ColumnType::Integer)
                line += std::to_string(r);
        }
        lines.push_back(line);
    }
    return lines;
}

// Ordering by the whole primary key gives a fixed row order, so two reads of one table can be
// compared as lists. The package's table must be in the schema, because the result of findTable is
// used unchecked.
std::string keyOrder(const CodePackage& p) {
    const auto* t = maintenance::findTable(p.table);
    std::string cols;
    for (const auto& k : t->primaryKey) cols += (cols.empty() ? "" : ", ") + k;
    return cols;
}

// Columns come in the data object's order, which is also the field order of a member line, so a
// stored row can be compared with the line it came from.
std::string selectAll(const CodePackage& p) {
    rt::dw::DataStore ds(p.dataObject);
    std::string cols;
    for (const auto& c : ds.definition().columns) cols += (cols.empty() ? "" : ", ") + c.name;
    return "SELECT " + cols + " FROM " + p.table + " ORDER BY " + keyOrder(p);
}

// The steps of a user at the window: choose unpacks a package, importConfirmed then answers the
// question and checks the outcome. The order matters, since the import works on what the last
// choice unpacked. The kill test's child derives from this class to use the same steps.
class SystImportTest : public InstallationTest {
protected:
    w_syst_import& openWindow() { return vorn::test::openWindow<w_syst_import>("w_syst_import"); }
    // Chooses entry `index` and picks `path` through the file dialog.
    void choose(w_syst_import& w, int index, const std::optional<std::string>& path) {
        // The entry is selected first because it sets the file name that the picked path is
        // checked against. The index counts from 1.
        w.ddlb_1.userSelect(index);
        vorn::test::choosePackage(ui, w, path);
    }
    // Writes a package holding `lines` as its member into `dir`.
    std::string package(const std::string& dir, const CodePackage& p, const std::vector<std::string>& lines) {
        std::string path = dir + p.fileName;
        // The member's name follows from the package's, as xkflb.txt from xkflb.zip, and its lines
        // are written in GBK.
        writeZip(path, {{maintenance::memberName(p.fileName), gbkLines(lines)}});
        return path;
    }
    // With a `reason` the outcome is the failure text, and the reason follows on its next line.
    void importConfirmed(w_syst_import& w, const char* outcome, const char* reason = nullptr) {
        vorn::test::importConfirmed(ui, w, kConfirm, outcome, reason);
        // The question is the last message when no outcome follows, otherwise the last but one; a
        // reason is part of the outcome's text and adds no message. Button 2 is Cancel, so a
        // careless Enter does not overwrite the table.
        EXPECT_EQ(ui.messages().at(ui.messages().size() - (outcome ? 2 : 1)).defaultButton, 2);
    }
};

// ---- the package table and the data objects

TEST(CodePackages, TableAndNames) {
    const auto& p = codePackages();
    ASSERT_EQ(p.size(), 6u);
    const char* files[] = {"ztflb.zip", "xkflb.zip", "lsbwb.zip", "tjtjb.zip", "zdxxb.zip", "shdmb.zip"};
    const char* objects[] = {"d_import_ztfl",        "d_import_xkfl", "d_import_lsbw",
                             "d_import_vorn_report", "d_import_zdxx", "d_import_shdmb"};
    // The order is checked along with the names, because the window's list and the tests pick
    // packages by position.
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_STREQ(p[i].fileName, files[i]);
        EXPECT_STREQ(p[i].dataObject, objects[i]);
    }
    EXPECT_EQ(maintenance::memberName("ztflb.zip"), "ztflb.txt");
    // The lookup ignores case but wants the whole name: a longer name that merely starts with a
    // package's name finds nothing.
    EXPECT_EQ(maintenance::findCodePackage("XKFLB.ZIP"), &p[1]);
    EXPECT_EQ(maintenance::findCodePackage("xkflb.zip.bak"), nullptr);
}

// The member format is the table's columns in schema order; the update writes every column.
TEST(CodePackages, ImportObjectsCoverTheirTables) {
    for (const auto& p : codePackages()) {
        SCOPED_TRACE(p.dataObject);
        rt::dw::DataStore ds(p.dataObject);
        ASSERT_TRUE(ds.hasDefinition());
        const auto& def = ds.definition();
        const auto* t = maintenance::findTable(p.table);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(def.update.table, p.table);
        ASSERT_EQ(def.columns.size(), t->columns.size());
        for (size_t i = 0; i < def.columns.size(); ++i) {
            EXPECT_EQ(def.columns[i].name, t->columns[i].name);
            // The schema's type is parsed and written out again, so both sides are compared in the
            // same spelling.
            EXPECT_EQ(def.columns[i].type.text(), rt::dw::ColumnType::parse(t->columns[i].type)->text());
        }
        EXPECT_EQ(def.update.keys, t->primaryKey);
        // Keys and updated columns are separate lists. Together they have to add up to the whole
        // table, or some column of an imported row would not be written.
        EXPECT_EQ(def.update.keys.size() + def.update.columns.size(), t->columns.size());
    }
}

// Every data object of these windows reads columns the schema has, with the schema's types.
TEST(CodePackages, DataObjectsMatchSchema) {
    const std::vector<std::pair<std::string, std::string>> objects = {{"d_cdxx_xkfl1", "cdxx_xkfl"},
                                                                      {"d_cdxx_gjkjjh", "cdxx_ktly"},
                                                                      {"d_cdxx_dfjhxx_edit", "dfjhxx"},
                                                                      {"d_dfjhxx", "dfjhxx"}};
    for (const auto& [name, table] : objects) {
        SCOPED_TRACE(name);
        rt::dw::DataStore ds(name);
        ASSERT_TRUE(ds.hasDefinition());
        const auto* t = maintenance::findTable(table);
        ASSERT_NE(t, nullptr);
        // The check runs from the data object to the table only. These objects may read fewer
        // columns than the table has, unlike the import objects above, which must match it in
        // full.
        for (const auto& c : ds.definition().columns) {
            const auto* sc = t->column(c.name);
            ASSERT_NE(sc, nullptr) << c.name;
            EXPECT_EQ(c.type.text(), rt::dw::ColumnType::parse(sc->type)->text()) << c.name;
        }
    }
}

// ---- the shipped packages

// Each shipped package holds its one member, and that member carries the starter rows of its
// table exactly (so a new installation can be brought up through the window).
TEST_F(InstallationTest, ShippedPackagesCarryTheStarterRows) {
    for (const auto& p : codePackages()) {
        SCOPED_TRACE(p.fileName);
        const std::string zip = shippedPackage(p.fileName);
        ASSERT_TRUE(exists(zip));
        auto members = rt::formats::listMembers(zip);
        ASSERT_EQ(members.size(), 1u);
        EXPECT_EQ(members[0].name, maintenance::memberName(p.fileName));

        TempDir dir;
        ASSERT_TRUE(maintenance::extractMember(zip, maintenance::memberName(p.fileName), dir.path()));
        rt::dw::DataStore fromPackage(p.dataObject), fromDb(p.dataObject);
        long n = fromPackage.importFile(dir.path() + maintenance::memberName(p.fileName));
        fromDb.setTransObject(sqlca());
        long stored = fromDb.retrieve();
        ASSERT_GE(stored, 0);
        // A result below zero counts as no rows, so a package without rows agrees with an empty
        // table.
        EXPECT_EQ(std::max(n, 0L), stored);
        std::string sort;
        for (const auto& k : maintenance::findTable(p.table)->primaryKey)
            sort += (sort.empty() ? "" : ", ") + k + " A";
        // The member's line order and the order of the retrieve need not agree. Sorting both by
        // the primary key makes row r the same record on both sides.
        for (auto* ds : {&fromPackage, &fromDb}) {
            ASSERT_EQ(ds->setSort(sort), 1);
            ds->sort();
        }
        // Both counts bound the loop: the check of the counts does not stop the test, and a
        // mismatch must not read past the shorter side. Values pass when they are the same or
        // print alike.
        for (long r = 1; r <= stored && r <= n; ++r)
            for (int c = 1; c <= fromDb.columnCount(); ++c)
                EXPECT_TRUE(fromPackage.getItem(r, c).same(fromDb.getItem(r, c)) ||
                            fromPackage.getItem(r, c).toString() == fromDb.getItem(r, c).toString())
                    << "row " << r << " column " << c;
    }
}

// ---- choosing a package

TEST_F(SystImportTest, ChoosingAPackageSetsTheButtonAndTheDataObject) {
    auto& w = openWindow();
    // Until an entry is selected there is no expected file name, so neither picking a file nor
    // importing is offered.
    EXPECT_FALSE(w.cb_1.enabled());
    EXPECT_FALSE(w.cb_dr.enabled());
    EXPECT_FALSE(w.sle_2.visible());
    ASSERT_EQ(w.ddlb_1.totalItems(), 6);
    for (int i = 1; i <= 6; ++i) {
        w.ddlb_1.userSelect(i);
        // The list counts from 1 and the package table from 0, so entry 1 is codePackages()[0].
        const auto& p = codePackages()[static_cast<size_t>(i - 1)];
        EXPECT_TRUE(w.cb_1.enabled());
        EXPECT_EQ(w.cb_1.text(), std::string("请选择导入文件(文件名：") + p.fileName + ")");
        EXPECT_EQ(w.dw_1.dataObject(), p.dataObject);
        EXPECT_EQ(w.dw_1.rowCount(), 0);
        EXPECT_EQ(w.expectedFile(), p.fileName);
    }
}

// ---- the name check

TEST_F(SystImportTest, NameCheck) {
    TempDir dir;
    const auto& ztfl = codePackages()[0];
    // Every file here gets the same valid content, so a refusal can come only from the name. Case
    // does not matter, but a further ending or another extension does.
    struct Case {
        const char* fileName;
        bool accepted;
    } cases[] = {{"ztflb.zip", true},  {"ZTFLB.ZIP", true},      {"Ztflb.zip", true},
                 {"xkflb.zip", false}, {"ztflb.zip.bak", false}, {"ztflb.arj", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileName);
        auto& w = openWindow();
        std::string path = dir.path() + c.fileName;
        writeZip(path, {{"ztflb.txt", gbkLines(sampleRows(ztfl))}});
        if (!c.accepted)
            ui.expectMessage(kInfo, "所选文件非所要的代码文件，请重新选择！", 1, Icon::Exclamation);
        choose(w, 1, path);
        EXPECT_EQ(w.sle_1.text(), path);
        EXPECT_EQ(w.st_currpath.text(), dir.path());
        EXPECT_EQ(w.cb_dr.enabled(), c.accepted);
        EXPECT_EQ(w.unpackMark(), c.accepted ? "S" : "");
        EXPECT_FALSE(exists(dir.path() + "ztflb.txt"));
        // A refused name leaves no staging folder, which shows that the check comes before any
        // unpacking.
        EXPECT_EQ(!w.stagingFolder().empty(), c.accepted);
        fs::remove(path);
        w.closeWindow();
    }
}

// The package may lie in any folder; only its member is taken out, into a private folder of
// the program's, and nothing beside the package changes.
TEST_F(SystImportTest, OnlyTheMemberIsTakenOutAndNeverBesideThePackage) {
    auto& w = openWindow();
    std::string codes = folder.dir("代码 文件");
    std::string zip = codes + "XKFLB.ZIP";
    // The member lies in a subfolder and is spelled in capitals, yet it is found and lands
    // directly in the staging folder as xkflb.txt. The other entry is left in the package.
    writeZip(zip, {{"sub/XKFLB.TXT", gbkLines(sampleRows(codePackages()[1]))}, {"readme.txt", "x"}});
    // A file of the member's own name beside the package must be neither overwritten nor imported
    // in its place.
    writeFile(codes + "xkflb.txt", "stale");
    choose(w, 2, zip);
    EXPECT_EQ(w.unpackMark(), "S");
    EXPECT_EQ(rt::files::listFiles(codes), (std::vector<std::string>{"xkflb.txt", "XKFLB.ZIP"}));
    EXPECT_EQ(readFile(codes + "xkflb.txt"), "stale");
    ASSERT_FALSE(w.stagingFolder().empty());
    EXPECT_EQ(rt::files::listFiles(w.stagingFolder()), (std::vector<std::string>{"xkflb.txt"}));
    EXPECT_EQ(readFile(w.stagingFolder() + "/xkflb.txt"), gbkLines(sampleRows(codePackages()[1])));
    EXPECT_FALSE(exists(folder.path() + "xkflb.txt"));
    importConfirmed(w, kSuccess);
    // Two rows are those of the staged member; the single word of the stale file would not give
    // them.
    EXPECT_EQ(w.dw_1.rowCount(), 2);
}

// While a package with large entries beside its member unpacks, the program's private folder
// never holds more than the member.
TEST_F(SystImportTest, TheTemporaryFolderHoldsOnlyTheMemberAtItsPeak) {
    TempDir dir;
    const std::string staging = rt::files::privateFolder();
    // Each of these entries is 4 MiB, far above the 64 KiB limit checked below, so unpacking
    // either one even for a moment can show in the peak. One stands before the member and one
    // after it.
    const std::string zeros(4 << 20, '\0');
    const std::string zip = dir.path() + "xkflb.zip";
    writeZip(zip,
             {{"z1.bin", zeros}, {"xkflb.txt", gbkLines(sampleRows(codePackages()[1]))}, {"z2.bin", zeros}});
    auto& w = openWindow();
    std::atomic<bool> done{false};
    std::atomic<long long> peak{0};
    std::thread watch([&] {
        while (!done) {
            long long n = 0;
            std::error_code ec;
            // Files come and go while the folder is walked. The error_code forms end the walk or
            // skip a size instead of throwing, since an exception leaving this thread would end
            // the whole program.
            for (auto it = fs::recursive_directory_iterator(staging, ec);
                 !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
                std::error_code e2;
                if (it->is_regular_file(e2)) n += static_cast<long long>(it->file_size(e2));
            }
            // Only this thread writes the peak, so the separate load and store cannot lose a
            // value.
            peak = std::max(peak.load(), n);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    choose(w, 2, zip);
    // The watcher is stopped and joined before the checks, so the peak is final when it is read.
    done = true;
    watch.join();
    EXPECT_EQ(w.unpackMark(), "S");
    // Finding the prefix at position 0 means that the staging folder lies inside the program's
    // private folder.
    EXPECT_EQ(w.stagingFolder().rfind(staging, 0), 0u) << w.stagingFolder();
    EXPECT_LT(peak.load(), 64 * 1024);
    EXPECT_EQ(rt::files::listFiles(dir.path()), (std::vector<std::string>{"xkflb.zip"}));
}

// A package that cannot be taken apart, lacks its member or holds an unsafe name is refused
// and its folder stays as it was.
TEST_F(SystImportTest, UnpackFailures) {
    TempDir dir;
    const auto& ztfl = codePackages()[0];
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> members;
        // Matters only when `members` is empty: true writes a file that is no archive, false
        // leaves the path without a file. So the last two cases differ in this flag alone.
        bool file = true;
    } cases[] = {{"no member", {{"other.txt", "a"}}},
                 {"unsafe name", {{"ztflb.txt", gbkLines(sampleRows(ztfl))}, {"../evil.txt", "x"}}},
                 {"the member twice", {{"a/ztflb.txt", gbkLines(sampleRows(ztfl))}, {"b/ZTFLB.TXT", "x"}}},
                 {"not a zip", {}, true},
                 {"missing file", {}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto& w = openWindow();
        std::string zip = dir.path() + "ztflb.zip";
        if (!c.members.empty())
            writeZip(zip, c.members);
        else if (c.file)
            writeFile(zip, "this is no archive");
        // The reason differs from case to case, so any message is accepted here, and its fixed
        // first line is checked afterwards.
        ui.expectAnyMessage();
        choose(w, 1, zip);
        // The failure, and on its next line the reason.
        ASSERT_FALSE(ui.messages().empty());
        EXPECT_EQ(ui.messages().back().text.rfind("文件未被成功解包！\n", 0), 0u)
            << ui.messages().back().text;
        // Text longer than the fixed first line proves that some reason follows it.
        EXPECT_GT(ui.messages().back().text.size(), std::string("文件未被成功解包！\n").size());
        EXPECT_EQ(w.unpackMark(), "");
        EXPECT_FALSE(w.cb_dr.enabled());
        EXPECT_FALSE(exists(dir.path() + "ztflb.txt"));
        // The path ends in a separator, so the first parent_path only strips that and the second
        // goes up a level, to where "../evil.txt" would land if it were unpacked beside the
        // package.
        EXPECT_FALSE(exists(fs::path(dir.path()).parent_path().parent_path() / "evil.txt"));
        fs::remove(zip);
        w.closeWindow();
    }
}

// ---- the refusals of the import

TEST_F(SystImportTest, ImportRefusals) {
    TempDir dir;
    const auto& ztfl = codePackages()[0];
    const long before = count("cdxx_ztfl");
    auto& w = openWindow();
    w.ddlb_1.userSelect(1);

    // No file picked: the dialog cancelled.
    ui.expectFileOpen(std::nullopt);
    w.cb_1.userClick();
    EXPECT_EQ(w.sle_1.text(), "");
    EXPECT_EQ(w.st_currpath.text(), "");
    ui.expectMessage(kInfo, "请先选择导入文件", 1, Icon::Exclamation);
    // The handler is called directly, so its own check is tested whatever state the button is in.
    rt::ui::runScript([&] { w.cb_dr_clicked(); });

    // A refused file after an accepted one: the mark is gone.
    std::string zip = package(dir.path(), ztfl, sampleRows(ztfl));
    choose(w, 1, zip);
    ASSERT_TRUE(w.cb_dr.enabled());
    ui.expectMessage(kInfo, "所选文件非所要的代码文件，请重新选择！", 1, Icon::Exclamation);
    // No file of this name exists in the folder; the refusal needs only the name.
    ui.expectFileOpen(dir.path() + "xkflb.zip");
    w.cb_1.userClick();
    ui.expectMessage(kInfo, "文件未被成功解包，不能进行导入操作", 1, Icon::Exclamation);
    rt::ui::runScript([&] { w.cb_dr_clicked(); });

    // Accepted again, but the question answered with Cancel.
    choose(w, 1, zip);
    // Answer 2 is Cancel. It comes before anything is read, so dw_1 stays empty.
    ui.expectMessage("系统提示信息", kConfirm, 2, Icon::Exclamation, Buttons::OkCancel);
    w.cb_dr.userClick();
    EXPECT_EQ(w.dw_1.rowCount(), 0);

    // The member gone, then with a value too long for its column, a short row, an extra column:
    // the failure and its reason. An empty member imports nothing, without a message.
    struct Refused {
        const char* content;
        const char* reason;
    };
    for (const Refused& c :
         {Refused{"", "无法打开文件"}, Refused{"\r\n\r\n", nullptr},
          Refused{"\xd5\xe2\tname\t0\t1\t\r\n",
                  "文件 ztflb.txt 第 1 行“代码”的值“AAAAAAAAAAAAA这”不符合要求：最多 12 个字节"},
          Refused{"A\tname\t0\t1\t\r\n\r\nB\tname\t0\t1\r\n", "文件 ztflb.txt 第 3 行有 4 个字段，应为 5 个"},
          Refused{"A\tname\t0\t1\t\t\r\n", "文件 ztflb.txt 第 1 行有 6 个字段，应为 5 个"}}) {
        SCOPED_TRACE(c.reason ? c.reason : "empty");
        // The package is unpacked anew each time, because the case before removed or overwrote the
        // staged member.
        choose(w, 1, zip);
        // The member is changed after a good unpack, so the mark is set and the failure has to
        // come from the import's own reading.
        std::string m = w.stagingFolder() + "/ztflb.txt";
        std::string content = c.content;
        // Empty content stands for a missing member. The leading byte D5 singles out the case that
        // gets the long prefix.
        if (content.empty())
            fs::remove(m);
        else
            writeFile(m, content.rfind("\xd5", 0) == 0 ? std::string(13, 'A') + content : content);
        importConfirmed(w, c.reason ? kFailure : nullptr, c.reason);
        EXPECT_EQ(w.dw_1.rowCount(), 0);
    }
    // Checked once at the end: a replacement by any of the refused imports above would show here.
    EXPECT_EQ(count("cdxx_ztfl"), before);
}

// A package chosen anew after an unpack does not import the other package's folder.
TEST_F(SystImportTest, ChoosingAnotherPackageClearsTheMark) {
    TempDir dir;
    auto& w = openWindow();
    choose(w, 1, package(dir.path(), codePackages()[0], sampleRows(codePackages()[0])));
    package(dir.path(), codePackages()[1], sampleRows(codePackages()[1]));
    // A good package and a good member of the second entry lie in the same folder, so an import
    // that fell back on that folder would find rows and change the table.
    writeFile(dir.path() + "xkflb.txt", gbkLines(sampleRows(codePackages()[1])));
    w.ddlb_1.userSelect(2);
    EXPECT_EQ(w.unpackMark(), "");
    EXPECT_EQ(w.dw_1.rowCount(), 0);
    // The button stays enabled after the new selection, so an ordinary click reaches the handler,
    // and the missing mark is what stops the import.
    EXPECT_TRUE(w.cb_dr.enabled());
    const long before = count("cdxx_xkfl");
    ui.expectMessage(kInfo, "文件未被成功解包，不能进行导入操作", 1, Icon::Exclamation);
    w.cb_dr.userClick();
    EXPECT_EQ(count("cdxx_xkfl"), before);
}

// ---- imports

// Each package replaces exactly the rows of its table, and an import can be repeated.
TEST_F(SystImportTest, EachPackageReplacesItsTable) {
    TempDir dir;
    for (int i = 1; i <= 6; ++i) {
        const auto& p = codePackages()[static_cast<size_t>(i - 1)];
        SCOPED_TRACE(p.fileName);
        // Emptied first, so the rows found later can come only from the two imports.
        exec(std::string("DELETE FROM ") + p.table);
        auto& w = openWindow();
        choose(w, i, package(dir.path(), p, sampleRows(p, 1)));
        importConfirmed(w, kSuccess);
        EXPECT_EQ(w.dw_1.rowCount(), 2);
        EXPECT_FALSE(w.sle_2.visible());
        EXPECT_EQ(ui.pointer(), rt::ui::Pointer::Arrow);

        // The second import uses the same window with rows 3 and 4. Exactly these two must remain:
        // rows 1 and 2 showing up as well would mean that the import adds instead of replacing.
        choose(w, i, package(dir.path(), p, sampleRows(p, 3)));
        importConfirmed(w, kSuccess);
        auto stored = rows(selectAll(p));
        auto expected = sampleRows(p, 3);
        ASSERT_EQ(stored.size(), 2u);
        for (size_t r = 0; r < 2; ++r) {
            std::string line = expected[r];
            // Empty values are stored as nulls.
            std::string shown;
            // Rebuilds the line with "<null>" for each empty field: "a", empty, "b" becomes "a",
            // "<null>", "b". `start` is 0 only at the first field, so it also decides about the
            // tab in front. A trailing tab yields one more empty field before the loop ends.
            size_t start = 0;
            for (;;) {
                size_t tab = line.find('\t', start);
                std::string v =
                    line.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
                shown += (start ? "\t" : "") + (v.empty() ? std::string("<null>") : v);
                if (tab == std::string::npos) break;
                start = tab + 1;
            }
            EXPECT_EQ(stored[r], shown);
        }
        w.closeWindow();
    }
}

// An update that fails (two rows with one code) leaves exactly the former rows.
TEST_F(SystImportTest, FailedUpdateKeepsTheFormerRows) {
    TempDir dir;
    const auto& p = codePackages()[1];
    const auto before = rows(selectAll(p));
    // With an empty table the comparison below would hold even if the rollback failed.
    ASSERT_FALSE(before.empty());
    auto& w = openWindow();
    choose(w, 2,
           package(dir.path(), p, {"999\t新学科\t0\t1\t", "998\t另一学科\t0\t1\t", "999\t重复\t0\t1\t"}));
    // The third row repeats code 999 of the first, so the update fails although its other rows are
    // good.
    importConfirmed(w, kFailure, "与已有的记录重复");
    EXPECT_EQ(rows(selectAll(p)), before);
    // With no transaction left open, the former rows seen above are the settled state and not a
    // view of unfinished work.
    EXPECT_FALSE(sqlca().inTransaction());
    EXPECT_FALSE(w.sle_2.visible());
}

// A new installation brought up through the window with the six shipped packages.
TEST_F(SystImportTest, NewInstallationFromTheShippedPackages) {
    std::string codes = folder.dir("codes");
    for (const auto& p : codePackages()) {
        fs::copy_file(shippedPackage(p.fileName), codes + p.fileName);
        // The test installation already has its starter rows; they are removed so that the window
        // has to supply them.
        exec(std::string("DELETE FROM ") + p.table);
    }
    auto& w = openWindow();
    for (int i = 1; i <= 6; ++i) {
        const auto& p = codePackages()[static_cast<size_t>(i - 1)];
        SCOPED_TRACE(p.fileName);
        choose(w, i, codes + p.fileName);
        // A shipped member may be empty. Its import then shows no message after the question and
        // leaves the table without rows, so the expectation follows the length of the staged file.
        const bool hasRows =
            rt::files::fileLength(w.stagingFolder() + "/" + maintenance::memberName(p.fileName)) > 0;
        importConfirmed(w, hasRows ? kSuccess : nullptr);
        EXPECT_EQ(count(p.table) > 0, hasRows);
    }
    rt::dw::DataStore xkfl1("d_cdxx_xkfl1");
    xkfl1.setTransObject(sqlca());
    ASSERT_GT(xkfl1.retrieve(), 10);
    EXPECT_EQ(xkfl1.getItemString(1, "xxdm").toString(), "110");
    EXPECT_EQ(xkfl1.getItemString(1, "xxmc").toString(), "数学");
    // The retrieve is expected to give the rows with xxjb = 1 and no others, so the imported
    // levels have to be right as well as the codes.
    EXPECT_EQ(xkfl1.rowCount(), count("cdxx_xkfl", "xxjb = 1"));
}

// ---- a program killed inside the replacement

const char* kKillFolder = "VORN_CODE_KILL_FOLDER";
// Both settings reach the child through its environment. In an ordinary run of all tests they are
// not set, and the child test skips itself.
const char* kKillAt = "VORN_CODE_KILL_AT";

// Killed after the old rows are deleted, or after the new ones are written, the table holds
// exactly its old rows when the program comes back.
TEST_F(SystImportTest, KilledInsideTheReplacementLeavesTheOldRows) {
    const auto& p = codePackages()[1];
    package(folder.path(), p, {"999\t新学科\t0\t1\t", "998\t另一学科\t0\t1\t"});
    const auto before = rows(selectAll(p));
    ASSERT_FALSE(before.empty());
    for (const char* at : {"start", "end"}) {
        SCOPED_TRACE(at);
        // The parent lets go of the database first, so that the child alone has it open while it
        // is killed.
        rt::app().sqlca.disconnect();
        TempDir log;
        // The child is this same test program, started again with a filter that picks the one
        // test.
        const std::string self = fs::read_symlink("/proc/self/exe").string();
        const std::string cmd = std::string(kKillFolder) + "='" + folder.path() + "' " + kKillAt + "=" + at +
                                " '" + self + "' --gtest_filter=CodeTableKillChild.ReplacesUntilKilled >'" +
                                log.path() + "child.log' 2>&1";
        const int status = std::system(cmd.c_str());
        // The command runs through a shell. If the shell is replaced by the child, the status
        // shows the signal itself; if it waits for the child, it exits with 128 + 9 = 137.
        EXPECT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGKILL))
            << "the child was not killed: " << status << "\n"
            << readFile(log.path() + "child.log");
        // Connecting again is the moment the program comes back: what the killed child left
        // unfinished must be undone by the time the rows are read.
        ASSERT_EQ(rt::app().sqlca.connect(), 0) << rt::app().sqlca.SQLErrText;
        EXPECT_EQ(rows(selectAll(p)), before);
        EXPECT_EQ(rows("PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    }
}

// Run by the test above in a program of its own: imports the package, killed inside the update.
TEST(CodeTableKillChild, ReplacesUntilKilled) {
    const char* dir = std::getenv(kKillFolder);
    if (!dir) GTEST_SKIP() << "run by KilledInsideTheReplacementLeavesTheOldRows";
    // Any value but "end", or none, means the kill at the start of the update.
    const bool atEnd = std::string(std::getenv(kKillAt) ? std::getenv(kKillAt) : "") == "end";
    // gtest calls neither SetUp nor TearDown for an object made by hand; run does the work.
    // TestBody needs a body only because it is pure virtual in the base.
    struct Child : SystImportTest {
        void TestBody() override {}
        void run(const std::string& existing, bool atEnd) {
            auto& a = rt::app();
            // The child has to work on the parent's installation, so both folders are pointed
            // there before the connection is opened.
            a.sqlca.disconnect();
            a.appFolder = existing;
            a.sqlca.baseFolder = existing;
            ASSERT_EQ(a.sqlca.connect(), 0);
            auto& w = openWindow();
            choose(w, 2, existing + "xkflb.zip");
            ASSERT_EQ(w.unpackMark(), "S");
            // SIGKILL cannot be caught, so no destructor and no rollback runs in the child. The
            // two hooks place it at either end of the update.
            if (atEnd)
                w.dw_1.updateEnd = [](long, long, long) { std::raise(SIGKILL); };
            else
                w.dw_1.updateStart = [] {
                    std::raise(SIGKILL);
                    return 0;
                };
            ui.expectMessage("系统提示信息", kConfirm, 1);
            click(w.cb_dr);
        }
    } child;
    child.run(dir, atEnd);
    // Reached only when the process survived, also after a failed ASSERT in run, which leaves only
    // that function. The child then exits normally, and the parent reports it with the log.
    FAIL() << "the replacement was not killed";
}

}  // namespace
}  // namespace maint2
