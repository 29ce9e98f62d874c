/*
 * Implements what window controls share: properties, events, dragging and lookup by name. Setters
 * store a value and tell the observer only when it changed; user actions open a ScriptScope before
 * running their handlers. The drag source and the key table are single for the whole program, not
 * kept per window. Adoption by a container gives a control its window and parent, on which focus
 * and the shown state depend.
 */
#include "runtime/ui/control.h"

#include <algorithm>
#include <map>

#include "runtime/ui/controls.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/window.h"

namespace rt::ui {

namespace {
Control*& dragSource() {
    static Control* s = nullptr;
    return s;
}
std::map<Key, bool>& keysDown() {
    static std::map<Key, bool> k;
    return k;
}
}  // namespace

bool keyDown(Key k) {
    // Looked up without operator[], so asking adds no entry; a key never reported counts as up.
    auto it = keysDown().find(k);
    return it != keysDown().end() && it->second;
}

void setKeyDown(Key k, bool down) { keysDown()[k] = down; }

Control::~Control() {
    // A control destroyed in mid-drag would otherwise leave draggedObject() pointing at freed
    // memory.
    if (dragSource() == this) dragSource() = nullptr;
}

void Control::setRedraw(bool on) {
    if (assignChanged(redraw_, on)) notify(Prop::State);
}

int Control::drag(DragMode mode) {
    if (mode == DragMode::Begin) {
        dragSource() = this;
    } else if (dragSource() == this) {
        // End and Cancel act alike, and only from the control being dragged; a call from another
        // leaves the drag running.
        dragSource() = nullptr;
    }
    return 1;
}

Control* Control::draggedObject() { return dragSource(); }

void Control::userMouse(Mouse m) {
    ScriptScope s;
    switch (m) {
        case Mouse::Down:
            if (mousedown) mousedown();
            // Tested after the mousedown script, so a script that disables or hides the control
            // also prevents the automatic drag.
            if (dragAuto && acceptsInput()) drag(DragMode::Begin);
            break;
        case Mouse::Up:
            if (mouseup) mouseup();
            break;
        case Mouse::Move:
            if (mousemove) mousemove();
            break;
    }
}

void Control::userDrop() {
    Control* source = dragSource();
    if (!source) return;
    // Cleared before the script, so draggedObject() is null inside dragdrop and a drag begun there
    // is not wiped afterwards.
    dragSource() = nullptr;
    ScriptScope s;
    if (dragdrop) dragdrop(*source);
}

void Control::userDragCancel() { dragSource() = nullptr; }

void Control::notify(Prop what) {
    if (observer_) observer_->changed(*this, what);
}

void Control::setText(const std::string& t) {
    if (assignChanged(text_, t)) notify(Prop::Text);
}

void Control::move(int x, int y) { setGeometry(x, y, w_, h_); }
void Control::resize(int w, int h) { setGeometry(x_, y_, w, h); }
void Control::setGeometry(int x, int y, int w, int h) {
    // All four values are compared and stored together, so a move with a resize sends one
    // notification.
    if (x == x_ && y == y_ && w == w_ && h == h_) return;
    x_ = x, y_ = y, w_ = w, h_ = h;
    notify(Prop::Geometry);
}

void Control::setVisible(bool v) {
    if (assignChanged(visible_, v)) notify(Prop::Visible);
}

void Control::setEnabled(bool e) {
    if (assignChanged(enabled_, e)) notify(Prop::Enabled);
}

void Control::setFocus() {
    if (window_) window_->setFocusTo(this);
}

bool Control::hasFocus() const { return window_ && window_->focused() == this; }

bool Control::shown() const {
    if (!visible_) return false;
    if (auto* page = dynamic_cast<TabPage*>(parent_)) {
        if (!page->shown()) return false;
        Tab* tab = page->tab();
        // Pages count from 1 and 0 means none is selected, so the 0 test must precede page().
        if (tab && (tab->selectedTab() == 0 || &tab->page(tab->selectedTab()) != page)) return false;
    }
    // A page follows its tab, which may itself sit on a page, so the check climbs through nested
    // tabs. Whether the page is the selected one is tested above, for the controls on it.
    if (auto* self = dynamic_cast<const TabPage*>(this); self && self->tab()) return self->tab()->shown();
    return true;
}

bool Control::focusable() const { return shown() && enabled_; }

bool Control::acceptsInput() const {
    return shown() && enabled_ && (!window_ || window_->enabled()) && !heldByWork(window_);
}

bool Control::runStandardEvent(const std::string& event) {
    std::function<void()>* f = nullptr;
    if (event == "clicked")
        f = &clicked;
    else if (event == "doubleclicked")
        f = &doubleclicked;
    else if (event == "getfocus")
        f = &getfocus;
    else if (event == "losefocus")
        f = &losefocus;
    else if (event == "mousedown")
        f = &mousedown;
    else if (event == "mouseup")
        f = &mouseup;
    else if (event == "mousemove")
        f = &mousemove;
    // A known event without a handler still returns true, so triggerEvent() gives -1 only for an
    // unknown name.
    if (!f) return false;
    if (*f) {
        ScriptScope s;
        (*f)();
    }
    return true;
}

int Control::triggerEvent(const std::string& event) {
    // User events are searched first: a handler registered with on("clicked") hides the standard
    // one here, but not in userClick().
    if (auto it = userEvents_.find(event); it != userEvents_.end()) {
        ScriptScope s;
        auto handler = it->second;  // the handler may replace itself
        handler();
        return 1;
    }
    return runStandardEvent(event) ? 1 : -1;
}

void Control::postEvent(const std::string& event) {
    // The name is captured by copy because the caller's string may be gone when the event runs.
    post(window_, [this, event] { triggerEvent(event); });
}

void Control::userClick() {
    if (!acceptsInput()) return;
    ScriptScope s;
    // The focus is requested before clicked runs. focusable() is virtual, so a kind of control
    // that refuses the focus can still be clicked.
    if (focusable() && window_) window_->setFocusTo(this);
    if (clicked) clicked();
}

void Control::userDoubleClick() {
    if (!acceptsInput()) return;
    ScriptScope s;
    if (doubleclicked) doubleclicked();
}

bool Control::userKey(Key k) {
    if (!key || heldByWork(window_)) return false;
    ScriptScope s;
    return key(k) != 0;
}

// Container.

void Container::adopt(std::unique_ptr<Control> c) {
    // The search also covers nested tab pages, so a new control may not reuse a name found there.
    // It throws before anything is stored, and the rejected control is destroyed.
    if (findControl(c->name())) throw std::logic_error("control " + c->name() + " already exists");
    c->window_ = containerWindow();
    c->parent_ = asParent();
    controls_.push_back(std::move(c));
}

namespace {
Control* findIn(const std::vector<std::unique_ptr<Control>>& list, const std::string& name) {
    // Direct children are all tried before any tab is entered, so they win over a nested control
    // of the same name.
    for (auto& c : list)
        if (c->name() == name) return c.get();
    for (auto& c : list) {
        if (auto* tab = dynamic_cast<Tab*>(c.get())) {
            for (int i = 1; i <= tab->pageCount(); ++i) {
                TabPage& p = tab->page(i);
                if (p.name() == name) return &p;
                // Page 1's contents are searched before page 2's own name is compared.
                if (auto* found = p.findControl(name)) return found;
            }
        }
    }
    return nullptr;
}

void collect(const std::vector<std::unique_ptr<Control>>& list, std::vector<Control*>& out) {
    for (auto& c : list) {
        out.push_back(c.get());
        if (auto* tab = dynamic_cast<Tab*>(c.get())) {
            for (int i = 1; i <= tab->pageCount(); ++i) {
                TabPage& p = tab->page(i);
                // Depth first: a button a, then a tab t whose page p1 holds b and whose page p2 is
                // empty, give a, t, p1, b, p2.
                out.push_back(&p);
                collect(p.controls(), out);
            }
        }
    }
}
}  // namespace

Control* Container::findControl(const std::string& name) const { return findIn(controls_, name); }

Control& Container::control(const std::string& name) const {
    if (auto* c = findControl(name)) return *c;
    throw NoSuchControl("no control " + name);
}

std::vector<Control*> Container::allControls() const {
    std::vector<Control*> out;
    collect(controls_, out);
    return out;
}

}  // namespace rt::ui
