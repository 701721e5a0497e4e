#include "net/BattleScene.h"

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
#include "types/GameState.h"

int32_t BattleRoundsStarted = 0;
int32_t BattleRoundsEnded = 0;
int32_t RoundFrameNumber = 0;
void (*OnRuleFrameApplied)() = nullptr;
int32_t LastRoundWinner = -1;
int32_t LastRoundFrames = 0;
int32_t RoundWins[MaxPlayers] = {};
void (*OnRoundEnded)() = nullptr;

namespace {
// Work kept for the first frame after a round's end, once that frame's state is final
// on every machine.
bool RoundJustEnded = false;
}  // namespace

void ResetBattleCounters() {
  BattleRoundsStarted = 0;
  BattleRoundsEnded = 0;
  RoundFrameNumber = 0;
  RoundJustEnded = false;
  LastRoundWinner = -1;
  LastRoundFrames = 0;
  for (int32_t& w : RoundWins) w = 0;
}

void BattleFrame() {
  bool ready = false;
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
  RunRuleFrame(ApplyFrameInputs);

  TDevice& dev = *DX;
  dev.BeginScene();
  DrawBattleField();
  if (RoundRunning) {
    if (RoundIsOver()) {
      LastRoundWinner = RoundSurvivor();
      LastRoundFrames = RoundFrameNumber;
      if (LastRoundWinner >= 0) ++RoundWins[LastRoundWinner];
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
    SetDrawMode(dev, dmSprite);
    dev.SetTexture(0, TexLogo);
    DrawQuad(dev, CountdownQuad);
  }
  dev.EndScene();
  if (applied && OnRuleFrameApplied != nullptr) OnRuleFrameApplied();
}
