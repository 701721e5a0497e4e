/*
 * Passes the translated text of one notice to DrawNoticeLine.
 */
#include "screens/ReachNotice.h"

#include "prefs/Language.h"
#include "screens/NoticeLine.h"

void DrawUnreachableNotice() { DrawNoticeLine(Tr("インターネットのプレイヤーはこのゲームに接続できません")); }
