#include "screens/Lobby.h"

#include <algorithm>
#include <string>

#include "common/Graphics.h"
#include "prefs/KeyNames.h"
#include "prefs/Language.h"
#include "prefs/Settings.h"
#include "screens/LocalPlayersLine.h"
#include "screens/MenuInput.h"
#include "screens/TextLayer.h"
#include "types/GameState.h"

int32_t PracticeCount = 3;
TAiLevel PracticeLevel = TAiLevel::Normal;
bool PracticeRequested = false;
int32_t LobbyCursor = 0;
std::vector<TLobbyGame> LobbyGames;
std::string LobbyJoinText;

namespace {

const std::array<const char*, 3> LevelNames = {TrMark("よわい"), TrMark("ふつう"), TrMark("つよい")};
const std::array<const char*, 10> WideDigits = {"０", "１", "２", "３", "４", "５", "６", "７", "８", "９"};
constexpr int32_t RowY[LobbyPracticeRows] = {48, 64, 80};
constexpr int LocalPlayersRowY = 96;  // not a row of the cursor: pads and keys join there themselves
constexpr int GamesHeadingY = 112;
constexpr int GamesFirstY = 148;
const std::array<const char*, 3> StateNames = {TrMark("募集中"), TrMark("対戦中"), TrMark("いっぱい")};
// Where an internet game is, marked with what the server's check from outside found:
// at its own address, by a port its router forwards; a relayed game is at the relay.
const std::array<const char*, 3> InternetNames = {TrMark("ネット"), TrMark("ネット○"), TrMark("ネット×")};
const std::array<const char*, 3> MappedNames = {TrMark("転送"), TrMark("転送○"), TrMark("転送×")};
// Columns of a game row: name, players, state, where, round trip, address.
// The round trip in half-width digits in either language: it has little room.
constexpr int ColName = 32, ColPlayers = 272, ColState = 344, ColWhere = 408, ColTrip = 472, ColAddress = 520;
constexpr int32_t MostTripShown = 9999;

// Where the fade-out leads: back to the title, into practice, or to a found game.
enum class TLeave { Title, Practice, Join };
TLeave Leaving = TLeave::Title;

int32_t RowCount() { return LobbyPracticeRows + static_cast<int32_t>(LobbyGames.size()); }

// The first game shown, so that the cursor's game is always on the screen.
size_t FirstGameShown() {
  const int32_t game = LobbyCursor - LobbyPracticeRows;
  return game < LobbyGameRowsShown ? 0 : static_cast<size_t>(game - LobbyGameRowsShown + 1);
}

void ListStep() {
  TextColour = 0xFFFFFF;
  const uint16_t pressed = TakeMenuPress().Pressed;
  // Games come and go: a cursor left past the end stands on the last row.
  if (LobbyCursor >= RowCount()) LobbyCursor = RowCount() - 1;
  if (pressed & btnUp) {
    LobbyCursor = LobbyCursor == 0 ? RowCount() - 1 : LobbyCursor - 1;
  } else if (pressed & btnDown) {
    LobbyCursor = LobbyCursor == RowCount() - 1 ? 0 : LobbyCursor + 1;
  }
  const int step = (pressed & btnLeft) ? -1 : (pressed & btnRight) ? 1 : 0;
  if (LobbyCursor == 1 && step != 0) {
    PracticeCount += step;
    if (PracticeCount < PracticeMinCount) PracticeCount = PracticeMaxCount;
    if (PracticeCount > PracticeMaxCount) PracticeCount = PracticeMinCount;
  } else if (LobbyCursor == 2 && step != 0) {
    PracticeLevel = StepAiLevel(PracticeLevel, step);
  } else if (LobbyCursor >= LobbyPracticeRows && step != 0) {
    // A long list (a server may list hundreds): Left and Right turn a page of games.
    LobbyCursor = std::clamp(LobbyCursor + step * LobbyGameRowsShown, LobbyPracticeRows, RowCount() - 1);
  }
  if (pressed & btnA) {
    if (LobbyCursor < LobbyPracticeRows) {
      Leaving = TLeave::Practice;
    } else {
      Leaving = TLeave::Join;
      LobbyJoinText = LobbyGames[static_cast<size_t>(LobbyCursor - LobbyPracticeRows)].JoinText;
    }
    ScreenPhase = 2;
  } else if (pressed & btnB) {
    Leaving = TLeave::Title;
    ScreenPhase = 2;
  }
}

void Leave() {
  RememberPractice(PracticeCount, PracticeLevel);
  if (Leaving == TLeave::Practice) {
    PracticeRequested = true;
    Scene = scHostStart;
  } else if (Leaving == TLeave::Join) {
    Scene = scJoin;
  } else {
    Scene = scTitle;
  }
  Leaving = TLeave::Title;
}

// Japanese writes numbers in full-width digits, English in its own.
std::string ShownNumber(int32_t n) {
  const std::string digits = std::to_string(n < 0 ? 0 : n);
  if (ScreenLanguage() != TLanguage::Japanese) return digits;
  std::string out;
  for (char c : digits) out += WideDigits[static_cast<size_t>(c - '0')];
  return out;
}

void DrawGames() {
  TextOut(2, GamesHeadingY, Tr("ネットワークのゲーム"));
  if (LobbyGames.empty()) {
    TextOut(ColName, GamesHeadingY + 18, Tr("ゲームを探しています・・・"));
    return;
  }
  TextOut(ColName, GamesHeadingY + 18, Tr("ホスト"));
  TextOut(ColPlayers, GamesHeadingY + 18, Tr("参加数"));
  TextOut(ColState, GamesHeadingY + 18, Tr("ようす"));
  TextOut(ColWhere, GamesHeadingY + 18, Tr("場所"));
  TextOut(ColTrip, GamesHeadingY + 18, Tr("往復"));
  TextOut(ColAddress, GamesHeadingY + 18, Tr("アドレス"));
  const size_t first = FirstGameShown();
  for (size_t i = first; i < LobbyGames.size() && i < first + LobbyGameRowsShown; ++i) {
    const TLobbyGame& g = LobbyGames[i];
    const int y = GamesFirstY + 16 * static_cast<int>(i - first);
    TextOut(ColName, y, g.Name.c_str());
    TextOut(ColPlayers, y, (ShownNumber(g.Players) + "/" + ShownNumber(MaxPlayers)).c_str());
    TextOut(ColState, y, Tr(StateNames[static_cast<size_t>(g.State) % StateNames.size()]));
    const char* where = Tr("ＬＡＮ");
    const size_t reach = static_cast<size_t>(g.Reach) % InternetNames.size();
    if (g.Internet) where = Tr(g.Route == 2 ? "リレー" : g.Route == 1 ? MappedNames[reach] : InternetNames[reach]);
    TextOut(ColWhere, y, where);
    const std::string trip = std::to_string(std::min(g.RoundTripMs, MostTripShown)) + "ms";
    TextOut(ColTrip, y, g.RoundTripMs >= 0 ? trip.c_str() : "-");
    TextOut(ColAddress, y, g.Address.c_str());
  }
  if (first > 0) TextOut(ColWhere - 24, GamesHeadingY, "▲");
  if (first + LobbyGameRowsShown < LobbyGames.size()) {
    TextOut(ColWhere - 24, GamesFirstY + 16 * LobbyGameRowsShown, "▼");
  }
}

// The practice's other players of this machine, or how to add one.
void DrawLocalPlayersRow() {
  if (LocalPlayersShown.empty()) {
    const int bomb = RememberedControlBindings().Keyboard[1][gbBomb];
    TextOut(32, LocalPlayersRowY, TrFill("ほかのパッドの決定か%sで、プレイヤーが増えます", KeyLabel(bomb)).c_str());
    return;
  }
  const char* also = Tr("このマシンの仲間：");
  TextOut(32, LocalPlayersRowY, also);
  DrawLocalPlayerLabels(32 + TextWidth(also), LocalPlayersRowY, LocalPlayersShown);
}

int CursorY() {
  if (LobbyCursor < LobbyPracticeRows) return RowY[LobbyCursor];
  return GamesFirstY + 16 * static_cast<int>(static_cast<size_t>(LobbyCursor - LobbyPracticeRows) - FirstGameShown());
}

void Draw() {
  if (DX == nullptr) return;
  DrawLogoScene();

  BeginText();
  TextOut(2, 8, Tr("ロビー"));
  TextOut(2, 24, Tr("※カーソル上下で選択、左右で設定変更、Zで決定、Xでタイトルへ"));
  TextOut(16, RowY[0], Tr("コンピュータと練習する"));
  // Japanese writes the count in a full-width digit, English in its own.
  const std::string digit = ScreenLanguage() == TLanguage::Japanese
                                ? WideDigits[static_cast<size_t>(PracticeCount) % WideDigits.size()]
                                : std::to_string(PracticeCount);
  TextOut(32, RowY[1], TrFill("コンピュータの数　＜ %s人 ＞", digit).c_str());
  const std::string level = TrFill("強さ　　　　　　　＜ %s ＞", Tr(LevelNames[static_cast<size_t>(PracticeLevel)]));
  TextOut(32, RowY[2], level.c_str());
  DrawLocalPlayersRow();
  DrawGames();
  if (LobbyCursor >= RowCount()) LobbyCursor = RowCount() - 1;
  TextOut(LobbyCursor == 0 ? 2 : 18, CursorY(), "●");
  EndText();
}

}  // namespace

void LobbyFrame() {
  if (ScreenPhase == 0) {
    FadeInStep({}, nullptr);
  } else if (ScreenPhase == 1) {
    ListStep();
  } else {
    FadeOutStep({}, Leave);
  }
  Draw();
}
