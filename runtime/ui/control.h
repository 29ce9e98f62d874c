// The base of every window control, and the container that owns controls by name.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace rt::ui {

class Window;
class Control;

// What changed in a model, so that a view can follow.
enum class Prop {
    Text,      // text, caption, title
    Geometry,  // x, y, width, height
    Visible,
    Enabled,
    Focus,  // a control received the focus
    Checked,
    Color,      // text or back colour
    Items,      // list items, tree items, tab pages, DataWindow rows
    Selection,  // selected item(s), current row or column, selected tab
    Picture,
    State,  // any other property (password flag, limits, row focus indicator...)
    Menu,   // a window's menu
    Data,   // DataWindow buffer contents
};

// Assigns a property's new value; true when it changed (the setter then tells the views).
template <class T, class V>
bool assignChanged(T& field, const V& value) {
    if (field == value) return false;
    field = value;
    return true;
}

// A view of one control (the Qt front end installs one per widget).
class ControlObserver {
public:
    virtual ~ControlObserver() = default;
    virtual void changed(Control& c, Prop what) = 0;
};

// Keys the scripts test in key events.
enum class Key {
    None,
    Enter,
    Tab,
    Escape,
    Up,
    Down,
    Left,
    Right,
    PageUp,
    PageDown,
    Home,
    End,
    Delete,
    F1,
    Undo,  // Ctrl+Z
    Other,
    Shift,
    Ctrl,
    Alt
};

// Whether a key is held down now (Shift while clicking, Delete); the front end keeps it up to date.
bool keyDown(Key k);
void setKeyDown(Key k, bool down);

enum class Mouse { Down, Up, Move };  // the left button pressed or released, the pointer moved
enum class DragMode { Begin, End, Cancel };

enum class ControlKind {
    CommandButton,
    PictureButton,
    StaticText,
    SingleLineEdit,
    MultiLineEdit,
    EditMask,
    CheckBox,
    RadioButton,
    GroupBox,
    DropDownListBox,
    DropDownPictureListBox,
    ListBox,
    TreeView,
    Tab,
    TabPage,
    Picture,
    DataWindow,
};

class Container;

class Control {
public:
    explicit Control(std::string name) : name_(std::move(name)) {}
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    virtual ControlKind kind() const = 0;
    const std::string& name() const { return name_; }
    Window* window() const { return window_; }
    Container* parent() const { return parent_; }

    // Common properties.
    const std::string& text() const { return text_; }
    virtual void setText(const std::string& t);
    int x() const { return x_; }
    int y() const { return y_; }
    int width() const { return w_; }
    int height() const { return h_; }
    void move(int x, int y);
    void resize(int w, int h);
    void setGeometry(int x, int y, int w, int h);
    bool visible() const { return visible_; }
    void setVisible(bool v);
    void show() { setVisible(true); }
    void hide() { setVisible(false); }
    bool enabled() const { return enabled_; }
    void setEnabled(bool e);
    // Position in the window's tab sequence; 0 leaves the control out of it.
    int tabOrder() const { return tabOrder_; }
    void setTabOrder(int t) { tabOrder_ = t; }
    // Help key or tag the scripts keep on a control.
    std::string tag;

    // Focus: a script's SetFocus, or the user entering the control.
    void setFocus();
    bool hasFocus() const;
    // True when the control can take the focus now (shown and enabled).
    virtual bool focusable() const;
    // Visible, and on the selected page of its tab when it sits on one.
    bool shown() const;
    // The user can act on the control: shown, enabled, and its window enabled.
    bool acceptsInput() const;

    // Standard events (set by the window's constructor; empty means no script).
    std::function<void()> clicked;
    std::function<void()> doubleclicked;
    std::function<void()> getfocus;
    std::function<void()> losefocus;
    // Key pressed while the control has the focus; a non-zero answer stops further processing
    // (Enter-as-Tab included).
    std::function<int(Key)> key;

    // The left button and the pointer over the control.
    std::function<void()> mousedown, mouseup, mousemove;
    // A drag of another control was released over this one.
    std::function<void(Control& source)> dragdrop;

    // Painting: false holds the view's updates until it is true again.
    bool redraw() const { return redraw_; }
    void setRedraw(bool on);

    // Dragging: the control being dragged is found by draggedObject() until the drag ends.
    int drag(DragMode mode);
    static Control* draggedObject();
    bool dragAuto = false;
    std::string dragIcon;

    // User events by name ("ue_enter_to_tab").
    void on(const std::string& event, std::function<void()> handler) {
        userEvents_[event] = std::move(handler);
    }
    // Runs the event now: 1 when it ran, -1 when the control has no such event.
    int triggerEvent(const std::string& event);
    // Queues the event to run after the current script returns.
    void postEvent(const std::string& event);

    // User actions (the front end and the tests call these; they run as scripts).
    virtual void userClick();
    void userDoubleClick();
    // Returns true when a key script or Enter-as-Tab consumed the key.
    virtual bool userKey(Key k);
    // Shift+Tab: true when the control takes it (a grid goes back one cell).
    virtual bool userBackTab() { return false; }
    void userMouse(Mouse m);
    // A drag is released over this control: its dragdrop runs with the dragged control.
    virtual void userDrop();
    // A drag is released where no control takes it.
    static void userDragCancel();

    // Views.
    void setObserver(ControlObserver* o) { observer_ = o; }
    ControlObserver* observer() const { return observer_; }

protected:
    void notify(Prop what);
    void attachTo(Window* w, Container* parent) { window_ = w, parent_ = parent; }
    // Runs a standard event by name; false when `event` names none of this control.
    virtual bool runStandardEvent(const std::string& event);
    friend class Container;
    friend class Window;
    friend class Tab;

private:
    std::string name_;
    std::string text_;
    int x_ = 0, y_ = 0, w_ = 80, h_ = 24;
    bool visible_ = true, enabled_ = true;
    int tabOrder_ = 0;
    bool redraw_ = true;
    Window* window_ = nullptr;
    Container* parent_ = nullptr;
    ControlObserver* observer_ = nullptr;
    std::map<std::string, std::function<void()>> userEvents_;
};

// Raised for a control looked up by a name that the container does not hold (or of another kind).
class NoSuchControl : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// Owns controls in creation order; a window and a tab page are containers.
class Container {
public:
    virtual ~Container() = default;

    // Creates a control owned by this container. Names are unique within a container.
    template <class T, class... Args>
    T& add(const std::string& name, Args&&... args) {
        auto c = std::make_unique<T>(name, std::forward<Args>(args)...);
        T& ref = *c;
        adopt(std::move(c));
        return ref;
    }

    // The control `name` in this container or, failing that, in a nested tab page.
    Control* findControl(const std::string& name) const;
    Control& control(const std::string& name) const;
    template <class T>
    T& control(const std::string& name) const {
        auto* c = dynamic_cast<T*>(&control(name));
        if (!c) throw NoSuchControl("control " + name + " has another kind");
        return *c;
    }
    // Direct children, in creation order.
    const std::vector<std::unique_ptr<Control>>& controls() const { return controls_; }
    // All controls, nested ones after their page, in creation order.
    std::vector<Control*> allControls() const;

    virtual Window* containerWindow() const = 0;

protected:
    void adopt(std::unique_ptr<Control> c);
    virtual Container* asParent() { return this; }

private:
    std::vector<std::unique_ptr<Control>> controls_;
};

}  // namespace rt::ui
