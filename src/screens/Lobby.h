// The lobby: a placeholder screen with four lines of text over the logo; Z or X goes
// back to the title.
#pragma once

// One frame: fade-in (step 0), waiting for Z or X (1), fade-out (2) to the title; then
// the logo and the texts.
void LobbyFrame();
