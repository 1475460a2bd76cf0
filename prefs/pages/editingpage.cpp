/*
 * Edits timing, transition, looping and CD gap preferences in the sheet's working copy,
 * context->work, and keeps no state of its own. Input arrives by three paths: check boxes and
 * lists through EditingPageOnCommand, typed text through EditingPageStoreEdit and spinner moves
 * through OnSpinner. Times are stored in ticks but shown in milliseconds or seconds, while the CD
 * gap is counted in frames. Typed and spun values are held to their field's range, and
 * EditingPageFillControls turns the copy back into text, spinner positions and frame counts.
 */
#include "prefs/pages/editingpage.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <string>

#include "framework/appprefs.h"
#include "kernel/text/qzlang.h"
#include "mediapool/prefs/prefsupport.h"
#include "model/video/videocontext.h"
#include "prefs/pages/pagecontrols.h"
#include "prefs/pages/prefsids.h"
#include "prefs/pages/prefspage.h"
#include "prefs/validate/appprefsvalidate.h"

namespace {

// A tick is 100 nanoseconds. The 64-bit type makes the products with it 64-bit as well; the
// longest still, 60000 ms, is 600,000,000 ticks.
constexpr int64_t kTicksPerMs = 10000;
constexpr int kFadeMinMs = 1, kFadeMaxMs = 2000;
constexpr int kOverlapMaxMs = 60000;
constexpr int kStillMaxMs = 60000;
constexpr int kPreviewMinMs = 100, kPreviewMaxMs = 20000;
constexpr int kEnvelopeFadeMaxMs = 5000;
constexpr int kShuttleRows = 3;
constexpr int kEnvelopeFadePlacements = 3;  // outside, centred on the edges, inside
// The loop region link modes the page switches between (metric 10160).
constexpr int32_t kLoopFollowsSelection = 1, kLoopIsSelection = 2;
constexpr int kAlignmentCount = 3;  // -1 before the cut, 0 centred, 1 after
constexpr int kEditingPageEditChars = 10;
constexpr int kCdFramesPerSecond = 75;
constexpr int kCdGapMaxFrames = 4500;  // a minute
// The CD gap typed as a time code, right to left: frames, seconds, minutes, hours.
constexpr int kCdFramesPerUnit[] = {1, kCdFramesPerSecond, 60 * kCdFramesPerSecond, 3600 * kCdFramesPerSecond};

// The frames of a gap typed as "s:ff", "m:ss:ff" or "h:mm:ss:ff" (a lone
// number is frames); -1 when the text is no such time code.
long CdGapFrames(const wchar_t* text) {
  // The fields are collected left to right, because the unit of each is known only once all have
  // been counted.
  long parts[4] = {};
  int count = 0;
  const wchar_t* at = text;
  while (true) {
    wchar_t* end = nullptr;
    const long value = std::wcstol(at, &end, 10);
    // Refuses an empty field, a negative one and a fifth one. The count is tested before the
    // store, so `parts` is not overrun.
    if (end == at || value < 0 || count == 4) return -1;
    parts[count++] = value;
    // A space ends the code just as the end of the text does; whatever follows it is ignored.
    if (*end == 0 || *end == L' ') break;
    if (*end != L':') return -1;
    at = end + 1;
  }
  long frames = 0;
  // Pairs the last field with frames and works backwards: "1:02:10" is 10 * 1 + 2 * 75 + 1 * 4500
  // = 4660. A field may exceed its unit, so "1:80" counts as 155.
  for (int i = 0; i < count; ++i) frames += parts[count - 1 - i] * kCdFramesPerUnit[i];
  return frames;
}

// Seconds are not split into minutes: 160 frames show as "2:10" and 4500 as "60:00". CdGapFrames
// reads both back to the same count.
void ShowCdGap(HWND page, int frames) {
  wchar_t text[32] = {};
  swprintf(text, 32, L"%d:%02d", frames / kCdFramesPerSecond, frames % kCdFramesPerSecond);
  PageControls_SetText(page, IDC_PREFS_CD_GAP_EDIT, text);
}

// These five conversions drop any part of a millisecond, so 15,000 ticks show as 1 ms. OnSpinner
// compares against the same figures.
int FadeMs(const AppPrefs& w) { return static_cast<int>(w.audioQuickFadeLength / kTicksPerMs); }
int OverlapMs(const AppPrefs& w) { return static_cast<int>(w.transitions.defaultSize / kTicksPerMs); }
int StillMs(const AppPrefs& w) { return static_cast<int>(w.defaultEventLength / kTicksPerMs); }
int PreviewMs(const AppPrefs& w) { return static_cast<int>(w.editing.cursorPreviewLength / kTicksPerMs); }
int EnvelopeFadeMs(const AppPrefs& w) { return static_cast<int>(w.editing.selectionEnvelopeFadeLength / kTicksPerMs); }

// The check boxes that switch an editing preference on and off.
struct EditingSwitch {
  WORD box;
  int32_t AppEditingPrefs::*field;
};
// Filling, storing and resetting all walk this table, so a row added here is covered by all three.
constexpr EditingSwitch kSwitches[] = {
    {IDC_PREFS_OVERLAP_ADDED, &AppEditingPrefs::overlapAddedMedia},
    {IDC_PREFS_GROUPED_EDITS, &AppEditingPrefs::expandEditsToGroupMembers},
    {IDC_PREFS_AUDIO_OFF_FRAMES, &AppEditingPrefs::noFrameQuantizeForAudioOnly},
    {IDC_PREFS_CROP_STILLS, &AppEditingPrefs::cropAddedStills},
    {IDC_PREFS_ENV_FADE, &AppEditingPrefs::selectionEnvelopeFades},
};

void Check(HWND page, WORD id, bool on) { PageControls_SetCheck(page, id, on ? BST_CHECKED : BST_UNCHECKED); }
bool Checked(HWND page, WORD id) { return PageControls_IsChecked(page, id) == BST_CHECKED; }

// The chosen item of a drop-down list, or -1.
int Chosen(HWND page, WORD id, int count) {
  // CB_GETCURSEL is negative when nothing is selected. An index at or past `count` is refused too,
  // so callers can store the result without a range check of their own.
  const LRESULT at = PageControls_Send(page, id, CB_GETCURSEL, 0, 0);
  return at >= 0 && at < count ? static_cast<int>(at) : -1;
}

// The frames a time holds at the current project's frame rate, "12 frames at
// 25.000 fps"; empty without a project.
void ShowFrameCount(HWND page, WORD label, int ms) {
  QZPROJECT* project = App_CurrentProject;
  const double rate = project ? Project_GetVideoFrameRate(project, Project_GetActiveVideoContext(project, FALSE)) : 0.0;
  // Covers both a missing project and a project without a usable rate; the label is cleared so
  // that no old count remains.
  if (rate <= 0.0) {
    PageControls_SetText(page, label, L"");
    return;
  }
  wchar_t count[16] = {}, fps[32] = {};
  // Rounds to the nearest frame, halves upwards: at 25 fps, 480 ms is 12 frames, while 500 ms is
  // 12.5 and shows as 13.
  const long frames = std::lround(ms / 1000.0 * rate);
  swprintf(count, 16, L"%ld", frames);
  swprintf(fps, 32, L"%.3f", rate);
  std::wstring text = QzGetString(nullptr, frames == 1 ? IDS_PREFS_FRAME_COUNT_ONE : IDS_PREFS_FRAME_COUNT);
  // Each placeholder is looked up by itself, so a translated text may put the count and the rate
  // in either order or leave one out.
  if (const size_t at = text.find(L"%1"); at != std::wstring::npos) text.replace(at, 2, count);
  if (const size_t at = text.find(L"%2"); at != std::wstring::npos) text.replace(at, 2, fps);
  PageControls_SetText(page, label, text.c_str());
}

// Three decimals show every whole millisecond, so reading the text back gives the same value.
void ShowSeconds(HWND page, WORD id, int ms) {
  wchar_t text[32] = {};
  swprintf(text, 32, L"%.3f", ms / 1000.0);
  PageControls_SetText(page, id, text);
}

void EditingPageFillControls(HWND page, PrefsSheetContext* context) {
  const AppPrefs& w = *context->work;
  // Setting an edit's text sends EN_CHANGE before the call returns. With the flag up,
  // EditingPageOnCommand ignores it, so the working copy is not rewritten and the sheet not marked
  // while the page is being filled.
  context->initialising = 1;
  // Only bit 0 belongs to this box; the other bits are neither shown nor changed by the page's
  // clicks.
  Check(page, IDC_PREFS_LOOP_EVENTS, (w.loopDefault & 1) != 0);
  Check(page, IDC_PREFS_KEEP_PITCH, w.render.takeRenderKeepsPitch != 0);
  // Any other link mode shows as a cleared box, and filling leaves the stored mode as it is.
  Check(page, IDC_PREFS_SHRINK_LOOP, w.editing.loopRegionLink == kLoopIsSelection);
  for (const EditingSwitch& s : kSwitches) Check(page, s.box, w.editing.*s.field != 0);
  PageControls_Send(page, IDC_PREFS_SHUTTLE_SPEED, CB_SETCURSEL, static_cast<WPARAM>(w.editing.shuttleSpeedRow), 0);
  PageControls_Send(page, IDC_PREFS_ENV_FADE_ALIGN, CB_SETCURSEL,
                      static_cast<WPARAM>(w.editing.selectionEnvelopeFadePlacement), 0);
  ShowSeconds(page, IDC_PREFS_PREVIEW_EDIT, PreviewMs(w));
  // The spinner counts milliseconds although its edit shows seconds: position 2500 goes with
  // "2.500".
  PageControls_Send(page, IDC_PREFS_PREVIEW_SPIN, UDM_SETPOS32, 0, PreviewMs(w));
  ShowFrameCount(page, IDC_PREFS_PREVIEW_FRAMES, PreviewMs(w));
  PageControls_SetInt(page, IDC_PREFS_ENV_FADE_EDIT, static_cast<UINT>(EnvelopeFadeMs(w)), FALSE);
  PageControls_Send(page, IDC_PREFS_ENV_FADE_SPIN, UDM_SETPOS32, 0, EnvelopeFadeMs(w));
  ShowFrameCount(page, IDC_PREFS_ENV_FADE_FRAMES, EnvelopeFadeMs(w));
  PageControls_SetInt(page, IDC_PREFS_FADE_EDIT, static_cast<UINT>(FadeMs(w)), FALSE);
  PageControls_Send(page, IDC_PREFS_FADE_SPIN, UDM_SETPOS32, 0, FadeMs(w));
  ShowSeconds(page, IDC_PREFS_OVERLAP_EDIT, OverlapMs(w));
  PageControls_Send(page, IDC_PREFS_OVERLAP_SPIN, UDM_SETPOS32, 0, OverlapMs(w));
  ShowFrameCount(page, IDC_PREFS_OVERLAP_FRAMES, OverlapMs(w));
  ShowSeconds(page, IDC_PREFS_STILL_EDIT, StillMs(w));
  PageControls_Send(page, IDC_PREFS_STILL_SPIN, UDM_SETPOS32, 0, StillMs(w));
  ShowFrameCount(page, IDC_PREFS_STILL_FRAMES, StillMs(w));
  // The alignment runs from -1 to 1 and list items from 0, hence the + 1; the command handler
  // subtracts it again.
  PageControls_Send(page, IDC_PREFS_OVERLAP_ALIGN, CB_SETCURSEL, static_cast<WPARAM>(w.transitions.alignment + 1), 0);
  ShowCdGap(page, w.disc.trackGapFrames);
  PageControls_Send(page, IDC_PREFS_CD_GAP_SPIN, UDM_SETPOS32, 0, w.disc.trackGapFrames);
  context->initialising = 0;
}

void InitControls(HWND page) {
  // The still, overlap, envelope fade and CD gap spinners and the three lists;
  // then the page's own: the cursor preview and the quick fade.
  Prefs_InitEditingControls(page);
  PageControls_Send(page, IDC_PREFS_PREVIEW_SPIN, UDM_SETRANGE32, kPreviewMinMs, kPreviewMaxMs);
  PageControls_Send(page, IDC_PREFS_FADE_SPIN, UDM_SETRANGE32, kFadeMinMs, kFadeMaxMs);
  for (int edit : {IDC_PREFS_PREVIEW_EDIT, IDC_PREFS_ENV_FADE_EDIT, IDC_PREFS_FADE_EDIT, IDC_PREFS_OVERLAP_EDIT, IDC_PREFS_STILL_EDIT})
    PageControls_Send(page, edit, EM_LIMITTEXT, kEditingPageEditChars, 0);
  // Time codes get two characters more than the other edits, 12 in all, which still fit the
  // 14-character buffer in EditingPageStoreEdit.
  PageControls_Send(page, IDC_PREFS_CD_GAP_EDIT, EM_LIMITTEXT, kEditingPageEditChars + 2, 0);
}

// Stores an edit's value, held to its range; false when it holds no number.
bool EditingPageStoreEdit(HWND page, PrefsSheetContext* context, WORD id) {
  wchar_t text[kEditingPageEditChars + 4] = {};
  PageControls_GetText(page, id, text, kEditingPageEditChars + 3);
  wchar_t* end = nullptr;
  AppPrefs& w = *context->work;
  if (id == IDC_PREFS_CD_GAP_EDIT) {
    const long frames = CdGapFrames(text);
    // As with the other refusals here, the working copy keeps its last value, so an empty or
    // half-typed edit loses nothing.
    if (frames < 0) return false;
    // The cap is silent: "2:00:00" parses to 9000 frames and 4500 is stored. No lower bound is
    // needed, since the parser refuses negative fields.
    w.disc.trackGapFrames = static_cast<int32_t>(std::min<long>(frames, kCdGapMaxFrames));
    return true;
  }
  if (id == IDC_PREFS_FADE_EDIT || id == IDC_PREFS_ENV_FADE_EDIT) {
    const long ms = std::wcstol(text, &end, 10);
    // Only text that does not begin with a number is refused; "20ms" stores 20.
    if (end == text) return false;
    if (id == IDC_PREFS_FADE_EDIT) w.audioQuickFadeLength = std::clamp<long>(ms, kFadeMinMs, kFadeMaxMs) * kTicksPerMs;
    else w.editing.selectionEnvelopeFadeLength = int64_t(std::clamp<long>(ms, 0, kEnvelopeFadeMaxMs)) * kTicksPerMs;
    return true;
  }
  const double seconds = std::wcstod(text, &end);
  // wcstod also accepts "inf" and "nan", which could not be rounded to a whole number of
  // milliseconds.
  if (end == text || !std::isfinite(seconds)) return false;
  if (id == IDC_PREFS_PREVIEW_EDIT) {
    // "0.05" is 50 ms, which is raised to 100 ms and stored as 1,000,000 ticks.
    w.editing.cursorPreviewLength =
        std::lround(std::clamp(seconds * 1000.0, double(kPreviewMinMs), double(kPreviewMaxMs))) * kTicksPerMs;
    return true;
  }
  // Of the ids EditingPageOnCommand passes in, only the still length and the overlap get this far.
  const bool still = id == IDC_PREFS_STILL_EDIT;
  // Clamped while still a double, so a huge entry cannot overflow the conversion to long. "90"
  // becomes 90000, is cut to 60000 and is stored as 600,000,000 ticks.
  const long ms = std::lround(std::clamp(seconds * 1000.0, 0.0, static_cast<double>(still ? kStillMaxMs : kOverlapMaxMs)));
  (still ? w.defaultEventLength : w.transitions.defaultSize) = ms * kTicksPerMs;
  return true;
}

void OnSpinner(HWND page, PrefsSheetContext* context, HWND spinner) {
  if (!spinner) return;
  const int position = static_cast<int>(SendMessageW(spinner, UDM_GETPOS32, 0, 0));
  AppPrefs& w = *context->work;
  switch (GetDlgCtrlID(spinner)) {
    case IDC_PREFS_FADE_SPIN:
      // In each case, a message that brings no new position ends here. The sheet is then not
      // marked, and a stored length with a fraction of a millisecond is not cut down to whole
      // ones.
      if (position == FadeMs(w)) return;
      w.audioQuickFadeLength = std::clamp(position, kFadeMinMs, kFadeMaxMs) * kTicksPerMs;
      break;
    case IDC_PREFS_OVERLAP_SPIN:
      if (position == OverlapMs(w)) return;
      w.transitions.defaultSize = std::clamp(position, 0, kOverlapMaxMs) * kTicksPerMs;
      break;
    case IDC_PREFS_STILL_SPIN:
      if (position == StillMs(w)) return;
      w.defaultEventLength = int64_t(std::clamp(position, 0, kStillMaxMs)) * kTicksPerMs;
      break;
    case IDC_PREFS_CD_GAP_SPIN:
      if (position == w.disc.trackGapFrames) return;
      w.disc.trackGapFrames = std::clamp(position, 0, kCdGapMaxFrames);
      break;
    case IDC_PREFS_PREVIEW_SPIN:
      if (position == PreviewMs(w)) return;
      w.editing.cursorPreviewLength = int64_t(std::clamp(position, kPreviewMinMs, kPreviewMaxMs)) * kTicksPerMs;
      break;
    case IDC_PREFS_ENV_FADE_SPIN:
      if (position == EnvelopeFadeMs(w)) return;
      w.editing.selectionEnvelopeFadeLength = int64_t(std::clamp(position, 0, kEnvelopeFadeMaxMs)) * kTicksPerMs;
      break;
    default: return;
  }
  // The edit's text and the frame count follow from the new value, so the page is refilled from
  // the working copy instead of updating them one by one.
  EditingPageFillControls(page, context);
  PrefsPage_MarkChanged(page, context);
}

// Copies only the fields this page edits, because the working copy is shared with other pages
// whose pending changes must survive.
void EditingPageResetDefaults(HWND page, PrefsSheetContext* context) {
  AppPrefs& w = *context->work;
  const AppPrefs& d = AppPrefs_Defaults();
  w.loopDefault = d.loopDefault;
  w.render.takeRenderKeepsPitch = d.render.takeRenderKeepsPitch;
  w.audioQuickFadeLength = d.audioQuickFadeLength;
  w.transitions.defaultSize = d.transitions.defaultSize;
  w.transitions.alignment = d.transitions.alignment;
  w.disc.trackGapFrames = d.disc.trackGapFrames;
  w.defaultEventLength = d.defaultEventLength;
  w.editing.loopRegionLink = d.editing.loopRegionLink;
  for (const EditingSwitch& s : kSwitches) w.editing.*s.field = d.editing.*s.field;
  w.editing.shuttleSpeedRow = d.editing.shuttleSpeedRow;
  w.editing.cursorPreviewLength = d.editing.cursorPreviewLength;
  w.editing.selectionEnvelopeFadeLength = d.editing.selectionEnvelopeFadeLength;
  w.editing.selectionEnvelopeFadePlacement = d.editing.selectionEnvelopeFadePlacement;
  // Validation gets the copy by pointer and can adjust it, so it runs before the controls are
  // filled.
  AppPrefs_Validate(&w);
  EditingPageFillControls(page, context);
  PrefsPage_MarkChanged(page, context);
}

void EditingPageOnCommand(HWND page, PrefsSheetContext* context, WORD id, WORD code) {
  if (context->initialising) return;
  AppPrefs& w = *context->work;
  for (const EditingSwitch& s : kSwitches) {
    if (s.box != id) continue;
    w.editing.*s.field = Checked(page, id) ? 1 : 0;
    return PrefsPage_MarkChanged(page, context);
  }
  switch (id) {
    case IDC_PREFS_LOOP_EVENTS:
      // Replaces bit 0 and keeps the rest: 6 becomes 7 when checked, and 7 becomes 6 when cleared.
      w.loopDefault = (w.loopDefault & ~1) | (Checked(page, id) ? 1 : 0);
      return PrefsPage_MarkChanged(page, context);
    case IDC_PREFS_KEEP_PITCH:
      w.render.takeRenderKeepsPitch = Checked(page, id) ? 1 : 0;
      return PrefsPage_MarkChanged(page, context);
    case IDC_PREFS_SHRINK_LOOP:
      // Checked, the loop is the time selection; cleared, it follows the selection while there is one.
      w.editing.loopRegionLink = Checked(page, id) ? kLoopIsSelection : kLoopFollowsSelection;
      return PrefsPage_MarkChanged(page, context);
    case IDC_PREFS_OVERLAP_ALIGN:
    case IDC_PREFS_SHUTTLE_SPEED:
    case IDC_PREFS_ENV_FADE_ALIGN: {
      // Drop-downs also notify about opening, closing and focus; only a new selection is stored.
      if (code != CBN_SELCHANGE) return;
      const int count = id == IDC_PREFS_OVERLAP_ALIGN ? kAlignmentCount : id == IDC_PREFS_SHUTTLE_SPEED ? kShuttleRows : kEnvelopeFadePlacements;
      const int at = Chosen(page, id, count);
      if (at < 0) return;
      // Items 0, 1 and 2 stand for the alignments -1, 0 and 1.
      if (id == IDC_PREFS_OVERLAP_ALIGN) w.transitions.alignment = at - 1;
      else if (id == IDC_PREFS_SHUTTLE_SPEED) w.editing.shuttleSpeedRow = at;
      else w.editing.selectionEnvelopeFadePlacement = at;
      return PrefsPage_MarkChanged(page, context);
    }
    case IDC_PREFS_DEFAULTS: return EditingPageResetDefaults(page, context);
    case IDC_PREFS_FADE_EDIT:
    case IDC_PREFS_OVERLAP_EDIT:
    case IDC_PREFS_CD_GAP_EDIT:
    case IDC_PREFS_STILL_EDIT:
    case IDC_PREFS_PREVIEW_EDIT:
    case IDC_PREFS_ENV_FADE_EDIT:
      // Each change is stored but the text is left alone, so the user can type on undisturbed:
      // "9999" in the quick fade edit stores 2000 at once, and the edit shows 2000 only when it
      // loses the focus. Unreadable text is replaced at that point by the last value kept.
      if (code == EN_CHANGE && EditingPageStoreEdit(page, context, id)) PrefsPage_MarkChanged(page, context);
      if (code == EN_KILLFOCUS) EditingPageFillControls(page, context);  // shows what was kept, in its format
      return;
  }
}

}  // namespace

INT_PTR CALLBACK EditingPage_Proc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    PrefsSheetContext* context = PrefsPage_InitCommon(page, reinterpret_cast<const PROPSHEETPAGEW*>(lParam));
    if (!context) return TRUE;
    // The ranges must be set before the fill, because a spinner holds the position it is given to
    // its current range.
    InitControls(page);
    EditingPageFillControls(page, context);
    context->filledAtInit = page;
    return TRUE;
  }
  PrefsSheetContext* context = PrefsPage_Context(page);
  if (!context) return FALSE;
  switch (message) {
    // No apply routine is passed, since everything the page edits is in context->work.
    case WM_NOTIFY: return PrefsPage_OnSheetNotify(page, context, lParam, &EditingPageFillControls);
    case WM_COMMAND: EditingPageOnCommand(page, context, LOWORD(wParam), HIWORD(wParam)); return TRUE;
    // lParam is the spinner's handle; it is null for a window's own scroll bar, which OnSpinner
    // ignores.
    case WM_VSCROLL: OnSpinner(page, context, reinterpret_cast<HWND>(lParam)); return TRUE;
  }
  return FALSE;
}
