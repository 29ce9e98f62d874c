/*
 * Checks two helpers that work on a DataWindow: one looks for the first required field left empty
 * in a row, the other collects the selected rows. The required fields are read from vorn_bitian by
 * a form key, in xh order, and the fixture stores such a list for a form it builds itself. For an
 * empty field the validator shows a message with the caption and answers the column name;
 * otherwise it answers the text "null". Expected messages are scripted before the call that shows
 * them.
 */
#include "common/f_validation.h"

#include <gtest/gtest.h>

#include "common/f_lookup.h"
#include "runtime/dw/datawindow.h"
#include "tests/common/common_fixture.h"

using rt::Value;
using rt::ui::Icon;

namespace {
const char* kForm = R"(
style: freeform
columns:
  - {name: item_3, type: char(140)}
  - {name: item_9, type: char(140)}
  - {name: yy, type: integer}
  - {name: mm, type: integer}
  - {name: item_121, type: date}
)";
}

class Validation : public commontest::DialogTest {
protected:
    // Two column names and one caption are stored with stray blanks, which must be trimmed before
    // the column is read and the message is built. The d_other row gives item_9 another caption,
    // which would show up if the key were ignored.
    void SetUp() override {
        std::string err;
        ASSERT_EQ(dw.create(kForm, &err), 1) << err;
        // The list of d_form in checking order (xh), stored out of order.
        exec(
            "INSERT INTO vorn_bitian (dwname, xh, colname, caption) VALUES "
            "('d_form', 3, 'yy', '登记年'), ('d_form', 1, 'item_3  ', '  成果名称 '),"
            "('d_form', 2, ' item_9', '第一完成单位'), ('d_form', 4, 'mm', '登记月'),"
            "('d_other', 1, 'item_9', '单位')");
    }
    // A row that passes: the four listed columns are set, and 0 in mm counts as filled. item_121
    // is left unset because it is not on the list.
    long filledRow() {
        long r = dw.insertRow(0);
        dw.setItem(r, "item_3", Value("成果"));
        dw.setItem(r, "item_9", Value("单位"));
        dw.setItem(r, "yy", Value(2005));
        dw.setItem(r, "mm", Value(0));
        return r;
    }
    rt::dw::DataWindow dw;
};

TEST_F(Validation, FirstEmptyFieldWins) {
    struct Case {
        const char* column;
        Value value;
        const char* answer;
        const char* caption;  // nullptr: no message
    };
    // Null, empty and all-blank values count as empty, while the number 0 and the text "0" count
    // as filled. The answer "null" is a four-letter text, not a null value.
    for (const auto& c : {
             Case{"item_3", Value(), "item_3", "成果名称"},
             Case{"item_3", Value("   "), "item_3", "成果名称"},
             Case{"item_3", Value(""), "item_3", "成果名称"}, Case{"item_3", Value("0"), "null", nullptr},
             Case{"item_9", Value(" "), "item_9", "第一完成单位"},
             Case{"yy", Value::null(rt::Type::Integer), "yy", "登记年"},
             Case{"yy", Value(0), "null", nullptr},
             Case{"mm", Value::null(rt::Type::Integer), "mm", "登记月"},
             Case{"item_121", Value(), "null", nullptr},  // not listed
         }) {
        // Starting from a fresh row makes the column of this case the only possible gap.
        dw.reset();
        long r = filledRow();
        ASSERT_EQ(dw.setItem(r, c.column, c.value), 1);
        if (c.caption)
            ui.expectMessage("系统提示", std::string(c.caption) + "为必填项，不得为空！", 1,
                             Icon::Information);
        EXPECT_EQ(common::f_validation(dw, "d_form", r), c.answer) << c.column;
        EXPECT_TRUE(ui.verify());
    }
}

// item_9 has xh 2 and yy has xh 3, so item_9 is answered and yy gets no message of its own.
TEST_F(Validation, OnlyTheFirstOfTwoEmptyFieldsIsReported) {
    long r = filledRow();
    dw.setItem(r, "item_9", Value());
    dw.setItem(r, "yy", Value::null(rt::Type::Integer));
    ui.expectMessage("系统提示", "第一完成单位为必填项，不得为空！");
    EXPECT_EQ(common::f_validation(dw, "d_form", r), "item_9");
    EXPECT_EQ(ui.messages().size(), 1u);
}

TEST_F(Validation, NothingToCheck) {
    long r = filledRow();
    dw.setItem(r, "item_3", Value());
    int accepted = 0;
    // The counter shows that row 0 is turned away before any pending edit is accepted.
    dw.acceptTextHandler = [&] { return ++accepted, 1; };
    EXPECT_EQ(common::f_validation(dw, "d_form", 0), "null");  // row 0
    EXPECT_EQ(accepted, 0);
    EXPECT_EQ(common::f_validation(dw, "d_none", r), "null");  // a key without a list
    EXPECT_EQ(common::f_validation(dw, "' OR 1=1 --", r), "null");
    rt::dw::DataWindow empty;
    ASSERT_EQ(empty.create(kForm), 1);
    EXPECT_EQ(common::f_validation(empty, "d_form", 1), "null");  // no rows
    EXPECT_TRUE(ui.messages().empty());
}

// The pending edit reaches the buffer before the fields are read.
TEST_F(Validation, PendingEditIsAcceptedFirst) {
    long r = filledRow();
    dw.setItem(r, "item_9", Value());
    // Without the accept step item_9 would still be null here and would be answered as missing.
    dw.acceptTextHandler = [&] { return dw.setItem(r, "item_9", Value("刚输入的单位")); };
    EXPECT_EQ(common::f_validation(dw, "d_form", r), "null");
}

// A listed column that the DataWindow lacks is reported like an empty one. With xh 9 it is reached
// only after the four filled fields.
TEST_F(Validation, UnknownColumnCountsAsEmpty) {
    exec("INSERT INTO vorn_bitian (dwname, xh, colname, caption) VALUES ('d_form', 9, 'no_such', '某项')");
    long r = filledRow();
    ui.expectMessage("系统提示", "某项为必填项，不得为空！");
    EXPECT_EQ(common::f_validation(dw, "d_form", r), "no_such");
}

TEST(ReturnSelected, RowsInAscendingOrder) {
    rt::dw::DataWindow dw;
    ASSERT_EQ(dw.create(kForm), 1);
    for (int i = 0; i < 6; ++i) dw.insertRow(0);
    // The old entries show what is overwritten: nothing for 0 selected rows, the first two for
    // rows 2 and 5. Entries past the returned count keep their old values.
    std::vector<long> rows{-1, -1, -1, 99};
    EXPECT_EQ(common::f_return_selected(dw, rows), 0);
    EXPECT_EQ(rows, (std::vector<long>{-1, -1, -1, 99}));
    dw.selectRow(5, true);
    dw.selectRow(2, true);
    EXPECT_EQ(common::f_return_selected(dw, rows), 2);
    EXPECT_EQ(rows, (std::vector<long>{2, 5, -1, 99}));
    std::vector<long> fresh;
    // Row 0 stands for all rows, so the answer grows from 2 to 6.
    dw.selectRow(0, true);
    EXPECT_EQ(common::f_return_selected(dw, fresh), 6);
    EXPECT_EQ(fresh, (std::vector<long>{1, 2, 3, 4, 5, 6}));
}
