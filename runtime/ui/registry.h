// The window registry: window classes by class name, the open instance of each class, the
// posted-event queue, and opening and closing windows.
#pragma once

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "runtime/app.h"
#include "runtime/ui/window.h"

namespace rt::ui {

using WindowFactory = std::function<std::unique_ptr<Window>()>;

// Registers a window class (a library does this when it is loaded). A second registration of the
// same class name replaces the first.
void registerWindow(const std::string& className, WindowFactory factory);
bool isRegistered(const std::string& className);
std::vector<std::string> registeredClasses();
// Every registration as it is now, and putting such a set back (stand-ins of a test go again).
using WindowClasses = std::map<std::string, WindowFactory>;
WindowClasses windowClasses();
void setWindowClasses(WindowClasses classes);
// A new instance of a registered class, not opened (its open event does not run).
std::unique_ptr<Window> construct(const std::string& className);

// Raised when a class name is not registered.
class UnknownWindow : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// Opening. A window whose class is already open is activated, not opened again (its open event
// does not run again) and that instance is returned. The message object carries the parameter
// (a plain open clears it). A response window runs modally: open returns when it has closed,
// returning nullptr; the result is in rt::app().message. The result is nullptr also when the
// open event closed the window.
Window* open(const std::string& className);
Window* openWithParm(const std::string& className, const Value& parm);
Window* openWithParm(const std::string& className, double parm);
Window* openWithParmObject(const std::string& className, std::any parm);
// Opens and runs the window modally whatever its type; returns the message object as the
// window left it (CloseWithReturn), cleared when it closed without a result.
Message openModal(const std::string& className);
Message openModalWithParm(const std::string& className, const Value& parm);
Message openModalWithParm(const std::string& className, double parm);
Message openModalWithParmObject(const std::string& className, std::any parm);

// The open instance of a class (the program-wide window reference); nullptr when not open.
Window* find(const std::string& className);
template <class T>
T* find(const std::string& className) {
    return dynamic_cast<T*>(find(className));
}
bool isValid(const std::string& className);
// True when `w` is an open window (the pointer may be stale).
bool isValid(const Window* w);
// Closes the open instance of a class: 1 closed, -1 refused or not open.
int close(const std::string& className);
int close(Window& w);
// Open windows, in the order they were opened.
std::vector<Window*> openWindows();
// The active window (the last opened or activated that is still open).
Window* activeWindow();
// Open windows, the most recently opened or activated last.
std::vector<Window*> activationOrder();

// Runs a user action or an event as a script. When the outermost script returns, the posted
// events run, in order, each as a script of its own; windows closed meanwhile are destroyed
// when no script is running any more.
class ScriptScope {
public:
    ScriptScope();
    // Runs the posted events when it ends the outermost script; their failures propagate.
    ~ScriptScope() noexcept(false);
    ScriptScope(const ScriptScope&) = delete;
    ScriptScope& operator=(const ScriptScope&) = delete;

private:
    int uncaught_;
};
template <class F>
decltype(auto) runScript(F&& f) {
    ScriptScope s;
    return f();
}

// The number of the current command: an outermost script with the events it posts.
long commandNumber();

// Queues `fn` to run after the current script returns. `owner`, when given, must still be open
// when its turn comes, or the event is dropped.
void post(Window* owner, std::function<void()> fn);
// Runs the queued events now (a front end's event loop may call it; a modal run does).
void processPosted();
int postedCount();

// Long work that yields takes no input but its own: while a yield runs, a window that was open
// before the script doing the work began (its own window, the frame, any other) takes no click,
// key, activation or close; the windows the work opened (its cancel button, its progress window)
// take input as usual. Paint and the work's own posted events are delivered.
bool heldByWork(const Window* w);
// True while a yield of long work runs (a modal run inside it lifts the hold for its time).
bool inputHeld();

// Holds every window's input for its scope, as a yield holds the windows of its work: the
// program waits on the database server.
class InputHold {
public:
    InputHold();
    ~InputHold();
    InputHold(const InputHold&) = delete;
    InputHold& operator=(const InputHold&) = delete;
};

// Used by a Ui implementation around a modal run: posted events and scripts inside the run
// behave as at the top level (the opener's script is suspended meanwhile).
class ModalLoopScope {
public:
    ModalLoopScope();
    ~ModalLoopScope();
    ModalLoopScope(const ModalLoopScope&) = delete;
    ModalLoopScope& operator=(const ModalLoopScope&) = delete;

private:
    int savedDepth_;
    bool savedDraining_;
    long savedMark_;
};

// Closes every window (without closequery), clears the queue. For tests and program end.
void closeAll();

// Registers a window class when the library holding it is loaded.
struct WindowRegistrar {
    WindowRegistrar(const char* className, WindowFactory factory) {
        registerWindow(className, std::move(factory));
    }
};

}  // namespace rt::ui

// In the window's .cpp file: VORN_REGISTER_WINDOW(w_login);
#define VORN_REGISTER_WINDOW(cls)                                       \
    static const ::rt::ui::WindowRegistrar vorn_window_registrar_##cls( \
        #cls, [] { return std::unique_ptr<::rt::ui::Window>(std::make_unique<cls>()); })
