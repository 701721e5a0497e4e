#include "scenes/HostStart.h"

#include <cstdio>
#include <string>

#include "battle/BattlePicture.h"
#include "finder/Discovery.h"
#include "link/Sockets.h"
#include "prefs/Language.h"
#include "scenes/BattleScene.h"
#include "screens/Title.h"
#include "session/HostSession.h"
#include "types/GameState.h"

bool OpenHosting(int port) {
  if (ServerListening()) return true;
  if (!OpenServer(port)) {
    std::fprintf(stderr, "kerblam: cannot host (%s); back to the title\n", ServerError());
    return false;
  }
  // Games on the local networks find this one on the same port number, over UDP.
  if (!OpenDiscoveryResponder(ServerPort())) {
    std::fprintf(stderr, "kerblam: lobbies on the local network will not see this game (%s)\n", ResponderError());
  }
  return true;
}

void CloseHosting() {
  CloseDiscoveryResponder();
  CloseServer();
}

void HostStart() {
  HostBeginBattle();
  ResetBattleCounters();
  if (!OpenHosting(SessionPort)) {
    // Nobody could join this battle: back to the title, which says why.
    TitleNotice = TrMark("ポート%sが使用中などで開けず、ホストになれません。");
    TitleNoticeValue = std::to_string(SessionPort);
    Scene = scTitle;
    ScreenPhase = 0;
    return;
  }
  Scene = scBattle;
  ScreenPhase = 0;
  DrawHostStartPicture();
}
