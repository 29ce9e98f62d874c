#include "statistics/w_tjbb_sb1.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "runtime/formats/archive.h"
#include "runtime/ini.h"
#include "statistics/w_tjbb.h"
#include "statistics/w_tjbb_sb.h"
#include "tests/statistics/upload_fixture.h"

namespace fs = std::filesystem;

namespace uploadtest {
namespace {

using rt::Value;

const char* kRead = R"(import sys, dbfread
d = dbfread.DBF(sys.argv[1], encoding='gbk', char_decode_errors='strict')
recs = list(d)
print(len(recs))
print(' '.join(f.name for f in d.fields))
if recs: print('|'.join(str(v) for v in list(recs[0].values())[:4]))
)";

class Upload : public UploadTest {
protected:
    Upload() {
        exec(
            "INSERT INTO vorn_report_result (xh, year, bh, tjtj, xmmc, hj, glbmdm) "
            "SELECT xh, '2024', bh, tjtj, xmmc, 3, 'A01' FROM vorn_report WHERE zbtx = '1'");
        rt::ini::setProfileString(folder.iniFile(), "TjReport", "Year", "2024");
        fs::create_directories(folder.file("out"));
    }
    statistics::w_tjbb& report() { return open<statistics::w_tjbb>("w_tjbb"); }
    void typeFolder(rt::ui::SingleLineEdit& e, const std::string& text) {
        rt::ui::runScript([&] { e.userType(text); });
    }
};

// The checks come first and write nothing.
TEST_F(Upload, RefusedFoldersWriteNothing) {
    report();
    auto& w = open<statistics::w_tjbb_sb>("w_tjbb_sb", Value("w_tjbb"));
    EXPECT_EQ(w.st_tjbb.text(), "TJBBA01.DBF");
    struct Case {
        std::string typed, message;
    } cases[] = {
        {"", "请确定生成上报文件位置!"},
        {folder.file("missing"), "非法路径!"},
        {"没有的目录", "非法路径!"},  // relative: below the application folder
    };
    for (const Case& c : cases) {
        typeFolder(w.sle_dir, c.typed);
        ui.expectMessage("错误", c.message);
        click(w.cb_ok);
        EXPECT_FALSE(rt::ui::find("w_save_prompt"));
    }
    EXPECT_TRUE(fs::is_empty(folder.file("out")));
}

TEST_F(Upload, WritesTheYearsTableAsDbase) {
    auto& r = report();
    auto& w = open<statistics::w_tjbb_sb>("w_tjbb_sb", Value("w_tjbb"));
    typeFolder(w.sle_dir, "  " + folder.file("out"));
    ui.expectMessage("提示", "生成上报数据库完成!\n文件：" + folder.file("out/TJBBA01.DBF"), 1,
                     rt::ui::Icon::Information);
    click(w.cb_ok);
    EXPECT_EQ(w.sle_dir.text(), folder.file("out") + "/");
    EXPECT_FALSE(rt::ui::find("w_save_prompt"));
    const std::string file = folder.file("out/TJBBA01.DBF");
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(r.dw_3.rowCount(), 165);
    if (!havePython("dbfread")) GTEST_SKIP() << "python3-dbfread missing";
    const std::string read = python(kRead, {file});
    EXPECT_EQ(read.substr(0, read.find('\n')), "165");
    EXPECT_NE(
        read.find("xh bh xmmc hj dlkyjg dzyx qy kyzzqy yljg qt year glbmdm\n1|CJB01|成果总数（项）|3.0"),
        std::string::npos)
        << read;

    // A second press replaces the file with what the year holds now.
    exec("DELETE FROM vorn_report_result WHERE xh > 1");
    ui.expectMessage("提示", "生成上报数据库完成!\n文件：" + folder.file("out/TJBBA01.DBF"), 1,
                     rt::ui::Icon::Information);
    click(w.cb_ok);
    const std::string again = python(kRead, {file});
    EXPECT_EQ(again.substr(0, again.find('\n')), "1");
}

TEST_F(Upload, NoCodeNamesTheFileWithoutOneAndAClosedReportIsRefused) {
    exec("UPDATE gljg SET unit_code = '.'");
    auto& r = report();
    auto& w = open<statistics::w_tjbb_sb>("w_tjbb_sb", Value("w_tjbb"));
    EXPECT_EQ(w.st_tjbb.text(), "TJBB.DBF");
    rt::ui::runScript([&] { r.closeWindow(); });
    typeFolder(w.sle_dir, folder.file("out"));
    ui.expectMessage("错误", "年度统计窗口已关闭，不能生成上报文件！请先打开年度统计。");
    click(w.cb_ok);
    EXPECT_TRUE(fs::is_empty(folder.file("out")));
}

class EarlierUpload : public Upload {
protected:
    EarlierUpload() {
        exec(
            "INSERT INTO vorn (item_4, item_dqdm, item_cglb, item_3, item_9) "
            "VALUES ('2024000001', 'A01', '1', '水稻新品种选育', '省农科院'), "
            "('2023000001', 'A01', '1', '上一年度', '省农科院')");
        exec(
            "INSERT INTO cgwcr (item_4, item_dqdm, item_187, item_180) VALUES ('2024000001', 'A01', 1, "
            "'张三')");
    }
};

TEST_F(EarlierUpload, FolderNameOfAtMostTenBytes) {
    report();
    auto& w = open<statistics::w_tjbb_sb1>("w_tjbb_sb1");
    EXPECT_EQ(w.sle_dir.text(), folder.path() + "vazaz/");
    for (const char* name : {"abcdefghijk", "科技成果文件"}) fs::create_directories(folder.file(name));
    struct Case {
        std::string typed, message;
    } cases[] = {
        {folder.file("abcdefghijk"), "生成上报文件位置的子目录名总长度不得大于10个字符!"},
        {folder.file("科技成果文件"), "生成上报文件位置的子目录名总长度不得大于10个字符!"},
        {folder.file("abcdefghijklmn"), "非法路径!"},  // the folder test comes first
    };
    for (const Case& c : cases) {
        typeFolder(w.sle_dir, c.typed);
        ui.expectMessage("错误", c.message);
        click(w.cb_ok);
    }
}

TEST_F(EarlierUpload, FiveFilesPackedIntoTheArchive) {
    // An abstract longer than a character field: the record table has a memo file.
    exec("UPDATE vorn SET item_13_1 = replace(hex(zeroblob(100)), '00', '选育')");
    report();
    auto& w = open<statistics::w_tjbb_sb1>("w_tjbb_sb1");
    EXPECT_EQ(w.st_arj.text(), "TJBBA01.ARJ");
    EXPECT_EQ(w.st_wcr.text(), "SWCRA01.DBF");
    const std::string out = folder.file("科技");  // 4 bytes
    fs::create_directories(out);
    folder.write("科技/sother.dbf", "x");
    folder.write("科技/keep.txt", "x");
    typeFolder(w.sle_dir, out);
    ui.expectMessage("提示", "打包完成!\n文件：" + out + "/TJBBA01.ARJ", 1, rt::ui::Icon::Information);
    click(w.cb_ok);
    const std::string archive = out + "/TJBBA01.ARJ";
    ASSERT_TRUE(fs::exists(archive));
    std::vector<std::string> names;
    for (const auto& m : rt::formats::listMembers(archive)) names.push_back(rt::formats::bareName(m.name));
    std::sort(names.begin(), names.end());
    // The record table goes with its memo file.
    EXPECT_EQ(names, (std::vector<std::string>{"SHZDWA01.DBF", "SJDWYA01.DBF", "STJBBA01.DBF", "SVORNA01.DBF",
                                               "SVORNA01.DBT", "SWCRA01.DBF", "sother.dbf"}));
    // The packed files and their code-page notes are gone, the others stay.
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(out)) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"TJBBA01.ARJ", "keep.txt"}));

    if (!havePython("dbfread")) GTEST_SKIP() << "python3-dbfread missing";
    const std::string back = folder.file("back");
    ASSERT_TRUE(rt::formats::unpack(archive, back).ok);
    const std::string records = python(kRead, {back + "/SVORNA01.DBF"});
    EXPECT_EQ(records.substr(0, records.find('\n')), "1") << records;
    const std::string persons = python(kRead, {back + "/SWCRA01.DBF"});
    EXPECT_NE(persons.find("2024000001|A01|1|张三"), std::string::npos) << persons;
    const std::string table = python(kRead, {back + "/STJBBA01.DBF"});
    EXPECT_EQ(table.substr(0, table.find('\n')), "165");
}

// Of the folder's own tables only regular files of the person's own go into the archive: one
// another account put there, a link or a pipe under such a name stays where it is, unread.
TEST_F(EarlierUpload, OnlyThePersonsOwnTablesOfTheFolderArePacked) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to put a file of another account";
    report();
    auto& w = open<statistics::w_tjbb_sb1>("w_tjbb_sb1");
    const std::string out = folder.file("up");
    fs::create_directories(out);
    folder.write("up/sown.dbf", "own");
    folder.write("up/sother.dbf", "another account's");
    folder.write("up/sown.dbt", "another account's memo");
    folder.write("kept.dbf", "the person's");
    for (const char* f : {"up/sother.dbf", "up/sown.dbt"})
        ASSERT_EQ(::chown(folder.file(f).c_str(), vorn::test::kOtherUid, vorn::test::kOtherUid), 0);
    ASSERT_EQ(::symlink(folder.file("kept.dbf").c_str(), (out + "/slink.dbf").c_str()), 0);
    ASSERT_EQ(::mkfifo((out + "/spipe.dbf").c_str(), 0600), 0);
    typeFolder(w.sle_dir, out);
    ui.expectMessage("提示", "打包完成!\n文件：" + out + "/TJBBA01.ARJ", 1, rt::ui::Icon::Information);
    click(w.cb_ok);
    std::vector<std::string> names;
    for (const auto& m : rt::formats::listMembers(out + "/TJBBA01.ARJ"))
        names.push_back(rt::formats::bareName(m.name));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"SHZDWA01.DBF", "SJDWYA01.DBF", "STJBBA01.DBF", "SVORNA01.DBF",
                                               "SWCRA01.DBF", "sown.dbf"}));
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(out)) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left,
              (std::vector<std::string>{"TJBBA01.ARJ", "slink.dbf", "sother.dbf", "sown.dbt", "spipe.dbf"}));
    EXPECT_EQ(vorn::test::readFile(folder.file("up/sother.dbf")), "another account's");
    EXPECT_EQ(vorn::test::readFile(folder.file("kept.dbf")), "the person's");
}

// A relative folder lies below the application folder.
TEST_F(EarlierUpload, ARelativeFolderIsBelowTheApplicationFolder) {
    report();
    auto& w = open<statistics::w_tjbb_sb1>("w_tjbb_sb1");
    fs::create_directories(rt::app().appFolder + "上报");
    typeFolder(w.sle_dir, "上报");
    ui.expectMessage("提示", "打包完成!\n文件：" + rt::app().appFolder + "上报/TJBBA01.ARJ", 1,
                     rt::ui::Icon::Information);
    click(w.cb_ok);
    EXPECT_TRUE(fs::exists(rt::app().appFolder + "上报/TJBBA01.ARJ"));
    typeFolder(w.sle_dir, "没有的目录");
    ui.expectMessage("错误", "非法路径!");
    click(w.cb_ok);
}

}  // namespace
}  // namespace uploadtest
