#include "app/Scenes.h"

#include "types/Types.h"

const std::array<void (*)(), 6> SceneFunctions = {
    /* scTitle */ nullptr,
    /* scBattle */ nullptr,
    /* scHostStart */ nullptr,
    /* scJoin */ nullptr,
    /* scLobby */ nullptr,
    /* scSetting */ nullptr,
};
