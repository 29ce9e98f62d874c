// The scripted Ui of a test, and the test on a fresh application folder that drives windows
// through it as a person does: statements on the shared connection, opening a window,
// clicking, answering its messages (ui.expectMessage ...).
#pragma once

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "runtime/app.h"
#include "runtime/ui/dwcontrol.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/scripted_ui.h"
#include "tests/support/appfolder.h"
#include "tests/support/db_rows.h"
#include "tests/support/files.h"

namespace vorn::test {

// Installs itself as the Ui; at the end closes every window, fails the test for any
// expectation left unused and puts the former Ui and the window classes back (a stand-in
// registered meanwhile does not outlive the test).
class TestUi : public rt::ui::ScriptedUi {
public:
    TestUi();
    ~TestUi() override;

private:
    rt::ui::Ui* before_;
    rt::ui::WindowClasses classes_;
};

// A user action as a script: posted events run when it returns.
template <class F>
decltype(auto) act(F&& f) {
    return rt::ui::runScript(std::forward<F>(f));
}

// Clicks a control as a user action.
inline void click(rt::ui::Control& c) {
    act([&] { c.userClick(); });
}

// Opens a window by class name (with a parameter unless it is null) as a user action; the
// window, or an exception when it did not open.
template <class W = rt::ui::Window>
W& openWindow(const std::string& name, const rt::Value& parm = rt::Value()) {
    act([&] { parm.isNull() ? rt::ui::open(name) : rt::ui::openWithParm(name, parm); });
    auto* w = rt::ui::find<W>(name);
    if (!w) throw std::runtime_error(name + " did not open");
    return *w;
}

// Presses on a row of a list, moves (the drag begins) and releases over the other list.
inline void drag(rt::ui::DataWindowControl& from, long row, rt::ui::DataWindowControl& to) {
    act([&] {
        from.userMouse(rt::ui::Mouse::Down);
        from.userClickItem(row, 1);
        from.userMouse(rt::ui::Mouse::Move);
    });
    act([&] { to.userDrop(1, 1); });
}

// A statement on the shared connection; an error fails the test.
void exec(const std::string& sql, const rt::db::Params& p = {});
// The first column of the first row of a query on the shared connection (null without rows).
rt::Value value(const std::string& sql, const rt::db::Params& p = {});

// The last message is `failure` with `title` and an exclamation, then on its next line a
// reason containing `reason`.
void expectFailureWithReason(const rt::ui::ScriptedUi& ui, const std::string& title,
                             const std::string& failure, const std::string& reason);

// Helpers on the shared connection.
class ConnectionTest : public ::testing::Test {
protected:
    static rt::db::Transaction& sqlca() { return rt::app().sqlca; }
    static void exec(const std::string& sql, const rt::db::Params& p = {}) { vorn::test::exec(sql, p); }
    static rt::Value value(const std::string& sql, const rt::db::Params& p = {}) {
        return vorn::test::value(sql, p);
    }
    // Rows of a query as tab-joined lines, nulls as "<null>".
    static std::vector<std::string> rows(const std::string& sql) { return queryRows(sql); }
    // count(*) of a table with an optional condition.
    static long count(const std::string& table, const std::string& where = "") {
        return countRows(sqlca(), table, where);
    }
    static void click(rt::ui::Control& c) { vorn::test::click(c); }
};

// A test with a fresh application folder (the options say what it holds) and helpers on it.
class FolderTest : public ConnectionTest {
protected:
    FolderTest() = default;
    explicit FolderTest(AppFolder::Options o) : folder(std::move(o)) {}
    explicit FolderTest(Database d) : folder(d) {}

    AppFolder folder;
};

// The same with the scripted Ui installed.
class AppTest : public FolderTest {
protected:
    using FolderTest::FolderTest;
    TestUi ui;
};

// The same on a new installation (the starter database).
class InstallationTest : public AppTest {
protected:
    InstallationTest() : AppTest(Database::Starter) {}
};

// A test that makes its installations itself (several may live in one test; the shared
// connection is on the one made or entered last), with the scripted Ui installed.
class InstallationsTest : public ConnectionTest {
protected:
    TestUi ui;
};

}  // namespace vorn::test
