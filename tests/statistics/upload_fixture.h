// A fresh database with the starter data and the agency "A01", for the data check and the
// upload windows.
#pragma once

#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/testui.h"

namespace uploadtest {

class UploadTest : public vorn::test::AppTest {
protected:
    UploadTest()
        : AppTest({.database = vorn::test::Database::Starter,
                   .registration = vorn::test::Registration::Agency}) {}
    template <class W>
    static W& open(const std::string& name, const rt::Value& parm = rt::Value()) {
        return vorn::test::openWindow<W>(name, parm);
    }
    // A record with the first field of each section ("" leaves the section unentered).
    void record(const std::string& number, const rt::Value& kind, const std::string& name,
                const std::string& overview, const std::string& unit, const std::string& project,
                const std::string& ip, bool person);
    // The file's bytes read as GBK.
    static std::string gbkFile(const std::string& path) {
        return vorn::test::utf8(vorn::test::readFile(path));
    }
};

using vorn::test::havePython;
using vorn::test::python;

}  // namespace uploadtest
