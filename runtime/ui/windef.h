// Window and menu definitions: each window's title, type, size and controls (and each menu's
// items) are data, one YAML file per window under windows/ (see windows/README.md), checked when
// loaded. A window class derives from DefinedWindow and binds its members to the loaded controls
// by name; the class keeps the scripts and the instance state.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/ui/menu.h"
#include "runtime/ui/window.h"

namespace rt::ui {

// A definition that cannot be used; the message names the file and the entry.
class DefinitionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One control of a definition, checked; `apply` sets its initial properties.
struct ControlDef {
    ControlKind kind = ControlKind::StaticText;
    std::string name;
    std::string entry;  // where it stands in the file, for messages
    std::vector<std::function<void(Control&)>> apply;
    struct Page {
        std::string name, text, entry;
        std::vector<std::function<void(Control&)>> apply;
        std::vector<ControlDef> controls;
    };
    std::vector<Page> pages;  // a tab's pages
};

struct WindowDef {
    std::string name;  // the class name (the file's name)
    std::string file;  // the file as loaded
    WindowType type = WindowType::Main;
    std::vector<std::function<void(Window&)>> apply;
    std::vector<ControlDef> controls;
};

struct MenuDef {
    std::string name, file;
    std::function<std::unique_ptr<Menu>()> build;
};

// The desktop every window fits in with its frame: a 1366×768 screen less a 40-pixel panel. The
// frame's margins are taken generously (a 30-pixel title bar, 3-pixel borders), so a window's own
// size is at most 1360×692.
struct Desktop {
    static constexpr int width = 1366, height = 768 - 40;
    static constexpr int titleBar = 30, border = 3;
    static constexpr int frameWidth(int w) { return w + 2 * border; }
    static constexpr int frameHeight(int h) { return h + titleBar + 2 * border; }
    static constexpr bool fits(int w, int h) { return frameWidth(w) <= width && frameHeight(h) <= height; }
};

// Reads and checks a definition; `origin` names it in messages. Raises DefinitionError.
WindowDef parseWindowDef(const std::string& yaml, const std::string& origin, const std::string& name);
MenuDef parseMenuDef(const std::string& yaml, const std::string& origin, const std::string& name);

// The definitions of the program: rt::app().dataDir + "windows/", each file read on first use.
// Raise DefinitionError when the file is missing or malformed.
const WindowDef& windowDefinition(const std::string& className);
std::unique_ptr<Menu> loadMenu(const std::string& menuName);
// Reads every definition in `folder` (*.yaml); the messages of the files that fail.
std::vector<std::string> checkDefinitions(const std::string& folder);

// Creates the controls of `def` in `w` and sets the window's own properties.
void build(Window& w, const WindowDef& def);

// A window built from its definition windows/<className>.yaml.
class DefinedWindow : public Window {
public:
    explicit DefinedWindow(const std::string& className);
    // Builds from a definition already read (tests).
    DefinedWindow(const std::string& className, const WindowDef& def);

    // The control `name` (on the window or on a tab page), which must be a T; a missing control
    // or one of another kind raises DefinitionError.
    template <class T>
    T& bind(const std::string& name) {
        Control& c = bound(name);
        if (auto* t = dynamic_cast<T*>(&c)) return *t;
        throw DefinitionError(wrongKind(name));
    }
    const std::string& definitionFile() const { return file_; }

private:
    Control& bound(const std::string& name) const;
    std::string wrongKind(const std::string& name) const;
    std::string file_;
};

}  // namespace rt::ui
