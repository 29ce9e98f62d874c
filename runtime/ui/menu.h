// Menus: a tree of items with text, visibility, toolbar visibility and a clicked event.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace rt::ui {

class MenuItem;

// A view of a menu (the front end's menu bar and toolbar).
class MenuObserver {
public:
    virtual ~MenuObserver() = default;
    virtual void itemChanged(MenuItem& item) = 0;
};

class MenuItem {
public:
    MenuItem(std::string name, std::string text, MenuItem* parent = nullptr);
    MenuItem(const MenuItem&) = delete;
    MenuItem& operator=(const MenuItem&) = delete;
    virtual ~MenuItem() = default;

    const std::string& name() const { return name_; }
    MenuItem* parent() const { return parent_; }
    const std::string& text() const { return text_; }
    void setText(const std::string& t);
    // The text "-" makes a separator.
    bool isSeparator() const { return text_ == "-"; }
    bool visible() const { return visible_; }
    void setVisible(bool v);
    bool enabled() const { return enabled_; }
    void setEnabled(bool e);
    bool checked() const { return checked_; }
    void setChecked(bool c);
    bool toolbarItemVisible() const { return toolbarVisible_; }
    void setToolbarItemVisible(bool v);
    std::string microHelp;        // status-bar help
    std::string toolbarItemText;  // text of the toolbar button ("" for none)
    std::string toolbarItemName;  // picture of the toolbar button

    std::function<void()> clicked;

    // Children, in display order.
    MenuItem& add(const std::string& name, const std::string& text);
    const std::vector<std::unique_ptr<MenuItem>>& items() const { return items_; }
    // A child by name, or a path "m_glrz.m_5"; nullptr when missing.
    MenuItem* find(const std::string& path) const;
    // As find, throwing when missing.
    MenuItem& item(const std::string& path) const;

    // The user chooses the item (or its toolbar button): runs `clicked` as a script when the
    // item is visible, enabled and not a separator. True when it ran.
    bool userClick();

    void setObserver(MenuObserver* o);
    MenuObserver* observer() const;

private:
    void notify();
    std::string name_, text_;
    MenuItem* parent_;
    bool visible_ = true, enabled_ = true, checked_ = false, toolbarVisible_ = true;
    std::vector<std::unique_ptr<MenuItem>> items_;
    MenuObserver* observer_ = nullptr;  // kept on the root
};

// A menu is the root item; its children are the menu-bar items.
class Menu : public MenuItem {
public:
    explicit Menu(std::string name) : MenuItem(std::move(name), "") {}
};

}  // namespace rt::ui
