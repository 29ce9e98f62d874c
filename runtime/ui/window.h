// The model of a window: class name, title, controls, events, parameter and result.
#pragma once

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "runtime/ui/control.h"
#include "runtime/ui/controls.h"
#include "runtime/value.h"

namespace rt::ui {

class Menu;
class Window;

// A view of one window (the Qt front end installs one per window).
class WindowObserver {
public:
    virtual ~WindowObserver() = default;
    // A window property changed (title, geometry, visible, enabled, menu, focus).
    virtual void windowChanged(Window& w, Prop what) = 0;
    // The window closed; the model is destroyed soon after, so drop every reference to it.
    virtual void windowClosed(Window& w) = 0;
};

enum class WindowType {
    Main,  // a top-level window
    Child,
    Popup,
    Response,  // a dialog: opening it runs it modally
    MdiFrame,  // the frame with the menu
};

enum class WindowState { Created, Open, Closed };

// The focusable controls of a container in tab order (tab order 0 is left out).
std::vector<Control*> tabSequence(const Container& c);

class Window : public Container {
public:
    Window(std::string className, WindowType type = WindowType::Main);
    ~Window() override;

    const std::string& className() const { return className_; }
    WindowType type() const { return type_; }
    void setType(WindowType t) { type_ = t; }
    WindowState state() const { return state_; }
    bool isOpen() const { return state_ == WindowState::Open; }
    // Opened by a modal run (a response window, or openModal).
    bool isModal() const { return modal_; }
    Window* containerWindow() const override { return const_cast<Window*>(this); }

    // Properties.
    const std::string& title() const { return title_; }
    void setTitle(const std::string& t);
    int x() const { return x_; }
    int y() const { return y_; }
    int width() const { return w_; }
    int height() const { return h_; }
    void setGeometry(int x, int y, int w, int h);
    bool visible() const { return visible_; }
    void setVisible(bool v);
    bool enabled() const { return enabled_; }
    void setEnabled(bool e);
    // Enter moves the focus to the next field, as Tab does.
    bool enterAsTab() const { return enterAsTab_; }
    void setEnterAsTab(bool on) { enterAsTab_ = on; }
    // The window stays over the window it was opened from (a list beside that window's work,
    // while that window has the keyboard).
    bool overOpener() const { return overOpener_; }
    void setOverOpener(bool on) { overOpener_ = on; }
    // The menu of a frame; owned by the window.
    Menu* menu() const { return menu_.get(); }
    void setMenu(std::unique_ptr<Menu> m);
    // Help key of the window (its class name unless set).
    std::string helpKey() const { return helpKey_.empty() ? className_ : helpKey_; }
    void setHelpKey(const std::string& k) { helpKey_ = k; }

    // The window's parameter as its opener passed it (also in rt::app().message while opening).
    const Value& stringParm() const { return stringParm_; }
    double doubleParm() const { return doubleParm_; }
    const std::any& powerObjectParm() const { return objectParm_; }

    // Events of the window; a subclass writes its scripts here.
    virtual void open() {}
    // 1 keeps the window open.
    virtual int closeQuery() { return 0; }
    virtual void close() {}
    virtual void activate() {}
    virtual void deactivate() {}
    virtual void resize(int /*width*/, int /*height*/) {}
    // A key no control consumed.
    virtual int key(Key) { return 0; }
    // The pointer moves over the window's own surface (not over a control).
    virtual void mouseMove() {}

    // User events by name ("ue_elsecontent"), set in the constructor.
    void on(const std::string& event, std::function<void()> handler) {
        userEvents_[event] = std::move(handler);
    }
    bool hasEvent(const std::string& event) const;
    // Runs the event now: 1 when it ran, -1 when the window has no such event. The standard
    // events can be named too ("open", "close", "activate", "closequery").
    int triggerEvent(const std::string& event);
    // Queues the event to run after the current script returns (in order; dropped if the window
    // closes first).
    void postEvent(const std::string& event);
    void post(std::function<void()> fn);

    // Closing: closequery, close, then the window is gone. 1 closed, -1 refused or not open.
    int closeWindow();
    // Closes and hands a result to the opener through the message object.
    int closeWithReturn(const Value& s);
    int closeWithReturn(double d);
    int closeWithReturnObject(std::any obj);

    // Focus.
    Control* focused() const { return focused_; }
    void setFocusTo(Control* c);
    // Moves the focus to the next (or previous) control in the tab sequence.
    Control* focusNext(bool backwards = false);

    // User actions (front end and tests).
    void userClose();
    void userActivate();
    void userResize(int w, int h);
    void userMouseMove();
    // A key in the window: the focused control's key script, then Enter-as-Tab, default and
    // cancel buttons, then the window's key event. True when consumed.
    bool userKey(Key k);
    // Shift+Tab: the focused control's item before, else the stop before in the tab order.
    void userBackTab();

    void setObserver(WindowObserver* o) { observer_ = o; }
    WindowObserver* observer() const { return observer_; }
    void notify(Prop what);

    // An id unique in the run, for checking that a window is still the same instance.
    long serial() const { return serial_; }
    // The id the next window constructed will get.
    static long nextSerialNumber();

private:
    friend struct Registry;
    friend class Control;
    bool returned_ = false;  // closeWithReturn set the result
    bool closing_ = false;
    std::string className_;
    WindowType type_;
    WindowState state_ = WindowState::Created;
    bool modal_ = false;
    std::string title_;
    int x_ = 0, y_ = 0, w_ = 640, h_ = 480;
    bool visible_ = true, enabled_ = true, enterAsTab_ = false, overOpener_ = false;
    std::unique_ptr<Menu> menu_;
    std::string helpKey_;
    Value stringParm_;
    double doubleParm_ = 0;
    std::any objectParm_;
    Control* focused_ = nullptr;
    WindowObserver* observer_ = nullptr;
    std::map<std::string, std::function<void()>> userEvents_;
    long serial_;
};

}  // namespace rt::ui
