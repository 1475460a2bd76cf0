/*
 * Runs a Preferences page for audio settings on the sheet's working copy, context->work. Fill
 * shows the copy in the controls; AudioPageOnCommand and the spin's notification write edits back
 * and mark them through AudioPageStored. Changes to the metronome clicks carry a second mark,
 * metronomeClicksChanged, so that the page can show afterwards what the metronome kept.
 * AudioPageApply commits the copy when the sheet applies. Code that writes to the controls sets
 * context->initialising around it where the resulting notifications would look like user input.
 */
#include "prefs/pages/audiopage.h"

#include <commctrl.h>

#include <cmath>
#include <cwchar>

#include "framework/appprefs.h"
#include "prefs/pages/pagecontrols.h"
#include "prefs/pages/pagevalues.h"
#include "prefs/pages/prefsids.h"
#include "prefs/pages/prefspage.h"
#include "prefs/validate/appprefsvalidate.h"

namespace {

// Tenths of a dB, so -12.0 dB; the upper end is 0.
constexpr int kPeakLowestTenths = -120;
// Rows of the waveform box; their texts have consecutive string ids starting at
// IDS_AUDIO_WAVEFORMS_NONE.
constexpr int kWaveformChoices = 3;
constexpr int kPathChars = 260;

// The check boxes and the fields they switch.
struct Switch {
  int id;
  // A function and not a member pointer, because some flags lie in the nested engine settings,
  // which an AppPrefs member pointer cannot reach.
  int32_t* (*field)(AppPrefs&);
};
const Switch kSwitches[] = {
    {IDC_AUDIO_PROJECT_TEMPO, [](AppPrefs& w) { return &w.importAtProjectTempo; }},
    {IDC_AUDIO_BROADCAST_WAVE, [](AppPrefs& w) { return &w.recordBroadcastWave; }},
    {IDC_AUDIO_PREFADER_MUTE, [](AppPrefs& w) { return &w.engine.preFaderSendsListenToMute; }},
    {IDC_AUDIO_LEGACY_SEND_GAIN, [](AppPrefs& w) { return &w.engine.legacyTrackSendGain; }},
};

// The metronome's two click files: their edits, browse buttons and labels,
// and the title of the file dialog that chooses each.
struct ClickFile {
  int edit, browse, label;
  UINT title;
  // Gives the path buffer inside the settings, which BrowseClick has the file dialog fill in
  // place, up to kPathChars.
  wchar_t* (*field)(AppPrefs&);
};
const ClickFile kClickFiles[] = {
    {IDC_AUDIO_NORMAL_TICK, IDC_AUDIO_NORMAL_TICK_BROWSE, IDC_AUDIO_NORMAL_TICK_LABEL, IDS_AUDIO_NORMAL_TICK_TITLE,
     [](AppPrefs& w) { return w.metronomeClicks.tickFile; }},
    {IDC_AUDIO_ACCENT_TICK, IDC_AUDIO_ACCENT_TICK_BROWSE, IDC_AUDIO_ACCENT_TICK_LABEL, IDS_AUDIO_ACCENT_TICK_TITLE,
     [](AppPrefs& w) { return w.metronomeClicks.accentFile; }},
};

// The click files can be chosen only with custom sounds.
void ShowClicks(HWND page, AppPrefs& w) {
  const bool custom = w.metronomeClicks.useDefaultTicks == 0;
  CheckRadioButton(page, IDC_AUDIO_TICKS_DEFAULT, IDC_AUDIO_TICKS_CUSTOM,
                   custom ? IDC_AUDIO_TICKS_CUSTOM : IDC_AUDIO_TICKS_DEFAULT);
  for (const ClickFile& f : kClickFiles) {
    // The paths are shown with the built-in sounds too, only disabled, so a custom choice is still
    // there on switching back.
    PageControls_SetText(page, f.edit, f.field(w));
    for (int id : {f.edit, f.browse, f.label}) PageControls_Enable(page, id, custom);
  }
}

// Edit and spin are set from the same tenths so that they agree: a gain of 0.5 is about -6.0 dB,
// which is -60.
void ShowPeak(HWND page, const AppPrefs& w) {
  const int tenths = PageValues_GainToTenthsDb(w.normalizePeakLevel);
  PageControls_SetFixed(page, IDC_AUDIO_PEAK_EDIT, tenths, 1);
  PageControls_Send(page, IDC_AUDIO_PEAK_SPIN, UDM_SETPOS32, 0, tenths);
}

void Fill(HWND page, PrefsSheetContext* context) {
  AppPrefs& w = *context->work;
  // Setting an edit's text raises EN_CHANGE, which would otherwise come back through TakePeak as
  // if typed.
  context->initialising = 1;
  ShowPeak(page, w);
  PageControls_Send(page, IDC_AUDIO_WAVEFORMS, CB_SETCURSEL, w.recordWaveformDisplay, 0);
  for (const Switch& s : kSwitches) PageControls_SetCheck(page, s.id, *s.field(w) ? BST_CHECKED : BST_UNCHECKED);
  PageControls_SetText(page, IDC_AUDIO_EDITOR, w.startup.soundEditor);
  ShowClicks(page, w);
  context->initialising = 0;
}

// Sets the page's own mark, which AudioPageApply tests, besides the one shared by the sheet's
// pages.
void AudioPageStored(HWND page, PrefsSheetContext* context) {
  context->audioChanged = 1;
  PrefsPage_MarkChanged(page, context);
}

// A typed peak level: a number of dB taken to tenths, held to -12.0 to 0.
void TakePeak(HWND page, PrefsSheetContext* context, bool rewrite) {
  wchar_t text[32] = {};
  PageControls_GetText(page, IDC_AUDIO_PEAK_EDIT, text, 32);
  wchar_t* end = nullptr;
  const double db = std::wcstod(text, &end);
  AppPrefs& w = *context->work;
  // Text without a leading number leaves end at its start and is ignored, as are "inf" and "nan".
  // Text after the number does no harm: "-6 dB" is read as -6.
  if (end != text && std::isfinite(db)) {
    const double gain = PageValues_TypedDbToGain(db);
    // Compared in tenths, as shown, so passing through the field does not mark a change or round a
    // finer stored gain: with -6.02 dB stored and shown as -6.0, typing -6.0 changes nothing.
    if (PageValues_GainToTenthsDb(gain) != PageValues_GainToTenthsDb(w.normalizePeakLevel)) {
      w.normalizePeakLevel = gain;
      AudioPageStored(page, context);
    }
  }
  // Done on leaving the field, not while typing, where it would overwrite half-typed text.
  // Unusable input is replaced by the stored level.
  if (rewrite) {
    context->initialising = 1;
    ShowPeak(page, w);
    context->initialising = 0;
  }
}

// A step that would leave the range is dropped, not shortened: from -118 a delta of -5 gives -123
// and nothing changes, while -1 gives -119, stored as -11.9 dB.
void OnPeakStep(HWND page, PrefsSheetContext* context, int delta) {
  AppPrefs& w = *context->work;
  const int tenths = PageValues_GainToTenthsDb(w.normalizePeakLevel) + delta;
  if (tenths < kPeakLowestTenths || tenths > 0) return;
  w.normalizePeakLevel = PageValues_TypedDbToGain(tenths / 10.0);
  context->initialising = 1;
  ShowPeak(page, w);
  context->initialising = 0;
  AudioPageStored(page, context);
}

void BrowseEditor(HWND page, PrefsSheetContext* context) {
  wchar_t* path = context->work->startup.soundEditor;
  // The dialog works directly on the buffer in the working copy; a false result ends here with
  // nothing marked.
  if (!PageControls_ChooseFile(page, IDS_AUDIO_EDITOR_TITLE, IDS_AUDIO_EDITOR_FILTER, path, kPathChars)) return;
  PageControls_SetText(page, IDC_AUDIO_EDITOR, path);
  AudioPageStored(page, context);
}

void ClicksStored(HWND page, PrefsSheetContext* context) {
  context->metronomeClicksChanged = 1;
  AudioPageStored(page, context);
}

void BrowseClick(HWND page, PrefsSheetContext* context, const ClickFile& file) {
  wchar_t* path = file.field(*context->work);
  if (!PageControls_ChooseFile(page, file.title, IDS_AUDIO_TICK_FILTER, path, kPathChars)) return;
  PageControls_SetText(page, file.edit, path);
  ClicksStored(page, context);
}

void ChooseDefaultTicks(HWND page, PrefsSheetContext* context, int32_t useDefault) {
  AppPrefs& w = *context->work;
  // Clicking the choice already in force marks nothing, so the clicks do not count as changed.
  if (w.metronomeClicks.useDefaultTicks == useDefault) return;
  w.metronomeClicks.useDefaultTicks = useDefault;
  context->initialising = 1;
  ShowClicks(page, w);
  context->initialising = 0;
  ClicksStored(page, context);
}

void AudioPageResetDefaults(HWND page, PrefsSheetContext* context) {
  AppPrefs& w = *context->work;
  const AppPrefs& d = AppPrefs_Defaults();
  w.recordWaveformDisplay = d.recordWaveformDisplay;
  lstrcpynW(w.recordPath, d.recordPath, kPathChars);
  lstrcpynW(w.startup.soundEditor, d.startup.soundEditor, kPathChars);
  w.normalizePeakLevel = d.normalizePeakLevel;
  w.importAtProjectTempo = d.importAtProjectTempo;
  w.engine.preFaderSendsListenToMute = d.engine.preFaderSendsListenToMute;
  w.engine.legacyTrackSendGain = d.engine.legacyTrackSendGain;
  // Compared before the next line overwrites the old choice. The custom paths are not reset, so
  // the choice alone decides whether the clicks changed.
  if (w.metronomeClicks.useDefaultTicks != d.metronomeClicks.useDefaultTicks) context->metronomeClicksChanged = 1;
  w.metronomeClicks.useDefaultTicks = d.metronomeClicks.useDefaultTicks;
  // Before Fill, so that the controls show the values as validation leaves them.
  AppPrefs_Validate(&w);
  Fill(page, context);
  AudioPageStored(page, context);
}

void AudioPageOnCommand(HWND page, PrefsSheetContext* context, WORD id, WORD code) {
  if (context->initialising) return;
  AppPrefs& w = *context->work;
  for (const Switch& s : kSwitches)
    if (id == s.id) {
      *s.field(w) = PageControls_IsChecked(page, id) == BST_CHECKED ? 1 : 0;
      return AudioPageStored(page, context);
    }
  for (const ClickFile& f : kClickFiles)
    if (id == f.browse) return BrowseClick(page, context, f);
  switch (id) {
    case IDC_AUDIO_WAVEFORMS: {
      if (code != CBN_SELCHANGE) return;
      const LRESULT at = PageControls_Send(page, id, CB_GETCURSEL, 0, 0);
      // CB_GETCURSEL gives -1 with nothing selected; the valid rows are 0 to 2.
      if (at < 0 || at >= kWaveformChoices) return;
      w.recordWaveformDisplay = static_cast<int32_t>(at);
      return AudioPageStored(page, context);
    }
    case IDC_AUDIO_PEAK_EDIT:
      // Each keystroke stores the level so that Apply sees it even with the focus still in the
      // field; losing the focus also rewrites the text.
      if (code == EN_CHANGE || code == EN_KILLFOCUS) TakePeak(page, context, code == EN_KILLFOCUS);
      return;
    case IDC_AUDIO_EDITOR_BROWSE: return BrowseEditor(page, context);
    case IDC_AUDIO_TICKS_DEFAULT:
    case IDC_AUDIO_TICKS_CUSTOM:
      if (code == BN_CLICKED && PageControls_IsChecked(page, id) == BST_CHECKED)
        ChooseDefaultTicks(page, context, id == IDC_AUDIO_TICKS_DEFAULT ? 1 : 0);
      return;
    case IDC_AUDIO_DEFAULTS: return AudioPageResetDefaults(page, context);
  }
}

// The commit had the metronome load the chosen sounds; a file that gives no
// click lost its path there (both failing: the built-in sounds), and the
// page shows what the metronome kept.
void ShowKeptClicks(HWND page, PrefsSheetContext* context) {
  context->metronomeClicksChanged = 0;
  if (!context->live) return;
  // The working copy takes the kept clicks too, or a later commit would hand over the dropped path
  // again.
  context->work->metronomeClicks = context->live->metronomeClicks;
  context->initialising = 1;
  ShowClicks(page, *context->work);
  context->initialising = 0;
}

// Commits on the page's own mark, once an opening (not again after another page's commit).
void AudioPageApply(HWND page, PrefsSheetContext* context) {
  // The first Apply with audio changes commits here and sets applied. A later edit in the same
  // opening finds applied set and goes through PrefsPage_Commit.
  if (context->audioChanged && !context->applied) {
    AppPrefs_Validate(context->work);
    if (context->commit) context->commit(context->work, context->live);
    context->applied = 1;
    context->changed = 0;
  } else {
    PrefsPage_Commit(context);
  }
  context->audioChanged = 0;
  // Waits for a commit to have happened, since before it the live settings still hold the old
  // clicks and copying them would undo the user's choice.
  if (context->metronomeClicksChanged && context->applied) ShowKeptClicks(page, context);
}

}  // namespace

INT_PTR CALLBACK AudioPage_Proc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    PrefsSheetContext* context = PrefsPage_InitCommon(page, reinterpret_cast<const PROPSHEETPAGEW*>(lParam));
    // The rows must exist before Fill selects one of them.
    for (int i = 0; i < kWaveformChoices; ++i) {
      wchar_t text[64];
      PageControls_LoadText(IDS_AUDIO_WAVEFORMS_NONE + i, text, 64);
      PageControls_Send(page, IDC_AUDIO_WAVEFORMS, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
    // Also before Fill: an up-down control holds a position to its range, so a negative level set
    // earlier would be lost.
    PageControls_Send(page, IDC_AUDIO_PEAK_SPIN, UDM_SETRANGE32, kPeakLowestTenths, 0);
    if (context) Fill(page, context);
    return TRUE;
  }
  PrefsSheetContext* context = PrefsPage_Context(page);
  if (!context) return FALSE;
  switch (message) {
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header->code == UDN_DELTAPOS && header->idFrom == IDC_AUDIO_PEAK_SPIN) {
        OnPeakStep(page, context, reinterpret_cast<const NMUPDOWN*>(lParam)->iDelta);
        // A nonzero result stops the control from making the step itself. OnPeakStep has already
        // set the new position, and a refused step must not move it.
        SetWindowLongPtrW(page, DWLP_MSGRESULT, TRUE);
        return TRUE;
      }
      return PrefsPage_OnSheetNotify(page, context, lParam, nullptr, &AudioPageApply);
    }
    case WM_COMMAND: AudioPageOnCommand(page, context, LOWORD(wParam), HIWORD(wParam)); return TRUE;
  }
  return FALSE;
}
