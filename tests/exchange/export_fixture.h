// Installations for the export tests (the shared connection on the one made or entered last),
// a scripted Ui, records with child rows, units and experts.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exchange/w_sjdc.h"
#include "tests/support/files.h"
#include "tests/support/testui.h"

namespace exporttest {

using vorn::test::filesIn;
using vorn::test::Installation;
using vorn::test::readFile;
using vorn::test::unzipMember;
using vorn::test::unzipNames;
using vorn::test::utf8;

struct Record {
    std::string item4, dqdm = "AB1", kind = "1", name, unit, secrecy = "1", abstract, item120;
};

class ExportTest : public vorn::test::InstallationsTest {
public:
    // The agency registration (level "1": a management agency) and the level the login read.
    static void storeAgency(const std::string& code, const std::string& level);
    // A record with `children` rows in each child table.
    static void storeRecord(const Record& r, int children = 2);
    static void storeUnit(const std::string& code, const std::string& name, int experts);

    // Opens the export window (its open event runs).
    static exchange::w_sjdc& openExport() { return vorn::test::openWindow<exchange::w_sjdc>("w_sjdc"); }
    static void pick(rt::ui::DropDownListBox& d, const std::string& item) {
        rt::ui::runScript([&] { d.userSelect(d.findItem(item)); });
    }
    static void selectPage(rt::ui::Tab& t, int page) {
        rt::ui::runScript([&] { t.userSelect(page); });
    }
    // The failure of an export into a full disk at `disk` (its folder): `head`, then the full disk
    // named for a file there, never a staged file nor another reason; the older file `older`
    // stands there alone beside the disk's fillers.
    static void expectFullDisk(const std::string& shown, const std::string& head, const std::string& disk,
                               const std::string& older);
    // Chooses the whole scope and exports into the folder; the message is answered.
    void exportAll(exchange::w_sjdc& w, const std::string& folder);
};

}  // namespace exporttest
