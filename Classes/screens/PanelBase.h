// The fold-out button column shared by the activities' panel and the main screen's panel: five
// buttons on one spot, a toggle that slides the other four out and back, a one-second lock after
// every press and the sound switch. Each panel fills in its second button and its press animations.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "engine/Engine.h"

class PanelBase : public eng::Layer {
public:
    // Button numbers; a button's tag is its number.
    static constexpr int kToggle = 1;
    static constexpr int kSecond = 2;
    static constexpr int kSound = 3;
    static constexpr int kMore = 4;
    static constexpr int kShare = 5;

    // Number of buttons (5 once set up); the loops run over buttons 1 to this.
    int button_count = 0;
    // True while the buttons are slid out; flips at the tap, before the slide ends.
    bool open = false;
    // Buttons by number (1 to 5 used).
    eng::MenuItemImage* buttons[100] = {};
    // The one-item menu of each button, by number; the menus are what slides.
    eng::Menu* menus[100] = {};

    // The callback of all five buttons; the sender's tag picks the action. Also called with the
    // toggle button to open the panel from code.
    void panel_clicked(eng::Ref* sender);
    // Turns all five menus off; the float is not used.
    void panel_desable(float dt);
    // Turns all five menus on again; the float is not used.
    void panel_enable(float dt);

    // Where the buttons stand when closed, within the panel: design (100, 100).
    eng::Vec2 homeSpot() const;
    // Button k's opening slide for an open mode (1 down, 2 up, 3 right, 4 left); zero for other modes.
    static eng::Vec2 slideOffset(int mode, int k);

protected:
    // Builds the five buttons in the order 2, 3, 5, 4, 1 on one spot; false when the layer fails.
    bool initPanel();
    // Picture of the second button ("Setting_Menu.png" or "Setting_Rate-Us.png").
    virtual std::string secondPicture() const = 0;
    // The direction the toggle slides in, read at the moment of the tap.
    virtual int openMode() const = 0;
    // What buttons 2 to 5 (and any other tag) do after the lock and the tap sound.
    virtual void buttonPressed(int n) = 0;

    // Runs on button n a sequence of scale-to steps (seconds, factor of the mean scale m).
    void pulse(int n, std::initializer_list<std::pair<float, float>> steps);
    // Flips the sound switch: button 3's pictures, is_music_on and the volumes.
    void switchSound();
    // Slides the buttons out (opening) or back to the toggle's spot.
    void slide(bool opening);
    // Mean scale of the window (sx + sy) / 2.
    static float meanScale();

private:
    // Counts presses; only the latest press's re-enable may turn the buttons on again, so a press
    // made while an earlier lock runs (from code) always gets its whole second.
    int m_presses = 0;
    // Where each menu comes to rest once every slide on it has ended (within the panel).
    eng::Vec2 m_rest[6] = {};
    // Slides still running per menu; the last one to end puts the menu exactly on its rest spot.
    int m_sliding[6] = {};
};
