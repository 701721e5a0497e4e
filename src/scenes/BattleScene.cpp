#include "scenes/BattleScene.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "battle/BattlePicture.h"
#include "battle/Bombs.h"
#include "battle/Characters.h"
#include "battle/Countdown.h"
#include "battle/RuleFrame.h"
#include "common/Graphics.h"
#include "common/Quad.h"
#include "finder/Matchmaking.h"
#include "link/Sockets.h"
#include "link/StateReports.h"
#include "platform/LocalAddresses.h"
#include "platform/Sjis.h"
#include "scenes/FastPractice.h"
#include "scenes/HostStart.h"
#include "scenes/Prediction.h"
#include "screens/AddressLine.h"
#include "screens/Crowning.h"
#include "screens/DesyncNotice.h"
#include "screens/ReachNotice.h"
#include "screens/LocalPlayersLine.h"
#include "screens/RoundButtons.h"
#include "screens/RoundOutcome.h"
#include "screens/TextLayer.h"
#include "screens/WaitingLine.h"
#include "session/ClientSession.h"
#include "session/HostSession.h"
#include "session/Lockstep.h"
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
// The middle of the host's waiting line: between the screen's left edge and the leave
// button (x 408).
constexpr int WaitingLineBesideLeave = 204;
// The players who took part in the round that runs.
int32_t RoundTakers = 0;
std::vector<TTitleScoreRow> RoundEndScores;

void KeepRoundEndScores() {
  RoundEndScores.clear();
  for (int s = 0; s < MaxPlayers; ++s) {
    const TPlayer& p = Players[static_cast<size_t>(s)];
    if (p.State == psEmpty) continue;
    RoundEndScores.push_back({NameToUtf8(p.Name), PlayerTextColour(p.Colour), BattleMatch.Wins[s]});
  }
}

// True when the round's win crowns the match's champion.
bool RecordOutcome() {
  LastRound.Shown = true;
  LastRound.Winner = RoundSurvivor();
  LastRound.Frames = RoundFrameNumber;
  // A round one player played alone is no contest: it counts no win.
  LastRound.Alone = RoundTakers < 2;
  const int32_t counted = LastRound.Alone ? -1 : LastRound.Winner;
  const bool crowned = EndMatchRound(BattleMatch, BattleRoundsStarted, counted, PresentPlayers());
  KeepRoundEndScores();
  if (LastRound.Winner >= 0) {
    const TPlayer& w = Players[static_cast<size_t>(LastRound.Winner)];
    std::copy(std::begin(w.Name), std::end(w.Name), LastRound.WinnerName);
    LastRound.WinnerColour = w.Colour;
  }
  return crowned;
}

// Whom this machine's round waits for, when it waits: the host while clients have not
// chosen, a client once it has chosen and the others (or the host) have not yet.
void DrawWaiting(bool hostReady) {
  TChoiceWait w;
  if (LocalPlayerId == 0) {
    if (hostReady || ScreenPhase != 0) return;
    w = HostChoiceWait();
    if (w.Slots.empty()) return;
  } else {
    w = ClientChoiceWait();
    // The host's own handshake takes about a second: only a longer wait is told.
    if (w.Slots.empty() && w.WaitedMs < 2000) return;
    if (ScreenPhase == 0) return;
  }
  std::vector<std::string> names;
  std::vector<uint32_t> colours;
  for (int s : w.Slots) {
    const TPlayer& p = Players[static_cast<size_t>(s)];
    names.push_back(NameToUtf8(p.Name));
    colours.push_back(PlayerTextColour(p.Colour));
  }
  // The host's line stands left of its leave button, which stays meanwhile.
  const int centre = LocalPlayerId == 0 ? WaitingLineBesideLeave : TDevice::Width / 2;
  DrawWaitingLine(names, colours, static_cast<int>((w.MsLeft + 999) / 1000), centre);
}

// The host's addresses as friends would type them, looked up once in each break.
std::vector<std::string> HostAddresses;
bool HostAddressesFresh = false;

std::string HostRelayed;  // the relay's address among them, which comes when it is granted

void DrawHostAddresses() {
  const std::string relayed = AnnouncerRelayText();
  if (!HostAddressesFresh || relayed != HostRelayed) {
    HostAddresses.clear();
    HostRelayed = relayed;
    // The relay's first: the one way in for friends on the internet.
    if (!relayed.empty()) HostAddresses.push_back(relayed);
    for (const TLocalAddress& a : ReachableLocalAddresses()) HostAddresses.push_back(AddressWithPort(a, ServerPort()));
    HostAddressesFresh = true;
  }
  DrawAddressLine(HostAddresses, LobbyServerSet());
}

// Between rounds: who won the last one, at the round buttons the scores (and on the
// host how to reach it), and whom the round waits for.
void DrawOutcomeTexts(bool hostReady) {
  if (RoundRunning) return;
  BeginText();
  if (CrowningShown()) {
    DrawCrowning(LastRound, BattleMatch.Wins);
    EndText();
    return;
  }
  DrawWinnerLine(LastRound);
  if (RoundMenuShown) {
    DrawRoundButtonLabels();
    DrawScoreTable(BattleMatch.Wins, LastRound.Alone);
    if (LocalPlayerId == 0) DrawHostAddresses();
    const int pace = PaceSetterOfLastRound();
    if (pace >= 0 && Players[static_cast<size_t>(pace)].State != psEmpty) {
      const TPlayer& p = Players[static_cast<size_t>(pace)];
      DrawPaceSetterLine(NameToUtf8(p.Name).c_str(), PlayerTextColour(p.Colour));
    }
    DrawLocalPlayersLine(LocalPlayersShown);
  }
  DrawWaiting(hostReady);
  EndText();
}

// After every rules frame applied to the confirmed state: the desync check's mark of it,
// then whoever watches.
void RuleFrameApplied() {
  NoteConfirmedFrame(BattleRoundsStarted, RoundFrameNumber);
  if (OnRuleFrameApplied != nullptr) OnRuleFrameApplied();
}

// Work kept for the first frame after a round's end, once that frame's state is final
// on every machine.
bool RoundJustEnded = false;

// One rules frame: the inputs applied, the rules run, what they did.
TRuleEvents RunBattleRules() {
  const bool applied = RoundRunning;
  if (applied) ++RoundFrameNumber;
  const TRuleSnapshot before = TakeRuleSnapshot();
  RunRuleFrame(ApplyFrameInputs);
  // The players of a round's first frame, as every machine has them, make its match.
  if (applied && RoundFrameNumber == 1) BeginMatchRound(BattleMatch, PresentPlayers());
  return CollectRuleEvents(before, BattleRoundsStarted, applied ? RoundFrameNumber : 0);
}

void EndRoundIfOver() {
  if (!RoundIsOver()) return;
  const bool crowned = RecordOutcome();
  if (crowned) StartCrowning();
  RestartPlayers();
  ClearBombsAndBlasts();
  EndRoundExchange();
  RoundMenuQuietFrames = RoundMenuQuietAfterRound;
  ++BattleRoundsEnded;
  RoundJustEnded = true;
  if (OnRoundEnded != nullptr) OnRoundEnded(crowned);
}

// The rules frames a client that sends ahead runs before the one it draws, when several
// sets have come at once; false when the round ended in one of them.
bool RunUndrawnRuleFrames(int due) {
  for (int i = 1; i < due; ++i) {
    const TRuleEvents events = RunBattleRules();
    EndRoundIfOver();
    if (CountdownShown) TickCountdown();
    if (OnBattleFrameEvents != nullptr) OnBattleFrameEvents(events);
    RuleFrameApplied();
    if (!RoundRunning) return false;
  }
  return true;
}
}  // namespace

void ResetBattleCounters() {
  BattleRoundsStarted = 0;
  BattleRoundsEnded = 0;
  RoundFrameNumber = 0;
  RoundJustEnded = false;
  RoundMenuLeaveOnly = false;
  RoundMenuQuietFrames = 0;
  HostAddressesFresh = false;
  BattleMatch = TMatch{};
  RoundEndScores.clear();
  StopCrowning();
  LastRound = TRoundOutcome{};
}

const std::vector<TTitleScoreRow>& ScoresAtLastRoundEnd() { return RoundEndScores; }

void EnterBattleAsClient() {
  ClientBeginBattle();
  ResetBattleCounters();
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
      const THostStep step = HostStartStep();
      ready = step == THostStep::MenuReady;
      if (step == THostStep::Left) CloseHosting();
    }
  }
  const bool startedNow = ScreenPhase == 9;
  if (startedNow) {
    StartRound();
    HostAddressesFresh = false;
    RoundTakers = PlayersTakingPart();
    ++BattleRoundsStarted;
    RoundFrameNumber = 0;
  }
  // One rules frame per input set: a client that sends ahead may have several sets to
  // catch up on, or none yet (the frame is drawn as it stands); elsewhere always one.
  const int due = RuleFramesDue(startedNow);
  const bool rulesRun = due > 0 && RunUndrawnRuleFrames(due);
  const bool applied = rulesRun && RoundRunning;
  // A frame without rules (a client whose next set has not come) has no events, in the
  // round that runs: the sounds heard of it, some ahead of their frames, stay heard.
  TRuleEvents events;
  events.Round = BattleRoundsStarted;
  if (rulesRun) events = RunBattleRules();
  // The frame in which the round ends shows its last state, before the characters go
  // back to their start cells; the countdown moves on after the rules in every other.
  const bool roundOver = rulesRun && RoundRunning && RoundIsOver();
  if (rulesRun && !roundOver && CountdownShown) TickCountdown();

  TDevice& dev = *DX;
  dev.BeginScene();
  // While the round runs on, the picture is the confirmed state run ahead over the
  // frames whose own input this machine knows; the confirmed state is back right after.
  TPredictedPicture shown(RoundRunning && !roundOver, BattleRoundsStarted, RoundFrameNumber);
  DrawBattleField();
  bool countdownUp = CountdownShown;
  TQuad countdown = CountdownQuad;
  shown.PutBack();
  if (RoundRunning) {
    if (roundOver) {
      EndRoundIfOver();
      if (CountdownShown) TickCountdown();
      countdownUp = CountdownShown;
      countdown = CountdownQuad;
    }
  } else if (ScreenPhase == 0) {
    // While the host waits for players who have not chosen, its leave button stays.
    RoundMenuLeaveOnly = LocalPlayerId == 0 && !ready;
    SetDrawMode(dev, dmSprite);
    dev.SetTexture(0, TexLogo);
    for (int b = 0; b < 3; ++b) {
      if (RoundButtonShown(b)) DrawQuad(dev, RoundButtonQuads[b]);
    }
    RoundMenuShown = true;
  }
  UpdateFastPlay();
  // Never over the round buttons, which a round over at once brings back; while a
  // round runs there are none (RoundMenuShown stays set from the break before it).
  if (countdownUp && (RoundRunning || !RoundMenuShown)) {
    SetDrawMode(dev, dmSprite);
    dev.SetTexture(0, TexLogo);
    DrawQuad(dev, countdown);
  }
  dev.EndScene();
  if (RoundRunning) {
    BeginText();
    DrawFastPlayOffer();
    EndText();
  }
  DrawOutcomeTexts(ready);
  if (AnnouncerTellsUnreachable()) DrawUnreachableNotice();
  if (LocalPlayerId != 0 && OwnStateDiffers()) DrawDesyncNotice();
  if (OnBattleFrameEvents != nullptr) OnBattleFrameEvents(events);
  if (applied) RuleFrameApplied();
}
