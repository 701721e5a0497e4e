/*
 * Paints the field from quads that other code keeps up to date, changing no game state itself.
 * There is no depth test to rely on in these loops: what is drawn later covers what was drawn
 * earlier, so the order of the loops decides what overlaps what.
 */
#include "battle/BattlePicture.h"

#include "common/Graphics.h"
#include "common/Quad.h"
#include "types/GameState.h"

// A character centred in row 1 has Y 48, and 72 / 32 gives pass 2, so it is painted after the
// blocks of row 2.
int CharacterRow(int y) { return (y + 24) / 32; }  // truncates toward zero, as the rules do

namespace {

void DrawCharacters(int r) {
  for (const TPlayer& p : Players) {
    if (CharacterRow(p.Y) != r) continue;
    // Counter 0 to 6 hides the character and 7 to 14 shows it, so 45 dying frames make three
    // blinks.
    const bool blinkOn = p.State == psDying && p.Counter % 15 >= 7;
    if (p.State == psPlaying || blinkOn) {
      DrawTintedSprite(*DX, TexBody, p.BodyQuad);
      DrawTintedSprite(*DX, TexFace, p.FaceQuad);
      SetDrawMode(*DX, dmSprite);
    } else if (p.State == psGhost) {
      SetDrawMode(*DX, dmSprite);
      DX->SetTexture(0, TexBody);
      // By now BecomeGhost has replaced the body quad with the ghost picture, so no face is drawn.
      DrawQuad(*DX, p.BodyQuad);
    }
  }
}

}  // namespace

void DrawBattleField() {
  TDevice& dev = *DX;
  SetDrawMode(dev, dmSprite);
  for (int k = 0; k < 6; ++k) {
    dev.SetTexture(0, TexFloor[k]);
    DrawQuad(dev, FloorQuads[k]);
  }
  for (int r = 0; r < FieldRows; ++r) {
    dev.SetTexture(0, TexField);
    for (int c = 0; c < FieldCols; ++c) {
      const int i = r * FieldCols + c;
      if (FieldMap[i] != tiFloor) DrawQuad(dev, CellQuads[i]);
    }
    for (const TPlayer& p : Players) {
      // Neighbouring ranges meet without overlapping, so a shadow is drawn in one pass only: Y 48
      // belongs to row 1 and Y 49 to row 2.
      if (p.State == psPlaying && r * 32 - 16 < p.Y && p.Y <= r * 32 + 16) DrawQuad(dev, p.ShadowQuad);
    }
    dev.SetTexture(0, TexItem);
    for (int c = 0; c < FieldCols; ++c) {
      const int i = r * FieldCols + c;
      // An item under a soft block already has its kind, so the tile test is what keeps it hidden.
      if (ItemCells[i].Kind > 0 && FieldMap[i] == tiFloor) DrawQuad(dev, ItemCells[i].Quad);
    }
    dev.SetTexture(0, TexBomb);
    for (const TBomb& b : Bombs) {
      if (b.Active && b.Row == r) DrawQuad(dev, b.Quad);
    }
    for (const TBlastEffect& e : BlastEffects) {
      if (e.Active && e.Row == r) DrawQuad(dev, e.Quad);
    }
    DrawCharacters(r);
  }
}

void DrawHostStartPicture() {
  DX->BeginScene();
  DrawBattleField();
  DX->EndScene();
}
