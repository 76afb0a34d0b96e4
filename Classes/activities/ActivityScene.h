// The frame every activity is built on: set-up order, settings panel, background by screen shape,
// baby-figure container, hint pulse, reward burst, completion step, touch and back-key wiring.
// Each activity gives its row of the level table and fills in the hooks.
#pragma once

#include <unordered_map>

#include "engine/Engine.h"

class Setting_Playarea;

// Where the back key leads from an activity.
enum class BackTarget { LevelScreen, MainScreen };

// How an activity's baby figure is held.
enum class FigureKind {
    None,       // no figure (the cleaning)
    Breathing,  // window-sized container at the origin that breathes (the bath)
    Standard,   // 1024 x 768 container at (-20, 0), (-10, 0) on wide phones
    HalfSize,   // half-size container at (-20, 60), (-125, -87) on wide phones (the playground)
    Bedtime,    // 1024 x 768 container at (-20, 0) on every screen
};

// What differs between the seven activities in the shared frame.
struct ActivityLevel {
    // Level number, 1 to 7.
    int number;
    // The process-wide variable that holds this level's settings panel.
    Setting_Playarea** panelGlobal;
    // Direction the panel opens in (1 down, 3 right).
    int openMode;
    // Panel position in design units; placed at (x * sx, y * sy).
    eng::Vec2 panelDesign;
    // Background for tablets (placed at design (512, 384), scaled) and for wide phones (centre, unscaled).
    const char* tabletBackground;
    const char* phoneBackground;
    BackTarget back;
    FigureKind figure;
    // The hint pulse grows to this factor of the mean scale, forever or once.
    float pulseFactor;
    bool pulseForever;
    // The burst that runs the completion step; 0 where the level ends its task another way.
    int burstGoal;
};

// Row n (1 to 7) of the level table; null for any other number.
const ActivityLevel* activityLevel(int n);

class ActivityScene : public eng::Layer {
public:
    // The row this activity was built from.
    const ActivityLevel& level() const { return m_level; }

    // Builds the baby figure; the float is not used.
    virtual void set_Character(float dt);
    // Builds the scenery; the float is not used.
    virtual void world_Design(float dt);
    // Builds the tools; the float is not used.
    virtual void tool_create(float dt);
    // Starts the hint pulse on the tool to use next: down to the level's factor of the tool's own
    // scale on each axis and back to exactly that scale.
    void tool_effect(eng::Node* tool);
    // Ends a tool's hint pulse (and every other action on it) and puts it back at its own scale.
    void stop_tool_effect(eng::Node* tool);
    // The reward burst at the burst position; counts towards the level's goal where it has one.
    void partice(float dt);
    // Turns the application's input back on; the float is not used.
    void set_touch_enable(float dt);
    // Turns the application's input off for `seconds`; set_touch_enable turns it back on. Only the
    // latest pause's re-enable counts, so no earlier step's timer cuts a later step's pause short.
    void inputOff(float seconds);
    // Opens the panel if it is closed and unlocks the next level if this one was the highest open.
    void completion_step();

    // Touch handlers; a touch that begins is always claimed, so every touch is followed to its end.
    bool onTouchBegan(eng::Touch* touch, eng::Event* event) override;
    void onTouchMoved(eng::Touch* touch, eng::Event* event) override;
    void onTouchEnded(eng::Touch* touch, eng::Event* event) override;
    // The back key leaves for the level's back-key target with a 0.3 s fade.
    void onKeyReleased(eng::KeyCode code, eng::Event* event) override;

    // Makes the scene the back key leads to (a new level screen or main screen).
    eng::SceneFactory backTargetScene() const;

    // Scene members every activity has, valid while the scene runs.
    eng::Sprite* background = nullptr;
    // The baby figure's container; null in the cleaning.
    eng::LayerColor* character = nullptr;
    Setting_Playarea* setting_panel = nullptr;
    // The latest reward burst; earlier ones stay in the scene.
    eng::ParticleSystem* current_burst = nullptr;
    // Where the next burst goes, in window coordinates; set before each burst.
    float burst_x = 0, burst_y = 0;
    // Bursts so far, in the levels that count them.
    int burst_count = 0;

    // Window scales of the design canvas and their mean.
    float sx = 1, sy = 1, m = 1;

protected:
    explicit ActivityScene(int levelNumber);
    ~ActivityScene() override;

    // The whole set-up in its fixed order; activities call it from init().
    bool initActivity();
    // Gives the level's own members their start values (step 2).
    virtual void startValues() {}
    // Pictures in front of the background (the feeding).
    virtual void frontPictures() {}
    // The tool that carries the hint pulse once set-up is done, or null.
    virtual eng::Node* firstHintTool() { return nullptr; }

    // Creates the figure's container as the level's row says and adds it at z 5.
    eng::LayerColor* createFigureContainer();
    // Adds one figure part to the container at design position `design`, scaled by (sx, sy), at
    // z within the container (0: added without a z, drawn in the order added).
    eng::Sprite* addFigurePart(const char* picture, eng::Vec2 design, int z = 0);
    // A sprite at design position `design`, scaled by (sx, sy), added to this scene at z.
    eng::Sprite* addSprite(const char* picture, eng::Vec2 design, int z);
    // A design position in window units.
    eng::Vec2 place(float x, float y) const { return {x * sx, y * sy}; }

private:
    const ActivityLevel& m_level;
    // Each pulsed tool's own scale, taken when its first pulse starts, so later pulses and the end
    // of a pulse return to it however far a pulse had gone.
    std::unordered_map<const eng::Node*, eng::Vec2> m_restScale;
    // Counts input pauses; a pending re-enable runs only while its pause is the latest.
    int m_inputPauses = 0;
};
