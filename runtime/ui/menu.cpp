/*
 * Keeps a menu as a tree in which parents own their children and one observer, held on the root,
 * hears of changes from the setters and from added items. Setting a value an item already has
 * reports nothing. A click runs the handler as a script once the item, its ancestors and the input
 * hold allow it.
 */
#include "runtime/ui/menu.h"

#include <stdexcept>

#include "runtime/ui/registry.h"

namespace rt::ui {

MenuItem::MenuItem(std::string name, std::string text, MenuItem* parent)
    : name_(std::move(name)), text_(std::move(text)), parent_(parent) {}

void MenuItem::notify() {
    if (MenuObserver* o = observer()) o->itemChanged(*this);
}

void MenuItem::setText(const std::string& t) {
    if (t == text_) return;
    text_ = t;
    notify();
}

void MenuItem::setVisible(bool v) {
    if (v == visible_) return;
    visible_ = v;
    notify();
}

void MenuItem::setEnabled(bool e) {
    if (e == enabled_) return;
    enabled_ = e;
    notify();
}

void MenuItem::setChecked(bool c) {
    if (c == checked_) return;
    checked_ = c;
    notify();
}

void MenuItem::setToolbarItemVisible(bool v) {
    if (v == toolbarVisible_) return;
    toolbarVisible_ = v;
    notify();
}

MenuItem& MenuItem::add(const std::string& name, const std::string& text) {
    items_.push_back(std::make_unique<MenuItem>(name, text, this));
    notify();
    // The reference survives later additions, since the vector moves the pointers and not the
    // items.
    return *items_.back();
}

// For "m_a.m_b" the first child named m_a resolves "m_b" itself; later siblings of the same name
// are not tried.
MenuItem* MenuItem::find(const std::string& path) const {
    auto dot = path.find('.');
    std::string head = path.substr(0, dot);
    for (auto& i : items_) {
        if (i->name() != head) continue;
        return dot == std::string::npos ? i.get() : i->find(path.substr(dot + 1));
    }
    return nullptr;
}

MenuItem& MenuItem::item(const std::string& path) const {
    if (auto* i = find(path)) return *i;
    throw std::logic_error("no menu item " + path + " in " + name_);
}

bool MenuItem::userClick() {
    for (const MenuItem* p = this; p; p = p->parent_)
        if (!p->visible_ || !p->enabled_) return false;
    if (isSeparator() || !clicked || inputHeld()) return false;
    ScriptScope s;
    // Run from a copy, because the script may assign a new clicked while it runs.
    auto handler = clicked;
    handler();
    return true;
}

void MenuItem::setObserver(MenuObserver* o) {
    MenuItem* root = this;
    while (root->parent_) root = root->parent_;
    root->observer_ = o;
}

MenuObserver* MenuItem::observer() const {
    const MenuItem* root = this;
    while (root->parent_) root = root->parent_;
    return root->observer_;
}

}  // namespace rt::ui
