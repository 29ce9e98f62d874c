// An installation for the export tests: its own folder and database (the shared connection on
// the one made or entered last), a scripted Ui, records with child rows, units and experts.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "exchange/w_sjdc.h"
#include "runtime/app.h"
#include "runtime/ui/registry.h"
#include "tests/support/appfolder.h"
#include "tests/support/files.h"
#include "tests/support/testui.h"

namespace exporttest {

class Installation {
public:
    Installation();
    void enter();
    const std::string& path() const { return folder_->path(); }
    std::string dir(const std::string& name) const;  // created; ends in "/"

private:
    std::unique_ptr<vorn::test::AppFolder> folder_;
};

struct Record {
    std::string item4, dqdm = "AB1", kind = "1", name, unit, secrecy = "1", abstract, item120;
};

class ExportTest : public ::testing::Test {
public:
    static void exec(const std::string& sql, const rt::db::Params& p = {});
    static std::vector<std::string> rows(const std::string& sql) { return vorn::test::queryRows(sql); }
    // The agency registration (level "1": a management agency) and the level the login read.
    static void storeAgency(const std::string& code, const std::string& level);
    // A record with `children` rows in each child table.
    static void storeRecord(const Record& r, int children = 2);
    static void storeUnit(const std::string& code, const std::string& name, int experts);

    // Opens the export window (its open event runs).
    exchange::w_sjdc& openExport();
    static void click(rt::ui::Control& c) {
        rt::ui::runScript([&] { c.userClick(); });
    }
    static void pick(rt::ui::DropDownListBox& d, const std::string& item) {
        rt::ui::runScript([&] { d.userSelect(d.findItem(item)); });
    }
    static void selectPage(rt::ui::Tab& t, int page) {
        rt::ui::runScript([&] { t.userSelect(page); });
    }
    // Chooses the whole scope and exports into the folder; the message is answered.
    void exportAll(exchange::w_sjdc& w, const std::string& folder);

protected:
    vorn::test::TestUi ui;
};

using vorn::test::readFile;
// What `unzip -Z1` lists: the member names in stored order.
std::vector<std::string> unzipNames(const std::string& zip);
// A member's bytes as `unzip -p` gives them.
std::string unzipMember(const std::string& zip, const std::string& member);
// GBK bytes as UTF-8.
std::string utf8(const std::string& gbk);

}  // namespace exporttest
