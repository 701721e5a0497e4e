/*
 * Plays the lobby through LobbyFrame, one frame at a time with chosen key states, and checks the
 * globals and the pixels it leaves. ScreenPhase is 0 for the 16 frames of the fade-in, 1 while
 * waiting for keys, and 2 for the 18 frames of the fade-out, after which Scene names the next
 * screen. One cursor runs over the practice rows and then over the entries of LobbyGames. A choice
 * shows in PracticeRequested or LobbyJoinText together with Scene.
 */
#include <gtest/gtest.h>

#include <memory>

#include "common/Graphics.h"
#include "common/Quad.h"
#include "screens/Lobby.h"
#include "screens/MenuInput.h"
#include "screens/TextLayer.h"
#include "types/GameState.h"

namespace {

class Lobby : public ::testing::Test {
 protected:
  // Tests with several cases call this again for each, so it must reset what a case leaves behind.
  // Assigning the new device and texture destroys the old ones, hence DX and TexLogo are set
  // again. The practice settings are not reset here; a test that checks them sets them first.
  void SetUp() override {
    Device = std::make_unique<TDevice>();
    Logo = std::make_unique<TTexture>();
    DX = Device.get();
    TexLogo = Logo.get();
    SetInitialDeviceState(*Device);
    Scene = scLobby;
    ScreenPhase = 0;
    FadeCount = 0;
    LocalPlayer.Pressed = LocalPlayer.Held = 0;
    LobbyCursor = 0;
    LobbyGames.clear();
    LobbyJoinText.clear();
    DropMenuPresses();
  }
  void TearDown() override {
    LobbyGames.clear();
    LobbyJoinText.clear();
    DX = nullptr;
    TexLogo = nullptr;
  }
  // Pressed holds the keys that went down in this frame, held those that are down. The target is
  // cleared to black before drawing, so pixel counts see this frame alone.
  void Frame(uint16_t pressed = 0, uint16_t held = 0) {
    LocalPlayer.Pressed = pressed;
    LocalPlayer.Held = held;
    Device->Clear(0, 0, TDevice::Width, TDevice::Height, d3d::CLEAR_TARGET | d3d::CLEAR_ZBUFFER, 0xFF000000u, 1.0f,
                  0);
    LobbyFrame();
  }
  // Pixels of the four text lines that are not the black background.
  int LitTextPixels() const {
    // Adds one for each pixel that is not black; the mask drops the alpha byte, which the clear
    // sets to 0xFF.
    int lit = 0;
    for (int y = 8; y < 80; ++y) {
      for (int x = 0; x < 320; ++x) lit += (Device->Pixel(x, y) & 0xFFFFFF) != 0;
    }
    return lit;
  }

  std::unique_ptr<TDevice> Device;
  std::unique_ptr<TTexture> Logo;
};

TEST_F(Lobby, OnlyZOrXPressedWhileWaitingLeaves) {
  struct Case {
    uint16_t pressed, held;
    bool leaves;
  };
  const Case cases[] = {
      {btnA, btnA, true},
      {btnB, btnB, true},
      {btnA | btnB, btnA | btnB, true},
      {btnUp | btnDown | btnLeft | btnRight, btnUp | btnDown | btnLeft | btnRight, false},
      {0, btnA | btnB, false},  // held since the title: not a new press
      {0, 0, false},
  };
  for (const Case& c : cases) {
    SetUp();
    for (int i = 0; i < 16; ++i) Frame(0, btnA | btnB);  // held since the title
    ASSERT_EQ(ScreenPhase, 1);
    Frame(c.pressed, c.held);
    EXPECT_EQ(ScreenPhase, c.leaves ? 2 : 1) << c.pressed << "/" << c.held;
  }
}

TEST_F(Lobby, FadesOutToTheTitleInEighteenFrames) {
  for (int i = 0; i < 16; ++i) Frame();
  // This frame only moves the step to 2. The eighteen fade-out frames are counted from the next
  // one.
  Frame(btnB, btnB);
  ASSERT_EQ(ScreenPhase, 2);
  for (int frame = 1; frame < 18; ++frame) {
    Frame(0, btnA | btnB);
    EXPECT_EQ(Scene, scLobby) << "fade-out frame " << frame;
    EXPECT_EQ(ScreenPhase, 2);
  }
  Frame();
  EXPECT_EQ(Scene, scTitle);
  EXPECT_EQ(ScreenPhase, 0);
  EXPECT_EQ(FadeCount, 0);
}

TEST_F(Lobby, PracticeChoicesStepAndWrapOnTheirRows) {
  struct Case {
    int row;
    uint16_t key;
    int32_t count;  // before
    TAiLevel level;
    int32_t wantCount;
    TAiLevel wantLevel;
  };
  constexpr TAiLevel E = TAiLevel::Easy, N = TAiLevel::Normal, H = TAiLevel::Hard;
  // The count wraps within 1 to 9 and the level within Easy, Normal, Hard, in both directions.
  const Case cases[] = {
      {1, btnRight, 3, N, 4, N}, {1, btnLeft, 3, N, 2, N}, {1, btnRight, 9, N, 1, N}, {1, btnLeft, 1, N, 9, N},
      {2, btnRight, 3, N, 3, H}, {2, btnRight, 3, H, 3, E}, {2, btnLeft, 3, E, 3, H},
      {0, btnRight, 3, N, 3, N},  // the practice row itself has no value
  };
  for (const Case& c : cases) {
    SetUp();
    PracticeCount = c.count;
    PracticeLevel = c.level;
    for (int i = 0; i < 16; ++i) Frame();
    // The comma keeps both frames in the loop body; the one without keys releases the key before
    // the next press.
    for (int i = 0; i < c.row; ++i) Frame(btnDown, btnDown), Frame();
    ASSERT_EQ(LobbyCursor, c.row);
    Frame(c.key, c.key);
    Frame(0, c.key);  // held: one step per press
    EXPECT_EQ(PracticeCount, c.wantCount) << "row " << c.row << " key " << c.key;
    EXPECT_EQ(PracticeLevel, c.wantLevel) << "row " << c.row << " key " << c.key;
    EXPECT_EQ(ScreenPhase, 1);
    Frame(btnUp, btnUp);
    // With no games there are three rows, so three presses of Down come full circle to where Up
    // left the cursor. From row 0, Up gives 2, then Down gives 0, 1, 2.
    for (int i = 0; i < 3; ++i) Frame(btnDown, btnDown), Frame();  // rows wrap both ways
    EXPECT_EQ(LobbyCursor, c.row == 0 ? 2 : c.row - 1);
  }
}

TEST_F(Lobby, ZStartsPracticeAsAHostAndXGoesBack) {
  for (uint16_t key : {btnA, btnB}) {
    SetUp();
    PracticeRequested = false;
    for (int i = 0; i < 16; ++i) Frame();
    Frame(btnDown, btnDown);  // Z on any practice row starts it
    Frame(key, key);
    for (int i = 0; i < 18; ++i) Frame();
    EXPECT_EQ(Scene, key == btnA ? scHostStart : scTitle);
    EXPECT_EQ(PracticeRequested, key == btnA);
    EXPECT_EQ(FadeCount, 0);
  }
}

TEST_F(Lobby, TextsAreWhiteWhileWaitingAndDarkGreyInTheFirstFrame) {
  ASSERT_NE(TextFont(), nullptr) << "a Japanese face must be installed for this test";
  Frame();
  EXPECT_EQ(TextColour, 0x111111u);
  EXPECT_GT(LitTextPixels(), 0);
  // Seventeen frames in all: the fade-in completes in the sixteenth, and the last is drawn while
  // waiting.
  for (int i = 0; i < 16; ++i) Frame();
  EXPECT_EQ(TextColour, 0xFFFFFFu);
  EXPECT_GT(LitTextPixels(), 400);
}

// The join text doubles as the address; giving each game a different one lets a test tell which
// was joined.
TLobbyGame FoundGame(const std::string& name, const std::string& join) {
  TLobbyGame g;
  g.Name = name;
  g.Address = join;
  g.JoinText = join;
  g.Players = 2;
  return g;
}

TEST_F(Lobby, FoundGamesAreRowsBelowPracticeAndZJoinsTheOneUnderTheCursor) {
  struct Case {
    int Downs;  // from the practice row; negative: Up presses
    const char* Join;  // empty: practice
  };
  // Rows 0 to 2 are practice, 3 is game A and 4 is game B. Five presses of Down therefore wrap to
  // row 0, and one of Up goes from row 0 to B.
  const Case cases[] = {{3, "198.18.7.1"}, {4, "198.18.7.2:9000"}, {-1, "198.18.7.2:9000"}, {-2, "198.18.7.1"},
                        {5, ""},  // wraps past the last game to practice
                        {2, ""}};
  for (const Case& c : cases) {
    SetUp();
    PracticeRequested = false;
    LobbyGames = {FoundGame("A", "198.18.7.1"), FoundGame("B", "198.18.7.2:9000")};
    for (int i = 0; i < 16; ++i) Frame();
    const uint16_t key = c.Downs < 0 ? btnUp : btnDown;
    for (int i = 0; i < (c.Downs < 0 ? -c.Downs : c.Downs); ++i) Frame(key, key), Frame();
    Frame(btnA, btnA);
    for (int i = 0; i < 18; ++i) Frame();
    const bool join = c.Join[0] != '\0';
    EXPECT_EQ(Scene, join ? scJoin : scHostStart) << c.Downs;
    EXPECT_EQ(LobbyJoinText, c.Join) << c.Downs;
    EXPECT_EQ(PracticeRequested, !join) << c.Downs;
  }
}

TEST_F(Lobby, ACursorOnAGameThatLeftStandsOnTheLastRow) {
  LobbyGames = {FoundGame("A", "a"), FoundGame("B", "b"), FoundGame("C", "c")};
  for (int i = 0; i < 16; ++i) Frame();
  Frame(btnUp, btnUp);  // wraps to the last game
  // Three games fill rows 3 to 5, so the cursor is on 5. Dropping the last game pulls it to 4, and
  // emptying the list to 2, the last practice row.
  EXPECT_EQ(LobbyCursor, LobbyPracticeRows + 2);
  LobbyGames.pop_back();
  Frame();
  EXPECT_EQ(LobbyCursor, LobbyPracticeRows + 1);
  LobbyGames.clear();
  Frame();
  EXPECT_EQ(LobbyCursor, LobbyPracticeRows - 1);
  Frame(btnA, btnA);  // now a practice row: Z starts practice
  for (int i = 0; i < 18; ++i) Frame();
  EXPECT_EQ(Scene, scHostStart);
  EXPECT_EQ(LobbyJoinText, "");
}

TEST_F(Lobby, ASearchLineWhileNothingIsFoundAndOneRowPerGameAfter) {
  ASSERT_NE(TextFont(), nullptr) << "a Japanese face must be installed for this test";
  // Counts lit pixels from y0 up to but not including y1. Starting at x 32 leaves out the cursor
  // mark, which is looked for at 18 to 29 below.
  auto litRows = [this](int y0, int y1) {
    int lit = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = 32; x < 640; ++x) lit += (Device->Pixel(x, y) & 0xFFFFFF) != 0;
    }
    return lit;
  };
  for (int i = 0; i < 17; ++i) Frame();
  const int searching = litRows(128, 146);
  EXPECT_GT(searching, 100);
  EXPECT_EQ(litRows(148, 400), 0);
  // Four games more than fit, so that the list has to scroll.
  for (int n = 1; n <= LobbyGameRowsShown + 4; ++n) LobbyGames.push_back(FoundGame("中の人" + std::to_string(n), "x"));
  Frame();
  // Headings, then sixteen rows; the rows of games beyond them wait for the cursor.
  for (int row = 0; row < LobbyGameRowsShown; ++row) EXPECT_GT(litRows(148 + 16 * row, 164 + 16 * row), 50) << row;
  // Taken before the cursor moves, while the list is still at its top and games remain below the
  // last row shown.
  const int bottom = litRows(148 + 16 * LobbyGameRowsShown, 148 + 16 * (LobbyGameRowsShown + 1));
  // Ends on the game with index LobbyGameRowsShown + 2, which is outside the rows shown at first
  // but not the last in the list.
  for (int i = 0; i < LobbyPracticeRows + LobbyGameRowsShown + 2; ++i) Frame(btnDown, btnDown), Frame();
  // The cursor's game is on the screen, in the last row shown.
  int cursorRow = -1;
  for (int row = 0; row < LobbyGameRowsShown; ++row) {
    for (int x = 18; x < 30; ++x) {
      // Samples one pixel line near the middle of each 16-pixel row; if several rows were lit, the
      // lowest would be kept.
      if ((Device->Pixel(x, 148 + 16 * row + 7) & 0xFFFFFF) != 0) cursorRow = row;
    }
  }
  EXPECT_EQ(cursorRow, LobbyGameRowsShown - 1);
  EXPECT_GT(bottom, 0);  // the mark that more games lie below
}

// A server's whole reply is a list of hundreds: Right and Left turn a page of games,
// stopping at the first and the last, and never onto the practice rows.
TEST_F(Lobby, LeftAndRightTurnAPageOfGames) {
  // With 16 rows to a page this makes 53 games, and each one's join text is its index.
  for (int n = 0; n < 3 * LobbyGameRowsShown + 5; ++n) LobbyGames.push_back(FoundGame("g", std::to_string(n)));
  for (int i = 0; i < 16; ++i) Frame();
  for (int i = 0; i < LobbyPracticeRows; ++i) Frame(btnDown, btnDown), Frame();
  ASSERT_EQ(LobbyCursor, LobbyPracticeRows);
  const int32_t last = LobbyPracticeRows + static_cast<int32_t>(LobbyGames.size()) - 1;
  // In numbers, Right takes the cursor from 3 to 19, 35 and 51, then stops at 55 because 67 is
  // past the end. Left goes to 39, 23 and 7, then stops at 3, the first game, rather than entering
  // the practice rows.
  const struct {
    uint16_t Key;
    int32_t Want;
  } steps[] = {{btnRight, LobbyPracticeRows + LobbyGameRowsShown},
               {btnRight, LobbyPracticeRows + 2 * LobbyGameRowsShown},
               {btnRight, LobbyPracticeRows + 3 * LobbyGameRowsShown},
               {btnRight, last},
               {btnLeft, last - LobbyGameRowsShown},
               {btnLeft, last - 2 * LobbyGameRowsShown},
               {btnLeft, last - 3 * LobbyGameRowsShown},
               {btnLeft, LobbyPracticeRows}};
  for (const auto& s : steps) {
    Frame(s.Key, s.Key), Frame();
    EXPECT_EQ(LobbyCursor, s.Want);
  }
  Frame(btnA, btnA);
  for (int i = 0; i < 18; ++i) Frame();
  // Joining confirms that the cursor's row and the game it stands for agree: the first game has
  // index 0.
  EXPECT_EQ(LobbyJoinText, "0");
}

}  // namespace
