#include "gui/dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <algorithm>

#include "gui/style.h"

namespace gui {

bool runDialog(QDialog* dialog, const std::function<void()>& read) {
    QPointer<QDialog> d = dialog;
    const int result = d->exec();
    if (!d) return false;
    if (read) read();
    delete d;
    return result == QDialog::Accepted;
}

QStringList buttonLabels(BoxButtons buttons) {
    switch (buttons) {
        case BoxButtons::Ok:
            return {"确定"};
        case BoxButtons::OkCancel:
            return {"确定", "取消"};
        case BoxButtons::YesNo:
            return {"是", "否"};
        case BoxButtons::YesNoCancel:
            return {"是", "否", "取消"};
        case BoxButtons::RetryCancel:
            return {"重试", "取消"};
        case BoxButtons::AbortRetryIgnore:
            return {"中止", "重试", "忽略"};
    }
    return {"确定"};
}

namespace {

// As wide as a box may be on its screen (a small screen: nearly all of it).
int boxWidthLimit(const QWidget& box) {
    const int screen = box.screen() ? box.screen()->availableGeometry().width() : 1366;
    return screen <= 1024 ? screen - 40 : std::min(screen - 480, 1000);
}

// The text with break opportunities (zero-width spaces) in each unbroken run too long for a
// line of the box, after its folder separators or every 24 characters, so that it wraps inside.
QString breakable(const QString& text) {
    constexpr int kLongRun = 60, kPiece = 24;
    const auto unbroken = [](QChar c) { return !c.isSpace() && c.unicode() < 0x2E80; };
    QString out;
    out.reserve(text.size() + text.size() / 16);
    for (int i = 0; i < text.size();) {
        int end = i;
        while (end < text.size() && unbroken(text[end])) ++end;
        if (end == i) {
            out += text[i++];
            continue;
        }
        if (end - i <= kLongRun) {
            out += text.mid(i, end - i);
        } else {
            for (int k = i, piece = 0; k < end; ++k) {
                out += text[k];
                ++piece;
                if (k + 1 < end && (piece >= kPiece || ((text[k] == '/' || text[k] == '\\') && piece > 1))) {
                    out += QChar(0x200B);
                    piece = 0;
                }
            }
        }
        i = end;
    }
    return out;
}

// Wide enough for the title in the title bar (with the window manager's buttons) and for the
// longest line, within the screen.
void fitToText(QMessageBox& box, const QString& title, const QString& text) {
    const QFontMetrics fm(box.font());
    int line = 0;
    for (const QString& l : text.split('\n')) line = std::max(line, fm.horizontalAdvance(l));
    const int icon = box.icon() == QMessageBox::NoIcon ? 0 : 60;
    int want = std::max(fm.horizontalAdvance(title) + 140, line + icon + 60);
    want = std::min(want, boxWidthLimit(box));
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(want, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(),
                      0, 1, grid->columnCount());
}

}  // namespace

namespace {

// Swallows Escape and the window system's close for a box that must be answered by a button.
class NoEscape : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->matches(QKeySequence::Cancel))
            return true;
        if (e->type() == QEvent::Close) {
            e->ignore();
            return true;
        }
        return false;
    }
};

}  // namespace

int messageBox(QWidget* parent, const QString& title, const QString& text, BoxIcon icon, BoxButtons buttons,
               int defaultButton) {
    auto* box = new QMessageBox(parent);
    box->setWindowTitle(title);
    box->setText(breakable(text));
    switch (icon) {
        case BoxIcon::None:
            box->setIcon(QMessageBox::NoIcon);
            break;
        case BoxIcon::Information:
            box->setIcon(QMessageBox::Information);
            break;
        case BoxIcon::StopSign:
            box->setIcon(QMessageBox::Critical);
            break;
        case BoxIcon::Exclamation:
            box->setIcon(QMessageBox::Warning);
            break;
        case BoxIcon::Question:
            box->setIcon(QMessageBox::Question);
            break;
    }
    const QStringList labels = buttonLabels(buttons);
    const bool hasCancel = labels.size() > 1 && buttons != BoxButtons::AbortRetryIgnore;
    QList<QPushButton*> list;
    for (int i = 0; i < labels.size(); ++i) {
        QMessageBox::ButtonRole role = QMessageBox::AcceptRole;
        if (labels[i] == "取消")
            role = QMessageBox::RejectRole;
        else if (labels[i] == "否")
            role = QMessageBox::NoRole;
        else if (labels[i] == "是")
            role = QMessageBox::YesRole;
        list << box->addButton(labels[i], role);
    }
    if (defaultButton < 1 || defaultButton > list.size()) defaultButton = 1;
    box->setDefaultButton(list[defaultButton - 1]);
    // Escape and the close button answer 取消, or the only button; a box of 是/否 or
    // 中止/重试/忽略 takes neither, so that no answer is given by a reflex.
    const bool escapable = labels.size() == 1 || labels.back() == "取消";
    if (escapable)
        box->setEscapeButton(list.back());
    else
        box->installEventFilter(new NoEscape(box));
    fitToText(*box, title, text);
    int chosen = -1;
    runDialog(box, [&] {
        chosen = static_cast<int>(list.indexOf(static_cast<QPushButton*>(box->clickedButton())));
    });
    if (chosen < 0) return hasCancel ? static_cast<int>(list.size()) : 1;
    return chosen + 1;
}

namespace {

QString bothCases(const QString& pattern) {
    QStringList out{pattern};
    if (pattern.toLower() != pattern) out << pattern.toLower();
    if (pattern.toUpper() != pattern) out << pattern.toUpper();
    for (QString& p : out)
        if (p == "*.*") p = "*";
    out.removeDuplicates();
    return out.join(' ');
}

void chineseLabels(QFileDialog& d, bool save) {
    d.setOption(QFileDialog::DontUseNativeDialog, true);
    d.setLabelText(QFileDialog::LookIn, "查找范围:");
    d.setLabelText(QFileDialog::FileName, "文件名:");
    d.setLabelText(QFileDialog::FileType, "文件类型:");
    d.setLabelText(QFileDialog::Accept, save ? "保存" : "打开");
    d.setLabelText(QFileDialog::Reject, "取消");
}

// Runs the dialog and deletes it; what was chosen, nothing when it was cancelled or its window
// closed meanwhile.
QStringList chosenFiles(QFileDialog* d) {
    QStringList files;
    if (!runDialog(d, [&] { files = d->selectedFiles(); })) return {};
    return files;
}

FileChoice runFileDialog(QWidget* parent, bool save, const std::string& title, const std::string& defaultExt,
                         const std::string& filter, const std::string& start) {
    auto* d = new QFileDialog(parent, q(title));
    chineseLabels(*d, save);
    d->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    d->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    QStringList filters = qtFilters(filter);
    if (filters.isEmpty()) filters << "所有文件 (*)";
    d->setNameFilters(filters);
    // Only a name to save gets the default extension: a file to open is taken as named.
    if (save && !defaultExt.empty()) d->setDefaultSuffix(q(defaultExt).toLower());
    QString startPath = start.empty() ? QDir::homePath() : q(start);
    QFileInfo si(startPath);
    if (si.isDir())
        d->setDirectory(startPath);
    else {
        d->setDirectory(si.absolutePath());
        if (save) d->selectFile(si.fileName());
    }
    FileChoice r;
    const QStringList chosen = chosenFiles(d);
    if (chosen.isEmpty()) return r;
    QFileInfo fi(chosen.front());
    r.chosen = true;
    r.path = s(fi.absoluteFilePath());
    r.name = s(fi.fileName());
    return r;
}

}  // namespace

QStringList qtFilters(const std::string& filter) {
    const QStringList parts = q(filter).split(',');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString desc = parts[i].trimmed();
        QStringList pats;
        for (const QString& p : parts[i + 1].split(';', Qt::SkipEmptyParts)) pats << bothCases(p.trimmed());
        // The description usually carries the patterns already ("ZIP files(*.ZIP)"); Qt reads
        // the patterns from the last parentheses, so put the real list there.
        int open = desc.lastIndexOf('(');
        if (open >= 0 && desc.endsWith(')')) desc = desc.left(open).trimmed();
        if (desc.isEmpty()) desc = "文件";
        out << QString("%1 (%2)").arg(desc, pats.join(' '));
    }
    return out;
}

FileChoice fileOpen(QWidget* parent, const std::string& title, const std::string& defaultExt,
                    const std::string& filter, const std::string& startFolder) {
    return runFileDialog(parent, false, title, defaultExt, filter, startFolder);
}

FileChoice fileSave(QWidget* parent, const std::string& title, const std::string& defaultExt,
                    const std::string& filter, const std::string& startPath) {
    return runFileDialog(parent, true, title, defaultExt, filter, startPath);
}

std::string chooseFolder(QWidget* parent, const std::string& title, const std::string& startFolder) {
    auto* d = new QFileDialog(parent, q(title));
    chineseLabels(*d, false);
    d->setLabelText(QFileDialog::Accept, "选择");
    d->setFileMode(QFileDialog::Directory);
    d->setOption(QFileDialog::ShowDirsOnly, true);
    d->setDirectory(startFolder.empty() ? QDir::homePath() : q(startFolder));
    const QStringList chosen = chosenFiles(d);
    if (chosen.isEmpty()) return {};
    std::string dir = s(QDir(chosen.front()).absolutePath());
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir;
}

}  // namespace gui
