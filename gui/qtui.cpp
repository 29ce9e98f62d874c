#include "gui/qtui.h"

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMouseEvent>
#include <QProgressDialog>
#include <QScrollArea>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <cstdlib>
#include <cstring>

#include "gui/dialogs.h"
#include "gui/document_opener.h"
#include "gui/print.h"
#include "gui/screenshot.h"
#include "gui/stacking.h"
#include "gui/style.h"
#include "gui/window_view.h"
#include "runtime/db/connection.h"
#include "runtime/dw/datawindow.h"
#include "runtime/ui/registry.h"

namespace gui {

namespace {
QtUi* current = nullptr;

// A click on a window that a minimised modal window blocks brings the modal window back: the
// window system hands the press to the window clicked, which takes no input while the modal one
// runs, so it is seen before the program drops it.
class BlockedClicks : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isMinimized()) return false;
        const xcb_window_t pressed = pressedWindow(static_cast<const xcb_generic_event_t*>(message));
        QWidget* at = pressed ? QWidget::find(pressed) : nullptr;
        if (!at || at->window() == modal) return false;
        QMetaObject::invokeMethod(
            modal,
            [m = QPointer<QWidget>(modal)] {
                if (!m || !m->isMinimized()) return;
                m->showNormal();
                m->raise();
                m->activateWindow();
            },
            Qt::QueuedConnection);
        return false;
    }

private:
    // The window a button press went to (a core event, or the input extension's that Qt asks
    // for); 0 for any other event.
    static xcb_window_t pressedWindow(const xcb_generic_event_t* ev) {
        const uint8_t kind = ev->response_type & 0x7f;
        if (kind == XCB_BUTTON_PRESS) return reinterpret_cast<const xcb_button_press_event_t*>(ev)->event;
        if (kind != XCB_GE_GENERIC) return 0;
        const auto* ge = reinterpret_cast<const xcb_ge_generic_event_t*>(ev);
        // XI_ButtonPress (4) of the input extension: its event window at byte 24
        constexpr uint16_t kXiButtonPress = 4;
        if (ge->extension != inputOpcode() || ge->event_type != kXiButtonPress) return 0;
        xcb_window_t w = 0;
        std::memcpy(&w, reinterpret_cast<const char*>(ev) + 24, sizeof w);
        return w;
    }
    static uint8_t inputOpcode() {
        static const uint8_t opcode = [] {
            auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
            xcb_connection_t* c = x11 ? x11->connection() : nullptr;
            if (!c) return uint8_t{0};
            const char name[] = "XInputExtension";
            xcb_query_extension_reply_t* r =
                xcb_query_extension_reply(c, xcb_query_extension(c, sizeof name - 1, name), nullptr);
            const uint8_t op = r && r->present ? r->major_opcode : 0;
            std::free(r);
            return op;
        }();
        return opcode;
    }
};
}  // namespace

QtUi* qtUi() { return current; }

struct QtUi::ModalRun {
    QEventLoop loop;
    bool done = false;
};

QtUi::QtUi() {
    current = this;
    useDefaultPrinter();
    trackStacking();
    qApp->installEventFilter(this);
    static BlockedClicks blockedClicks;
    qApp->installNativeEventFilter(&blockedClicks);
    connect(qApp, &QApplication::focusChanged, this, [](QWidget*, QWidget* now) {
        if (Binding* b = Binding::of(now)) b->focusArrived();
    });
    keepTimer_ = new QTimer(this);
    keepTimer_->setInterval(20);
    connect(keepTimer_, &QTimer::timeout, this, [this] { keepActiveTick(); });
    rt::db::setWaitHook([this](int waitedMs, bool ended) { serverWait(waitedMs, ended); });
}

QtUi::~QtUi() {
    rt::db::setWaitHook({});
    if (current == this) current = nullptr;
    qApp->removeEventFilter(this);
    for (auto& [w, v] : views_) delete v;
    views_.clear();
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}

namespace {
// The input a person gives a window: what long work that holds the window drops.
bool isInput(QEvent::Type t) {
    switch (t) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::InputMethod:
        case QEvent::Drop:
        case QEvent::TouchBegin:
        case QEvent::TabletPress:
            return true;
        default:
            return false;
    }
}

// Whether a top-level stands on its own for the window manager (minimised alone, over the
// frame as every window of the program): a window over the frame, a modal window or box. A
// window opened over another one that is not the frame (help over a modal form) stays that
// one's: it lies over it until closed.
bool ownPlace(QWidget* w) {
    const Qt::WindowType t = w->windowType();
    if (t == Qt::Popup || t == Qt::ToolTip || t == Qt::SplashScreen || t == Qt::Desktop) return false;
    QWidget* p = w->parentWidget() ? w->parentWidget()->window() : nullptr;
    return p && (w->isModal() || qobject_cast<QMainWindow*>(p));
}

// The drop-down of `w` (itself, or the box of its text).
QComboBox* comboOf(QObject* o) {
    auto* w = qobject_cast<QWidget*>(o);
    auto* cb = qobject_cast<QComboBox*>(w);
    if (!cb && w && !w->isWindow()) cb = qobject_cast<QComboBox*>(w->parentWidget());
    return cb;
}

// Set on a drop-down while it has the keyboard that the person put there (a click, a key), not
// the focus a window gives its first field.
constexpr const char* kPersonsFocus = "vorn_persons_focus";

// A drop-down takes the wheel only while it has the keyboard the person gave it: the wheel never
// changes the value under the pointer, it scrolls what lies there.
bool wheelPassesOver(QWidget* w) {
    QComboBox* cb = comboOf(w);
    if (!cb) return false;
    QWidget* f = QApplication::focusWidget();
    return !(f && (f == cb || cb->isAncestorOf(f)) && cb->property(kPersonsFocus).toBool());
}

void noteFocus(QObject* o, QEvent* e, bool byKey) {
    QComboBox* cb = comboOf(o);
    if (!cb) return;
    const Qt::FocusReason r = static_cast<QFocusEvent*>(e)->reason();
    if (r == Qt::ActiveWindowFocusReason || r == Qt::PopupFocusReason) return;  // it comes back as it was
    const bool person =
        e->type() == QEvent::FocusIn && (byKey || r == Qt::MouseFocusReason || r == Qt::TabFocusReason ||
                                         r == Qt::BacktabFocusReason || r == Qt::ShortcutFocusReason);
    cb->setProperty(kPersonsFocus, person);
}

// Scrolls every area that holds `w` (the inner one first) so that it is in sight.
void bringIntoSight(QWidget* w) {
    for (QWidget* p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(p);
            area && area->widget() && area->widget()->isAncestorOf(w))
            area->ensureWidgetVisible(w, 8, 8);
}

rt::ui::Key heldKey(int k) {
    switch (k) {
        case Qt::Key_Shift:
            return rt::ui::Key::Shift;
        case Qt::Key_Control:
            return rt::ui::Key::Ctrl;
        case Qt::Key_Alt:
            return rt::ui::Key::Alt;
        case Qt::Key_Delete:
            return rt::ui::Key::Delete;
        default:
            return rt::ui::Key::None;
    }
}
}  // namespace

bool QtUi::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::Show)
        if (auto* w = qobject_cast<QWidget*>(o); w && w->isWindow() && ownPlace(w))
            // Once the window system has it: the window's own show sets its transient-for anew.
            QTimer::singleShot(0, w, [w] { belongToProgram(w); });
    if (e->type() == QEvent::WindowStateChange && o == frame()) frameStateChanged();
    if (e->type() == QEvent::WindowActivate)
        if (auto* w = qobject_cast<QWidget*>(o); w && w->isWindow() && !w->isVisible())
            QTimer::singleShot(0, this, [this] { activeWindowGone(); });
    if (e->type() == QEvent::Show && keep_) {
        // A window shown takes the keyboard by right.
        auto* w = qobject_cast<QWidget*>(o);
        if (w && w->isWindow() && w != keep_ && w->windowType() != Qt::Popup &&
            w->windowType() != Qt::ToolTip)
            keep_ = nullptr;
    }
    // While a call waits on the server, every window gets paint only.
    if (serverWaiting_ > 0 && (isInput(e->type()) || e->type() == QEvent::Close)) {
        e->ignore();
        return true;
    }
    // Nor do the program's timers fire (they fire once the answer is in); Qt's own, which lay
    // the views out, do.
    if (serverWaiting_ > 0 && e->type() == QEvent::Timer &&
        (qobject_cast<QTimer*>(o) || o->inherits("QSingleShotTimer")))
        return true;
    // While long work yields, the windows it holds get paint only: no input, no close.
    if (rt::ui::inputHeld() && (isInput(e->type()) || (e->type() == QEvent::Close && e->spontaneous()))) {
        if (const rt::ui::Window* m = modelOf(qobject_cast<QWidget*>(o)); m && rt::ui::heldByWork(m)) {
            e->ignore();
            return true;
        }
    }
    if (e->type() == QEvent::Wheel && wheelPassesOver(qobject_cast<QWidget*>(o))) {
        // Ignored, the wheel goes on to what lies under the widget.
        e->ignore();
        return true;
    }
    if (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut) noteFocus(o, e, routingKey_ > 0);
    if (e->type() == QEvent::FocusIn) {
        // The keyboard's way (Tab, the program) into a control scrolled out of sight brings it
        // into sight; a click lands where the person sees.
        const Qt::FocusReason r = static_cast<QFocusEvent*>(e)->reason();
        if (r != Qt::MouseFocusReason && r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason)
            if (auto* w = qobject_cast<QWidget*>(o)) bringIntoSight(w);
    }
    if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
        auto* ke = static_cast<QKeyEvent*>(e);
        if (rt::ui::Key k = heldKey(ke->key()); k != rt::ui::Key::None && !ke->isAutoRepeat())
            rt::ui::setKeyDown(k, e->type() == QEvent::KeyPress);
    }
    if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(e);
        auto* w = qobject_cast<QWidget*>(o);
        const QPoint at = me->globalPosition().toPoint();
        const bool down = e->type() == QEvent::MouseButtonPress;
        // Only the first delivery: the press to the widget under the pointer, the release to the
        // widget that had the press.
        bool first = down ? w == widgetAt(at) : (w && w == pressed_);
        if (down && first) pressed_ = w;
        if (w && me->button() == Qt::LeftButton && first) {
            if (!down) pressed_ = nullptr;
            QPointer<Binding> b = Binding::of(w);
            if (!down && rt::ui::Control::draggedObject()) {
                if (Binding* target = Binding::of(widgetAt(at)); target && target->control())
                    target->dropHere(at);
                else
                    rt::ui::Control::userDragCancel();
            }
            if (b) b->mouse(down);
        }
    }
    if (e->type() == QEvent::MouseMove) {
        auto* me = static_cast<QMouseEvent*>(e);
        // Only the first delivery of a move: its copies passed on to the parents come after.
        auto* w = qobject_cast<QWidget*>(o);
        if (w && (me->timestamp() != lastMoveTime_ || me->globalPosition() != lastMovePos_)) {
            lastMoveTime_ = me->timestamp();
            lastMovePos_ = me->globalPosition();
            pointerMoved(w);
        }
    }
    if (e->type() == QEvent::KeyPress) {
        auto* w = qobject_cast<QWidget*>(o);
        if (w && w == QApplication::focusWidget()) {
            if (Binding* b = Binding::of(w)) {
                auto* ke = static_cast<QKeyEvent*>(e);
                const bool tab = ke->key() == Qt::Key_Tab || ke->key() == Qt::Key_Backtab;
                ++routingKey_;
                const bool taken = b->keyPressed(ke->key(), ke->modifiers());
                --routingKey_;
                if (taken) {
                    // The focus that Tab moved is marked, as the style marks it after a Tab of
                    // its own.
                    if (QWidget* f = QApplication::focusWidget(); tab && f) {
                        f->window()->setAttribute(Qt::WA_KeyboardFocusChange);
                        f->update();
                    }
                    return true;
                }
            }
        }
    }
    return false;
}

// Minimising the frame takes the program's windows with it; restoring it brings them back.
void QtUi::frameStateChanged() {
    QMainWindow* f = frame();
    if (!f) return;
    if (f->isMinimized()) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != f && w->isVisible() && !w->isMinimized() && ownPlace(w)) {
                withFrame_.push_back(w);
                w->showMinimized();
            }
        return;
    }
    auto back = std::move(withFrame_);
    withFrame_.clear();
    for (const auto& w : back)
        if (w && w->isVisible() && w->isMinimized()) w->showNormal();
}

void QtUi::pointerMoved(QWidget* w) {
    if (Binding* b = Binding::of(w); b && b->control()) {
        b->pointerMoved();
        return;
    }
    for (auto& [win, v] : views_) {
        if (!v || v->canvas() != w || !v->window()) continue;
        rt::ui::Window* m = v->window();
        guarded([&] { m->userMouseMove(); });
        return;
    }
}

// ---- message boxes and dialogs ----

// After a box or dialog, the window it lay over is the active one again.
void QtUi::giveBack(QWidget* parent) {
    QWidget* top = parent ? parent->window() : nullptr;
    if (!top || !top->isVisible()) return;
    if (QApplication::activeModalWidget() && QApplication::activeModalWidget() != top) return;
    keepActive(top);
    if (QApplication::activeWindow() == top) return;
    ++activating_;
    top->activateWindow();
    --activating_;
}

// The window system's late news made a window the program has already hidden the active one
// (one shown and closed again by one script, a wait window, the saving notice, whose activation
// was still on its way): the keyboard would reach nothing. The window under it takes it, as
// when the window closed; when the window system has already given it the focus, only the
// program did not hear of it, and is told.
void QtUi::activeWindowGone() {
    QWidget* a = QApplication::activeWindow();
    if (!a || a->isVisible()) return;
    QWidget* next = keep_ && keep_->isVisible() ? keep_.data() : nullptr;
    if (QWidget* m = QApplication::activeModalWidget(); !next && m && m->isVisible()) next = m;
    const auto order = rt::ui::activationOrder();
    for (auto it = order.rbegin(); it != order.rend() && !next; ++it)
        if (QWidget* t = widgetOf(**it); t && t->isVisible() && !t->isMinimized()) next = t;
    if (!next) return;
    ++activating_;
    if (hasInputFocus(next))
        QApplication::setActiveWindow(next);
    else
        next->activateWindow();
    --activating_;
}

// The window system's keyboard focus is in the top-level `top` (on another platform: taken as so).
bool QtUi::hasInputFocus(QWidget* top) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) return true;
    xcb_get_input_focus_reply_t* r = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    const bool in = r && r->focus == static_cast<xcb_window_t>(top->winId());
    free(r);
    return in;
}

// On a display the window system tells of focus changes late: a window shown and closed again
// by one script (a wait window, the saving notice) can be made the focus after it has gone, and
// its loss of the focus then leaves no window active while the one under it has the keyboard
// of the screen, so that typed keys reach nothing. For a while after a close the window under it
// is made active again whenever no window is.
void QtUi::keepActive(QWidget* top) {
    if (!top || !top->isVisible()) return;
    keep_ = top;
    keepSince_ = std::chrono::steady_clock::now();
    keepAsked_ = {};
    keepTimer_->start();
}

void QtUi::keepActiveTick() {
    using namespace std::chrono;
    constexpr auto kWatch = milliseconds(2000), kAnswer = milliseconds(100);
    QWidget* top = keep_;
    const auto now = steady_clock::now();
    if (!top || !top->isVisible() || now - keepSince_ > kWatch) {
        keep_ = nullptr;
        keepTimer_->stop();
        return;
    }
    QWidget* a = QApplication::activeWindow();
    if (a == top) {
        keepAsked_ = {};
        return;
    }
    // Another window active on the screen, a modal window over this one, a list or menu open:
    // the keyboard is where the person or the program put it.
    QWidget* m = QApplication::activeModalWidget();
    if ((a && a->isVisible()) || QApplication::activePopupWidget() || (m && m != top)) {
        keep_ = nullptr;
        keepTimer_->stop();
        return;
    }
    // Asked again while no news comes: the window system may drop a request made while it was
    // still busy with the window gone.
    if (keepAsked_ != steady_clock::time_point{} && now - keepAsked_ < kAnswer) return;
    keepAsked_ = now;
    ++activating_;
    top->activateWindow();
    --activating_;
}

QWidget* QtUi::dialogParent() const {
    // Never a window already closed and waiting to go.
    if (QWidget* a = QApplication::activeWindow(); a && a->isVisible()) return a;
    if (rt::ui::Window* w = rt::ui::activeWindow())
        if (QWidget* t = widgetOf(*w)) return t;
    return nullptr;
}

int QtUi::messageBox(const std::string& title, const std::string& text, rt::ui::Icon icon,
                     rt::ui::Buttons buttons, int defaultButton) {
    BoxIcon bi = BoxIcon::None;
    switch (icon) {
        case rt::ui::Icon::None:
            bi = BoxIcon::None;
            break;
        case rt::ui::Icon::Information:
            bi = BoxIcon::Information;
            break;
        case rt::ui::Icon::StopSign:
            bi = BoxIcon::StopSign;
            break;
        case rt::ui::Icon::Exclamation:
            bi = BoxIcon::Exclamation;
            break;
        case rt::ui::Icon::Question:
            bi = BoxIcon::Question;
            break;
    }
    BoxButtons bb = BoxButtons::Ok;
    switch (buttons) {
        case rt::ui::Buttons::Ok:
            bb = BoxButtons::Ok;
            break;
        case rt::ui::Buttons::OkCancel:
            bb = BoxButtons::OkCancel;
            break;
        case rt::ui::Buttons::YesNo:
            bb = BoxButtons::YesNo;
            break;
        case rt::ui::Buttons::YesNoCancel:
            bb = BoxButtons::YesNoCancel;
            break;
        case rt::ui::Buttons::RetryCancel:
            bb = BoxButtons::RetryCancel;
            break;
        case rt::ui::Buttons::AbortRetryIgnore:
            bb = BoxButtons::AbortRetryIgnore;
            break;
    }
    // The hourglass does not stay over a question.
    bool waiting = QApplication::overrideCursor() != nullptr;
    if (waiting) QApplication::setOverrideCursor(Qt::ArrowCursor);
    if (const char* dir = std::getenv("VORN11_SCREENSHOT_DIR"); dir && *dir) {
        static int shown = 0;
        std::string path = std::string(dir) + "/messagebox-" + std::to_string(++shown) + ".png";
        QTimer::singleShot(400, this, [path] {
            if (QWidget* box = QApplication::activeModalWidget()) gui::screenshot(box, path);
        });
    }
    QPointer<QWidget> parent = dialogParent();
    int r = gui::messageBox(parent, q(title), q(text), bi, bb, defaultButton);
    if (waiting) QApplication::restoreOverrideCursor();
    giveBack(parent);
    return r;
}

std::optional<rt::ui::FileChoice> QtUi::fileOpenDialog(const std::string& title,
                                                       const std::string& defaultExt,
                                                       const std::string& filter,
                                                       const std::string& initialFolder) {
    QPointer<QWidget> parent = dialogParent();
    FileChoice c = fileOpen(parent, title, defaultExt, filter, initialFolder);
    giveBack(parent);
    if (!c.chosen) return std::nullopt;
    return rt::ui::FileChoice{c.path, c.name};
}

std::optional<rt::ui::FileChoice> QtUi::fileSaveDialog(const std::string& title,
                                                       const std::string& defaultExt,
                                                       const std::string& filter,
                                                       const std::string& initialFolder) {
    QPointer<QWidget> parent = dialogParent();
    FileChoice c = fileSave(parent, title, defaultExt, filter, initialFolder);
    giveBack(parent);
    if (!c.chosen) return std::nullopt;
    return rt::ui::FileChoice{c.path, c.name};
}

std::optional<std::string> QtUi::folderDialog(const std::string& title, const std::string& initialFolder) {
    QPointer<QWidget> parent = dialogParent();
    std::string d = chooseFolder(parent, title, initialFolder);
    giveBack(parent);
    if (d.empty()) return std::nullopt;
    return d;
}

void QtUi::setPointer(rt::ui::Pointer p) {
    pointer_ = p;
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    switch (p) {
        case rt::ui::Pointer::Arrow:
            break;
        case rt::ui::Pointer::HourGlass:
            QApplication::setOverrideCursor(Qt::WaitCursor);
            break;
        case rt::ui::Pointer::Cross:
            QApplication::setOverrideCursor(Qt::CrossCursor);
            break;
        case rt::ui::Pointer::IBeam:
            QApplication::setOverrideCursor(Qt::IBeamCursor);
            break;
        case rt::ui::Pointer::SizeNS:
            QApplication::setOverrideCursor(Qt::SizeVerCursor);
            break;
        case rt::ui::Pointer::SizeWE:
            QApplication::setOverrideCursor(Qt::SizeHorCursor);
            break;
    }
}

namespace {
// The windows shown that the window system has not put on the screen yet, each one once: a
// window that is never put there is not waited for again.
std::vector<QWidget*> comingOnScreen() {
    std::vector<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !w->isMinimized() && w->windowType() != Qt::Popup &&
            w->windowType() != Qt::ToolTip && !(w->windowHandle() && w->windowHandle()->isExposed()) &&
            !w->property("vorn_awaited").toBool())
            out.push_back(w);
    return out;
}
}  // namespace

// A window just shown (the wait window, a progress text) stands on the screen with its text
// painted before the work goes on: the window system maps it a little later.
void QtUi::paintShownWindows() {
    std::vector<QWidget*> coming = comingOnScreen();
    if (coming.empty()) return;
    std::vector<QPointer<QWidget>> shown(coming.begin(), coming.end());
    for (QWidget* w : coming) w->setProperty("vorn_awaited", true);
    QElapsedTimer t;
    t.start();
    auto waiting = [&] {
        for (const auto& w : shown)
            if (w && w->isVisible() && !(w->windowHandle() && w->windowHandle()->isExposed())) return true;
        return false;
    };
    while (waiting() && t.elapsed() < 1000) {
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
        QThread::msleep(2);
    }
    for (const auto& w : shown)
        if (w && w->isVisible()) w->repaint();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void QtUi::yield() {
    // Long work yields once a row or an item: the events are looked at every 15 ms, which keeps
    // the window answering and the counts moving without a turn of the event loop (and a paint)
    // per row.
    const auto now = std::chrono::steady_clock::now();
    if (now - lastYield_ < std::chrono::milliseconds(15) && comingOnScreen().empty()) return;
    ++yielding_;
    QApplication::processEvents(QEventLoop::AllEvents, 50);
    paintShownWindows();
    --yielding_;
    lastYield_ = std::chrono::steady_clock::now();
}

// The windows are painted while a call waits on the server (an expose, a resize, the progress
// shown), with the wait pointer and a line in the frame's status bar once the wait is more than a
// moment; nothing of the program runs meanwhile: no input, no close, no timer of the program, no
// deferred work of the program (afterServerWait), and the windows' activation is held.
void QtUi::serverWait(int waitedMs, bool ended) {
    static const QString kLine = QString::fromUtf8("正在等待数据库服务器应答……");
    if (ended) {
        if (!waitShown_) return;
        waitShown_ = false;
        QApplication::restoreOverrideCursor();
        if (QMainWindow* f = frame(); f && f->statusBar()->currentMessage() == kLine)
            f->statusBar()->clearMessage();
        if (waitTitled_ && waitTitled_->windowTitle() == waitTitle_ + "（" + kLine + "）")
            waitTitled_->setWindowTitle(waitTitle_);
        waitTitled_ = nullptr;
        return;
    }
    if (serverWaiting_ > 0) return;
    if (!waitShown_ && waitedMs >= 300) {
        // The pointer, the frame's status bar, and the title of the window the person works in.
        waitShown_ = true;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        if (QMainWindow* f = frame()) f->statusBar()->showMessage(kLine);
        waitTitled_ = QApplication::activeWindow() ? QApplication::activeWindow() : frame();
        if (waitTitled_) {
            waitTitle_ = waitTitled_->windowTitle();
            waitTitled_->setWindowTitle(waitTitle_ + "（" + kLine + "）");
        }
    }
    ++serverWaiting_;
    rt::ui::InputHold hold;
    emit serverTurn();
    QApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
    --serverWaiting_;
}

void QtUi::afterServerWait(QObject* context, std::function<void()> fn) {
    if (!current || !current->waitingOnServer()) return fn();
    // A timer: none runs while the call waits.
    QTimer::singleShot(20, context,
                       [context, fn = std::move(fn)]() mutable { afterServerWait(context, std::move(fn)); });
}

void QtUi::showProgress(const std::string& text, int done, int total) {
    if (!progress_) {
        progress_ = new QProgressDialog(dialogParent());
        progress_->setWindowTitle("请稍候");
        progress_->setCancelButton(nullptr);
        progress_->setMinimumDuration(0);
        progress_->setAutoClose(false);
        progress_->setAutoReset(false);
        progress_->setWindowModality(Qt::ApplicationModal);
    }
    progress_->setLabelText(q(text));
    progress_->setRange(0, std::max(total, 0));
    progress_->setValue(std::clamp(done, 0, std::max(total, 0)));
    progress_->show();
    ++yielding_;
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    paintShownWindows();
    --yielding_;
}

void QtUi::hideProgress() {
    if (progress_) {
        QWidget* under = progress_->parentWidget();
        progress_->hide();
        progress_->deleteLater();
        progress_ = nullptr;
        if (under) keepActive(under->window());
    }
}

int QtUi::print(const std::any& document, rt::ui::PrintTarget target, const std::string& file) {
    return printDocument(document, target, file, dialogParent());
}

int QtUi::printSetup() { return choosePrinter(dialogParent()); }

int QtUi::openDocument(const std::string& path) { return openWithDesktop(path); }

// ---- windows ----

WindowView* QtUi::view(const rt::ui::Window& w) const {
    auto it = views_.find(&w);
    return it == views_.end() ? nullptr : it->second;
}

QWidget* QtUi::parentFor(const rt::ui::Window& w, bool modal) const {
    if (w.type() == rt::ui::WindowType::MdiFrame) return nullptr;
    // A modal window lies over the window that opened it, and so does any window opened while
    // a modal window runs (help opened from a modal form can be read and closed), and a window
    // defined to stay over its opener.
    if (modal || w.type() == rt::ui::WindowType::Response || w.overOpener()) {
        rt::ui::Window* a = rt::ui::activeWindow();
        if (a && a != &w)
            if (QWidget* t = widgetOf(*a); t && t->isVisible()) return t;
        if (QWidget* m = QApplication::activeModalWidget()) return m;
        if (QWidget* t = QApplication::activeWindow()) return t;
    } else if (QWidget* m = QApplication::activeModalWidget()) {
        return m;
    }
    for (auto& [win, v] : views_)
        if (v->isFrame() && v->top() && win != &w) return v->top();
    return nullptr;
}

WindowView* QtUi::ensureView(rt::ui::Window& w, bool modal) {
    if (WindowView* v = view(w)) return v;
    auto* v = new WindowView(w, *this, parentFor(w, modal), modal);
    views_[&w] = v;
    return v;
}

const rt::ui::Window* QtUi::modelOf(QWidget* w) const {
    QWidget* top = w ? w->window() : nullptr;
    if (!top) return nullptr;
    for (auto& [win, v] : views_)
        if (v && v->top() == top) return win;
    return nullptr;
}

QMainWindow* QtUi::frame() const {
    for (auto& [win, v] : views_)
        if (v && v->isFrame()) return qobject_cast<QMainWindow*>(v->top());
    return nullptr;
}

QWidget* QtUi::widgetOf(const rt::ui::Window& w) const {
    WindowView* v = view(w);
    return v ? v->top() : nullptr;
}

QWidget* QtUi::widgetFor(const rt::ui::Control& c) const {
    if (!c.window()) return nullptr;
    WindowView* v = view(*c.window());
    return v ? v->widgetFor(c) : nullptr;
}

void QtUi::showModeless(rt::ui::Window& w) {
    if (!w.isOpen()) return;
    ++activating_;
    ensureView(w)->show();
    --activating_;
    autoScreenshot(w);
}

// With VORN11_SCREENSHOT_DIR set, every window is pictured into that folder once it is shown
// (<class name>.png), for checking the look of a running program by eye.
void QtUi::autoScreenshot(rt::ui::Window& w) {
    const char* dir = std::getenv("VORN11_SCREENSHOT_DIR");
    if (!dir || !*dir) return;
    const long serial = w.serial();
    const std::string path = std::string(dir) + "/" + w.className() + ".png";
    rt::ui::Window* win = &w;
    QTimer::singleShot(400, this, [this, win, serial, path] {
        if (rt::ui::isValid(win) && win->serial() == serial) screenshot(*win, path);
    });
}

void QtUi::runModal(rt::ui::Window& w) {
    // The registry holds a ModalLoopScope around this run.
    if (!w.isOpen()) return;
    ModalRun run;
    modal_[&w] = &run;
    WindowView* v = ensureView(w, true);
    v->top()->setWindowModality(Qt::ApplicationModal);
    ++activating_;
    v->show();
    --activating_;
    autoScreenshot(w);
    if (!run.done && w.isOpen()) run.loop.exec();
    modal_.erase(&w);
}

namespace {
// Makes the top-level `top` a window over `parent`, where it stays as it was on the screen.
void moveOver(QWidget* top, QWidget* parent) {
    const QPoint at = top->pos();
    const bool shown = top->isVisible();
    top->setParent(parent, top->windowFlags());
    top->move(at);
    if (shown) top->show();
}
}  // namespace

void QtUi::activateWindow(rt::ui::Window& w) {
    WindowView* v = view(w);
    if (!v || !v->top()) return;
    ++activating_;
    // A modeless window brought forward while a modal one runs goes over it, where it takes input.
    if (QWidget* m = QApplication::activeModalWidget(); m && !w.isModal() && !v->isFrame()) {
        bool inside = false;
        for (QWidget* t = v->top(); t && !inside;
             t = t->parentWidget() ? t->parentWidget()->window() : nullptr)
            inside = t == m;
        if (!inside) moveOver(v->top(), m);
    }
    if (v->top()->isMinimized()) v->top()->showNormal();
    // Another window just shown takes the front when the window system maps it: that comes first,
    // so that this one keeps the front it is given now.
    const QPointer<WindowView> held(v);
    paintShownWindows();
    // (the events taken meanwhile may have closed it)
    if (held && view(w) == held && held->top()) {
        held->top()->raise();
        held->top()->activateWindow();
    }
    --activating_;
}

void QtUi::windowClosed(rt::ui::Window& w) { viewClosed(w); }

void QtUi::viewClosed(rt::ui::Window& w) {
    if (auto it = modal_.find(&w); it != modal_.end()) {
        it->second->done = true;
        it->second->loop.quit();
    }
    if (auto it = views_.find(&w); it != views_.end()) {
        WindowView* v = it->second;
        views_.erase(it);
        v->detach();
        if (QWidget* top = v->top()) {
            // The window that opened a modal one is on top and active again when it closes.
            const bool wasActive = QApplication::activeWindow() == top || !QApplication::activeWindow();
            QWidget* opener = top->parentWidget() ? top->parentWidget()->window() : nullptr;
            // Windows opened over this one stay open: they go over its opener.
            for (auto& [other, ov] : views_) {
                QWidget* ot = ov ? ov->top() : nullptr;
                if (ot && ot->parentWidget() == top) moveOver(ot, opener);
            }
            top->hide();
            // The window below it in the order of activation takes over: for a modal window or a
            // window opened over one, its opener.
            QWidget* next = nullptr;
            const auto order = rt::ui::activationOrder();
            for (auto it = order.rbegin(); it != order.rend() && !next; ++it)
                if (*it != &w)
                    if (QWidget* t = widgetOf(**it); t && t->isVisible()) next = t;
            if (!next && opener && opener->isVisible()) next = opener;
            if (wasActive && next) {
                ++activating_;
                next->raise();
                next->activateWindow();
                --activating_;
            }
            keepActive(wasActive ? next : QApplication::activeWindow());
        }
        v->deleteLater();
    }
    if (quitWhenLastClosed_) {
        QTimer::singleShot(0, qApp, [] {
            if (rt::ui::openWindows().empty()) QApplication::quit();
        });
    }
}

bool QtUi::screenshot(const rt::ui::Window& w, const std::string& pngPath) {
    QWidget* t = widgetOf(w);
    return t && gui::screenshot(t, pngPath);
}

}  // namespace gui
