#include "shell/prefs/preferencecommands.h"

#include "framework/appprefs.h"
#include "model/core/projectaccessors.h"
#include "model/services/timelineview.h"
#include "shell/app/appservices.h"
#include "shell/commandhandlers.h"
#include "shell/commandids.h"
#include "shell/app/programstate.h"
#include "shell/app/refresh.h"

namespace {

constexpr uint32_t kMulticamEditingRefresh = 0x18000;

struct FlipRow {
  UINT id;
  int32_t* (*field)();
  bool repaintTimeline;
};

#define PREF(member) []() -> int32_t* { return &g_appPrefs.member; }

const FlipRow kFlips[] = {
    {32174, PREF(autoCrossfade), false},
    {32176, PREF(editing.lockEnvelopesToEvents), false},
    {32177, PREF(editing.ignoreEventGrouping), true},
    {32199, PREF(editing.slipAllTakes), false},
    {32315, PREF(audioQuickFadeOn), false},
    {32550, PREF(editing.autoRipple), false},
    {32305, PREF(editing.quantizeToFrames), true},
    {32309, PREF(editing.enableSnapping), true},
    {32310, PREF(editing.snapToGrid), true},
    {32311, PREF(editing.snapToMarkers), true},
    {32312, PREF(editing.snapToAllEvents), false},
    {33007, PREF(editing.showAudioBusTracks), true},
    {33040, PREF(editing.showVideoBusTrack), true},
    {33038, PREF(editing.showEdgeFramesInEdits), false},
    {33039, PREF(editing.showEventMediaMarkers), true},
    {33044, PREF(editing.showMediaMarkerLabels), true},
    {33087, PREF(editing.showEnvelopes), true},
    {33089, PREF(editing.showActiveTakeInfo), true},
    {33090, PREF(editing.showWaveforms), true},
    {33091, PREF(editing.showEventButtons), true},
    {33092, PREF(editing.showFadeLengths), true},
    {33209, PREF(editing.multicamShowTakeNames), true},
    {33210, PREF(editing.multicamShowTakeNumbers), true},
    {33211, PREF(editing.multicamAudioWithVideo), false},
    {33243, PREF(editing.externalMonitorFullFrame), false},
};

#undef PREF

struct GridRow {
  UINT id;
  int64_t value;
};

constexpr int64_t kMillisecond = 10000;
constexpr int64_t kSecond = 10000000;
constexpr int64_t kMinute = 600000000;

const GridRow kGrid[] = {
    {32280, kMillisecond}, {32281, kSecond}, {32282, kMinute}, {32283, 1}, {32284, 1}, {32285, 1},
    {32286, 0},            {32287, -1},      {32288, -2},      {32289, -4}, {32290, -5}, {32291, -8},
    {32292, -9},           {32293, -16},     {32294, -17},     {32295, -32}, {32296, -33},
};

const FlipRow* FindFlip(UINT id) {
  for (const FlipRow& row : kFlips) {
    if (row.id == id) return &row;
  }
  return nullptr;
}

void RepaintTimeline() {
  if (Timeline_MainWindow && IsWindow(Timeline_MainWindow)) InvalidateRect(Timeline_MainWindow, nullptr, FALSE);
}

}  // namespace

BOOL PreferenceCommands_GetCheck(UINT id, BOOL* checked) {
  const FlipRow* row = FindFlip(id);
  if (!row) return FALSE;
  if (checked) *checked = *row->field() != 0;
  return TRUE;
}

BOOL PreferenceCommands_GridValue(UINT id, int64_t* value) {
  for (const GridRow& row : kGrid) {
    if (row.id != id) continue;
    if (value) *value = row.value;
    return TRUE;
  }
  return FALSE;
}

UINT PreferenceCommands_CurrentGridCommand() {
  for (const GridRow& row : kGrid) {
    if (row.value == g_appPrefs.editing.gridSpacing) return row.id;
  }
  return 0;
}

HRESULT PreferenceCommand_Flip(CommandCall* call) {
  const FlipRow* row = FindFlip(call->id);
  if (!row) return E_INVALIDARG;
  int32_t* field = row->field();
  *field = *field ? 0 : 1;
  if (row->repaintTimeline) RepaintTimeline();
  return S_OK;
}

HRESULT PreferenceCommand_SetGrid(CommandCall* call) {
  int64_t value = 0;
  if (!PreferenceCommands_GridValue(call->id, &value)) return E_INVALIDARG;
  g_appPrefs.editing.gridSpacing = value;
  RepaintTimeline();
  return S_OK;
}

HRESULT PreferenceCommand_BypassAudioFx(CommandCall*) { return App_ToggleAudioFxBypass(); }

HRESULT PreferenceCommand_Multicam(CommandCall*) {
  QZPROJECT* project = App_CurrentProject;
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
