#include "prefs/prefapply.h"

#include <cstddef>
#include <cstring>

#include "framework/appprefs.h"
#include "kernel/ui/qzerrorbox.h"
#include "prefs/pages/prefsids.h"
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
void (*g_skinReload)(HWND owner) = nullptr;

bool Differs(const AppPrefs& a, const AppPrefs& b, uint32_t offset) {
  return memcmp(reinterpret_cast<const unsigned char*>(&a) + offset, reinterpret_cast<const unsigned char*>(&b) + offset,
                sizeof(int32_t)) != 0;
}

void ShowNotice(UINT text) {
  HINSTANCE module = GetModuleHandleW(nullptr);
  wchar_t caption[128] = {}, message[1024] = {};
  LoadStringW(module, IDS_PREFS_NOTICE_CAPTION, caption, 128);
  LoadStringW(module, text, message, 1024);
  HWND owner = GetActiveWindow();
  QzErrorHandler_ShowText(owner ? owner : g_repaint, caption, message, MB_OK | MB_ICONINFORMATION);
}

}  // namespace

void Preferences_SetRepaintWindow(HWND window) { g_repaint = window; }
void Preferences_InstallSkinReload(void (*reload)(HWND owner)) { g_skinReload = reload; }
void Preferences_ShowRestartNotice() { ShowNotice(IDS_PREFS_RESTART); }

void Preferences_ReloadSkin() {
  if (g_skinReload) g_skinReload(g_repaint);
  if (g_repaint && IsWindow(g_repaint)) RedrawWindow(g_repaint, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

UINT Preferences_CheckRestartNeeded(const AppPrefs& live, const AppPrefs& next) {
  UINT notice = 0;
  for (uint32_t offset : kRestartFields) {
    if (Differs(live, next, offset)) {
      notice = IDS_PREFS_RESTART;
      break;
    }
  }
  if (!notice && live.general.allowInverseTelecine != next.general.allowInverseTelecine) notice = IDS_PREFS_REOPEN;
  if (notice) ShowNotice(notice);
  return notice;
}

void Preferences_Apply(AppPrefs* next, AppPrefs* live) {
  if (!next || !live) return;
  AppPrefs_Validate(next);
  Preferences_CheckRestartNeeded(*live, *next);
  const bool newSkin = live->startup.skinId != next->startup.skinId;
  *live = *next;
  if (newSkin) return Preferences_ReloadSkin();
  if (g_repaint && IsWindow(g_repaint)) RedrawWindow(g_repaint, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}
