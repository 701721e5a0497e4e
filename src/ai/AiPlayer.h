// A computer player: from the game state this machine sees and its own slot, the six
// buttons a player would hold in this frame. It escapes blasts, breaks soft blocks,
// picks up items and hunts the other characters, by the rules every machine runs.
#pragma once

#include <array>
#include <cstdint>

#include "ai/DangerMap.h"
#include "ai/Paths.h"
#include "types/AiLevel.h"

// The computer player's own generator, apart from the game's, so it never changes a field.
struct TAiRandom {
  uint64_t State = 1;
  uint32_t Next();
  uint32_t Below(uint32_t n) { return n == 0 ? 0 : Next() % n; }
};

// How a level plays.
struct TAiStyle {
  // It notices others' new bombs at least ReactionFrames after they are laid, and up to
  // ReactionSpread frames later than that, drawn for each bomb.
  int ReactionFrames;
  int ReactionSpread;
  // Explosions further off than this many frames it does not think of.
  int Lookahead;
  // Sees that a blast sets off the bombs it reaches.
  bool SeesChains;
  // It thinks anew every this many frames, and follows its way in between.
  int ThinkEvery;
  // How often (in a hundred) it lays a bomb without making sure of its way out.
  int CarelessPercent;
  // How often (in a hundred) a look picks a goal at random.
  int WanderPercent;
  // What an opponent in a bomb's reach is worth, and walking near one, at a round's start.
  int OpponentWorth;
  int HuntWorth;
  // Lays a bomb at once when an opponent is in its reach, and weighs how little room a
  // bomb leaves an opponent.
  bool LaysAtOnce;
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
  // For each cell of the way, the round frame from which the step onto it may start:
  // a blast ahead must burn out first.
  std::array<int32_t, 48> WayLeave{};
  int32_t Goal = -1;
  int GoalSince = 0;
  // A cell where laying a bomb was found to leave no way out, and until when to keep off it.
  int32_t Rejected = -1;
  int RejectedUntil = 0;
  // For each bomb slot: the bomb's age last frame plus one (0: none there), and how many
  // frames later than the least it notices that bomb.
  std::array<uint8_t, MaxBombs> KnownAge{};
  std::array<uint8_t, MaxBombs> NoticeLater{};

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
