/*
 * Turns user actions and script calls on a window into state changes, events and notifications.
 * Setters store a value and tell the observer, while user actions first check that the window is
 * open or not held by work. Most paths that run scripts open a ScriptScope first. A script may
 * move the focus or close the window, so the focus and key code checks its state again after
 * running one. Closing and queued events are handed on to the ui functions, and closeWithReturn
 * fills the application's message before it closes.
 */
#include "runtime/ui/window.h"

#include <algorithm>
#include <atomic>

#include "runtime/app.h"
#include "runtime/ui/menu.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/registry_internal.h"

namespace rt::ui {

namespace {
// Counting starts at 1, so serial 0 is not given to the first window.
std::atomic<long> nextSerial{1};
}

Window::Window(std::string className, WindowType type)
    : className_(std::move(className)), type_(type), serial_(nextSerial++) {}

// Defined here because the header only forward-declares Menu, and unique_ptr needs the complete
// type to delete it.
Window::~Window() = default;

// Reads the counter without advancing it; the constructor is what takes a number.
long Window::nextSerialNumber() { return nextSerial.load(); }

// Only the user's close is dropped while work holds the window; a script's closeWindow skips this
// check.
void Window::userClose() {
    if (heldByWork(this)) return;
    closeWindow();
}

// With no observer installed the change is still stored by the caller, just not reported.
void Window::notify(Prop what) {
    if (observer_) observer_->windowChanged(*this, what);
}

void Window::setTitle(const std::string& t) {
    if (assignChanged(title_, t)) notify(Prop::Text);
}

void Window::setGeometry(int x, int y, int w, int h) {
    if (x == x_ && y == y_ && w == w_ && h == h_) return;
    x_ = x, y_ = y, w_ = w, h_ = h;
    notify(Prop::Geometry);
}

void Window::setVisible(bool v) {
    if (assignChanged(visible_, v)) notify(Prop::Visible);
}

void Window::setEnabled(bool e) {
    if (assignChanged(enabled_, e)) notify(Prop::Enabled);
}

// The old menu is destroyed by the assignment, before the observer hears of the change. A null
// pointer removes the menu.
void Window::setMenu(std::unique_ptr<Menu> m) {
    menu_ = std::move(m);
    notify(Prop::Menu);
}

bool Window::hasEvent(const std::string& event) const {
    static const char* standard[] = {"open", "close", "closequery", "activate", "deactivate"};
    for (auto* s : standard)
        if (event == s) return true;
    return userEvents_.count(event) > 0;
}

// Returns 1 once something ran, whatever it returned, so a refusal from closeQuery does not show
// here. A handler registered under a standard name runs instead of the virtual method.
int Window::triggerEvent(const std::string& event) {
    ScriptScope s;
    if (auto it = userEvents_.find(event); it != userEvents_.end()) {
        // Runs a copy, because the handler may call on() for its own event and so replace the
        // function being executed.
        auto handler = it->second;
        handler();
        return 1;
    }
    if (event == "open")
        open();
    else if (event == "close")
        close();
    else if (event == "closequery")
        closeQuery();
    else if (event == "activate")
        activate();
    else if (event == "deactivate")
        deactivate();
    else
        return -1;
    return 1;
}

void Window::postEvent(const std::string& event) {
    ui::post(this, [this, event] { triggerEvent(event); });
}

void Window::post(std::function<void()> fn) { ui::post(this, std::move(fn)); }

int Window::closeWindow() { return ui::close(*this); }

// A window that is not open returns -1 before the message is touched, so an earlier result there
// survives.
int Window::closeWithReturn(const Value& s) {
    if (!isOpen()) return -1;
    app().message.clear();
    app().message.stringParm = s;
    // Set ahead of the close so it is in place while the close runs; a refused close takes it back
    // below.
    returned_ = true;
    int r = closeWindow();
    if (r != 1) returned_ = false;
    return r;
}

int Window::closeWithReturn(double d) {
    if (!isOpen()) return -1;
    app().message.clear();
    app().message.doubleParm = d;
    returned_ = true;
    int r = closeWindow();
    if (r != 1) returned_ = false;
    return r;
}

int Window::closeWithReturnObject(std::any obj) {
    if (!isOpen()) return -1;
    app().message.clear();
    app().message.powerObjectParm = std::move(obj);
    returned_ = true;
    int r = closeWindow();
    if (r != 1) returned_ = false;
    return r;
}

// Null clears the focus; a control of another window is ignored.
void Window::setFocusTo(Control* c) {
    if (c == focused_) return;
    if (c && c->window() != this) return;
    ScriptScope s;
    Control* old = focused_;
    // Changed before the old control's scripts run, so they see the new focus and can redirect it
    // with a nested call.
    focused_ = c;
    if (old) {
        if (auto* e = dynamic_cast<EditBase*>(old)) e->fireModified();
        if (old->losefocus) old->losefocus();
    }
    // A script in losefocus may have moved the focus elsewhere.
    if (focused_ != c) return;
    notify(Prop::Focus);
    if (c) {
        c->notify(Prop::Focus);
        if (c->getfocus) c->getfocus();
    }
}

std::vector<Control*> tabSequence(const Container& c) {
    std::vector<Control*> seq;
    for (Control* x : c.allControls())
        if (x->tabOrder() > 0 && x->focusable()) seq.push_back(x);
    // A stable sort keeps controls with equal tab order in the sequence allControls() gave them.
    std::stable_sort(seq.begin(), seq.end(),
                     [](Control* a, Control* b) { return a->tabOrder() < b->tabOrder(); });
    return seq;
}

Control* Window::focusNext(bool backwards) {
    const std::vector<Control*> seq = tabSequence(*this);
    if (seq.empty()) return focused_;
    auto it = std::find(seq.begin(), seq.end(), focused_);
    Control* next;
    if (it == seq.end()) {
        next = backwards ? seq.back() : seq.front();
    } else {
        long i = it - seq.begin(), n = static_cast<long>(seq.size());
        // Wraps at both ends. With three stops, going back from index 0 gives (-1 % 3 + 3) % 3 =
        // 2; adding n is needed because % keeps the minus sign.
        next = seq[((backwards ? i - 1 : i + 1) % n + n) % n];
    }
    setFocusTo(next);
    // Returns the actual focus, which a script may have redirected away from next.
    return focused_;
}

void Window::userActivate() {
    if (!isOpen() || heldByWork(this)) return;
    Registry::activate(this);
}

void Window::userResize(int w, int h) {
    if (!isOpen()) return;
    ScriptScope s;
    // The geometry is stored before the resize script, so the script reads the new size.
    setGeometry(x_, y_, w, h);
    resize(w, h);
}

void Window::userMouseMove() {
    if (!isOpen()) return;
    ScriptScope s;
    mouseMove();
}

void Window::userBackTab() {
    if (!isOpen() || !enabled_ || heldByWork(this)) return;
    ScriptScope s;
    if (focused_ && focused_->userBackTab()) return;
    focusNext(true);
}

bool Window::userKey(Key k) {
    if (!isOpen() || !enabled_ || heldByWork(this)) return false;
    ScriptScope s;
    long me = serial_;
    // isValid is asked first, so serial_ is not read when it says no. The serial tells this window
    // from a new one built at the same address.
    auto stillOpen = [&] { return isValid(this) && serial_ == me; };
    Control* had = focused_;
    if (focused_ && focused_->userKey(k)) return true;
    // After a close no member may be used, so the key counts as consumed.
    if (!stillOpen()) return true;
    // The control's script moved the focus itself (a refusal): the key moves it no further.
    if (focused_ != had && (k == Key::Tab || (k == Key::Enter && enterAsTab_))) return true;
    // With enterAsTab_ on, Enter stops here and does not reach the default button.
    if (k == Key::Enter && enterAsTab_) {
        focusNext();
        return true;
    }
    if (k == Key::Tab) {
        focusNext();
        return true;
    }
    if (k == Key::Enter || k == Key::Escape) {
        for (Control* c : allControls()) {
            bool def = false, cancel = false;
            if (auto* b = dynamic_cast<CommandButton*>(c))
                def = b->isDefault, cancel = b->isCancel;
            else if (auto* p = dynamic_cast<PictureButton*>(c))
                def = p->isDefault, cancel = p->isCancel;
            // The first matching button that can take the focus wins; others are passed over.
            if ((k == Key::Enter ? def : cancel) && c->focusable()) {
                c->userClick();
                return true;
            }
        }
    }
    return key(k) != 0;
}

}  // namespace rt::ui
