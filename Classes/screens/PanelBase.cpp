/*
 * Runs a column of buttons that fold out from one spot and back. A press enters panel_clicked,
 * which locks the menus, sets a timer to unlock them, and then either slides the column or passes
 * the number on to buttonPressed. Slides move the menus while pulses scale the buttons inside
 * them, so the two can run together. Each slide records its end point at once in m_rest, so a
 * press during a running slide still ends in the right place.
 */
#include "screens/PanelBase.h"

#include "app/GameState.h"

namespace {

eng::Vec2 windowScale() {
    eng::Size win = eng::Director::get()->getWinSize();
    return {win.width / 1024.0f, win.height / 768.0f};
}

}  // namespace

float PanelBase::meanScale() {
    eng::Vec2 s = windowScale();
    return (s.x + s.y) / 2;
}

eng::Vec2 PanelBase::homeSpot() const {
    eng::Vec2 s = windowScale();
    return {100 * s.x, 100 * s.y};
}

// Button k travels 100 * (k - 1) design units: in mode 1, button 3 goes 200 down, and button 1,
// the toggle, does not move.
eng::Vec2 PanelBase::slideOffset(int mode, int k) {
    eng::Vec2 s = windowScale();
    float d = 100.0f * static_cast<float>(k - 1);
    switch (mode) {
        case 1:
            return {0, -d * s.y};
        case 2:
            return {0, d * s.y};
        case 3:
            return {d * s.x, 0};
        case 4:
            return {-d * s.x, 0};
        default:
            return {};
    }
}

bool PanelBase::initPanel() {
    if (!eng::Layer::init()) return false;
    button_count = 5;
    auto& audio = eng::Director::get()->audio();
    const float m = meanScale();
    // The toggle comes last, so it is the last child added on the spot all five share.
    for (int n : {kSecond, kSound, kShare, kMore, kToggle}) {
        std::string picture;
        switch (n) {
            case kToggle:
                picture = "Setting_Setting.png";
                break;
            case kSecond:
                picture = secondPicture();
                break;
            case kSound:
                // Building a panel also applies the sound switch to the audio, so volumes always
                // match the picture shown.
                if (!is_music_on) {
                    audio.setEffectsVolume(0);
                    audio.setMusicVolume(0);
                    picture = "Setting_Sound-Off.png";
                } else {
                    picture = "Setting_Sound-On.png";
                    audio.setMusicVolume(0.3f);
                    audio.setEffectsVolume(1.0f);
                    audio.resumeMusic();
                }
                break;
            case kMore:
                picture = "Setting_More.png";
                break;
            default:
                picture = "Setting_Share.png";
                break;
        }
        auto* item = eng::MenuItemImage::create(picture, picture, [this](eng::Ref* s) { panel_clicked(s); });
        item->setScale(m);
        item->setTag(n);
        auto* menu = eng::Menu::create({item});
        menu->setPosition(homeSpot());
        addChild(menu, 100);
        buttons[n] = item;
        menus[n] = menu;
    }
    return true;
}

void PanelBase::panel_desable(float) {
    for (int k = 1; k <= button_count; ++k)
        if (menus[k]) menus[k]->setEnabled(false);
}

void PanelBase::panel_enable(float) {
    for (int k = 1; k <= button_count; ++k)
        if (menus[k]) menus[k]->setEnabled(true);
}

void PanelBase::panel_clicked(eng::Ref* sender) {
    auto* node = dynamic_cast<eng::Node*>(sender);
    // A sender that is not a node counts as button 0 and ends up in buttonPressed.
    int n = node ? node->getTag() : 0;
    panel_desable(0);
    const int press = ++m_presses;
    // With presses at 0 s and 0.6 s, the timer at 1.0 s sees press 1 against m_presses 2 and does
    // nothing; the one at 1.6 s unlocks.
    scheduleOnce(
        [this, press](float dt) {
            if (press == m_presses) panel_enable(dt);
        },
        1.0f);
    eng::Director::get()->audio().playEffect("Tap.mp3");
    if (n == kToggle) {
        open = !open;
        slide(open);
    } else {
        buttonPressed(n);
    }
}

void PanelBase::slide(bool opening) {
    // The mode is read again for closing, so openMode must give the same answer as at opening, or
    // m_rest would not return to zero.
    const int mode = openMode();
    for (int k = 1; k <= button_count && k <= 5; ++k) {
        eng::Vec2 by = slideOffset(mode, k);
        if (!opening) by = -by;
        // The times run from 0.5 s for button 1 to 1.3 s for button 5. Buttons 4 and 5 outlast the
        // one-second lock, so a new tap can reverse them while they still move.
        float t = 0.5f + 0.2f * static_cast<float>(k - 1);
        m_rest[k] += by;
        ++m_sliding[k];
        // The last slide to end puts the menu on its rest spot, so repeated reversals never drift.
        auto settle = eng::CallFunc::create([this, k] {
            if (--m_sliding[k] == 0) menus[k]->setPosition(homeSpot() + m_rest[k]);
        });
        menus[k]->runAction(eng::Sequence::create(
            {eng::DelayTime::create(0), eng::EaseBackOut::create(eng::MoveBy::create(t, by)), settle}));
    }
}

void PanelBase::pulse(int n, std::initializer_list<std::pair<float, float>> steps) {
    const float m = meanScale();
    std::vector<eng::Action*> seq;
    // Factor 1 is the size initPanel gave the button, so a sequence should end on 1 to restore it.
    for (const auto& [seconds, factor] : steps) seq.push_back(eng::ScaleTo::create(seconds, factor * m));
    buttons[n]->runAction(eng::Sequence::create(seq));
}

void PanelBase::switchSound() {
    auto& audio = eng::Director::get()->audio();
    eng::MenuItemImage* sound = buttons[kSound];
    if (!is_music_on) {
        is_music_on = true;
        sound->setNormalImage(eng::Sprite::create("Setting_Sound-On.png"));
        sound->setSelectedImage(eng::Sprite::create("Setting_Sound-On.png"));
        audio.setEffectsVolume(1.0f);
        audio.setMusicVolume(0.3f);
        // A trip to the background while sound was off left the music paused.
        audio.resumeMusic();
        // Played after the volume is raised, so this tap is heard.
        audio.playEffect("Tap.mp3");
    } else {
        is_music_on = false;
        sound->setNormalImage(eng::Sprite::create("Setting_Sound-Off.png"));
        sound->setSelectedImage(eng::Sprite::create("Setting_Sound-Off.png"));
        audio.setEffectsVolume(0);
        audio.setMusicVolume(0);
    }
}
