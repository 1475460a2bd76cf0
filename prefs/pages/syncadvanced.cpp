/*
 * Runs a second, modal property sheet over the Sync page, with one page for each MIDI sync port
 * that is chosen. One dialog procedure serves all three dialogs and tells them apart by the
 * template id kept as a window property. Input is written into the parent sheet's working copy,
 * and the page is then redrawn from that copy, so the controls show the value as limited and
 * rounded. Stored sets the marks that let the commit go through. Times are kept in ticks of 100 ns
 * and edited in seconds.
 */
#include "prefs/pages/syncadvanced.h"

#include <commctrl.h>
#include <prsht.h>

#include <algorithm>
#include <cmath>
#include <cwchar>

#include "framework/appprefs.h"
#include "prefs/pages/pagecontrols.h"
#include "prefs/pages/pagevalues.h"
#include "prefs/pages/prefsids.h"
#include "prefs/pages/prefspage.h"

namespace {

constexpr int64_t kSyncAdvancedTicksPerMs = 10000;
// 20 s, the same limit that TakeTyped writes out as 20.0 for typed input; the two must change
// together, as must kAdjustSpan and the 16.0 there.
constexpr int64_t kFreeWheelMaxMs = 20000;
constexpr int64_t kSlackMaxMs = 1000;
constexpr int32_t kAdjustSpan = 16;
constexpr int kEditChars = 16;
constexpr int kPageLimit = 10;
// The help topics of the three pages.
constexpr int kHelpMtcInput = 99059, kHelpMtcOutput = 99060, kHelpClockOutput = 99061;

AppMidiSyncPrefs& Sync(PrefsSheetContext* context) { return context->work->midiSync; }

// Sets the changed mark directly, without the initialising test of PrefsPage_MarkChanged, so it
// must be called only for real input. The parent of `page` is the advanced sheet, so it is that
// sheet's Apply button that lights.
void Stored(HWND page, PrefsSheetContext* context) {
  context->syncMark = 1;
  context->changed = 1;
  PropSheet_Changed(GetParent(page), page);
}

double EditNumber(HWND page, int id, bool* ok) {
  wchar_t text[kEditChars + 1] = {};
  // The count includes the terminating null, so at most 15 characters are read.
  GetDlgItemTextW(page, id, text, kEditChars);
  wchar_t* end = nullptr;
  // Reads the leading number and ignores what follows: "2.5 s" gives 2.5. Empty text or "abc"
  // leaves `end` at the start and fails; "inf" and "nan" do parse, so the finite test turns them
  // away.
  const double value = std::wcstod(text, &end);
  *ok = end != text && std::isfinite(value);
  return value;
}

// The time code input page: free-wheel, slack, delay and offset adjustment.
int64_t SlackMinMs(const AppMidiSyncPrefs& p) { return PageValues_TypedSlack(0, p.timeCodeInputFormat) / kSyncAdvancedTicksPerMs; }

void ShowInput(HWND page, PrefsSheetContext* context) {
  AppMidiSyncPrefs& p = Sync(context);
  const bool input = p.timeCodeInputName[0] != L'\0';
  // The stored switch stays as it is without an input port; only the box is shown cleared.
  // Free-wheel time and slack need both the port and the switch, delay and adjustment the port
  // alone.
  const bool wheel = input && p.freeWheel;
  context->initialising = 1;
  CheckDlgButton(page, IDC_SYNC_FREEWHEEL, input && p.freeWheel ? BST_CHECKED : BST_UNCHECKED);
  PageControls_SetFixed(page, IDC_SYNC_PLAY_EDIT, static_cast<int>(p.freeWheelTime / kSyncAdvancedTicksPerMs), 3);
  PageControls_SetFixed(page, IDC_SYNC_SLACK_EDIT, static_cast<int>(p.freeWheelSlack / kSyncAdvancedTicksPerMs), 3);
  // The delay is held to whole frames of 1 to 5 s.
  const int32_t format = p.timeCodeInputFormat;
  // One tick is added so that a time cut down to whole ticks still counts as its own frame. At 30
  // frames per second frame 31 lies at 10333333.3 ticks: 10333333 counted back and rounded down
  // gives 30, 10333334 gives 31.
  const int64_t frames = std::clamp(PageValues_TimeToFrames(p.syncDelay + 1, format), PageValues_DelayFramesMin(format),
                                    PageValues_DelayFramesMax(format));
  // The rounded delay goes back into the working copy, so the edit shows the value that is kept.
  // This alone sets no changed mark.
  p.syncDelay = PageValues_FramesToTime(frames, format);
  PageControls_SetFixed(page, IDC_SYNC_DELAY_EDIT, static_cast<int>(p.syncDelay / kSyncAdvancedTicksPerMs), 3);
  SetDlgItemInt(page, IDC_SYNC_ADJUST_EDIT, static_cast<UINT>(p.quarterFrameAdjust), TRUE);
  EnableWindow(GetDlgItem(page, IDC_SYNC_FREEWHEEL), input);
  for (int id : {IDC_SYNC_PLAY_EDIT, IDC_SYNC_PLAY_SPIN, IDC_SYNC_SLACK_EDIT, IDC_SYNC_SLACK_SPIN})
    EnableWindow(GetDlgItem(page, id), wheel);
  for (int id : {IDC_SYNC_DELAY_EDIT, IDC_SYNC_DELAY_SPIN, IDC_SYNC_ADJUST_EDIT, IDC_SYNC_ADJUST_SPIN})
    EnableWindow(GetDlgItem(page, id), input);
  context->initialising = 0;
}

// Takes over what was typed into an edit of the input page.
void TakeTyped(HWND page, PrefsSheetContext* context, int id) {
  AppMidiSyncPrefs& p = Sync(context);
  bool ok = false;
  const double value = EditNumber(page, id, &ok);
  // Text that is no number is replaced by the stored values.
  if (!ok) return ShowInput(page, context);
  // Kept to tell a real change from a mere loss of focus: tabbing through an edit without a new
  // value must not light Apply.
  const AppMidiSyncPrefs before = p;
  switch (id) {
    case IDC_SYNC_PLAY_EDIT:
      // Typed 2.5 becomes 2500 ms, then 25000000 ticks; 25 is held to 20 s. Parts of a millisecond
      // are cut off.
      p.freeWheelTime = static_cast<int64_t>(std::clamp(value, 0.0, 20.0) * 1000.0) * kSyncAdvancedTicksPerMs;
      break;
    case IDC_SYNC_SLACK_EDIT: p.freeWheelSlack = PageValues_TypedSlack(value, p.timeCodeInputFormat); break;
    case IDC_SYNC_DELAY_EDIT: p.syncDelay = PageValues_TypedDelay(value, p.timeCodeInputFormat); break;
    case IDC_SYNC_ADJUST_EDIT:
      p.quarterFrameAdjust = static_cast<int32_t>(std::clamp(std::trunc(value), -16.0, 16.0));
      break;
    default: return;
  }
  if (memcmp(&before, &p, sizeof(p)) != 0) Stored(page, context);
  // Runs even when nothing changed, so that text such as "25" is replaced by the limited value.
  ShowInput(page, context);
}

// A spinner step: the value moved by `delta` steps within its range.
void StepInput(HWND page, PrefsSheetContext* context, int spinner, int delta) {
  AppMidiSyncPrefs& p = Sync(context);
  const int32_t format = p.timeCodeInputFormat;
  const AppMidiSyncPrefs before = p;
  switch (spinner) {
    case IDC_SYNC_PLAY_SPIN:
      // One step is one millisecond. The division drops any ticks below a whole millisecond before
      // the step is added.
      p.freeWheelTime = std::clamp(p.freeWheelTime / kSyncAdvancedTicksPerMs + delta, int64_t{0}, kFreeWheelMaxMs) * kSyncAdvancedTicksPerMs;
      break;
    case IDC_SYNC_SLACK_SPIN: {
      // The least slack for the time code format is both the step and the lower limit. With a
      // least of 33 ms, a slack of 100 ms goes to 133 on one step up, and four steps down, -32,
      // are held at 33.
      const int64_t least = SlackMinMs(p);
      p.freeWheelSlack = std::clamp(p.freeWheelSlack / kSyncAdvancedTicksPerMs + delta * least, least, kSlackMaxMs) * kSyncAdvancedTicksPerMs;
      break;
    }
    case IDC_SYNC_DELAY_SPIN: {
      // The delay moves by whole frames, not milliseconds, with the same extra tick as in
      // ShowInput; without it a step up could end on the frame it started from.
      const int64_t frames = std::clamp(PageValues_TimeToFrames(p.syncDelay + 1, format) + delta,
                                        PageValues_DelayFramesMin(format), PageValues_DelayFramesMax(format));
      p.syncDelay = PageValues_FramesToTime(frames, format);
      break;
    }
    case IDC_SYNC_ADJUST_SPIN: p.quarterFrameAdjust = std::clamp(p.quarterFrameAdjust + delta, -kAdjustSpan, kAdjustSpan); break;
    default: return;
  }
  if (memcmp(&before, &p, sizeof(p)) != 0) Stored(page, context);
  ShowInput(page, context);
}

// The time code output page: full-frame messages.
void ShowOutput(HWND page, PrefsSheetContext* context) {
  const AppMidiSyncPrefs& p = Sync(context);
  const bool output = p.timeCodePortName[0] != L'\0';
  // The always-open switch wins over the full-frames switch, and the first choice needs both off.
  // Without an output port the result is 0, which matches none of the buttons, so all three are
  // cleared.
  const int checked = !output ? 0 : !p.timeCodeFullFrames && !p.timeCodeAlwaysOpen ? IDC_SYNC_FF_NEVER
                                   : p.timeCodeAlwaysOpen                         ? IDC_SYNC_FF_CURSOR
                                                                                  : IDC_SYNC_FF_STARTSTOP;
  for (int id : {IDC_SYNC_FF_NEVER, IDC_SYNC_FF_STARTSTOP, IDC_SYNC_FF_CURSOR}) {
    CheckDlgButton(page, id, id == checked ? BST_CHECKED : BST_UNCHECKED);
    EnableWindow(GetDlgItem(page, id), output);
  }
}

// The clock output page: the start message and song positions.
void ShowClock(HWND page, PrefsSheetContext* context) {
  const AppMidiSyncPrefs& p = Sync(context);
  const bool clock = p.clockPortName[0] != L'\0';
  // Sending the song position wins if both switches are set; as on the output page, 0 leaves every
  // button cleared.
  const int checked = !clock ? 0 : p.clockSendSongPosition ? IDC_SYNC_SPP_CURSOR
                               : p.clockStartSongPosition  ? IDC_SYNC_SPP_STARTSTOP
                                                           : IDC_SYNC_SPP_NEVER;
  // Just the value 0xFA checks the box; any other stored byte shows it cleared.
  CheckDlgButton(page, IDC_SYNC_CLOCK_START, clock && p.clockStartMessage == 0xFA ? BST_CHECKED : BST_UNCHECKED);
  EnableWindow(GetDlgItem(page, IDC_SYNC_CLOCK_START), clock);
  for (int id : {IDC_SYNC_SPP_NEVER, IDC_SYNC_SPP_STARTSTOP, IDC_SYNC_SPP_CURSOR}) {
    CheckDlgButton(page, id, id == checked ? BST_CHECKED : BST_UNCHECKED);
    EnableWindow(GetDlgItem(page, id), clock);
  }
}

// A radio button writes both switches of its pair, so no stale second switch is left to decide
// what the Show function displays. A click is stored without comparing, so clicking the button
// already chosen also marks the sheet changed.
void OnButton(HWND page, PrefsSheetContext* context, int id) {
  AppMidiSyncPrefs& p = Sync(context);
  switch (id) {
    // The redraw also enables or greys the time and slack controls that depend on this switch.
    case IDC_SYNC_FREEWHEEL: p.freeWheel = IsDlgButtonChecked(page, id) == BST_CHECKED; ShowInput(page, context); break;
    case IDC_SYNC_FF_NEVER: p.timeCodeFullFrames = 0; p.timeCodeAlwaysOpen = 0; ShowOutput(page, context); break;
    case IDC_SYNC_FF_STARTSTOP: p.timeCodeFullFrames = 1; p.timeCodeAlwaysOpen = 0; ShowOutput(page, context); break;
    case IDC_SYNC_FF_CURSOR: p.timeCodeFullFrames = 1; p.timeCodeAlwaysOpen = 1; ShowOutput(page, context); break;
    case IDC_SYNC_CLOCK_START:
      p.clockStartMessage = IsDlgButtonChecked(page, id) == BST_CHECKED ? 0xFA : 0xFB;
      ShowClock(page, context);
      break;
    case IDC_SYNC_SPP_NEVER: p.clockStartSongPosition = 0; p.clockSendSongPosition = 0; ShowClock(page, context); break;
    case IDC_SYNC_SPP_STARTSTOP: p.clockStartSongPosition = 1; p.clockSendSongPosition = 0; ShowClock(page, context); break;
    case IDC_SYNC_SPP_CURSOR: p.clockStartSongPosition = 0; p.clockSendSongPosition = 1; ShowClock(page, context); break;
    // Other command ids leave before Stored and mark nothing.
    default: return;
  }
  Stored(page, context);
}

// Returns the function that fills the given dialog; an id that is neither of the two time code
// dialogs gets the clock page's.
void (*ShowOf(int dialog))(HWND, PrefsSheetContext*) {
  return dialog == IDD_SYNC_MTC_IN ? ShowInput : dialog == IDD_SYNC_MTC_OUT ? ShowOutput : ShowClock;
}

INT_PTR CALLBACK AdvancedPage_Proc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    const auto* descriptor = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
    auto* context = reinterpret_cast<PrefsSheetContext*>(descriptor->lParam);
    SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<LONG_PTR>(context));
    // DWLP_USER already holds the context, so the dialog id travels as a window property. It is
    // taken off again at WM_DESTROY, as a window's properties must be.
    SetPropW(page, L"TavroSyncPage", reinterpret_cast<HANDLE>(static_cast<INT_PTR>(reinterpret_cast<uintptr_t>(descriptor->pszTemplate))));
    // The real limits are in StepInput. The spinner's own position does not move, since
    // UDN_DELTAPOS is refused below; the wide range with its minimum below its maximum makes the
    // up arrow count upwards.
    for (int id : {IDC_SYNC_PLAY_SPIN, IDC_SYNC_SLACK_SPIN, IDC_SYNC_DELAY_SPIN, IDC_SYNC_ADJUST_SPIN})
      SendDlgItemMessageW(page, id, UDM_SETRANGE32, -1000000, 1000000);
    ShowOf(static_cast<int>(reinterpret_cast<uintptr_t>(descriptor->pszTemplate)))(page, context);
    return TRUE;
  }
  auto* context = reinterpret_cast<PrefsSheetContext*>(GetWindowLongPtrW(page, DWLP_USER));
  if (!context) return FALSE;
  const int dialog = static_cast<int>(reinterpret_cast<INT_PTR>(GetPropW(page, L"TavroSyncPage")));
  switch (message) {
    case WM_HELP:  // F1: the page's own topic
      PrefsPage_ShowHelp(page, dialog == IDD_SYNC_MTC_IN    ? kHelpMtcInput
                               : dialog == IDD_SYNC_MTC_OUT ? kHelpMtcOutput
                                                            : kHelpClockOutput);
      return TRUE;
    case WM_COMMAND: {
      // ShowInput sets edit texts, and the notifications this sends must not be taken as input.
      if (context->initialising) return TRUE;
      const int id = LOWORD(wParam);
      // Edits are read when they lose the focus, not at each keystroke, so a half-typed number is
      // not limited and rewritten under the user's hands.
      if (HIWORD(wParam) == EN_KILLFOCUS) TakeTyped(page, context, id);
      else if (HIWORD(wParam) == BN_CLICKED) OnButton(page, context, id);
      return TRUE;
    }
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header->code == UDN_DELTAPOS) {
        StepInput(page, context, static_cast<int>(header->idFrom), reinterpret_cast<const NMUPDOWN*>(lParam)->iDelta);
        SetWindowLongPtrW(page, DWLP_MSGRESULT, TRUE);  // the page keeps the value, not the spinner
        return TRUE;
      }
      switch (header->code) {
        case PSN_SETACTIVE:
          // Filled on every activation, so the page shows the working copy as it is now.
          ShowOf(dialog)(page, context);
          SetWindowLongPtrW(page, DWLP_MSGRESULT, 0);
          return TRUE;
        case PSN_KILLACTIVE: SetWindowLongPtrW(page, DWLP_MSGRESULT, FALSE); return TRUE;
        case PSN_APPLY:
          if (dialog == IDD_SYNC_MTC_IN)
            for (int id : {IDC_SYNC_SLACK_EDIT, IDC_SYNC_PLAY_EDIT, IDC_SYNC_DELAY_EDIT}) TakeTyped(page, context, id);
          // Commits the whole working copy, including edits made on the parent sheet's pages, and
          // does nothing when the changed mark is clear.
          PrefsPage_Commit(context);
          SetWindowLongPtrW(page, DWLP_MSGRESULT, PSNRET_NOERROR);
          return TRUE;
        case PSN_RESET:
          // Cancel here puts the live block back over the whole working copy.
          if (context->changed) *context->work = *context->live;
          // The other pages of this sheet then find no change and do not copy again.
          context->changed = 0;
          return TRUE;
      }
      return FALSE;
    }
    case WM_DESTROY: RemovePropW(page, L"TavroSyncPage"); return FALSE;
  }
  return FALSE;
}

}  // namespace

void SyncAdvanced_Run(HWND page, PrefsSheetContext* context) {
  // Read from the working copy, so a port chosen on the parent sheet counts before it is applied.
  const AppMidiSyncPrefs& p = Sync(context);
  const struct {
    bool wanted;
    int dialog;
    UINT title;
  } kinds[] = {{p.timeCodeInputName[0] != L'\0', IDD_SYNC_MTC_IN, IDS_SYNC_MTC_IN},
               {p.timeCodePortName[0] != L'\0', IDD_SYNC_MTC_OUT, IDS_SYNC_MTC_OUT},
               {p.clockPortName[0] != L'\0', IDD_SYNC_CLOCK_OUT, IDS_SYNC_CLOCK_OUT}};
  // One buffer per page: loading the next title must not overwrite the text an earlier descriptor
  // points to. Being static, they are shared by all calls.
  static wchar_t titles[3][64];
  static wchar_t caption[64];
  PageControls_LoadText(IDS_SYNC_SHEET_TITLE, caption, 64);
  HPROPSHEETPAGE pages[kPageLimit] = {};
  UINT made = 0;
  HINSTANCE module = GetModuleHandleW(nullptr);
  for (int i = 0; i < 3; ++i) {
    if (!kinds[i].wanted) continue;
    PageControls_LoadText(kinds[i].title, titles[i], 64);
    PROPSHEETPAGEW descriptor{};
    descriptor.dwSize = sizeof(descriptor);
    // Without this flag the sheet would take the tab's text from the dialog template and ignore
    // pszTitle.
    descriptor.dwFlags = PSP_USETITLE;
    descriptor.hInstance = module;
    descriptor.pszTemplate = MAKEINTRESOURCEW(kinds[i].dialog);
    descriptor.pszTitle = titles[i];
    descriptor.pfnDlgProc = AdvancedPage_Proc;
    descriptor.lParam = reinterpret_cast<LPARAM>(context);
    // A page that cannot be created is skipped without leaving a gap: `made` is both the next free
    // slot and the count given to the sheet.
    if (HPROPSHEETPAGE handle = CreatePropertySheetPageW(&descriptor)) pages[made++] = handle;
  }
  // With no sync port chosen there is nothing to set, and no sheet opens.
  if (!made) return;
  PROPSHEETHEADERW header{};
  header.dwSize = sizeof(header);
  // PSH_PROPSHEETPAGE is not set, so the sheet reads `phpage` as handles and not as an array of
  // descriptors.
  header.dwFlags = PSH_NOCONTEXTHELP;
  header.hwndParent = page;
  header.hInstance = module;
  header.pszCaption = caption;
  header.nPages = made;
  header.phpage = pages;
  // Modal: returns once the sheet is closed, so the local header and page array live long enough.
  // The context must outlive this call as well.
  PropertySheetW(&header);
}
