/*
 * Steps or formats one volume from the remembered pair; nothing is kept here between calls.
 */
#include "screens/VolumeRows.h"

#include "prefs/Settings.h"
#include "types/Types.h"

void StepVolumeRow(TVolumeRow row, uint16_t pressed) {
  TVolumes v = RememberedVolumes();
  int& level = row == TVolumeRow::Music ? v.Music : v.Effects;
  if ((pressed & btnLeft) && level > 0) {
    --level;
  } else if ((pressed & btnRight) && !(pressed & btnLeft) && level < 10) {
    ++level;
  } else {
    // No step, at an end or without a key, means no write. Left wins over Right.
    return;
  }
  RememberVolumes(v.Music, v.Effects);
}

std::string VolumeRowValue(TVolumeRow row) {
  const TVolumes v = RememberedVolumes();
  return std::to_string(row == TVolumeRow::Music ? v.Music : v.Effects);
}
