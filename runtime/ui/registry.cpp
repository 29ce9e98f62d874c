/*
 * Keeps the table of window classes, the open windows and their activation order, and runs scripts
 * and posted events around them. Opening constructs a window, hands it the message, runs its open
 * event and then shows it or runs a modal loop until it closes. Scripts sit in a ScriptScope; when
 * the outermost ends normally, the posted events run. A closed window waits in a graveyard until
 * no script or modal run is left, so code up the stack can still touch it.
 */
#include "runtime/ui/registry.h"

#include <algorithm>
#include <deque>
#include <exception>
#include <limits>
#include <map>

#include "runtime/ui/controls.h"
#include "runtime/ui/registry_internal.h"
#include "runtime/ui/ui.h"

namespace rt::ui {

namespace {

struct Posted {
    Window* owner;
    long serial;
    std::function<void()> fn;
};

struct State {
    std::map<std::string, WindowFactory> factories;
    std::vector<std::unique_ptr<Window>> open;       // in opening order
    std::vector<std::unique_ptr<Window>> graveyard;  // closed, destroyed when no script runs
    std::vector<Window*> activation;                 // most recently active last
    std::deque<Posted> queue;
    // depth restarts at 0 in a nested loop so that posted events run there, while hold keeps
    // counting across loops and so guards the graveyard.
    int depth = 0;  // scripts running at the current loop level
    int hold = 0;   // scripts and modal runs running at all
    bool draining = false;
    long workMark = 0;       // the first window id opened by the outermost script of this level
    std::vector<long> held;  // the yields running, innermost last: their work's mark; 0 a modal run
};

// Never destroyed: windows of unloaded libraries must not be destroyed at exit.
State& st() {
    static State* s = new State;
    return *s;
}

// Compares addresses before reading the serial, so w may already be destroyed. The serial tells
// the owner from a later window at the same address.
bool live(const Window* w, long serial) {
    for (auto& o : st().open)
        if (o.get() == w) return w->serial() == serial;
    return false;
}

void flushGraveyard() {
    State& s = st();
    while (s.hold == 0 && !s.graveyard.empty()) {
        // Moved out first, as a destructor may close further windows; the loop then takes what the
        // graveyard gained meanwhile.
        auto dead = std::move(s.graveyard);
        s.graveyard.clear();
        dead.clear();
    }
}

// Runs the queue in posting order, including events posted by those it runs. The flag matters
// because each event's own ScriptScope may return to depth 0 and call drain() again; that inner
// call must do nothing.
void drain() {
    State& s = st();
    if (s.draining) return;
    s.draining = true;
    struct Reset {
        ~Reset() { st().draining = false; }
    } reset;
    while (!s.queue.empty()) {
        Posted p = std::move(s.queue.front());
        s.queue.pop_front();
        if (p.owner && !live(p.owner, p.serial)) continue;
        ScriptScope scope;
        p.fn();
    }
}

}  // namespace

void registerWindow(const std::string& className, WindowFactory factory) {
    st().factories[className] = std::move(factory);
}

bool isRegistered(const std::string& className) { return st().factories.count(className) > 0; }

std::unique_ptr<Window> construct(const std::string& className) {
    auto f = st().factories.find(className);
    if (f == st().factories.end()) throw UnknownWindow("window class " + className + " is not registered");
    return f->second();
}

WindowClasses windowClasses() { return st().factories; }

void setWindowClasses(WindowClasses classes) { st().factories = std::move(classes); }

std::vector<std::string> registeredClasses() {
    std::vector<std::string> out;
    for (auto& [k, v] : st().factories) out.push_back(k);
    return out;
}

// Scripts.

namespace {
long commands = 0;
}

long commandNumber() { return commands; }

ScriptScope::ScriptScope() : uncaught_(std::uncaught_exceptions()) {
    if (st().depth == 0) {
        st().workMark = Window::nextSerialNumber();
        if (!st().draining) ++commands;  // a posted event goes on with the command that posted it
    }
    ++st().depth;
    ++st().hold;
}

// May throw, because posted events run here and their exceptions pass to the caller. Comparing
// with the count taken at construction tells an abort of this scope from an exception already in
// flight before it.
ScriptScope::~ScriptScope() noexcept(false) {
    State& s = st();
    --s.depth;
    --s.hold;
    if (std::uncaught_exceptions() > uncaught_) return;  // an aborted script: leave the queue
    if (s.depth == 0) {
        ++s.hold;  // keep closed windows alive while the posted events run
        try {
            drain();
        } catch (...) {
            --s.hold;
            flushGraveyard();
            throw;
        }
        --s.hold;
    }
    flushGraveyard();
}

// The owner's serial is taken now; if that window closes before its turn, the event is dropped.
// Without an owner it runs regardless.
void post(Window* owner, std::function<void()> fn) {
    st().queue.push_back({owner, owner ? owner->serial() : 0, std::move(fn)});
}

void processPosted() {
    ScriptScope s;  // drains when it is the outermost
}

int postedCount() { return static_cast<int>(st().queue.size()); }

// Starts a nested loop as if no script were running: with depth 0 and draining off, scripts inside
// it deliver their own posts, even when a posted event started the loop. hold stays raised, so
// windows closed inside survive for the scripts below.
ModalLoopScope::ModalLoopScope() : savedDepth_(st().depth), savedMark_(st().workMark) {
    State& s = st();
    s.depth = 0;
    ++s.hold;
    savedDraining_ = s.draining;
    s.draining = false;
    // The modal loop first delivers what was queued before it.
    try {
        processPosted();
    } catch (...) {
        // The destructor does not run for a constructor that throws, so the changes are undone
        // here.
        s.depth = savedDepth_;
        s.draining = savedDraining_;
        s.workMark = savedMark_;
        --s.hold;
        throw;
    }
}

namespace {
struct HoldScope {
    explicit HoldScope(long mark) { st().held.push_back(mark); }
    ~HoldScope() { st().held.pop_back(); }
};
}  // namespace

InputHold::InputHold() { st().held.push_back(std::numeric_limits<long>::max()); }
InputHold::~InputHold() { st().held.pop_back(); }

// The innermost entry decides: a modal run pushes 0 and so lifts the hold of a yield around it
// until it ends.
bool inputHeld() {
    const auto& h = st().held;
    return !h.empty() && h.back() != 0;
}

// With a mark of 12, window 11 is held, while window 12, opened by the running work, takes input.
bool heldByWork(const Window* w) { return inputHeld() && w && w->serial() < st().held.back(); }

void yield() {
    // Outside any script no work runs: nothing to hold.
    const long mark = st().depth > 0 ? st().workMark : 0;
    // The mark has to be read before this line, since delivering the posts opens scopes at depth 0
    // that overwrite workMark.
    ModalLoopScope loop;  // delivers what was posted
    HoldScope hold(mark);
    ui().yield();
}

ModalLoopScope::~ModalLoopScope() {
    State& s = st();
    s.depth = savedDepth_;
    s.workMark = savedMark_;
    s.draining = savedDraining_;
    --s.hold;
    flushGraveyard();
}

// Windows.

Window* find(const std::string& className) {
    for (auto& w : st().open)
        if (w->className() == className && w->isOpen()) return w.get();
    return nullptr;
}

bool isValid(const std::string& className) { return find(className) != nullptr; }

bool isValid(const Window* w) {
    if (!w) return false;
    for (auto& o : st().open)
        if (o.get() == w) return o->isOpen();
    return false;
}

std::vector<Window*> openWindows() {
    std::vector<Window*> out;
    for (auto& w : st().open)
        if (w->isOpen()) out.push_back(w.get());
    return out;
}

Window* activeWindow() {
    auto& a = st().activation;
    return a.empty() ? nullptr : a.back();
}

std::vector<Window*> activationOrder() {
    std::vector<Window*> out;
    for (Window* w : st().activation)
        if (w->isOpen()) out.push_back(w);
    return out;
}

// The order changes before the events run, so scripts see the new active window. The deactivate
// script may close w or activate another window, hence the check before w's own event.
void Registry::activate(Window* w) {
    State& s = st();
    if (!w || !w->isOpen()) return;
    if (!s.activation.empty() && s.activation.back() == w) return;
    ScriptScope scope;
    Window* prev = s.activation.empty() ? nullptr : s.activation.back();
    s.activation.erase(std::remove(s.activation.begin(), s.activation.end(), w), s.activation.end());
    s.activation.push_back(w);
    if (prev && prev->isOpen()) prev->deactivate();
    if (w->isOpen() && activeWindow() == w) w->activate();
}

namespace {

enum class Mode { ByType, Modal };

// Returns nullptr when the open script closed the window or its modal run is over. If the class is
// already open, that window is activated and its open event does not run again.
Window* openImpl(const std::string& className, Mode mode, bool& ranModal) {
    State& s = st();
    ranModal = false;
    if (Window* w = find(className)) {
        Registry::activate(w);
        ui().activateWindow(*w);
        return w;
    }
    std::unique_ptr<Window> up = construct(className);
    Window* w = up.get();
    Message& m = app().message;
    // The parameters are copied into the window before its open script, which may open others and
    // overwrite the shared message.
    Registry::setOpen(*w, m, mode == Mode::Modal || w->type() == WindowType::Response);
    s.open.push_back(std::move(up));

    // Holds back the graveyard, so w can still be asked whether it is open after a script has
    // closed it.
    ScriptScope scope;
    w->open();
    if (!w->isOpen()) return nullptr;
    // Unless its open script chose otherwise, the window opens with the focus in its first field.
    if (!w->focused()) {
        // a tab control hands the focus on to the first field of its selected page
        auto* tab = dynamic_cast<Tab*>(w->focusNext());
        if (tab && tab->selectedTab() > 0) {
            const std::vector<Control*> seq = tabSequence(tab->page(tab->selectedTab()));
            if (!seq.empty() && w->isOpen()) w->setFocusTo(seq.front());
        }
    }
    if (!w->isOpen()) return nullptr;
    if (w->isModal()) {
        ranModal = true;
        Registry::activate(w);
        {
            ModalLoopScope loop;
            HoldScope free(0);  // the modal window and what it opens take input
            try {
                if (w->isOpen()) ui().runModal(*w);
            } catch (...) {
                if (isValid(w)) Registry::forceClose(*w);  // an aborted run leaves nothing modal behind
                throw;
            }
            // A Ui that returns without closing the window: close it, nothing can stay modal.
            if (w->isOpen()) Registry::forceClose(*w);
        }
        return nullptr;
    }
    ui().showModeless(*w);
    Registry::activate(w);
    return w->isOpen() ? w : nullptr;
}

Message runModalOpen(const std::string& className) {
    bool modal = false;
    Window* w = openImpl(className, Mode::Modal, modal);
    (void)w;
    return app().message;
}

}  // namespace

void Registry::setOpen(Window& w, const Message& m, bool modal) {
    w.stringParm_ = m.stringParm;
    w.doubleParm_ = m.doubleParm;
    w.objectParm_ = m.powerObjectParm;
    w.modal_ = modal;
    w.state_ = WindowState::Open;
}

// Order counts: the state is Closed before the observer and the Ui hear of it, and the window has
// left the open list before the next one's activate script runs.
void Registry::finishClose(Window& w) {
    State& s = st();
    w.state_ = WindowState::Closed;
    w.focused_ = nullptr;
    // A modal window that returned no value must leave an empty message, or the opener would read
    // its own parameter as the answer.
    if (w.modal_ && !w.returned_) app().message.clear();
    if (w.observer_) w.observer_->windowClosed(w);
    ui().windowClosed(w);
    bool wasActive = activeWindow() == &w;
    s.activation.erase(std::remove(s.activation.begin(), s.activation.end(), &w), s.activation.end());
    auto it = std::find_if(s.open.begin(), s.open.end(), [&](auto& p) { return p.get() == &w; });
    if (it != s.open.end()) {
        s.graveyard.push_back(std::move(*it));
        s.open.erase(it);
    }
    // The window below takes over.
    if (wasActive && !s.activation.empty()) {
        Window* next = s.activation.back();
        // Popped because activate() does nothing for a window that is already last.
        s.activation.pop_back();
        activate(next);
    }
}

void Registry::markClosed(Window& w) {
    w.state_ = WindowState::Closed;
    w.focused_ = nullptr;
}

void Registry::forceClose(Window& w) {
    if (w.state_ != WindowState::Open) return;
    finishClose(w);
}

// closeQuery() answering 1 keeps the window. While closing_ is set, a second close() from these
// scripts gets -1. scope is declared before reset so that it ends later: the window must still
// exist when closing_ is cleared.
int Registry::close(Window& w) {
    if (w.state_ != WindowState::Open || w.closing_) return -1;
    ScriptScope scope;
    w.closing_ = true;
    struct Reset {
        Window& w;
        ~Reset() { w.closing_ = false; }
    } reset{w};
    if (w.closeQuery() == 1) return -1;
    if (w.state_ != WindowState::Open) return -1;
    w.close();
    if (w.state_ == WindowState::Open) finishClose(w);
    return 1;
}

Window* open(const std::string& className) {
    app().message.clear();
    bool modal;
    return openImpl(className, Mode::ByType, modal);
}

Window* openWithParm(const std::string& className, const Value& parm) {
    // Cleared first, so an earlier parameter of another type does not reach the new window.
    app().message.clear();
    app().message.stringParm = parm;
    bool modal;
    return openImpl(className, Mode::ByType, modal);
}

Window* openWithParm(const std::string& className, double parm) {
    app().message.clear();
    app().message.doubleParm = parm;
    bool modal;
    return openImpl(className, Mode::ByType, modal);
}

Window* openWithParmObject(const std::string& className, std::any parm) {
    app().message.clear();
    app().message.powerObjectParm = std::move(parm);
    bool modal;
    return openImpl(className, Mode::ByType, modal);
}

Message openModal(const std::string& className) {
    app().message.clear();
    return runModalOpen(className);
}

Message openModalWithParm(const std::string& className, const Value& parm) {
    app().message.clear();
    app().message.stringParm = parm;
    return runModalOpen(className);
}

Message openModalWithParm(const std::string& className, double parm) {
    app().message.clear();
    app().message.doubleParm = parm;
    return runModalOpen(className);
}

Message openModalWithParmObject(const std::string& className, std::any parm) {
    app().message.clear();
    app().message.powerObjectParm = std::move(parm);
    return runModalOpen(className);
}

int close(const std::string& className) {
    Window* w = find(className);
    return w ? Registry::close(*w) : -1;
}

int close(Window& w) { return Registry::close(w); }

// Raises neither closeQuery() nor close() and discards pending posts. Windows go last opened
// first, and are destroyed here unless a script or modal run is still in progress.
void closeAll() {
    State& s = st();
    s.queue.clear();
    while (!s.open.empty()) {
        Window& w = *s.open.back();
        Registry::markClosed(w);
        if (w.observer()) w.observer()->windowClosed(w);
        ui().windowClosed(w);
        s.graveyard.push_back(std::move(s.open.back()));
        s.open.pop_back();
    }
    s.activation.clear();
    flushGraveyard();
}

}  // namespace rt::ui
