// What other windows read and write of the open record workspace w_sjcl besides its controls.
// The workspace window derives from sjcl_workspace; the dialogs reach it by class name.
#pragma once

#include <string>

namespace rt::ui {
class Window;
class DropDownListBox;
class SingleLineEdit;
}  // namespace rt::ui

namespace common {

struct sjcl_workspace {
    virtual ~sjcl_workspace() = default;
    // Titles of the sections of the new record still to be entered, each followed by ",",
    // and one final blank; " " when nothing is pending.
    std::string pending_sections = " ";
    long pending_row = 0;
    long row_count = 0;    // rows the list holds once fully retrieved
    long counter_row = 0;  // the row the record counter shows
    std::string kind_code = "1";
};

// The pending-section lists of a new record: kind "1" and the other kinds.
inline constexpr const char* kPendingSectionsKind1 =
    "成果概况,立项情况、评价情况,知识产权情况、成果转化情况,第一完成单位情况,成果完成人员名单, ";
inline constexpr const char* kPendingSectionsOther =
    "成果概况,立项情况、评价情况,第一完成单位情况,成果完成人员名单, ";
// `pending` without the first occurrence of `title` followed by ","; unchanged when absent.
std::string strikeSection(const std::string& pending, const std::string& title);
// Strikes a saved section from the open workspace's list (an entry form calls it after its
// save was committed); nothing when the workspace is not open.
void strikeWorkspaceSection(const std::string& title);

// The open workspace window, nullptr when it is not open.
rt::ui::Window* workspaceWindow();
// Its state; nullptr when it is not open.
sjcl_workspace* workspaceState();
// The data year (sle_year) and the achievement kind (ddlb_zblb) the workspace shows; "" when
// it is not open.
std::string workspaceYear();
std::string workspaceKind();

// Whole-number value of a year text (0 for the empty text and a text that is no number), and
// whether it lies in 1980..2050.
bool yearInRange(const std::string& text);
// The achievement kinds in the order of their numbers 1..3.
inline constexpr const char* kKindNames[] = {"应用技术", "软科学", "基础理论"};
// The number (1..3) of a kind name, 0 for any other text.
int kindNumber(const std::string& name);
// Shows `text` in a drop-down list: selects the item of exactly that text, else sets the text.
void selectText(rt::ui::DropDownListBox& list, const std::string& text);

inline constexpr const char* kYearRangeMessage = "年份输入必须在1980～2050之间!";
// Refuses the year typed into `year`: shows kYearRangeMessage, empties the field when `clear`,
// and gives it the focus back.
void refuseYear(rt::ui::SingleLineEdit& year, bool clear);

}  // namespace common
