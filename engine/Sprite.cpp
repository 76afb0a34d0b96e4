/*
 * Turns sprites, colour layers and labels into quads on a draw list, and hooks layers up to key
 * and touch events. The draw methods share one helper, which maps the content size through the
 * world transform, so whatever changes a picture, text or font size must also refresh the content
 * size before the next draw. Pictures, window size and event dispatch come from the Director,
 * which therefore has to be usable before most of these nodes are set up.
 */
#include "engine/Sprite.h"

#include "engine/Director.h"
#include "engine/DrawList.h"
#include "engine/Events.h"

namespace eng {

namespace {
// Corners run from the local origin along the width, up the height and back, so a rotated or
// skewed `world` carries over to the quad. A `picture` of -1 is what colour layers and labels
// pass. The result is that of addQuad(), and Label::draw() depends on it.
bool addPictureQuad(DrawList& list, const Node* node, const Affine& world, int picture, Size size,
                    BlendFunc blend, bool whereItIs = true) {
    DrawQuad q;
    q.picture = picture;
    q.corners[0] = world.apply({0, 0});
    q.corners[1] = world.apply({size.width, 0});
    q.corners[2] = world.apply({size.width, size.height});
    q.corners[3] = world.apply({0, size.height});
    Color3B c = node->getColor();
    q.color = {c.r, c.g, c.b, node->getOpacity()};
    q.blend = blend;
    q.node = node;
    return list.addQuad(q, whereItIs);
}

// Counts code points by skipping continuation bytes, those of the form 10xxxxxx: "é" is the bytes
// C3 A9, of which only C3 counts, giving 1.
size_t utf8Length(const std::string& s) {
    size_t n = 0;
    for (unsigned char ch : s)
        if ((ch & 0xC0) != 0x80) ++n;
    return n;
}
}  // namespace

// ---- Sprite ---------------------------------------------------------------------------------

Sprite::Sprite() { setAnchorPoint({0.5f, 0.5f}); }

Sprite* Sprite::create(const std::string& picture) { return makeAutoreleased<Sprite>()->initPicture(picture); }

Sprite* Sprite::create() { return makeAutoreleased<Sprite>(); }

Sprite* Sprite::initPicture(const std::string& picture) {
    initWithPicture(picture);
    return this;
}

bool Sprite::initWithPicture(const std::string& picture) {
    setTexture(picture);
    return true;
}

void Sprite::setTexture(const std::string& picture) { setPictureId(Director::get()->pictures().lookup(picture)); }

// Overwrites any content size set by hand, so a custom size has to be set again after each swap.
void Sprite::setPictureId(int id) {
    m_picture = id;
    const PictureInfo& info = Director::get()->pictures().info(id);
    setContentSize(Size(static_cast<float>(info.width), static_cast<float>(info.height)));
}

const std::string& Sprite::getPictureName() const {
    // Static because the function returns a reference, which must outlive the call when there is
    // no picture.
    static const std::string none;
    return m_picture >= 0 ? Director::get()->pictures().info(m_picture).name : none;
}

void Sprite::draw(DrawList& list, const Affine& world) {
    if (m_picture < 0) return;
    Size s = getContentSize();
    if (s.width <= 0 || s.height <= 0) return;
    addPictureQuad(list, this, world, m_picture, s, m_blend);
}

// ---- Layer, LayerColor, Scene ---------------------------------------------------------------

Layer::Layer() {
    setAnchorPoint({0.5f, 0.5f});
    setIgnoreAnchorForPosition(true);
}

Layer* Layer::create() { return makeAutoreleased<Layer>(); }

bool Layer::init() {
    setContentSize(Director::get()->getWinSize());
    return true;
}

// The listener pointer doubles as the on/off state, so repeating a call with the same value
// registers nothing twice. The callbacks capture `this` and go through the virtual handlers, so a
// subclass only overrides those.
void Layer::setKeypadEnabled(bool on) {
    auto& events = Director::get()->events();
    if (on && !m_keypad) {
        m_keypad = KeyListener::create();
        m_keypad->onKeyPressed = [this](KeyCode c, Event* e) { onKeyPressed(c, e); };
        m_keypad->onKeyReleased = [this](KeyCode c, Event* e) { onKeyReleased(c, e); };
        events.addKeyListener(m_keypad, this);
    } else if (!on && m_keypad) {
        events.removeListener(m_keypad);
        m_keypad = nullptr;
    }
}

void Layer::setTouchEnabled(bool on) {
    auto& events = Director::get()->events();
    if (on && !m_touch) {
        m_touch = TouchListener::create();
        m_touch->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
        m_touch->onTouchMoved = [this](Touch* t, Event* e) { onTouchMoved(t, e); };
        m_touch->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
        events.addTouchListener(m_touch, this);
    } else if (!on && m_touch) {
        // Removal comes before clearing the pointer, which is the only handle the layer has on its
        // listener.
        events.removeListener(m_touch);
        m_touch = nullptr;
    }
}

LayerColor* LayerColor::create(Color4B color) {
    Size s = Director::get()->getWinSize();
    return create(color, s.width, s.height);
}

// Does not run Layer::init(), which would replace the given size with the window's.
LayerColor* LayerColor::create(Color4B color, float width, float height) {
    auto* l = new LayerColor();
    if (!l->initWithColor(color, width, height)) {
        delete l;
        return nullptr;
    }
    l->autorelease();
    return l;
}

bool LayerColor::initWithColor(Color4B color, float width, float height) {
    setContentSize(Size(width, height));
    setColor({color.r, color.g, color.b});
    setOpacity(color.a);
    return true;
}

void LayerColor::draw(DrawList& list, const Affine& world) {
    Size s = getContentSize();
    if (s.width <= 0 || s.height <= 0 || getOpacity() == 0) return;
    addPictureQuad(list, this, world, -1, s, BlendFunc::alpha());
}

Scene::Scene() {
    setAnchorPoint({0.5f, 0.5f});
    setIgnoreAnchorForPosition(true);
}

Scene* Scene::create() { return makeAutoreleased<Scene>(); }

bool Scene::init() {
    setContentSize(Director::get()->getWinSize());
    return true;
}

// ---- Label ----------------------------------------------------------------------------------

Label::Label() { setAnchorPoint({0.5f, 0.5f}); }

Label* Label::create(const std::string& text, float fontSize) {
    auto* l = new Label();
    l->initWithText(text, fontSize);
    l->autorelease();
    return l;
}

bool Label::initWithText(const std::string& text, float fontSize) {
    m_text = text;
    m_fontSize = fontSize;
    measure();
    return true;
}

void Label::setString(const std::string& text) {
    // Equal text is not enough to stop early during a reveal: with "Hello" shown up to "He",
    // setString("He") must still end the reveal and shrink the box from five characters to two.
    if (text == m_text && !m_revealing) return;
    m_text = text;
    m_revealing = false;
    // Swapping with an empty string gives up the buffer as well, which clear() need not do.
    std::string().swap(m_whole);
    ++m_version;
    measure();
}

void Label::setRevealedString(const std::string& whole, size_t shownBytes) {
    shownBytes = std::min(shownBytes, whole.size());
    // Only a new whole text raises the version and measures again; a later step through the same
    // text just changes how much of it shows.
    if (!m_revealing || whole != m_whole) {
        m_whole = whole;
        m_revealing = true;
        ++m_version;
        measure();
    }
    m_text.assign(m_whole, 0, shownBytes);
}

void Label::setFontSize(float size) {
    if (size == m_fontSize) return;
    m_fontSize = size;
    ++m_version;
    measure();
}

void Label::measure() {
    // An estimate good enough for layout and hit tests; the SDL backend draws the real glyphs.
    const std::string& laidOut = m_revealing ? m_whole : m_text;
    // Five characters at size 24 give 0.55 * 24 * 5 = 66 wide and 1.25 * 24 = 30 high. Empty text
    // gets 0 x 0.
    setContentSize(Size(0.55f * m_fontSize * static_cast<float>(utf8Length(laidOut)),
                        laidOut.empty() ? 0 : 1.25f * m_fontSize));
}

void Label::draw(DrawList& list, const Affine& world) {
    if (m_text.empty()) return;
    DrawText t;
    t.text = m_revealing ? m_whole : m_text;
    // SIZE_MAX stands for no limit; during a reveal the length of the visible beginning is the
    // limit.
    t.shownBytes = m_revealing ? m_text.size() : SIZE_MAX;
    t.fontSize = m_fontSize;
    t.labelId = uniqueId();
    t.version = m_version;
    // The box is an estimate of the text, which may reach beyond it: labels are not left out for
    // where they are.
    if (!addPictureQuad(list, this, world, -1, getContentSize(), BlendFunc::alpha(), false)) return;
    // Text is added only once its quad has been accepted, so quads.back() is this label's quad and
    // no text is left without one. The index is taken after the push: the first text gets 0.
    list.texts.push_back(t);
    list.quads.back().text = static_cast<int>(list.texts.size()) - 1;
}

}  // namespace eng
