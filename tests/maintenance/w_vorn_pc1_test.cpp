// The deletion of a stored duplicate: the first listed record, its child rows and export log,
// and its number counter stepped back, in one unit of work.
#include "maintenance/w_vorn_pc1.h"

#include <gtest/gtest.h>

#include "runtime/ui/registry.h"
#include "tests/maintenance/populated_fixture.h"

using maintenance::w_vorn_pc1;
using rt::ui::Icon;

namespace maint3 {
namespace {

// Sets up and reads back one number group, year 2024, cglb 1, dqdm 310. counter() and counterTop()
// have to name the same key, or the tests would read a counter row they did not write.
class RecordDeleteTest : public MaintTest {
protected:
    void counter(const std::string& top) {
        exec("INSERT INTO vorn_dmtj (year, cglb, dqdm, item_4) VALUES ('2024', '1', '310', ?)", {top});
    }
    std::string counterTop() {
        auto r = rows("SELECT item_4 FROM vorn_dmtj WHERE year = '2024' AND cglb = '1' AND dqdm = '310'");
        return r.empty() ? "<none>" : r.front();
    }
    // Adds up the rows of one record number over the record table and its six child tables. The
    // tests take 7 for an untouched record and 0 for one that is wholly gone.
    long keyRows(const std::string& item_4) {
        long n = 0;
        for (const char* t : {"vorn", "cgwcr", "jdwyhmd", "cgwcdw", "zlqk", "hjqk", "dcqkk"})
            n += count(t, "item_4 = '" + item_4 + "' AND item_dqdm = '310'");
        return n;
    }
    // Opens the list as the import's duplicate check does and answers the question.
    void deleteFirst(const std::string& parm, int answer = 1, const char* failure = nullptr) {
        auto* w = dynamic_cast<w_vorn_pc1*>(rt::ui::openWithParm("w_vorn_pc1", rt::Value(parm)));
        ASSERT_NE(w, nullptr);
        // Moves the current row off the first one, so a deletion that went by the current row
        // instead of the first listed would remove the wrong record and fail the counts.
        if (w->dw_1.rowCount() > 1) w->dw_1.scrollToRow(2);
        // Scripted before the click, because the whole deletion runs inside it. Answer 1 is OK, 2
        // is Cancel.
        ui.expectMessage("系统提示信息", "真的将库中此记录删除吗？", answer, Icon::Exclamation,
                         rt::ui::Buttons::OkCancel);
        if (failure) ui.expectMessage("系统提示信息", failure);
        vorn::test::click(w->cb_2);
        // The window closes after a deletion, a Cancel and a failure alike.
        EXPECT_FALSE(rt::ui::isValid("w_vorn_pc1"));
    }
};

TEST_F(RecordDeleteTest, CounterFollowsTheDeletedRecord) {
    struct Case {
        const char* what;
        std::vector<const char*> duplicates;  // records named "重名;单位", in number order
        std::vector<const char*> others;      // further records of the group
        const char* top;                      // the counter before (nullptr: no counter row)
        const char* deleted;
        const char* after;
    } cases[] = {
        {"the counter's own number steps back",
         {"2024000003"},
         {"2024000001", "2024000002"},
         "2024000003",
         "2024000003",
         "2024000002"},
        {"only the first listed goes; another number leaves the counter",
         {"2024000002", "2024000003"},
         {},
         "2024000003",
         "2024000002",
         "2024000003"},
        {"serial 1 steps back to six zeros",
         {"2024000001"},
         {"2024000005"},
         "2024000001",
         "2024000001",
         "2024000000"},
        {"the last record of the group takes the counter row along",
         {"2024000004"},
         {},
         "2024000004",
         "2024000004",
         "<none>"},
        {"a group without a counter row keeps none",
         {"2024000004"},
         {"2024000001"},
         nullptr,
         "2024000004",
         "<none>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The counter table is emptied too: a counter left by the case before would spoil the case
        // that has no counter row.
        for (const char* t : {"vorn", "cgwcr", "jdwyhmd", "cgwcdw", "zlqk", "hjqk", "dcqkk", "vorn_dmtj"})
            exec(std::string("DELETE FROM ") + t);
        // The duplicates share the name and unit of the parameter. The others differ in name, so
        // they are not listed and matter only as further members of the number group.
        for (const char* n : c.duplicates) addRecord(n, "310", "重名", "单位");
        for (const char* n : c.others) addRecord(n, "310", "别的成果", "单位");
        if (c.top) counter(c.top);
        deleteFirst("重名;单位");
        EXPECT_EQ(keyRows(c.deleted), 0);
        // One record goes, however many are listed: with two duplicates and no others, 2 + 0 - 1
        // leaves 1.
        EXPECT_EQ(count("vorn"), static_cast<long>(c.duplicates.size() + c.others.size() - 1));
        for (const char* n : c.others) EXPECT_EQ(keyRows(n), 7) << n;
        EXPECT_EQ(counterTop(), c.after);
    }
}

// "甲;乙;丙" has to be read as name 甲 and unit 乙;丙. Cut at the last semicolon it would look for name
// 甲;乙 with unit 丙 and leave the record in place.
TEST_F(RecordDeleteTest, NameWithASemicolonIsCutAtTheFirst) {
    addRecord("2024000001", "310", "甲", "乙;丙");
    deleteFirst("甲;乙;丙");
    EXPECT_EQ(count("vorn"), 0);
}

// Passed as a plain string object instead of an rt::Value, the parameter is taken whole as a name.
// 甲;乙 then lists the two records of that name, but not the third, whose name 甲 and unit 乙 would
// spell the same text when joined.
TEST_F(RecordDeleteTest, ABareNameListsEveryRecordOfTheNameSemicolonsIncluded) {
    addRecord("2024000001", "310", "甲;乙", "丙");
    addRecord("2024000002", "310", "甲;乙", "丁");
    addRecord("2024000003", "310", "甲", "乙");
    auto* w =
        dynamic_cast<w_vorn_pc1*>(rt::ui::openWithParmObject("w_vorn_pc1", std::any(std::string("甲;乙"))));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->dw_1.rowCount(), 2);
}

TEST_F(RecordDeleteTest, CancelOrAFailureChangesNothing) {
    addRecord("2024000001", "310", "重名", "单位");
    addRecord("2024000002", "310", "重名", "单位");
    counter("2024000002");
    deleteFirst("重名;单位", 2);
    EXPECT_EQ(keyRows("2024000001"), 7);

    // The trigger aborts the delete in one child table, so whatever the same run had already
    // removed from other tables must be back afterwards.
    exec("CREATE TRIGGER fail_hjqk BEFORE DELETE ON hjqk BEGIN SELECT RAISE(ABORT, 'hjqk refused'); END");
    deleteFirst("重名;单位", 1, "删除失败，库中的记录未作改动。\nhjqk: hjqk refused");
    EXPECT_EQ(keyRows("2024000001"), 7);
    EXPECT_EQ(keyRows("2024000002"), 7);
    EXPECT_EQ(counterTop(), "2024000002");

    // The counter's own statements fail too: all of it stays.
    exec("DROP TRIGGER fail_hjqk");
    // The record to be deleted, 2024000001, is not the counter's number, yet the expected message
    // needs an UPDATE that reaches the counter row in this case as well.
    exec(
        "CREATE TRIGGER fail_dmtj BEFORE UPDATE ON vorn_dmtj BEGIN SELECT RAISE(ABORT, 'counter refused'); "
        "END");
    deleteFirst("重名;单位", 1, "删除失败，库中的记录未作改动。\nvorn_dmtj: counter refused");
    EXPECT_EQ(keyRows("2024000001"), 7);
    EXPECT_EQ(counterTop(), "2024000002");
}

}  // namespace
}  // namespace maint3
