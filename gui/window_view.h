// The Qt top-level of one window model: a QMainWindow with menu bar and toolbar for the frame,
// a dialog for a modal window, a plain top-level widget otherwise; the controls are placed on
// its canvas by their own geometry.
#pragma once

#include <QMainWindow>
#include <QObject>
#include <QPointer>
#include <map>
#include <memory>
#include <vector>

#include "gui/binding.h"
#include "runtime/ui/menu.h"
#include "runtime/ui/window.h"

class QAction;
class QScrollArea;
class QToolBar;

namespace gui {

class QtUi;

class WindowView : public QObject, public rt::ui::WindowObserver, public rt::ui::MenuObserver {
    Q_OBJECT
public:
    WindowView(rt::ui::Window& w, QtUi& ui, QWidget* parent, bool modal);
    ~WindowView() override;

    rt::ui::Window* window() const { return w_; }
    QWidget* top() const { return top_; }
    QWidget* canvas() const { return canvas_; }
    bool isFrame() const { return frame_ != nullptr; }

    void show();
    // Creates the bindings of a container's controls as children of `parent`.
    void build(const rt::ui::Container& c, QWidget* parent);
    void adoptBinding(std::unique_ptr<Binding> b);
    Binding* binding(const rt::ui::Control& c) const;
    QWidget* widgetFor(const rt::ui::Control& c) const;
    // The action of a menu item (menu bar), nullptr when none.
    QAction* actionFor(const rt::ui::MenuItem& item) const;
    QAction* toolbarActionFor(const rt::ui::MenuItem& item) const;
    // What the toolbar button of `item` runs: its sub-item whose text is the button's text, or
    // the item itself.
    static const rt::ui::MenuItem* toolbarTarget(const rt::ui::MenuItem& item);

    void windowChanged(rt::ui::Window& w, rt::ui::Prop what) override;
    void windowClosed(rt::ui::Window& w) override;
    void itemChanged(rt::ui::MenuItem& item) override;

    // A control moved, resized, showed or hid: the canvas keeps room for all that are shown.
    void controlsMoved();

    // Drops every reference to the model and lets the widgets go.
    void detach();

    // From the top-level widget.
    void personCloses();
    void activated();
    void resized();

private:
    void syncWindow(rt::ui::Prop what);
    // Where the window first stands, and the least size it takes.
    void place();
    // The screen's free area, and the room a window has there within its frame.
    QRect available() const;
    QSize room() const;
    // The title bar and borders the window manager puts around a window.
    QSize decoration() const;
    // Its least size and its size, cut to the screen.
    void fitSize();
    // The screen changed its size: the window fits again, inside it.
    void screenChanged();
    // The shown controls' room on the canvas, in pixels.
    QRect controlsExtent() const;
    void fitCanvas();
    void buildMenu();
    void addMenuItems(const rt::ui::MenuItem& parent, QWidget* menu);
    void syncItem(const rt::ui::MenuItem& item);
    bool eventFilter(QObject* o, QEvent* e) override;

    rt::ui::Window* w_;
    QtUi& ui_;
    QPointer<QWidget> top_;
    QWidget* canvas_ = nullptr;
    QMainWindow* frame_ = nullptr;
    QScrollArea* scroll_ = nullptr;  // holds the canvas (not the frame's)
    bool fitPending_ = false;
    bool screenPending_ = false;
    QToolBar* toolbar_ = nullptr;
    std::vector<std::unique_ptr<Binding>> bindings_;
    std::map<const rt::ui::Control*, Binding*> byControl_;
    std::map<const rt::ui::MenuItem*, QAction*> actions_, toolActions_;
    rt::ui::Menu* menu_ = nullptr;
    bool closing_ = false;
    bool placed_ = false;
};

}  // namespace gui
