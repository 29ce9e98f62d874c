// The initialisation window and the password change dialogs, driven through the scripted Ui.
#include <gtest/gtest.h>

#include <filesystem>

#include "maintenance/database.h"
#include "maintenance/password.h"
#include "maintenance/schema.h"
#include "maintenance/w_ini.h"
#include "runtime/app.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/scripted_ui.h"
#include "shell/w_changpw.h"
#include "tests/support/appfolder.h"
#include "tests/support/testui.h"

namespace fs = std::filesystem;
using namespace maintenance;
using rt::ui::Buttons;
using rt::ui::Icon;
using rt::ui::SingleLineEdit;
using rt::ui::Window;

namespace {

const char* kInfo = "提示信息";

// Gives each test its own folder with a new database, attached as the application's shared
// connection, and a scripted Ui that answers the message boxes and dialogs. A test scripts its
// expectations first and then drives the controls, since a click runs the window's whole reaction
// before it returns.
class InitWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep tests that run at the same time out of each
        // other's folder.
        dir_ = fs::temp_directory_path() / ("vorn_ini_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        freshDatabase();
        // Turns whatever the scripted Ui reports as a failure into a failure of the running test.
        ui_.setFailureHandler([](const std::string& what) { ADD_FAILURE() << what; });
        rt::ui::setUi(&ui_);
    }
    // The order matters: windows close while their Ui and connection still exist, verify() then
    // looks at the script, the Ui is unset before the member it points to dies, and the database
    // is disconnected before its folder is removed.
    void TearDown() override {
        rt::ui::closeAll();
        ui_.verify();
        rt::ui::setUi(nullptr);
        sqlca().disconnect();
        fs::remove_all(dir_);
    }
    // A new database in the folder, connected as the shared connection.
    void freshDatabase() {
        // A test may call this again in the middle, so the old connection has to let go of the
        // file before it is removed.
        if (sqlca().connected()) sqlca().disconnect();
        fs::remove(dir_ / "vorn11.db");
        std::string err;
        ASSERT_TRUE(ensureDatabase(dir_.string() + "/", &err)) << err;
        auto b = rt::db::openSqlite((dir_ / "vorn11.db").string(), false, err);
        ASSERT_TRUE(b) << err;
        sqlca().attach(std::move(b));
        sqlca().AutoCommit = true;
    }
    static rt::db::Transaction& sqlca() { return rt::app().sqlca; }
    long count(const std::string& table) {
        // Starts at -1, which no count can give, so a select that fills nothing is not mistaken
        // for an empty table.
        rt::Value n(-1L);
        sqlca().selectInto("SELECT count(*) FROM " + table, {&n});
        return static_cast<long>(n.toInteger());
    }
    // ASSERT_NE leaves only this helper. The calling test runs on, already marked as failed.
    void exec(const std::string& sql) {
        ASSERT_NE(sqlca().execute(sql), rt::db::kError) << sql << ": " << sqlca().SQLErrText;
    }
    // One row in every table the initialisation empties or keeps.
    void fillDatabase() {
        exec("INSERT INTO vorn (item_4, item_dqdm, item_3) VALUES ('2024000001', 'A01', '成果一')");
        exec("INSERT INTO cgwcr (item_4, item_dqdm, item_187) VALUES ('2024000001', 'A01', 1)");
        exec("INSERT INTO jdwyhmd (item_4, item_dqdm, item_190) VALUES ('2024000001', 'A01', 1)");
        exec("INSERT INTO cgwcdw (item_4, item_dqdm, item_176) VALUES ('2024000001', 'A01', 1)");
        exec("INSERT INTO zlqk (item_4, item_dqdm, item_no) VALUES ('2024000001', 'A01', 1)");
        exec("INSERT INTO hjqk (item_4, item_dqdm, item_no) VALUES ('2024000001', 'A01', 1)");
        exec("INSERT INTO dcqkk (dcpc, nf, item_4, item_dqdm) VALUES ('1', '2024', '2024000001', 'A01')");
        exec("INSERT INTO vorn_dmtj (year, cglb, dqdm, xh) VALUES ('2024', '1', 'A01', 1)");
        exec("INSERT INTO unit (unitcode, item_9) VALUES ('A010001000', '单位一')");
        exec("INSERT INTO expert (unitcode, item_187) VALUES ('A010001000', 1)");
        exec("INSERT INTO vorn_report_result (xh, year) VALUES (1, '2024')");
        exec("INSERT INTO vorn_query (item_4, item_dqdm) VALUES ('2024000001', 'A01')");
        exec("INSERT INTO vorn_cxtj (zl) VALUES ('x')");
        exec("INSERT INTO vorn_temp (item_4, item_dqdm) VALUES ('2024000001', 'A01')");
        exec("INSERT INTO dfjlxx (item_4, item_dqdm) VALUES ('2024000001', 'A01')");
        exec(
            "INSERT INTO dcqkk_dfjlxx (dcpc, nf, item_4, item_dqdm) VALUES ('1', '2024', '2024000001', "
            "'A01')");
        exec("INSERT INTO gljg (unit_code, unit_level) VALUES ('A01', '1')");
        exec("INSERT INTO xsjg (unit_code, unit_no) VALUES ('B01', 1)");
        exec("INSERT INTO dfjhxx (item_126, item_41_1, xxmc) VALUES ('03', '031', '省计划')");
    }
    // Row counts of every table of the schema.
    std::map<std::string, long> snapshot() {
        // Goes by the schema's own list, so a table added there is compared without a change to
        // the tests.
        std::map<std::string, long> m;
        for (const TableDef& t : tables()) m[t.name] = count(t.name);
        return m;
    }
    maintenance::w_ini& openIni() {
        auto* w = dynamic_cast<maintenance::w_ini*>(rt::ui::open("w_ini"));
        EXPECT_NE(w, nullptr);
        return *w;
    }
    // Any message the click will raise must be scripted before this call.
    void typeAndClick(maintenance::w_ini& w, const std::string& password) {
        w.sle_1.userType(password);
        w.cb_1.userClick();
    }

    fs::path dir_;
    rt::ui::ScriptedUi ui_;
};

}  // namespace

TEST_F(InitWindowTest, OpensWithTheFocusOnThePasswordAndTheNoticeHidden) {
    auto& w = openIni();
    EXPECT_TRUE(w.sle_1.hasFocus());
    // Later tests check that this notice is hidden again after a cancelled, a finished and a
    // failed run.
    EXPECT_FALSE(w.st_2.visible());
    EXPECT_TRUE(w.sle_1.password());
}

// Blanks around a password do not count, but blanks inside it and upper or lower case do: with "pw
// 1" stored, "pw  1", "pw1" and "PW 1" are all wrong. An entry of blanks alone is treated as no
// entry and gets the other message.
TEST_F(InitWindowTest, BlankOrWrongPasswordsChangeNothing) {
    ASSERT_EQ(storePassword(sqlca(), " pw 1 "), 0);
    fillDatabase();
    auto before = snapshot();
    auto& w = openIni();
    struct {
        const char* typed;
        const char* message;
    } cases[] = {
        {"", "您必须输口令！"},
        {"    ", "您必须输口令！"},
        {"pw  1", "对不起！口令错，您不能进行初始化操作！"},
        {"pw1", "对不起！口令错，您不能进行初始化操作！"},
        {"PW 1", "对不起！口令错，您不能进行初始化操作！"},
    };
    // One window serves all the cases, since a refusal leaves it open for another try.
    for (auto& c : cases) {
        ui_.expectMessage(kInfo, c.message, 1, Icon::None, Buttons::Ok);
        typeAndClick(w, c.typed);
        EXPECT_EQ(w.sle_1.text(), c.typed) << "the field keeps what was typed";
    }
    EXPECT_EQ(snapshot(), before);
}

// A missing password refuses the entry instead of letting it through, so a new installation first
// has to set one through the change dialog.
TEST_F(InitWindowTest, WithoutAStoredPasswordNothingIsAccepted) {
    fillDatabase();
    auto& w = openIni();
    ui_.expectMessage(kInfo, "对不起！口令错，您不能进行初始化操作！");
    typeAndClick(w, "anything");
    EXPECT_EQ(count("vorn"), 1);
}

TEST_F(InitWindowTest, CancelAtTheQuestionChangesNothingForEveryMatchingSpelling) {
    ASSERT_EQ(storePassword(sqlca(), "pw 1"), 0);
    fillDatabase();
    auto before = snapshot();
    auto& w = openIni();
    // Outer blanks are ignored, so all three spellings get past the password check and reach the
    // question.
    for (const char* typed : {"pw 1", "  pw 1", "pw 1   "}) {
        ui_.expectMessage(kInfo, "是否真的要将所有表清空", 2, Icon::Question, Buttons::OkCancel);
        typeAndClick(w, typed);
        ASSERT_EQ(ui_.lastMessage()->defaultButton, 2) << "Cancel preselected";
        EXPECT_FALSE(w.st_2.visible());
    }
    EXPECT_EQ(snapshot(), before);
    // One question for each spelling and nothing else, so no completion message was shown.
    EXPECT_EQ(ui_.messages().size(), 3u);
}

TEST_F(InitWindowTest, OkEmptiesRecordsAndDerivedTablesAndKeepsTheRest) {
    ASSERT_EQ(storePassword(sqlca(), "pw"), 0);
    fillDatabase();
    auto before = snapshot();
    auto& w = openIni();
    ui_.expectMessage(kInfo, "是否真的要将所有表清空", 1);
    ui_.expectMessage("系统提示信息", "初始化完成", 1, Icon::None, Buttons::Ok);
    typeAndClick(w, " pw ");
    // The blanks are ignored for the comparison only; the field itself is not rewritten.
    EXPECT_EQ(w.sle_1.text(), " pw ");
    EXPECT_FALSE(w.st_2.visible());
    EXPECT_TRUE(w.isOpen());
    // A transaction left open would take in the later statements on this shared connection.
    EXPECT_FALSE(sqlca().inTransaction());

    auto after = snapshot();
    // The expected set joins two lists of the initialisation: the tables it empties and the record
    // tables it drops and creates again. Any schema table outside both has to keep its row count.
    std::set<std::string> emptied(initialisationEmptied().begin(), initialisationEmptied().end());
    for (const std::string& t : recordDropOrder()) emptied.insert(t);
    for (const TableDef& t : tables()) {
        if (emptied.count(t.name))
            EXPECT_EQ(after[t.name], 0) << t.name;
        else
            EXPECT_EQ(after[t.name], before[t.name]) << t.name << " is kept";
    }
    // fillDatabase() puts nothing into these two, so their rows come with the new database.
    // Without this check, "kept" above would also hold for 0 rows before and 0 after.
    EXPECT_GT(after["cdxx_hy"], 0);
    EXPECT_GT(after["vorn_help"], 0);
    EXPECT_TRUE(checkPassword(sqlca(), "pw")) << "the stored password survives";
    // The rebuilt tables carry their keys and indexes.
    rt::Value n;
    // SQLite stores no SQL text for the index it makes itself for a key, so this filter leaves
    // that one out and gives 8. The failure test below counts without the filter and gets 9.
    sqlca().selectInto(
        "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = 'vorn' AND sql IS NOT NULL",
        {&n});
    EXPECT_EQ(n.toInteger(), 8);
    // The first insert must pass and the same one again must fail, which shows that the rebuilt
    // table has its key on item_4 and item_dqdm.
    exec("INSERT INTO vorn (item_4, item_dqdm) VALUES ('2024000001', 'A01')");
    EXPECT_EQ(sqlca().execute("INSERT INTO vorn (item_4, item_dqdm) VALUES ('2024000001', 'A01')"),
              rt::db::kError);
}

// The rebuild has to get past record tables that are not there to drop. count() starts from -1, so
// 0 for each of them shows that the table exists again and is empty.
TEST_F(InitWindowTest, ADatabaseWithoutRecordTablesGetsThemAll) {
    ASSERT_EQ(storePassword(sqlca(), "pw"), 0);
    for (const std::string& t : recordDropOrder()) exec("DROP TABLE " + t);
    auto& w = openIni();
    ui_.expectMessage(kInfo, "是否真的要将所有表清空", 1);
    ui_.expectMessage("系统提示信息", "初始化完成");
    typeAndClick(w, "pw");
    for (const std::string& t : recordDropOrder()) EXPECT_EQ(count(t), 0) << t;
}

TEST_F(InitWindowTest, AFailureOnTheWayLeavesEveryTableAsItWas) {
    // Each case stops the rebuild at another kind of statement. SQLite refuses DROP TABLE on a
    // view, so the view hjqk blocks the drop. An index named cgwcr leaves no table to drop but
    // blocks CREATE TABLE under that name. With dcqkk_dfjlxx gone, the DELETE on it has no table
    // to work on.
    struct {
        const char* name;
        const char* sabotage[2];  // makes one statement of the rebuild fail
        const char* mentioned;    // in the error shown
    } cases[] = {
        {"drop", {"DROP TABLE hjqk", "CREATE VIEW hjqk AS SELECT 1 AS x"}, "hjqk"},
        {"create", {"DROP TABLE cgwcr", "CREATE INDEX cgwcr ON unit (item_9)"}, "cgwcr"},
        {"delete", {"DROP TABLE dcqkk_dfjlxx", nullptr}, "dcqkk_dfjlxx"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The sabotage changes the schema itself, so each case needs a new database. The
        // closeAll() at the end of the loop closes the window before the connection under it is
        // replaced.
        freshDatabase();
        ASSERT_EQ(storePassword(sqlca(), "pw"), 0);
        fillDatabase();
        for (const char* sql : c.sabotage)
            if (sql) exec(sql);
        // Taken after the sabotage, because the view counts as one row and a dropped table has
        // none to count. The rebuild must return to this state, not to the one before it.
        auto before = snapshot();
        auto& w = openIni();
        ui_.expectMessage(kInfo, "是否真的要将所有表清空", 1);
        // The text includes the database's own error, so the message is accepted as it comes and
        // then checked in parts.
        ui_.expectAnyMessage();
        typeAndClick(w, "pw");
        const auto* m = ui_.lastMessage();
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->title, "系统提示信息");
        EXPECT_NE(m->text.find("初始化失败"), std::string::npos) << m->text;
        EXPECT_NE(m->text.find(c.mentioned), std::string::npos) << m->text;
        EXPECT_FALSE(w.st_2.visible());
        EXPECT_FALSE(sqlca().inTransaction());
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(count("vorn"), 1);
        rt::Value idx;
        sqlca().selectInto("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = 'vorn'",
                           {&idx});
        EXPECT_EQ(idx.toInteger(), 9) << "eight indexes and the key";
        rt::ui::closeAll();
    }
}

TEST_F(InitWindowTest, ChangeButtonOpensTheDialogWithThePasswordAsTyped) {
    auto& w = openIni();
    for (const char* typed : {"", " a b "}) {
        // The callback works the dialog while the click that opened it is still waiting. It has to
        // be scripted before that click, and it closes the dialog itself with cb_2.
        ui_.expectModal("w_changpw", [&](Window& d) {
            auto& dlg = dynamic_cast<shell::w_changpw&>(d);
            EXPECT_EQ(dlg.sle_1.text(), typed);
            dlg.cb_2.userClick();
        });
        w.sle_1.userType(typed);
        w.cb_2.userClick();
        EXPECT_EQ(w.sle_1.text(), typed) << "closing the dialog writes nothing back";
    }
}

// No password is stored and the old field arrives empty, which the dialog accepts as correct in
// this state alone.
TEST_F(InitWindowTest, FirstPasswordIsSetFromTheInitialisationWindow) {
    auto& w = openIni();
    ui_.expectModal("w_changpw", [&](Window& d) {
        auto& dlg = dynamic_cast<shell::w_changpw&>(d);
        // The two entries differ only in their outer blanks, so they count as equal. The opener
        // still receives the first one with its blank.
        dlg.sle_2.userType(" neu 1");
        dlg.sle_3.userType("neu 1 ");
        ui_.expectMessage(kInfo, "您已经成功地更改了口令");
        dlg.cb_1.userClick();
        EXPECT_FALSE(rt::ui::isValid("w_changpw"));
    });
    w.cb_2.userClick();
    EXPECT_EQ(w.sle_1.text(), " neu 1") << "the new field exactly as typed";
    EXPECT_TRUE(checkPassword(sqlca(), "neu 1"));
    // And the initialisation now accepts it.
    ui_.expectMessage(kInfo, "是否真的要将所有表清空", 2);
    w.cb_1.userClick();
}

namespace {

// A stand-in for the login window: the dialog only needs its password field.
class LoginStandIn : public Window {
public:
    // The control must carry this name, because the login dialog writes the new password into it
    // and the test reads it there.
    LoginStandIn() : Window("w_login") { add<SingleLineEdit>("sle_userpwd"); }
};

struct ChangeCase {
    const char* name;
    const char* stored;  // nullptr: none stored
    const char* oldPw;
    const char* newPw;
    const char* confirm;
    const char* message;  // the one message shown
    // True: the dialog closes, and both the stored password and the opener's field change. False:
    // the dialog stays open and both keep their old content.
    bool changed;
    // Set for the cases that run against w_changpw_login as well as w_changpw.
    bool alsoLogin = false;
};

// The message for an empty new password needs both fields blank; with one blank the two simply
// differ. Blanks around an entry are ignored, so " n1" and "n1  " agree, but "a  lt" does not
// match "a lt". Without a stored password an empty old entry is correct and a typed one is wrong.
const ChangeCase kChangeCases[] = {
    {"blank old", "alt", "   ", "n", "n", "您必须输入原口令！", false, true},
    {"wrong old", "alt", "alx", "n", "n", "对不起！原口令错，您不能更改口令！", false, true},
    {"inner blank", "a lt", "a  lt", "n", "n", "对不起！原口令错，您不能更改口令！", false},
    {"old with blanks", "alt", "  alt ", "n", "n", "您已经成功地更改了口令", true},
    {"both new blank", "alt", "alt", " ", "", "新口令不能为空！", false},
    {"one new blank", "alt", "alt", "n", "  ", "两次输入的新口令不一致！", false},
    {"new differ", "alt", "alt", "n1", "n2", "两次输入的新口令不一致！", false},
    {"new differ by outer blanks", "alt", "alt", " n1", "n1  ", "您已经成功地更改了口令", true, true},
    {"none stored, old typed", nullptr, "x", "n", "n", "对不起！原口令错，您不能更改口令！", false},
    {"none stored, old empty", nullptr, "", "n", "n", "您已经成功地更改了口令", true, true},
};

}  // namespace

TEST_F(InitWindowTest, PasswordChangeChecksInOrderForBothDialogs) {
    rt::ui::registerWindow("w_login", [] { return std::make_unique<LoginStandIn>(); });
    for (const char* dialog : {"w_changpw", "w_changpw_login"}) {
        for (const ChangeCase& c : kChangeCases) {
            // The login dialog shares the checks: a few cases show it writes into its own opener.
            if (std::string(dialog) == "w_changpw_login" && !c.alsoLogin) continue;
            SCOPED_TRACE(std::string(dialog) + ": " + c.name);
            // Clears what the case before stored, which the "none stored" cases depend on.
            exec("DELETE FROM vorn_pwd");
            if (c.stored) ASSERT_EQ(storePassword(sqlca(), c.stored), 0);
            const bool login = std::string(dialog) == "w_changpw_login";
            Window* opener = rt::ui::open(login ? "w_login" : "w_ini");
            ASSERT_NE(opener, nullptr);
            // The two dialogs differ in their names: w_changpw has the old password in sle_1 and
            // writes to sle_1 of w_ini, while w_changpw_login has it in sle_4 and writes to
            // sle_userpwd of w_login.
            auto& openerField = opener->control<SingleLineEdit>(login ? "sle_userpwd" : "sle_1");
            // A marker that no case types, so a field the dialog left alone can be told from one
            // it wrote to.
            openerField.setText("vorher");
            ui_.expectModal(dialog, [&](Window& d) {
                auto& oldField = d.control<SingleLineEdit>(login ? "sle_4" : "sle_1");
                EXPECT_EQ(oldField.text(), c.oldPw) << "filled from the parameter";
                d.control<SingleLineEdit>("sle_2").userType(c.newPw);
                d.control<SingleLineEdit>("sle_3").userType(c.confirm);
                ui_.expectMessage(kInfo, c.message, 1, Icon::None, Buttons::Ok);
                d.control("cb_1").userClick();
                // After a successful change the dialog is closed, so only its address is used here
                // until isValid() confirms that it is still open.
                if (rt::ui::isValid(&d)) {
                    EXPECT_FALSE(c.changed);
                    EXPECT_EQ(d.control<SingleLineEdit>("sle_2").text(), c.newPw) << "fields stay as typed";
                    // A refused change leaves the dialog open, and it has to be closed for
                    // openWithParm() below to return.
                    d.control("cb_2").userClick();
                }
            });
            rt::ui::openWithParm(dialog, rt::Value(c.oldPw));
            if (c.changed) {
                // The opener gets the text as typed: for " n1" it shows the leading blank, while
                // the stored password matches with or without it.
                EXPECT_EQ(openerField.text(), c.newPw);
                EXPECT_TRUE(checkPassword(sqlca(), c.newPw));
            } else {
                EXPECT_EQ(openerField.text(), "vorher");
                if (c.stored)
                    EXPECT_TRUE(checkPassword(sqlca(), c.stored));
                else
                    EXPECT_FALSE(passwordStored(sqlca()));
            }
            rt::ui::closeAll();
        }
    }
}

TEST_F(InitWindowTest, APasswordThatCannotBeStoredIsSaidAndTheOldOneStays) {
    ASSERT_EQ(storePassword(sqlca(), "alt"), 0);
    // A password is already stored, so the change reaches the table as an UPDATE, and that is what
    // the trigger stops.
    exec("CREATE TRIGGER pwd_refused BEFORE UPDATE ON vorn_pwd BEGIN SELECT RAISE(ABORT, 'refused'); END");
    openIni();
    ui_.expectModal("w_changpw", [&](Window& d) {
        d.control<SingleLineEdit>("sle_2").userType("n");
        d.control<SingleLineEdit>("sle_3").userType("n");
        ui_.expectAnyMessage();
        d.control("cb_1").userClick();
        ASSERT_TRUE(ui_.lastMessage());
        // rfind with position 0 tests whether the text starts with this sentence; the database's
        // reason follows on the next line.
        EXPECT_EQ(ui_.lastMessage()->text.rfind("口令更改失败，原口令不变！\n", 0), 0u)
            << ui_.lastMessage()->text;
        EXPECT_NE(ui_.lastMessage()->text.find("refused"), std::string::npos) << ui_.lastMessage()->text;
        // The dialog stays open after a failed store, so the user can try again or cancel.
        EXPECT_TRUE(rt::ui::isValid(&d));
        d.control("cb_2").userClick();
    });
    rt::ui::openWithParm("w_changpw", rt::Value("alt"));
    EXPECT_TRUE(checkPassword(sqlca(), "alt"));
}

// An unreadable table must not pass for "none stored". If it did, the empty old password would be
// accepted, as in the last row of kChangeCases.
TEST_F(InitWindowTest, APasswordTableThatCannotBeReadAdmitsNoChange) {
    exec("DROP TABLE vorn_pwd");
    openIni();
    ui_.expectModal("w_changpw", [&](Window& d) {
        d.control<SingleLineEdit>("sle_2").userType("n");
        d.control<SingleLineEdit>("sle_3").userType("n");
        ui_.expectMessage(kInfo, "您必须输入原口令！");
        d.control("cb_1").userClick();
        d.control("cb_2").userClick();
    });
    rt::ui::openWithParm("w_changpw", rt::Value(""));
}

namespace {

// A stand-in for the help window: keeps the text it was opened with.
class HelpStandIn : public Window {
public:
    HelpStandIn() : Window("w_help") {}
    void open() override { shown.push_back(stringParm().toString()); }
    // Static, so the texts outlast the windows, which are closed between the clicks. For the same
    // reason the test has to clear it first.
    static inline std::vector<std::string> shown;
};

}  // namespace

TEST_F(InitWindowTest, HelpShowsTheStoredTextAndKeepsThePreviousOneForAMissingKey) {
    rt::ui::registerWindow("w_help", [] { return std::make_unique<HelpStandIn>(); });
    HelpStandIn::shown.clear();
    rt::Value stored;
    sqlca().selectInto("SELECT helptext FROM vorn_help WHERE helpkey = 'w_ini'", {&stored});
    // With an empty text the comparisons below would hold even if no help had been found.
    ASSERT_FALSE(stored.toString().empty());
    auto& w = openIni();
    w.cb_4.userClick();
    // The first help window has to be gone, so that the second click opens a new one and its
    // open() records a text again.
    rt::ui::close("w_help");
    // The second lookup finds no row, so the window is opened with what helpText still holds from
    // the first.
    exec("DELETE FROM vorn_help WHERE helpkey = 'w_ini'");
    w.cb_4.userClick();
    ASSERT_EQ(HelpStandIn::shown.size(), 2u);
    EXPECT_EQ(HelpStandIn::shown[0], stored.toString());
    EXPECT_EQ(HelpStandIn::shown[1], stored.toString()) << "no reset before the lookup";
    EXPECT_EQ(rt::app().helpText, stored.toString());
}

// Runs without the fixture above, to show that the window also works on the folder and connection
// the shared test support sets up, not just on those of freshDatabase().
TEST(InitWindowOnTestFolder, TheTestSupportFolderPopulatedWithTheSchemaInitialises) {
    vorn::test::AppFolder folder{vorn::test::Database::Starter};
    vorn::test::TestUi ui;
    ASSERT_EQ(storePassword(rt::app().sqlca, "pw"), 0);
    ASSERT_NE(rt::app().sqlca.execute("INSERT INTO vorn (item_4, item_dqdm) VALUES ('2024000001', 'A01')"),
              rt::db::kError);
    auto* w = dynamic_cast<maintenance::w_ini*>(rt::ui::open("w_ini"));
    ASSERT_NE(w, nullptr);
    ui.expectMessage(kInfo, "是否真的要将所有表清空", 1);
    ui.expectMessage("系统提示信息", "初始化完成");
    w->sle_1.userType("pw");
    w->cb_1.userClick();
    rt::Value n(-1L);
    rt::app().sqlca.selectInto("SELECT count(*) FROM vorn", {&n});
    EXPECT_EQ(n.toInteger(), 0);
}
