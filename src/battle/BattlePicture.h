// The layered picture of the field: floor, then row by row from the top the blocks,
// shadows, items, bombs, blasts and the characters whose feet are in that row.
#pragma once

// Draws the field between the caller's BeginScene and EndScene.
void DrawBattleField();
// The whole first frame of a hosted battle: the field with the host's character.
void DrawHostStartPicture();
// The row pass in which a character is drawn: 24 pixels below its centre.
int CharacterRow(int y);
