// A multi-line editor and the text it edits: the line breaks of a text written with CR LF show
// as the editor's lines and come back as CR LF; positions in the text count characters from 1.
#pragma once

#include <QLineEdit>
#include <QPlainTextEdit>
#include <string>

namespace gui {

// Shows `text` in the editor (its breaks as they are kept for plainText).
void setPlainText(QPlainTextEdit* e, const std::string& text);
// The editor's text with the line breaks of the text it was given.
std::string plainText(const QPlainTextEdit* e);
// The character position in plainText of the editor's position `utf16`, and back.
int plainTextPosition(const QPlainTextEdit* e, int utf16);
int plainTextIndex(const QPlainTextEdit* e, int position);

// A one-line editor takes of a text pasted (or dropped) into it what comes before the text's
// first line break, with tabs as blanks.
void keepOneLine(QLineEdit* e);
// Sets the text of such an editor as it is, line breaks included (a text the program sets is no
// paste).
void setOneLineText(QLineEdit* e, const QString& text);

}  // namespace gui
