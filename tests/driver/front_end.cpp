#include "tests/driver/front_end.h"

#include <stdlib.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpontaneKeyEvent>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionHeader>
#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>

#include "gui/dialogs.h"
#include "gui/dw_binding.h"
#include "gui/plain_text.h"
#include "gui/qtui.h"
#include "gui/stacking.h"
#include "gui/style.h"
#include "gui/window_view.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/dwcontrol.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/scripted_ui.h"
#include "tests/driver/drawn_text.h"
#include "tests/driver/driver_ui.h"

namespace drive {

namespace {

using rt::ui::Control;
using rt::ui::Window;

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

std::string s(const QString& t) { return t.toStdString(); }
QString q(const std::string& t) { return QString::fromStdString(t); }
// A box's text as a person reads it: without the zero-width spaces where it may wrap.
QString shownText(QString t) { return t.remove(QChar(0x200B)); }

// How long the driver waits for a box or a dialog to show, and for an unanswered one.
constexpr int kShowLimitMs = 5000;
constexpr int kUnansweredMs = 1500;

gui::BoxButtons boxButtons(rt::ui::Buttons b) {
    switch (b) {
        case rt::ui::Buttons::Ok:
            return gui::BoxButtons::Ok;
        case rt::ui::Buttons::OkCancel:
            return gui::BoxButtons::OkCancel;
        case rt::ui::Buttons::YesNo:
            return gui::BoxButtons::YesNo;
        case rt::ui::Buttons::YesNoCancel:
            return gui::BoxButtons::YesNoCancel;
        case rt::ui::Buttons::RetryCancel:
            return gui::BoxButtons::RetryCancel;
        case rt::ui::Buttons::AbortRetryIgnore:
            return gui::BoxButtons::AbortRetryIgnore;
    }
    return gui::BoxButtons::Ok;
}

std::string describe(QWidget* w) {
    if (!w) return "nothing";
    std::string name = s(w->objectName());
    std::string title = s(w->window()->windowTitle());
    return std::string(w->metaObject()->className()) + (name.empty() ? "" : " " + name) +
           " of the window \"" + title + "\"";
}

template <class T>
T* shownModal() {
    if (auto* m = qobject_cast<T*>(QApplication::activeModalWidget()); m && m->isVisible()) return m;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<T*>(w); m && m->isVisible() && m->isModal()) return m;
    return nullptr;
}

QAbstractButton* buttonLabelled(QWidget* in, const QString& label) {
    for (auto* b : in->findChildren<QAbstractButton*>())
        if (b->isVisible() && b->text().remove('&') == label) return b;
    return nullptr;
}

// The Ui of the front end, with the scenario answering what it shows.
class GuiUi : public gui::QtUi {
public:
    explicit GuiUi(DriverUi& scenario) : s_(scenario) {
        watchdog_.setInterval(100);
        QObject::connect(&watchdog_, &QTimer::timeout, this, [this] { watch(); });
        watchdog_.start();
    }

    int messageBox(const std::string& title, const std::string& text, rt::ui::Icon icon,
                   rt::ui::Buttons buttons, int defaultButton) override {
        ++raised_;
        const QStringList labels = gui::buttonLabels(boxButtons(buttons));
        whenShown([] { return shownModal<QMessageBox>(); },
                  [=, this](QWidget* w) {
                      auto* box = static_cast<QMessageBox*>(w);
                      box->setProperty("vorn_answered", true);
                      int answer = 0;
                      try {
                          // The texts as the box shows them.
                          answer = s_.messageBox(s(box->windowTitle()), s(shownText(box->text())), icon,
                                                 buttons, defaultButton);
                      } catch (...) {
                          keep(std::current_exception());
                      }
                      QAbstractButton* b = answer >= 1 && answer <= labels.size()
                                               ? buttonLabelled(box, labels[answer - 1])
                                               : nullptr;
                      if (!b && answer)
                          keep("the message box has no button \"" + s(labels[answer - 1]) + "\"");
                      if (!b) b = box->escapeButton() ? box->escapeButton() : box->defaultButton();
                      if (b) QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
                  },
                  "the message box \"" + text + "\"");
        return QtUi::messageBox(title, text, icon, buttons, defaultButton);
    }

    void runModal(rt::ui::Window& w) override {
        ++raised_;
        Window* win = &w;
        const long serial = w.serial();
        QTimer start;
        start.setSingleShot(true);
        QObject::connect(&start, &QTimer::timeout, this, [this, win, serial] {
            if (!rt::ui::isValid(win) || win->serial() != serial) return;
            try {
                // The scenario's steps for the window, on its view.
                s_.runModal(*win);
            } catch (...) {
                keep(std::current_exception());
            }
            if (rt::ui::isValid(win) && win->serial() == serial) viewClosed(*win);  // ends the run
        });
        start.start(0);
        QtUi::runModal(w);
    }

    std::optional<rt::ui::FileChoice> fileOpenDialog(const std::string& title, const std::string& ext,
                                                     const std::string& filter,
                                                     const std::string& folder) override {
        ++raised_;
        answerDialog(false, [=, this](const std::string& shownTitle) {
            return s_.fileOpenDialog(shownTitle, ext, filter, folder);
        });
        return QtUi::fileOpenDialog(title, ext, filter, folder);
    }
    std::optional<rt::ui::FileChoice> fileSaveDialog(const std::string& title, const std::string& ext,
                                                     const std::string& filter,
                                                     const std::string& folder) override {
        ++raised_;
        answerDialog(true, [=, this](const std::string& shownTitle) {
            return s_.fileSaveDialog(shownTitle, ext, filter, folder);
        });
        return QtUi::fileSaveDialog(title, ext, filter, folder);
    }
    std::optional<std::string> folderDialog(const std::string& title, const std::string& folder) override {
        ++raised_;
        answerDialog(false, [=, this](const std::string& shownTitle) -> std::optional<rt::ui::FileChoice> {
            auto d = s_.folderDialog(shownTitle, folder);
            if (!d) return std::nullopt;
            return rt::ui::FileChoice{*d, ""};
        });
        return QtUi::folderDialog(title, folder);
    }

    void yield() override {
        try {
            s_.yield();  // the steps a person takes meanwhile (at_yield)
        } catch (...) {
            keep(std::current_exception());
        }
        QtUi::yield();
    }
    void showModeless(rt::ui::Window& w) override {
        QtUi::showModeless(w);
        s_.showModeless(w);
    }
    void showProgress(const std::string& text, int done, int total) override {
        s_.showProgress(text, done, total);
        QtUi::showProgress(text, done, total);
    }
    void hideProgress() override {
        s_.hideProgress();
        QtUi::hideProgress();
    }
    void setPointer(rt::ui::Pointer p) override {
        s_.setPointer(p);
        QtUi::setPointer(p);
    }
    // No printer here: the pages are kept for the checks, as in the model mode (and with
    // --real-print also written through the program's print path).
    int print(const std::any& document, rt::ui::PrintTarget target, const std::string& file) override {
        return s_.print(document, target, file);
    }
    // The real print setup when the scenario announced its answer and prints for real: the
    // printer list set to the PDF file, the file's name typed, the dialog accepted.
    int printSetup() override {
        if (!s_.realPrint || !s_.printSetupNext()) return s_.printSetup();
        whenShown(
            [] {
                QDialog* d = shownModal<QDialog>();
                return d && d->objectName() == "printSetup" ? d : nullptr;
            },
            [this](QWidget* w) {
                auto* d = static_cast<QDialog*>(w);
                auto answer = answerOf<std::string>(d, [this] { return s_.takePrintSetup(); });
                if (!answer) return;
                auto* printers = d->findChild<QComboBox*>("printers");
                auto* name = d->findChild<QLineEdit*>("filename");
                if (!printers || !name) {
                    keep("the print setup dialog has no printer list or file name field");
                    d->reject();
                    return;
                }
                for (int i = 0; i < printers->count(); ++i)
                    if (printers->itemText(i).contains("PDF")) printers->setCurrentIndex(i);
                paste(name, *answer);
                accept(d, name, "the print setup dialog did not take " + *answer);
            },
            "the print setup dialog");
        return QtUi::printSetup();
    }
    // Nor a desktop to open documents with: kept for the checks.
    int openDocument(const std::string& path) override { return s_.openDocument(path); }

    // How many boxes, dialogs and modal windows were raised so far.
    int raised() const { return raised_; }

    void keep(std::exception_ptr e) { pending_.push_back(e); }
    void keep(const std::string& what) { keep(std::make_exception_ptr(std::runtime_error(what))); }
    void rethrow() {
        if (pending_.empty()) return;
        std::exception_ptr e = pending_.front();
        pending_.clear();
        std::rethrow_exception(e);
    }

private:
    // The scenario's answer for a dialog shown; nullopt when there is none (the dialog is then
    // cancelled as a person would: 取消, else closed) or when taking it failed.
    template <class T>
    std::optional<T> answerOf(QDialog* d, const std::function<std::optional<T>()>& take) {
        d->setProperty("vorn_answered", true);
        std::optional<T> answer;
        try {
            answer = take();
        } catch (...) {
            keep(std::current_exception());
            d->reject();
            return std::nullopt;
        }
        if (!answer) {
            if (auto* b = buttonLabelled(d, "取消"))
                QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
            else
                d->reject();
        }
        return answer;
    }

    // A dialog's field gets the text at once, as pasted.
    static void paste(QLineEdit* field, const std::string& text) {
        field->setFocus(Qt::MouseFocusReason);
        field->selectAll();
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, q(text), Qt::NoModifier);
    }

    // The dialog's accept button clicked (Enter in `field` when it has none that is enabled); a
    // dialog still shown then fails with `refused` and is closed.
    void accept(QDialog* d, QLineEdit* field, const std::string& refused) {
        auto* box = d->findChild<QDialogButtonBox*>();
        QAbstractButton* ok = box ? box->buttons().value(0) : nullptr;
        for (auto* b : box ? box->buttons() : QList<QAbstractButton*>())
            if (box->buttonRole(b) == QDialogButtonBox::AcceptRole) ok = b;
        if (ok && ok->isEnabled())
            QTest::mouseClick(ok, Qt::LeftButton, {}, ok->rect().center());
        else
            QTest::keyClick(field, Qt::Key_Return);
        if (d->isVisible()) {
            keep(refused);
            d->reject();
        }
    }

    // Runs `act` on the widget `find` gives once it shows (from the event loop, also the nested
    // one of a modal run), looking every few milliseconds for a bounded time.
    void whenShown(std::function<QWidget*()> find, std::function<void(QWidget*)> act, std::string what,
                   int waited = 0) {
        QTimer::singleShot(waited ? 5 : 0, this, [=, this] {
            if (QWidget* w = find()) return act(w);
            if (waited >= kShowLimitMs) return keep(what + " never showed");
            whenShown(find, act, what, waited + 5);
        });
    }

    void answerDialog(bool save,
                      std::function<std::optional<rt::ui::FileChoice>(const std::string&)> answerFor) {
        whenShown([] { return shownModal<QFileDialog>(); },
                  [=, this](QWidget* w) {
                      auto* d = static_cast<QFileDialog*>(w);
                      auto answer = answerOf<rt::ui::FileChoice>(
                          d, [&answerFor, d] { return answerFor(s(d->windowTitle())); });
                      if (!answer) return;
                      auto* name = d->findChild<QLineEdit*>("fileNameEdit");
                      if (!name) {
                          keep("the file dialog has no file name field");
                          d->reject();
                          return;
                      }
                      // The whole path at once, as pasted: typed key by key, the dialog would
                      // follow the folders and complete the names.
                      paste(name, answer->path);
                      const bool replaces = save && std::filesystem::exists(answer->path);
                      if (replaces) {
                          // The dialog asks whether to replace the file: yes.
                          whenShown(
                              [d] {
                                  for (auto* m : d->findChildren<QMessageBox*>())
                                      if (m->isVisible()) return static_cast<QWidget*>(m);
                                  return static_cast<QWidget*>(nullptr);
                              },
                              [](QWidget* m) {
                                  m->setProperty("vorn_answered", true);
                                  if (auto* yes = static_cast<QMessageBox*>(m)->button(QMessageBox::Yes))
                                      QTest::mouseClick(yes, Qt::LeftButton, {}, yes->rect().center());
                              },
                              "the question whether to replace " + answer->path);
                      }
                      accept(d, name,
                             "the dialog \"" + s(d->windowTitle()) + "\" did not take " + answer->path);
                  },
                  std::string(save ? "the file-save dialog" : "the file dialog"));
    }

    // The top-level of a window's view: named by its class (a dialog is its own canvas).
    static bool isWindowView(QWidget* w) {
        QString name = w->objectName();
        if (name.endsWith("_canvas")) name.chop(7);
        return rt::ui::isRegistered(s(name));
    }

    // A dialog nobody answers (not announced, not shown through the Ui) fails the step and is
    // closed, so that nothing hangs.
    void watch() {
        QWidget* m = QApplication::activeModalWidget();
        if (!m || qobject_cast<QProgressDialog*>(m) || m->property("vorn_answered").toBool() ||
            isWindowView(m)) {
            seen_ = nullptr;
            return;
        }
        if (m != seen_) {
            seen_ = m;
            since_.start();
            return;
        }
        if (since_.elapsed() < kUnansweredMs) return;  // own time: a box left unanswered
        std::string what = std::string(m->metaObject()->className()) + " " + s(m->objectName()) + " \"" +
                           s(m->windowTitle()) + "\"";
        if (auto* box = qobject_cast<QMessageBox*>(m)) what += ": \"" + s(shownText(box->text())) + "\"";
        keep("a window came that the scenario did not announce: " + what);
        m->setProperty("vorn_answered", true);
        seen_ = nullptr;
        if (auto* box = qobject_cast<QMessageBox*>(m)) {
            QAbstractButton* b = box->escapeButton() ? box->escapeButton() : box->defaultButton();
            if (!b && !box->buttons().isEmpty()) b = box->buttons().front();
            if (b) return b->click();
        }
        if (auto* d = qobject_cast<QDialog*>(m)) return d->reject();
        m->hide();
    }

    DriverUi& s_;
    int raised_ = 0;
    std::vector<std::exception_ptr> pending_;
    QTimer watchdog_;
    QPointer<QWidget> seen_;
    QElapsedTimer since_;
};

}  // namespace

namespace {

// What the window system told of the top-level windows lately (shown, hidden, on the screen,
// activated), for a failure to say how the screen came to be as it is.
class ScreenTrail : public QObject {
public:
    ScreenTrail() {
        clock_.start();
        qApp->installEventFilter(this);
    }
    ~ScreenTrail() override {
        if (qApp) qApp->removeEventFilter(this);
    }
    void note(const std::string& what) {
        ++count_;
        if (lines_.size() == 40) lines_.erase(lines_.begin());
        lines_.push_back(std::to_string(clock_.elapsed()) + " ms " + what);  // own time
    }
    // How many things were told so far.
    long count() const { return count_; }
    std::string text() const {
        std::string out;
        for (const std::string& l : lines_) out += "\n      " + l;
        return out;
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        const QEvent::Type t = e->type();
        if (auto* w = qobject_cast<QWidget*>(o); w && w->isWindow() && w->windowType() != Qt::ToolTip) {
            if (t == QEvent::Show || t == QEvent::Hide || t == QEvent::WindowActivate ||
                t == QEvent::WindowDeactivate)
                note(std::string(t == QEvent::Show             ? "shown "
                                 : t == QEvent::Hide           ? "hidden "
                                 : t == QEvent::WindowActivate ? "activated "
                                                               : "deactivated ") +
                     name(w));
        } else if (auto* win = qobject_cast<QWindow*>(o); win && t == QEvent::Expose && win->isTopLevel()) {
            const bool exposed = win->isExposed();
            if (exposed != win->property("vorn_trail_exposed").toBool()) {
                win->setProperty("vorn_trail_exposed", exposed);
                QWidget* w = QWidget::find(win->winId());
                note(std::string(exposed ? "on the screen " : "off the screen ") +
                     (w ? name(w) : s(win->title())));
            }
        }
        return false;
    }

private:
    static std::string name(QWidget* w) {
        QString n = w->objectName();
        if (n.endsWith("_canvas")) n.chop(7);
        if (rt::ui::isRegistered(s(n))) return s(n);
        return std::string(w->metaObject()->className()) + " \"" + s(w->windowTitle()) + "\"";
    }
    QElapsedTimer clock_;  // own time: when things were told
    long count_ = 0;
    std::vector<std::string> lines_;
};

// A round trip through the window manager: a request it answers (the frame extents of a window
// of the driver's own that is never shown) goes after everything the program asked of the
// window system, and once its answer is there, the window manager has done all that came
// before, and what it did is on its way to the program. Without a window manager that answers
// such requests, a round trip to the X server.
class WindowManagerTrip {
public:
    WindowManagerTrip() {
        auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        c_ = x11 ? x11->connection() : nullptr;
        if (!c_) return;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        root_ = screen->root;
        request_ = atom("_NET_REQUEST_FRAME_EXTENTS");
        extents_ = atom("_NET_FRAME_EXTENTS");
        const xcb_atom_t supported = atom("_NET_SUPPORTED");
        auto* r = xcb_get_property_reply(
            c_, xcb_get_property(c_, 0, root_, supported, XCB_ATOM_ATOM, 0, 4096), nullptr);
        if (r) {
            const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(r));
            const int n = xcb_get_property_value_length(r) / 4;
            for (int i = 0; i < n && !answers_; ++i) answers_ = atoms[i] == request_;
            free(r);
        }
        if (!answers_) return;
        probe_ = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, probe_, root_, -100, -100, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    }
    ~WindowManagerTrip() {
        if (probe_) xcb_destroy_window(c_, probe_);
        if (c_) xcb_flush(c_);
    }

    // Asks, then takes events while the answer is awaited, `within` milliseconds at most (the
    // window manager may be stopped); false when it did not come.
    bool go(const std::function<bool()>& within) {
        if (!c_) return true;
        if (!answers_) {
            free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
            return true;
        }
        xcb_delete_property(c_, probe_, extents_);
        xcb_client_message_event_t ev{};
        ev.response_type = XCB_CLIENT_MESSAGE;
        ev.format = 32;
        ev.window = probe_;
        ev.type = request_;
        xcb_send_event(c_, 0, root_,
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&ev));
        xcb_flush(c_);
        while (within()) {
            auto* r = xcb_get_property_reply(
                c_, xcb_get_property(c_, 0, probe_, extents_, XCB_ATOM_CARDINAL, 0, 4), nullptr);
            const bool answered = r && xcb_get_property_value_length(r) > 0;
            free(r);
            if (answered) return true;
            QApplication::processEvents(QEventLoop::AllEvents, 5);  // own time: a turn of the one wait
        }
        return false;
    }

private:
    xcb_atom_t atom(const char* name) {
        auto* r = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, static_cast<uint16_t>(strlen(name)), name),
                                        nullptr);
        const xcb_atom_t a = r ? r->atom : XCB_ATOM_NONE;
        free(r);
        return a;
    }
    xcb_connection_t* c_ = nullptr;
    xcb_window_t root_ = 0, probe_ = 0;
    xcb_atom_t request_ = XCB_ATOM_NONE, extents_ = XCB_ATOM_NONE;
    bool answers_ = false;
};

bool onDisplay() { return !QGuiApplication::platformName().startsWith("offscreen"); }

}  // namespace

struct FrontEnd::Impl {
    explicit Impl(DriverUi& scenario) : ui(scenario) { gui::trackStacking(); }
    GuiUi ui;
    ScreenTrail trail;
    WindowManagerTrip windowManager;
    QPointer<QWidget> pressed;  // where the button went down
    int raisedAtPress = 0;      // ui.raised() then

    QWidget* widget(Control& c) {
        QWidget* w = ui.widgetFor(c);
        if (!w) fail(c.name() + " has no widget on the screen");
        return w;
    }

    // Lets the events due run: zero-delay timers, activations, what a pause lets happen.
    void pause() {
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }

    // The one wait of the driver: until `done`, the events taken meanwhile (on a display each
    // turn a round trip through the window manager), for kShowLimitMs at most; what a person
    // waits for is what the screen shows, never a fixed time.
    bool waitUntil(const std::function<bool()>& done) {
        QElapsedTimer t;
        t.start();
        auto within = [&t] { return t.elapsed() < kShowLimitMs; };
        for (;;) {
            if (done()) return true;
            if (!within()) return false;
            if (onDisplay())
                windowManager.go(within);
            else
                QTest::qWait(5);
            pause();
        }
    }

    // The screen as a person waits for it before acting: the window system has done all it was
    // asked (a round trip through the window manager brings nothing new, twice in a row), every
    // window shown is on the screen, and the active window is one that is shown.
    void steady() {
        if (!onDisplay()) return pause();
        long told = -1;
        int calm = 0;
        waitUntil([&] {
            const long now = trail.count();
            QWidget* a = QApplication::activeWindow();
            const bool still = now == told && everyWindowOnScreen() && (!a || a->isVisible());
            told = now;
            calm = still ? calm + 1 : 0;
            return calm >= 2;
        });
    }
    static bool everyWindowOnScreen() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && !w->isMinimized() && w->windowType() != Qt::ToolTip &&
                w->windowType() != Qt::Popup && !(w->windowHandle() && w->windowHandle()->isExposed()))
                return false;
        return true;
    }

    // The window of `w` as the one a person works in: it is brought to the front as a click on
    // it would.
    void activate(QWidget* w) {
        QWidget* top = w->window();
        if (QApplication::activeWindow() == top || QApplication::activePopupWidget()) return;
        trail.note("the driver activates " + describe(top));
        top->activateWindow();
        // (a modal window elsewhere keeps it from being active)
        waitUntil([top] {
            QWidget* m = QApplication::activeModalWidget();
            return QApplication::activeWindow() == top || (m && m != top);
        });
    }

    // Before the first event on a window a person sees it: on the screen, active, showing what
    // its pending refresh brings.
    void firstLook(QWidget* w) {
        QWidget* top = w->window();
        if (top->property("vorn_seen").toBool() || top->windowType() == Qt::Popup) return;
        waitUntil([top] { return top->windowHandle() && top->windowHandle()->isExposed(); });
        steady();
        top->setProperty("vorn_seen", true);
    }
    // Before a key a person waits until a box is answered and the window `top` has the keyboard
    // again.
    void keyboardBack(QWidget* top) {
        steady();
        waitUntil([top] {
            QWidget* m = QApplication::activeModalWidget();
            return (!m || m == top) && QApplication::focusWidget() &&
                   (QApplication::activeWindow() == top || QApplication::activePopupWidget());
        });
    }

    // The point `local` of `w` where a person reaches it; fails when a person could not.
    QPoint reach(QWidget* w, QPoint local, const std::string& what) {
        if (!w->isVisible()) fail(what + " is not shown on the screen");
        if (!w->isEnabled()) fail(what + " is disabled on the screen");
        if (QWidget* m = QApplication::activeModalWidget()) {
            bool inside = false;
            for (QWidget* t = w->window(); t && !inside;
                 t = t->parentWidget() ? t->parentWidget()->window() : nullptr)
                inside = t == m;
            if (!inside) fail(what + " lies behind the modal window \"" + s(m->windowTitle()) + "\"");
        }
        firstLook(w);
        steady();
        QPoint g = w->mapToGlobal(local);
        QWidget* at = gui::widgetAt(g);
        // On a display with a window manager, a window just shown is mapped and placed a little
        // later.
        if (onDisplay())
            waitUntil([&] {
                g = w->mapToGlobal(local);
                at = gui::widgetAt(g);
                return at && (at == w || w->isAncestorOf(at));
            });
        if (!at) fail(what + " lies off the screen");
        if (at != w && !w->isAncestorOf(at)) fail(what + " is covered by the " + describe(at));
        return g;
    }

    void press(QPoint g, Qt::KeyboardModifiers mods = {}) {
        QWidget* at = gui::widgetAt(g);
        // On a display a box just gone leaves the point to the window behind it a little later.
        if (!at && onDisplay()) waitUntil([&] { return (at = gui::widgetAt(g)) != nullptr; });
        if (!at) fail("nothing is on the screen there");
        activate(at);
        pressed = at;
        raisedAtPress = ui.raised();
        QTest::mousePress(at, Qt::LeftButton, mods, at->mapFromGlobal(g));
    }
    void release(QPoint g, Qt::KeyboardModifiers mods = {}) {
        // A box or window the press raised took the pointer: the button-up reaches nothing
        // behind it (its own click was answered on it).
        const bool taken = pressed && ui.raised() != raisedAtPress;
        QWidget* to = pressed ? pressed.data() : gui::widgetAt(g);
        pressed = nullptr;
        if (to && !taken) QTest::mouseRelease(to, Qt::LeftButton, mods, to->mapFromGlobal(g));
    }
    void clickAt(QPoint g, Qt::KeyboardModifiers mods = {}) {
        press(g, mods);
        release(g, mods);
    }
    // Two clicks in quick succession: the second one lands on what the first one left there.
    void doubleClickAt(QPoint g) {
        clickAt(g);
        pause();
        QWidget* at = gui::widgetAt(g);
        if (!at) return;
        pressed = at;
        QTest::mouseDClick(at, Qt::LeftButton, {}, at->mapFromGlobal(g));
        release(g);
    }
    void move(QPoint g) {
        QWidget* to = pressed ? pressed.data() : gui::widgetAt(g);
        if (!to) return;
        QMouseEvent e(QEvent::MouseMove, QPointF(to->mapFromGlobal(g)), QPointF(g),
                      pressed ? Qt::NoButton : Qt::NoButton, pressed ? Qt::LeftButton : Qt::NoButton, {});
        QApplication::sendEvent(to, &e);
    }

    // What has the keyboard, once something has it again (the window system's late news of a
    // window gone can take it away a moment, and the program gives it back).
    QWidget* focus() {
        waitUntil([] { return QApplication::focusWidget() != nullptr; });
        QWidget* f = QApplication::focusWidget();
        if (!f) fail("nothing has the keyboard focus; lately:" + trail.text());
        return f;
    }
    void keyTo(Qt::Key k, Qt::KeyboardModifiers mods = {}) { QTest::keyClick(focus(), k, mods); }
    // Each character to whatever has the focus then, as a keyboard (or an input method) sends it.
    void typeText(const QString& text) {
        QWidget* top = focus()->window();
        for (int i = 0; i < text.size(); ++i) {
            // A whole character: one outside the basic plane is two UTF-16 units in one key.
            const int n =
                text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
            const QString ch = text.mid(i, n);
            i += n - 1;
            keyboardBack(top);
            QWidget* f = focus();
            Qt::Key k = Qt::Key_unknown;
            if (n == 1 && ch[0].unicode() < 128 && ch[0].isPrint())
                k = QTest::asciiToKey(static_cast<char>(ch[0].unicode()));
            QTest::sendKeyEvent(QTest::Click, f, k, ch, Qt::NoModifier);
        }
    }
    // Replaces what the focused field holds with `text`, as selecting all and typing does.
    void replaceText(const std::string& text) {
        QWidget* f = focus();
        auto* cb = qobject_cast<QComboBox*>(f);
        if (qobject_cast<QLineEdit*>(f) || qobject_cast<QPlainTextEdit*>(f) || (cb && cb->isEditable())) {
            keyTo(Qt::Key_A, Qt::ControlModifier);
            if (text.empty()) keyTo(Qt::Key_Delete);
        }
        typeText(q(text));
    }

    // Opens a drop-down and clicks its item `row` (0-based).
    void chooseInCombo(QComboBox* box, int row, const std::string& what) {
        QPointer<QComboBox> cb(box);
        if (row < 0 || row >= cb->count()) fail(what + " has no such item");
        auto open = [&] { return cb && cb->view() && cb->view()->isVisible(); };
        if (!open()) {
            // An editable drop-down opens by its arrow: a click on its text goes into the text.
            QPoint at = cb->rect().center();
            if (cb->isEditable()) {
                QStyleOptionComboBox opt;
                opt.initFrom(cb);
                opt.editable = true;
                opt.subControls = QStyle::SC_All;
                const QRect arrow =
                    cb->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxArrow, cb);
                at = arrow.isEmpty() ? QPoint(cb->width() - 6, cb->height() / 2) : arrow.center();
            }
            clickAt(reach(cb, at, what));
            pause();
        }
        if (!open()) fail("the list of " + what + " did not open");
        QAbstractItemView* view = cb->view();
        QModelIndex idx = cb->model()->index(row, cb->modelColumn(), cb->rootModelIndex());
        // A point of the item inside the list's visible part. The list lays itself out anew after
        // scrolling (its scroll arrows come and go), so the point is taken once the item stays
        // there while the pointer rests on it.
        QPoint at;
        for (int tries = 0;; ++tries) {
            view->scrollTo(idx);
            pause();
            const QRect r = view->visualRect(idx).intersected(view->viewport()->rect());
            if (r.isEmpty()) fail("the item of " + what + " cannot be scrolled into view");
            at =
                view->viewport()->mapToGlobal(QPoint(r.left() + std::min(12, r.width() / 2), r.center().y()));
            // The pointer moves onto the item and rests there a moment, then clicks it.
            move(at);
            QTest::qWait(QApplication::doubleClickInterval() + 10);  // own time: the pointer rests
            if (!open()) fail("the list of " + what + " closed before its item was clicked");
            if (gui::widgetAt(at) == view->viewport() &&
                view->indexAt(view->viewport()->mapFromGlobal(at)) == idx)
                break;
            if (tries == 3) fail("the item of " + what + " does not stay under the pointer");
        }
        clickAt(at);
        pause();
        if (open()) fail("the list of " + what + " stayed open after its item was clicked");
    }

    QTableView* table(rt::ui::DataWindowControl& dw) { return widget(dw)->findChild<QTableView*>(); }
    QModelIndex cellIndex(QTableView* t, rt::ui::DataWindowControl& dw, long row, int col) {
        auto* m = dynamic_cast<gui::DwTableModel*>(t->model());
        if (!m) fail(dw.name() + " shows no rows");
        int vc = col > 0 ? m->viewColumn(col) : -1;
        if (vc < 0) vc = m->viewColumn(dw.getColumn());
        if (vc < 0) {
            if (col > 0) fail("column " + dw.columnName(col) + " of " + dw.name() + " is not shown");
            vc = 0;
        }
        for (int i = vc; t->isColumnHidden(i) && i + 1 < m->columnCount(); ++i) vc = i + 1;
        return m->index(static_cast<int>(row - 1), vc);
    }
    // The centre of a cell as the person scrolls it into view.
    QPoint cellPoint(rt::ui::DataWindowControl& dw, long row, int col, QTableView*& t) {
        t = table(dw);
        if (!t) fail(dw.name() + " is not a table on the screen");
        QModelIndex idx = cellIndex(t, dw, row, col);
        t->scrollTo(idx);
        QRect r = t->visualRect(idx);
        // A wide cell: a point in its visible part.
        QRect shown = r.intersected(t->viewport()->rect());
        if (shown.isEmpty())
            fail("row " + std::to_string(row) + " of " + dw.name() + " cannot be scrolled into view");
        QPoint p(std::min(shown.left() + 12, shown.center().x()), shown.center().y());
        return reach(t->viewport(), p, dw.name() + " row " + std::to_string(row));
    }
    QWidget* field(rt::ui::DataWindowControl& dw, int col) {
        QWidget* box = widget(dw);
        const std::string name = dw.columnName(col);
        for (QWidget* f : box->findChildren<QWidget*>(q(name)))
            if (f->isVisibleTo(box)) {
                // A field below the fold: the form is scrolled to it, as a person would.
                for (QWidget* p = f->parentWidget(); p && p != box; p = p->parentWidget())
                    if (auto* area = qobject_cast<QScrollArea*>(p)) area->ensureWidgetVisible(f);
                return f;
            }
        fail("column " + name + " of " + dw.name() + " is not shown");
    }
};

FrontEnd::FrontEnd(DriverUi& scenario) : d_(std::make_unique<Impl>(scenario)) {}
FrontEnd::~FrontEnd() = default;

rt::ui::Ui& FrontEnd::ui() { return d_->ui; }

void FrontEnd::settle() {
    d_->pause();
    d_->ui.rethrow();
}

void FrontEnd::look() {
    // A window shown is mapped a little later on a display, and its activation comes with that:
    // a window brought forward before then would go under it.
    d_->waitUntil(Impl::everyWindowOnScreen);
    d_->steady();
    settle();
}

void FrontEnd::windowsGone() {
    d_->pause();
    release();
}

void FrontEnd::release() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

void FrontEnd::click(Control& c) {
    QWidget* w = d_->widget(c);
    QPoint at = w->rect().center();
    // A check box or radio button takes the click on its box and caption, at the left.
    if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w))
        at = QPoint(std::min(8, at.x()), at.y());
    d_->clickAt(d_->reach(w, at, c.name()));
    settle();
}

QPoint FrontEnd::freePoint(Window& w) {
    QWidget* top = d_->ui.widgetOf(w);
    gui::WindowView* v = d_->ui.view(w);
    if (!top || !top->isVisible() || !v) fail("the window " + w.className() + " is not shown on the screen");
    d_->firstLook(top);
    QWidget* canvas = v->canvas();
    const QRect shown = canvas->visibleRegion().boundingRect();
    QPoint g(-1, -1);
    for (int y = shown.bottom() - 4; y > shown.top() && g.x() < 0; y -= 9)
        for (int x = shown.right() - 4; x > shown.left() && g.x() < 0; x -= 9)
            if (gui::widgetAt(canvas->mapToGlobal(QPoint(x, y))) == canvas)
                g = canvas->mapToGlobal(QPoint(x, y));
    if (g.x() < 0) fail("no free part of the window " + w.className() + " is in sight");
    return g;
}

void FrontEnd::click(Window& w) {
    const QPoint g = freePoint(w);
    // The window manager brings a window clicked to the front.
    d_->ui.widgetOf(w)->raise();
    d_->clickAt(g);
    settle();
}

std::string FrontEnd::screenPoint(Window& w, Control* c, long row, int col) {
    QPoint g;
    if (auto* dw = dynamic_cast<rt::ui::DataWindowControl*>(c); dw && row > 0) {
        QTableView* t = nullptr;
        g = d_->cellPoint(*dw, row, col > 0 ? col : dw->getColumn(), t);
    } else if (c) {
        QWidget* wd = d_->widget(*c);
        if (!wd->isVisible()) fail(c->name() + " is not shown");
        g = wd->mapToGlobal(wd->rect().center());
    } else {
        g = freePoint(w);
    }
    // in the display's own pixels
    QScreen* scr = QGuiApplication::primaryScreen();
    const double dpr = scr ? scr->devicePixelRatio() : 1.0;
    return std::to_string(static_cast<int>(g.x() * dpr)) + " " +
           std::to_string(static_cast<int>(g.y() * dpr));
}

void FrontEnd::shell(const std::string& command, int waitMs, const std::optional<std::string>& clipboard) {
    settle();
    if (clipboard) QApplication::clipboard()->setText(q(*clipboard));
    if (QGuiApplication::platformName().startsWith("offscreen"))
        fail("a command of the display needs a display");
    // The program goes on taking events while the command runs, as it does while a person acts.
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start("/bin/sh", {"-c", q(command)});
    if (!p.waitForStarted(5000)) fail("the command \"" + command + "\" did not start");
    QElapsedTimer t;
    t.start();
    // own time: the command's run, 30 s at most
    while (p.state() != QProcess::NotRunning && t.elapsed() < 30000) QTest::qWait(10);
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished(1000);
        fail("the command \"" + command + "\" did not end within 30 s");
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        fail("the command \"" + command + "\" ended with " + std::to_string(p.exitCode()));
    // What the command did reaches the program as the window system tells it.
    t.restart();
    while (t.elapsed() < waitMs) QTest::qWait(20);  // own time: the scenario's wait
    settle();
}

void FrontEnd::doubleClick(Control& c) {
    QWidget* w = d_->widget(c);
    d_->doubleClickAt(d_->reach(w, w->rect().center(), c.name()));
    settle();
}

void FrontEnd::doubleClickCell(rt::ui::DataWindowControl& dw, long row, int col) {
    if (dw.definition().style == rt::dw::Style::Freeform) {
        QWidget* f = d_->field(dw, col > 0 ? col : dw.getColumn());
        d_->doubleClickAt(d_->reach(f, f->rect().center(), dw.name()));
    } else {
        QTableView* t = nullptr;
        d_->doubleClickAt(d_->cellPoint(dw, row, col, t));
    }
    settle();
}

void FrontEnd::type(Control& c, const std::string& text, bool leave) {
    QWidget* w = d_->widget(c);
    QWidget* into = w;
    if (auto* cb = qobject_cast<QComboBox*>(w); cb && cb->lineEdit()) into = cb->lineEdit();
    d_->clickAt(d_->reach(into, into->rect().center(), c.name()));
    d_->pause();
    QWidget* f = d_->focus();
    if (f != w && !w->isAncestorOf(f))
        fail(c.name() + " did not take the keyboard focus (the " + describe(f) + " has it)");
    d_->replaceText(text);
    // Leaving the field, as Tab does.
    if (leave && !qobject_cast<QComboBox*>(w)) {
        d_->keyboardBack(w->window());
        d_->keyTo(Qt::Key_Tab);
    }
    settle();
}

namespace {

// Whether Tab from this cell goes on to the next row: no column after it in the tab order and
// a row below. The edit of such a cell ends with the person's next action elsewhere.
bool tabLeavesRow(rt::ui::DataWindowControl& dw, long row, int col) {
    if (row >= dw.rowCount()) return false;
    const auto& cols = dw.definition().columns;
    const int own = cols[static_cast<std::size_t>(col - 1)].tabOrder;
    for (const auto& c : cols)
        if (c.visible && c.tabOrder > own) return false;
    return true;
}

// Whether the keyboard focus is still in `box`. An item chosen from a list can have sent it on
// (the program gave it to another control): the choice was taken, and no Tab is left to press.
bool holdsFocus(QWidget* box) {
    QWidget* f = QApplication::focusWidget();
    return f && (f == box || box->isAncestorOf(f));
}

// The item of a drop-down with the code or the name `text`, or -1.
int itemOf(QComboBox* cb, const std::string& text) {
    const int i = cb->findData(q(text));
    return i >= 0 ? i : cb->findText(q(text));
}

}  // namespace

void FrontEnd::typeCell(rt::ui::DataWindowControl& dw, long row, int col, const std::string& text,
                        bool leave) {
    QWidget* box = d_->widget(dw);
    const std::string what = dw.name() + " row " + std::to_string(row) + ", column " + dw.columnName(col);
    // A check box: ticked or cleared by a click on it as the typed value says.
    const auto& edit = dw.definition().columns[static_cast<std::size_t>(col - 1)].edit;
    if (dw.definition().style == rt::dw::Style::Freeform) {
        QWidget* f = d_->field(dw, col);
        if (auto* b = qobject_cast<QCheckBox*>(f)) {
            if (b->isChecked() != (text == edit.on))
                d_->clickAt(d_->reach(b, QPoint(std::min(8, b->width() / 2), b->height() / 2), what));
            return settle();
        }
        if (auto* cb = qobject_cast<QComboBox*>(f); cb && (!cb->isEditable() || itemOf(cb, text) >= 0)) {
            // A drop-down field: its list opens and the item with the typed code or name is clicked
            // (an editable one takes typing only for a text its list does not offer).
            const int item = itemOf(cb, text);
            if (item < 0) fail(what + " offers no item \"" + text + "\"");
            d_->chooseInCombo(cb, item, what);
            if (leave && !tabLeavesRow(dw, row, col) && holdsFocus(box)) d_->keyTo(Qt::Key_Tab);
            return settle();
        }
        if (auto* cb = qobject_cast<QComboBox*>(f); cb && cb->lineEdit()) f = cb->lineEdit();
        d_->clickAt(d_->reach(f, f->rect().center(), what));
    } else {
        QTableView* t = nullptr;
        const QPoint at = d_->cellPoint(dw, row, col, t);
        if (edit.kind == rt::dw::EditStyle::CheckBox) {
            const QModelIndex idx = d_->cellIndex(t, dw, row, col);
            if ((idx.data(Qt::CheckStateRole).toInt() == Qt::Checked) != (text == edit.on)) d_->clickAt(at);
            return settle();
        }
        d_->clickAt(at);
    }
    d_->pause();
    QWidget* f = d_->focus();
    // The click landed on a drop-down editor open there: its list opened.
    for (QWidget* p = f; p; p = p->parentWidget())
        if (auto* cb = qobject_cast<QComboBox*>(p); cb && p != f && box->isAncestorOf(cb)) f = cb;
    if (f != box && !box->isAncestorOf(f))
        fail(what + " did not take the keyboard focus (the " + describe(f) + " has it)");
    if (auto* cb = qobject_cast<QComboBox*>(f); cb && (!cb->isEditable() || itemOf(cb, text) >= 0)) {
        // A drop-down: the item whose code or name was typed is chosen from its list.
        const int item = itemOf(cb, text);
        if (item < 0) fail(what + " offers no item \"" + text + "\"");
        d_->chooseInCombo(cb, item, what);
    } else {
        d_->replaceText(text);
    }
    if (leave && !tabLeavesRow(dw, row, col)) {
        d_->keyboardBack(box->window());
        if (holdsFocus(box)) d_->keyTo(Qt::Key_Tab);
    }
    settle();
}

void FrontEnd::choose(rt::ui::DropDownListBox& ddlb, int index) {
    auto* cb = qobject_cast<QComboBox*>(d_->widget(ddlb));
    if (!cb) fail(ddlb.name() + " is no drop-down on the screen");
    d_->chooseInCombo(cb, index - 1, ddlb.name());
    settle();
}

void FrontEnd::chooseItems(rt::ui::ListBox& lb, const std::vector<int>& items) {
    auto* l = qobject_cast<QListWidget*>(d_->widget(lb));
    if (!l) fail(lb.name() + " is no list on the screen");
    for (int i : items) {
        QListWidgetItem* it = l->item(i - 1);
        if (!it) fail(lb.name() + " shows no item " + std::to_string(i));
        if (it->isSelected()) continue;
        l->scrollToItem(it);
        d_->clickAt(d_->reach(l->viewport(), l->visualItemRect(it).center(), lb.name()));
        settle();
    }
}

void FrontEnd::clickRow(rt::ui::DataWindowControl& dw, long row, int col, bool shift) {
    if (dw.definition().style == rt::dw::Style::Freeform) {
        // The form shows one row: its field is clicked.
        if (row != std::max(1L, dw.getRow())) fail(dw.name() + " does not show row " + std::to_string(row));
        QWidget* f = d_->field(dw, col > 0 ? col : dw.getColumn());
        QPoint at = f->rect().center();
        if (qobject_cast<QCheckBox*>(f)) at = QPoint(std::min(8, at.x()), at.y());
        d_->clickAt(d_->reach(f, at, dw.name()));
        return settle();
    }
    QTableView* t = nullptr;
    QPoint g = d_->cellPoint(dw, row, col, t);
    Qt::KeyboardModifiers mods = shift ? Qt::ShiftModifier : Qt::NoModifier;
    if (shift) QTest::keyPress(QApplication::focusWidget() ? QApplication::focusWidget() : t, Qt::Key_Shift);
    d_->clickAt(g, mods);
    if (shift)
        QTest::keyRelease(QApplication::focusWidget() ? QApplication::focusWidget() : t, Qt::Key_Shift);
    settle();
}

void FrontEnd::choosePage(rt::ui::Tab& tab, int index) {
    QWidget* w = d_->widget(tab);
    QTabBar* bar = w->findChild<QTabBar*>();
    if (!bar || index < 1 || index > bar->count() || !bar->isTabVisible(index - 1))
        fail("page " + std::to_string(index) + " of " + tab.name() + " is not shown");
    if (!bar->isTabEnabled(index - 1))
        fail("page " + std::to_string(index) + " of " + tab.name() + " is disabled");
    d_->clickAt(d_->reach(bar, bar->tabRect(index - 1).center(), tab.name()));
    settle();
}

void FrontEnd::chooseTreeItem(rt::ui::TreeView& tv, const std::vector<std::string>& labels) {
    auto* t = qobject_cast<QTreeWidget*>(d_->widget(tv));
    if (!t) fail(tv.name() + " is no tree on the screen");
    // The item of the first `n` labels, found anew (expanding rebuilds the tree).
    auto find = [&](std::size_t n) -> QTreeWidgetItem* {
        QTreeWidgetItem* at = nullptr;
        for (std::size_t i = 0; i < n; ++i) {
            QTreeWidgetItem* next = nullptr;
            int count = at ? at->childCount() : t->topLevelItemCount();
            for (int k = 0; k < count && !next; ++k) {
                QTreeWidgetItem* c = at ? at->child(k) : t->topLevelItem(k);
                if (c->text(0) == q(labels[i])) next = c;
            }
            if (!next) {
                std::string path;
                for (std::size_t j = 0; j <= i; ++j) path += (j ? "/" : "") + labels[j];
                fail(tv.name() + " shows no item " + path);
            }
            at = next;
        }
        return at;
    };
    for (std::size_t n = 1; n < labels.size(); ++n) {
        QTreeWidgetItem* it = find(n);
        if (it->isExpanded()) continue;
        t->scrollToItem(it);
        QRect r = t->visualItemRect(it);
        // The expand mark left of the item.
        QPoint mark(r.left() - t->indentation() / 2, r.center().y());
        d_->clickAt(d_->reach(t->viewport(), mark, tv.name()));
        settle();
        if (!find(n)->isExpanded()) fail("the item " + labels[n - 1] + " of " + tv.name() + " did not open");
    }
    QTreeWidgetItem* it = find(labels.size());
    t->scrollToItem(it);
    d_->clickAt(d_->reach(t->viewport(), t->visualItemRect(it).center(), tv.name()));
    settle();
}

void FrontEnd::drag(rt::ui::DataWindowControl& from, long row, int col, Control& to) {
    QTableView* t = nullptr;
    QPoint g = d_->cellPoint(from, row, col, t);
    QWidget* target = d_->widget(to);
    d_->press(g);
    d_->pause();
    QPoint end = target->mapToGlobal(target->rect().center());
    d_->move(g + QPoint(8, 8));
    d_->move((g + end) / 2);
    d_->move(end);
    d_->pause();
    if (!Control::draggedObject()) {
        d_->release(g);
        fail(from.name() + " began no drag");
    }
    QWidget* at = gui::widgetAt(end);
    if (!at || (at != target && !target->isAncestorOf(at))) {
        d_->release(end);
        fail(to.name() + " is covered by the " + describe(at));
    }
    d_->release(end);
    settle();
}

void FrontEnd::keys(const std::string& text, bool paste) {
    d_->pause();
    if (paste) {
        QApplication::clipboard()->setText(q(text));
        d_->keyTo(Qt::Key_V, Qt::ControlModifier);
    } else {
        d_->typeText(q(text));
    }
    settle();
}

void FrontEnd::key(Control& c, rt::ui::Key k, bool back) {
    static const std::map<rt::ui::Key, Qt::Key> keys = {{rt::ui::Key::Enter, Qt::Key_Return},
                                                        {rt::ui::Key::Tab, Qt::Key_Tab},
                                                        {rt::ui::Key::Escape, Qt::Key_Escape},
                                                        {rt::ui::Key::Up, Qt::Key_Up},
                                                        {rt::ui::Key::Down, Qt::Key_Down},
                                                        {rt::ui::Key::Left, Qt::Key_Left},
                                                        {rt::ui::Key::Right, Qt::Key_Right},
                                                        {rt::ui::Key::PageUp, Qt::Key_PageUp},
                                                        {rt::ui::Key::PageDown, Qt::Key_PageDown},
                                                        {rt::ui::Key::Home, Qt::Key_Home},
                                                        {rt::ui::Key::End, Qt::Key_End},
                                                        {rt::ui::Key::Delete, Qt::Key_Delete},
                                                        {rt::ui::Key::F1, Qt::Key_F1}};
    auto it = keys.find(k);
    if (it == keys.end() && k != rt::ui::Key::Undo) fail("no such key");
    QWidget* w = d_->widget(c);
    d_->reach(w, w->rect().center(), c.name());
    QWidget* f = QApplication::focusWidget();
    if (f != w && !w->isAncestorOf(f)) {
        d_->activate(w);
        w->setFocus(Qt::TabFocusReason);  // as Tab brings the focus there
        d_->pause();
    }
    if (k == rt::ui::Key::Undo)
        d_->keyTo(Qt::Key_Z, Qt::ControlModifier);
    else if (back)
        d_->keyTo(Qt::Key_Backtab, Qt::ShiftModifier);
    else
        d_->keyTo(it->second);
    settle();
}

void FrontEnd::menu(Window& frame, const std::vector<std::string>& captions) {
    auto* main = qobject_cast<QMainWindow*>(d_->ui.widgetOf(frame));
    if (!main || !main->isVisible()) fail("the frame " + frame.className() + " is not on the screen");
    QWidget* in = main->menuBar();
    std::string at;
    for (std::size_t i = 0; i < captions.size(); ++i) {
        at += (i ? "/" : "") + captions[i];
        QAction* a = nullptr;
        for (QAction* x : in->actions())
            if (!x->isSeparator() && x->text().remove('&') == q(captions[i])) a = x;
        if (!a) fail("the menu shows no item " + at);
        if (!a->isVisible()) fail("the menu item " + at + " is not shown");
        if (!a->isEnabled()) fail("the menu item " + at + " is disabled");
        QRect r = qobject_cast<QMenuBar*>(in) ? static_cast<QMenuBar*>(in)->actionGeometry(a)
                                              : static_cast<QMenu*>(in)->actionGeometry(a);
        QPoint g = d_->reach(in, r.center(), "the menu item " + at);
        if (i + 1 == captions.size()) {
            d_->clickAt(g);
            break;
        }
        if (!a->menu()) fail("the menu item " + at + " has no items");
        d_->press(g);
        if (qobject_cast<QMenuBar*>(in)) d_->release(g);
        d_->waitUntil([a] { return a->menu()->isVisible(); });
        if (qobject_cast<QMenu*>(in)) d_->release(g);
        if (!a->menu()->isVisible()) fail("the menu " + at + " did not open");
        in = a->menu();
    }
    settle();
    if (QWidget* p = QApplication::activePopupWidget()) {
        p->close();
        fail("the menu " + at + " stayed open");
    }
}

void FrontEnd::toolbar(Window& frame, const std::vector<std::string>& captions) {
    auto* main = qobject_cast<QMainWindow*>(d_->ui.widgetOf(frame));
    if (!main || !main->isVisible()) fail("the frame " + frame.className() + " is not on the screen");
    QToolBar* bar = main->findChild<QToolBar*>();
    QAction* a = nullptr;
    if (bar)
        for (QAction* x : bar->actions())
            if (!x->isSeparator() && x->text() == q(captions[0])) a = x;
    if (!a) fail("the toolbar has no button " + captions[0]);
    if (!a->isVisible()) fail("the toolbar button " + captions[0] + " is not shown");
    if (!a->isEnabled()) fail("the toolbar button " + captions[0] + " is disabled");
    QWidget* button = bar->widgetForAction(a);
    if (!button) fail("the toolbar button " + captions[0] + " is not on the screen");
    d_->clickAt(d_->reach(button, button->rect().center(), "the toolbar button " + captions[0]));
    if (captions.size() > 1) {
        QMenu* drop = nullptr;
        d_->waitUntil(
            [&] { return (drop = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; });
        if (!drop) fail("the toolbar button " + captions[0] + " dropped no menu down");
        QAction* item = nullptr;
        for (QAction* x : drop->actions())
            if (!x->isSeparator() && x->text().remove('&') == q(captions[1])) item = x;
        if (!item || !item->isVisible())
            fail("the menu under " + captions[0] + " shows no item " + captions[1]);
        if (!item->isEnabled()) fail("the menu item " + captions[1] + " is disabled");
        d_->clickAt(d_->reach(drop, drop->actionGeometry(item).center(), "the menu item " + captions[1]));
    }
    settle();
    if (QWidget* p = QApplication::activePopupWidget()) {
        p->close();
        fail("the toolbar's menu stayed open");
    }
}

void FrontEnd::close(Window& w) {
    QWidget* top = d_->ui.widgetOf(w);
    if (!top || !top->isVisible()) fail("the window " + w.className() + " is not on the screen");
    if (QWidget* m = QApplication::activeModalWidget(); m && m != top)
        fail("the window " + w.className() + " lies behind the modal window \"" + s(m->windowTitle()) + "\"");
    top->close();  // as its title bar's close button
    settle();
}

void FrontEnd::wheel(Control& c, int col, int notches) {
    QWidget* w = col > 0 ? d_->field(static_cast<rt::ui::DataWindowControl&>(c), col) : d_->widget(c);
    const QPoint g = d_->reach(w, w->rect().center(), c.name());
    d_->move(g);
    for (int i = 0; i < std::abs(notches); ++i) {
        QWidget* at = gui::widgetAt(g);
        if (!at) fail("nothing is on the screen under the pointer");
        // As the window system delivers it: to the widget under the pointer, passed on to what
        // holds it while no one takes it.
        QWheelEvent e(QPointF(at->mapFromGlobal(g)), QPointF(g), QPoint(),
                      QPoint(0, notches > 0 ? -120 : 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
        QSpontaneKeyEvent::setSpontaneous(&e);
        QApplication::instance()->notify(at, &e);
        d_->pause();
    }
    settle();
}

void FrontEnd::move(Window& w, int dx, int dy) {
    QWidget* top = d_->ui.widgetOf(w);
    if (!top || !top->isVisible() || top->isMinimized())
        fail("the window " + w.className() + " is not on the screen");
    d_->firstLook(top);
    const QPoint want = top->pos() + QPoint(dx, dy);
    top->move(want);
    d_->waitUntil([&] { return top->pos() == want; });
    settle();
}

void FrontEnd::minimize(Window& w) {
    QWidget* top = d_->ui.widgetOf(w);
    if (!top || !top->isVisible() || top->isMinimized())
        fail("the window " + w.className() + " is not on the screen");
    d_->firstLook(top);
    top->showMinimized();
    d_->waitUntil([&] { return top->isMinimized(); });
    d_->steady();
    settle();
}

// ---- reading ----

std::string FrontEnd::text(Control& c) {
    QWidget* w = d_->widget(c);
    if (auto* e = qobject_cast<QLineEdit*>(w)) return s(e->text());
    if (auto* e = qobject_cast<QPlainTextEdit*>(w)) return gui::plainText(e);
    if (auto* cb = qobject_cast<QComboBox*>(w))
        return s(cb->currentIndex() < 0 && !cb->isEditable() ? cb->placeholderText() : cb->currentText());
    if (auto* l = qobject_cast<QLabel*>(w)) return s(l->text());
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return s(b->text());
    if (auto* g = qobject_cast<QGroupBox*>(w)) return s(g->title());
    if (auto* l = qobject_cast<QListWidget*>(w)) return l->currentItem() ? s(l->currentItem()->text()) : "";
    return c.text();
}

long FrontEnd::rows(rt::ui::DataWindowControl& dw) {
    if (QTableView* t = d_->table(dw)) return t->model() ? t->model()->rowCount() : 0;
    return dw.rowCount();
}

std::optional<std::string> FrontEnd::cell(rt::ui::DataWindowControl& dw, long row, int col, bool shows) {
    if (dw.definition().style == rt::dw::Style::Freeform) {
        if (row != std::max(1L, dw.getRow())) return std::nullopt;  // the form shows one row
        // What the row holds, not the text of a field (a refused edit, a code not in the list).
        if (!shows) {
            if (row > dw.rowCount()) return std::nullopt;
            const rt::Value v = dw.getItem(row, col);
            return v.isNull() ? std::string() : v.toString();
        }
        QWidget* box = d_->widget(dw);
        for (QWidget* f : box->findChildren<QWidget*>(q(dw.columnName(col)))) {
            if (auto* e = qobject_cast<QLineEdit*>(f)) return s(e->text());
            if (auto* e = qobject_cast<QPlainTextEdit*>(f)) return gui::plainText(e);
            if (auto* cb = qobject_cast<QComboBox*>(f))
                return s(shows || cb->currentIndex() < 0 ? cb->currentText() : cb->currentData().toString());
            if (auto* b = qobject_cast<QCheckBox*>(f)) {
                const auto& def = dw.definition().columns[static_cast<std::size_t>(col - 1)];
                return shows ? def.edit.text : b->isChecked() ? def.edit.on : def.edit.off;
            }
        }
        return std::nullopt;
    }
    QTableView* t = d_->table(dw);
    auto* m = t ? dynamic_cast<gui::DwTableModel*>(t->model()) : nullptr;
    if (!m || row < 1 || row > m->rowCount() || m->viewColumn(col) < 0) return std::nullopt;
    QModelIndex idx = m->index(static_cast<int>(row - 1), m->viewColumn(col));
    // A cell being edited shows its editor's text.
    if (QWidget* ed = t->indexWidget(idx); ed && shows) {
        if (auto* e = qobject_cast<QLineEdit*>(ed)) return s(e->text());
        if (auto* cb = qobject_cast<QComboBox*>(ed)) return s(cb->currentText());
    }
    return s(m->data(idx, shows ? Qt::DisplayRole : Qt::EditRole).toString());
}

bool FrontEnd::enabled(Control& c) {
    QWidget* w = d_->widget(c);
    return w->isEnabledTo(w->window());
}

bool FrontEnd::visible(Control& c) {
    // A tab page is visible while it is one of its tab control's pages, in front or not.
    QWidget* w = d_->widget(c);
    if (c.kind() == rt::ui::ControlKind::TabPage)
        for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
            if (auto* tabs = qobject_cast<QTabWidget*>(p)) return tabs->isTabVisible(tabs->indexOf(w));
    return !w->isHidden();
}

bool FrontEnd::checked(Control& c) {
    auto* b = qobject_cast<QAbstractButton*>(d_->widget(c));
    if (!b) fail(c.name() + " is neither a checkbox nor a radio button on the screen");
    return b->isChecked();
}

std::optional<unsigned> FrontEnd::color(Control& c) {
    QWidget* w = d_->widget(c);
    // as drawn: the colours of the widget's state
    const QPalette::ColorGroup g = !w->isEnabled()       ? QPalette::Disabled
                                   : w->isActiveWindow() ? QPalette::Active
                                                         : QPalette::Inactive;
    return w->palette().color(g, QPalette::WindowText).rgb() & 0xFFFFFFu;
}

std::vector<std::string> FrontEnd::items(Control& c) {
    QWidget* w = d_->widget(c);
    std::vector<std::string> out;
    if (auto* l = qobject_cast<QListWidget*>(w))
        for (int i = 0; i < l->count(); ++i) out.push_back(s(l->item(i)->text()));
    else if (auto* cb = qobject_cast<QComboBox*>(w))
        for (int i = 0; i < cb->count(); ++i) out.push_back(s(cb->itemText(i)));
    else
        fail(c.name() + " is not a list on the screen");
    return out;
}

// A drop-down's items as its open list draws them: each painted by the list's delegate at the
// width the list has on the screen.
std::vector<std::string> FrontEnd::shownItems(Control& c) {
    auto* cb = qobject_cast<QComboBox*>(d_->widget(c));
    if (!cb) fail(c.name() + " is not a drop-down on the screen");
    const bool open = cb->view()->isVisible();
    if (!open) {
        // The list is looked at once its window is on the screen and active: the list closed gives
        // the keyboard back to the window that has it, which on a display is brought forward.
        d_->firstLook(cb);
        cb->showPopup();
        d_->pause();
    }
    QAbstractItemView* view = cb->view();
    std::vector<std::string> out;
    for (int i = 0; i < cb->count(); ++i) {
        const QModelIndex at = cb->model()->index(i, cb->modelColumn(), cb->rootModelIndex());
        QStyleOptionViewItem o;
        o.initFrom(view->viewport());
        o.widget = view;
        o.font = view->font();
        o.fontMetrics = QFontMetrics(o.font);
        o.textElideMode = view->textElideMode();
        o.rect = QRect(QPoint(0, 0), QSize(view->viewport()->width(), view->sizeHintForRow(i)));
        out.push_back(s(drawnText(o.rect.size(),
                                  [&](QPainter& p) { view->itemDelegateForIndex(at)->paint(&p, o, at); })));
    }
    if (!open) {
        cb->hidePopup();
        d_->pause();
    }
    return out;
}

std::optional<std::string> FrontEnd::heading(rt::ui::DataWindowControl& dw, int col) {
    QTableView* t = d_->table(dw);
    auto* m = t ? dynamic_cast<gui::DwTableModel*>(t->model()) : nullptr;
    if (!m || m->viewColumn(col) < 0) return std::nullopt;
    d_->firstLook(t);
    QHeaderView* h = t->horizontalHeader();
    const int section = m->viewColumn(col);
    if (h->isSectionHidden(section)) return std::string();
    // The section's part inside the heading's viewport, painted as the heading paints it.
    const QRect whole(h->sectionViewportPosition(section), 0, h->sectionSize(section), h->height());
    const QRect seen = whole.intersected(h->viewport()->rect());
    if (seen.isEmpty()) return std::string();
    QStyleOptionHeader o;
    o.initFrom(h);
    o.rect = whole.translated(-seen.topLeft());
    o.section = section;
    o.text = m->headerData(section, Qt::Horizontal, Qt::DisplayRole).toString();
    o.textAlignment = h->defaultAlignment();
    o.orientation = Qt::Horizontal;
    o.position = QStyleOptionHeader::Middle;
    return s(
        drawnText(seen.size(), [&](QPainter& p) { h->style()->drawControl(QStyle::CE_Header, &o, &p, h); }));
}

std::optional<std::vector<std::string>> FrontEnd::previewSheets(rt::ui::DataWindowControl& dw) {
    d_->pause();
    auto* preview = d_->widget(dw)->findChild<gui::PreviewSheets*>("preview");
    if (!preview || !preview->isVisible()) return std::nullopt;
    std::vector<std::string> out;
    for (int i = 0; i < preview->sheetCount(); ++i) {
        const QRect sheet = preview->sheetRect(i);
        out.push_back(s(drawnText(sheet.size(), [&](QPainter& p) {
            preview->render(&p, QPoint(0, 0), QRegion(sheet), QWidget::DrawChildren);
        })));
    }
    return out;
}

bool FrontEnd::shown(Window& w) {
    QWidget* top = d_->ui.widgetOf(w);
    return top && top->isVisible();
}

bool FrontEnd::onScreen(Window& w) {
    d_->pause();
    QWidget* top = d_->ui.widgetOf(w);
    if (!top || !top->isVisible()) return false;
    // A window manager's minimising is told a little later.
    d_->steady();
    return !top->isMinimized() && (!top->windowHandle() || top->windowHandle()->isExposed());
}

bool FrontEnd::whole(Window& w) {
    d_->pause();
    QWidget* top = d_->ui.widgetOf(w);
    gui::WindowView* v = d_->ui.view(w);
    if (!top || !v || !top->isVisible()) return false;
    d_->firstLook(top);
    QScreen* scr = top->screen();
    if (scr && !scr->geometry().contains(top->frameGeometry())) return false;
    if (auto* area = top->findChild<QScrollArea*>(); area && area->widget() == v->canvas())
        return !area->horizontalScrollBar()->isVisible() && !area->verticalScrollBar()->isVisible();
    return true;
}

bool FrontEnd::inSight(Control& c, int col) {
    d_->pause();
    QWidget* w = d_->ui.widgetFor(c);
    if (!w || !w->isVisible()) return false;
    if (col > 0) {
        w = nullptr;
        auto& dw = static_cast<rt::ui::DataWindowControl&>(c);
        for (QWidget* f : d_->widget(c)->findChildren<QWidget*>(q(dw.columnName(col))))
            if (f->isVisible()) w = f;
        if (!w) return false;
    }
    d_->firstLook(w);
    const QPoint g = w->mapToGlobal(w->rect().center());
    QScreen* scr = w->screen();
    if (scr && !scr->geometry().contains(g)) return false;
    QWidget* at = gui::widgetAt(g);
    return at && (at == w || w->isAncestorOf(at));
}

std::optional<bool> FrontEnd::over(Window& upper, Window& lower) {
    d_->pause();
    QWidget* a = d_->ui.widgetOf(upper);
    QWidget* b = d_->ui.widgetOf(lower);
    if (!a || !b || !a->isVisible() || !b->isVisible()) return std::nullopt;
    d_->firstLook(a);
    const QRect both = a->geometry().intersected(b->geometry()).adjusted(2, 2, -2, -2);
    if (both.isEmpty()) return std::nullopt;
    auto seen = [&] {
        for (int i = 0; i <= 4; ++i)
            for (int j = 0; j <= 4; ++j) {
                QWidget* at = gui::widgetAt(
                    QPoint(both.left() + both.width() * i / 4, both.top() + both.height() * j / 4));
                if (at && at->window() == b) return false;
            }
        return true;
    };
    // A window manager restacks a little later.
    d_->steady();
    return onDisplay() ? d_->waitUntil(seen) : seen();
}

bool FrontEnd::focused(Control& c) {
    d_->pause();
    QWidget* w = d_->ui.widgetFor(c);
    gui::WindowView* v = c.window() ? d_->ui.view(*c.window()) : nullptr;
    gui::Binding* b = v ? v->binding(c) : nullptr;
    if (!w || !b) return false;
    // In the control's own widgets, not in a control inside it (a button on a tab page).
    auto inside = [b] { return gui::Binding::of(QApplication::focusWidget()) == b; };
    d_->steady();
    return onDisplay() ? d_->waitUntil(inside) : inside();
}

bool FrontEnd::active(Window& w) {
    d_->pause();
    QWidget* top = d_->ui.widgetOf(w);
    if (!top || !top->isVisible()) return false;
    // A window manager hands the focus over a little later.
    auto isActive = [top] { return QApplication::activeWindow() == top; };
    d_->steady();
    return onDisplay() ? d_->waitUntil(isActive) : isActive();
}

std::string FrontEnd::activeWindow() {
    QWidget* a = QApplication::activeWindow();
    if (!a) return "";
    QString name = a->objectName();
    if (name.endsWith("_canvas")) name.chop(7);
    if (rt::ui::isRegistered(s(name))) return s(name);
    return std::string(a->metaObject()->className()) + " \"" + s(a->windowTitle()) + "\"";
}

std::string FrontEnd::trail() { return d_->trail.text(); }

std::string FrontEnd::title(Window& w) {
    QWidget* top = d_->ui.widgetOf(w);
    return top ? s(top->windowTitle()) : std::string();
}

// ---- the runs ----

void makeFrontEndApplication() {
    if (QApplication::instance()) return;
    // Offscreen unless a display is chosen; its screen as large as the one the forms are made for.
    const char* platform = getenv("QT_QPA_PLATFORM");
    const bool display = getenv("DISPLAY") || getenv("WAYLAND_DISPLAY");
    std::string config;
    if ((!platform && !display) || (platform && std::string(platform) == "offscreen")) {
        config = (std::filesystem::temp_directory_path() /
                  ("vorn11-drive-screen-" + std::to_string(getpid()) + ".json"))
                     .string();
        std::ofstream(config) << R"({"screens": [{"name": "screen", "x": 0, "y": 0, "width": 1366,)"
                              << R"( "height": 768, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
        setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).c_str(), 1);
    }
    // The platform's notes on what it cannot do (raise a window, size hints) are no failures.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& m) {
        if (m.startsWith("This plugin does not support") || m.startsWith("QStandardPaths:")) return;
        std::fprintf(stderr, "%s\n", qPrintable(m));
        if (type == QtFatalMsg) abort();
    });
    static int argc = 1;
    static char name[] = "vorn11_drive";
    static char* argv[] = {name, nullptr};
    auto* app = new QApplication(argc, argv);
    gui::trackStacking();                                  // from the first window on
    if (!config.empty()) std::filesystem::remove(config);  // read by now
    app->setApplicationName("vorn11");
    app->setQuitOnLastWindowClosed(false);
    gui::setupFonts(*app);
    gui::installQtTranslations(*app);
}

int runAllOnFrontEnd(const std::vector<std::string>& files, Options options, std::ostream& out) {
    makeFrontEndApplication();
    options.gui = true;
    return runAll(files, options, out);
}

}  // namespace drive
