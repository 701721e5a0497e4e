// The game's sounds and music. What the rules did in a battle frame (battle/RuleEvents.h)
// and what the screens did (a cursor moved, a choice taken, a player came or went) each
// play one sound, once: a battle's events are keyed by round, frame and object, so a
// frame the battle runs again makes no sound twice. Every sound played is written to
// the sound log when there is one, with or without an audio device. The title theme
// plays on the screens, the battle theme in a battle, faster while two are left of a
// round that began with more.
#pragma once

#include <cstdio>

#include "battle/RuleEvents.h"

// Opens the audio output (unless `audio` is false: headless and scripted runs), loads
// the sounds and music, and hooks the battle's events. Without an output, one line on
// stderr and the game runs silent; the log still gets its lines.
void OpenGameSound(bool audio);
void CloseGameSound();
// Where the sound log goes (line-buffered, owned by the caller); null: none.
void SetSoundLog(FILE* log);

// Once a frame, after the scene: the music for the scene, the volumes remembered, the
// menus' sounds, and M turning all sound off and on (not while a text box is typed in).
void UpdateGameSound();
// One battle frame's events (the battle calls it every confirmed frame).
void PlayBattleEvents(const TRuleEvents& events);
// The events heard at once of a frame the picture ran ahead (scenes/Prediction.h).
void PlayPredictedEvents(const TRuleEvents& events);

// All sound off (M); starts on.
bool SoundMuted();
