/*
 * Maps scene ids to their per-frame functions and connects the session to the screens. TitleScene
 * turns a session's end into the title's notice before running the title's own frame.
 * InstallScenes hands the other layers functions to ask with, so they need not know the transport
 * or the lobby glue.
 */
#include "scenes/Scenes.h"

#include "finder/Discovery.h"
#include "link/Sockets.h"
#include "prefs/Language.h"
#include "scenes/BattleScene.h"
#include "scenes/HostStart.h"
#include "scenes/JoinScreen.h"
#include "scenes/LobbyGlue.h"
#include "screens/Lobby.h"
#include "screens/RoundButtons.h"
#include "screens/Setting.h"
#include "screens/Title.h"
#include "session/SessionEnd.h"
#include "session/Transport.h"
#include "types/Types.h"

namespace {

void TitleScene() {
  const TSessionEnd end = TakeSessionEnd();
  // Frames without an end leave the standing notice alone; an end by choice (Left) replaces it
  // with null.
  if (end != TSessionEnd::None) {
    TitleNotice = TitleNoticeFor(end);
    TitleNoticeValue.clear();
    // A host left alone keeps the table its battle showed last.
    if (end == TSessionEnd::LastClientLeft) TitleLastScores = ScoresAtLastRoundEnd();
  }
  TitleFrame();
}

}  // namespace

const char* TitleNoticeFor(TSessionEnd end) {
  switch (end) {
    case TSessionEnd::LastClientLeft:
      return TrMark("ほかのプレイヤーがみんな抜けました。");
    case TSessionEnd::HostGone:
      return TrMark("ホストがゲームを閉じたか、接続が切れました。");
    case TSessionEnd::HostSilent:
      return TrMark("ホストからの応答がありません。");
    case TSessionEnd::Refused:
      return TrMark("ホストに断られました（満員か、ラウンドの最中です）。");
    case TSessionEnd::None:
    case TSessionEnd::Left:
      break;
  }
  return nullptr;
}

// Indexed by scene id, so the order here must follow the ids named beside the entries.
const std::array<void (*)(), 6> SceneFunctions = {
    /* scTitle */ TitleScene,
    /* scBattle */ BattleFrame,
    /* scHostStart */ HostStart,
    /* scJoin */ JoinFrame,
    /* scLobby */ LobbyFrame,
    /* scSetting */ SettingFrame,
};

void InstallScenes() {
  // Transport() is asked at each call, so the count is the current one and not that of start-up.
  ServerConnectionCount = [] { return Transport().ConnectionCount(); };
  SetHostedGameSource(DescribeHostedGame);
}
