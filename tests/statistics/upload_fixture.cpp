#include "tests/statistics/upload_fixture.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "maintenance/database.h"
#include "runtime/gbk.h"
#include "tests/support/db_rows.h"

namespace uploadtest {

Populated::Populated() {
    vorn::test::setDatabaseInitializer([](rt::db::Transaction& t) {
        std::string error;
        ASSERT_TRUE(maintenance::populateDatabase(t, &error)) << error;
    });
}

UploadTest::UploadTest() {
    exec("INSERT INTO gljg (unit_code, unit_level, unit_name) VALUES ('A01', '1', '省科技厅')");
}

void UploadTest::exec(const std::string& sql, const rt::db::Params& p) {
    ASSERT_GE(rt::app().sqlca.execute(sql, p), 0) << sql << ": " << rt::app().sqlca.SQLErrText;
}

std::vector<std::string> UploadTest::rows(const std::string& sql) {
    return vorn::test::queryRows(rt::app().sqlca, sql);
}

void UploadTest::click(rt::ui::Control& c) {
    rt::ui::runScript([&] { c.userClick(); });
}

void UploadTest::record(const std::string& number, const rt::Value& kind, const std::string& name,
                        const std::string& overview, const std::string& unit, const std::string& project,
                        const std::string& ip, bool person) {
    auto v = [](const std::string& s) { return s.empty() ? rt::Value() : rt::Value(s); };
    exec("INSERT INTO vorn (item_4, item_dqdm, item_cglb, item_120, item_3, item_9, item_1, item_37, "
         "item_21, item_32) VALUES (?, 'A01', ?, ?, ?, '省农科院', ?, ?, ?, ?)",
         {rt::Value(number), kind, rt::Value("L" + number), rt::Value(name), v(overview), v(unit), v(project),
          v(ip)});
    if (person)
        exec("INSERT INTO cgwcr (item_4, item_dqdm, item_187, item_180) VALUES (?, 'A01', 1, '张三')",
             {rt::Value(number)});
}

std::string UploadTest::gbkFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return rt::gbk::fromGbk(ss.str());
}

bool havePython(const std::string& module) {
    return std::system(("/usr/bin/python3 -c 'import " + module + "' 2>/dev/null").c_str()) == 0;
}

std::string python(const std::string& script, const std::vector<std::string>& args) {
    char name[] = "/tmp/vorn_py_XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) return "";
    std::FILE* f = fdopen(fd, "w");
    std::fputs(script.c_str(), f);
    std::fclose(f);
    std::string cmd = "PYTHONIOENCODING=utf-8 /usr/bin/python3 ";
    cmd += name;
    for (const std::string& a : args) cmd += " '" + a + "'";
    std::string out;
    if (std::FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    std::remove(name);
    return out;
}

}  // namespace uploadtest
