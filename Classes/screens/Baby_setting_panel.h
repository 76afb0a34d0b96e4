// The main screen's fold-out settings column: toggle, rate us, sound, more games and share. It
// always opens downwards and has livelier press animations than the activities' panel.
#pragma once

#include "screens/PanelBase.h"

class Baby_setting_panel : public PanelBase {
public:
    // A new closed panel, or null when it cannot be set up.
    static Baby_setting_panel* create();
    // Builds the five buttons; false when the layer fails.
    bool init() override;
    // Forgets itself in Mainscreen_setting, so the variable never points at a dead panel.
    ~Baby_setting_panel() override;

    // Direction of the slide (1 down, 2 up, 3 right, 4 left); 1 for this panel.
    int open_mode = 0;

protected:
    std::string secondPicture() const override;
    int openMode() const override;
    void buttonPressed(int n) override;
};
