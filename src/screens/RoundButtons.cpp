#include "screens/RoundButtons.h"

#include <string>

#include "common/Quad.h"
#include "platform/Device.h"
#include "prefs/Language.h"
#include "screens/TextLayer.h"
#include "types/GameState.h"

int (*ServerConnectionCount)() = nullptr;
bool RoundMenuLeaveOnly = false;
int RoundMenuQuietFrames = 0;

namespace {

constexpr int ButtonLeft[3] = {184, 296, 408};
constexpr int ButtonTop = 216;
constexpr int ButtonSize = 48;
constexpr uint8_t ButtonChoice[3] = {psPlaying, psSitOut, psEmpty};

// The button whose quad has the highlighted look, or -1: the mouse and the keys move
// the same highlight, and Z takes what is shown.
int Highlighted = -1;
// Whether the player set the highlight (keys or mouse) while the menu is live this
// time. A look left from an earlier break or battle is not taken by Z: a Z meant for a
// bomb as the round ends, or one pressed right as the menu comes up, chooses nothing.
bool HighlightChosen = false;

void SetButtonLook(int button, bool highlighted) {
  const int uL = highlighted ? 0 : 48;
  TQuad& q = RoundButtonQuads[button];
  q.V[0].tu = Texel(uL);
  q.V[2].tu = Texel(uL);
  q.V[1].tu = Texel(uL + 48);
  q.V[3].tu = Texel(uL + 48);
}

void Highlight(int button) {
  Highlighted = button;
  HighlightChosen = true;
  for (int b = 0; b < 3; ++b) SetButtonLook(b, b == button);
}

void Take(int button) {
  LocalPlayer.State = ButtonChoice[button];
  ScreenPhase = 1;
}

}  // namespace

bool RoundMenuLive() { return Scene == scBattle && RoundMenuShown && ScreenPhase == 0; }

bool RoundButtonShown(int button) { return button == 2 || (button >= 0 && button < 2 && !RoundMenuLeaveOnly); }

bool RoundButtonEnabled(int button) {
  if (button == 2) return true;
  if (!RoundButtonShown(button)) return false;
  return LocalPlayerId != 0 || (ServerConnectionCount != nullptr && ServerConnectionCount() > 0);
}

int RoundButtonAt(int x, int y) {
  if (y < ButtonTop || y >= ButtonTop + ButtonSize) return -1;
  for (int b = 0; b < 3; ++b) {
    if (x >= ButtonLeft[b] && x < ButtonLeft[b] + ButtonSize) return b;
  }
  return -1;
}

int RoundButtonHighlighted() { return Highlighted; }

void FormMouseMove(int x, int y) {
  MousePos = {x, y};
  if (!RoundMenuLive()) return;
  const int under = RoundButtonAt(x, y);
  Highlight(under >= 0 && RoundButtonEnabled(under) ? under : -1);
}

void FormClick() {
  if (!RoundMenuLive()) return;
  const int b = RoundButtonAt(MousePos.X, MousePos.Y);
  if (b < 0 || !RoundButtonEnabled(b)) return;
  Take(b);
}

void RoundMenuKeys(uint16_t pressed) {
  if (!RoundMenuLive()) {
    HighlightChosen = false;
    return;
  }
  if (RoundMenuQuietFrames > 0) {
    --RoundMenuQuietFrames;
    return;
  }
  if (pressed & (btnLeft | btnRight)) {
    // Left wins over Right. From no highlight, Right starts at the left end and Left
    // at the right end; the highlight stops at the last enabled button.
    const int step = (pressed & btnLeft) ? -1 : 1;
    int b = Highlighted < 0 ? (step > 0 ? -1 : 3) : Highlighted;
    for (b += step; b >= 0 && b <= 2; b += step) {
      if (RoundButtonEnabled(b)) {
        Highlight(b);
        break;
      }
    }
    // At an end the highlight stays, and counts as the player's now.
    if (Highlighted >= 0) HighlightChosen = true;
  }
  // X, Escape and the pad's back button leave, as the leave button does.
  if (pressed & btnB) {
    Highlight(2);
    Take(2);
    return;
  }
  if ((pressed & btnA) && HighlightChosen && Highlighted >= 0 && RoundButtonEnabled(Highlighted)) Take(Highlighted);
}

void DrawPaceSetterLine(const char* name, uint32_t colour) {
  // Above the line of this machine's players (y 160) and the winner's (y 184), below
  // the host's addresses (three lines at most).
  constexpr int LineY = 132;
  const std::string line = TrFill("%sの回線がこのラウンドの速さを決めていました", name);
  const int w = TextWidth(line.c_str());
  const int x = (TDevice::Width - w) / 2;
  ShadeRect(x - 8, LineY - 2, x + w + 8, LineY + 18);
  TextColour = colour;
  TextOut(x, LineY, line.c_str());
}
