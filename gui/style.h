// Look of the front end: font, geometry scale, icons.
#pragma once

#include <QFont>
#include <QRect>
#include <QString>

class QApplication;

namespace gui {

// The family every widget uses; a CJK font so that Chinese text renders.
QString cjkFamily();

// Installs the CJK font as the application font and the style of the drop-downs (call once
// after QApplication exists).
void setupFonts(QApplication& app);

// Installs Qt's own Chinese texts (file dialogs, standard buttons); false when the translations
// package is missing.
bool installQtTranslations(QApplication& app);

// Converts the controls' own units to pixels. The one place where the factor lives.
int px(int units);
QRect pxRect(int x, int y, int width, int height);

// Converts text from the model (UTF-8) to Qt and back.
inline QString q(const std::string& s) { return QString::fromStdString(s); }
inline std::string s(const QString& q) { return q.toStdString(); }

}  // namespace gui

namespace gui {
// Pixels back to the controls' units.
int units(int pixels);
// A Qt input mask for an edit mask as the windows write it: "####" digits, "!" upper case,
// "^" lower case, "a" letters or digits, "x" anything; in a date mask y, m, d, h, s are digits.
// Other characters are literals.
QString qtInputMask(const std::string& mask, bool dateMask);
}  // namespace gui
