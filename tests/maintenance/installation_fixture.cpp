#include "tests/maintenance/installation_fixture.h"

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>

#include "maintenance/database.h"

namespace fs = std::filesystem;

namespace maint2 {

namespace {
vorn::test::AppFolder::Options bare() {
    vorn::test::AppFolder::Options o;
    o.connect = false;
    o.initialise = false;
    o.createDatabase = false;
    return o;
}
}  // namespace

Installation::Installation() : folder_(bare()) {
    std::string error;
    if (!maintenance::createDatabase(folder_.dbFile(), &error))
        throw std::runtime_error("cannot create the database: " + error);
    auto& sqlca = rt::app().sqlca;
    sqlca.DBMS = "SQLite";
    sqlca.Database = "vorn11.db";
    sqlca.baseFolder = folder_.path();
    sqlca.AutoCommit = true;
    if (sqlca.connect() != 0) throw std::runtime_error("cannot connect: " + sqlca.SQLErrText);
}

Installation::~Installation() = default;

std::string Installation::dir(const std::string& name) const {
    std::string p = folder_.path() + name + "/";
    fs::create_directories(p);
    return p;
}

long InstallationTest::count(const std::string& table, const std::string& where) {
    rt::Value n(-1L);
    sqlca().selectInto("SELECT count(*) FROM " + table + (where.empty() ? "" : " WHERE " + where), {&n});
    return static_cast<long>(n.toInteger());
}

void InstallationTest::exec(const std::string& sql, const rt::db::Params& params) {
    ASSERT_NE(sqlca().execute(sql, params), rt::db::kError) << sql << ": " << sqlca().SQLErrText;
}

bool exists(const std::string& path) { return fs::exists(path); }

TempDir::TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "vorn11-maint2-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a temporary folder");
    path_ = tmpl + "/";
}

TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

void expectFailureWithReason(const rt::ui::ScriptedUi& ui, const std::string& title,
                             const std::string& failure, const std::string& reason) {
    ASSERT_NE(ui.lastMessage(), nullptr);
    const auto& m = *ui.lastMessage();
    EXPECT_EQ(m.title, title);
    EXPECT_EQ(m.icon, rt::ui::Icon::Exclamation);
    EXPECT_EQ(m.text.substr(0, failure.size() + 1), failure + "\n") << m.text;
    EXPECT_NE(m.text.find(reason, failure.size() + 1), std::string::npos) << m.text;
}

}  // namespace maint2
