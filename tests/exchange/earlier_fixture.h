// The earlier ARJ import: packages of five members packed by the arj program, the window, and
// the kind and code chosen through the chooser.
#pragma once

#include <string>

#include "exchange/w_sjdr.h"
#include "tests/exchange/import_fixture.h"

namespace imp {

// A package of agency B02 in the earlier form: three records of kinds 1, 3 and 2 of 2024, their
// completing units, persons and committee, and, when asked, one patent of the first record.
// The first record carries its own patent fields (item_51 "2", item_56 and item_52) and is not
// yet marked as imported; the second is. Members named "vornB02.txt"…, or "vorn.txt"… when plain.
Members earlierPackage(bool coded, bool withPatents);

class EarlierTest : public ImportTest {
protected:
    // Packs the members (written into a folder of their own) with `arj a -e -y -i` into the
    // installation's folder; the package's path.
    std::string writeArj(const std::string& name, const Members& m);
    exchange::w_sjdr& earlier();
    // Selects the kind's radio button; the chooser takes the row of `code`.
    void chooseKind(bool unitPackage, const std::string& code);
    // Picks the package (accepted and unpacked) and loads it.
    void pickAndLoadEarlier(const std::string& path);
};

}  // namespace imp
