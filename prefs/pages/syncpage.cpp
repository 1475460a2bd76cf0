#include "prefs/pages/syncpage.h"

#include <commctrl.h>

#include <string>
#include <vector>

#include "audio/hostmixermidiports.h"
#include "audio/transportsync.h"
#include "framework/appprefs.h"
#include "prefs/pages/midipage.h"
#include "prefs/pages/midiportnumbers.h"
#include "prefs/pages/pagecontrols.h"
#include "prefs/pages/prefsids.h"
#include "prefs/pages/prefspage.h"
#include "prefs/pages/syncadvanced.h"
#include "prefs/pages/syncports.h"
#include "prefs/validate/appprefsvalidate.h"

namespace {

constexpr int kNameChars = 260;
constexpr LPARAM kNoPort = 0;
constexpr LPARAM kMissingPort = -1;  // the stored port, which no device has now
// The frame rate codes in list order, their texts IDS_SYNC_RATE_2997 onwards.
constexpr int32_t kRateCodes[] = {5, 1, 2, 3, 4};
constexpr LPARAM kNoRate = 7;

// One port list of the page and the preferences it edits.
struct Group {
  int box;
  int rateBox;  // 0: none
  bool input;
  wchar_t* (*name)(AppPrefs&);
  // The port's number on the MIDI page, -1 for none; a port chosen here is
  // switched on there. Null: the port is kept by name only.
  int32_t* (*index)(AppPrefs&);
  int32_t* (*rate)(AppPrefs&);
};
const Group kGroups[] = {
    {IDC_SYNC_MTC_IN, IDC_SYNC_MTC_IN_RATE, true, [](AppPrefs& p) { return p.midiSync.timeCodeInputName; },
     [](AppPrefs& p) { return &p.midiSync.timeCodeInputIndex; },
     [](AppPrefs& p) { return &p.midiSync.timeCodeInputFormat; }},
    {IDC_SYNC_MTC_OUT, IDC_SYNC_MTC_OUT_RATE, false, [](AppPrefs& p) { return p.midiSync.timeCodePortName; },
     [](AppPrefs& p) { return &p.midiSync.timeCodePortIndex; }, [](AppPrefs& p) { return &p.midiSync.timeCodeFormat; }},
    {IDC_SYNC_CLOCK_OUT, 0, false, [](AppPrefs& p) { return p.midiSync.clockPortName; },
     [](AppPrefs& p) { return &p.midiSync.clockPortIndex; }, nullptr},
    {IDC_SYNC_METRONOME_OUT, 0, false, [](AppPrefs& p) { return p.midiMetronome.portName; }, nullptr, nullptr},
    {IDC_SYNC_THRU_OUT, 0, false, [](AppPrefs& p) { return p.midiThruPortName; }, nullptr, nullptr},
};

// The names the lists show (item data n + 1 is name n).
std::vector<std::wstring> g_outputs, g_inputs;

uint8_t* SyncPageFlagsOf(AppPrefs& p, const Group& g) { return g.input ? p.engine.midiInEnabled : p.engine.midiOutEnabled; }

// The MIDI page's number of the group's port, -1 when that page has no port of the name.
int32_t NumberOf(const AppPrefs& p, const Group& g, const wchar_t* name) {
  return MidiPortNumbers_Find(!g.input, p.midiDriverType, name);
}

// Another generator keeps the output switched on.
bool HeldByAnother(AppPrefs& p, const Group& g, int32_t number) {
  for (const Group& other : kGroups)
    if (&other != &g && other.index && other.input == g.input && *other.index(p) == number) return true;
  return false;
}

void FillRates(HWND page, const Group& g, AppPrefs& prefs) {
  if (!g.rateBox) return;
  PageControls_Send(page, g.rateBox, CB_RESETCONTENT, 0, 0);
  const bool hasPort = g.name(prefs)[0] != L'\0';
  PageControls_Enable(page, g.rateBox, hasPort);
  if (!hasPort) {
    if (!g.input) {
      wchar_t none[64];
      PageControls_LoadText(IDS_SYNC_NONE, none, 64);
      PageControls_AddComboItem(page, g.rateBox, none, kNoRate);
      PageControls_Send(page, g.rateBox, CB_SETCURSEL, 0, 0);
    }
    return;
  }
  int selection = 0;
  for (int i = 0; i < static_cast<int>(sizeof(kRateCodes) / sizeof(kRateCodes[0])); ++i) {
    wchar_t text[64];
    PageControls_LoadText(IDS_SYNC_RATE_2997 + i, text, 64);
    PageControls_AddComboItem(page, g.rateBox, text, kRateCodes[i]);
    if (kRateCodes[i] == *g.rate(prefs)) selection = i;
  }
  PageControls_Send(page, g.rateBox, CB_SETCURSEL, selection, 0);
}

void SyncPageFillPorts(HWND page, const Group& g, AppPrefs& prefs) {
  const std::vector<std::wstring>& names = g.input ? g_inputs : g_outputs;
  PageControls_Send(page, g.box, CB_RESETCONTENT, 0, 0);
  wchar_t none[64];
  PageControls_LoadText(IDS_SYNC_NONE, none, 64);
  PageControls_AddComboItem(page, g.box, none, kNoPort);
  PageControls_Send(page, g.box, CB_SETCURSEL, 0, 0);
  wchar_t* name = g.name(prefs);
  if (g.index && !name[0]) *g.index(prefs) = -1;
  bool matched = false;
  for (size_t n = 0; n < names.size(); ++n) {
    const int at = PageControls_AddComboItem(page, g.box, names[n].c_str(), static_cast<LPARAM>(n + 1));
    if (at < 0 || names[n] != name) continue;
    PageControls_Send(page, g.box, CB_SETCURSEL, at, 0);
    matched = true;
    if (g.index) *g.index(prefs) = NumberOf(prefs, g, name);
  }
  // A stored port no device has now is shown as missing and kept, so that the
  // setting is not lost while its device is away; choosing another entry
  // replaces it.
  if (!matched && name[0]) {
    wchar_t pattern[64] = {};
    PageControls_LoadText(IDS_SYNC_MISSING, pattern, 64);
    std::wstring shown = pattern;
    const size_t slot = shown.find(L"%s");
    shown = slot == std::wstring::npos ? std::wstring(name) + L" " + shown : shown.replace(slot, 2, name);
    const int at = PageControls_AddComboItem(page, g.box, shown.c_str(), kMissingPort);
    if (at >= 0) PageControls_Send(page, g.box, CB_SETCURSEL, at, 0);
  }
  FillRates(page, g, prefs);
}

void SyncPageSetAdvancedState(HWND page, const AppMidiSyncPrefs& p) {
  PageControls_Enable(page, IDC_SYNC_ADVANCED, p.timeCodeInputName[0] || p.timeCodePortName[0] || p.clockPortName[0]);
}

void SyncPageFillAll(HWND page, PrefsSheetContext* context) {
  context->initialising = 1;
  g_outputs = SyncPorts_Outputs();
  g_inputs = SyncPorts_Inputs();
  for (const Group& g : kGroups) SyncPageFillPorts(page, g, *context->work);
  SyncPageSetAdvancedState(page, context->work->midiSync);
  context->initialising = 0;
}

void MarkSync(HWND page, PrefsSheetContext* context) {
  context->syncMark = 1;
  PrefsPage_MarkChanged(page, context);
}

void SyncPageOnPortChosen(HWND page, PrefsSheetContext* context, const Group& g) {
  AppPrefs& p = *context->work;
  const std::vector<std::wstring>& names = g.input ? g_inputs : g_outputs;
  const LPARAM chosen = PageControls_SelectedData(page, g.box, kNoPort);
  if (chosen == kMissingPort) return;  // the stored port again: it stays as it was
  const std::wstring previous = g.name(p);
  g.name(p)[0] = L'\0';
  // The port let go is switched off on the MIDI page unless the other
  // generator or a control surface keeps it.
  if (g.index) {
    const int32_t old = *g.index(p);
    if (old >= 0 && old < kMidiPortFlagCount && !HeldByAnother(p, g, old) &&
        !SyncPorts_HeldBySurface(!g.input, previous))
      SyncPageFlagsOf(p, g)[old] = 0;
    *g.index(p) = -1;
  }
  if (chosen != kNoPort && static_cast<size_t>(chosen) <= names.size()) {
    lstrcpynW(g.name(p), names[chosen - 1].c_str(), kNameChars);
    // The chosen port is switched on there, so that it is opened.
    const int32_t number = g.index ? NumberOf(p, g, g.name(p)) : -1;
    if (g.index) *g.index(p) = number;
    if (number >= 0 && number < kMidiPortFlagCount) SyncPageFlagsOf(p, g)[number] = 1;
  }
  context->midiPortsMark = 1;
  MarkSync(page, context);
  context->initialising = 1;
  FillRates(page, g, p);
  context->initialising = 0;
  SyncPageSetAdvancedState(page, p.midiSync);
}

void OnRateChosen(HWND page, PrefsSheetContext* context, const Group& g) {
  const LPARAM code = PageControls_SelectedData(page, g.rateBox, kNoRate);
  if (code == kNoRate) return;
  *g.rate(*context->work) = static_cast<int32_t>(code);
  MarkSync(page, context);
}

void SyncPageResetDefaults(HWND page, PrefsSheetContext* context) {
  AppMidiSyncPrefs& p = context->work->midiSync;
  const AppMidiSyncPrefs& d = AppPrefs_Defaults().midiSync;
  const AppMidiSyncPrefs before = p;
  if (p.timeCodeInputName[0] || p.timeCodeInputIndex != -1 || p.timeCodePortName[0] || p.timeCodePortIndex != -1 ||
      p.clockPortName[0] || p.clockPortIndex != -1)
    context->midiPortsMark = 1;
  // Everything of the three groups but the quarter-frame adjustment.
  const int32_t adjust = p.quarterFrameAdjust;
  p = d;
  p.quarterFrameAdjust = adjust;
  // The metronome's and the thru's ports go back to none as well.
  bool portsChanged = false;
  for (wchar_t* port : {context->work->midiMetronome.portName, context->work->midiThruPortName}) {
    portsChanged = portsChanged || port[0] != L'\0';
    port[0] = L'\0';
  }
  if (portsChanged) context->midiPortsMark = 1;
  if (portsChanged || memcmp(&before, &p, sizeof(p)) != 0) MarkSync(page, context);
  SyncPageFillAll(page, context);
}

void SyncPageOnCommand(HWND page, PrefsSheetContext* context, WORD id, WORD code) {
  if (context->initialising) return;
  if (id == IDC_SYNC_DEFAULTS) return SyncPageResetDefaults(page, context);
  if (id == IDC_SYNC_ADVANCED) {
    SyncAdvanced_Run(page, context);
    SyncPageSetAdvancedState(page, context->work->midiSync);
    return;
  }
  if (code != CBN_SELCHANGE) return;
  for (const Group& g : kGroups) {
    if (id == g.box) return SyncPageOnPortChosen(page, context, g);
    if (g.rateBox && id == g.rateBox) return OnRateChosen(page, context, g);
  }
}

void SyncPageApply(HWND, PrefsSheetContext* context) {
  PrefsPage_Commit(context);
  // The transport and the generators take the committed settings.
  // (With the MIDI ports mark the ports in use are listed again first.)
  if (context->midiPortsMark) MidiPage_RefreshPorts();
  else if (context->syncMark) TransportClient_ApplySyncSettings();
  context->midiPortsMark = 0;
  context->syncMark = 0;
}

}  // namespace

INT_PTR CALLBACK SyncPage_Proc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    PrefsSheetContext* context = PrefsPage_InitCommon(page, reinterpret_cast<const PROPSHEETPAGEW*>(lParam));
    if (context) {
      SyncPageFillAll(page, context);
      context->filledAtInit = page;
    }
    return TRUE;
  }
  PrefsSheetContext* context = PrefsPage_Context(page);
  if (!context) return FALSE;
  switch (message) {
    case WM_NOTIFY: return PrefsPage_OnSheetNotify(page, context, lParam, &SyncPageFillAll, &SyncPageApply);
    case WM_COMMAND: SyncPageOnCommand(page, context, LOWORD(wParam), HIWORD(wParam)); return TRUE;
    case WM_DESTROY:
      g_outputs.clear();
      g_inputs.clear();
      SetWindowLongPtrW(page, DWLP_USER, 0);
      return FALSE;
  }
  return FALSE;
}
