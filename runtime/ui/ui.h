// The Ui service: everything that asks a person or shows something outside a window model.
#pragma once

#include <any>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace rt::ui {

class Window;

enum class Icon { None, Information, StopSign, Exclamation, Question };
// Buttons are numbered from 1 in the order of the name: OkCancel gives 1 OK, 2 Cancel;
// YesNoCancel gives 1 Yes, 2 No, 3 Cancel.
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };
enum class Pointer { Arrow, HourGlass, Cross, IBeam, SizeNS, SizeWE };

const char* iconName(Icon i);
const char* buttonsName(Buttons b);
int buttonCount(Buttons b);

// The answer of a file dialog.
struct FileChoice {
    std::string path;      // absolute path of the chosen file
    std::string fileName;  // its name without the folder
};

// A filter in the form the scripts write it: pairs of description and patterns separated by
// commas, "文本文件 (*.txt),*.txt,所有文件 (*.*),*.*".
struct FileFilter {
    std::string description;
    std::vector<std::string> patterns;  // "*.txt", "*.doc"
};
std::vector<FileFilter> parseFileFilter(const std::string& filter);

enum class PrintTarget { Printer, Preview, File };

class Ui {
public:
    virtual ~Ui() = default;

    // A modal message box; returns the button chosen (1..3).
    virtual int messageBox(const std::string& title, const std::string& text, Icon icon = Icon::None,
                           Buttons buttons = Buttons::Ok, int defaultButton = 1) = 0;

    // Shows an opened window; a modal run returns when the window has closed (the registry
    // runs it inside a ModalLoopScope).
    virtual void showModeless(Window& w) = 0;
    virtual void runModal(Window& w) = 0;
    // A window closed (after its close event); a front end drops its view.
    virtual void windowClosed(Window&) {}
    // A window was activated by the program (Open of an open window).
    virtual void activateWindow(Window&) {}

    // File dialogs: nullopt when the person cancels. `defaultExt` without the dot ("txt").
    virtual std::optional<FileChoice> fileOpenDialog(const std::string& title, const std::string& defaultExt,
                                                     const std::string& filter,
                                                     const std::string& initialFolder = "") = 0;
    virtual std::optional<FileChoice> fileSaveDialog(const std::string& title, const std::string& defaultExt,
                                                     const std::string& filter,
                                                     const std::string& initialFolder = "") = 0;
    // A folder, absolute and ending in "/"; nullopt on cancel.
    virtual std::optional<std::string> folderDialog(const std::string& title,
                                                    const std::string& initialFolder = "") = 0;

    virtual void setPointer(Pointer p) = 0;
    virtual Pointer pointer() const = 0;
    // Processes pending input during long work.
    virtual void yield() = 0;

    // A progress display for long work: shown with a text, updated, hidden.
    virtual void showProgress(const std::string& text, int done, int total) = 0;
    virtual void hideProgress() = 0;

    // Printing hook: `document` is the page set the print code composed; `file` for PrintTarget::File.
    // 1 done, -1 failed or cancelled.
    virtual int print(const std::any& document, PrintTarget target, const std::string& file = "") {
        (void)document, (void)target, (void)file;
        return -1;
    }
    // The print setup dialog: 1 OK, -1 cancelled.
    virtual int printSetup() { return 1; }

    // Shows a document (a .docx made by the program) with the desktop's program for its type;
    // nothing is run by name. 1 asked, -1 when no program could be asked.
    virtual int openDocument(const std::string& path) {
        (void)path;
        return -1;
    }
};

// The Ui in use. Until one is set, a headless one: message boxes go to standard error and answer
// with their default button, dialogs cancel, and a modal run is refused (std::logic_error).
Ui& ui();
// Installs a Ui (not owned); nullptr goes back to the headless one. Returns the one installed
// before (nullptr for the headless one).
Ui* setUi(Ui* u);

// Shortcuts as the scripts write them.
inline int messageBox(const std::string& title, const std::string& text, Icon icon = Icon::None,
                      Buttons buttons = Buttons::Ok, int defaultButton = 1) {
    return ui().messageBox(title, text, icon, buttons, defaultButton);
}
// A read that failed: "读取数据失败。", the reason, and what the command therefore does not do
// (`refused`, none when empty), on lines of their own.
std::string readFailureText(const std::string& reason, const std::string& refused = {});
// Said by a command that stops on a failed read (the system's title, an exclamation).
void readFailed(const std::string& reason, const std::string& refused = {});
inline void setPointer(Pointer p) { ui().setPointer(p); }
// Yield: during long work, runs the posted events and lets the Ui process a person's input
// (clicks on other buttons run as scripts of their own, as at the top level).
void yield();

// Sets the hourglass for a scope and puts the former pointer back.
class HourGlass {
public:
    HourGlass() : saved_(ui().pointer()) { ui().setPointer(Pointer::HourGlass); }
    ~HourGlass() { ui().setPointer(saved_); }

private:
    Pointer saved_;
};

}  // namespace rt::ui
