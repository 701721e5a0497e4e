// The form's two child controls over the name row: the text box and the button beside
// it. Both exist for the whole run and are hidden unless a screen shows them.
#pragma once

#include <cstdint>

#include "platform/FormControls.h"

union SDL_Event;

extern TEditBox InputBox;        // x 112, y 62, 137x23, at most 60 characters
extern TPushButton bNameChange;  // x 72, y 62, 33x23, caption "変更" at start

// The button's click handler, bNameChangeClick: the form sets it; what it does depends
// on the scene. Null does nothing.
extern void (*NameButtonClick)();

// Puts both controls back to their state at start: hidden, enabled, caption "変更",
// text "123456", no focus, nothing on Enter or Escape.
void ResetFormControls();

// Draws both controls over the finished back buffer; the frame loop calls it just
// before the frame is presented.
void DrawFormControls(uint32_t* argb, int w, int h);

// Offers one window event to the controls; true when one of them consumed it.
// Called from the message pump only.
bool RouteFormEvent(const SDL_Event& e);
