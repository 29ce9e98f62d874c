// The program's Qt front end played as a person plays it: mouse and keyboard events on the
// widgets of the controls; the real message boxes, file dialogs and modal windows answered as
// the scenario announced them. An action a person could not do throws the reason.
#pragma once

#include <QPoint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "runtime/ui/control.h"
#include "tests/driver/scenario.h"

namespace rt::ui {
class DataWindowControl;
class DropDownListBox;
class ListBox;
class Tab;
class TreeView;
class Ui;
class Window;
}  // namespace rt::ui

namespace drive {

class DriverUi;

class FrontEnd {
public:
    // `scenario` holds what the scenario announced; it answers the boxes and dialogs shown.
    explicit FrontEnd(DriverUi& scenario);
    ~FrontEnd();

    rt::ui::Ui& ui();
    // After an action: runs the events that are due and throws what failed meanwhile (steps of
    // a modal window, at a yield, an answer to a box or a dialog).
    void settle();
    // Before an action elsewhere than in a window's own widgets (bringing a window forward): a
    // person first sees every window shown on the screen.
    void look();
    // Every window closed: their widgets go.
    void windowsGone();
    // Deletes what waits to be deleted (the widgets of a front end gone).
    static void release();

    void click(rt::ui::Control& c);
    // A click on a free part of the window (none of its controls there, no window over it).
    void click(rt::ui::Window& w);
    void doubleClick(rt::ui::Control& c);
    void doubleClickCell(rt::ui::DataWindowControl& dw, long row, int col);
    // `leave`: then Tab, as a person leaves the field.
    void type(rt::ui::Control& c, const std::string& text, bool leave);
    void typeCell(rt::ui::DataWindowControl& dw, long row, int col, const std::string& text, bool leave);
    void choose(rt::ui::DropDownListBox& ddlb, int index);
    void chooseItems(rt::ui::ListBox& lb, const std::vector<int>& items);
    void clickRow(rt::ui::DataWindowControl& dw, long row, int col, bool shift);
    void choosePage(rt::ui::Tab& tab, int index);
    void chooseTreeItem(rt::ui::TreeView& tv, const std::vector<std::string>& labels);
    void drag(rt::ui::DataWindowControl& from, long row, int col, rt::ui::Control& to);
    // `back`: with Shift held (Shift+Tab).
    void key(rt::ui::Control& c, rt::ui::Key k, bool back = false);
    // Typed key by key (or pasted with Ctrl+V) into whatever has the keyboard now.
    void keys(const std::string& text, bool paste);
    void menu(rt::ui::Window& frame, const std::vector<std::string>& captions);
    // A toolbar button by its text, then the item of the menu it drops down.
    void toolbar(rt::ui::Window& frame, const std::vector<std::string>& captions);
    void close(rt::ui::Window& w);
    // The wheel turned `notches` notches (towards the person: positive) with the pointer on the
    // middle of the control (a DataWindow's field of column `col` when not 0).
    void wheel(rt::ui::Control& c, int col, int notches);
    // The window's title bar dragged by `dx`, `dy`.
    void move(rt::ui::Window& w, int dx, int dy);
    // The title bar's minimise button.
    void minimize(rt::ui::Window& w);
    // The middle of a control (of a free part of the window without one) on the screen, as "X Y"
    // in the display's own pixels.
    std::string screenPoint(rt::ui::Window& w, rt::ui::Control* c, long row = 0, int col = 0);
    // Runs a command of the display (its tools acting as the person's hands), then lets the
    // program take what it did for `waitMs`; `clipboard`: the text
    // put on the clipboard first, as copied elsewhere.
    void shell(const std::string& command, int waitMs, const std::optional<std::string>& clipboard);

    // What the widgets show.
    std::string text(rt::ui::Control& c);
    long rows(rt::ui::DataWindowControl& dw);
    // The text of a cell as its editor takes it (`shows`: as the cell displays it); nullopt when
    // the cell is not on the screen.
    std::optional<std::string> cell(rt::ui::DataWindowControl& dw, long row, int col, bool shows);
    bool enabled(rt::ui::Control& c);
    bool visible(rt::ui::Control& c);
    bool checked(rt::ui::Control& c);
    // The keyboard focus is in the control's widget.
    bool focused(rt::ui::Control& c);
    std::optional<unsigned> color(rt::ui::Control& c);
    std::vector<std::string> items(rt::ui::Control& c);
    // A drop-down's items as its list shows them on the screen.
    std::vector<std::string> shownItems(rt::ui::Control& c);
    // A grid column's heading as far as it is in sight; nullopt when the column has no heading
    // on the screen.
    std::optional<std::string> heading(rt::ui::DataWindowControl& dw, int col);
    // The sheets the DataWindow's print preview shows, each one's text as painted; nullopt when
    // the control shows no preview.
    std::optional<std::vector<std::string>> previewSheets(rt::ui::DataWindowControl& dw);
    bool shown(rt::ui::Window& w);
    // Shown and not minimised: on the screen for a person to see.
    bool onScreen(rt::ui::Window& w);
    // The window lies on the screen whole, showing all its controls without scroll bars.
    bool whole(rt::ui::Window& w);
    // The middle of the control (a DataWindow's field of column `col` when not 0) is in sight:
    // on the screen, not scrolled away, not covered.
    bool inSight(rt::ui::Control& c, int col);
    // Where the two windows overlap the screen shows `upper` (or what lies over it), nowhere
    // `lower`; nullopt when they do not overlap.
    std::optional<bool> over(rt::ui::Window& upper, rt::ui::Window& lower);
    // The window a person works in: the active one, the keyboard's.
    bool active(rt::ui::Window& w);
    // The window that is active now: its class name (a box or a dialog: its kind and title);
    // empty when none is.
    std::string activeWindow();
    std::string title(rt::ui::Window& w);
    // What the window system told of the windows lately, a line each, for a failure's text.
    std::string trail();

private:
    // A point of a free part of the window on the screen (fails when none is in sight).
    QPoint freePoint(rt::ui::Window& w);
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// Makes the application object of Qt for the front end, once (offscreen at 1366x768 unless a
// display is chosen); it lives as long as the program.
void makeFrontEndApplication();

// Runs the scenarios on the front end as runAll does.
int runAllOnFrontEnd(const std::vector<std::string>& files, Options options, std::ostream& out);

}  // namespace drive
