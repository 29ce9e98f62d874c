/*
 * Ties each control of the runtime's model to a Qt widget and keeps the two in step. A person's
 * action comes as a Qt signal or event, mostly goes through act into one of the model's user
 * methods, and a full redraw from the model follows. A change made by a script comes the other way
 * through changed, which writes one property. The updating mark keeps such writes from being taken
 * for a person's actions, and acting_ holds redraws back while the control's own action runs.
 * makeBinding chooses the class by control kind, with registered makers first.
 */
#include "gui/binding.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTimer>
#include <QTreeWidget>
#include <map>

#include "gui/pictures.h"
#include "gui/plain_text.h"
#include "gui/qtui.h"
#include "gui/style.h"
#include "gui/window_view.h"
#include "runtime/syserror.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/window.h"

namespace gui {

using rt::ui::Control;
using rt::ui::ControlKind;
using rt::ui::Key;
using rt::ui::Prop;

namespace {

// The pointers are borrowed on both sides. An entry goes when the binding detaches or is
// destroyed, or when the widget is destroyed, whichever comes first.
QHash<QWidget*, Binding*>& widgetMap() {
    static QHash<QWidget*, Binding*> m;
    return m;
}

// Being a local static, the map is built at its first use, so a maker may register during static
// initialisation before this file's own globals exist.
std::map<ControlKind, BindingMaker>& makers() {
    static std::map<ControlKind, BindingMaker> m;
    return m;
}

// Keys without a case become Key::Other. Shift+Tab is among them, as Qt reports it as Key_Backtab;
// keyPressed turns it into Tab itself.
Key toKey(int k) {
    switch (k) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return Key::Enter;
        case Qt::Key_Tab:
            return Key::Tab;
        case Qt::Key_Escape:
            return Key::Escape;
        case Qt::Key_Up:
            return Key::Up;
        case Qt::Key_Down:
            return Key::Down;
        case Qt::Key_Left:
            return Key::Left;
        case Qt::Key_Right:
            return Key::Right;
        case Qt::Key_PageUp:
            return Key::PageUp;
        case Qt::Key_PageDown:
            return Key::PageDown;
        case Qt::Key_Home:
            return Key::Home;
        case Qt::Key_End:
            return Key::End;
        case Qt::Key_Delete:
            return Key::Delete;
        case Qt::Key_F1:
            return Key::F1;
        default:
            return Key::Other;
    }
}

// The colour is packed as 0xRRGGBB and bits above that are ignored: 0xFF8000 gives red 255, green
// 128, blue 0.
QColor toColor(rt::ui::Color c) { return QColor((c >> 16) & 0xff, (c >> 8) & 0xff, c & 0xff); }

// The colour given is the enabled control's; a disabled one is drawn grey.
void setTextColor(QWidget* w, rt::ui::Color c) {
    QPalette p = w->palette();
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText}) {
        p.setColor(QPalette::Active, role, toColor(c));
        p.setColor(QPalette::Inactive, role, toColor(c));
        p.setColor(QPalette::Disabled, role, toColor(rt::ui::kDisabledText));
    }
    w->setPalette(p);
}

}  // namespace

// Qt does not carry exceptions through its event loop, so whatever a script throws as
// std::exception ends here in a message. The caller goes on afterwards as if fn had returned, and
// must not assume that fn finished.
void guarded(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        QMessageBox::critical(QApplication::activeWindow(), "系统错误",
                              QString::fromStdString("操作没有完成。\n" + rt::exceptionReason(e)));
    }
}

Binding::Binding(Control& c, WindowView& view) : c_(&c), view_(view) { c.setObserver(this); }

// The widget is not deleted here, because its Qt parent owns it; only the links to it are cut.
Binding::~Binding() {
    detach();
    if (w_) widgetMap().remove(w_);
}

// Clearing c_ is what turns the binding off: the entry points test it and return, so a callback
// that still arrives does nothing. The observer is taken away only if it is still this binding,
// since another may have replaced it.
void Binding::detach() {
    if (c_ && c_->observer() == this) c_->setObserver(nullptr);
    c_ = nullptr;
    // Nothing of the widgets reaches a binding whose window has closed: they stay until the
    // event loop deletes them, and may still be activated, focused or signalled meanwhile.
    if (w_) {
        widgetMap().remove(w_);
        QObject::disconnect(w_, nullptr, this, nullptr);
        for (QObject* o : w_->findChildren<QObject*>()) QObject::disconnect(o, nullptr, this, nullptr);
    }
    QObject::disconnect(qApp, nullptr, this, nullptr);
}

void Binding::setWidget(QWidget* w) {
    w_ = w;
    widgetMap().insert(w, this);
    // The lambda keeps the bare address because it serves only as the key to remove; by then the
    // object is no longer a usable widget.
    connect(w, &QObject::destroyed, this, [w] { widgetMap().remove(w); });
}

// The timer belongs to this binding, so deleting the binding cancels the call. attached is asked
// again right before fn runs, as the window may have closed during the delay or the wait.
void Binding::later(std::function<void()> fn, int ms) {
    QTimer::singleShot(ms, this, [this, fn = std::move(fn)] {
        QtUi::afterServerWait(this, [this, fn] {
            if (attached()) fn();
        });
    });
}

bool Binding::eventFilter(QObject* o, QEvent* e) { return attached() && filterEvent(o, e); }

// Finds the nearest bound widget at or above w, so the inner line edit of a combo box leads to the
// combo's binding. The walk stops at a window, which keeps a dialog from being answered by the
// window that is its parent. Null, or nothing found, gives null.
Binding* Binding::of(QWidget* w) {
    auto& m = widgetMap();
    for (; w; w = w->parentWidget()) {
        if (auto it = m.find(w); it != m.end()) return it.value();
        if (w->isWindow()) break;
    }
    return nullptr;
}

// The model calls this for each property it changes. While this control's own action runs nothing
// is drawn, because act redraws everything at the end; a script that sets the text a hundred times
// then costs one redraw. Changes to other controls are drawn at once, as acting_ belongs to one
// binding.
void Binding::changed(Control&, Prop what) {
    if (!c_ || !w_) return;
    if (acting_ > 0) {
        pending_ = true;
        return;
    }
    Updating u(*this);
    syncCommon(what);
    sync(what);
}

void Binding::syncAll() {
    if (!c_ || !w_) return;
    Updating u(*this);
    // The order matters. Geometry comes before Picture because a button takes its icon size from
    // the widget's size, and Items before Selection because a row must exist to be selected. Focus
    // is left out, so a redraw does not call setFocus.
    for (Prop p : {Prop::Geometry, Prop::Visible, Prop::Enabled, Prop::Text, Prop::Checked, Prop::Color,
                   Prop::Items, Prop::Selection, Prop::Picture, Prop::State, Prop::Data})
        sync(p), syncCommon(p);
    settled();
}

void Binding::syncCommon(Prop what) {
    if (c_->kind() == ControlKind::TabPage) return;  // the tab places its pages
    switch (what) {
        case Prop::Geometry:
            w_->setGeometry(pxRect(c_->x(), c_->y(), c_->width(), c_->height()));
            // Only widgets that lie directly on the canvas report a move; those on a tab page have
            // another parent.
            if (w_->parentWidget() == view_.canvas()) view_.controlsMoved();
            break;
        case Prop::Visible:
            w_->setVisible(c_->visible());
            if (w_->parentWidget() == view_.canvas()) view_.controlsMoved();
            break;
        case Prop::Enabled:
            w_->setEnabled(c_->enabled());
            break;
        case Prop::Focus:
            // A widget of the control's own (a field of a form) keeps the keyboard; one of a
            // control inside it (a button on a tab page) gives it up.
            if (Binding::of(QApplication::focusWidget()) != this) w_->setFocus(Qt::OtherFocusReason);
            break;
        default:
            break;
    }
}

// Runs a person's action as a script. The updating test drops signals caused by the binding's own
// writes. The script may close the window and delete this binding, so self is tested before any
// member is touched again. Actions can nest: the inner one leaves acting_ at 1, and only the
// outermost redraws. The redraw also follows a failed script, which puts the widget back to what
// the model holds.
void Binding::act(const std::function<void()>& fn) {
    if (!c_ || updating()) return;
    QPointer<Binding> self(this);
    ++acting_;
    guarded([&] { rt::ui::runScript(fn); });
    if (!self) return;
    --acting_;
    if (acting_ == 0) {
        pending_ = false;
        syncAll();
    }
}

// When the model moves the focus itself, the widget's focus event comes back here and ends at the
// test for win->focused() == c_. Without that test the focus scripts would run a second time.
void Binding::focusArrived() {
    if (!c_ || updating()) return;
    rt::ui::Window* win = c_->window();
    if (!win || !win->isOpen() || win->focused() == c_) return;
    if (!c_->focusable()) return;
    Control* c = c_;
    guarded([&] { rt::ui::runScript([&] { win->setFocusTo(c); }); });
}

// True means that the key is used up and the widget should not get it; false leaves it to the
// widget. A script that throws leaves consumed as it was, false, except for Tab, which counts as
// used in any case.
bool Binding::keyPressed(int qtKey, Qt::KeyboardModifiers mods) {
    if (!c_) return false;
    rt::ui::Window* win = c_->window();
    if (!win || !win->isOpen()) return false;
    Key k = toKey(qtKey);
    if (qtKey == Qt::Key_Backtab) k = Key::Tab;
    bool hasTabOrder = false;
    for (Control* c : win->allControls())
        if (c->tabOrder() > 0) hasTabOrder = true;
    bool consumed = false;
    QPointer<Binding> self(this);
    if (k == Key::Tab) {
        // In a window where no control has a tab order, Tab stays with Qt.
        if (!hasTabOrder) return false;
        bool back = qtKey == Qt::Key_Backtab || (mods & Qt::ShiftModifier);
        // The model's focus is put on this control first, so that focusNext starts from here and
        // not from where the model last stood. A key script that takes Tab keeps the focus in
        // place. c_ is tested again because the focus scripts may have closed the window.
        guarded([&] {
            rt::ui::runScript([&] {
                if (win->focused() != c_) win->setFocusTo(c_);
                if (back) return win->userBackTab();
                if (c_ && c_->userKey(Key::Tab)) return;
                win->focusNext();
            });
        });
        return true;
    }
    // Enter goes to the widget only if the control does not route it, has no key script and the
    // window does not use Enter as Tab. That is how a multi-line edit gets its line breaks.
    if (k == Key::Enter && !routesEnter() && !c_->key && !win->enterAsTab()) return false;
    // Without a key script, these keys go straight to the widget and start no script, so ordinary
    // typing costs nothing here. Enter, Escape and F1 are not in the list and can still reach the
    // window.
    if ((k == Key::Up || k == Key::Down || k == Key::Left || k == Key::Right || k == Key::Home ||
         k == Key::End || k == Key::PageUp || k == Key::PageDown || k == Key::Other || k == Key::Delete) &&
        !c_->key)
        return false;
    if ((ownsArrows() || k == Key::Other) && k != Key::Enter && k != Key::Escape && k != Key::F1) {
        // Only the control's own key script sees it; the widget keeps the key otherwise.
        guarded([&] { consumed = rt::ui::runScript([&] { return c_->userKey(k); }); });
        return consumed;
    }
    // What is left goes to the window: Enter, Escape and F1, and the moving keys of a control that
    // has a key script but does not own its arrows. The focus is moved first so that the window's
    // key handling finds this control current.
    guarded([&] {
        consumed = rt::ui::runScript([&] {
            if (win->focused() != c_ && c_->focusable()) win->setFocusTo(c_);
            return win->userKey(k);
        });
    });
    // The key scripts run outside act, so the redraw is done here. If an action of this control is
    // under way, its own end redraws instead.
    if (self && acting_ == 0) syncAll();
    return consumed;
}

// A press matters only to a control with a mousedown script or automatic dragging, a release only
// to one with a mouseup script. For others no script runs and nothing is redrawn.
void Binding::mouse(bool down) {
    if (!c_ || updating()) return;
    if (down ? !(c_->mousedown || c_->dragAuto) : !c_->mouseup) return;
    act([&] { c_->userMouse(down ? rt::ui::Mouse::Down : rt::ui::Mouse::Up); });
}

// Uses guarded and not act, because act would redraw the whole control at each movement of the
// pointer.
void Binding::pointerMoved() {
    if (!c_ || updating() || !c_->mousemove) return;
    Control* c = c_;
    guarded([&] { rt::ui::runScript([&] { c->userMouse(rt::ui::Mouse::Move); }); });
}

void Binding::dropHere(const QPoint&) {
    if (c_) act([this] { c_->userDrop(); });
}

// ---- the standard controls ----

namespace {

class ButtonBinding : public Binding {
public:
    ButtonBinding(Control& c, WindowView& v, QWidget* parent) : Binding(c, v) {
        auto* b = new QPushButton(parent);
        // In a QDialog a push button is auto-default and is pressed by Enter. Both settings are
        // off, so that Qt's rule does not click a button the model knows nothing of.
        b->setAutoDefault(false);
        b->setDefault(false);
        setWidget(b);
        connect(b, &QPushButton::clicked, this, [this] { act([this] { c_->userClick(); }); });
    }
    void sync(Prop what) override {
        auto* b = static_cast<QPushButton*>(w_.data());
        if (what == Prop::Text) b->setText(q(c_->text()));
        if (what == Prop::Picture && c_->kind() == ControlKind::PictureButton) {
            auto* pb = static_cast<rt::ui::PictureButton*>(c_);
            QIcon icon = loadIcon(pb->pictureName());
            b->setIcon(icon);
            // The icon leaves 8 pixels of the shorter side and has at least 16: a button of 100 by
            // 40 gets 32, or 24 if it also has a text, and one 20 high gets 16.
            int side = std::max(16, std::min(b->height(), b->width()) - 8);
            if (!c_->text().empty()) side = std::min(side, 24);
            b->setIconSize(QSize(side, side));
        }
    }
};

class StaticTextBinding : public Binding {
public:
    StaticTextBinding(Control& c, WindowView& v, QWidget* parent) : Binding(c, v) {
        auto* l = new QLabel(parent);
        l->setWordWrap(true);
        setWidget(l);
        // QLabel has no clicked signal, so the click is read from the mouse events in filterEvent,
        // which returns false to let the label see them too.
        l->installEventFilter(this);
    }
    void sync(Prop what) override {
        auto* l = static_cast<QLabel*>(w_.data());
        auto& st = static_cast<rt::ui::StaticText&>(*c_);
        if (what == Prop::Text) l->setText(q(st.text()));
        if (what == Prop::Color) setTextColor(l, st.textColor());
        if (what == Prop::State || what == Prop::Text) {
            Qt::Alignment a = Qt::AlignVCenter;
            a |= st.alignment == rt::ui::StaticText::Align::Center  ? Qt::AlignHCenter
                 : st.alignment == rt::ui::StaticText::Align::Right ? Qt::AlignRight
                                                                    : Qt::AlignLeft;
            l->setAlignment(a);
        }
    }
    bool filterEvent(QObject* o, QEvent* e) override {
        if (o == w_ && e->type() == QEvent::MouseButtonRelease) act([this] { c_->userClick(); });
        if (o == w_ && e->type() == QEvent::MouseButtonDblClick) act([this] { c_->userDoubleClick(); });
        return false;
    }
};

class GroupBoxBinding : public Binding {
public:
    GroupBoxBinding(Control& c, WindowView& v, QWidget* parent) : Binding(c, v) {
        auto* g = new QGroupBox(parent);
        // The frame may lie over the controls it surrounds; as it lets the mouse through, they
        // still get their clicks.
        g->setAttribute(Qt::WA_TransparentForMouseEvents);
        setWidget(g);
    }
    void sync(Prop what) override {
        if (what == Prop::Text) static_cast<QGroupBox*>(w_.data())->setTitle(q(c_->text()));
    }
};

class LineEditBinding : public Binding {
public:
    LineEditBinding(Control& c, WindowView& v, QWidget* parent) : Binding(c, v) {
        auto* e = new QLineEdit(parent);
        setWidget(e);
        // textEdited is sent for a person's typing and not for setText, so what sync writes does
        // not come back as input.
        connect(e, &QLineEdit::textEdited, this, [this](const QString& t) {
            act([this, t] { static_cast<rt::ui::EditBase*>(c_)->userType(modelText(t)); });
        });
        if (c.kind() == ControlKind::EditMask)
            setupMask(e);
        else
            keepOneLine(e);
    }
    std::string modelText(const QString& t) const {
        auto* e = static_cast<QLineEdit*>(w_.data());
        if (!e->inputMask().isEmpty()) {
            // Nothing typed into a mask: the text is empty, not the bare separators.
            bool any = false;
            const QString mask = maskChars_;
            for (int i = 0; i < t.size(); ++i)
                if (i < mask.size() && mask[i] == '_' && !t[i].isSpace()) any = true;
            if (!any) return {};
        }
        return s(t);
    }
    void setupMask(QLineEdit* e) {
        auto& m = static_cast<rt::ui::EditMask&>(*c_);
        using MT = rt::ui::EditMask::MaskType;
        if (m.maskType == MT::Number || m.maskType == MT::Decimal) {
            // Accepts a sign, digits with commas and one decimal point, such as -1,234.5, and also
            // an empty field. The edit is the validator's parent and deletes it.
            e->setValidator(new QRegularExpressionValidator(QRegularExpression("[-+]?[0-9,]*\\.?[0-9]*"), e));
            e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            return;
        }
        // Digits alone ("####", the number of copies): typed as digits, shown without blanks.
        if (m.maskType == MT::String && !m.mask.empty() &&
            m.mask.find_first_not_of('#') == std::string::npos) {
            e->setValidator(new QRegularExpressionValidator(
                QRegularExpression(QString("[0-9]{0,%1}").arg(m.mask.size())), e));
            return;
        }
        // Translates the model's mask into Qt's, one typed position at a time, with a mark for
        // each in maskChars_. The string mask ##-a becomes 00\-n and ##-a gives the marks __-_.
        // The backslash keeps a literal from being read as a mask character.
        QString qm;
        for (QChar ch : q(m.mask)) {
            if (m.maskType == MT::Date || m.maskType == MT::DateTime) {
                if (QString("ymdhs").contains(ch.toLower()))
                    qm += '0', maskChars_ += '_';
                else
                    qm += QString("\\") + ch, maskChars_ += ch;
                continue;
            }
            switch (ch.unicode()) {
                case '#':
                    qm += '0', maskChars_ += '_';
                    break;
                case 'x':
                    qm += 'x', maskChars_ += '_';
                    break;
                case 'a':
                    qm += 'n', maskChars_ += '_';
                    break;
                case '!':
                    // The > turns on upper case for this one position and the trailing ! turns it
                    // off again, so the next position is not affected; ^ does the same with lower
                    // case.
                    qm += ">x!", maskChars_ += '_';
                    break;
                case '^':
                    qm += "<x!", maskChars_ += '_';
                    break;
                default:
                    qm += QString("\\") + ch, maskChars_ += ch;
            }
        }
        if (!qm.isEmpty()) e->setInputMask(qm + ";_");
    }
    void sync(Prop what) override {
        auto* e = static_cast<QLineEdit*>(w_.data());
        auto& ed = static_cast<rt::ui::EditBase&>(*c_);
        if (what == Prop::Text && modelText(e->text()) != ed.text()) {
            // Writing the text moves the caret, so its place is kept and cut to the new length: a
            // caret at 5 stands at 3 when the new text has three characters.
            int pos = e->cursorPosition();
            setOneLineText(e, q(ed.text()));
            e->setCursorPosition(std::min(pos, static_cast<int>(e->text().size())));
        }
        // Each of these sets the text anew when called, which forgets the undo steps: only a change.
        if (what == Prop::State) {
            if (e->isReadOnly() != ed.displayOnly) e->setReadOnly(ed.displayOnly);
            if (c_->kind() == ControlKind::SingleLineEdit) {
                // A field only the program fills looks read-only and is no stop of the keyboard.
                e->setFocusPolicy(ed.displayOnly ? Qt::NoFocus : Qt::StrongFocus);
                QPalette p = e->palette();
                const QColor base = ed.displayOnly ? QApplication::palette().color(QPalette::Window)
                                                   : QApplication::palette().color(QPalette::Base);
                if (p.color(QPalette::Base) != base) {
                    p.setColor(QPalette::Base, base);
                    e->setPalette(p);
                }
            }
            // A limit of 0 leaves Qt's own maximum. A masked field is passed over because its mask
            // already fixes the length.
            if (ed.limit > 0 && c_->kind() != ControlKind::EditMask && e->maxLength() != ed.limit)
                e->setMaxLength(ed.limit);
            if (c_->kind() == ControlKind::SingleLineEdit) {
                const auto mode = static_cast<rt::ui::SingleLineEdit&>(ed).password() ? QLineEdit::Password
                                                                                      : QLineEdit::Normal;
                if (e->echoMode() != mode) e->setEchoMode(mode);
            }
        }
    }

private:
    QString maskChars_;  // '_' where the person types, the literal elsewhere
};

class MultiLineEditBinding : public Binding {
public:
    MultiLineEditBinding(Control& c, WindowView& v, QWidget* parent) : Binding(c, v) {
        auto* e = new QPlainTextEdit(parent);
        setWidget(e);
        connect(e, &QPlainTextEdit::textChanged, this, [this] {
            // Unlike textEdited, textChanged is also sent when sync writes the text, so the test
            // comes before the text is read and converted.
            if (updating()) return;
            std::string t = plainText(static_cast<QPlainTextEdit*>(w_.data()));
            act([this, t] { static_cast<rt::ui::EditBase*>(c_)->userType(t); });
            pushSelection();
        });
        connect(e, &QPlainTextEdit::cursorPositionChanged, this, [this] { pushSelection(); });
        connect(e, &QPlainTextEdit::selectionChanged, this, [this] { pushSelection(); });
    }
    // The caret and selection go to the model, where ReplaceText works.
    void pushSelection() {
        // The equality test ends the round trip between widget and model: a selection that sync
        // has just set is reported by Qt, found equal and dropped. Positions are counted in the
        // model's text, which plainTextPosition converts to.
        if (updating() || !c_) return;
        auto* e = static_cast<QPlainTextEdit*>(w_.data());
        QTextCursor cur = e->textCursor();
        int a = plainTextPosition(e, cur.selectionStart()), b = plainTextPosition(e, cur.selectionEnd());
        auto& m = static_cast<rt::ui::MultiLineEdit&>(*c_);
        if (m.position() == a && m.selectedLength() == b - a) return;
        Updating u(*this);
        guarded([&] { m.userSelect(a, b - a); });
    }
    // Enter is a line break in this control, so it is not routed to the window by itself;
    // keyPressed still sends it there for a key script or a window that uses Enter as Tab.
    bool routesEnter() const override { return false; }
    // Up and Down move the caret here, so keyPressed offers them to the control's own key script
    // and never to the window.
    bool ownsArrows() const override { return true; }
    void sync(Prop what) override {
        auto* e = static_cast<QPlainTextEdit*>(w_.data());
        auto& m = static_cast<rt::ui::MultiLineEdit&>(*c_);
        if (what == Prop::Text && plainText(e) != m.text()) setPlainText(e, m.text());
        // Runs after the text is written, since the indexes refer to the new text. Position 3 with
        // length 2 puts the anchor at 3 and the caret at 5. An equal selection is left alone, so
        // one made backwards keeps its caret at the start.
        if (what == Prop::Text || what == Prop::Selection) {
            QTextCursor cur = e->textCursor();
            int a = plainTextIndex(e, m.position()), b = plainTextIndex(e, m.position() + m.selectedLength());
            if (cur.selectionStart() != a || cur.selectionEnd() != b) {
                cur.setPosition(a);
                cur.setPosition(b, QTextCursor::KeepAnchor);
                e->setTextCursor(cur);
            }
        }
        if (what == Prop::State) e->setReadOnly(m.displayOnly);
    }
};

class CheckBoxBinding : public Binding {
public:
    CheckBoxBinding(Control& c, WindowView& v, QWidget* parent) : Binding(c, v) {
        auto* b = new QCheckBox(parent);
        setWidget(b);
        // clicked comes from the person alone, while toggled would also follow setChecked in sync.
        // Qt has already flipped the box by then; the redraw after act sets it to what the model
        // decided.
        connect(b, &QCheckBox::clicked, this, [this] { act([this] { c_->userClick(); }); });
    }
    void sync(Prop what) override {
        auto* b = static_cast<QCheckBox*>(w_.data());
        if (what == Prop::Text) b->setText(q(c_->text()));
        if (what == Prop::Checked) b->setChecked(static_cast<rt::ui::CheckBox&>(*c_).checked());
    }
};

class RadioBinding : public Binding {
public:
    RadioBinding(Control& c, WindowView& v, QWidget* parent) : Binding(c, v) {
        auto* b = new QRadioButton(parent);
        b->setAutoExclusive(false);  // the model decides which buttons clear
        setWidget(b);
        connect(b, &QRadioButton::clicked, this, [this] { act([this] { c_->userClick(); }); });
    }
    void sync(Prop what) override {
        auto* b = static_cast<QRadioButton*>(w_.data());
        auto& r = static_cast<rt::ui::RadioButton&>(*c_);
        if (what == Prop::Text) b->setText(q(r.text()));
        if (what == Prop::Checked) b->setChecked(r.checked());
        if (what == Prop::Color) setTextColor(b, r.textColor());
    }
};

class ComboBinding : public Binding {
public:
    ComboBinding(Control& c, WindowView& v, QWidget* parent) : Binding(c, v) {
        auto* cb = new QComboBox(parent);
        cb->setMaxVisibleItems(15);
        setWidget(cb);
        // activated is sent for a person's choice, even of the item already shown, and not for
        // setCurrentIndex. Qt counts items from 0 and the model from 1.
        connect(cb, &QComboBox::activated, this, [this](int i) {
            act([this, i] { static_cast<rt::ui::DropDownListBox*>(c_)->userSelect(i + 1); });
        });
        syncEditable();
    }
    void syncEditable() {
        auto* cb = static_cast<QComboBox*>(w_.data());
        auto& d = static_cast<rt::ui::DropDownListBox&>(*c_);
        // setEditable(true) creates a new line edit, which needs its own connection. Returning
        // when nothing changed keeps the same line edit from being connected twice, which would
        // report each keystroke double.
        if (cb->isEditable() == d.allowEdit) return;
        cb->setEditable(d.allowEdit);
        if (d.allowEdit) {
            // By default Qt adds a typed text to the list on Enter; the items belong to the model,
            // so that is turned off.
            cb->setInsertPolicy(QComboBox::NoInsert);
            keepOneLine(cb->lineEdit());
            connect(cb->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& t) {
                act([this, t] { static_cast<rt::ui::DropDownListBox*>(c_)->userType(s(t)); });
            });
        }
    }
    bool ownsArrows() const override { return true; }
    void sync(Prop what) override {
        auto* cb = static_cast<QComboBox*>(w_.data());
        auto& d = static_cast<rt::ui::DropDownListBox&>(*c_);
        if (what == Prop::State) syncEditable();
        if (what == Prop::Items) {
            cb->clear();
            auto* pic = dynamic_cast<rt::ui::DropDownPictureListBox*>(&d);
            for (int i = 1; i <= d.totalItems(); ++i) {
                QIcon icon;
                if (pic) {
                    int p = pic->itemPicture(i);
                    // Picture numbers start at 1; 0 or a number past the list leaves the item
                    // without an icon.
                    if (p >= 1 && p <= static_cast<int>(pic->pictures().size()))
                        icon = loadIcon(pic->pictures()[p - 1]);
                }
                cb->addItem(icon, q(d.itemText(i)));
            }
        }
        // Filling the list drops the current item, so Items also sets the selection again. A
        // selectedIndex of 0 becomes -1, Qt's value for none.
        if (what == Prop::Items || what == Prop::Selection || what == Prop::Text) {
            cb->setCurrentIndex(d.selectedIndex() - 1);
            if (cb->isEditable() && cb->currentText() != q(d.text())) cb->setEditText(q(d.text()));
            // A text given that is none of the items shows in the box.
            if (!cb->isEditable()) cb->setPlaceholderText(d.selectedIndex() > 0 ? QString() : q(d.text()));
        }
    }
};

class ListBoxBinding : public Binding {
public:
    ListBoxBinding(Control& c, WindowView& v, QWidget* parent) : Binding(c, v) {
        auto* l = new QListWidget(parent);
        setWidget(l);
        auto& lb = static_cast<rt::ui::ListBox&>(c);
        multi_ = lb.multiSelect || lb.extendedSelect;
        l->setSelectionMode(multi_ ? QAbstractItemView::MultiSelection : QAbstractItemView::SingleSelection);
        // With multiple selection each click must count, even on the row that is already current,
        // so itemClicked is used. With single selection currentRowChanged also catches moves by
        // the keyboard; its -1 for no row is ignored.
        if (multi_) {
            connect(l, &QListWidget::itemClicked, this, [this](QListWidgetItem* it) {
                int row = static_cast<QListWidget*>(w_.data())->row(it);
                act([this, row] { static_cast<rt::ui::ListBox*>(c_)->userSelect(row + 1); });
            });
        } else {
            connect(l, &QListWidget::currentRowChanged, this, [this](int row) {
                if (row >= 0) act([this, row] { static_cast<rt::ui::ListBox*>(c_)->userSelect(row + 1); });
            });
        }
        connect(l, &QListWidget::itemDoubleClicked, this, [this] { act([this] { c_->userDoubleClick(); }); });
    }
    bool ownsArrows() const override { return true; }
    void sync(Prop what) override {
        auto* l = static_cast<QListWidget*>(w_.data());
        auto& lb = static_cast<rt::ui::ListBox&>(*c_);
        if (what == Prop::Items) {
            l->clear();
            for (const auto& t : lb.items()) l->addItem(q(t));
        }
        if (what == Prop::Items || what == Prop::Selection) {
            for (int i = 0; i < l->count(); ++i) l->item(i)->setSelected(lb.state(i + 1) == 1);
            if (!multi_) {
                int sel = lb.selectedIndex();
                // NoUpdate moves the current row without touching the selected states set just
                // before. A selection of 0 gives row -1, no current row.
                l->setCurrentRow(sel - 1, QItemSelectionModel::NoUpdate);
                if (sel > 0) l->scrollToItem(l->item(sel - 1));
            }
        }
    }

private:
    bool multi_ = false;
};

class TreeBinding : public Binding {
public:
    TreeBinding(Control& c, WindowView& v, QWidget* parent) : Binding(c, v) {
        auto* t = new QTreeWidget(parent);
        t->setHeaderHidden(true);
        t->setColumnCount(1);
        setWidget(t);
        connect(t, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* it) {
            long h = handleOf(it);
            act([this, h] { tree().userExpand(h); });
        });
        connect(t, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* it) {
            long h = handleOf(it);
            act([this, h] { tree().collapseItem(h); });
        });
        connect(t, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* cur) {
            if (!cur) return;
            long h = handleOf(cur);
            if (h != tree().currentItem()) act([this, h] { tree().userSelect(h); });
        });
        connect(t, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* it) {
            long h = handleOf(it);
            act([this, h] { tree().userDoubleClick(h); });
        });
    }
    rt::ui::TreeView& tree() const { return static_cast<rt::ui::TreeView&>(*c_); }
    // Each widget item carries its model handle as data, and items_ leads back from handle to
    // item. A null item gives 0, the number addChildren also uses for the parent of the top level.
    static long handleOf(QTreeWidgetItem* it) { return it ? it->data(0, Qt::UserRole).toLongLong() : 0; }
    bool ownsArrows() const override { return true; }

    void sync(Prop what) override {
        if (what == Prop::Picture) icons_.clear();
        if (what == Prop::Items || what == Prop::Picture) scheduleRebuild();
        // While a rebuild is waiting, items_ does not match the model, so the selection is left to
        // the rebuild, which ends by setting it.
        if (what == Prop::Selection && !rebuildQueued_) syncSelection();
    }
    // A script that fills the tree changes its items once an item: the widget is rebuilt once,
    // from the event loop, after the script.
    void scheduleRebuild() {
        if (rebuildQueued_) return;
        rebuildQueued_ = true;
        QTimer::singleShot(0, this, [this] { rebuildNow(); });
    }
    // After a person's action, unless it came from the tree's own signals (expanding runs
    // itempopulate), where its items must stay.
    void settled() override {
        // sender is null outside a slot. Inside one of the tree's own signals the rebuild waits
        // for the timer, because clear would delete the item Qt is still working on.
        if (QObject::sender() == nullptr) rebuildNow();
    }
    void rebuildNow() {
        // An immediate rebuild leaves its timer running; the timer then finds the flag cleared and
        // does nothing. The test of c_ and w_ covers a window closed in between.
        if (!rebuildQueued_) return;
        rebuildQueued_ = false;
        if (c_ && w_) {
            Updating u(*this);
            rebuild();
        }
    }
    void rebuild() {
        auto* t = static_cast<QTreeWidget*>(w_.data());
        int scroll = t->verticalScrollBar()->value();
        // Blocked signals keep clear and setCurrentItem from being reported as a person's
        // selection. clear also deletes the items, so items_ is emptied with it, and the scroll
        // position is set back last, when the rows exist again.
        QSignalBlocker block(t);
        t->setUpdatesEnabled(false);
        t->clear();
        items_.clear();
        addChildren(nullptr, 0);
        // Expanded state after all items exist.
        for (auto& [h, it] : items_)
            if (const auto* m = tree().item(h)) it->setExpanded(m->expanded);
        syncSelection();
        t->verticalScrollBar()->setValue(scroll);
        t->setUpdatesEnabled(true);
    }
    // One icon a picture of the tree's list, found and loaded once.
    const QIcon& icon(int index) {
        // Picture numbers start at 1, hence the index less one; addChildren checks the range
        // before it asks.
        auto it = icons_.find(index);
        if (it == icons_.end()) it = icons_.emplace(index, loadIcon(tree().pictures()[index - 1])).first;
        return it->second;
    }
    void addChildren(QTreeWidgetItem* parentItem, long parent) {
        auto* t = static_cast<QTreeWidget*>(w_.data());
        for (long h : tree().childrenOf(parent)) {
            const auto* m = tree().item(h);
            if (!m) continue;
            auto* it = parentItem ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(t);
            it->setText(0, q(m->label));
            it->setData(0, Qt::UserRole, static_cast<qlonglong>(h));
            if (m->pictureIndex >= 1 && m->pictureIndex <= static_cast<int>(tree().pictures().size()))
                it->setIcon(0, icon(m->pictureIndex));
            if (m->bold) {
                QFont f = it->font(0);
                f.setBold(true);
                it->setFont(0, f);
            }
            items_[h] = it;
            addChildren(it, h);
            // An item the model marks as having children, but with none loaded yet, still gets an
            // expander. Without it nobody could open the item, and the script that fills it would
            // not run.
            if (m->children && it->childCount() == 0)
                it->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        }
    }
    void syncSelection() {
        auto* t = static_cast<QTreeWidget*>(w_.data());
        QSignalBlocker block(t);
        auto it = items_.find(tree().currentItem());
        t->setCurrentItem(it == items_.end() ? nullptr : it->second);
    }

private:
    std::map<long, QTreeWidgetItem*> items_;
    std::map<int, QIcon> icons_;
    bool rebuildQueued_ = false;
};

class PictureBinding : public Binding {
public:
    PictureBinding(Control& c, WindowView& v, QWidget* parent) : Binding(c, v) {
        auto* l = new QLabel(parent);
        l->setAlignment(Qt::AlignCenter);
        setWidget(l);
        l->installEventFilter(this);
    }
    void sync(Prop what) override {
        // Geometry counts as well because the picture is scaled to the control's size.
        if (what != Prop::Picture && what != Prop::Text && what != Prop::Geometry) return;
        auto* l = static_cast<QLabel*>(w_.data());
        auto& p = static_cast<rt::ui::Picture&>(*c_);
        QPixmap pm = loadPixmap(p.pictureName());
        if (pm.isNull()) {
            if (QIcon icon = loadIcon(p.pictureName()); !icon.isNull()) pm = icon.pixmap(24, 24);
        }
        if (!pm.isNull()) {
            QSize box = pxRect(0, 0, p.width(), p.height()).size();
            // The proportions are kept, so a picture of 200 by 100 in a box of 50 by 50 is drawn
            // 50 by 25; originalSize skips the scaling.
            l->setPixmap(p.originalSize ? pm : pm.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation));
            l->setFrameStyle(QFrame::NoFrame);
        } else {
            // No picture file: show the caption so that the picture can still be found and clicked.
            l->setPixmap({});
            l->setText(q(p.text()));
            // A thin picture without a file is a rule across the window.
            if (p.text().empty() && (p.height() <= 4 || p.width() <= 4))
                l->setFrameStyle((p.height() <= 4 ? QFrame::HLine : QFrame::VLine) | QFrame::Sunken);
            else
                l->setFrameStyle(p.text().empty() ? QFrame::NoFrame : QFrame::Panel | QFrame::Raised);
        }
        l->setCursor(p.clicked ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    bool filterEvent(QObject* o, QEvent* e) override {
        if (o == w_ && e->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton)
            act([this] { c_->userClick(); });
        if (o == w_ && e->type() == QEvent::MouseButtonDblClick) act([this] { c_->userDoubleClick(); });
        return false;
    }
};

// A page of a tab: its widget is the page's canvas, placed by the tab.
class TabPageBinding : public Binding {
public:
    TabPageBinding(Control& c, WindowView& v, QWidget* page) : Binding(c, v) { setWidget(page); }
    void sync(Prop what) override {
        auto& p = static_cast<rt::ui::TabPage&>(*c_);
        auto* tw = tabWidget();
        if (!tw || !p.tab()) return;
        // The model counts pages from 1, the widget from 0. The range test leaves out a page the
        // tab does not hold.
        int i = p.tab()->indexOf(p) - 1;
        if (i < 0 || i >= tw->count()) return;
        if (what == Prop::Text) tw->setTabText(i, q(p.text()));
        if (what == Prop::Visible) tw->setTabVisible(i, p.visible());
        if (what == Prop::Enabled) tw->setTabEnabled(i, p.enabled());
        if (what == Prop::Picture) tw->setTabIcon(i, loadIcon(p.pictureName));
        if (what == Prop::State) tw->setTabToolTip(i, q(p.powerTipText));
    }
    QTabWidget* tabWidget() const {
        // The tab widget is not the direct parent of a page: Qt keeps pages in a stacked widget
        // inside it, so the search goes upwards.
        for (QWidget* w = w_ ? w_->parentWidget() : nullptr; w; w = w->parentWidget())
            if (auto* t = qobject_cast<QTabWidget*>(w)) return t;
        return nullptr;
    }
};

class TabBinding : public Binding {
public:
    TabBinding(Control& c, WindowView& v, QWidget* parent) : Binding(c, v) {
        auto* t = new QTabWidget(parent);
        setWidget(t);
        connect(t, &QTabWidget::currentChanged, this, [this](int i) {
            if (i >= 0) act([this, i] { static_cast<rt::ui::Tab*>(c_)->userSelect(i + 1); });
        });
        addMissingPages();
    }
    rt::ui::Tab& tab() const { return static_cast<rt::ui::Tab&>(*c_); }
    // Pages added to the model since the last look get a canvas and their controls.
    void addMissingPages() {
        auto* t = static_cast<QTabWidget*>(w_.data());
        // Adding the first page to an empty QTabWidget makes it current and sends currentChanged,
        // which would run the selection scripts while the pages are still being built.
        QSignalBlocker block(t);
        while (t->count() < tab().pageCount()) {
            rt::ui::TabPage& p = tab().page(t->count() + 1);
            auto* canvas = new QWidget;
            t->addTab(canvas, q(p.text()));
            // addTab has given the canvas to the tab widget by now, and the view takes the page's
            // binding. Then build fills the canvas with the page's controls, which may themselves
            // hold tabs.
            view_.adoptBinding(std::make_unique<TabPageBinding>(p, view_, canvas));
            view_.build(p, canvas);
        }
    }
    void sync(Prop what) override {
        auto* t = static_cast<QTabWidget*>(w_.data());
        if (what == Prop::Items) {
            addMissingPages();
            for (int i = 1; i <= tab().pageCount() && i <= t->count(); ++i) {
                t->setTabVisible(i - 1, tab().page(i).visible());
                t->setTabText(i - 1, q(tab().page(i).text()));
            }
        }
        if (what == Prop::Items || what == Prop::Selection) {
            QSignalBlocker block(t);
            // A selectedTab of 0 leaves the widget's current page as it is.
            if (tab().selectedTab() >= 1) t->setCurrentIndex(tab().selectedTab() - 1);
        }
    }
};

// A control kind the front end does not know yet: a labelled frame, so that the layout shows.
class PlaceholderBinding : public Binding {
public:
    PlaceholderBinding(Control& c, WindowView& v, QWidget* parent) : Binding(c, v) {
        auto* l = new QLabel(parent);
        l->setFrameStyle(QFrame::Box | QFrame::Plain);
        l->setAlignment(Qt::AlignCenter);
        setWidget(l);
    }
    void sync(Prop what) override {
        if (what == Prop::Text) static_cast<QLabel*>(w_.data())->setText(q(c_->name()));
    }
};

}  // namespace

// A second maker for the same kind replaces the first. Controls already bound keep the binding
// they have.
void registerBindingMaker(ControlKind kind, BindingMaker maker) { makers()[kind] = std::move(maker); }

// A registered maker goes before the built-in classes, and one that returns null falls back to
// them. syncAll is called here and not in the Binding constructor, where the virtual sync of the
// derived class could not be reached yet; it brings the new widget to the model's present state.
std::unique_ptr<Binding> makeBinding(Control& c, WindowView& v, QWidget* parent) {
    std::unique_ptr<Binding> b;
    if (auto it = makers().find(c.kind()); it != makers().end()) b = it->second(c, v, parent);
    if (!b) {
        switch (c.kind()) {
            case ControlKind::CommandButton:
            case ControlKind::PictureButton:
                b = std::make_unique<ButtonBinding>(c, v, parent);
                break;
            case ControlKind::StaticText:
                b = std::make_unique<StaticTextBinding>(c, v, parent);
                break;
            case ControlKind::GroupBox:
                b = std::make_unique<GroupBoxBinding>(c, v, parent);
                break;
            case ControlKind::SingleLineEdit:
            case ControlKind::EditMask:
                b = std::make_unique<LineEditBinding>(c, v, parent);
                break;
            case ControlKind::MultiLineEdit:
                b = std::make_unique<MultiLineEditBinding>(c, v, parent);
                break;
            case ControlKind::CheckBox:
                b = std::make_unique<CheckBoxBinding>(c, v, parent);
                break;
            case ControlKind::RadioButton:
                b = std::make_unique<RadioBinding>(c, v, parent);
                break;
            case ControlKind::DropDownListBox:
            case ControlKind::DropDownPictureListBox:
                b = std::make_unique<ComboBinding>(c, v, parent);
                break;
            case ControlKind::ListBox:
                b = std::make_unique<ListBoxBinding>(c, v, parent);
                break;
            case ControlKind::TreeView:
                b = std::make_unique<TreeBinding>(c, v, parent);
                break;
            case ControlKind::Tab:
                b = std::make_unique<TabBinding>(c, v, parent);
                break;
            case ControlKind::Picture:
                b = std::make_unique<PictureBinding>(c, v, parent);
                break;
            default:
                b = std::make_unique<PlaceholderBinding>(c, v, parent);
                break;
        }
    }
    b->syncAll();
    return b;
}

}  // namespace gui
