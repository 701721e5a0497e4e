// Every screen's texts, toured in Japanese and again in English through the real frame
// loop (and the battle's texts between rounds as the battle draws them): each English
// line must fit where its Japanese one stood (measured with the game's own face), carry
// no Japanese left untranslated, and leave the players' names as they were typed. With
// KERBLAM_GALLERY_DIR set the pictures are written there as PNG files.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FrontEndDriver.h"
#include "common/Form.h"
#include "scenes/JoinScreen.h"
#include "scenes/Scenes.h"
#include "platform/Font.h"
#include "platform/Sjis.h"
#include "prefs/Language.h"
#include "common/Graphics.h"
#include "platform/Png.h"
#include "prefs/MessageCatalogue.h"
#include "prefs/KeyNames.h"
#include "screens/AddressLine.h"
#include "screens/ControlsPage.h"
#include "screens/Crowning.h"
#include "screens/FastPlayMark.h"
#include "screens/LocalPlayersLine.h"
#include "screens/Lobby.h"
#include "screens/DesyncNotice.h"
#include "screens/ReachNotice.h"
#include "screens/RoundButtons.h"
#include "screens/RoundOutcome.h"
#include "screens/Setting.h"
#include "screens/TextLayer.h"
#include "screens/Title.h"
#include "screens/WaitingLine.h"
#include "session/SessionEnd.h"

namespace {

const std::vector<std::string> Catalogues = {std::string(KERBLAM_BIN_DIR) + "/locale"};
// Players' names; the first is also a text of the game, and must stay as typed.
const char* const PlayerName = "ギコ";
const char* const OtherName = "爆弾の名人";

// The text without the players' names in it.
std::string WithoutNames(std::string text) {
  for (const std::string name : {PlayerName, OtherName}) {
    for (size_t at; (at = text.find(name)) != std::string::npos;) text.erase(at, name.size());
  }
  return text;
}

struct TLine {
  int X, Y;
  std::string Text;
};

struct TShot {
  std::string Name;
  std::vector<TLine> Lines;
  std::string Caption;  // the name button's, when it is shown
};

std::vector<TLine> Drawn;

void Record(int x, int y, const char* utf8) { Drawn.push_back({x, y, utf8}); }

bool IsJapanese(int32_t cp) {
  // "※" and the other marks of Japanese writing too.
  return cp == 0x203B || (cp >= 0x3000 && cp <= 0x30FF) || (cp >= 0x3400 && cp <= 0x9FFF) || (cp >= 0xFF00 && cp <= 0xFFEF);
}

bool HasJapanese(const std::string& text) {
  for (size_t pos = 0; pos < text.size();) {
    if (IsJapanese(NextCodePoint(text, pos))) return true;
  }
  return false;
}

int Width(const std::string& text) { return TextFont()->TextWidth(text); }

class EnglishScreens : public FrontEndTest {
 protected:
  void TearDown() override {
    OnTextOut = nullptr;
    std::string error;
    UseLanguage(TLanguage::Japanese, {}, error);
    TitleCursor = 0;
  }

  static TShot Shot(const std::string& prefix, const char* name) {
    Drawn.clear();
    Frame({}, (prefix + name).c_str());
    return {name, Drawn, bNameChange.Visible() ? bNameChange.Caption : ""};
  }

  // Texts the battle draws over its picture, drawn by `draw` over black.
  template <typename F>
  static TShot OverBlackShot(const std::string& prefix, const char* name, F draw) {
    Drawn.clear();
    DX->Clear(0, 0, TDevice::Width, TDevice::Height, d3d::CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    BeginText();
    draw();
    EndText();
    if (const char* dir = std::getenv("KERBLAM_GALLERY_DIR")) {
      WritePng(std::string(dir) + "/" + prefix + name + ".png", DX->BackBuffer(), TDevice::Width, TDevice::Height);
    }
    return {name, Drawn, ""};
  }

  // Between rounds: the winner line, the round buttons' labels and the score table.
  static TShot OutcomeShot(const std::string& prefix, const char* name, const TRoundOutcome& outcome) {
    return OverBlackShot(prefix, name, [&outcome] {
      DrawWinnerLine(outcome);
      int32_t wins[MaxPlayers] = {3, 12};
      DrawRoundButtonLabels();
      DrawScoreTable(wins, outcome.Alone);
    });
  }

  // The line the round buttons' place shows while the round waits for others.
  static TShot WaitingShot(const std::string& prefix, const char* name, const std::vector<std::string>& names,
                           int seconds) {
    return OverBlackShot(prefix, name, [&names, seconds] {
      DrawWaitingLine(names, std::vector<uint32_t>(names.size(), 0x80FF80u), seconds);
    });
  }

  // The full-screen moment of a match won.
  static TShot CrowningShot(const std::string& prefix, const char* name, const TRoundOutcome& outcome) {
    return OverBlackShot(prefix, name, [&outcome] {
      StartCrowning();
      int32_t wins[MaxPlayers] = {3, 1};
      DrawCrowning(outcome, wins);
      StopCrowning();
    });
  }

  // The Controls page from the name row: the sets, a key being chosen, and what each
  // kind of key chosen says; the sets are put back to their defaults on the way out.
  static void ControlsTour(const std::string& prefix, std::vector<TShot>& shots) {
    for (int i = 0; i < 20 && SettingCursor != srControls; ++i) Press(keys::Down);
    EXPECT_EQ(SettingCursor, srControls);
    Press(keys::Z);
    EXPECT_TRUE(ControlsPage.Open);
    shots.push_back(Shot(prefix, "controls"));
    Press(keys::Z);
    EXPECT_TRUE(ControlsPage.Waiting);
    shots.push_back(Shot(prefix, "controls-waiting"));
    Press(keys::Escape);
    EXPECT_FALSE(ControlsPage.Waiting) << "Escape gives up";
    // On the first set's Up: keys the game keeps, and one of the second set.
    for (int key : {keys::F11, keys::Return, keys::M, keys::LeftGui, keys::W}) {
      Press(keys::Z);
      Press(key);
      shots.push_back(Shot(prefix, ("controls-key-" + std::to_string(key)).c_str()));
    }
    // On the second set's Up: one of the first set, a swap, the same key again, and keys
    // with names of their own.
    Press(keys::Right);
    for (int key : {keys::X, keys::Tab, keys::Tab, 400, keys::RightShift, keys::LeftCtrl, keys::RightCtrl,
                    keys::LeftAlt, keys::RightAlt, keys::Space}) {
      Press(keys::Z);
      Press(key);
      shots.push_back(Shot(prefix, ("controls-key2-" + std::to_string(key)).c_str()));
    }
    ControlsPage.Bindings.Keyboard[1][gbUp] = 0;  // as a file may hold it
    ControlsPage.Message = RebindMessage({TRebind::Reserved, TReservedKey::Leave}, keys::Escape);
    shots.push_back(Shot(prefix, "controls-escape"));
    // The pads' column: a button being chosen, every button by its name, and what the
    // page says of each kind of button chosen.
    ControlsPage.Column = PadColumn;
    ControlsPage.Row = gbBomb;
    ControlsPage.Waiting = true;
    shots.push_back(Shot(prefix, "controls-pad-waiting"));
    ControlsPage.Waiting = false;
    ControlsPage.Message = Tr("パッドの方向はいつも十字とスティックです");
    shots.push_back(Shot(prefix, "controls-pad-directions"));
    for (int raw = 0; raw < pad::RawButtonCount; ++raw) {
      if (!pad::SingleButton(raw)) continue;
      TControlBindings b = DefaultControlBindings();
      const TGameButton button = raw == pad::RawEast ? gbBomb : gbBack;
      ControlsPage.Message = PadRebindMessage(RebindPad(b, button, raw), raw);
      ControlsPage.Bindings.Pad.Back = raw;
      shots.push_back(Shot(prefix, ("controls-pad-" + std::to_string(raw)).c_str()));
    }
    for (int i = 0; i < 20 && ControlsPage.Row != crDefaults; ++i) Press(keys::Down);
    Press(keys::Z);
    EXPECT_EQ(ControlsPage.Bindings, DefaultControlBindings());
    shots.push_back(Shot(prefix, "controls-defaults"));
    Press(keys::X);
    EXPECT_FALSE(ControlsPage.Open);
    EXPECT_EQ(SettingCursor, srControls);
  }

  // One visit of every screen and every text they show.
  static std::vector<TShot> Tour(TLanguage language) {
    std::string error;
    EXPECT_TRUE(UseLanguage(language, Catalogues, error)) << error;
    const std::string prefix = std::string(LanguageCode(language)) + "-";
    OnTextOut = Record;
    const TNameBytes name = StoreName(PlayerName);
    std::copy(name.begin(), name.end(), LocalPlayer.Name);
    LocalPlayer.Colour = 0xFFFFFFFFu;  // three-digit colour values: the widest rows
    std::vector<TShot> shots;

    Scene = scTitle;
    ScreenPhase = 0;
    FadeCount = 0;
    TitleCursor = 0;
    Frames(17);
    shots.push_back(Shot(prefix, "title"));
    // Every reason a battle ended that the player did not choose, as the title tells it;
    // the host left alone sees its last scores beside the menu.
    for (TSessionEnd end : {TSessionEnd::LastClientLeft, TSessionEnd::HostGone, TSessionEnd::HostSilent,
                            TSessionEnd::Refused}) {
      TitleNotice = TitleNoticeFor(end);
      if (end == TSessionEnd::LastClientLeft) {
        TitleLastScores = {{PlayerName, 0xFFFFFF, 2}, {OtherName, 0x80FF80, 11}};
      }
      shots.push_back(Shot(prefix, ("title-notice-" + std::to_string(static_cast<int>(end))).c_str()));
      TitleLastScores.clear();
    }
    TitleNotice = TrMark("ポート%sが使用中などで開けず、ホストになれません。");
    TitleNoticeValue = "65535";
    shots.push_back(Shot(prefix, "title-notice-port"));
    TitleNoticeValue.clear();
    TitleNotice = nullptr;
    Press(keys::X);
    shots.push_back(Shot(prefix, "title-quit"));
    Press(keys::X);

    Press(keys::Down);
    Press(keys::Z);
    Frames(40);
    EXPECT_EQ(Scene, scLobby);
    LobbyCursor = 0;
    PracticeCount = 9;
    PracticeLevel = TAiLevel::Easy;
    shots.push_back(Shot(prefix, "lobby"));
    Press(keys::Down);
    Press(keys::Down);
    for (int level = 1; level < 3; ++level) {
      Press(keys::Right);
      shots.push_back(Shot(prefix, ("lobby-level-" + std::to_string(level)).c_str()));
    }
    // Games found, in each state, on the local network and from the matchmaking server.
    for (int32_t state = 0; state < 3; ++state) {
      TLobbyGame g;
      g.Name = state == 0 ? PlayerName : OtherName;
      g.Address = "198.18.0." + std::to_string(state + 1) + ":8931";
      g.Players = 1 + 4 * state;
      g.State = state;
      g.Internet = state == 2;
      LobbyGames.push_back(g);
    }
    shots.push_back(Shot(prefix, "lobby-games"));
    // Internet games as the server's check from outside found them (not yet checked,
    // reachable, unreachable), at their address, by a forwarded port, through the
    // relay; with a round trip and without.
    LobbyGames.clear();
    for (int32_t route = 0; route < 3; ++route) {
      for (int32_t reach = 0; reach < 3; ++reach) {
        TLobbyGame g;
        g.Name = reach == 0 ? PlayerName : OtherName;
        g.Address = "198.18.255.25" + std::to_string(reach) + ":65535";  // the widest IPv4 text
        g.Players = 10;
        g.State = 2;
        g.Internet = true;
        g.Reach = reach;
        g.Route = route;
        g.RoundTripMs = reach == 0 ? -1 : 999;
        LobbyGames.push_back(g);
      }
    }
    shots.push_back(Shot(prefix, "lobby-games-reach"));
    LobbyGames.clear();
    // The practice's other players of this machine, on a pad and the second keys.
    LocalPlayersShown = {{2, OtherName, 0xFF3060FFu}, {0, PlayerName, 0xFFE82828u}};
    shots.push_back(Shot(prefix, "lobby-local-players"));
    LocalPlayersShown.clear();
    Press(keys::X);
    Frames(40);

    for (int i = teLobby; i < teSetting; ++i) Press(keys::Down);
    Press(keys::Z);
    Frames(40);
    EXPECT_EQ(Scene, scSetting);
    shots.push_back(Shot(prefix, "setting-name-row"));
    Press(keys::Down);
    for (int body = 0; body < 4; ++body) {
      shots.push_back(Shot(prefix, ("setting-body-" + std::to_string(body)).c_str()));
      Press(keys::Right);
    }
    NameButtonClick();
    shots.push_back(Shot(prefix, "setting-name-box"));
    NameButtonClick();
    // On a pad: the on-screen keyboard, on the page the language writes with.
    OpenNameEntry(true);
    shots.push_back(Shot(prefix, "setting-name-pad"));
    CloseNameEntry(false);
    ControlsTour(prefix, shots);
    Press(keys::X);
    Frames(40);

    Press(keys::Up);
    Press(keys::Z);
    Frames(40);
    EXPECT_EQ(Scene, scJoin);
    shots.push_back(Shot(prefix, "join"));
    InputBox.SetText("255.255.255.255");
    ConnState = cnConnecting;
    shots.push_back(Shot(prefix, "join-connecting"));
    ConnState = cnFailed;
    shots.push_back(Shot(prefix, "join-failed"));
    ConnState = cnConnected;
    shots.push_back(Shot(prefix, "join-entering"));

    // Between rounds: the winner (or nobody) and the score table.
    for (int s = 0; s < 2; ++s) {
      const TNameBytes n = StoreName(s == 0 ? PlayerName : OtherName);
      std::copy(n.begin(), n.end(), Players[s].Name);
      Players[s].State = s == 0 ? psPlaying : psSitOut;
      Players[s].Colour = 0xFF2080FFu;
    }
    TRoundOutcome won{true, 0, {}, 0xFF2080FFu};
    std::copy(name.begin(), name.end(), won.WinnerName);
    shots.push_back(OutcomeShot(prefix, "round-winner", won));
    shots.push_back(OutcomeShot(prefix, "round-nobody", TRoundOutcome{true, -1, {}, 0}));
    TRoundOutcome alone = won;
    alone.Alone = true;
    shots.push_back(OutcomeShot(prefix, "round-alone", alone));
    shots.push_back(WaitingShot(prefix, "waiting-choice", {PlayerName, OtherName}, 45));
    shots.push_back(WaitingShot(prefix, "waiting-choice-no-limit", {OtherName}, -1));
    shots.push_back(WaitingShot(prefix, "waiting-host", {}, 45));
    shots.push_back(CrowningShot(prefix, "match-won", won));
    shots.push_back(OverBlackShot(prefix, "host-unreachable", [] { DrawUnreachableNotice(); }));
    shots.push_back(OverBlackShot(prefix, "client-disagrees", [] { DrawDesyncNotice(); }));
    // The host's address line, announced to a matchmaking server, and on a machine without an address.
    shots.push_back(OverBlackShot(prefix, "host-addresses", [] {
      DrawAddressLine({"192.168.1.20:8931", "[2001:db8::5]:8931"}, true);
    }));
    shots.push_back(OverBlackShot(prefix, "host-no-address", [] { DrawAddressLine({}, false); }));
    // The host's round buttons name the player whose connection set the last round's pace.
    shots.push_back(OverBlackShot(prefix, "host-pace-setter", [] { DrawPaceSetterLine(OtherName, 0x80FF80u); }));
    // A practice round the player is out of: the hint, then the mark of fast play.
    shots.push_back(OverBlackShot(prefix, "fast-practice-hint", [] { DrawFastPlayMark(false); }));
    shots.push_back(OverBlackShot(prefix, "fast-practice-fast", [] { DrawFastPlayMark(true); }));
    Players[0].State = Players[1].State = psEmpty;

    // Back to the title, as if the connection had closed at once.
    Scene = scTitle;
    ScreenPhase = 0;
    FadeCount = 0;
    LocalPlayerId = 0;
    ConnState = cnIdle;
    ResetFormControls();
    OnTextOut = nullptr;
    return shots;
  }
};

TEST_F(EnglishScreens, EveryLineFitsWhereItsJapaneseStoodAndNoJapaneseIsLeft) {
  ASSERT_NE(TextFont(), nullptr) << "the game's face is needed to measure";
  const std::vector<TShot> ja = Tour(TLanguage::Japanese);
  const std::vector<TShot> en = Tour(TLanguage::English);
  ASSERT_EQ(ja.size(), en.size());
  for (size_t s = 0; s < ja.size(); ++s) {
    SCOPED_TRACE(en[s].Name);
    ASSERT_EQ(ja[s].Lines.size(), en[s].Lines.size());
    ASSERT_FALSE(en[s].Lines.empty());
    bool nameSeen = false;
    for (size_t i = 0; i < en[s].Lines.size(); ++i) {
      const TLine& j = ja[s].Lines[i];
      const TLine& e = en[s].Lines[i];
      SCOPED_TRACE(e.Text);
      EXPECT_EQ(e.Y, j.Y);
      if (j.Text == PlayerName || j.Text == OtherName) {
        EXPECT_EQ(e.Text, j.Text) << "a player's name is never translated";
        nameSeen = true;
        continue;
      }
      // The winner line carries the winner's name (the body type row a text of the game).
      if (en[s].Name == "round-winner" && j.Text.find(PlayerName) != std::string::npos) {
        EXPECT_NE(e.Text.find(PlayerName), std::string::npos) << "a player's name is never translated";
        nameSeen = true;
      }
      EXPECT_FALSE(HasJapanese(WithoutNames(e.Text))) << "left in Japanese";
      EXPECT_LE(Width(e.Text), Width(j.Text)) << "wider than the Japanese \"" << j.Text << "\"";
    }
    if (en[s].Name.rfind("setting", 0) == 0 || en[s].Name.rfind("round", 0) == 0) {
      EXPECT_TRUE(nameSeen) << "the names";
    }
    if (!en[s].Caption.empty()) {
      EXPECT_FALSE(HasJapanese(en[s].Caption)) << en[s].Caption;
      EXPECT_LE(Width(en[s].Caption), bNameChange.Rect.Width - 4) << "the caption fits inside the button's edges";
    }
  }
  // The pictures tell the languages apart.
  EXPECT_NE(ja[0].Lines[0].Text, en[0].Lines[0].Text);
}

// A player who never typed a name is given one in their own language.
TEST_F(EnglishScreens, DefaultNamesAreInThePlayersLanguage) {
  std::string error;
  ASSERT_TRUE(UseLanguage(TLanguage::English, Catalogues, error)) << error;
  const std::string en = DefaultPlayerName();
  EXPECT_EQ(en.rfind("Player", 0), 0u) << en;
  EXPECT_FALSE(HasJapanese(en)) << en;
  ASSERT_TRUE(UseLanguage(TLanguage::Japanese, Catalogues, error)) << error;
  const std::string ja = DefaultPlayerName();
  EXPECT_EQ(ja.rfind("中の人", 0), 0u) << ja;
  // A number of 1 to 1000 after it, and a name that fits its field.
  const int number = std::stoi(ja.substr(std::string("中の人").size()));
  EXPECT_GE(number, 1);
  EXPECT_LE(number, 1000);
  EXPECT_LE(Utf8ToSjis(en).size(), static_cast<size_t>(NameBytes));
}

// The tour reaches every text of the catalogue, so the test above measures them all:
// each Japanese original is drawn in some line or caption of the Japanese tour.
TEST_F(EnglishScreens, TheTourShowsEveryTextOfTheCatalogue) {
  const std::vector<TShot> ja = Tour(TLanguage::Japanese);
  TMessageCatalogue catalogue;
  std::string error;
  ASSERT_TRUE(catalogue.Load(Catalogues[0] + "/en/LC_MESSAGES/kerblam.mo", error)) << error;
  ASSERT_FALSE(catalogue.Empty());
  for (const auto& [japanese, english] : catalogue.All()) {
    // A text with a value in it is looked for by its longer fixed part.
    const size_t hole = japanese.find("%s");
    std::string piece = japanese.substr(0, hole);
    if (hole != std::string::npos && japanese.size() - hole - 2 > piece.size()) piece = japanese.substr(hole + 2);
    bool shown = false;
    for (const TShot& shot : ja) {
      shown = shown || shot.Caption == japanese;
      for (const TLine& line : shot.Lines) shown = shown || line.Text.find(piece) != std::string::npos;
    }
    EXPECT_TRUE(shown) << japanese << ": add the screen that shows it to the tour";
  }
}

}  // namespace
