// A computer player: from the game state this machine sees and its own slot, the six
// buttons a player would hold in this frame. It escapes blasts, breaks soft blocks,
// picks up items and hunts the other characters, by the rules every machine runs.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "ai/DangerMap.h"
#include "ai/Paths.h"

enum class TAiLevel : uint8_t { Easy, Normal, Hard };

// "easy", "normal" or "hard".
bool ParseAiLevel(const std::string& text, TAiLevel& level);

// The computer player's own generator, apart from the game's, so it never changes a field.
struct TAiRandom {
  uint64_t State = 1;
  uint32_t Next();
  uint32_t Below(uint32_t n) { return n == 0 ? 0 : Next() % n; }
};

// How a level plays: how late it notices new bombs, how far ahead it looks, how often it
// thinks anew, how often it lays a bomb without making sure of its way out.
struct TAiStyle {
  int ReactionFrames;
  int Lookahead;
  int ThinkEvery;
  int CarelessPercent;
  int WanderPercent;
  bool LooksForTraps;
};
TAiStyle StyleOf(TAiLevel level);

struct TAiPlayer {
  TAiLevel Level = TAiLevel::Normal;
  TAiStyle Style{};
  TAiRandom Random;

  // The buttons it held last frame: they act in the next rule frame.
  uint16_t LastHeld = 0;
  bool InRound = false;
  int RoundFrame = 0;
  int ThinkIn = 0;
  int HuntDistance = 2;

  // The way it follows between looks: cells from where it stood when it last thought to
  // its goal, and the goal and since when (round frame) it has walked to it.
  std::array<int16_t, 48> Way{};
  int WayLength = 0;
  int32_t Goal = -1;
  int GoalSince = 0;
  // A cell where laying a bomb was found to leave no way out, and until when to keep off it.
  int32_t Rejected = -1;
  int RejectedUntil = 0;

  // Working space, kept here so that a frame allocates nothing.
  TDangerMap Map;
  TDangerMap Trial;
  TPathSearch Paths;
  TPathSearch TrialPaths;
};

void StartAi(TAiPlayer& ai, TAiLevel level, uint32_t seed);

// The buttons held in this frame by the character in `slot`; the caller derives the
// pressed buttons as those newly held, as the keyboard reader does. Nothing is held
// outside a running round or while the character is not in play.
uint16_t AiHeldButtons(TAiPlayer& ai, int32_t slot);

// Where the character in `slot` stands at the end of the next rule frame, when that
// frame applies `held` (the buttons held now act one frame later).
TPlayer PredictNextFrame(int32_t slot, uint16_t held);
