// The agency page: opening, the rules of a save in their order, the program-wide values a save
// sets, and closing.
#include <optional>

#include "tests/registration/fixture.h"

namespace regtest {
namespace {

using rt::Value;

// Expectations compare these texts whole, so a changed wording in the window needs the same change
// here.
const char* kSaved = "单位信息存储成功!";
const char* kForm = "管理机构自身代码不要含空格和.";
const char* kSubCode = "管理机构自身代码不能与下属单位代码一致!";
const char* kUnitData = "数据库中已有该单位数据，故其代码与属性均不能修改!";
const char* kData = "数据库中已有数据，故其属性不能修改!";
const char* kAskAgency = "'本单位属性'已做改动，希望存储所做的更新吗?";

using Agency = RegistrationTest;

// The table stays empty through the loop because no pass saves, so each window starts from a new
// row. Only "1" gives level 1 and shows the units page. "x" and a null parameter both fall back to
// level "2".
TEST_F(Agency, OpeningOnAnEmptyRegistrationTakesTheLevelFromTheParameter) {
    struct Case {
        std::optional<std::string> parm;
        const char* level;
        bool unitsPage;
    } cases[] = {{"1", "1", true}, {"2", "2", false}, {"x", "2", false}, {std::nullopt, "2", false}};
    for (const auto& c : cases) {
        auto& w = openWindow(c.parm ? Value(*c.parm) : Value());
        EXPECT_EQ(w.dw_1.rowCount(), 1);
        EXPECT_EQ(w.dw_1.getItemString(1, "unit_level").toString(), c.level);
        EXPECT_EQ(w.tabpage_2.visible(), c.unitsPage);
        EXPECT_EQ(w.tab_1.selectedTab(), 1);
        // The window is closed directly, without the question that cb_exit1 brings up for a new
        // row, so no message is expected. It has to go before the next pass opens another.
        rt::ui::runScript([&] { w.closeWindow(); });
    }
}

TEST_F(Agency, AStoredRegistrationIgnoresTheParameter) {
    storeAgency(".", "2");
    auto& w = openWindow(Value("1"));
    EXPECT_EQ(w.dw_1.getItemString(1, "unit_level").toString(), "2");
    EXPECT_FALSE(w.tabpage_2.visible());
    rt::ui::runScript([&] { w.closeWindow(); });
    // Both columns are changed behind the closed window, so the second open can show the units
    // page only by reading the table, as its parameter "2" says the opposite.
    exec("UPDATE gljg SET unit_level = '1', unit_code = 'A01'");
    auto& w2 = openWindow(Value("2"));
    EXPECT_TRUE(w2.tabpage_2.visible());
}

// One save of the agency page from a given state of the database.
struct SaveCase {
    const char* name;
    // When empty, gljg has no row, and the test types a name into the new row as well.
    std::optional<std::pair<const char*, const char*>> stored;  // code, level
    std::vector<const char*> units;                             // stored subordinate codes
    std::vector<const char*> records;                           // item_dqdm of stored records
    std::optional<std::string> code, level;                     // typed; nullopt: left as it is
    bool nullLevel;                                             // the level is emptied
    // In the order shown. A refused save ends with the refusal, while one that puts values back
    // shows its reasons first and then kSaved.
    std::vector<const char*> messages;
    // When empty, the save must leave gljg as it was, which is either the stored row or no row.
    std::optional<std::pair<const char*, const char*>> after;  // stored code, level afterwards
    // This is not the same as "something was written". CodeFrozenByUnitData writes the row and
    // still gives "N", because the typed code was put back.
    const char* saveResult;
    const char* registeredLevel;  // nullptr: null
};

// GoogleTest finds this by argument-dependent lookup and then prints the case name in a failure
// instead of the raw bytes of the struct.
void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }

class AgencySave : public RegistrationTest, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(AgencySave, AppliesTheRulesInOrder) {
    const SaveCase& c = GetParam();
    // The rows go in before the window opens, because the page takes a stored registration from
    // the table at that moment.
    if (c.stored) storeAgency(c.stored->first, c.stored->second);
    int no = 1;
    for (const char* u : c.units) storeUnit(no++, u);
    int rec = 1;
    for (const char* d : c.records) storeRecord("R" + std::to_string(rec++), d);

    // The parameter "1" gives a new row level 1, so first-save cases without a typed level run as
    // an agency.
    auto& w = openWindow(Value("1"));
    rt::ui::runScript([&] {
        if (!c.stored) w.dw_1.userEdit(1, "unit_name", "本单位");
        if (c.level) w.dw_1.userEdit(1, "unit_level", *c.level);
        // Typing goes through userEdit with a text, so a null level has to be set on the item
        // directly.
        if (c.nullLevel) w.dw_1.setItem(1, "unit_level", Value::null());
        if (c.code) w.dw_1.userEdit(1, "unit_code", *c.code);
    });
    // The messages are queued before the click, because the save shows them while the click is
    // still running.
    for (const char* m : c.messages) ui.expectMessage(kInfo, m);
    click(w.cb_save1);

    auto stored = rows("SELECT unit_code, unit_level FROM gljg");
    if (c.after) {
        ASSERT_EQ(stored.size(), 1u);
        // rows() joins the columns of a row with a tab, so code and level are compared as one
        // string such as "A01\t1".
        EXPECT_EQ(stored[0], std::string(c.after->first) + "\t" + c.after->second);
        EXPECT_EQ(w.dw_1.modifiedCount(), 0);
    } else if (c.stored) {
        EXPECT_EQ(stored, std::vector<std::string>{std::string(c.stored->first) + "\t" + c.stored->second});
    } else {
        EXPECT_TRUE(stored.empty());
    }
    // These checks run for refused saves too. A refused first save must leave the registered level
    // null, so it is set only once the write has gone through.
    EXPECT_EQ(w.saveResult, c.saveResult);
    if (c.registeredLevel)
        EXPECT_EQ(rt::app().registeredLevel.toString(), c.registeredLevel);
    else
        EXPECT_TRUE(rt::app().registeredLevel.isNull());
    if (c.after) EXPECT_EQ(w.tabpage_2.visible(), std::string(c.after->second) == "1");
}

using P = std::pair<const char*, const char*>;
// Three groups: first saves, refusals, and saves over existing data. At level 2 the code is not
// checked for form: "A 1." is stored as ".". A record with item_dqdm "A01" matches the stored code
// and freezes code and level. One with "Z99" freezes only the level, so A01 may become A02, but
// level 1 may not become 2. The way from 2 to 1 stays open even with data. A frozen value is put
// back and the row is still saved, with result "N".
const SaveCase kSaveCases[] = {
    {"FirstAgency", {}, {}, {}, "A01", {}, false, {kSaved}, P{"A01", "1"}, "Y", "1"},
    {"FirstUnitStoresADot", {}, {}, {}, "A 1.", "2", false, {kSaved}, P{".", "2"}, "Y", "2"},
    {"BlankInside", {}, {}, {}, "A 1", {}, false, {kForm}, {}, "N", nullptr},
    {"BlankAtStart", {}, {}, {}, " A1", {}, false, {kForm}, {}, "N", nullptr},
    {"BlankAtEnd", {}, {}, {}, "A1 ", {}, false, {kForm}, {}, "N", nullptr},
    {"DotAnywhere", {}, {}, {}, "A.1", {}, false, {kForm}, {}, "N", nullptr},
    {"SubordinateCode", {}, {"B01"}, {}, "B01", {}, false, {kSubCode}, {}, "N", nullptr},
    {"SubordinateCodeWithBlanks", {}, {"B01  "}, {}, "B01", {}, false, {kSubCode}, {}, "N", nullptr},
    {"OtherSubordinateCode", {}, {"B02"}, {}, "B01", {}, false, {kSaved}, P{"B01", "1"}, "Y", "1"},
    {"CodeFrozenByUnitData",
     P{"A01", "1"},
     {},
     {"A01"},
     "A02",
     {},
     false,
     {kUnitData, kSaved},
     P{"A01", "1"},
     "N",
     "1"},
    {"LevelFrozenByBoth",
     P{"A01", "1"},
     {},
     {"A01"},
     {},
     "2",
     false,
     {kUnitData, kData, kSaved},
     P{"A01", "1"},
     "N",
     "1"},
    {"LevelFrozenByStoredData",
     P{"A01", "1"},
     {},
     {"Z99"},
     {},
     "2",
     false,
     {kData, kSaved},
     P{"A01", "1"},
     "N",
     "1"},
    {"CodeFreeWhileOnlyOtherData",
     P{"A01", "1"},
     {},
     {"Z99"},
     "A02",
     {},
     false,
     {kSaved},
     P{"A02", "1"},
     "Y",
     "1"},
    {"UnitMayBecomeAgencyDespiteData",
     P{".", "2"},
     {},
     {"Z99"},
     "A01",
     "1",
     false,
     {kSaved},
     P{"A01", "1"},
     "Y",
     "1"},
    {"NoDataNoFreeze", P{"A01", "1"}, {}, {}, "A02", "2", false, {kSaved}, P{".", "2"}, "Y", "2"},
    {"SameValuesWithDataPass",
     P{"A01", "1"},
     {},
     {"A01"},
     "A01",
     {},
     false,
     {kSaved},
     P{"A01", "1"},
     "Y",
     "1"},
};

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Rules, AgencySave, ::testing::ValuesIn(kSaveCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The record carries the agency's own code, which in LevelFrozenByBoth makes a change of level to
// "2" be put back. With null neither message comes and the null is stored.
TEST_F(Agency, ANullLevelSkipsTheLevelRulesAndRegistersAUnit) {
    storeAgency("A01", "1");
    storeRecord("R1", "A01");
    auto& w = openWindow();
    rt::ui::runScript([&] { w.dw_1.setItem(1, "unit_level", Value::null()); });
    // Rule 4: the code is unchanged and the level comparison is unknown; rule 5 likewise.
    ui.expectMessage(kInfo, kSaved);
    click(w.cb_save1);
    EXPECT_EQ(rows("SELECT unit_code, unit_level FROM gljg"), std::vector<std::string>{"A01\t<null>"});
    // The stored level is null, yet the registered one becomes "2", so a null level counts as a
    // unit in the program-wide value and hides the units page.
    EXPECT_EQ(rt::app().registeredLevel.toString(), "2");
    EXPECT_FALSE(w.tabpage_2.visible());
}

// Nothing is typed, so the code of the new row is still null. The check stops the save before
// kSaved and moves the focus to the column that needs filling.
TEST_F(Agency, ANullCodeIsStoppedByTheRequiredFieldCheck) {
    auto& w = openWindow(Value("1"));
    ui.expectMessage("系统提示", "单位代码为必填项，不得为空！");
    click(w.cb_save1);
    EXPECT_EQ(w.saveResult, "N");
    EXPECT_EQ(w.dw_1.getColumnName(), "unit_code");
    EXPECT_TRUE(rows("SELECT unit_code FROM gljg").empty());
}

// Both conditions are needed: mark "Y" at level "1" sets the flag, while no mark, or "Y" at level
// "2", leaves it null.
TEST_F(Agency, RegistrationDateFlagFollowsTheStoredMarkAtLevelOneOnly) {
    struct Case {
        const char* level;
        const char* mark;  // nullptr: none
        bool flagged;
    } cases[] = {{"1", "Y", true}, {"1", nullptr, false}, {"2", "Y", false}};
    for (const auto& c : cases) {
        exec("DELETE FROM gljg");
        exec("INSERT INTO gljg (unit_code, unit_level, unit_name, unit_djbz) VALUES ('A01', ?, '本单位', ?)",
             {Value(c.level), c.mark ? Value(c.mark) : Value()});
        // The flag belongs to the program and outlives the window. Without this reset the value
        // set by the first case would still be there in the second.
        rt::app().registrationDateFlag = Value();
        auto& w = openWindow();
        rt::ui::runScript([&] { w.dw_1.userEdit(1, "unit_name", "新名称"); });
        ui.expectMessage(kInfo, kSaved);
        click(w.cb_save1);
        EXPECT_EQ(rt::app().registrationDateFlag.isNull(), !c.flagged) << c.level << (c.mark ? c.mark : "-");
        rt::ui::runScript([&] { w.closeWindow(); });
    }
}

TEST_F(Agency, AFailedWriteKeepsEverythingAndClosingAsksAgain) {
    // The row is new, so saving it is an INSERT and hits this trigger. The text given to RAISE
    // comes back as the second line of the error message.
    exec("CREATE TRIGGER no_gljg BEFORE INSERT ON gljg BEGIN SELECT RAISE(ABORT, 'refused'); END");
    rt::app().registrationDateFlag = Value();
    auto& w = openWindow(Value("1"));
    rt::ui::runScript([&] {
        w.dw_1.userEdit(1, "unit_name", "本单位");
        w.dw_1.userEdit(1, "unit_code", "A01");
    });
    ui.expectMessage(kInfo, std::string(kFailed) + "\nrefused");
    click(w.cb_save1);
    EXPECT_EQ(w.saveResult, "N");
    EXPECT_TRUE(rt::app().registeredLevel.isNull());
    EXPECT_EQ(w.dw_1.getItemString(1, "unit_code").toString(), "A01");
    // The row must still count as modified, or the retry on closing would have nothing to ask
    // about or write.
    EXPECT_GT(w.dw_1.modifiedCount(), 0);
    // A failed write must end its transaction, since the connection is used again for the retry
    // below.
    EXPECT_FALSE(sqlca().inTransaction());

    // Closing asks; Yes tries again, fails again and the window stays.
    ui.expectMessage(kAsk, kAskAgency, 1, rt::ui::Icon::Exclamation, rt::ui::Buttons::YesNo);
    ui.expectMessage(kInfo, std::string(kFailed) + "\nrefused");
    click(w.cb_exit1);
    EXPECT_TRUE(rt::ui::isValid("w_glrz"));

    // With the trigger gone the same row goes in without being typed again, which shows that the
    // failed saves left it a new row to be inserted.
    exec("DROP TRIGGER no_gljg");
    ui.expectMessage(kAsk, kAskAgency, 1);
    ui.expectMessage(kInfo, kSaved);
    click(w.cb_exit1);
    EXPECT_FALSE(rt::ui::isValid("w_glrz"));
    EXPECT_EQ(rows("SELECT unit_code, unit_level FROM gljg"), std::vector<std::string>{"A01\t1"});
}

// The third argument of expectMessage is the button pressed: 1 is Yes, 2 is No. The row has not
// been edited here, but a new row alone is enough for the question.
TEST_F(Agency, CloseAsksForANewRowAndClosesOnNo) {
    auto& w = openWindow(Value("2"));
    ui.expectMessage(kAsk, kAskAgency, 2, rt::ui::Icon::Exclamation, rt::ui::Buttons::YesNo);
    click(w.cb_exit1);
    EXPECT_FALSE(rt::ui::isValid("w_glrz"));
    EXPECT_TRUE(rows("SELECT unit_code FROM gljg").empty());
}

TEST_F(Agency, CloseWithoutChangesAsksNothing) {
    storeAgency("A01", "1");
    auto& w = openWindow();
    click(w.cb_exit1);
    EXPECT_FALSE(rt::ui::isValid("w_glrz"));
}

// The code typed here is put back to A01 as in CodeFrozenByUnitData. The save succeeds but its
// result is "N", so the window stays open and the user can see the corrected value.
TEST_F(Agency, CloseAfterAPutBackStaysOpenOnTheCorrectedRow) {
    storeAgency("A01", "1");
    storeRecord("R1", "A01");
    auto& w = openWindow();
    rt::ui::runScript([&] { w.dw_1.userEdit(1, "unit_code", "A02"); });
    ui.expectMessage(kAsk, kAskAgency, 1);
    ui.expectMessage(kInfo, kUnitData);
    ui.expectMessage(kInfo, kSaved);
    click(w.cb_exit1);
    // The test stops here if the window has gone, because the next line reads from it.
    ASSERT_TRUE(rt::ui::isValid("w_glrz"));
    EXPECT_EQ(w.dw_1.getItemString(1, "unit_code").toString(), "A01");
}

// The code "A 1" is refused for its blank, so nothing is saved, yet the units page is visible
// afterwards. Its visibility follows the level on the page and not the one stored.
TEST_F(Agency, RaisingTheLevelShowsTheUnitsPageBeforeAnyCheck) {
    storeAgency(".", "2");
    auto& w = openWindow();
    ASSERT_FALSE(w.tabpage_2.visible());
    rt::ui::runScript([&] {
        w.dw_1.userEdit(1, "unit_level", "1");
        w.dw_1.userEdit(1, "unit_code", "A 1");
    });
    ui.expectMessage(kInfo, kForm);
    click(w.cb_save1);
    EXPECT_TRUE(w.tabpage_2.visible());
}

// Leaving the page with changes asks first. Yes runs the same save as the button, and a refusal
// cancels the move to page 2.
TEST_F(Agency, PageChangeWithARefusedSaveStaysOnTheAgencyPage) {
    auto& w = openWindow(Value("1"));
    rt::ui::runScript([&] {
        w.dw_1.userEdit(1, "unit_name", "本单位");
        w.dw_1.userEdit(1, "unit_code", "A 1");
    });
    ui.expectMessage(kAsk, kAskAgency, 1, rt::ui::Icon::Exclamation, rt::ui::Buttons::YesNo);
    ui.expectMessage(kInfo, kForm);
    selectPage(w, 2);
    EXPECT_EQ(w.tab_1.selectedTab(), 1);

    // Saved this time: the page changes and the (empty) list is retrieved.
    rt::ui::runScript([&] { w.dw_1.userEdit(1, "unit_code", "A01"); });
    ui.expectMessage(kAsk, kAskAgency, 1);
    ui.expectMessage(kInfo, kSaved);
    selectPage(w, 2);
    EXPECT_EQ(w.tab_1.selectedTab(), 2);
    EXPECT_EQ(w.dw_2.rowCount(), 0);
}

// No skips the save but does not undo anything: the page changes, the typed code stays in dw_1,
// and the table stays empty.
TEST_F(Agency, PageChangeAnsweredNoKeepsTheEdits) {
    auto& w = openWindow(Value("1"));
    rt::ui::runScript([&] { w.dw_1.userEdit(1, "unit_code", "A01"); });
    ui.expectMessage(kAsk, kAskAgency, 2);
    selectPage(w, 2);
    EXPECT_EQ(w.tab_1.selectedTab(), 2);
    EXPECT_EQ(w.dw_1.getItemString(1, "unit_code").toString(), "A01");
    EXPECT_TRUE(rows("SELECT unit_code FROM gljg").empty());
}

// The second window opens without a parameter and gets level "2", so the "1" of the first open
// must not be remembered between windows.
TEST_F(Agency, LoginTypeIsReadAtEveryOpen) {
    auto& w = openWindow(Value("1"));
    EXPECT_TRUE(w.tabpage_2.visible());
    rt::ui::runScript([&] { w.closeWindow(); });
    auto& w2 = openWindow();
    EXPECT_EQ(w2.dw_1.getItemString(1, "unit_level").toString(), "2");
    EXPECT_FALSE(w2.tabpage_2.visible());
}

TEST_F(Agency, HelpOpensTheHelpWindowWithTheStoredText) {
    auto& w = openWindow(Value("1"));
    // The old text does not contain the word searched for below, so finding it proves that the
    // click replaced the help text.
    rt::app().helpText = "旧的帮助";
    click(w.cb_1);
    EXPECT_TRUE(rt::ui::isValid("w_help"));
    EXPECT_NE(rt::app().helpText.find("管理机构"), std::string::npos);
}

}  // namespace
}  // namespace regtest
