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
#include "screens/Crowning.h"
#include "screens/RoundButtons.h"
#include "screens/RoundOutcome.h"
#include "screens/TextLayer.h"
#include "types/GameState.h"

int32_t BattleRoundsStarted = 0;
int32_t BattleRoundsEnded = 0;
int32_t RoundFrameNumber = 0;
void (*OnRuleFrameApplied)() = nullptr;
TRoundOutcome LastRound;
TMatch BattleMatch;
void (*OnRoundEnded)(bool crowned) = nullptr;
void (*OnBattleFrameEvents)(const TRuleEvents& events) = nullptr;

namespace {
bool RecordOutcome() {
  LastRound.Shown = true;
  LastRound.Winner = RoundSurvivor();
  LastRound.Frames = RoundFrameNumber;
  const bool crowned = EndMatchRound(BattleMatch, BattleRoundsStarted, LastRound.Winner, PresentPlayers());
  if (LastRound.Winner >= 0) {
    const TPlayer& w = Players[static_cast<size_t>(LastRound.Winner)];
    std::copy(std::begin(w.Name), std::end(w.Name), LastRound.WinnerName);
    LastRound.WinnerColour = w.Colour;
  }
  return crowned;
}

// Between rounds: who won the last one, and at the round buttons the scores.
void DrawOutcomeTexts() {
  if (RoundRunning) return;
  BeginText();
  if (CrowningShown()) {
    DrawCrowning(LastRound, BattleMatch.Wins);
    EndText();
    return;
  }
  DrawWinnerLine(LastRound);
  if (RoundMenuShown) DrawScoreTable(BattleMatch.Wins);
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
  BattleMatch = TMatch{};
  StopCrowning();
  LastRound = TRoundOutcome{};
}

void BattleFrame() {
  bool ready = false;
  // The round menu from the keys acts where a click between frames would: before the
  // start step reads the choice.
  RoundMenuKeys(LocalPlayer.Pressed);
  // A player joining or leaving ends the match.
  NoteMatchRoster(BattleMatch, PresentPlayers());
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
    ++BattleRoundsStarted;
    RoundFrameNumber = 0;
  }
  const bool applied = RoundRunning;
  if (applied) ++RoundFrameNumber;
  const TRuleSnapshot before = TakeRuleSnapshot();
  RunRuleFrame(ApplyFrameInputs);
  // The players of a round's first frame, as every machine has them, make its match.
  if (applied && RoundFrameNumber == 1) BeginMatchRound(BattleMatch, PresentPlayers());
  const TRuleEvents events = CollectRuleEvents(before, BattleRoundsStarted, applied ? RoundFrameNumber : 0);

  TDevice& dev = *DX;
  dev.BeginScene();
  DrawBattleField();
  if (RoundRunning) {
    if (RoundIsOver()) {
      const bool crowned = RecordOutcome();
      if (crowned) StartCrowning();
      RestartPlayers();
      ClearBombsAndBlasts();
      EndRoundExchange();
      ++BattleRoundsEnded;
      RoundJustEnded = true;
      if (OnRoundEnded != nullptr) OnRoundEnded(crowned);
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
    SetDrawMode(dev, dmSprite);
    dev.SetTexture(0, TexLogo);
    DrawQuad(dev, CountdownQuad);
  }
  dev.EndScene();
  DrawOutcomeTexts();
  if (OnBattleFrameEvents != nullptr) OnBattleFrameEvents(events);
  if (applied && OnRuleFrameApplied != nullptr) OnRuleFrameApplied();
}
