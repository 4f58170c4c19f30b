// The built-in RIPscrip scenes: the wall scene with its two buttons, the
// input scene and the anonymity dialogue.
#pragma once

#include "door/terminal/caller_screen.h"
#include "door/terminal/line_input.h"

namespace screens {

// The input scene's field, where the caller's keys are drawn: slots 8
// pixels wide from x 84 (slot 1 is the scene's ">"), at y 140, each cell
// 18 pixels high down to just above the field's lower edge; keys fill
// slots 2 to 58.
inline constexpr terminal::RipField kRipInputField = {
    .x0 = 84, .slotWidth = 8, .y = 140, .cellHeight = 18, .firstKeySlot = 2, .lastSlot = 58};

void DrawRipWallScene(terminal::CallerScreen& screen);
void DrawRipInputScene(terminal::CallerScreen& screen);
void DrawRipAnonymousScene(terminal::CallerScreen& screen);

}  // namespace screens
