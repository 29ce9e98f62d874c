#include "tests/exchange/export_fixture.h"

#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "maintenance/database.h"
#include "runtime/gbk.h"

namespace fs = std::filesystem;

namespace exporttest {

namespace {
vorn::test::AppFolder::Options bare() {
    vorn::test::AppFolder::Options o;
    o.connect = false;
    o.initialise = false;
    o.createDatabase = false;
    return o;
}

std::string run(const std::string& cmd) {
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}
}  // namespace

Installation::Installation() : folder_(std::make_unique<vorn::test::AppFolder>(bare())) {
    std::string error;
    if (!maintenance::createDatabase(folder_->dbFile(), &error))
        throw std::runtime_error("cannot create the database: " + error);
    enter();
}

void Installation::enter() {
    auto& a = rt::app();
    if (a.sqlca.connected()) a.sqlca.disconnect();
    a.appFolder = folder_->path();
    a.sqlca.DBMS = "SQLite";
    a.sqlca.Database = "vorn11.db";
    a.sqlca.baseFolder = folder_->path();
    a.sqlca.AutoCommit = true;
    if (a.sqlca.connect() != 0) throw std::runtime_error("cannot connect: " + a.sqlca.SQLErrText);
}

std::string Installation::dir(const std::string& name) const {
    std::string p = folder_->path() + name + "/";
    fs::create_directories(p);
    return p;
}

void ExportTest::exec(const std::string& sql, const rt::db::Params& p) {
    ASSERT_NE(rt::app().sqlca.execute(sql, p), rt::db::kError) << sql << ": " << rt::app().sqlca.SQLErrText;
}

void ExportTest::storeAgency(const std::string& code, const std::string& level) {
    exec("INSERT INTO gljg (unit_code, unit_level, unit_name) VALUES (?, ?, '省科技成果管理办公室')",
         {rt::Value(code), level.empty() ? rt::Value::null() : rt::Value(level)});
    rt::app().registeredLevel = level.empty() ? rt::Value::null() : rt::Value(level);
}

void ExportTest::storeRecord(const Record& r, int children) {
    using rt::Value;
    exec(
        "INSERT INTO vorn (item_4, item_dqdm, item_cglb, item_3, item_9, item_1, item_13_1, item_120, "
        "item_121, "
        "item_sjdc, item_sjdr) VALUES (?, ?, ?, ?, ?, ?, ?, ?, '2024-03-05', '0', '1')",
        {Value(r.item4), Value(r.dqdm), Value(r.kind), Value(r.name), Value(r.unit),
         r.secrecy.empty() ? Value::null() : Value(r.secrecy), Value(r.abstract), Value(r.item120)});
    const rt::db::Params key = {Value(r.item4), Value(r.dqdm)};
    for (int i = 1; i <= children; ++i) {
        auto p = [&](std::initializer_list<Value> more) {
            rt::db::Params v = key;
            v.insert(v.end(), more);
            return v;
        };
        exec("INSERT INTO cgwcdw (item_4, item_dqdm, item_176, item_170) VALUES (?, ?, ?, ?)",
             p({Value(i), Value("完成单位" + std::to_string(i))}));
        exec("INSERT INTO cgwcr (item_4, item_dqdm, item_187, item_180) VALUES (?, ?, ?, ?)",
             p({Value(i), Value("完成人" + std::to_string(i))}));
        exec("INSERT INTO jdwyhmd (item_4, item_dqdm, item_190, item_191) VALUES (?, ?, ?, ?)",
             p({Value(i), Value("委员" + std::to_string(i))}));
        exec("INSERT INTO zlqk (item_4, item_dqdm, item_no, patent_no) VALUES (?, ?, ?, ?)",
             p({Value(i), Value("ZL2024" + std::to_string(i))}));
        exec("INSERT INTO hjqk (item_4, item_dqdm, item_no, jlmc) VALUES (?, ?, ?, ?)",
             p({Value(i), Value("科技进步奖" + std::to_string(i))}));
    }
}

void ExportTest::storeUnit(const std::string& code, const std::string& name, int experts) {
    exec("INSERT INTO unit (unitcode, item_9) VALUES (?, ?)", {rt::Value(code), rt::Value(name)});
    for (int i = 1; i <= experts; ++i)
        exec("INSERT INTO expert (unitcode, item_187, item_180) VALUES (?, ?, ?)",
             {rt::Value(code), rt::Value(i), rt::Value(name + "专家" + std::to_string(i))});
}

exchange::w_sjdc& ExportTest::openExport() {
    rt::ui::runScript([] { rt::ui::open("w_sjdc"); });
    auto* w = rt::ui::find<exchange::w_sjdc>("w_sjdc");
    if (!w) throw std::runtime_error("w_sjdc did not open");
    return *w;
}

void ExportTest::exportAll(exchange::w_sjdc& w, const std::string& folder) {
    click(w.rb_3);
    w.sle_1.setText(folder);
    ui.expectAnyMessage();
    click(w.cb_dc);
}

std::vector<std::string> unzipNames(const std::string& zip) {
    std::vector<std::string> names;
    std::string out = run("unzip -Z1 '" + zip + "' 2>&1"), line;
    for (char c : out) {
        if (c == '\n') {
            names.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line += c;
        }
    }
    return names;
}

std::string unzipMember(const std::string& zip, const std::string& member) {
    return run("unzip -p '" + zip + "' '" + member + "'");
}

std::string utf8(const std::string& gbk) { return rt::gbk::fromGbk(gbk); }

}  // namespace exporttest
