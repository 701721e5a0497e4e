// The per-frame pass over the characters: those in play request bombs, the dying
// blink for 45 frames and then rise as a fading ghost for 64 more.
#pragma once

void UpdatePlayerStates();
