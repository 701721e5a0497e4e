#include "screens/VolumeRows.h"

#include "prefs/Language.h"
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
    return;
  }
  RememberVolumes(v.Music, v.Effects);
}

std::string VolumeRowText(TVolumeRow row) {
  const TVolumes v = RememberedVolumes();
  if (row == TVolumeRow::Music) return Tr("音楽　　") + std::to_string(v.Music);
  return Tr("効果音　　") + std::to_string(v.Effects);
}
