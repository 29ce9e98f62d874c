// A Ui driven by a script instead of a person: for tests and batch tools. Every message box is
// recorded and answered from the script; modal windows run through handlers registered by
// class name. Anything the script did not expect is reported and aborts the running script.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/ui/ui.h"

namespace rt::ui {

class Window;

// Thrown into the running script when the Ui met something unexpected.
class ScriptFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ShownMessage {
    std::string title, text;
    Icon icon = Icon::None;
    Buttons buttons = Buttons::Ok;
    int defaultButton = 1;
    int answer = 0;
    // "标题: 文本 [Exclamation, OkCancel]" for failure reports.
    std::string describe() const;
};

struct ShownDialog {
    enum Kind { FileOpen, FileSave, Folder, PrintSetup } kind;
    std::string title, defaultExt, filter, initialFolder;
};

class ScriptedUi : public Ui {
public:
    using ModalHandler = std::function<void(Window&)>;
    using FailureHandler = std::function<void(const std::string& what)>;

    ScriptedUi();
    ~ScriptedUi() override;

    // Where failures are reported (the test framework's failure); the default writes to stderr.
    void setFailureHandler(FailureHandler h) { fail_ = std::move(h); }

    // The next message box must have this title and text; it is answered with `answer`.
    // Icon and buttons are checked when given.
    ScriptedUi& expectMessage(const std::string& title, const std::string& text, int answer = 1,
                              std::optional<Icon> icon = std::nullopt,
                              std::optional<Buttons> buttons = std::nullopt);
    // The next message box may be any; it is answered with `answer`.
    ScriptedUi& expectAnyMessage(int answer = 1);
    // Message boxes with this title and text are answered with `answer` whenever they come,
    // as often as they come (checked after the queue of expected ones).
    ScriptedUi& allowMessage(const std::string& title, const std::string& text, int answer = 1);

    // The next modal run of `className` goes through `handler`, which must close the window.
    ScriptedUi& expectModal(const std::string& className, ModalHandler handler);
    // Every modal run of `className` goes through `handler` (after the expected ones are used up).
    ScriptedUi& onModal(const std::string& className, ModalHandler handler);

    // At the k-th yield from now (1: the next), `hook` runs as a person's action would: a click
    // on a cancel button in the middle of long work. Hooks due at the same yield run in order.
    ScriptedUi& atYield(int k, std::function<void()> hook);

    // Answers of the next file and folder dialogs (nullopt: the person cancels).
    ScriptedUi& expectFileOpen(std::optional<std::string> path);
    ScriptedUi& expectFileSave(std::optional<std::string> path);
    ScriptedUi& expectFolder(std::optional<std::string> folder);
    // The next print setup: printing to a PDF at `file` (nullopt: the person cancels). A print
    // setup nobody announced is confirmed as it stands.
    ScriptedUi& expectPrintSetup(std::optional<std::string> file);
    // Whether an announced print setup is next among the dialogs.
    bool printSetupNext() const;
    // Takes the announced answer of the print setup shown now (nullopt: cancel).
    std::optional<std::string> takePrintSetup();

    // What was shown.
    const std::vector<ShownMessage>& messages() const { return messages_; }
    std::vector<std::string> messageTexts() const;
    const ShownMessage* lastMessage() const { return messages_.empty() ? nullptr : &messages_.back(); }
    const std::vector<std::string>& modalRuns() const { return modalRuns_; }
    const std::vector<std::string>& modelessShows() const { return modelessShows_; }
    const std::vector<ShownDialog>& dialogs() const { return dialogs_; }
    const std::vector<Pointer>& pointerLog() const { return pointerLog_; }
    int yieldCount() const { return yields_; }
    struct ProgressStep {
        std::string text;
        int done, total;
    };
    const std::vector<ProgressStep>& progressLog() const { return progress_; }
    struct PrintCall {
        PrintTarget target;
        std::string file;
        std::any document;
        std::string text;  // the pages' plain text ("" for what is no document)
    };
    const std::vector<PrintCall>& prints() const { return prints_; }
    // The documents the program asked to show, in order.
    const std::vector<std::string>& openedDocuments() const { return opened_; }
    void clearLog();

    // Reports every expectation not used up. Returns true when there was none.
    bool verify();
    bool pending() const;

    // Ui.
    int messageBox(const std::string& title, const std::string& text, Icon icon, Buttons buttons,
                   int defaultButton) override;
    void showModeless(Window& w) override;
    void runModal(Window& w) override;
    std::optional<FileChoice> fileOpenDialog(const std::string& title, const std::string& defaultExt,
                                             const std::string& filter,
                                             const std::string& initialFolder) override;
    std::optional<FileChoice> fileSaveDialog(const std::string& title, const std::string& defaultExt,
                                             const std::string& filter,
                                             const std::string& initialFolder) override;
    std::optional<std::string> folderDialog(const std::string& title,
                                            const std::string& initialFolder) override;
    void setPointer(Pointer p) override;
    Pointer pointer() const override { return pointer_; }
    void yield() override;
    void showProgress(const std::string& text, int done, int total) override;
    void hideProgress() override {}
    int print(const std::any& document, PrintTarget target, const std::string& file) override;
    int printResult = 1;  // what print answers
    int printSetup() override;
    int openDocument(const std::string& path) override;
    int openResult = 1;  // what openDocument answers: -1 when the desktop has no program for it

private:
    struct ExpectedMessage {
        bool any = false;
        std::string title, text;
        int answer = 1;
        std::optional<Icon> icon;
        std::optional<Buttons> buttons;
    };
    [[noreturn]] void unexpected(const std::string& what);
    void report(const std::string& what);
    std::optional<FileChoice> fileDialog(ShownDialog::Kind kind, const std::string& title,
                                         const std::string& defaultExt, const std::string& filter,
                                         const std::string& initialFolder);

    FailureHandler fail_;
    std::deque<ExpectedMessage> expected_;
    std::vector<ExpectedMessage> allowed_;
    std::map<std::string, std::deque<ModalHandler>> expectedModal_;
    std::map<std::string, ModalHandler> modalHandlers_;
    std::deque<std::pair<ShownDialog::Kind, std::optional<std::string>>> dialogAnswers_;
    std::vector<ShownMessage> messages_;
    std::vector<std::string> modalRuns_, modelessShows_;
    std::vector<ShownDialog> dialogs_;
    std::vector<Pointer> pointerLog_;
    std::vector<ProgressStep> progress_;
    std::vector<PrintCall> prints_;
    std::vector<std::string> opened_;
    Pointer pointer_ = Pointer::Arrow;
    int yields_ = 0;
    std::vector<std::pair<int, std::function<void()>>> yieldHooks_;  // yields still to come, hook
};

}  // namespace rt::ui
