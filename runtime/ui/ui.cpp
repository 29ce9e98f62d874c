/*
 * Holds the program's current Ui and the functions that speak through it. ui() looks up the
 * installed object at each call and falls back to a headless one, so a change by setUi takes
 * effect at the next message or dialog. The installer keeps ownership and must keep the object
 * alive while it is installed. The enum names, button counts and filter parser need no Ui and keep
 * no state.
 */
#include "runtime/ui/ui.h"

#include <iostream>
#include <stdexcept>

#include "runtime/ui/show_document.h"
#include "runtime/ui/window.h"

namespace rt::ui {

const char* iconName(Icon i) {
    switch (i) {
        case Icon::None:
            return "None";
        case Icon::Information:
            return "Information";
        case Icon::StopSign:
            return "StopSign";
        case Icon::Exclamation:
            return "Exclamation";
        case Icon::Question:
            return "Question";
    }
    // Reached only by a value outside the enumerators.
    return "?";
}

const char* buttonsName(Buttons b) {
    switch (b) {
        case Buttons::Ok:
            return "OK";
        case Buttons::OkCancel:
            return "OKCancel";
        case Buttons::YesNo:
            return "YesNo";
        case Buttons::YesNoCancel:
            return "YesNoCancel";
        case Buttons::RetryCancel:
            return "RetryCancel";
        case Buttons::AbortRetryIgnore:
            return "AbortRetryIgnore";
    }
    return "?";
}

// The count is also the highest valid answer, since buttons are numbered from 1; ScriptedUi checks
// its scripted answers against it.
int buttonCount(Buttons b) {
    switch (b) {
        case Buttons::Ok:
            return 1;
        case Buttons::OkCancel:
        case Buttons::YesNo:
        case Buttons::RetryCancel:
            return 2;
        case Buttons::YesNoCancel:
        case Buttons::AbortRetryIgnore:
            return 3;
    }
    return 1;
}

namespace {
// Strips spaces only, not tabs or line breaks; a string of spaces becomes empty.
std::string trimmed(const std::string& s) {
    auto a = s.find_first_not_of(' ');
    if (a == std::string::npos) return "";
    auto b = s.find_last_not_of(' ');
    return s.substr(a, b - a + 1);
}
}  // namespace

// Splits at every comma, so a description cannot contain one. "Text,*.txt;*.log" gives one filter,
// "Text", with the patterns "*.txt" and "*.log".
std::vector<FileFilter> parseFileFilter(const std::string& filter) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : filter) {
        if (c == ',') {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    // No comma ends the last part, so it is added here. An empty filter leaves one empty part and
    // yields an empty list.
    parts.push_back(cur);
    std::vector<FileFilter> out;
    // Needs a full pair, so an unpaired last part is left out: three parts give one filter.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        FileFilter f;
        f.description = trimmed(parts[i]);
        std::string pats = parts[i + 1];
        std::string p;
        // The added ";" flushes the last pattern; empty patterns, as in "*.txt;;*.doc", are
        // skipped.
        for (char c : pats + ";") {
            if (c == ';') {
                if (auto t = trimmed(p); !t.empty()) f.patterns.push_back(t);
                p.clear();
            } else {
                p += c;
            }
        }
        out.push_back(std::move(f));
    }
    // A lone part such as "*.txt" serves as both description and pattern. The test on out limits
    // this to a filter without any pair.
    if (parts.size() % 2 == 1 && !trimmed(parts.back()).empty() && out.empty())
        out.push_back({trimmed(parts.back()), {trimmed(parts.back())}});
    return out;
}

namespace {

// The Ui before any is installed: nothing to ask, so defaults and a log on stderr.
class HeadlessUi : public Ui {
public:
    int messageBox(const std::string& title, const std::string& text, Icon icon, Buttons,
                   int defaultButton) override {
        std::cerr << "[" << iconName(icon) << "] " << title << ": " << text << "\n";
        return defaultButton;
    }
    void showModeless(Window&) override {}
    // A modal run must last until the window closes, and here nobody can close it, so it throws
    // instead of returning with the window open.
    void runModal(Window& w) override {
        throw std::logic_error("no user interface to run window " + w.className() + " modally");
    }
    std::optional<FileChoice> fileOpenDialog(const std::string&, const std::string&, const std::string&,
                                             const std::string&) override {
        return std::nullopt;
    }
    std::optional<FileChoice> fileSaveDialog(const std::string&, const std::string&, const std::string&,
                                             const std::string&) override {
        return std::nullopt;
    }
    std::optional<std::string> folderDialog(const std::string&, const std::string&) override {
        return std::nullopt;
    }
    void setPointer(Pointer p) override { pointer_ = p; }
    Pointer pointer() const override { return pointer_; }
    void yield() override {}
    void showProgress(const std::string&, int, int) override {}
    void hideProgress() override {}

private:
    Pointer pointer_ = Pointer::Arrow;
};

HeadlessUi& headless() {
    // Created at first use and not deleted, so ui() still works in destructors that run at program
    // end.
    static HeadlessUi* h = new HeadlessUi;
    return *h;
}

Ui* current = nullptr;

}  // namespace

Ui& ui() { return current ? *current : headless(); }

int showDocument(const std::string& path) {
    // The desktop is asked first because the wording depends on the outcome; any result other than
    // 1 gets the second text.
    const int rc = ui().openDocument(path);
    if (rc == 1)
        messageBox("系统提示", "文档已保存在：\n" + path, Icon::Information);
    else
        messageBox("系统提示",
                   "文档已保存在：\n" + path + "\n本机没有能打开这种文档的程序，请用字处理软件打开这个文件。",
                   Icon::Exclamation);
    return rc;
}

// Returning the former Ui lets a caller put it back with a second setUi, also when it was nullptr.
Ui* setUi(Ui* u) {
    Ui* before = current;
    current = u;
    return before;
}

std::string readFailureText(const std::string& reason, const std::string& refused) {
    std::string text = "读取数据失败。";
    // Each part brings its own line break, so an empty one leaves no blank line: with only a
    // reason the text has two lines.
    if (!reason.empty()) text += "\n" + reason;
    if (!refused.empty()) text += "\n" + refused;
    return text;
}

void readFailed(const std::string& reason, const std::string& refused) {
    messageBox("系统提示信息", readFailureText(reason, refused), Icon::Exclamation);
}

}  // namespace rt::ui
