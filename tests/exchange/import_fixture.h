// An installation for the package import tests: its own folder and database, the registration,
// members written as the sending installation writes them, and the import window.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "exchange/w_sjdr_copy.h"
#include "runtime/app.h"
#include "tests/support/files.h"
#include "tests/support/testui.h"

namespace imp {

using Fields = std::map<std::string, std::string>;
using Members = std::vector<std::pair<std::string, std::string>>;

// One line of a member: the fields of the table in its column order, the rest empty.
std::string line(const std::string& table, const Fields& f);
// A member's text: GBK lines ended by CRLF.
std::string member(const std::string& table, const std::vector<Fields>& rows);

// A small agency package of agency B02: three records of kinds 1, 3 and 2 of 2024, with their
// completing units, persons, committee, patents, awards, two units and two experts.
Members agencyPackage(bool withPatents = true);

class ImportTest : public vorn::test::ConnectionTest {
protected:
    ImportTest();
    // The registered agency A01 (level 1) with the subordinate unit B02, or a completing unit.
    void registerAgency();
    void registerCompletingUnit();
    std::string writePackage(const std::string& name, const Members& m);

    exchange::w_sjdr_copy& window();
    // The agency chooser, when it comes, takes its first row (the own agency).
    void chooseOwnAgency();
    // Picks the package (accepted and unpacked) and loads it, the chooser taking its first row
    // (the own agency) and the merge question answered OK when it comes.
    void pickAndLoad(const std::string& path, bool expectMerge = true);
    std::string dbBytes() const;

    std::unique_ptr<vorn::test::AppFolder> folder;
    vorn::test::TestUi ui;
};

}  // namespace imp
