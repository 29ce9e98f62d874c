// The Qt front end's Ui: message boxes, window views, modal runs, dialogs, pointer, progress.
#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "runtime/ui/ui.h"
#include "runtime/ui/window.h"

class QMainWindow;
class QProgressDialog;
class QTimer;
class QWidget;

namespace gui {

class WindowView;

class QtUi : public QObject, public rt::ui::Ui {
    Q_OBJECT
public:
    // Needs a QApplication. Installs the key and focus routing into the models.
    QtUi();
    ~QtUi() override;

    int messageBox(const std::string& title, const std::string& text, rt::ui::Icon icon = rt::ui::Icon::None,
                   rt::ui::Buttons buttons = rt::ui::Buttons::Ok, int defaultButton = 1) override;
    void showModeless(rt::ui::Window& w) override;
    void runModal(rt::ui::Window& w) override;
    void windowClosed(rt::ui::Window& w) override;
    void activateWindow(rt::ui::Window& w) override;
    std::optional<rt::ui::FileChoice> fileOpenDialog(const std::string& title, const std::string& defaultExt,
                                                     const std::string& filter,
                                                     const std::string& initialFolder = "") override;
    std::optional<rt::ui::FileChoice> fileSaveDialog(const std::string& title, const std::string& defaultExt,
                                                     const std::string& filter,
                                                     const std::string& initialFolder = "") override;
    std::optional<std::string> folderDialog(const std::string& title,
                                            const std::string& initialFolder = "") override;
    void setPointer(rt::ui::Pointer p) override;
    rt::ui::Pointer pointer() const override { return pointer_; }
    void yield() override;
    // Whether the program is inside a yield (long work letting the window take events).
    bool yielding() const { return yielding_ > 0; }
    // Whether a call waits on the database server: the windows get paint only.
    bool waitingOnServer() const { return serverWaiting_ > 0; }
    // Runs `fn` now, or once no call waits on the server any more (while `context` lives).
    static void afterServerWait(QObject* context, std::function<void()> fn);

signals:
    // A turn of a call that waits on the server: a view shows what its model holds now.
    void serverTurn();

public:
    void showProgress(const std::string& text, int done, int total) override;
    void hideProgress() override;
    // Pages to the printer, the preview or a PDF file (gui/print.h).
    int print(const std::any& document, rt::ui::PrintTarget target, const std::string& file = "") override;
    // The system's printer dialog; the printer chosen becomes the application's current one.
    int printSetup() override;
    // The desktop's program for the file's type (openWithDesktop).
    int openDocument(const std::string& path) override;

    // The view of a window (created on demand for an open window without one).
    WindowView* view(const rt::ui::Window& w) const;
    WindowView* ensureView(rt::ui::Window& w, bool modal = false);
    // The frame's window; nullptr when it has none.
    QMainWindow* frame() const;
    // The top-level widget of a window; nullptr when it has no view.
    QWidget* widgetOf(const rt::ui::Window& w) const;
    // The window whose view holds the widget; nullptr for a widget of no window (a message box).
    const rt::ui::Window* modelOf(QWidget* w) const;
    // The widget of a control of a shown window.
    QWidget* widgetFor(const rt::ui::Control& c) const;
    // Renders a window into a PNG (for checking the look); false when it has no view.
    bool screenshot(const rt::ui::Window& w, const std::string& pngPath);

    // Ends the event loop once no window is open (set by the program start).
    void setQuitWhenLastClosed(bool on) { quitWhenLastClosed_ = on; }

    // For views.
    void viewClosed(rt::ui::Window& w);
    bool activatingByProgram() const { return activating_ > 0; }

private:
    bool eventFilter(QObject* o, QEvent* e) override;
    // The pointer moved over `w` (its first delivery): the control's or the window's mousemove.
    void pointerMoved(QWidget* w);
    void frameStateChanged();
    QWidget* parentFor(const rt::ui::Window& w, bool modal) const;
    void giveBack(QWidget* parent);
    // After a window or a box closes, `top` under it takes the keyboard back, whatever late news
    // of the window gone the window system still brings (see keepActiveTick).
    void keepActive(QWidget* top);
    void keepActiveTick();
    void activeWindowGone();
    static bool hasInputFocus(QWidget* top);
    QWidget* dialogParent() const;
    // The turn of a call that waits on the server (rt::db::setWaitHook).
    void serverWait(int waitedMs, bool ended);
    // Waits until the windows just shown are on the screen, and paints them.
    void paintShownWindows();
    void autoScreenshot(rt::ui::Window& w);

    struct ModalRun;
    std::map<const rt::ui::Window*, WindowView*> views_;
    std::map<const rt::ui::Window*, ModalRun*> modal_;
    QPointer<QProgressDialog> progress_;
    QPointer<QWidget> pressed_;  // where the left button went down
    quint64 lastMoveTime_ = 0;   // the pointer move last passed on
    QPointF lastMovePos_;
    rt::ui::Pointer pointer_ = rt::ui::Pointer::Arrow;
    int activating_ = 0;
    QPointer<QWidget> keep_;  // the window that keepActive watches
    QTimer* keepTimer_ = nullptr;
    std::chrono::steady_clock::time_point keepSince_{}, keepAsked_{};
    int yielding_ = 0;
    int serverWaiting_ = 0;
    bool waitShown_ = false;        // the wait pointer and line are shown
    QPointer<QWidget> waitTitled_;  // the window whose title says so, and its own title
    QString waitTitle_;
    int routingKey_ = 0;  // a key the person pressed is on its way to the model
    std::chrono::steady_clock::time_point lastYield_{};  // when a yield last looked at events
    bool quitWhenLastClosed_ = false;
    std::vector<QPointer<QWidget>> withFrame_;  // minimised with the frame
};

// The QtUi installed by vorn11_gui_exec (nullptr outside it).
QtUi* qtUi();

}  // namespace gui
