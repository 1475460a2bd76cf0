#include "prefs/prefapply.h"

#include <cstddef>
#include <cstring>

#include "audio/engine/metronome.h"
#include "framework/appprefs.h"
#include "prefs/pages/prefsids.h"
#include "prefs/pages/prefspage.h"
#include "prefs/validate/appprefsvalidate.h"

namespace {

#define FIELD(member) static_cast<uint32_t>(offsetof(AppPrefs, member))

// The switches that take effect only when the program starts, in the order
// they are compared (all 32-bit).
const uint32_t kRestartFields[] = {
    FIELD(general.ignoreThirdPartyDvCodecs),  // 10456
    FIELD(startup.maxTemplateMruEntries),     // 11010
    FIELD(general.ignoreFactChunk),           // 10723
    FIELD(editing.legacyPathBehavior),        // 11110
    FIELD(startup.enableDeviceExplorer),      // 11055
    FIELD(general.aafClipBasedEnvelopes),     // 10965
    FIELD(general.aafFrameUnitsForAudio),     // 10854
    FIELD(startup.useMediaDatabase),          // 10828
    FIELD(startup.enableOrvikExplorer),       // 10963
};

#undef FIELD

HWND g_repaint = nullptr;

bool Differs(const AppPrefs& a, const AppPrefs& b, uint32_t offset) {
  return memcmp(reinterpret_cast<const unsigned char*>(&a) + offset, reinterpret_cast<const unsigned char*>(&b) + offset,
                sizeof(int32_t)) != 0;
}

}  // namespace

void Preferences_SetRepaintWindow(HWND window) { g_repaint = window; }

UINT Preferences_CheckRestartNeeded(const AppPrefs& live, const AppPrefs& next) {
  UINT notice = 0;
  for (uint32_t offset : kRestartFields) {
    if (Differs(live, next, offset)) {
      notice = IDS_PREFS_RESTART;
      break;
    }
  }
  if (!notice && live.general.allowInverseTelecine != next.general.allowInverseTelecine) notice = IDS_PREFS_REOPEN;
  if (notice) PrefsPage_ShowNotice(notice, g_repaint);
  return notice;
}

void Preferences_Apply(AppPrefs* next, AppPrefs* live) {
  if (!next || !live) return;
  AppPrefs_Validate(next);
  Preferences_CheckRestartNeeded(*live, *next);
  const bool newSkin = live->startup.skinId != next->startup.skinId;
  const bool newClicks = memcmp(&live->metronomeClicks, &next->metronomeClicks, sizeof(next->metronomeClicks)) != 0;
  *live = *next;
  // The metronome loads other click sounds at once (it may clear a file that gives no click).
  if (newClicks) Metronome_Rebuild();
  if (newSkin) return PrefsPage_ReloadSkin(g_repaint);
  if (g_repaint && IsWindow(g_repaint)) RedrawWindow(g_repaint, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}
