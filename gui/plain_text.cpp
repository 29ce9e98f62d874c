#include "gui/plain_text.h"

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

}  // namespace

void keepOneLine(QLineEdit* e) {
    if (e && e->inputMask().isEmpty() && !e->validator()) e->setValidator(new OneLine(e));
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
