// A fresh temporary folder per test, removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/files.h"

// Gives each test a folder of its own, in which files are written and read by bare name.
class TempDirTest : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    void put(const std::string& name, const std::string& bytes) const {
        vorn::test::writeFile(path(name), bytes);
    }
    std::string get(const std::string& name) const { return vorn::test::readFile(path(name)); }

private:
    vorn::test::TempDir temp_;

protected:
    // Members are initialised in declaration order, so temp_ has to stay declared above dir_.
    std::string dir_ = temp_.path().substr(0, temp_.path().size() - 1);  // no trailing "/"
};
