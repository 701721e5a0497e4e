#include "screens/Setting.h"

#include <algorithm>
#include <string>

#include "common/Form.h"
#include "common/Graphics.h"
#include "common/PlayerQuads.h"
#include "common/Quad.h"
#include "platform/Sjis.h"
#include "prefs/Language.h"
#include "prefs/Settings.h"
#include "screens/TextLayer.h"
#include "screens/VolumeRows.h"
#include "types/GameState.h"

int32_t SettingCursor = 0;
const std::array<int32_t, 7> SettingRowY = {96, 128, 144, 160, 192, 208, 240};
const std::array<const char*, 4> BodyTypeNames = {TrMark("モナー"), TrMark("モララー"), TrMark("ギコ"),
                                                   TrMark("オニギリ")};
uint8_t EditRed = 0, EditGreen = 0, EditBlue = 0;
TQuad PreviewFloorQuad{};

namespace {

constexpr int LastRow = 6;

void SetAlpha(uint32_t& colour, uint32_t alpha) { colour = (colour & 0x00FFFFFFu) | (alpha << 24); }

// One step of a colour row: Left wins over Right, and the value stops at its ends.
void StepColour(uint8_t& value, uint16_t held) {
  if (held & btnLeft) {
    if (value > 0) --value;
  } else if (held & btnRight) {
    if (value < 255) ++value;
  }
}

void SetUp() {
  SetRectQuad(PreviewFloorQuad, 208, 176, 272, 272, 0, 0, 64, 96, 0xFFFFFFFFu);
  EditRed = static_cast<uint8_t>(LocalPlayer.Colour >> 16);
  EditGreen = static_cast<uint8_t>(LocalPlayer.Colour >> 8);
  EditBlue = static_cast<uint8_t>(LocalPlayer.Colour);
  LocalPlayer.X = 240;
  LocalPlayer.Y = 240;
  SettingCursor = 0;
  FadeCount = 0;
  SetQuadDiffuse(LogoQuad, 0x00FFFFFFu);
  SetQuadDiffuse(PreviewFloorQuad, 0x00FFFFFFu);
  SetAlpha(LocalPlayer.Colour, 0);
  InputBox.SetText(NameToUtf8(LocalPlayer.Name));
  bNameChange.Caption = Tr("変更");
  ScreenPhase = 1;
  TextColour = 0;  // the set-up frame shows only the black background
}

void Edit() {
  TextColour = 0xFFFFFF;
  if (InputBox.Visible()) return;  // the keys belong to the name being typed
  const uint16_t pressed = LocalPlayer.Pressed;
  const uint16_t held = LocalPlayer.Held;
  if (pressed & btnUp) {
    SettingCursor = SettingCursor == 0 ? LastRow : SettingCursor - 1;
  } else if (pressed & btnDown) {
    SettingCursor = SettingCursor == LastRow ? 0 : SettingCursor + 1;
  }
  switch (SettingCursor) {
    case 0:
      if (pressed & btnLeft) {
        LocalPlayer.BodyType = LocalPlayer.BodyType == 0 || LocalPlayer.BodyType > 3 ? 3 : LocalPlayer.BodyType - 1;
      } else if (pressed & btnRight) {
        LocalPlayer.BodyType = LocalPlayer.BodyType >= 3 ? 0 : LocalPlayer.BodyType + 1;
      }
      break;
    case 1:
      StepColour(EditRed, held);
      break;
    case 2:
      StepColour(EditGreen, held);
      break;
    case 3:
      StepColour(EditBlue, held);
      break;
    case 4:
      StepVolumeRow(TVolumeRow::Music, pressed);
      break;
    case 5:
      StepVolumeRow(TVolumeRow::Effects, pressed);
      break;
    default:
      if (pressed & (btnA | btnB)) {
        bNameChange.SetVisible(false);
        ScreenPhase = 3;
      }
      break;
  }
  LocalPlayer.Colour = 0xFF000000u + EditRed * 0x10000u + EditGreen * 0x100u + EditBlue;
}

void DrawPreview(TDevice& dx) {
  dx.BeginScene();
  dx.SetTexture(0, TexLogo);
  DrawQuad(dx, LogoQuad);
  dx.SetTexture(0, TexFloor[0]);
  DrawQuad(dx, PreviewFloorQuad);
  DrawTintedSprite(dx, TexBody, LocalPlayer.BodyQuad);
  DrawTintedSprite(dx, TexFace, LocalPlayer.FaceQuad);
  SetDrawMode(dx, dmSprite);
  dx.EndScene();
}

// The name stands where the Japanese label's padding of full-width spaces ends, in
// either language, clear of the name button and under the text box.
int NameColumn() { return 16 + TextWidth("中の人　　　　　　"); }

void DrawTexts() {
  const uint8_t body = LocalPlayer.BodyType;
  const std::string rows[8] = {
      Tr("中の人"),
      std::string(Tr("ボディタイプ　")) + (body < BodyTypeNames.size() ? Tr(BodyTypeNames[body]) : ""),
      Tr("カラー(赤)　") + std::to_string(EditRed),
      Tr("カラー(緑)　") + std::to_string(EditGreen),
      Tr("カラー(青)　") + std::to_string(EditBlue),
      VolumeRowText(TVolumeRow::Music),
      VolumeRowText(TVolumeRow::Effects),
      Tr("タイトルヘ戻る"),
  };
  const int rowY[8] = {64,
                       SettingRowY[0],
                       SettingRowY[1],
                       SettingRowY[2],
                       SettingRowY[3],
                       SettingRowY[4],
                       SettingRowY[5],
                       SettingRowY[6]};
  BeginText();
  TextOut(2, 8, Tr("キャラセッティング(簡易版)"));
  TextOut(2, 24, Tr("※カーソル上下で項目選択、左右で設定変更"));
  for (int i = 0; i < 8; ++i) TextOut(16, rowY[i], rows[i].c_str());
  TextOut(NameColumn(), rowY[0], NameToUtf8(LocalPlayer.Name).c_str());
  const int cursor = SettingCursor >= 0 && SettingCursor <= LastRow ? SettingCursor : 0;
  TextOut(5, SettingRowY[cursor], "●");
  EndText();
}

}  // namespace

void SettingFrame() {
  switch (ScreenPhase) {
    case 0:
      SetUp();
      break;
    case 1:
      FadeInStep({{&PreviewFloorQuad}, {&LocalPlayer.Colour}}, [] {
        SetAlpha(LocalPlayer.Colour, 255);
        bNameChange.SetVisible(true);
      });
      break;
    case 2:
      Edit();
      break;
    default:
      FadeOutStep({{&PreviewFloorQuad}, {&LocalPlayer.Colour}}, [] {
        Scene = scTitle;
        RememberLook(LocalPlayer.BodyType, LocalPlayer.Colour);
      });
      break;
  }

  UpdatePlayerQuads(LocalPlayer);
  ApplyPlayerColour(LocalPlayer);
  if (DX != nullptr) DrawPreview(*DX);
  DrawTexts();

  if (Scene != scSetting) {
    // The fade leaves the alpha at 0; the colour kept for the battles is opaque.
    SetAlpha(LocalPlayer.Colour, 255);
    ApplyPlayerColour(LocalPlayer);
  }
}

void SettingNameButtonClick() {
  if (InputBox.Visible()) {
    InputBox.SetVisible(false);
    bNameChange.Caption = Tr("変更");
    const TNameBytes name = StoreName(InputBox.Text());
    std::copy(name.begin(), name.end(), LocalPlayer.Name);
    RememberName(NameToUtf8(LocalPlayer.Name));
  } else {
    InputBox.SetVisible(true);
    bNameChange.Caption = Tr("決定");
  }
}
