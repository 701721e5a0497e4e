#include "net/BattleScene.h"

#include <algorithm>
#include <iterator>

#include "battle/BattlePicture.h"
#include "battle/Bombs.h"
#include "battle/Characters.h"
#include "battle/Countdown.h"
#include "battle/RuleFrame.h"
#include "common/Graphics.h"
#include "common/Quad.h"
#include "net/ClientSession.h"
#include "net/HostSession.h"
#include "net/Lockstep.h"
#include "screens/RoundButtons.h"
#include "screens/RoundOutcome.h"
#include "screens/TextLayer.h"
#include "types/GameState.h"

int32_t BattleRoundsStarted = 0;
int32_t BattleRoundsEnded = 0;
int32_t RoundFrameNumber = 0;
void (*OnRuleFrameApplied)() = nullptr;
TRoundOutcome LastRound;
int32_t RoundWins[MaxPlayers] = {};
void (*OnRoundEnded)() = nullptr;

namespace {
// The players who took part in the round that runs.
int32_t RoundTakers = 0;

void RecordOutcome() {
  LastRound.Shown = true;
  LastRound.Winner = RoundSurvivor();
  LastRound.Frames = RoundFrameNumber;
  // A round one player played alone is no contest: it counts no win.
  LastRound.Alone = RoundTakers < 2;
  if (LastRound.Winner >= 0) {
    const TPlayer& w = Players[static_cast<size_t>(LastRound.Winner)];
    if (!LastRound.Alone) ++RoundWins[LastRound.Winner];
    std::copy(std::begin(w.Name), std::end(w.Name), LastRound.WinnerName);
    LastRound.WinnerColour = w.Colour;
  }
}

// Between rounds: who won the last one, and at the round buttons the scores.
void DrawOutcomeTexts() {
  if (RoundRunning) return;
  BeginText();
  DrawWinnerLine(LastRound);
  if (RoundMenuShown) {
    DrawRoundButtonLabels();
    DrawScoreTable(RoundWins, LastRound.Alone);
  }
  EndText();
}

// Work kept for the first frame after a round's end, once that frame's state is final
// on every machine.
bool RoundJustEnded = false;
}  // namespace

void ResetBattleCounters() {
  BattleRoundsStarted = 0;
  BattleRoundsEnded = 0;
  RoundFrameNumber = 0;
  RoundJustEnded = false;
  for (int32_t& w : RoundWins) w = 0;
  LastRound = TRoundOutcome{};
}

void BattleFrame() {
  bool ready = false;
  // The round menu from the keys acts where a click between frames would: before the
  // start step reads the choice.
  RoundMenuKeys(LocalPlayer.Pressed);
  // A slot that was left counts from nothing for whoever takes it next.
  for (int s = 0; s < MaxPlayers; ++s) {
    if (Players[static_cast<size_t>(s)].State == psEmpty) RoundWins[s] = 0;
  }
  if (RoundJustEnded && !RoundRunning) {
    RoundJustEnded = false;
    ApplyPendingStateChanges();
    if (LocalPlayerId == 0) {
      HostRunDeferred();
    } else {
      ClientRunHeld();
    }
  }
  if (ScreenPhase < 9) {
    if (LocalPlayerId != 0) {
      ClientStartStep();
    } else {
      HostStartStep(ready);
    }
  }
  if (ScreenPhase == 9) {
    StartRound();
    RoundTakers = PlayersTakingPart();
    ++BattleRoundsStarted;
    RoundFrameNumber = 0;
  }
  const bool applied = RoundRunning;
  if (applied) ++RoundFrameNumber;
  RunRuleFrame(ApplyFrameInputs);

  TDevice& dev = *DX;
  dev.BeginScene();
  DrawBattleField();
  if (RoundRunning) {
    if (RoundIsOver()) {
      RecordOutcome();
      RestartPlayers();
      ClearBombsAndBlasts();
      EndRoundExchange();
      ++BattleRoundsEnded;
      RoundJustEnded = true;
      if (OnRoundEnded != nullptr) OnRoundEnded();
    }
  } else if (ScreenPhase == 0) {
    if ((LocalPlayerId == 0 && ready) || LocalPlayerId > 0) {
      SetDrawMode(dev, dmSprite);
      dev.SetTexture(0, TexLogo);
      for (const TQuad& q : RoundButtonQuads) DrawQuad(dev, q);
      RoundMenuShown = true;
    } else {
      RoundMenuShown = false;
    }
  }
  if (CountdownShown) {
    TickCountdown();
    // Never over the round buttons, which a round over at once brings back.
    if (!RoundMenuShown) {
      SetDrawMode(dev, dmSprite);
      dev.SetTexture(0, TexLogo);
      DrawQuad(dev, CountdownQuad);
    }
  }
  dev.EndScene();
  DrawOutcomeTexts();
  if (applied && OnRuleFrameApplied != nullptr) OnRuleFrameApplied();
}
