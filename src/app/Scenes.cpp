/*
 * Ties scene ids to their frame functions by position, so entries must stay in the order of the
 * ids' values.
 */
#include "app/Scenes.h"

#include "net/BattleScene.h"
#include "net/HostSession.h"
#include "net/JoinScreen.h"
#include "screens/Lobby.h"
#include "screens/Setting.h"
#include "screens/Title.h"
#include "types/Types.h"

const std::array<void (*)(), 6> SceneFunctions = {
    /* scTitle */ TitleFrame,
    /* scBattle */ BattleFrame,
    /* scHostStart */ HostStart,
    /* scJoin */ JoinFrame,
    /* scLobby */ LobbyFrame,
    /* scSetting */ SettingFrame,
};
