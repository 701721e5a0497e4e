#include "screens/RoundButtons.h"

#include "common/Quad.h"
#include "types/GameState.h"

int (*ServerConnectionCount)() = nullptr;

namespace {

constexpr int ButtonLeft[3] = {184, 296, 408};
constexpr int ButtonTop = 216;
constexpr int ButtonSize = 48;
constexpr uint8_t ButtonChoice[3] = {psPlaying, psSitOut, psEmpty};

void SetButtonLook(int button, bool highlighted) {
  const int uL = highlighted ? 0 : 48;
  TQuad& q = RoundButtonQuads[button];
  q.V[0].tu = Texel(uL);
  q.V[2].tu = Texel(uL);
  q.V[1].tu = Texel(uL + 48);
  q.V[3].tu = Texel(uL + 48);
}

}  // namespace

bool RoundMenuLive() { return Scene == scBattle && RoundMenuShown && ScreenPhase == 0; }

bool RoundButtonEnabled(int button) {
  if (button == 2) return true;
  if (button < 0 || button > 2) return false;
  return LocalPlayerId != 0 || (ServerConnectionCount != nullptr && ServerConnectionCount() > 0);
}

int RoundButtonAt(int x, int y) {
  if (y < ButtonTop || y >= ButtonTop + ButtonSize) return -1;
  for (int b = 0; b < 3; ++b) {
    if (x >= ButtonLeft[b] && x < ButtonLeft[b] + ButtonSize) return b;
  }
  return -1;
}

void FormMouseMove(int x, int y) {
  MousePos = {x, y};
  if (!RoundMenuLive()) return;
  const int under = RoundButtonAt(x, y);
  for (int b = 0; b < 3; ++b) SetButtonLook(b, b == under && RoundButtonEnabled(b));
}

void FormClick() {
  if (!RoundMenuLive()) return;
  const int b = RoundButtonAt(MousePos.X, MousePos.Y);
  if (b < 0 || !RoundButtonEnabled(b)) return;
  LocalPlayer.State = ButtonChoice[b];
  ScreenPhase = 1;
}
