#include "gui/window_view.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

#include "gui/pictures.h"
#include "gui/qtui.h"
#include "gui/style.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/windef.h"

namespace gui {

using rt::ui::Prop;

namespace {

// A dialog that never hides itself: Escape and the close box go to the model.
class ViewDialog : public QDialog {
public:
    using QDialog::QDialog;
    void reject() override {}
};

QString menuText(const std::string& t) { return q(t); }

// A window of its own over the window it belongs to, with the title bar's usual buttons.
constexpr Qt::WindowFlags kOverWindow = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                        Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint;

}  // namespace

WindowView::WindowView(rt::ui::Window& w, QtUi& ui, QWidget* parent, bool modal) : w_(&w), ui_(ui) {
    if (w.type() == rt::ui::WindowType::MdiFrame) {
        frame_ = new QMainWindow(parent);
        canvas_ = new QWidget(frame_);
        frame_->setCentralWidget(canvas_);
        frame_->statusBar();
        top_ = frame_;
    } else {
        if (modal || w.type() == rt::ui::WindowType::Response)
            top_ = new ViewDialog(parent);
        else
            // A window over another is the window system's transient of it: it stays above it.
            top_ = new QWidget(parent, parent ? kOverWindow : Qt::WindowFlags());
        // The controls lie on a canvas that scrolls when the window is smaller than they need.
        auto* lay = new QVBoxLayout(top_);
        lay->setContentsMargins(0, 0, 0, 0);
        lay->setSizeConstraint(QLayout::SetNoConstraint);
        scroll_ = new QScrollArea(top_);
        scroll_->setFrameShape(QFrame::NoFrame);
        scroll_->setWidgetResizable(true);
        scroll_->setFocusPolicy(Qt::NoFocus);
        canvas_ = new QWidget;
        scroll_->setWidget(canvas_);
        lay->addWidget(scroll_);
        scroll_->viewport()->installEventFilter(this);
    }
    top_->setAttribute(Qt::WA_DeleteOnClose, false);
    canvas_->setMouseTracking(true);  // the window's mousemove
    top_->setObjectName(q(w.className()));
    canvas_->setObjectName(q(w.className() + "_canvas"));
    top_->installEventFilter(this);
    w.setObserver(this);
    // A screen that changes its size (another resolution, another monitor) takes its windows along.
    if (QScreen* scr = QApplication::primaryScreen())
        for (auto signal : {&QScreen::geometryChanged, &QScreen::availableGeometryChanged})
            connect(scr, signal, this, [this] {
                if (screenPending_) return;
                screenPending_ = true;
                QTimer::singleShot(0, this, [this] {
                    screenPending_ = false;
                    screenChanged();
                });
            });
    build(w, canvas_);
    buildMenu();
    for (Prop p : {Prop::Text, Prop::Geometry, Prop::Enabled}) syncWindow(p);
}

WindowView::~WindowView() {
    detach();
    if (top_) {
        top_->removeEventFilter(this);
        top_->hide();
        top_->deleteLater();
    }
}

void WindowView::detach() {
    if (!w_) return;
    if (w_->observer() == this) w_->setObserver(nullptr);
    if (menu_ && menu_->observer() == this) menu_->setObserver(nullptr);
    for (auto& b : bindings_) b->detach();
    menu_ = nullptr;
    w_ = nullptr;
}

void WindowView::build(const rt::ui::Container& c, QWidget* parent) {
    std::vector<QWidget*> made;
    std::vector<QWidget*> boxes;
    for (const auto& ctl : c.controls()) {
        auto b = makeBinding(*ctl, *this, parent);
        if (QWidget* wd = b->widget()) {
            made.push_back(wd);
            // a control with a mousemove script hears the pointer without a button held too
            if (ctl->mousemove) {
                wd->setMouseTracking(true);
                for (QWidget* inner : wd->findChildren<QWidget*>()) inner->setMouseTracking(true);
            }
            if (ctl->kind() == rt::ui::ControlKind::GroupBox) boxes.push_back(wd);
        }
        adoptBinding(std::move(b));
    }
    // The first control lies on top, as the original stacks them; group boxes lie beneath all.
    for (auto it = made.rbegin(); it != made.rend(); ++it) (*it)->raise();
    for (QWidget* g : boxes) g->lower();
}

void WindowView::adoptBinding(std::unique_ptr<Binding> b) {
    if (b->control()) byControl_[b->control()] = b.get();
    bindings_.push_back(std::move(b));
}

Binding* WindowView::binding(const rt::ui::Control& c) const {
    auto it = byControl_.find(&c);
    return it == byControl_.end() ? nullptr : it->second;
}

QWidget* WindowView::widgetFor(const rt::ui::Control& c) const {
    Binding* b = binding(c);
    return b ? b->widget() : nullptr;
}

QAction* WindowView::actionFor(const rt::ui::MenuItem& item) const {
    auto it = actions_.find(&item);
    return it == actions_.end() ? nullptr : it->second;
}

QAction* WindowView::toolbarActionFor(const rt::ui::MenuItem& item) const {
    auto it = toolActions_.find(&item);
    return it == toolActions_.end() ? nullptr : it->second;
}

QRect WindowView::controlsExtent() const {
    QRect all;
    if (!w_) return all;
    for (const auto& c : w_->controls())
        if (c->visible()) all |= pxRect(c->x(), c->y(), c->width(), c->height());
    return all;
}

void WindowView::controlsMoved() {
    if (!scroll_ || fitPending_) return;
    fitPending_ = true;
    QTimer::singleShot(0, this, [this] {
        fitPending_ = false;
        fitCanvas();
    });
}

void WindowView::fitCanvas() {
    if (!scroll_ || !w_) return;
    const QRect all = controlsExtent();
    canvas_->setMinimumSize(std::max(0, all.right() + 1), std::max(0, all.bottom() + 1));
}

QRect WindowView::available() const {
    QScreen* scr = top_ && top_->screen() ? top_->screen() : QApplication::primaryScreen();
    return scr ? scr->availableGeometry() : QRect(0, 0, 1280, 1024);
}

QSize WindowView::decoration() const {
    // Those of the frame once the window manager framed it; before, generous ones.
    if (QMainWindow* f = ui_.frame(); f && f->isVisible() && f != top_.data()) {
        const QSize d = f->frameGeometry().size() - f->size();
        if (d.width() > 0 && d.height() > 0) return d;
    }
    using D = rt::ui::Desktop;
    return QSize(D::frameWidth(0), D::frameHeight(0));
}

QSize WindowView::room() const {
    const QRect avail = available();
    const QSize d = decoration();
    return QSize(std::max(120, avail.width() - d.width()), std::max(60, avail.height() - d.height()));
}

void WindowView::fitSize() {
    const QSize room = this->room();
    // Its size as designed (or as the person last made it), never more than the screen holds.
    const QSize designed(std::max(120, px(w_->width())), std::max(60, px(w_->height())));
    if (frame_) {
        top_->setMinimumSize(top_->minimumSize().boundedTo(room));
        top_->resize(designed.boundedTo(room));
        return;
    }
    // Never smaller than what holds the controls (its size as designed at most), unless the
    // screen is smaller: then it scrolls.
    if (scroll_) {
        const QRect all = controlsExtent();
        QSize need(all.right() + 1 + 4, all.bottom() + 1 + 4);
        need = need.boundedTo(designed).boundedTo(room).expandedTo(QSize(120, 60));
        top_->setMinimumSize(need);
        fitCanvas();
    }
    // Cut to the screen, the window keeps room for the scroll bar it then needs, so that it
    // scrolls one way only where the other fits.
    QSize sz = designed.boundedTo(room);
    const int bar = scroll_ ? top_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll_) : 0;
    if (designed.width() > room.width() && designed.height() <= room.height())
        sz.setHeight(std::min(room.height(), sz.height() + bar));
    if (designed.height() > room.height() && designed.width() <= room.width())
        sz.setWidth(std::min(room.width(), sz.width() + bar));
    if (sz != top_->size()) top_->resize(sz);
}

void WindowView::screenChanged() {
    if (!top_ || !w_ || !placed_) return;
    const bool maximized = top_->isMaximized();
    fitSize();
    if (maximized) return;  // the window manager fits it to the screen
    // The frame, title bar and borders included, comes back inside the screen.
    using D = rt::ui::Desktop;
    const QRect avail = available();
    const QSize sz = top_->size() + decoration();
    QPoint pos = top_->pos();
    pos.setX(
        std::clamp(pos.x(), avail.left(), std::max(avail.left(), avail.left() + avail.width() - sz.width())));
    pos.setY(
        std::clamp(pos.y(), avail.top(), std::max(avail.top(), avail.top() + avail.height() - sz.height())));
    if (pos != top_->pos()) top_->move(pos);
}

void WindowView::place() {
    using D = rt::ui::Desktop;
    const QRect avail = available();
    fitSize();
    if (frame_) {
        // The frame stands at the top of the screen, across its middle.
        const int w = D::frameWidth(top_->width());
        top_->move(avail.left() + std::max(0, (avail.width() - w) / 2), avail.top());
        return;
    }
    // A window over the frame opens below its menu bar, so that the menu stays in reach; one
    // that does not fit there rises over the frame as far as it must, and only one taller than
    // the screen scrolls.
    int below = avail.top();
    if (QMainWindow* f = ui_.frame(); f && f->isVisible() && f != top_.data()) {
        const QWidget* bar = f->menuBar();
        below =
            bar && bar->isVisible() ? bar->mapToGlobal(QPoint(0, bar->height())).y() : f->geometry().top();
    }
    QWidget* over = top_->parentWidget() ? top_->parentWidget()->window() : nullptr;
    // Centred over the window it belongs to: over the frame, over its free part below the menu
    // bar and the toolbar.
    QRect area = over && over->isVisible() ? over->geometry() : avail;
    if (auto* f = qobject_cast<QMainWindow*>(over); f && f->centralWidget())
        area = QRect(f->centralWidget()->mapToGlobal(QPoint(0, 0)), f->centralWidget()->size());
    // The frame, title bar and borders included, stays inside the screen's free area.
    const QSize sz = top_->size() + decoration();
    QPoint pos = area.center() - QPoint(sz.width() / 2, sz.height() / 2);
    const int lowest = std::max(avail.top(), avail.top() + avail.height() - sz.height());
    pos.setX(
        std::clamp(pos.x(), avail.left(), std::max(avail.left(), avail.left() + avail.width() - sz.width())));
    pos.setY(std::clamp(pos.y(), std::clamp(below, avail.top(), lowest), lowest));
    top_->move(pos);
}

void WindowView::show() {
    if (!top_ || !w_) return;
    if (!placed_) {
        placed_ = true;
        place();
    }
    if (w_->visible()) {
        top_->show();
        top_->raise();
        top_->activateWindow();
        if (rt::ui::Control* f = w_->focused()) {
            if (QWidget* fw = widgetFor(*f)) fw->setFocus(Qt::OtherFocusReason);
        }
    }
}

void WindowView::syncWindow(Prop what) {
    if (!w_ || !top_) return;
    switch (what) {
        case Prop::Text:
            top_->setWindowTitle(q(w_->title()));
            break;
        case Prop::Geometry: {
            QSize sz(std::max(120, px(w_->width())), std::max(60, px(w_->height())));
            if (frame_)
                frame_->resize(sz);
            else
                top_->resize(sz);
            break;
        }
        case Prop::Visible:
            if (w_->visible() && placed_)
                top_->show();
            else if (!w_->visible())
                top_->hide();
            break;
        case Prop::Enabled:
            top_->setEnabled(w_->enabled());
            break;
        case Prop::Menu:
            buildMenu();
            break;
        case Prop::Focus:
            // A widget of the control's own (the field of a form clicked) keeps the keyboard;
            // one of a control inside it (a button on a tab page) gives it up.
            if (rt::ui::Control* f = w_->focused())
                if (Binding* b = binding(*f);
                    b && b->widget() && Binding::of(QApplication::focusWidget()) != b)
                    b->widget()->setFocus(Qt::OtherFocusReason);
            break;
        default:
            break;
    }
}

void WindowView::windowChanged(rt::ui::Window&, Prop what) { syncWindow(what); }

void WindowView::windowClosed(rt::ui::Window& w) { ui_.viewClosed(w); }

// ---- menu ----

void WindowView::buildMenu() {
    if (!frame_ || !w_) return;
    if (menu_ && menu_->observer() == this) menu_->setObserver(nullptr);
    actions_.clear();
    toolActions_.clear();
    frame_->menuBar()->clear();
    if (toolbar_) {
        frame_->removeToolBar(toolbar_);
        delete toolbar_;
        toolbar_ = nullptr;
    }
    menu_ = w_->menu();
    if (!menu_) return;
    menu_->setObserver(this);
    toolbar_ = new QToolBar("工具栏", frame_);
    toolbar_->setMovable(false);
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    frame_->addToolBar(toolbar_);
    addMenuItems(*menu_, frame_->menuBar());
    for (const auto& it : menu_->items()) {
        if (it->isSeparator() || (it->toolbarItemText.empty() && it->toolbarItemName.empty())) continue;
        QAction* a = toolbar_->addAction(loadIcon(it->toolbarItemName), q(it->toolbarItemText));
        const rt::ui::MenuItem* item = it.get();
        connect(a, &QAction::triggered, this, [this, a, item] {
            // The button of an item with a drop-down does what its sub-item of the same name does,
            // or else drops the item's menu down under itself.
            const rt::ui::MenuItem* target = toolbarTarget(*item);
            QAction* menuAction = actionFor(*item);
            if (target == item && !item->items().empty() && menuAction && menuAction->menu()) {
                QWidget* button = toolbar_ ? toolbar_->widgetForAction(a) : nullptr;
                QPoint at = button ? button->mapToGlobal(QPoint(0, button->height())) : QCursor::pos();
                menuAction->menu()->popup(at);
                return;
            }
            guarded([&] { rt::ui::runScript([&] { const_cast<rt::ui::MenuItem*>(target)->userClick(); }); });
        });
        toolActions_[item] = a;
    }
    std::vector<const rt::ui::MenuItem*> all;
    std::function<void(const rt::ui::MenuItem&)> walk = [&](const rt::ui::MenuItem& m) {
        for (const auto& c : m.items()) {
            all.push_back(c.get());
            walk(*c);
        }
    };
    walk(*menu_);
    for (const auto* it : all) syncItem(*it);
}

void WindowView::addMenuItems(const rt::ui::MenuItem& parent, QWidget* menu) {
    auto* bar = qobject_cast<QMenuBar*>(menu);
    auto* drop = qobject_cast<QMenu*>(menu);
    for (const auto& it : parent.items()) {
        const rt::ui::MenuItem* item = it.get();
        QAction* a = nullptr;
        if (!item->items().empty()) {
            QMenu* sub = bar ? bar->addMenu(menuText(item->text())) : drop->addMenu(menuText(item->text()));
            a = sub->menuAction();
            addMenuItems(*item, sub);
        } else if (item->isSeparator()) {
            a = bar ? bar->addSeparator() : drop->addSeparator();
        } else {
            a = bar ? bar->addAction(menuText(item->text())) : drop->addAction(menuText(item->text()));
            connect(a, &QAction::triggered, this, [item] {
                guarded(
                    [&] { rt::ui::runScript([&] { const_cast<rt::ui::MenuItem*>(item)->userClick(); }); });
            });
        }
        a->setStatusTip(q(item->microHelp));
        actions_[item] = a;
    }
}

void WindowView::syncItem(const rt::ui::MenuItem& item) {
    if (QAction* a = actionFor(item)) {
        if (!item.isSeparator()) a->setText(menuText(item.text()));
        a->setVisible(item.visible());
        a->setEnabled(item.enabled());
        if (item.checked()) a->setCheckable(true);
        a->setChecked(item.checked());
        a->setStatusTip(q(item.microHelp));
    }
    if (QAction* t = toolbarActionFor(item)) {
        const rt::ui::MenuItem& target = *toolbarTarget(item);
        t->setVisible(item.visible() && item.toolbarItemVisible() && target.visible());
        t->setEnabled(item.enabled() && target.enabled());
        t->setText(q(item.toolbarItemText));
    }
    // A sub-item that a toolbar button stands for shows and hides the button with it.
    if (const rt::ui::MenuItem* parent = item.parent();
        parent && toolbarActionFor(*parent) && toolbarTarget(*parent) == &item)
        syncItem(*parent);
}

const rt::ui::MenuItem* WindowView::toolbarTarget(const rt::ui::MenuItem& item) {
    for (const auto& c : item.items())
        if (!c->isSeparator() && c->items().empty() && c->text() == item.toolbarItemText) return c.get();
    return &item;
}

void WindowView::itemChanged(rt::ui::MenuItem& item) {
    // A separator that becomes an item (or the reverse), or items added: build anew.
    QAction* a = actionFor(item);
    if (!a || a->isSeparator() != item.isSeparator()) {
        buildMenu();
        return;
    }
    syncItem(item);
}

// ---- the person's actions on the top-level ----

void WindowView::personCloses() {
    if (!w_ || closing_) return;
    rt::ui::Window* w = w_;
    guarded([&] { rt::ui::runScript([&] { w->userClose(); }); });
}

void WindowView::activated() {
    if (!w_ || !w_->isOpen() || ui_.activatingByProgram()) return;
    if (ui_.waitingOnServer())  // the model hears of it once the answer is in, if it still holds
        return QtUi::afterServerWait(this, [this] {
            if (top_->isActiveWindow()) activated();
        });
    if (rt::ui::activeWindow() == w_) return;
    rt::ui::Window* w = w_;
    guarded([&] { rt::ui::runScript([&] { w->userActivate(); }); });
}

void WindowView::resized() {
    if (!w_ || !w_->isOpen()) return;
    if (ui_.waitingOnServer()) return QtUi::afterServerWait(this, [this] { resized(); });
    int wu = units(top_->width()), hu = units(top_->height());
    if (wu == w_->width() && hu == w_->height()) return;
    rt::ui::Window* w = w_;
    guarded([&] { rt::ui::runScript([&] { w->userResize(wu, hu); }); });
}

bool WindowView::eventFilter(QObject* o, QEvent* e) {
    if (scroll_ && o == scroll_->viewport() && e->type() == QEvent::Wheel) {
        // A canvas that scrolls only across takes the wheel across.
        auto* we = static_cast<QWheelEvent*>(e);
        QScrollBar* v = scroll_->verticalScrollBar();
        QScrollBar* h = scroll_->horizontalScrollBar();
        if (we->angleDelta().x() == 0 && v->maximum() == v->minimum() && h->maximum() > h->minimum()) {
            QCoreApplication::sendEvent(h, e);
            return true;
        }
        return false;
    }
    if (o != top_) return false;
    switch (e->type()) {
        case QEvent::Close:
            if (w_ && !closing_) {
                e->ignore();
                QPointer<WindowView> self(this);
                personCloses();
                return true;
            }
            return false;
        case QEvent::WindowActivate:
            activated();
            break;
        case QEvent::Resize:
            if (e->spontaneous()) resized();
            break;
        default:
            break;
    }
    return false;
}

}  // namespace gui
