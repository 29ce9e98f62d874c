#include "gui/style.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QTranslator>

namespace gui {

namespace {
// The windows lay their controls out in pixels at the usual screen density; a factor other
// than 1 scales every window alike.
constexpr double kScale = 1.0;

// A drop-down's list is no wider than its box.
class ListWidth : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Resize || e->type() == QEvent::Show)
            if (auto* cb = qobject_cast<QComboBox*>(o)) cb->view()->window()->setMaximumWidth(cb->width());
        return false;
    }
};

// A drop-down's list opens at the box's own item (none when the box holds none, so that Down
// goes to the first), and a click on an item takes that item: the button going down and coming
// up on it, whatever the list took of the pointer's way there.
class ListClicks : public QObject {
public:
    using QObject::QObject;
    void watch(QComboBox* cb) {
        QAbstractItemView* view = cb->view();
        view->window()->installEventFilter(this);
        view->viewport()->installEventFilter(this);
        view->window()->setProperty(kBox, QVariant::fromValue(static_cast<QObject*>(cb)));
    }
    bool eventFilter(QObject* o, QEvent* e) override {
        auto* w = qobject_cast<QWidget*>(o);
        auto* cb = w ? qobject_cast<QComboBox*>(w->window()->property(kBox).value<QObject*>()) : nullptr;
        if (!cb) return false;
        QAbstractItemView* view = cb->view();
        switch (e->type()) {
            case QEvent::Show:
                if (o == view->window()) {
                    pressed_ = -1;
                    const int i = cb->currentIndex();
                    const bool own = i >= 0 && (!cb->isEditable() || cb->currentText() == cb->itemText(i));
                    if (own) {
                        view->selectionModel()->setCurrentIndex(
                            cb->model()->index(i, cb->modelColumn(), cb->rootModelIndex()),
                            QItemSelectionModel::ClearAndSelect);
                    } else {
                        // Set through the view, so that the list taking the focus makes no item
                        // current of its own.
                        view->selectionModel()->clearSelection();
                        view->setCurrentIndex(QModelIndex());
                    }
                }
                break;
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease: {
                auto* m = static_cast<QMouseEvent*>(e);
                if (o != view->viewport() || m->button() != Qt::LeftButton) break;
                const QModelIndex at = view->indexAt(m->position().toPoint());
                const bool item =
                    at.isValid() && (at.flags() & Qt::ItemIsEnabled) && (at.flags() & Qt::ItemIsSelectable);
                if (e->type() == QEvent::MouseButtonPress) {
                    pressed_ = item ? at.row() : -1;
                    break;
                }
                if (!item || at.row() != pressed_) break;
                pressed_ = -1;
                const int row = at.row();
                cb->hidePopup();
                if (cb->currentIndex() != row) cb->setCurrentIndex(row);
                emit cb->activated(row);
                emit cb->textActivated(cb->itemText(row));
                return true;
            }
            default:
                break;
        }
        return false;
    }

private:
    static constexpr const char* kBox = "vorn_list_of";
    int pressed_ = -1;
};

// The part of a drop-down's item that fits its box, every character as wide as in the fonts the
// windows were drawn for (a half-width one half a Chinese character): blanks push what follows
// them out of sight, as there.
QString fitting(const QString& text, const QFontMetrics& fm, int width) {
    const double half = fm.horizontalAdvance(QChar(0x4E00)) / 2.0;
    double used = 0;
    int n = 0;
    for (; n < text.size(); ++n) {
        used += text[n].unicode() < 0x80 ? half : 2 * half;
        if (used > width) break;
    }
    return text.left(n);
}

// The items of a drop-down's list, cut as its box cuts them.
class FittingItems : public QStyledItemDelegate {
public:
    explicit FittingItems(QComboBox* box) : QStyledItemDelegate(box), box_(box) {}

protected:
    void initStyleOption(QStyleOptionViewItem* o, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(o, index);
        o->text = fitting(o->text, o->fontMetrics, box_->width() - 8);
    }

private:
    QComboBox* box_;
};

// Drop-down lists open below their box, as on Linux desktops, and cut their items at the box's
// width instead of eliding them.
class DesktopStyle : public QProxyStyle {
public:
    DesktopStyle(QObject* widthKeeper, ListClicks* clicks) : widthKeeper_(widthKeeper), clicks_(clicks) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override {
        if (hint == SH_ComboBox_Popup) return 0;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* p,
                     const QWidget* widget) const override {
        if (element == CE_ComboBoxLabel)
            if (auto* o = qstyleoption_cast<const QStyleOptionComboBox*>(option); o && !o->editable) {
                QStyleOptionComboBox cut(*o);
                const QRect r = subControlRect(CC_ComboBox, o, SC_ComboBoxEditField, widget);
                cut.currentText = fitting(o->currentText, o->fontMetrics, r.width());
                return QProxyStyle::drawControl(element, &cut, p, widget);
            }
        QProxyStyle::drawControl(element, option, p, widget);
    }
    void polish(QWidget* w) override {
        QProxyStyle::polish(w);
        if (auto* cb = qobject_cast<QComboBox*>(w)) {
            // The wheel passing over a drop-down gives it no keyboard (and so no wheel).
            if (cb->focusPolicy() == Qt::WheelFocus) cb->setFocusPolicy(Qt::StrongFocus);
            cb->view()->setTextElideMode(Qt::ElideNone);
            if (!cb->isEditable() && !dynamic_cast<FittingItems*>(cb->itemDelegate()))
                cb->setItemDelegate(new FittingItems(cb));
            cb->installEventFilter(widthKeeper_);
            clicks_->watch(cb);
        }
    }
    using QProxyStyle::polish;

private:
    QObject* widthKeeper_;
    ListClicks* clicks_;
};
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
    if (!dynamic_cast<DesktopStyle*>(app.style()))
        app.setStyle(new DesktopStyle(new ListWidth(&app), new ListClicks(&app)));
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
