#include "gui/plain_text.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QRegularExpression>
#include <QValidator>
#include <algorithm>

namespace gui {

namespace {

const char* kCrLf = "vorn_crlf";

bool crlf(const QPlainTextEdit* e) { return e->property(kCrLf).toBool(); }

// The number of UTF-16 units of the character at `i` of the editor's text `t`.
int width(const QString& t, int i) { return t[i].isHighSurrogate() && i + 1 < t.size() ? 2 : 1; }

// Typing makes no line break, so one comes with a pasted text, which ends at the caret: from its
// first break up to the caret goes.
class OneLine : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override {
        const int br = input.indexOf(QRegularExpression("[\\r\\n]"));
        if (br >= 0) {
            input.remove(br, (pos > br ? pos : input.size()) - br);
            pos = std::min(pos, br);
        }
        input.replace('\t', ' ');
        return Acceptable;
    }
};

// What a one-line editor takes of a pasted text: up to its first line break, tabs as blanks.
QString firstLine(QString t) {
    const int br = t.indexOf(QRegularExpression("[\\r\\n]"));
    if (br >= 0) t.truncate(br);
    return t.replace('\t', ' ');
}

// A paste inserts what the editor takes, as typing does, so that it can be taken back (a text
// the validator has to cut is set anew, which forgets the editor's undo steps).
class PasteFirstLine : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* ev) override {
        auto* e = qobject_cast<QLineEdit*>(o);
        if (!e || e->isReadOnly()) return false;
        if (ev->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(ev)->matches(QKeySequence::Paste)) {
            paste(e);
            return true;
        }
        if (ev->type() == QEvent::ContextMenu) {
            QMenu* menu = e->createStandardContextMenu();
            if (QAction* a = pasteAction(menu)) {
                disconnect(a, &QAction::triggered, nullptr, nullptr);
                connect(a, &QAction::triggered, e, [e] { paste(e); });
            }
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(static_cast<QContextMenuEvent*>(ev)->globalPos());
            return true;
        }
        return false;
    }
    // The menu's 粘贴: by its name where Qt gives it one, else by the shortcut it shows.
    static QAction* pasteAction(QMenu* menu) {
        if (QAction* a = menu->findChild<QAction*>("edit-paste")) return a;
        const QString key = '\t' + QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
        for (QAction* a : menu->actions())
            if (a->text().endsWith(key)) return a;
        return nullptr;
    }
    static void paste(QLineEdit* e) {
        if (const QClipboard* c = QGuiApplication::clipboard()) e->insert(firstLine(c->text()));
    }
};

}  // namespace

void setOneLineText(QLineEdit* e, const QString& text) {
    const QValidator* v = e->validator();
    const bool oneLine = dynamic_cast<const OneLine*>(v) != nullptr;
    if (oneLine) e->setValidator(nullptr);
    e->setText(text);
    if (oneLine) e->setValidator(v);
}

void keepOneLine(QLineEdit* e) {
    if (!e || !e->inputMask().isEmpty() || e->validator()) return;
    e->setValidator(new OneLine(e));
    e->installEventFilter(new PasteFirstLine(e));
}

void setPlainText(QPlainTextEdit* e, const std::string& text) {
    e->setProperty(kCrLf, text.find("\r\n") != std::string::npos);
    e->setPlainText(QString::fromStdString(text));
}

std::string plainText(const QPlainTextEdit* e) {
    QString t = e->toPlainText();
    if (crlf(e)) t.replace('\n', "\r\n");
    return t.toStdString();
}

int plainTextPosition(const QPlainTextEdit* e, int utf16) {
    const QString t = e->toPlainText();
    const bool cr = crlf(e);
    int n = 1;
    for (int i = 0; i < utf16 && i < t.size(); i += width(t, i)) n += cr && t[i] == '\n' ? 2 : 1;
    return n;
}

int plainTextIndex(const QPlainTextEdit* e, int position) {
    const QString t = e->toPlainText();
    const bool cr = crlf(e);
    int i = 0;
    for (int n = 1; i < t.size();) {
        const int next = n + (cr && t[i] == '\n' ? 2 : 1);
        if (next > position) break;
        n = next;
        i += width(t, i);
    }
    return i;
}

}  // namespace gui
