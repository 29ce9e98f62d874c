// Message boxes and file dialogs in the system's Chinese form.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <string>

class QDialog;
class QWidget;

namespace gui {

// Runs a dialog made with new over its window, then deletes it. A window that closes while the
// dialog runs takes it along: then false, and `read` is not called. Otherwise `read` (what was
// chosen) runs before the dialog goes; true when the dialog was accepted.
bool runDialog(QDialog* dialog, const std::function<void()>& read = {});

enum class BoxIcon { None, Information, StopSign, Exclamation, Question };
enum class BoxButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };

// The Chinese captions of a button set, in the order the buttons are numbered (1, 2, 3).
QStringList buttonLabels(BoxButtons buttons);

// Shows a modal message box; returns the number of the button chosen (1 = first).
// Closing the box without a choice answers as the last button (Cancel/No) where one
// exists, otherwise 1.
int messageBox(QWidget* parent, const QString& title, const QString& text, BoxIcon icon, BoxButtons buttons,
               int defaultButton);

// Converts a filter as the windows write it ("ZIP files(*.ZIP),*.ZIP,files(*.ARJ),*.ARJ":
// description, pattern list, ...) to a Qt name filter list. Patterns also match in the other
// letter case, since file names are compared without regard to case.
QStringList qtFilters(const std::string& filter);

struct FileChoice {
    bool chosen = false;
    std::string path;  // full path of the chosen file
    std::string name;  // the file name alone
};

FileChoice fileOpen(QWidget* parent, const std::string& title, const std::string& defaultExt,
                    const std::string& filter, const std::string& startFolder = {});
FileChoice fileSave(QWidget* parent, const std::string& title, const std::string& defaultExt,
                    const std::string& filter, const std::string& startPath = {});
// Returns the chosen folder ending in "/", or "" when cancelled.
std::string chooseFolder(QWidget* parent, const std::string& title, const std::string& startFolder = {});

}  // namespace gui
