// The fold-out settings column of every activity: toggle, back to the level screen, sound, more
// games and share. It opens in the direction `setting_panel_open_mode` names at the moment of the tap.
#pragma once

#include "screens/PanelBase.h"

class Setting_Playarea : public PanelBase {
public:
    // A new closed panel, or null when it cannot be set up.
    static Setting_Playarea* create();
    // Builds the five buttons; false when the layer fails.
    bool init() override;
    // Replaces the running scene by the level screen with a 0.3 s radial wipe; the float is not used.
    void goto_levelScreen(float dt);

protected:
    std::string secondPicture() const override;
    int openMode() const override;
    void buttonPressed(int n) override;
};
