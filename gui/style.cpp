#include "gui/style.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace gui {

namespace {
// The windows lay their controls out in pixels at the usual screen density; a factor other
// than 1 scales every window alike.
constexpr double kScale = 1.0;
}  // namespace

QString cjkFamily() {
    static const QString family = [] {
        const QStringList families = QFontDatabase::families();
        for (const char* want : {"Noto Sans CJK SC", "Noto Sans SC", "Noto Serif CJK SC", "WenQuanYi Zen Hei",
                                 "Droid Sans Fallback"}) {
            if (families.contains(QString::fromUtf8(want))) return QString::fromUtf8(want);
        }
        return QApplication::font().family();
    }();
    return family;
}

void setupFonts(QApplication& app) {
    QFont f(cjkFamily());
    f.setPixelSize(13);
    f.setStyleStrategy(QFont::PreferAntialias);
    app.setFont(f);
}

bool installQtTranslations(QApplication& app) {
    static QTranslator* qtTr = nullptr;
    if (qtTr) return true;
    auto* tr = new QTranslator(&app);
    if (!tr->load(QLocale(QLocale::Chinese, QLocale::China), "qtbase", "_",
                  QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete tr;
        return false;
    }
    app.installTranslator(tr);
    qtTr = tr;
    return true;
}

int px(int units) { return static_cast<int>(units * kScale + (units >= 0 ? 0.5 : -0.5)); }

int units(int pixels) { return static_cast<int>(pixels / kScale + 0.5); }

QString qtInputMask(const std::string& mask, bool dateMask) {
    QString qm;
    for (QChar ch : QString::fromStdString(mask)) {
        if (dateMask && QString("ymdhs").contains(ch.toLower())) {
            qm += '0';
            continue;
        }
        switch (ch.unicode()) {
            case '#':
                qm += '0';
                break;
            case 'x':
                qm += 'x';
                break;
            case 'a':
                qm += 'n';
                break;
            case '!':
                qm += ">x!";
                break;
            case '^':
                qm += "<x!";
                break;
            default:
                qm += QString("\\") + ch;
        }
    }
    return qm.isEmpty() ? qm : qm + ";_";
}

QRect pxRect(int x, int y, int width, int height) {
    return QRect(px(x), px(y), std::max(1, px(width)), std::max(1, px(height)));
}

}  // namespace gui
