#include "gui/stacking.h"

#include <xcb/xcb.h>

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <map>
#include <vector>

namespace gui {

namespace {

// The order in which a window system stacks the top-level windows: the last one shown, raised
// or activated on top, each window above the window it belongs to, popups above all. The
// offscreen platform finds the window under a point by creation order alone.
class Stacking : public QObject {
public:
    static Stacking& instance() {
        static Stacking* one = [] {
            auto* s = new Stacking(qApp);
            qApp->installEventFilter(s);
            return s;
        }();
        return *one;
    }

    static QWidget* widgetAt(QPoint g) {
        const std::vector<QWidget*> order = instance().order();
        for (auto it = order.rbegin(); it != order.rend(); ++it) {
            QWidget* w = *it;
            if (w->testAttribute(Qt::WA_TransparentForMouseEvents) || !w->geometry().contains(g)) continue;
            const QPoint local = w->mapFromGlobal(g);
            if (!w->mask().isEmpty() && !w->mask().contains(local)) continue;
            QWidget* child = w->childAt(local);
            return child ? child : w;
        }
        return nullptr;
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        const QEvent::Type t = e->type();
        if (t == QEvent::Show || t == QEvent::ZOrderChange || t == QEvent::WindowActivate)
            if (auto* w = qobject_cast<QWidget*>(o); w && w->isWindow()) {
                // The activation reaches every window that shares it: only the active one rises.
                if (t != QEvent::WindowActivate || w == QApplication::activeWindow()) toFront(w);
            }
        return false;
    }

private:
    using QObject::QObject;

    void toFront(QWidget* w) {
        std::erase_if(raised_, [w](const QPointer<QWidget>& p) { return !p || p == w; });
        raised_.push_back(w);
    }

    // The visible windows, bottom to top.
    std::vector<QWidget*> order() const {
        std::vector<QWidget*> shown;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && !w->isMinimized() && w->windowType() != Qt::ToolTip) shown.push_back(w);
        // Brought to the front later lies higher; never brought there: by creation.
        const QWindowList created = QGuiApplication::topLevelWindows();
        std::map<QWidget*, std::pair<long, long>> key;
        for (QWidget* w : shown) {
            long r = -1;
            for (std::size_t i = 0; i < raised_.size(); ++i)
                if (raised_[i] == w) r = static_cast<long>(i);
            key[w] = {r, w->windowHandle() ? created.indexOf(w->windowHandle()) : -1};
        }
        auto owner = [&](QWidget* w) -> QWidget* {
            QWidget* p = w->parentWidget() ? w->parentWidget()->window() : nullptr;
            return p && key.count(p) ? p : nullptr;
        };
        std::map<QWidget*, std::vector<QWidget*>> above;
        std::vector<QWidget*> roots;
        for (QWidget* w : shown) (owner(w) ? above[owner(w)] : roots).push_back(w);
        // A window with the windows over it rises with the highest of them.
        std::map<QWidget*, std::pair<long, long>> group;
        std::function<std::pair<long, long>(QWidget*)> top = [&](QWidget* w) {
            auto k = key[w];
            for (QWidget* c : above[w]) k = std::max(k, top(c));
            return group[w] = k;
        };
        for (QWidget* w : roots) top(w);
        auto byGroup = [&](QWidget* a, QWidget* b) { return group[a] < group[b]; };
        std::vector<QWidget*> out;
        std::function<void(QWidget*)> put = [&](QWidget* w) {
            out.push_back(w);
            std::sort(above[w].begin(), above[w].end(), byGroup);
            for (QWidget* c : above[w]) put(c);
        };
        std::sort(roots.begin(), roots.end(), byGroup);
        for (QWidget* w : roots) put(w);
        // Layers: a modal window of the whole program over the others, windows kept on top over
        // those, popups over everything.
        auto layer = [](QWidget* w) {
            if (w->windowType() == Qt::Popup) return 3;
            if (w->windowFlags() & Qt::WindowStaysOnTopHint) return 2;
            if (w->isModal() && !w->parentWidget()) return 1;
            return 0;
        };
        std::stable_sort(out.begin(), out.end(), [&](QWidget* a, QWidget* b) { return layer(a) < layer(b); });
        return out;
    }

    std::vector<QPointer<QWidget>> raised_;
};

}  // namespace

void trackStacking() { Stacking::instance(); }

void belongToProgram(QWidget* top) {
    if (!qGuiApp || QGuiApplication::platformName() != "xcb" || !top->windowHandle() || !top->isVisible())
        return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) return;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen) return;
    // WM_TRANSIENT_FOR naming the root window: transient for the whole group (ICCCM's usage).
    const xcb_window_t root = screen->root;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(top->winId()),
                        XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &root);
    xcb_flush(c);
}

QWidget* widgetAt(QPoint g) {
    if (!QGuiApplication::platformName().startsWith("offscreen")) return QApplication::widgetAt(g);
    return Stacking::widgetAt(g);
}

}  // namespace gui
