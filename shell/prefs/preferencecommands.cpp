/*
 * Carries out the menu commands that change preferences and answers which of them are on. Two
 * tables do most of the work: one ties a command id to a 32-bit field of g_appPrefs, the other to
 * a grid spacing, and both the commands and the menu queries look ids up there. Changes go
 * straight into the live g_appPrefs; PreferenceCommand_ShowPage is the one handler here that calls
 * AppPrefs_Save. The last few handlers act on the current project or the program's flags instead.
 */
#include "shell/prefs/preferencecommands.h"

#include <cstring>
#include <memory>
#include <new>

#include "audio/transportsync.h"
#include "framework/appprefs.h"
#include "framework/preferencesdialog.h"
#include "kernel/text/qzerrortext.h"
#include "kernel/vocabulary/results.h"
#include "model/core/cdlayout.h"
#include "model/core/project.h"
#include "kernel/vocabulary/commandids.h"
#include "model/core/projectaccessors.h"
#include "model/mixer/metronome.h"
#include "model/services/timelineview.h"
#include "shell/app/appservices.h"
#include "shell/dispatch/commandhandlers.h"
#include "shell/app/programstate.h"
#include "shell/app/refresh.h"
#include "shell/app/framecontext.h"
#include "shell/prefs/prefsstore.h"
#include "preview/trimmer/trimmerpane.h"
#include "skins/skincolours.h"
#include "timeline/view/layout/trackviewpaint.h"

namespace {

constexpr uint32_t kMulticamEditingRefresh = 0x18000;

// One on/off preference: its command, a function giving the address of its field, and whether a
// flip must redraw the timeline.
struct FlipRow {
  UINT id;
  int32_t* (*field)();
  bool repaintTimeline;
};

// A lambda without captures converts to a plain function pointer, which is what FlipRow holds. The
// member has to be an int32_t, or the row does not compile.
#define PREF(member) []() -> int32_t* { return &g_appPrefs.member; }

const FlipRow kFlips[] = {
    {CMD_OPTIONS_AUTO_CROSSFADE, PREF(autoCrossfade), false},
    {CMD_OPTIONS_LOCK_ENVELOPES_TO_EVENTS, PREF(editing.lockEnvelopesToEvents), false},
    {CMD_OPTIONS_IGNORE_EVENT_GROUPING, PREF(editing.ignoreEventGrouping), true},
    {CMD_OPTIONS_SLIP_ALL_TAKES, PREF(editing.slipAllTakes), false},
    {CMD_OPTIONS_QUICKFADE_AUDIO_EDITS, PREF(audioQuickFadeOn), false},
    {CMD_OPTIONS_DO_AUTO_RIPPLE, PREF(editing.autoRipple), false},
    {CMD_OPTIONS_QUANTIZE_TO_FRAMES, PREF(editing.quantizeToFrames), true},
    {CMD_OPTIONS_ENABLE_SNAPPING, PREF(editing.enableSnapping), true},
    {CMD_OPTIONS_SNAP_TO_GRID, PREF(editing.snapToGrid), true},
    {CMD_OPTIONS_SNAP_TO_MARKERS, PREF(editing.snapToMarkers), true},
    {CMD_OPTIONS_SNAP_TO_ALL_EVENTS, PREF(editing.snapToAllEvents), false},
    {CMD_VIEW_AUDIO_BUS_TRACKS, PREF(editing.showAudioBusTracks), true},
    {CMD_VIEW_VIDEO_BUS_TRACK, PREF(editing.showVideoBusTrack), true},
    {CMD_VIEW_SHOW_VIDEO_EVENT_EDGE_FRAMES_DURING_EDITS, PREF(editing.showEdgeFramesInEdits), false},
    {CMD_VIEW_EVENT_MEDIA_MARKERS, PREF(editing.showEventMediaMarkers), true},
    {CMD_VIEW_MEDIA_MARKER_LABELS, PREF(editing.showMediaMarkerLabels), true},
    {CMD_VIEW_SHOW_ENVELOPES, PREF(editing.showEnvelopes), true},
    {CMD_VIEW_SHOW_ACTIVE_TAKE_INFORMATION, PREF(editing.showActiveTakeInfo), true},
    {CMD_VIEW_SHOW_WAVEFORMS_IN_EVENTS, PREF(editing.showWaveforms), true},
    {CMD_VIEW_SHOW_EVENT_BUTTONS, PREF(editing.showEventButtons), true},
    {CMD_VIEW_SHOW_FADE_LENGTHS, PREF(editing.showFadeLengths), true},
    {CMD_OPTIONS_MULTICAM_SHOW_TAKE_NAMES, PREF(editing.multicamShowTakeNames), true},
    {CMD_OPTIONS_MULTICAM_SHOW_TAKE_NUMBERS, PREF(editing.multicamShowTakeNumbers), true},
    {CMD_OPTIONS_MULTICAM_AUDIO_WITH_VIDEO, PREF(editing.multicamAudioWithVideo), false},
    {CMD_OPTIONS_EXTERNAL_MONITOR_FULL_FRAME, PREF(editing.externalMonitorFullFrame), false},
};

#undef PREF

struct GridRow {
  UINT id;
  int64_t value;
};

// Grid lengths count 100-ns units: 10,000 make a millisecond, 10,000,000 a second and 600,000,000
// a minute.
constexpr int64_t kMillisecond = 10000;
constexpr int64_t kSecond = 10000000;
constexpr int64_t kMinute = 600000000;

// Zero and negative values are codes, not lengths. A triplet grid is its note's code less one:
// eighth notes are -8 and their triplets -9.
const GridRow kGrid[] = {
    {CMD_OPTIONS_SNAP_TO_MILLISECONDS, kMillisecond}, {CMD_OPTIONS_SNAP_TO_SECONDS, kSecond}, {CMD_OPTIONS_SNAP_TO_MINUTES, kMinute}, {CMD_OPTIONS_SNAP_TO_UNNAMED_1, 1}, {CMD_OPTIONS_SNAP_TO_UNNAMED_2, 1}, {CMD_OPTIONS_SNAP_TO_UNNAMED_3, 1},
    {CMD_OPTIONS_SNAP_TO_RULER_MARKS, 0},            {CMD_OPTIONS_SNAP_TO_FRAMES, -1},      {CMD_OPTIONS_SNAP_TO_MEASURES, -2},      {CMD_OPTIONS_SNAP_TO_QUARTER_NOTES, -4}, {CMD_OPTIONS_SNAP_TO_QUARTER_NOTE_TRIPLETS, -5}, {CMD_OPTIONS_SNAP_TO_8TH_NOTES, -8},
    {CMD_OPTIONS_SNAP_TO_8TH_NOTE_TRIPLETS, -9},           {CMD_OPTIONS_SNAP_TO_16TH_NOTES, -16},     {CMD_OPTIONS_SNAP_TO_16TH_NOTE_TRIPLETS, -17},     {CMD_OPTIONS_SNAP_TO_32ND_NOTES, -32}, {CMD_OPTIONS_SNAP_TO_32ND_NOTE_TRIPLETS, -33},
};

const FlipRow* FindFlip(UINT id) {
  for (const FlipRow& row : kFlips) {
    if (row.id == id) return &row;
  }
  return nullptr;
}

void RepaintTimeline() {
  // Does nothing while there is no timeline window. The call only marks the window for painting,
  // so several in a row end in one repaint, and FALSE leaves the background unerased.
  if (Timeline_MainWindow && IsWindow(Timeline_MainWindow)) InvalidateRect(Timeline_MainWindow, nullptr, FALSE);
}

}  // namespace

BOOL PreferenceCommands_GetCheck(UINT id, BOOL* checked) {
  // The metronome has no row in kFlips because PreferenceCommand_Metronome switches it through the
  // mixer, so its state is answered separately.
  if (id == CMD_OPTIONS_METRONOME) {
    if (checked) *checked = g_appPrefs.metronomeActive != 0;
    return TRUE;
  }
  const FlipRow* row = FindFlip(id);
  if (!row) return FALSE;
  // A null pointer is accepted; the return value alone then tells whether the id is a flip
  // command.
  if (checked) *checked = *row->field() != 0;
  return TRUE;
}

// Success is told by the return value and not by the number, since 0 is itself a valid grid.
BOOL PreferenceCommands_GridValue(UINT id, int64_t* value) {
  for (const GridRow& row : kGrid) {
    if (row.id != id) continue;
    if (value) *value = row.value;
    return TRUE;
  }
  return FALSE;
}

// The first matching row wins. Three rows hold the value 1, so a stored spacing of 1 reads back as
// CMD_OPTIONS_SNAP_TO_UNNAMED_1 whichever of the three set it.
UINT PreferenceCommands_CurrentGridCommand() {
  for (const GridRow& row : kGrid) {
    if (row.value == g_appPrefs.editing.gridSpacing) return row.id;
  }
  return 0;
}

HRESULT PreferenceCommand_Flip(CommandCall* call) {
  const FlipRow* row = FindFlip(call->id);
  if (!row) return E_INVALIDARG;
  // Any nonzero value counts as on, as it does in PreferenceCommands_GetCheck: 0 becomes 1, and 1
  // or 5 becomes 0.
  int32_t* field = row->field();
  *field = *field ? 0 : 1;
  // Show Envelopes shows or hides the events' envelopes with the tracks'.
  if (call->id == CMD_VIEW_SHOW_ENVELOPES) g_appPrefs.editing.showEventEnvelopes = *field;
  if (row->repaintTimeline) RepaintTimeline();
  // The trimmer draws its media's markers over its rows while snapping to markers.
  if (call->id == CMD_OPTIONS_SNAP_TO_MARKERS)
    if (TrimmerPane* trimmer = Trimmer_GetPane(); trimmer && trimmer->ctx) TrackView_Invalidate(trimmer->ctx, 0);
  return S_OK;
}

HRESULT PreferenceCommand_SetGrid(CommandCall* call) {
  int64_t value = 0;
  // An id without a grid row returns here, before the stored spacing is touched.
  if (!PreferenceCommands_GridValue(call->id, &value)) return E_INVALIDARG;
  g_appPrefs.editing.gridSpacing = value;
  RepaintTimeline();
  return S_OK;
}

HRESULT PreferenceCommand_BypassAudioFx(CommandCall*) { return App_ToggleAudioFxBypass(); }

HRESULT PreferenceCommand_Metronome(CommandCall*) { return Mixer_SetMetronomeActive(g_appPrefs.metronomeActive ? FALSE : TRUE); }

HRESULT PreferenceCommand_ShowPreferences(CommandCall* call) {
  // Both the call and its frame may be null; the dialog is then owned by the program's frame
  // window.
  return PreferenceCommand_ShowPage(call && call->frame ? call->frame->frame : Frame_GetWindow(), kPrefsPageGeneral);
}

HRESULT PreferenceCommand_ShowPage(HWND owner, int pageKey) {
  // The dialog works on the live globals, so copies are taken first and compared afterwards to
  // decide what to save and apply. The block's copy is made on the heap, and if that fails the
  // dialog does not open.
  std::unique_ptr<AppPrefs> before(new (std::nothrow) AppPrefs(g_appPrefs));
  if (!before) return E_OUTOFMEMORY;
  const SkinColourPrefs skinBefore = g_skinColourPrefs;
  const UIColorEnvelopePart standardBefore = g_standardColours.envelope, customBefore = g_customColours.envelope;
  const HRESULT shown = Preferences_ShowDialog(owner, &g_appPrefs, pageKey);
  // Only a failure leaves early. Any success code, S_OK or not, goes on to the comparisons below,
  // so changes already made live are saved.
  if (FAILED(shown)) return shown;
  // What OK or Apply made live is kept at once, not only when the program
  // ends: the block with the colour sets, and the scheme's switch and icon levels.
  const bool newColours = memcmp(&standardBefore, &g_standardColours.envelope, sizeof(UIColorEnvelopePart)) != 0 ||
                          memcmp(&customBefore, &g_customColours.envelope, sizeof(UIColorEnvelopePart)) != 0;
  // AppPrefs_Save also writes the colour sets, which lie outside the block, so a changed envelope
  // colour is enough to call it.
  if (newColours || memcmp(before.get(), &g_appPrefs, sizeof(AppPrefs)) != 0) AppPrefs_Save(&g_appPrefs);
  // The scheme settings are not part of the block and have their own save.
  if (memcmp(&skinBefore, &g_skinColourPrefs, sizeof(SkinColourPrefs)) != 0) {
    SkinColourPrefs_Save(g_appState.applicationKey, g_skinColourPrefs);
  }
  // The sync outputs take a changed port or setting at once.
  if (memcmp(&before->midiSync, &g_appPrefs.midiSync, sizeof(AppMidiSyncPrefs)) != 0) {
    TransportClient_ApplySyncSettings();
  }
  // 1 is S_FALSE: a success code other than S_OK is passed on as that.
  return shown == S_OK ? S_OK : 1;
}

HRESULT PreferenceCommand_Multicam(CommandCall*) {
  QZPROJECT* project = App_CurrentProject;
  // The multicam state belongs to the project, so without one there is nothing to switch and the
  // result is S_FALSE.
  if (!project) return 1;
  Project_SetMulticamEditing(project, !Project_IsMulticamEditing(project));
  RefreshFlags_Or(REFRESH_WORD_UI, kMulticamEditingRefresh);
  RepaintTimeline();
  return S_OK;
}

HRESULT PreferenceCommand_DebugAllocFailures(CommandCall*) {
  App_SetFlag(APPF_FORCE_ALLOC_FAILURES, !App_HasFlag(APPF_FORCE_ALLOC_FAILURES));
  return S_OK;
}

HRESULT PreferenceCommand_ValidateDiscAtOnceMarkers(CommandCall*) {
  QZPROJECT* project = App_CurrentProject;
  if (!project || !project->cdTracks) return 1;
  // With Shift the entries go onto their sectors first.
  if (GetKeyState(VK_SHIFT) < 0) CdLayout_CheckSectorAlignment(project->cdTracks, true, false);
  // The details are started before the checking pass that fills them. That pass runs after the
  // optional alignment, so it judges the entries as they stand then.
  QzErrorHandler_DetailsInit();
  const bool aligned = CdLayout_CheckSectorAlignment(project->cdTracks, false, true);
  RepaintTimeline();
  // The entries off their sectors are the lines of the error box.
  return aligned ? S_OK : QZ_E_CDNOTALIGNED;
}
