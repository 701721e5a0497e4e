// Every machine reads each round's outcome from the state it shares with the others:
// the survivor (or nobody), the rounds each slot has won, and what the break shows.
#include <gtest/gtest.h>

#include "net/BattleScene.h"
#include "net/ClientSession.h"
#include "screens/RoundOutcome.h"
#include "screens/TextLayer.h"
#include "SessionFixture.h"

namespace {

constexpr uint32_t SurvivorColour = 0xFF20C040u;

void StartClientRound(int players) {
  ResetGameState();
  EnterBattleAsClient();
  ConnState = cnConnected;
  LocalPlayerId = 1;
  for (int s = 0; s < players; ++s) SpawnPlayer(static_cast<uint8_t>(s), TestName, 0, 0xFFFFFFFFu);
  Players[2].Colour = SurvivorColour;
  ScreenPhase = 9;
  BattleFrame();
}

// Ends the running round with these slots still in play.
void EndRoundWith(std::initializer_list<int> survivors) {
  for (TPlayer& p : Players) {
    if (p.State == psPlaying) p.State = psOut;
  }
  for (int s : survivors) Players[static_cast<size_t>(s)].State = psPlaying;
  AwaitFrameInputs();
  BattleFrame();
  ASSERT_FALSE(RoundRunning);
}

// Pixels of the winner line's band that carry the survivor's own colour.
int SurvivorColouredPixels() {
  int n = 0;
  for (int y = 184; y < 200; ++y) {
    for (int x = 0; x < 640; ++x) n += (DX->Pixel(x, y) & 0xFFFFFF) == (SurvivorColour & 0xFFFFFF);
  }
  return n;
}

TEST(RoundOutcomeTest, WinnerAndWinsComeFromTheRoundsEnd) {
  TDrawTarget draw;
  StartClientRound(4);
  ASSERT_TRUE(RoundRunning);
  EndRoundWith({2});
  EXPECT_EQ(LastRound.Winner, 2);
  EXPECT_EQ(BattleMatch.Wins[2], 1);
  EXPECT_GT(LastRound.Frames, 0);
  ASSERT_NE(TextFont(), nullptr) << "a Japanese face must be installed for this test";
  EXPECT_GT(SurvivorColouredPixels(), 20) << "the winner line in the winner's colour";

  ScreenPhase = 9;
  BattleFrame();
  EndRoundWith({});  // the last two hit by one blast
  EXPECT_EQ(LastRound.Winner, -1);
  EXPECT_EQ(BattleMatch.Wins[2], 1) << "a round nobody survived changes no score";

  Players[2].State = psEmpty;  // the winner leaves: the match is over, every score 0
  BattleFrame();
  for (int32_t w : BattleMatch.Wins) EXPECT_EQ(w, 0);
  ResetGameState();
}

TEST(RoundOutcomeTest, DarkColoursAreLiftedToReadOverTheShade) {
  struct Case {
    uint32_t argb, text;
  };
  const Case cases[] = {
      {0xFFFF8000u, 0x0080FFu},  // bright: its own colour, as 0x00BBGGRR
      {0xFF000000u, 0x808080u},  // black becomes mid grey
      {0xFF002000u, 0x608060u},  // dark green keeps its hue
  };
  for (const Case& c : cases) EXPECT_EQ(PlayerTextColour(c.argb), c.text) << std::hex << c.argb;
}

}  // namespace
