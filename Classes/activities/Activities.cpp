#include "activities/Activities.h"

#include "activities/Level_1_Bath_view.h"

ActivityFactory activityFactory(int level) {
    // One row per activity that exists.
    switch (level) {
        case 1:
            return &Level_1_Bath_view::createScene;
        default:
            return nullptr;
    }
}
