// Start-up and shut-down of the form, in the order the game relies on.
#include <cstdio>
#include <string>

#include "app/AssetFolders.h"
#include "app/GameSounds.h"
#include "app/MainForm.h"
#include "app/Preferences.h"
#include "battle/Characters.h"
#include "battle/Random.h"
#include "common/Buttons.h"
#include "common/Graphics.h"
#include "common/Form.h"
#include "common/Quad.h"
#include "finder/Discovery.h"
#include "finder/GameSearch.h"
#include "finder/Matchmaking.h"
#include "link/Abilities.h"
#include "link/Sockets.h"
#include "scenes/HostStart.h"
#include "scenes/JoinScreen.h"
#include "scenes/Scenes.h"
#include "platform/Bitmap.h"
#include "platform/ChildProcess.h"
#include "platform/Clock.h"
#include "platform/Sjis.h"
#include "prefs/Language.h"
#include "prefs/Settings.h"
#include "screens/Setting.h"
#include "screens/TextLayer.h"
#include "types/GameState.h"

// DXInit and LoadTextures use this without checking it, so it has to point at the form before
// DXInit runs.
TMain* Main = nullptr;
// When this is set, it is the only folder searched for pictures. When empty, PictureLookup builds
// the list from the program's directory and the installed data directory.
std::string AssetDirectory;

namespace {

// An entry's position here is also its index in Main->Textures, so reordering the names moves
// pictures to other texture slots.
const char* const BitmapFiles[12] = {"test.bmp",    "item.bmp",    "zindrel.bmp", "face.bmp",
                                     "body.bmp",    "logo.bmp",    "floor00.bmp", "floor01.bmp",
                                     "floor02.bmp", "floor10.bmp", "floor11.bmp", "floor12.bmp"};

TFolderList PictureLookup() {
  if (!AssetDirectory.empty()) return {AssetDirectory};
  return PictureFolders(ProgramDirectory(), InstalledDataDir());
}

// A missing or unreadable picture costs only a message on stderr. The loop carries on with the
// next one, so start-up does not stop here.
void LoadTextures() {
  const TFolderList folders = PictureLookup();
  UseTextures(Main->Textures);
  for (int i = 0; i < 12; ++i) {
    TTexture& tex = Main->Textures[i];
    const std::string path = FindAsset(BitmapFiles[i], folders);
    std::string error;
    if (path.empty()) {
      std::fprintf(stderr, "kerblam: cannot load %s from %s (not found); it is drawn black\n", BitmapFiles[i],
                   DescribeFolders(folders).c_str());
    } else if (!LoadBitmapTexture(path, tex, error)) {
      std::fprintf(stderr, "kerblam: cannot load %s (%s); it is drawn black\n", path.c_str(), error.c_str());
    }
    // Pure green becomes the colour key. It is set after the load attempt, and also on a texture
    // whose picture failed to load.
    tex.SetColorKey(TTexture::ColorToPixel(0, 255, 0));
  }
}

// The floor is two rows of three 256-pixel tiles, numbered row by row: row 1, column 2 is quad 5
// at 512, 256. DrawBattleField pairs quad k with TexFloor[k], so both must keep this order.
void BuildFixedQuads() {
  SetRectQuad(LogoQuad, 448, 416, 640, 480, 0, 0, 192, 64, 0xFFFFFFFFu);
  for (int row = 0; row < 2; ++row) {
    for (int col = 0; col < 3; ++col) {
      SetRectQuad(FloorQuads[3 * row + col], 256.0f * col, 256.0f * row, 256.0f * col + 256, 256.0f * row + 256, 0, 0,
                  255, 255, 0xFFFFFFFFu);
    }
  }
  SetRectQuad(RoundButtonQuads[0], 184, 216, 232, 264, 48, 112, 96, 160, 0xFFFFFFFFu);
  SetRectQuad(RoundButtonQuads[1], 296, 216, 344, 264, 48, 160, 96, 208, 0xFFFFFFFFu);
  SetRectQuad(RoundButtonQuads[2], 408, 216, 456, 264, 48, 208, 96, 255, 0xFFFFFFFFu);
  // Same place and texels as the first number in TickCountdown, which rewrites the quad on each
  // call.
  SetRectQuad(CountdownQuad, 304, 224, 336, 256, 96, 192, 128, 224, 0xFFFFFFFFu);
}

// The button's click, by scene: connect on the join screen, edit the name on the
// setting screen, nothing elsewhere.
void bNameChangeClick() {
  if (Scene == scJoin) {
    JoinNameButtonClick();
  } else if (Scene == scSetting) {
    SettingNameButtonClick();
  }
}

}  // namespace

// Cuts the path at its last slash, so "/opt/game/bin" gives "/opt/game". A path without a slash
// gives the current directory.
std::string ProgramDirectory() {
  const std::string p = OwnProgramPath();
  const size_t slash = p.rfind('/');
  return slash == std::string::npos ? std::string(".") : p.substr(0, slash);
}

void DXInit() {
  // DefaultPlayerName draws from Random further down, so the seed has to be set before it.
  SeedRandom(TickMs());
  Main->Device.SetViewport(0, 0, TDevice::Width, TDevice::Height, 0.0f, 1.0f);
  // The battle drawing code reaches the device through this pointer, so it must be set before
  // anything is drawn.
  DX = &Main->Device;
  LoadTextures();
  SetInitialDeviceState(Main->Device);
  OpenGameSound(!Main->Headless);
  AssignButtonKeys(Main->DI, RememberedControlBindings());
  LocalKeyboard = &Main->DI;
  ClearLocalPlayer();
  ResetPlayers();
  LocalPlayerId = 0;
  ClearLocalPlayer();
  InFrame = false;
  Scene = scTitle;
  ScreenPhase = 0;
  FadeCount = 0;
  RoundRunning = false;
  FrameReady = false;
  InputParity = 0;
  const std::string name = DefaultPlayerName();
  const TNameBytes bytes = StoreName(name);
  SetLocalPlayer(bytes.data(), 0, 0xFFFFFFFFu);
  // Runs after the default name, body type and colour are stored, so LocalPlayer is already filled
  // at this point.
  ApplyRememberedSettings();
  BuildFixedQuads();
  // The handler reads Scene at the moment of the click, so installing it once serves both screens.
  NameButtonClick = bNameChangeClick;
  InstallSocketHandlers();
  // The ability channel's host side answers on the responder's socket.
  SetAbilitySource(HostAbilities);
  InstallScenes();
  NextFrameTime = TickMs();
  // A missing font is not fatal: the message is printed and the game goes on without text.
  if (!InitTextLayer()) {
    std::fprintf(stderr, "kerblam: no Japanese font found (install fonts-ipafont-gothic); text is not shown\n");
  }
}

// In the screens' language: a player who never typed a name reads one of their own.
std::string DefaultPlayerName() { return TrFill("中の人%s", std::to_string(Random(1000) + 1)); }

// Preferences are finished first, while sound, hosting and sockets are still open. Hosting is
// closed before the sockets.
void FormDestroy() {
  FinishPreferences();
  CloseGameSound();
  CloseHosting();
  CloseSockets();
  StopDiscovery();
  StopAnnouncing();
}

// Only clears the shared pointers and frees no texture. Drawing the field after this would pass
// null textures to the device.
void DXDestroy() {
  TexField = TexItem = TexBomb = TexFace = TexBody = TexLogo = nullptr;
  for (int k = 5; k >= 0; --k) TexFloor[k] = nullptr;
}
