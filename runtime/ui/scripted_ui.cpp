/*
 * Answers from prepared queues the questions a running program would put to a person, and logs
 * what was asked. The expect methods fill the queues and return the object, so calls can be
 * chained; messageBox, runModal and fileDialog take from the front. Message boxes have one queue,
 * modal windows one per class, and file, folder and print setup dialogs share one, so order counts
 * within a queue but not between queues. A request that does not fit is reported and then thrown
 * as ScriptFailure. verify belongs at the end: it reports what was left over.
 */
#include "runtime/ui/scripted_ui.h"

#include <filesystem>
#include <iostream>

#include "runtime/print/compose.h"
#include "runtime/print/printer.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/registry_internal.h"
#include "runtime/ui/window.h"

namespace rt::ui {

std::string ShownMessage::describe() const {
    return "\"" + title + "\": \"" + text + "\" [" + iconName(icon) + ", " + buttonsName(buttons) + "]";
}

ScriptedUi::ScriptedUi() {
    // report calls fail_ without testing it, so it needs a callable from the start; an empty
    // function passed to setFailureHandler would throw std::bad_function_call at the first report.
    fail_ = [](const std::string& what) { std::cerr << "ScriptedUi: " << what << "\n"; };
}

ScriptedUi::~ScriptedUi() = default;

void ScriptedUi::report(const std::string& what) { fail_(what); }

// Reports before it throws, so the failure is recorded even if code further up catches the
// exception.
void ScriptedUi::unexpected(const std::string& what) {
    report(what);
    throw ScriptFailure(what);
}

ScriptedUi& ScriptedUi::expectMessage(const std::string& title, const std::string& text, int answer,
                                      std::optional<Icon> icon, std::optional<Buttons> buttons) {
    expected_.push_back({false, title, text, answer, icon, buttons});
    return *this;
}

ScriptedUi& ScriptedUi::expectAnyMessage(int answer) {
    // The leading true makes messageBox skip the title and text comparison. The answer is still
    // checked against the buttons of the box that comes.
    expected_.push_back({true, "", "", answer, std::nullopt, std::nullopt});
    return *this;
}

// Entries are searched in the order they were added and the first match answers. They are not used
// up, and pending and verify do not count them.
ScriptedUi& ScriptedUi::allowMessage(const std::string& title, const std::string& text, int answer) {
    allowed_.push_back({false, title, text, answer, std::nullopt, std::nullopt});
    return *this;
}

ScriptedUi& ScriptedUi::expectModal(const std::string& className, ModalHandler handler) {
    expectedModal_[className].push_back(std::move(handler));
    return *this;
}

ScriptedUi& ScriptedUi::onModal(const std::string& className, ModalHandler handler) {
    // Replaces an earlier handler of the class, where expectModal appends to a queue.
    modalHandlers_[className] = std::move(handler);
    return *this;
}

ScriptedUi& ScriptedUi::expectFileOpen(std::optional<std::string> path) {
    dialogAnswers_.emplace_back(ShownDialog::FileOpen, std::move(path));
    return *this;
}

ScriptedUi& ScriptedUi::expectFileSave(std::optional<std::string> path) {
    dialogAnswers_.emplace_back(ShownDialog::FileSave, std::move(path));
    return *this;
}

ScriptedUi& ScriptedUi::expectPrintSetup(std::optional<std::string> file) {
    dialogAnswers_.emplace_back(ShownDialog::PrintSetup, std::move(file));
    return *this;
}

bool ScriptedUi::printSetupNext() const {
    // Looks at the front only: with a file-open answer queued ahead of a print setup this is false
    // until the file dialog has come.
    return !dialogAnswers_.empty() && dialogAnswers_.front().first == ShownDialog::PrintSetup;
}

ScriptedUi& ScriptedUi::expectFolder(std::optional<std::string> folder) {
    dialogAnswers_.emplace_back(ShownDialog::Folder, std::move(folder));
    return *this;
}

std::vector<std::string> ScriptedUi::messageTexts() const {
    std::vector<std::string> out;
    for (auto& m : messages_) out.push_back(m.text);
    return out;
}

// Clears the records, not the script: expectations, handlers and the current pointer stay. Setting
// yields_ to 0 does not shift waiting hooks, since those carry their own countdown.
void ScriptedUi::clearLog() {
    messages_.clear();
    modalRuns_.clear();
    modelessShows_.clear();
    dialogs_.clear();
    pointerLog_.clear();
    progress_.clear();
    prints_.clear();
    opened_.clear();
    yields_ = 0;
}

ScriptedUi& ScriptedUi::atYield(int k, std::function<void()> hook) {
    // yield counts down before it compares with 0, so a k of 0 would go to -1 and miss its turn;
    // it is raised to 1, the next yield.
    yieldHooks_.emplace_back(k < 1 ? 1 : k, std::move(hook));
    return *this;
}

void ScriptedUi::yield() {
    ++yields_;
    // Due hooks are moved out before any runs, because a hook may call atYield or cause another
    // yield, which would change yieldHooks_ during the loop. With countdowns 1, 2, 1 this yield
    // runs the first and third hooks and leaves the second at 1.
    std::vector<std::function<void()>> due;
    for (auto it = yieldHooks_.begin(); it != yieldHooks_.end();) {
        if (--it->first == 0) {
            due.push_back(std::move(it->second));
            it = yieldHooks_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& hook : due) runScript(hook);
}

bool ScriptedUi::pending() const {
    if (!expected_.empty() || !dialogAnswers_.empty() || !yieldHooks_.empty()) return true;
    // runModal empties a class's queue but leaves its map entry, so the queues must be checked,
    // not the map.
    for (auto& [k, q] : expectedModal_)
        if (!q.empty()) return true;
    return false;
}

// Empties each queue once its leftovers are reported, so a second call returns true unless new
// expectations were added.
bool ScriptedUi::verify() {
    bool ok = true;
    for (auto& e : expected_) {
        report(e.any ? std::string("an expected message box never came")
                     : "the expected message box \"" + e.title + "\": \"" + e.text + "\" never came");
        ok = false;
    }
    expected_.clear();
    for (auto& [k, q] : expectedModal_) {
        for (std::size_t i = 0; i < q.size(); ++i) {
            report("the expected modal window " + k + " never opened");
            ok = false;
        }
    }
    expectedModal_.clear();
    for (auto& d : dialogAnswers_) {
        (void)d;
        report("an expected file or folder dialog never came");
        ok = false;
    }
    dialogAnswers_.clear();
    for (auto& h : yieldHooks_) {
        report("a hook waited for " + std::to_string(h.first) + " more yields that never came");
        ok = false;
    }
    yieldHooks_.clear();
    return ok;
}

int ScriptedUi::messageBox(const std::string& title, const std::string& text, Icon icon, Buttons buttons,
                           int defaultButton) {
    ShownMessage m{title, text, icon, buttons, defaultButton, 0};
    if (!expected_.empty()) {
        // Taken off the queue before the checks, so a mismatch uses up the expectation and verify
        // does not report it again. On each failing path the box is logged first, with answer 0,
        // because unexpected does not return.
        ExpectedMessage e = expected_.front();
        expected_.pop_front();
        if (!e.any && (e.title != title || e.text != text)) {
            messages_.push_back(m);
            unexpected("message box " + m.describe() + " where \"" + e.title + "\": \"" + e.text +
                       "\" was expected");
        }
        if (e.icon && *e.icon != icon) {
            messages_.push_back(m);
            unexpected("message box " + m.describe() + " has icon " + iconName(icon) + ", expected " +
                       iconName(*e.icon));
        }
        if (e.buttons && *e.buttons != buttons) {
            messages_.push_back(m);
            unexpected("message box " + m.describe() + " has buttons " + buttonsName(buttons) +
                       ", expected " + buttonsName(*e.buttons));
        }
        // Answers count from 1, so 3 is refused for OkCancel, which has 2 buttons.
        if (e.answer < 1 || e.answer > buttonCount(buttons)) {
            messages_.push_back(m);
            unexpected("answer " + std::to_string(e.answer) + " is not a button of " + m.describe());
        }
        m.answer = e.answer;
        messages_.push_back(m);
        return m.answer;
    }
    // Reached only when no expected box is queued; while one is, even an allowed box is compared
    // with that one.
    for (auto& a : allowed_) {
        if (a.title == title && a.text == text) {
            m.answer = a.answer;
            messages_.push_back(m);
            return m.answer;
        }
    }
    messages_.push_back(m);
    unexpected("unexpected message box " + m.describe());
}

void ScriptedUi::showModeless(Window& w) { modelessShows_.push_back(w.className()); }

void ScriptedUi::runModal(Window& w) {
    const std::string cls = w.className();
    modalRuns_.push_back(cls);
    // The expected handler is moved out of its queue before it runs, so a handler that opens the
    // same class again gets the next one. The onModal handler is copied, so it may replace its own
    // registration while running.
    ModalHandler handler;
    if (auto it = expectedModal_.find(cls); it != expectedModal_.end() && !it->second.empty()) {
        handler = std::move(it->second.front());
        it->second.pop_front();
    } else if (auto h = modalHandlers_.find(cls); h != modalHandlers_.end()) {
        handler = h->second;
    }
    if (!handler) {
        // The title is read and the window closed before the throw, so the report does not depend
        // on the closed window.
        std::string title = w.title();
        Registry::forceClose(w);
        unexpected("unexpected modal window " + cls + " \"" + title + "\"");
    }
    // The handler normally closes the window, so w may be stale afterwards. isValid compares the
    // pointer, and the serial tells this window from a later one at the same address.
    long serial = w.serial();
    handler(w);
    if (isValid(&w) && w.serial() == serial) {
        // Only reported, not thrown: the window is closed and the opener's script goes on.
        report("modal window " + cls + " is still open after its handler; closing it");
        close(w);
    }
}

std::optional<FileChoice> ScriptedUi::fileDialog(ShownDialog::Kind kind, const std::string& title,
                                                 const std::string& defaultExt, const std::string& filter,
                                                 const std::string& initialFolder) {
    // Logged before any check, so an unexpected dialog also appears in dialogs().
    dialogs_.push_back({kind, title, defaultExt, filter, initialFolder});
    // Indexed by ShownDialog::Kind, so the order must follow that enum: Folder is 2 and gives
    // "folder".
    static const char* names[] = {"file-open", "file-save", "folder", "print setup"};
    if (dialogAnswers_.empty())
        unexpected(std::string("unexpected ") + names[kind] + " dialog \"" + title + "\"");
    // Copies the pair; a reference would dangle after pop_front.
    auto [k, answer] = dialogAnswers_.front();
    dialogAnswers_.pop_front();
    if (k != kind)
        unexpected(std::string("a ") + names[kind] + " dialog \"" + title + "\" came where a " + names[k] +
                   " dialog was expected");
    if (!answer) return std::nullopt;
    // The path is passed on as the script gave it, so the script must supply an absolute one.
    // "/tmp/a.txt" gives the file name "a.txt".
    return FileChoice{*answer, std::filesystem::path(*answer).filename().string()};
}

std::optional<FileChoice> ScriptedUi::fileOpenDialog(const std::string& title, const std::string& defaultExt,
                                                     const std::string& filter,
                                                     const std::string& initialFolder) {
    return fileDialog(ShownDialog::FileOpen, title, defaultExt, filter, initialFolder);
}

std::optional<FileChoice> ScriptedUi::fileSaveDialog(const std::string& title, const std::string& defaultExt,
                                                     const std::string& filter,
                                                     const std::string& initialFolder) {
    return fileDialog(ShownDialog::FileSave, title, defaultExt, filter, initialFolder);
}

std::optional<std::string> ScriptedUi::folderDialog(const std::string& title,
                                                    const std::string& initialFolder) {
    auto c = fileDialog(ShownDialog::Folder, title, "", "", initialFolder);
    if (!c) return std::nullopt;
    std::string f = c->path;
    // Keeps the promise of a trailing slash: "/tmp/out" becomes "/tmp/out/", and "/tmp/out/" stays
    // as it is.
    if (f.empty() || f.back() != '/') f += '/';
    return f;
}

void ScriptedUi::setPointer(Pointer p) {
    pointer_ = p;
    pointerLog_.push_back(p);
}

void ScriptedUi::showProgress(const std::string& text, int done, int total) {
    progress_.push_back({text, done, total});
}

int ScriptedUi::print(const std::any& document, PrintTarget target, const std::string& file) {
    // The pages as they were printed: a stream is made whole now, while what it reads is there.
    auto doc = print::documentOf(document);
    // A recognised document is stored by value with its plain text; anything else is stored as it
    // came, with no text.
    prints_.push_back(
        {target, file, doc ? std::any(*doc) : document, doc ? doc->plainText() : std::string()});
    return printResult;
}

// Throws when a print setup is not next in the queue, so callers ask printSetupNext first.
std::optional<std::string> ScriptedUi::takePrintSetup() {
    auto c = fileDialog(ShownDialog::PrintSetup, "打印设置", "pdf", "", "");
    if (!c) return std::nullopt;
    return c->path;
}

int ScriptedUi::printSetup() {
    // Nothing is taken from the queue or logged here, so a file answer waiting at the front stays
    // for its own dialog.
    if (!printSetupNext()) return 1;
    auto file = takePrintSetup();
    // A cancel returns before the current printer or print file is changed.
    if (!file) return -1;
    print::setCurrentPrinter("");
    print::setCurrentPrintFile(*file);
    return 1;
}

int ScriptedUi::openDocument(const std::string& path) {
    opened_.push_back(path);
    return openResult;
}

}  // namespace rt::ui
