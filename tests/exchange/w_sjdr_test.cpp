// The earlier ARJ import: the package rule of each kind, the load of five members with its
// counts, the store with the earlier region rule and derived patents, the same package again,
// and packages and failures that change nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "runtime/ini.h"
#include "runtime/ui/registry.h"
#include "tests/exchange/earlier_fixture.h"
#include "tests/support/files.h"

namespace imp {
namespace {

namespace fs = std::filesystem;
using Rows = std::vector<std::string>;

// The tests share the window that earlier() returns. Dialog answers and messages are queued on ui
// before the click that raises them, so an expectation placed after its click comes too late.
class EarlierImportTest : public EarlierTest {
protected:
    // The kind and code as the chooser leaves them, without opening it.
    void kind(bool unitPackage, const std::string& code) {
        auto& w = earlier();
        w.rb_dw.setChecked(unitPackage);
        // Both radio buttons are set explicitly, so a test can switch kinds on one open window.
        // Only the code field of the chosen kind is written; the other keeps its earlier text.
        w.rb_jg.setChecked(!unitPackage);
        (unitPackage ? w.st_wcdw_ : w.st_jgdm_).setText(code);
    }
    // Fits only a load whose names are not stored yet. When a name is already there, the check
    // opens a list instead of showing this message, as TheSamePackageAgain shows.
    void checkAndStore() {
        ui.expectMessage("提示信息", "请进行存储!!!");
        click(earlier().cb_pc);
        click(earlier().cb_save);
    }
    // Rows count from 1, so 0 means that the number was not found. With duplicate numbers the
    // first row wins.
    long rowOf(const std::string& item4) {
        auto& dw = earlier().dw_1;
        for (long r = 1; r <= dw.rowCount(); ++r)
            if (dw.getItemString(r, "item_4").toString() == item4) return r;
        return 0;
    }
};

TEST_F(EarlierImportTest, AnAgencyPackageThroughTheChooser) {
    registerAgency();
    // The first argument gives the members names coded with B02, the second adds the patents
    // member. It is left out here so that the store has to derive the patent row from the record.
    const std::string path = writeArj("cgsbB02.arj", earlierPackage(true, false));
    chooseKind(false, "B02");
    auto& w = earlier();
    EXPECT_EQ(w.st_jgdm_.text(), "B02");
    pickAndLoadEarlier(path);
    EXPECT_EQ(w.sle_2.text(), "总共导入：3   其中：应用成果：1基础理论：1软科学：1");
    EXPECT_FALSE(w.ib_zlqk_imported);
    // Not yet marked as imported: the reported flag is cleared; a marked record keeps it.
    EXPECT_EQ(w.dw_1.getItemString(rowOf("2024000007"), "item_sjdc").toString(), "0");
    EXPECT_EQ(w.dw_1.getItemString(rowOf("2024000008"), "item_sjdc").toString(), "1");
    // After a load, choosing and loading are locked while the overwrite is open. The store turns
    // this round: cb_1 comes back and cb_save, cb_del and cb_tmfg go off.
    EXPECT_FALSE(w.cb_1.enabled());
    EXPECT_FALSE(w.cb_dr.enabled());
    EXPECT_TRUE(w.cb_tmfg.enabled());
    checkAndStore();

    // Another agency's code: the records go under it, numbered from "000001".
    EXPECT_EQ(rows("SELECT item_4, item_dqdm, item_3, item_sjdr FROM vorn ORDER BY item_4"),
              (Rows{"2024000001\tB02\t高产抗病小麦新品种选育\t1", "2024000002\tB02\t稻瘟病菌致病机理研究\t1",
                    "2024000003\tB02\t县域科技创新政策研究\t1"}));
    // The child rows must follow their record to its new number: two persons under each of the
    // three numbers. A person left under a package number such as 2024000007 would show up as an
    // extra group.
    EXPECT_EQ(
        rows("SELECT item_4, item_dqdm, count(*) FROM cgwcr GROUP BY item_4, item_dqdm ORDER BY item_4"),
        (Rows{"2024000001\tB02\t2", "2024000002\tB02\t2", "2024000003\tB02\t2"}));
    EXPECT_EQ(rows("SELECT item_4, item_170 FROM cgwcdw ORDER BY item_4"),
              (Rows{"2024000001\t市农业科学研究所", "2024000002\t市农业科学研究所",
                    "2024000003\t市科技信息研究所"}));
    EXPECT_EQ(rows("SELECT count(*) FROM jdwyhmd WHERE item_dqdm = 'B02'"), Rows{"3"});
    // No patents member: the record's own patent fields make its patent row.
    EXPECT_EQ(rows("SELECT item_4, item_dqdm, item_no, patent_no, patent_name, patent_st FROM zlqk"),
              Rows{"2024000001\tB02\t1\tZL202410001234.5\t一种小麦育种方法\t2"});
    EXPECT_EQ(rows("SELECT item_51, item_51_1, item_51_3 FROM vorn WHERE item_4 = '2024000001'"),
              Rows{"1\t3\t1"});
    // In SQL, joining text to null gives null. The ifnull covers item_51_1, so a null result can
    // only come from item_51 itself: a record without a patent keeps that field unset.
    EXPECT_EQ(rows("SELECT item_51 || '/' || ifnull(item_51_1, '-') FROM vorn WHERE item_4 = '2024000002'"),
              Rows{"<null>"});
    // The counters of the workspace carry the numbers, by kind.
    EXPECT_EQ(rows("SELECT year, cglb, dqdm, item_4 FROM vorn_dmtj ORDER BY cglb"),
              (Rows{"2024\t1\tB02\t2024000001", "2024\t2\tB02\t2024000003", "2024\t3\tB02\t2024000002"}));
    // The renumbering request was made, and the pass it asks for has run.
    EXPECT_EQ(rt::ini::profileString(rt::app().appFolder + "vorn11.INI", "sjdr", "lauto", ""), "0");
    EXPECT_EQ(w.sle_2.text(), "已存储：3 条成果");
    EXPECT_TRUE(w.cb_1.enabled());
    EXPECT_FALSE(w.cb_save.enabled());
    EXPECT_FALSE(w.cb_del.enabled());
    EXPECT_FALSE(w.cb_tmfg.enabled());
    EXPECT_EQ(w.dw_2.rowCount(), 0);
    // The stored records stay on display in dw_1 while dw_2 is emptied. Rows in dw_1 therefore do
    // not mean that something still waits to be stored; the state of cb_save tells that.
    EXPECT_EQ(w.dw_1.rowCount(), 3);
}

TEST_F(EarlierImportTest, ACompletingUnitsPackageGoesUnderTheChosenCode) {
    registerAgency();
    // This file name carries no code, so the region can only come from the code picked in the
    // chooser.
    const std::string path = writeArj("cgsbqy.arj", earlierPackage(false, true));
    chooseKind(true, "B02");
    auto& w = earlier();
    EXPECT_EQ(w.st_wcdw_.text(), "B02");
    pickAndLoadEarlier(path);
    EXPECT_TRUE(w.ib_zlqk_imported);
    ui.expectMessage("提示信息", "请进行存储!!!");
    // The check runs through cb_pcsc here instead of cb_pc. With no stored names in the way it
    // ends in the same message and opens the store.
    click(w.cb_pcsc);
    click(w.cb_save);
    EXPECT_EQ(rows("SELECT DISTINCT item_dqdm FROM vorn"), Rows{"B02"});
    // The patents member is re-keyed; nothing is derived from the record's fields.
    EXPECT_EQ(rows("SELECT item_4, item_dqdm, patent_no FROM zlqk"),
              Rows{"2024000001\tB02\tZL202410009999.1"});
    // The package's patents leave item_51 at 2 even though one patent row is stored. In the
    // derived case the same record reads 1.
    EXPECT_EQ(rows("SELECT item_51 FROM vorn WHERE item_4 = '2024000001'"), Rows{"2"});
}

TEST_F(EarlierImportTest, TheEarlierRegionRule) {
    struct Case {
        const char* what;
        bool unitPackage, completingUnit;
        const char* code;
        const char* region;
    } cases[] = {
        {"a completing unit's package at an agency", true, false, "B02", "B02"},
        {"a completing unit's package at a completing unit: its code, not '.'", true, true, "U01", "U01"},
        {"the own agency's package keeps the records' regions", false, false, "A01", "B02"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one database, so the tables are emptied first. The counters in vorn_dmtj
        // go as well, because the last check of each case expects numbering to begin again at
        // 2024000001.
        for (const char* t : {"vorn", "cgwcr", "cgwcdw", "jdwyhmd", "zlqk", "vorn_dmtj", "gljg", "xsjg"})
            exec(std::string("DELETE FROM ") + t);
        c.completingUnit ? registerCompletingUnit() : registerAgency();
        Members m = earlierPackage(!c.unitPackage, false);
        // Only the member names change, for example cgwcrB02.txt to cgwcrA01.txt; the lines inside
        // still say B02. That way the expected region B02 can only come from the records and not
        // from the chosen code A01. The replace relies on B02 being in every name, since
        // std::string::replace throws when find returns npos.
        if (!c.unitPackage)
            for (auto& e : m) e.first.replace(e.first.find("B02"), 3, "A01");
        const std::string path = writeArj(c.unitPackage ? "cgsbqy.arj" : "cgsbA01.arj", m);
        kind(c.unitPackage, c.code);
        pickAndLoadEarlier(path);
        checkAndStore();
        // DISTINCT with a single expected row proves that no record went to another region, not
        // merely that one has the right one.
        EXPECT_EQ(rows("SELECT DISTINCT item_dqdm FROM vorn"), Rows{c.region});
        EXPECT_EQ(rows("SELECT DISTINCT item_dqdm FROM cgwcr"), Rows{c.region});
        EXPECT_EQ(rows("SELECT min(item_4) FROM vorn"), Rows{"2024000001"});
    }
}

TEST_F(EarlierImportTest, ThePackageNameFitsTheKind) {
    registerAgency();
    struct Case {
        // The accepted agency case has blanks around the code and other letter case in the file
        // name, so " B02 " must still match CGSBb02.arj. The completing unit's fixed name ignores
        // case too, but the extension must be arj.
        bool unitPackage;
        const char* code;
        const char* file;
        bool accepted;
    } cases[] = {
        {true, "B02", "CgSbQy.ARJ", true},   {true, "B02", "cgsbB02.arj", false},
        {true, "B02", "cgsbqy.zip", false},  {false, " B02 ", "CGSBb02.arj", true},
        {false, "B02", "cgsbqy.arj", false}, {false, "B02", "cgsbB03.arj", false},
    };
    auto& w = earlier();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The content suits the kind in every case, so the file name alone decides between
        // acceptance and refusal.
        const std::string path = writeArj(c.file, earlierPackage(!c.unitPackage, false));
        kind(c.unitPackage, c.code);
        ui.expectFileOpen(path);
        if (!c.accepted) ui.expectMessage("提示信息", "所选文件非上报文件，请重新选择！");
        click(w.cb_1);
        // The window is reused, so a refusal must also clear the mark of an earlier success: the
        // first case leaves "S" and the second, refused, has to bring it back to empty.
        EXPECT_EQ(w.st_drwjjb.text(), c.accepted ? "S" : "");
        EXPECT_EQ(w.sle_1.text(), path);
        // Some names differ only in letter case, such as CgSbQy.ARJ and cgsbqy.arj. On a file
        // system that ignores case they would be the same file.
        fs::remove(path);
    }
    // The kind's code must be chosen first.
    kind(true, "");
    // No file choice is queued, because the missing code is reported before the file dialog would
    // open.
    ui.expectMessage("提示信息", "必须选择单位代码！");
    click(w.cb_1);
}

TEST_F(EarlierImportTest, RefusedPackagesChangeNothing) {
    registerAgency();
    auto without = [](const std::string& drop) {
        Members m = earlierPackage(true, true);
        std::erase_if(m, [&](const auto& e) { return e.first == drop; });
        return m;
    };
    struct Case {
        const char* what;
        bool unitPackage;
        std::string file;
        // Null for "truncated" and "escape": those two are tags, not file names, and the loop
        // builds their packages itself. Calling an empty std::function would throw.
        std::function<Members()> members;
        bool loads;  // unpacked, then refused by the load
        std::string message, reason;
    } cases[] = {
        {"another agency's name", false, "cgsbB03.arj", [] { return earlierPackage(true, true); }, false,
         "所选文件非上报文件，请重新选择！", ""},
        {"a coded name for a completing unit's package", true, "cgsbB02.arj",
         [] { return earlierPackage(true, true); }, false, "所选文件非上报文件，请重新选择！", ""},
        {"a zip package", true, "cgsbqy.zip", [] { return earlierPackage(false, true); }, false,
         "所选文件非上报文件，请重新选择！", ""},
        {"a truncated package", false, "truncated", nullptr, false, "文件未被成功解包！", ""},
        {"a member named ../x.txt", false, "escape", nullptr, false, "文件未被成功解包！", "../x.txt"},
        {"no persons member", false, "cgsbB02.arj", [&] { return without("cgwcrB02.txt"); }, true,
         "数据导入失败!", "cgwcrB02.txt"},
        {"an empty records member", false, "cgsbB02.arj",
         [] {
             Members m = earlierPackage(true, true);
             m[0].second.clear();
             return m;
         },
         true, "数据导入失败!", "vornB02.txt"},
        {"a short line", false, "cgsbB02.arj",
         [] {
             Members m = earlierPackage(true, true);
             // The package holds three records, so this line with only three fields becomes the
             // fourth, which is the line number the message has to name.
             m[0].second += vorn::test::gbkLines({"2024000010\tB02\t1"});
             return m;
         },
         true, "数据导入失败!", "第 4 行"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own folder, so that the listing at the end can be compared with
        // exactly one file, the package.
        const std::string sub = "case" + std::to_string(++n) + "/";
        fs::create_directories(folder->file(sub));
        std::string path;
        if (c.file == "truncated") {
            path = writeArj(sub + "cgsbB02.arj", earlierPackage(true, true));
            const std::string bytes = vorn::test::readFile(path);
            vorn::test::writeFile(path, bytes.substr(0, bytes.size() / 2));
        } else if (c.file == "escape") {
            // arj keeps no "..": the stored name is changed afterwards, its header checksum with it.
            Members m = earlierPackage(true, true);
            m.push_back({"zz_x.txt", "escaped"});
            path = writeArj(sub + "cgsbB02.arj", m);
            // Both names have eight characters, so the new one fits in place and no offset moves.
            // The script finds the header mark before the name, reads the header size s from the
            // two bytes after it, and writes the CRC-32 of those s bytes behind them. With the old
            // checksum the package could be refused as damaged, before its member name mattered.
            const std::string out = vorn::test::python(
                "import sys,zlib,struct\n"
                "p=sys.argv[1]; d=bytearray(open(p,'rb').read())\n"
                "o=b'zz_x.txt\\x00'; i=d.find(o); h=d.rfind(b'\\x60\\xea',0,i)\n"
                "s=struct.unpack_from('<H',d,h+2)[0]; d[i:i+len(o)]=b'../x.txt\\x00'\n"
                "struct.pack_into('<I',d,h+4+s,zlib.crc32(bytes(d[h+4:h+4+s]))&0xffffffff)\n"
                "open(p,'wb').write(d); print('ok')\n",
                {path});
            ASSERT_NE(out.find("ok"), std::string::npos) << out;
        } else {
            path = writeArj(sub + c.file, c.members());
        }
        // The database is compared as file bytes, so the connection is closed before each reading
        // and opened again afterwards. Even a change that the queries of these tests would not
        // notice makes the case fail.
        rt::app().sqlca.disconnect();
        const std::string before = dbBytes();
        ASSERT_EQ(rt::app().sqlca.connect(), 0);
        auto& w = earlier();
        kind(c.unitPackage, "B02");
        ui.expectFileOpen(path);
        // The message may come from cb_1 or, for packages that unpack, from cb_dr. It is accepted
        // unseen here and its text is compared further down.
        ui.expectAnyMessage();
        click(w.cb_1);
        if (c.loads) {
            EXPECT_TRUE(w.cb_dr.enabled());
            click(w.cb_dr);
            EXPECT_TRUE(w.cb_1.enabled());
            EXPECT_EQ(w.dw_1.rowCount() + w.dw_2.rowCount() + w.dw_3.rowCount() + w.dw_5.rowCount(), 0);
        } else {
            EXPECT_EQ(w.st_drwjjb.text(), "");
        }
        EXPECT_FALSE(w.cb_save.enabled());
        ASSERT_NE(ui.lastMessage(), nullptr);
        const std::string shown = ui.lastMessage()->text;
        // The first line of the message is fixed and the details follow it. Without a line break
        // find returns npos, and substr then keeps the whole text.
        EXPECT_EQ(shown.substr(0, shown.find('\n')), c.message) << shown;
        if (!c.reason.empty()) EXPECT_NE(shown.find(c.reason), std::string::npos) << shown;
        rt::app().sqlca.disconnect();
        EXPECT_EQ(dbBytes(), before);
        ASSERT_EQ(rt::app().sqlca.connect(), 0);
        // Nothing was written beside the package, nor above it.
        std::vector<std::string> beside;
        for (const auto& e : fs::directory_iterator(folder->file(sub))) beside.push_back(e.path().filename());
        EXPECT_EQ(beside, Rows{fs::path(path).filename().string()});
        EXPECT_FALSE(fs::exists(folder->file("x.txt")));
    }
}

TEST_F(EarlierImportTest, TheSamePackageAgain) {
    registerAgency();
    const std::string path = writeArj("cgsbB02.arj", earlierPackage(true, true));
    auto& w = earlier();
    kind(false, "B02");
    pickAndLoadEarlier(path);
    checkAndStore();
    // A stored record of the same name in another data year stays.
    exec(
        "INSERT INTO vorn (item_4, item_dqdm, item_3, item_cglb) VALUES ('2023000005', 'C03', "
        "'高产抗病小麦新品种选育', '1')");

    // The step-by-step check stops at the first stored name, given whole to the list.
    pickAndLoadEarlier(path);
    click(w.cb_pc);
    // The list stands beside the import, which takes clicks meanwhile.
    rt::ui::Window* list = rt::ui::find("w_vorn_pc1");
    ASSERT_NE(list, nullptr);
    // The pointer form of any_cast returns null for another type instead of throwing, so a wrong
    // parameter shows as a readable mismatch.
    const auto* bare = std::any_cast<std::string>(&list->powerObjectParm());
    EXPECT_EQ(bare ? *bare : "<not a bare name>", w.dw_1.getItemString(w.dw_1.getRow(), "item_3").toString());
    EXPECT_GE(list->control<rt::ui::DataWindowControl>("dw_1").rowCount(), 1);
    EXPECT_FALSE(w.cb_save.enabled());
    EXPECT_TRUE(w.cb_del.enabled());

    // The overwrite replaces only that year's copies, then stores.
    click(w.cb_tmfg);
    // The new copies get 2024000001 to 2024000003 again, so the old ones were gone before the
    // numbers were given. The 2023 record has the same name as one of them but stays.
    EXPECT_EQ(rows("SELECT item_4, item_dqdm, item_3 FROM vorn ORDER BY item_4"),
              (Rows{"2023000005\tC03\t高产抗病小麦新品种选育", "2024000001\tB02\t高产抗病小麦新品种选育",
                    "2024000002\tB02\t稻瘟病菌致病机理研究", "2024000003\tB02\t县域科技创新政策研究"}));
    // Three records with two persons each. Child rows left over from the replaced copies would
    // make it twelve.
    EXPECT_EQ(rows("SELECT count(*) FROM cgwcr"), Rows{"6"});
    EXPECT_EQ(rows("SELECT count(*) FROM zlqk"), Rows{"1"});
    EXPECT_TRUE(w.cb_1.enabled());
}

TEST_F(EarlierImportTest, AFailureDuringTheStoreChangesNothing) {
    registerAgency();
    const std::string path = writeArj("cgsbB02.arj", earlierPackage(true, false));
    auto& w = earlier();
    kind(false, "B02");
    pickAndLoadEarlier(path);
    checkAndStore();
    // The trigger refuses new persons but not deletions, so the overwrite gets past removing the
    // old copies before it fails. It is created before the bytes are read, because it is itself
    // part of the database file.
    exec(
        "CREATE TRIGGER no_persons BEFORE INSERT ON cgwcr BEGIN SELECT RAISE(ABORT, 'persons refused'); END");
    rt::app().sqlca.disconnect();
    const std::string before = dbBytes();
    ASSERT_EQ(rt::app().sqlca.connect(), 0);

    // The overwrite's deletions go back with the store.
    pickAndLoadEarlier(path);
    ui.expectAnyMessage();
    click(w.cb_tmfg);
    ASSERT_NE(ui.lastMessage(), nullptr);
    const std::string shown = ui.lastMessage()->text;
    EXPECT_EQ(shown.substr(0, shown.find('\n')), "数据导入失败!");
    EXPECT_NE(shown.find("persons refused"), std::string::npos) << shown;
    // Unlike a successful store, which leaves its records on display, a failed one empties dw_1,
    // and the package has to be chosen and loaded again.
    EXPECT_EQ(w.dw_1.rowCount(), 0);
    EXPECT_TRUE(w.cb_1.enabled());
    EXPECT_FALSE(w.cb_save.enabled());
    rt::app().sqlca.disconnect();
    EXPECT_EQ(dbBytes(), before);
}

TEST_F(EarlierImportTest, TheLeftoverDialogOpensAndCloses) {
    auto& d = vorn::test::openWindow<rt::ui::Window>("w_sjdr2");
    // The lookups below name two of the four controls and also check their types; the count
    // catches one added or lost among the others.
    EXPECT_EQ(d.controls().size(), 4u);
    EXPECT_NO_THROW(d.control<rt::ui::StaticText>("st_jgdm"));
    EXPECT_NO_THROW(d.control<rt::ui::RadioButton>("rb_1"));
    EXPECT_EQ(d.closeWindow(), 1);
}

}  // namespace
}  // namespace imp
