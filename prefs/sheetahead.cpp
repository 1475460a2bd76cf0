#include "prefs/sheetahead.h"

#include <commctrl.h>
#include <prsht.h>

#include <cstring>
#include <vector>

#include "framework/appprefs.h"
#include "prefs/pages/prefspage.h"

namespace {

constexpr UINT_PTR kAheadTimer = 0x7A61;
// From the sheet's showing to the first page made ahead, and between pages:
// a timer message comes only once the queue holds nothing else.
constexpr UINT kIdleStepMs = 50;

// What a page made ahead was filled from: the working copy's bytes and the
// device pages' marks, compared at its first real activation.
struct MadePage {
  HWND page = nullptr;
  std::vector<unsigned char> work;
  std::vector<intptr_t> marks;
};

struct AheadState {
  HWND sheet = nullptr;
  PrefsSheetContext* context = nullptr;
  bool switching = false;  // the making ahead selects pages: they hear nothing of it
  std::vector<MadePage> made;
  int madeCount = 0;
} g_ahead;

std::vector<unsigned char> WorkBytes(const PrefsSheetContext& context) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(context.work);
  return bytes ? std::vector<unsigned char>(bytes, bytes + sizeof(AppPrefs)) : std::vector<unsigned char>();
}

std::vector<intptr_t> Marks(const PrefsSheetContext& context) {
  return {context.changed, context.applied, context.devicesMark, context.latencyMark,
          static_cast<intptr_t>(context.audioChangeMask), context.midiPortsMark, context.syncMark,
          context.controlSurfaceMark, context.vstMark, context.audioChanged, context.metronomeClicksChanged,
          context.previewViewMark, context.frameLayoutMark};
}

bool IsSheetNotification(UINT code) {
  // PSN_FIRST to PSN_LAST run downwards from -200.
  const int value = static_cast<int>(code);
  return value <= static_cast<int>(PSN_FIRST) && value >= static_cast<int>(PSN_LAST);
}

// Input waiting, a drag or an open drop-down list (the mouse captured), a
// dialog or notice over the sheet (it is disabled), or the focus in a text
// box whose page would read it on leaving.
bool UserIsBusy(HWND sheet) {
  if (HIWORD(GetQueueStatus(QS_INPUT)) != 0) return true;
  if (GetCapture() || !IsWindowEnabled(sheet)) return true;
  HWND focus = GetFocus();
  if (!focus || !IsChild(sheet, focus)) return false;
  wchar_t name[16] = {};
  GetClassNameW(focus, name, 16);
  return _wcsicmp(name, L"Edit") == 0;
}

int NextPageToMake(HWND sheet) {
  HWND tabs = PropSheet_GetTabControl(sheet);
  const int count = tabs ? TabCtrl_GetItemCount(tabs) : 0;
  for (int i = 0; i < count; ++i) {
    if (!PropSheet_IndexToHwnd(sheet, i)) return i;
  }
  return -1;
}

void MakeAhead(HWND sheet, int index) {
  HWND current = PropSheet_GetCurrentPageHwnd(sheet);
  const int back = current ? static_cast<int>(PropSheet_HwndToIndex(sheet, current)) : -1;
  if (back < 0) return;
  HWND focus = GetFocus();
  // Nothing is hidden or held for the switch: the sheet, its tabs and the
  // user's page stay visible and under the mouse, and the page made stays
  // hidden (SheetAhead_HoldShowing). The tabs' selection goes and comes back
  // before they next paint.
  g_ahead.switching = true;
  PropSheet_SetCurSel(sheet, nullptr, index);
  HWND made = PropSheet_IndexToHwnd(sheet, index);
  PropSheet_SetCurSel(sheet, nullptr, back);
  g_ahead.switching = false;
  if (focus && GetFocus() != focus && IsWindow(focus)) SetFocus(focus);
  if (!made) return;
  ++g_ahead.madeCount;
  PrefsSheetContext& context = *g_ahead.context;
  // The page filled itself when it was made; it is not the page filled last.
  if (context.filledAtInit == made) context.filledAtInit = nullptr;
  g_ahead.made.push_back({made, WorkBytes(context), Marks(context)});
}

void CALLBACK OnIdleStep(HWND sheet, UINT, UINT_PTR, DWORD) {
  if (sheet != g_ahead.sheet || !g_ahead.context) return;
  if (UserIsBusy(sheet)) return;  // the next step tries again
  const int next = NextPageToMake(sheet);
  if (next < 0) {
    KillTimer(sheet, kAheadTimer);
    return;
  }
  MakeAhead(sheet, next);
}

}  // namespace

void SheetAhead_Start(HWND sheet, PrefsSheetContext* context) {
  SheetAhead_Stop();
  if (!sheet || !context) return;
  g_ahead.sheet = sheet;
  g_ahead.context = context;
  g_ahead.madeCount = 0;
  SetTimer(sheet, kAheadTimer, kIdleStepMs, &OnIdleStep);
}

void SheetAhead_Stop() {
  if (g_ahead.sheet && IsWindow(g_ahead.sheet)) KillTimer(g_ahead.sheet, kAheadTimer);
  g_ahead.sheet = nullptr;
  g_ahead.context = nullptr;
  g_ahead.switching = false;
  g_ahead.made.clear();
}

bool SheetAhead_PassNotification(HWND page, UINT code) {
  if (!IsSheetNotification(code)) return true;
  if (g_ahead.switching) return false;
  if (code != static_cast<UINT>(PSN_SETACTIVE) || !g_ahead.context) return true;
  for (auto it = g_ahead.made.begin(); it != g_ahead.made.end(); ++it) {
    if (it->page != page) continue;
    PrefsSheetContext& context = *g_ahead.context;
    const bool unchanged = it->work == WorkBytes(context) && it->marks == Marks(context);
    context.filledAtInit = unchanged ? page : nullptr;
    g_ahead.made.erase(it);
    break;
  }
  return true;
}

void SheetAhead_HoldShowing(WINDOWPOS* position) {
  if (g_ahead.switching && position) position->flags &= ~(SWP_SHOWWINDOW | SWP_HIDEWINDOW);
}

int SheetAhead_MadeCount() { return g_ahead.madeCount; }
