// Menus of image items: a press callback per item, an enable switch per menu.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/Sprite.h"

namespace eng {

class MenuItemImage;
class TouchListener;

// A button with a normal and a pressed picture; its callback gets the item as sender.
class MenuItemImage : public Node {
public:
    using Callback = std::function<void(Ref* sender)>;
    static MenuItemImage* create(const std::string& normal, const std::string& pressed, Callback cb);
    bool initWithPictures(const std::string& normal, const std::string& pressed, Callback cb);
    // Replaces the picture shown normally / while pressed; the item's size follows the normal one.
    void setNormalImage(Sprite* sprite);
    void setSelectedImage(Sprite* sprite);
    Sprite* getNormalImage() const { return m_normal; }
    Sprite* getSelectedImage() const { return m_selected; }
    void setEnabled(bool on) { m_enabled = on; }
    bool isEnabled() const { return m_enabled; }
    void setCallback(Callback cb) { m_callback = std::move(cb); }
    // Shows the pressed picture, or the normal one again.
    void selected();
    void unselected();
    void activate();

    MenuItemImage() = default;

protected:
    Sprite* m_normal = nullptr;
    Sprite* m_selected = nullptr;
    bool m_enabled = true;
    Callback m_callback;
};

// A full-window node holding items; it claims and swallows a touch that begins on an enabled item
// while it is enabled and it and all its ancestors are visible. The item's callback runs when the
// touch ends on it, and only if the menu is still enabled and visible and the item still in it.
// A new menu stands at the window centre and its items at its origin.
class Menu : public Layer {
public:
    static Menu* create();
    static Menu* create(std::initializer_list<MenuItemImage*> items);
    bool init() override;
    void addItem(MenuItemImage* item) { addChild(item); }
    void setEnabled(bool on) { m_enabled = on; }
    bool isEnabled() const { return m_enabled; }
    void onEnter() override;
    void onExit() override;

    Menu() = default;

private:
    MenuItemImage* itemAt(Vec2 worldPoint);
    bool visibleToRoot() const;
    bool m_enabled = true;
    RefPtr<MenuItemImage> m_active;  // held, so removing it mid-touch cannot leave it dangling
    TouchListener* m_listener = nullptr;
};

}  // namespace eng
