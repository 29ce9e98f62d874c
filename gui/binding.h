// A Qt widget bound to one control model, both ways: the model's change notifications update
// the widget; the person's actions go to the model's user-action entry points, which run the
// control's scripts.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "runtime/ui/control.h"

namespace gui {

class WindowView;

class Binding : public QObject, public rt::ui::ControlObserver {
    Q_OBJECT
public:
    Binding(rt::ui::Control& c, WindowView& view);
    ~Binding() override;

    // The control; nullptr once the window closed.
    rt::ui::Control* control() const { return c_; }
    // Whether the binding still serves the control of an open window.
    bool attached() const { return c_ && w_; }
    QWidget* widget() const { return w_; }
    WindowView& view() const { return view_; }

    void changed(rt::ui::Control& c, rt::ui::Prop what) override;
    // Brings the whole widget in line with the model.
    void syncAll();
    // Stops observing the model (the window closed).
    virtual void detach();

    // The binding whose widget is `w` or holds it; nullptr when none.
    static Binding* of(QWidget* w);

    // The person entered the control (keyboard focus arrived in its widget).
    void focusArrived();
    // A key in the control's widget; true when the model consumed it.
    virtual bool keyPressed(int qtKey, Qt::KeyboardModifiers mods);
    // The left button went down or up over the control (mousedown/mouseup, dragAuto).
    void mouse(bool down);
    // The pointer moved over the control (mousemove). Only what the script changes is synced.
    void pointerMoved();
    // A drag was released over the control at `globalPos`.
    virtual void dropHere(const QPoint& globalPos);

protected:
    // Sets the widget (once, by the subclass constructor).
    void setWidget(QWidget* w);
    // Kind-specific part of a model change (text, items, selection...).
    virtual void sync(rt::ui::Prop what) = 0;
    // The widget is to show the model as it is now (after syncAll): changes kept for later
    // are shown at once.
    virtual void settled() {}
    // Runs a person's action on the model as a script, guarded; then resyncs the widget.
    void act(const std::function<void()>& fn);
    bool updating() const { return updating_ > 0; }
    // Sets widget state without its signals reaching the model.
    struct Updating {
        explicit Updating(Binding& b) : b_(b) { ++b_.updating_; }
        ~Updating() { --b_.updating_; }
        Binding& b_;
    };
    // Whether Enter goes to the model in this control (a multi-line edit keeps it for new lines).
    virtual bool routesEnter() const { return true; }
    // Whether the control consumes arrow keys itself (lists, combos).
    virtual bool ownsArrows() const { return false; }
    // Runs `fn` from the event loop after `ms`, unless the window has closed by then.
    void later(std::function<void()> fn, int ms = 0);
    // The events of the widgets the binding watches (installed as their filter), while attached.
    virtual bool filterEvent(QObject*, QEvent*) { return false; }

    rt::ui::Control* c_;
    WindowView& view_;
    QPointer<QWidget> w_;

private:
    bool eventFilter(QObject* o, QEvent* e) final;
    void syncCommon(rt::ui::Prop what);
    int updating_ = 0;
    bool pending_ = false;
    int acting_ = 0;
};

// Makes the binding (and widget, a child of `parent`) for a control of any kind.
std::unique_ptr<Binding> makeBinding(rt::ui::Control& c, WindowView& view, QWidget* parent);

// Creates bindings for extra control kinds (the DataWindow control registers itself).
using BindingMaker = std::function<std::unique_ptr<Binding>(rt::ui::Control&, WindowView&, QWidget*)>;
void registerBindingMaker(rt::ui::ControlKind kind, BindingMaker maker);

// Runs a model call, turning an exception into an error message box (scripts must not unwind
// through Qt).
void guarded(const std::function<void()>& fn);

}  // namespace gui
