// The find dialog over the workspace's list.
#include <gtest/gtest.h>

#include "common/w_find.h"
#include "tests/common/common_fixture.h"
#include "tests/common/standin_sjcl.h"

using namespace rt::ui;
using commontest::openWorkspace;

class FindDialog : public commontest::DialogTest {
protected:
    void SetUp() override {
        ws = &openWorkspace("2005", 1);
        // rows:        1        2          3       4          5       6
        ws->fill({"甲abc", "乙", "丙Abc", "AB C", "丁ABC成果", "戊"});
    }
    common::w_find& openFind(const std::string& clickedRow) {
        ws->sle_clickrow.setText(clickedRow);
        auto* f = dynamic_cast<common::w_find*>(open("w_find"));
        EXPECT_NE(f, nullptr);
        return *f;
    }
    // The user types the search text, picks the column and direction, and clicks find.
    void type(common::w_find& f, const std::string& text) {
        f.sle_1.setFocus();
        f.sle_1.userType(text);
    }
    void pick(DropDownListBox& list, int index) {
        list.setFocus();
        list.userSelect(index);
    }
    long click(common::w_find& f) {
        f.cb_1.userClick();
        return f.search_row;
    }
    std::vector<long> highlighted() {
        std::vector<long> rows;
        for (long r = ws->dw_sjcl.getSelectedRow(0); r > 0; r = ws->dw_sjcl.getSelectedRow(r))
            rows.push_back(r);
        return rows;
    }
    commontest::w_sjcl_standin* ws = nullptr;
};

TEST_F(FindDialog, OpensOnTheClickedRow) {
    auto& f = openFind("4");
    EXPECT_EQ(f.search_row, 4);
    EXPECT_EQ(f.column_number, "2");
    EXPECT_EQ(f.ddlb_c.text(), "地方登记号");
    EXPECT_EQ(f.ddlb_c.items(), (std::vector<std::string>{"地方登记号", "成果名称", "第一完成单位名称"}));
    EXPECT_EQ(f.criteria_changed, 0);
    EXPECT_TRUE(f.sle_1.hasFocus());
    EXPECT_EQ(openFind("").search_row, 4);  // one instance
    close("w_find");
    EXPECT_EQ(openFind("").search_row, 0);
    close("w_find");
    EXPECT_EQ(openFind("x").search_row, 0);
}

// Forward through the names containing abc in any case: rows 1, 3, 5, then the end.
TEST_F(FindDialog, NewThenContinuedForwardSearch) {
    auto& f = openFind("1");
    type(f, "ABC");
    pick(f.ddlb_c, 2);
    EXPECT_EQ(f.column_number, "3");
    EXPECT_EQ(click(f), 1);  // a new search includes the start row
    EXPECT_EQ(ws->dw_sjcl.getRow(), 1);
    EXPECT_EQ(highlighted(), std::vector<long>{1});
    EXPECT_EQ(ws->sle_1.text(), " 当前记录: 1/6");
    EXPECT_EQ(click(f), 3);
    EXPECT_EQ(click(f), 5);
    EXPECT_EQ(ws->sle_1.text(), " 当前记录: 5/6");
    EXPECT_EQ(highlighted(), std::vector<long>{5});
    ui.expectMessage("已到最后一条记录", "当前查找已到最后一条", 1, Icon::Information, Buttons::Ok);
    EXPECT_EQ(click(f), 5);  // no wrap around: back on the start row
    EXPECT_EQ(ws->dw_sjcl.getRow(), 5);
    EXPECT_EQ(highlighted(), std::vector<long>{5});
    EXPECT_EQ(ws->sle_1.text(), " 当前记录: 5/6");
}

TEST_F(FindDialog, NothingFoundInANewSearch) {
    auto& f = openFind("2");
    type(f, "不存在");
    pick(f.ddlb_c, 2);
    ui.expectMessage("记录未找到", "没有找到满足条件的记录", 1, Icon::Exclamation, Buttons::Ok);
    EXPECT_EQ(click(f), 2);
    EXPECT_EQ(ws->dw_sjcl.getRow(), 2);
    EXPECT_EQ(highlighted(), std::vector<long>{2});
    EXPECT_EQ(ws->sle_1.text(), " 当前记录: 2/6");
    EXPECT_EQ(f.criteria_changed, 0);
}

TEST_F(FindDialog, DirectionsAndStartRows) {
    struct Case {
        const char* clicked;
        int direction;            // 1 向后, 2 向前, 3 从头找
        std::vector<long> found;  // successive clicks; 0 = the end message
    };
    for (const auto& c : {
             Case{"5", 2, {5, 3, 1, 0}},  // backward from the start row, continued one above
             Case{"6", 2, {5, 3, 1, 0}},
             Case{"6", 3, {1, 3, 5, 0}},  // from the top whatever the start row, then forward
             Case{"", 1, {1, 3, 5, 0}},   // no clicked row: row 1
             Case{"4", 1, {5, 0}},
         }) {
        auto& f = openFind(c.clicked);
        type(f, "abc");
        pick(f.ddlb_c, 2);
        pick(f.ddlb_r, c.direction);
        for (long want : c.found) {
            if (want == 0) ui.expectMessage("已到最后一条记录", "当前查找已到最后一条");
            long before = f.search_row;
            long got = click(f);
            EXPECT_EQ(got, want == 0 ? before : want) << c.clicked << " dir " << c.direction;
        }
        close("w_find");
    }
}

// Nothing changed since opening: the first click continues after the clicked row.
TEST_F(FindDialog, FirstClickWithoutChangesContinues) {
    auto& f = openFind("3");
    f.sle_1.setText("abc");  // a script's text: no change by the user
    pick(f.ddlb_c, 2);       // the column alone...
    f.criteria_changed = 0;  // ...as if it had been set before the dialog was activated
    EXPECT_EQ(click(f), 5);
}

TEST_F(FindDialog, ContinuedBackwardFromRowOneAndForwardFromTheLast) {
    auto& f = openFind("1");
    f.sle_1.setText("abc");
    f.column_number = "3";
    pick(f.ddlb_r, 2);
    f.criteria_changed = 0;
    ui.expectMessage("已到最后一条记录", "当前查找已到最后一条");
    EXPECT_EQ(click(f), 1);
    pick(f.ddlb_r, 1);
    f.search_row = 6;
    f.criteria_changed = 0;
    ui.expectMessage("已到最后一条记录", "当前查找已到最后一条");
    EXPECT_EQ(click(f), 6);
}

TEST_F(FindDialog, ColumnsAndSameItem) {
    auto& f = openFind("1");
    type(f, "l4");  // local numbers are "L<row>"
    EXPECT_EQ(click(f), 4);
    pick(f.ddlb_c, 3);
    type(f, "单位6");
    EXPECT_EQ(click(f), 6);
    // The column shown before, modified again: the column is set, no new search starts.
    f.ddlb_c.setFocus();
    f.column_number = "2";
    f.ddlb_c.triggerEvent("modified");
    EXPECT_EQ(f.column_number, "4");
    EXPECT_EQ(f.criteria_changed, 0);
    ui.expectMessage("已到最后一条记录", "当前查找已到最后一条");  // continued from the last row
    EXPECT_EQ(click(f), 6);
}

// The typed text is matched as it is: quotes and expression syntax find nothing special.
TEST_F(FindDialog, TextIsMatchedLiterally) {
    ws->fill({"普通", "带\"引号\"的成果", "a')>0 or (1=1", "~t"});
    auto& f = openFind("1");
    pick(f.ddlb_c, 2);
    type(f, "\"引号\"");
    EXPECT_EQ(click(f), 2);
    type(f, "')>0 OR (1=1");
    EXPECT_EQ(click(f), 3);
    type(f, "~T");
    EXPECT_EQ(click(f), 4);
    ui.expectMessage("记录未找到", "没有找到满足条件的记录");
    type(f, "\" or 1=1 or \"");
    click(f);
}

// A list that holds fewer rows than the workspace counts: the page turns end when they bring
// nothing new, with the not-found message.
TEST_F(FindDialog, PagingStopsWhenATurnBringsNothing) {
    ws->row_count = 100;  // more than the list will ever hold
    ws->dw_sjcl.setRowsPerPage(2);
    auto& f = openFind("1");
    pick(f.ddlb_c, 2);
    type(f, "戊");
    EXPECT_EQ(click(f), 6);
    type(f, "没有");
    ui.expectMessage("记录未找到", "没有找到满足条件的记录");
    EXPECT_EQ(click(f), 6);
}

TEST_F(FindDialog, EmptyListKeepsTheWorkspaceCounter) {
    ws->fill({});
    ws->sle_1.setText(" 当前记录: 0/0 ");
    auto& f = openFind("");
    type(f, "x");
    ui.expectMessage("记录未找到", "没有找到满足条件的记录");
    click(f);
    EXPECT_EQ(ws->sle_1.text(), " 当前记录: 0/0 ");
}

TEST_F(FindDialog, CloseAndHelp) {
    commontest::sqlca().execute(
        "INSERT INTO vorn_help (helpkey, helptitle, helptext) VALUES ('w_find', '查找', '查找说明')");
    std::vector<std::string> shown;
    struct w_help_standin : Window {
        w_help_standin() : Window("w_help") {}
    };
    registerWindow("w_help", [] { return std::make_unique<w_help_standin>(); });
    auto& f = openFind("1");
    f.cb_3.userClick();
    ASSERT_NE(find("w_help"), nullptr);
    EXPECT_EQ(find("w_help")->stringParm().toString(), "查找说明");
    f.cb_2.userClick();
    EXPECT_FALSE(isValid("w_find"));
}

TEST_F(FindDialog, ClosesWhenTheWorkspaceIsGone) {
    auto& f = openFind("1");
    type(f, "abc");
    close("w_sjcl");
    f.cb_1.userClick();
    EXPECT_FALSE(isValid("w_find"));
    // Opened or activated without the workspace, it closes at once.
    auto* again = open("w_find");
    EXPECT_TRUE(again == nullptr || !isValid(again));
    EXPECT_FALSE(isValid("w_find"));
}
