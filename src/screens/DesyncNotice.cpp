/*
 * Passes one translated sentence to the shared notice line.
 */
#include "screens/DesyncNotice.h"

#include "prefs/Language.h"
#include "screens/NoticeLine.h"

void DrawDesyncNotice() { DrawNoticeLine(Tr("このマシンの状態はホストと一致しなくなりました")); }
