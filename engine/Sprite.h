// Pictures, layers, colour layers, scenes and text labels.
#pragma once

#include <string>

#include "engine/Events.h"
#include "engine/Node.h"

namespace eng {


// A node that draws a picture; its content size is the picture's size (0 x 0 when it is missing).
class Sprite : public Node {
public:
    // A sprite of the named picture; a missing picture gives a 0 x 0 sprite and one log line.
    static Sprite* create(const std::string& picture);
    static Sprite* create();
    bool init() override { return true; }
    bool initWithPicture(const std::string& picture);
    Sprite* initPicture(const std::string& picture);
    // Swaps the picture by file name; the content size follows the new picture.
    void setTexture(const std::string& picture);
    // Swaps to a picture already known to the picture cache.
    void setPictureId(int id);
    const std::string& getPictureName() const;
    int getPictureId() const { return m_picture; }
    void draw(DrawList& list, const Affine& world) override;
    void setBlendFunc(BlendFunc b) { m_blend = b; }

public:
    Sprite();

protected:
    int m_picture = -1;
    BlendFunc m_blend;
};

// A full-window node for a screen's content. Its position is its bottom-left corner and it scales
// and turns about its centre. Its key handler is reached once keypad handling is enabled.
class Layer : public Node {
public:
    static Layer* create();
    bool init() override;
    // Routes released keys to onKeyReleased (and pressed ones to onKeyPressed).
    void setKeypadEnabled(bool on);
    bool isKeypadEnabled() const { return m_keypad != nullptr; }
    virtual void onKeyPressed(KeyCode code, Event* event) {}
    virtual void onKeyReleased(KeyCode code, Event* event) {}
    // Attaches a one-touch-at-a-time listener with the layer's scene-graph priority, not swallowing,
    // that routes a touch's beginning, moves and end to the three handlers below.
    void setTouchEnabled(bool on);
    bool isTouchEnabled() const { return m_touch != nullptr; }
    // True claims the touch, so its moves and its end follow.
    virtual bool onTouchBegan(Touch* touch, Event* event) { return false; }
    virtual void onTouchMoved(Touch* touch, Event* event) {}
    virtual void onTouchEnded(Touch* touch, Event* event) {}

public:
    Layer();

protected:
    KeyListener* m_keypad = nullptr;  // owned by the dispatcher
    TouchListener* m_touch = nullptr;  // owned by the dispatcher
};

// A layer filled with one colour (alpha included).
class LayerColor : public Layer {
public:
    static LayerColor* create(Color4B color);
    static LayerColor* create(Color4B color, float width, float height);
    bool initWithColor(Color4B color, float width, float height);
    void draw(DrawList& list, const Affine& world) override;
};

// The root of a screen's tree.
class Scene : public Node {
public:
    static Scene* create();
    // A new scene holding one new layer made by L::create() (an empty scene when that fails).
    template <class L>
    static Scene* createWith() {
        Scene* scene = create();
        if (L* layer = L::create()) scene->addChild(layer);
        return scene;
    }
    bool init() override;
    // True once the scene has asked to be replaced and the handling that asked is over: it gets no
    // more input, requests or one-shot callbacks, though its actions still run while it fades.
    bool isBeingLeft() const { return m_beingLeft; }

public:
    Scene();

private:
    friend class Director;
    bool m_beingLeft = false;
};

// A line of text. Its size is estimated from the font size; the SDL backend renders the real text.
class Label : public Node {
public:
    static Label* create(const std::string& text = "", float fontSize = 24);
    bool initWithText(const std::string& text, float fontSize);
    void setString(const std::string& text);
    // Shows the first `shownBytes` bytes of `whole` where they stand in the whole text, as a
    // typewriter's line grows: the text is rendered once, not again for every character. The label
    // is laid out and measured as the whole text; getString() is the part that shows.
    void setRevealedString(const std::string& whole, size_t shownBytes);
    // The text shown.
    const std::string& getString() const { return m_text; }
    void setFontSize(float size);
    float getFontSize() const { return m_fontSize; }
    void setTextColor(Color4B c) { setColor({c.r, c.g, c.b}); setOpacity(c.a); }
    uint32_t version() const { return m_version; }
    void draw(DrawList& list, const Affine& world) override;

public:
    Label();

protected:
    void measure();
    std::string m_text;
    std::string m_whole;     // while revealing: the whole text, of which m_text is the beginning
    bool m_revealing = false;
    float m_fontSize = 24;
    uint32_t m_version = 0;
};

}  // namespace eng
