#include "screens/Description_Screen.h"

#include <cstddef>
#include <optional>
#include <vector>

// The parser's pool hands out its values at 4-byte steps on 32-bit targets, yet a value holds a
// double and a 64-bit integer, which want 8 on 32-bit ARM: keep every target at 8.
#define RAPIDJSON_ALIGN(x) (((x) + static_cast<size_t>(7u)) & ~static_cast<size_t>(7u))
#include <rapidjson/document.h>

#include "screens/Main_Screen.h"

eng::Scene* Description_Screen::createScene() {
    return eng::Scene::createWith<Description_Screen>();
}

Description_Screen* Description_Screen::create() {
    return eng::makeAutoreleased<Description_Screen>();
}

bool Description_Screen::init() {
    if (!eng::Layer::init()) return false;
    eng::Size win = eng::Director::get()->getWinSize();
    sx = win.width / 1024.0f;
    sy = win.height / 768.0f;
    m = (sx + sy) / 2;

    background = eng::Sprite::create("LevelScreen_BG_I-Pad-Size.png");
    background->setPosition(512 * sx, 384 * sy);
    background->setScale(sx, sy);
    addChild(background, 0);

    home_button = eng::MenuItemImage::create("Setting_Home.png", "Setting_Home.png",
                                             [this](eng::Ref* sender) { home_clicked(sender); });
    home_menu = eng::Menu::create({home_button});
    // Starts off the left edge and slides in after a second.
    home_menu->setPosition(-136.30328f, 567.69812f);
    addChild(home_menu, 500);
    home_menu->runAction(
        eng::Sequence::create({eng::DelayTime::create(1.0f),
                               eng::EaseBackOut::create(eng::MoveTo::create(1.0f, {75 * sx, 700 * sy}))}));

    // Both labels hang from the same point: the name sits on it, the text below it.
    name_label = eng::Label::create("");
    name_label->setColor({255, 0, 0});
    name_label->setAnchorPoint({0, 0});
    name_label->setPosition(100, 500);
    name_label->setScale(3 * m);
    addChild(name_label, 0);

    text_label = eng::Label::create("");
    text_label->setColor({255, 0, 0});
    text_label->setAnchorPoint({0, 1});
    text_label->setPosition(100, 500);
    text_label->setScale(3 * m);
    addChild(text_label, 0);

    if (readTextFromJson()) {
        subtitles.setRunning(true);
        subtitles.setWordInterval(0.1f);
        subtitles.setWordAppearEvent([this](const std::string& name, const std::string& text, void* data) {
            wordAppear(name, text, data);
        });
        subtitles.setDialogueEndEvent(
            [this](int index, const DialogueData& line) { dialogueEnd(index, line); });
    }

    setTouchEnabled(true);
    scheduleOnce([this](float dt) { set_keypad_enable(dt); }, 1.0f);
    return true;
}

bool Description_Screen::readTextFromJson() {
    std::optional<std::string> data = eng::Director::get()->files().read("text.json");
    if (!data || data->empty()) return false;
    std::vector<DialogueData> lines;
    if (!parseStory(*data, lines)) return false;
    subtitles.setDialogueList(lines);
    return true;
}

bool Description_Screen::parseStory(const std::string& data, std::vector<DialogueData>& lines) {
    rapidjson::Document doc;
    // Parsed as a zero-terminated text, so anything after a zero byte is not part of the story; the
    // iterative parser keeps a deeply nested file from running the call stack out.
    doc.Parse<rapidjson::kParseIterativeFlag>(data.c_str());
    if (doc.HasParseError() || !doc.IsObject()) return false;

    // Outside the expected shape the story degrades instead of failing: no name, no lines, or only
    // the lines that are text.
    std::string name;
    if (doc.HasMember("name") && doc["name"].IsString())
        name.assign(doc["name"].GetString(), doc["name"].GetStringLength());

    lines.clear();
    if (doc.HasMember("say") && doc["say"].IsArray()) {
        const rapidjson::Value& say = doc["say"];
        for (rapidjson::SizeType i = 0; i < say.Size(); ++i) {
            if (!say[i].IsString()) continue;
            lines.emplace_back(name, std::string(say[i].GetString(), say[i].GetStringLength()), nullptr);
        }
    }
    return true;
}

void Description_Screen::wordAppear(const std::string& name, const std::string& text, void*) {
    name_label->setString(name);
    // The line is laid out once and revealed as it is typed, not rendered again for each character.
    const std::vector<DialogueData>& lines = subtitles.getDialogueList();
    const size_t index = static_cast<size_t>(subtitles.getCurrentIndex());
    if (index < lines.size() && lines[index].content.compare(0, text.size(), text) == 0)
        text_label->setRevealedString(lines[index].content, text.size());
    else
        text_label->setString(text);  // malformed text, typed with bytes left out
}

void Description_Screen::dialogueEnd(int, const DialogueData&) {}

void Description_Screen::set_keypad_enable(float) {
    setKeypadEnabled(true);
}

void Description_Screen::home_clicked(eng::Ref*) {
    eng::Director::get()->audio().playEffect("Tap.mp3");
    eng::Director::get()->replaceScene(eng::Transition::radialWipe(1.0f, Main_Screen::createScene));
}

bool Description_Screen::onTouchBegan(eng::Touch*, eng::Event*) {
    return true;
}

void Description_Screen::onTouchMoved(eng::Touch*, eng::Event*) {}

void Description_Screen::onTouchEnded(eng::Touch* touch, eng::Event*) {
    eng::Vec2 p = touch->getLocation();
    eng::log("x= %2f  y = %2f", p.x, p.y);
}

void Description_Screen::onKeyReleased(eng::KeyCode code, eng::Event*) {
    if (code != eng::KeyCode::Back) return;
    eng::Director::get()->replaceScene(Main_Screen::createScene);
    eng::log("You pressed back button");
}
