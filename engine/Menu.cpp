/*
 * Builds picture buttons and the menu that works them by touch. The menu registers one swallowing
 * listener on itself: a touch-down picks the item under the finger, moves switch its picture as
 * the finger leaves and returns, and the end runs its callback if the finger is still on it. The
 * pressed item is remembered in m_active from the touch-down until the end or until the menu
 * leaves the scene.
 */
#include "engine/Menu.h"

#include "engine/Director.h"
#include "engine/Events.h"

namespace eng {

// ---- MenuItemImage --------------------------------------------------------------------------

MenuItemImage* MenuItemImage::create(const std::string& normal, const std::string& pressed, Callback cb) {
    auto* item = new MenuItemImage();
    if (!item->initWithPictures(normal, pressed, std::move(cb))) {
        delete item;
        return nullptr;
    }
    item->autorelease();
    return item;
}

bool MenuItemImage::initWithPictures(const std::string& normal, const std::string& pressed, Callback cb) {
    setAnchorPoint({0.5f, 0.5f});
    m_callback = std::move(cb);
    setNormalImage(Sprite::create(normal));
    if (!pressed.empty()) setSelectedImage(Sprite::create(pressed));
    return true;
}

void MenuItemImage::setNormalImage(Sprite* sprite) {
    // Setting the same sprite again must do nothing: the steps below would remove it, which stops
    // its actions, and then add it back.
    if (sprite == m_normal) return;
    if (m_normal) removeChild(m_normal);
    m_normal = sprite;
    if (sprite) {
        // With its anchor and position at zero, the picture exactly covers the item's own box,
        // which is what touches are tested against.
        sprite->setAnchorPoint({0, 0});
        sprite->setPosition(0, 0);
        addChild(sprite);
        setContentSize(sprite->getContentSize());
    }
}

void MenuItemImage::setSelectedImage(Sprite* sprite) {
    if (sprite == m_selected) return;
    if (m_selected) removeChild(m_selected);
    m_selected = sprite;
    if (sprite) {
        sprite->setAnchorPoint({0, 0});
        sprite->setPosition(0, 0);
        // The item's size is not taken from this picture, so the touch area stays the same while
        // pressed.
        sprite->setVisible(false);
        addChild(sprite);
    }
}

void MenuItemImage::selected() {
    // Without a pressed picture the normal one must stay, or the button would vanish under the
    // finger.
    if (m_selected && m_normal) {
        m_normal->setVisible(false);
        m_selected->setVisible(true);
    }
}

void MenuItemImage::unselected() {
    if (m_normal) m_normal->setVisible(true);
    if (m_selected) m_selected->setVisible(false);
}

void MenuItemImage::activate() {
    if (!m_enabled || !m_callback) return;
    RefPtr<MenuItemImage> keep(this);  // the callback may remove the item
    m_callback(this);
}

// ---- Menu -----------------------------------------------------------------------------------

Menu* Menu::create() { return create({}); }

Menu* Menu::create(std::initializer_list<MenuItemImage*> items) {
    auto* m = new Menu();
    if (!m->init()) {
        delete m;
        return nullptr;
    }
    for (auto* item : items)
        if (item) m->addItem(item);
    m->autorelease();
    return m;
}

bool Menu::init() {
    if (!Layer::init()) return false;
    Size win = Director::get()->getWinSize();
    setPosition(win.width / 2, win.height / 2);
    // The listener is autoreleased and m_listener is a bare pointer; the dispatcher's entry keeps
    // it alive until the menu's own destruction removes that entry.
    m_listener = TouchListener::create();
    m_listener->setSwallowTouches(true);
    m_listener->onTouchBegan = [this](Touch* t, Event*) {
        if (!m_enabled || !visibleToRoot()) return false;
        MenuItemImage* item = itemAt(t->getLocation());
        // Returning false leaves the touch to listeners further down.
        if (!item) return false;
        m_active = item;
        item->selected();
        return true;
    };
    m_listener->onTouchMoved = [this](Touch* t, Event*) {
        if (!m_active) return;
        // Only the item first pressed can light up again; sliding onto a neighbour just releases
        // the first one's picture.
        if (itemAt(t->getLocation()) == m_active.get()) {
            m_active->selected();
        } else {
            m_active->unselected();
        }
    };
    m_listener->onTouchEnded = [this](Touch* t, Event*) {
        // Taken out of m_active before the callback runs, so the menu is already free of this
        // press if the callback changes or removes it.
        RefPtr<MenuItemImage> item = std::move(m_active);
        m_active = nullptr;
        if (!item) return;
        // Done before the checks below, so the picture recovers even when the callback is not
        // going to run.
        item->unselected();
        // The menu may have been switched off, hidden or emptied while the finger was down.
        if (!m_enabled || !visibleToRoot() || item->getParent() != this) return;
        if (itemAt(t->getLocation()) == item.get()) item->activate();
    };
    Director::get()->events().addTouchListener(m_listener, this);
    return true;
}

void Menu::onEnter() { Layer::onEnter(); }

void Menu::onExit() {
    // Once the menu is no longer running, the dispatcher skips its end handler, so a pressed item
    // has to be restored here.
    if (m_active) m_active->unselected();
    m_active = nullptr;
    Layer::onExit();
}

bool Menu::visibleToRoot() const {
    for (const Node* n = this; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return true;
}

MenuItemImage* Menu::itemAt(Vec2 worldPoint) {
    // Item boxes are in the menu's space, so one conversion serves them all.
    Vec2 local = convertToNodeSpace(worldPoint);
    const auto& kids = getChildren();
    // Backwards, so that among overlapping items the one later in the list wins. The test comes
    // before the decrement: three children give 2, 1, 0, and an empty list gives nothing.
    for (size_t i = kids.size(); i-- > 0;) {
        auto* item = dynamic_cast<MenuItemImage*>(kids[i]);
        // A hidden or disabled item is passed over and does not block an enabled one beneath it.
        if (item && item->isVisible() && item->isEnabled() && item->getBoundingBox().containsPoint(local))
            return item;
    }
    return nullptr;
}

}  // namespace eng
