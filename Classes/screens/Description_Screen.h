// The story screen the main screen's story button leads to: the first line of "text.json" typed out
// in two red labels (speaker and text), and a home button that slides in after a second.
#pragma once

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "screens/Subtitles.h"

class Description_Screen : public eng::Layer {
public:
    // A new scene holding one new story screen.
    static eng::Scene* createScene();
    // A new story screen, or null when set-up fails.
    static Description_Screen* create();
    // Builds the screen and, when "text.json" reads, starts typing its first line.
    bool init() override;

    // Hands the lines of "text.json" to the typewriter; false when the file is missing, is not JSON
    // or its root is not an object. A missing or non-string "name" reads as empty; a missing or
    // non-array "say" as no lines; elements of "say" that are not strings are left out.
    bool readTextFromJson();
    // The lines of a story file's bytes, read the same way; false when they are not JSON or the
    // root is not an object.
    static bool parseStory(const std::string& data, std::vector<DialogueData>& lines);
    // Character call-back: shows the speaker and the text typed so far.
    void wordAppear(const std::string& name, const std::string& text, void* userData);
    // Line-end call-back: the screen has no next step, so it does nothing.
    void dialogueEnd(int index, const DialogueData& line);
    // Lets released keys reach this screen's key handler; the float is not used.
    void set_keypad_enable(float dt);
    // Home button: back to the main screen.
    void home_clicked(eng::Ref* sender);

    // Touches are claimed and only their end is logged; nothing on this screen reacts to them.
    bool onTouchBegan(eng::Touch* touch, eng::Event* event) override;
    void onTouchMoved(eng::Touch* touch, eng::Event* event) override;
    void onTouchEnded(eng::Touch* touch, eng::Event* event) override;
    // The back key goes straight to the main screen.
    void onKeyReleased(eng::KeyCode code, eng::Event* event) override;

    // Screen elements, valid while the screen runs.
    eng::Sprite* background = nullptr;
    eng::MenuItemImage* home_button = nullptr;
    eng::Menu* home_menu = nullptr;
    eng::Label* name_label = nullptr;
    eng::Label* text_label = nullptr;
    // The typewriter lives and dies with the screen.
    Subtitles subtitles;

private:
    float sx = 1, sy = 1, m = 1;
};
