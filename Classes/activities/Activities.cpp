/*
 * Maps a level number to the scene factory of its activity, so that a caller can open a level
 * without including the seven activity headers.
 */
#include "activities/Activities.h"

#include "activities/Level_1_Bath_view.h"
#include "activities/Level_2_Care_view.h"
#include "activities/Level_3_Dressup_View.h"
#include "activities/Level_4_Eatting_View.h"
#include "activities/Level_5_PlayGround_view.h"
#include "activities/Level_6_Cleaning_view.h"
#include "activities/Level_7_Dressup_Sleeping_view.h"

// Only a function address is returned, so no scene exists until the caller calls it. Test for null
// first: 0 and 8 both give it.
ActivityFactory activityFactory(int level) {
    switch (level) {
        case 1: return &Level_1_Bath_view::createScene;
        case 2: return &Level_2_Care_view::createScene;
        case 3: return &Level_3_Dressup_View::createScene;
        case 4: return &Level_4_Eatting_View::createScene;
        case 5: return &Level_5_PlayGround_view::createScene;
        case 6: return &Level_6_Cleaning_view::createScene;
        case 7: return &Level_7_Dressup_Sleeping_view::createScene;
        default: return nullptr;
    }
}
