// Every machine reads each round's outcome from the state it shares with the others:
// the survivor (or nobody), the rounds each slot has won, and what the break shows.
#include <gtest/gtest.h>

#include <vector>

#include "common/Quad.h"
#include "scenes/BattleScene.h"
#include "session/ClientSession.h"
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
  TMemoryTransport net;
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

// A round that only one player takes part in is played (the rules end it at once) but
// counts no win, and the break says why; the start sign still showing then is not drawn
// over the round buttons that came back.
TEST(RoundOutcomeTest, ARoundPlayedAloneCountsNoWinAndNothingCoversTheButtons) {
  TDrawTarget draw;
  // A logo texture whose texels all differ, so that one picture over another shows.
  for (int y = 0; y < TTexture::Size; ++y) {
    for (int x = 0; x < TTexture::Size; ++x) draw.Textures[5].At(x, y) = static_cast<uint32_t>(x * 0x010203 + y * 0x030201) & 0xFFFFFF;
  }
  // The buttons and the sign as start-up builds them.
  for (int b = 0; b < 3; ++b) {
    SetRectQuad(RoundButtonQuads[static_cast<size_t>(b)], 184 + 112 * b, 216, 232 + 112 * b, 264, 48, 112 + 48 * b,
                96, 160 + 48 * b, 0xFFFFFFFFu);
  }
  SetRectQuad(CountdownQuad, 0, 0, 0, 0, 0, 0, 0, 0, 0xFFFFFFFFu);
  ResetGameState();
  EnterBattleAsClient();
  ConnState = cnConnected;
  LocalPlayerId = 1;
  for (int s = 0; s < 2; ++s) SpawnPlayer(static_cast<uint8_t>(s), TestName, 0, 0xFFFFFFFFu);
  Players[0].State = psSitOut;
  ScreenPhase = 9;
  BattleFrame();
  EXPECT_EQ(BattleRoundsStarted, 1);
  EXPECT_EQ(BattleRoundsEnded, 1) << "started, and over in its first frame";
  EXPECT_FALSE(RoundRunning);
  EXPECT_EQ(LastRound.Winner, 1) << "the rules' survivor, as every machine has it";
  EXPECT_TRUE(LastRound.Alone);
  EXPECT_EQ(BattleMatch.Wins[1], 0) << "no win counted";

  ScreenPhase = 0;
  for (int i = 0; i < 2 && !RoundMenuShown; ++i) BattleFrame();
  ASSERT_TRUE(RoundMenuShown);
  auto buttonsBand = [] {
    std::vector<uint32_t> px;
    for (int y = 216; y < 264; ++y)
      for (int x = 184; x < 456; ++x) px.push_back(DX->Pixel(x, y));
    return px;
  };
  for (int32_t left : {90, 45, 10, 0, -10}) {  // each number and the start picture
    CountdownShown = true;
    Countdown = left;
    BattleFrame();
    const std::vector<uint32_t> withSign = buttonsBand();
    CountdownShown = false;
    BattleFrame();
    EXPECT_EQ(withSign, buttonsBand()) << "the sign at " << left << " drawn over the buttons";
  }

  // The next round with two players taking part counts its win again; it began at the
  // buttons, and its sign is drawn all the same, the buttons gone.
  Players[0].State = psPlaying;
  ScreenPhase = 9;
  BattleFrame();
  ASSERT_TRUE(RoundRunning);
  auto signBand = [] {
    std::vector<uint32_t> px;
    for (int y = 224; y < 256; ++y)
      for (int x = 304; x < 336; ++x) px.push_back(DX->Pixel(x, y));
    return px;
  };
  const std::vector<uint32_t> withSign = signBand();
  CountdownShown = false;
  BattleFrame();
  EXPECT_NE(withSign, signBand()) << "no sign in the round that followed the buttons";
  EndRoundWith({1});
  EXPECT_FALSE(LastRound.Alone);
  EXPECT_EQ(BattleMatch.Wins[1], 1);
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
