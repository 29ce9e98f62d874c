/*
 * Gives tests a real installation on disk: a temporary application folder, a new database in it
 * and the application's shared connection opened on that database. The constructor creates the
 * file before it connects and throws if either step fails, so no test body runs on a half-made
 * installation. exec() and rows() use the same connection and turn database errors into test
 * failures. The free functions handle plain files, zip archives, temporary folders and failure
 * messages and need no connection.
 */
#include "tests/maintenance2/fixture.h"

#include <archive.h>
#include <archive_entry.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "maintenance/database.h"

namespace fs = std::filesystem;

namespace maint2 {

namespace {
// Switches off connecting, initialising and creating the database, because Installation does its
// own creating and connecting.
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

// Creates the folder if it is not there yet, so repeated calls are fine. The result ends in a
// slash, ready for a file name to be appended.
std::string Installation::dir(const std::string& name) const {
    std::string p = folder_.path() + name + "/";
    fs::create_directories(p);
    return p;
}

// An empty condition counts the whole table. A result of -1 means the select filled nothing.
long InstallationTest::count(const std::string& table, const std::string& where) {
    rt::Value n(-1L);
    sqlca().selectInto("SELECT count(*) FROM " + table + (where.empty() ? "" : " WHERE " + where), {&n});
    return static_cast<long>(n.toInteger());
}

void InstallationTest::exec(const std::string& sql, const rt::db::Params& params) {
    ASSERT_NE(sqlca().execute(sql, params), rt::db::kError) << sql << ": " << sqlca().SQLErrText;
}

// Gives one string per row with the columns joined by tabs. NULL is written as "<null>", so it
// differs from an empty text.
std::vector<std::string> InstallationTest::rows(const std::string& sql) {
    std::vector<std::string> out;
    auto c = sqlca().open(sql);
    if (!c) {
        ADD_FAILURE() << sql << ": " << sqlca().SQLErrText;
        return out;
    }
    std::vector<rt::Value> row;
    while (c->fetch(row) == 0) {
        std::string line;
        for (size_t i = 0; i < row.size(); ++i) {
            if (i) line += "\t";
            line += row[i].isNull() ? "<null>" : row[i].toString();
        }
        out.push_back(line);
    }
    return out;
}

void writeZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& members) {
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    if (archive_write_open_filename(a, path.c_str()) != ARCHIVE_OK)
        throw std::runtime_error("cannot write " + path);
    for (const auto& [name, bytes] : members) {
        // Each member needs its own entry, with the size set before the header is written and the
        // header written before the data.
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, name.c_str());
        archive_entry_set_size(e, static_cast<la_int64_t>(bytes.size()));
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_write_header(a, e);
        archive_write_data(a, bytes.data(), bytes.size());
        archive_entry_free(e);
    }
    // Closing writes the zip's central directory, without which readers cannot list the members.
    archive_write_close(a);
    archive_write_free(a);
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary);
    f << bytes;
}

// A file that cannot be opened reads as an empty string; exists() tells the two apart.
std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

bool exists(const std::string& path) { return fs::exists(path); }

TempDir::TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "vorn11-maint2-XXXXXX").string();
    // mkdtemp replaces the six X in place, so it needs the string's own buffer, and the slash can
    // be added only afterwards.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a temporary folder");
    path_ = tmpl + "/";
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    fs::remove_all(path_, ec);
}

void expectFailureWithReason(const rt::ui::ScriptedUi& ui, const std::string& title,
                             const std::string& failure, const std::string& reason) {
    ASSERT_NE(ui.lastMessage(), nullptr);
    const auto& m = *ui.lastMessage();
    EXPECT_EQ(m.title, title);
    EXPECT_EQ(m.icon, rt::ui::Icon::Exclamation);
    // The message must start with the failure text and a line break, hence the one extra byte. The
    // reason is then searched for only after that line, so a match within the failure text does
    // not count.
    EXPECT_EQ(m.text.substr(0, failure.size() + 1), failure + "\n") << m.text;
    EXPECT_NE(m.text.find(reason, failure.size() + 1), std::string::npos) << m.text;
}

}  // namespace maint2
