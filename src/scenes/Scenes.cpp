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

// The title says why the last battle ended, when the player did not end it.
const char* NoticeFor(TSessionEnd end) {
  switch (end) {
    case TSessionEnd::HostSilent:
      return TrMark("ホストからの応答がありません。");
    default:
      return nullptr;
  }
}

void TitleScene() {
  const TSessionEnd end = TakeSessionEnd();
  if (end != TSessionEnd::None) TitleNotice = NoticeFor(end);
  TitleFrame();
}

}  // namespace

const std::array<void (*)(), 6> SceneFunctions = {
    /* scTitle */ TitleScene,
    /* scBattle */ BattleFrame,
    /* scHostStart */ HostStart,
    /* scJoin */ JoinFrame,
    /* scLobby */ LobbyFrame,
    /* scSetting */ SettingFrame,
};

void InstallScenes() {
  ServerConnectionCount = [] { return Transport().ConnectionCount(); };
  SetHostedGameSource(DescribeHostedGame);
}
