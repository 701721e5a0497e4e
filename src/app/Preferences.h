// What a run remembers and which language its screens speak, chosen from the options
// and the environment before the window opens.
#pragma once

#include <string>
#include <vector>

#include "app/Options.h"
#include "platform/Window.h"
#include "prefs/Language.h"
#include "prefs/SettingsFile.h"

// The settings file of a run: --config FILE when given; none for a headless or scripted
// run, so that tests never meet a person's settings; otherwise
// $XDG_CONFIG_HOME/kerblam/settings.ini, or ~/.config/kerblam/settings.ini when that
// variable is unset or not an absolute path. `ownFolder` is true for the last two: the
// game may create the folder. Empty when there is no home to keep it in.
std::string SettingsFileFor(const TOptions& options, const TGetEnv& getenv, bool& ownFolder);

// Opens the run's settings and switches the screens to the run's language; one line
// on stderr for each thing that fails, and the game goes on.
void StartPreferences(const TOptions& options);
// The remembered character over the default one that start-up made, and the practice
// choices the lobby offers.
void ApplyRememberedSettings();
// At shut-down: the look being edited when the window was closed is kept too.
void FinishPreferences();

// Whether this run asks the router to forward a hosted game's port: a person's game
// does unless the settings say port_mapping=no; a headless or scripted run only with
// --port-mapping, so that no test or bot talks to the machine's real router.
bool PortMappingWanted(const TOptions& options, const TSettings& settings);

// The window as remembered (by default: the largest whole scale that fits, not full
// screen), and a change of it the player made, to remember.
TWindowMode RememberedWindowMode();
void RememberWindowMode(const TWindowMode& mode);
