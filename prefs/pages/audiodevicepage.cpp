/*
 * Runs a Preferences page that edits a working copy of the settings, context->work, and passes
 * them to the engine when the sheet applies. FillAll loads the model box from a COM enumeration,
 * then lists the selected model's ports and shows the buffering and latency values. Combo rows
 * carry raw pointers to models and port records held in file-level lists, so a list and its boxes
 * have to be rebuilt together. OnCommand and OnScroll write the working copy and set marks
 * (devicesMark, audioChangeMask, latencyMark) that tell Apply what to hand on. WM_DESTROY frees
 * the lists.
 */
#include "prefs/pages/audiodevicepage.h"

#include <commctrl.h>

#include <vector>

#include "audio/hostmixeractivate.h"
#include "audio/hostmixerdevices.h"
#include "audio/hostmixerlive.h"
#include "framework/appprefs.h"
#include "kernel/base/qzservice.h"
#include "model/mixer/audioproperties.h"
#include "prefs/pages/midipage.h"
#include "prefs/pages/pagecontrols.h"
#include "prefs/pages/pagevalues.h"
#include "prefs/pages/prefsids.h"
#include "prefs/pages/prefspage.h"
#include "prefs/validate/appprefsvalidate.h"

namespace {

// Engine times are in units of 100 ns: 10000 to a millisecond, 100000 to a hundredth of a second,
// which is the step of both buffering bars.
constexpr int64_t kAudioDevicePageTicksPerMs = 10000;
constexpr int64_t kTicksPerHundredth = 100000;
// In milliseconds, while the trackbar runs in hundredths of a second: 10 to 1000 becomes positions
// 1 to 100.
constexpr int kBufferMinMs = 10, kBufferMaxMs = 1000;
constexpr int kTrackMin = 1, kTrackMax = 200;  // hundredths of a second
constexpr int64_t kOffsetSpan = 10000000;      // +-1 s
constexpr int32_t kFallbackRate = 48000;
// Models whose playback ports are fixed to their speakers, and the one whose
// buffering the driver sets.
constexpr int32_t kKindDriverBuffered = 3;
constexpr int32_t kKindSpeakerPortsA = 11, kKindSpeakerPortsB = 12;
// Speaker bits, compared whole with a port's channelMask: a port with more or fewer bits than its
// box asks for is no match.
constexpr uint32_t kMaskFront = 3, kMaskRear = 48, kMaskCentreLfe = 12;
// Room for the recording label, its closing null included, as lstrcpynW counts it.
constexpr int kRecordLabelChars = 64;

// One listed playback port or recording channel.
struct PortRecord {
  IQzDriverModel* model = nullptr;  // referenced
  int32_t kind = 0;
  // Position of the port in its model's enumeration; playback and recording ports are counted
  // apart, both from 0.
  int32_t index = 0;
  int32_t channel = 0;  // recording: 0 both, 1 left, 2 right
  // The port's channelMask for playback, 0 for recording.
  uint32_t mask = 0;
  wchar_t name[QZDRIVERMODEL_NAME_CHARS] = {};
};

// The three playback boxes: the port index and name each keeps, the speakers a fixed model's port has.
struct PlaybackBox {
  int id;
  int32_t AppPrefs::*port;
  wchar_t (AppPrefs::*label)[QZDRIVERMODEL_NAME_CHARS];
  uint32_t speakers;
};
const PlaybackBox kPlaybackBoxes[] = {
    {IDC_AUDIODEV_FRONT, &AppPrefs::defaultMasterPort, &AppPrefs::defaultMasterPortLabel, kMaskFront},
    {IDC_AUDIODEV_REAR, &AppPrefs::defaultRearSurroundPort, &AppPrefs::defaultRearSurroundLabel, kMaskRear},
    {IDC_AUDIODEV_CENTRE, &AppPrefs::defaultCenterLfePort, &AppPrefs::defaultCenterLfeLabel, kMaskCentreLfe},
};

QzService<IAudioDriverModelSource> g_modelSource;  // none: the kernel's models

// The source is looked up at each call, so one installed while the page is open takes effect at
// the next fill of the model box.
HRESULT EnumModels(IQzEnumDriverModel** out) {
  if (IAudioDriverModelSource* source = g_modelSource.Installed()) return source->EnumModels(out);
  return Mixer_EnumDriverModels(out);
}

// The lists of the open page (one page at a time).
std::vector<PortRecord*> g_playback, g_record;
// Holds the reference Next gave for each model; the item data of the model box are the same
// pointers, borrowed.
std::vector<IQzDriverModel*> g_models;

// A null model gives 0, so callers may pass an empty selection straight in.
int32_t KindOf(IQzDriverModel* model) {
  int32_t kind = 0;
  if (model) model->GetKind(&kind);
  return kind;
}

// Drops each record's reference before deleting it. The port boxes still carry the deleted
// pointers afterwards, so they must be refilled or be going away before a selection is read again.
void EmptyList(std::vector<PortRecord*>* list) {
  for (PortRecord* r : *list) {
    if (r->model) r->model->Release();
    delete r;
  }
  list->clear();
}

// The box is emptied first, so that no row is left pointing at a model whose reference has been
// given up.
void ReleaseModels(HWND page) {
  PageControls_Send(page, IDC_AUDIODEV_MODEL, CB_RESETCONTENT, 0, 0);
  for (auto it = g_models.rbegin(); it != g_models.rend(); ++it) (*it)->Release();
  g_models.clear();
}

// The pointer is borrowed from g_models and holds until the next ReleaseModels; a caller that
// keeps it must AddRef, as AppendPorts does. Null when nothing is selected.
IQzDriverModel* SelectedModel(HWND page) {
  const LRESULT at = PageControls_Send(page, IDC_AUDIODEV_MODEL, CB_GETCURSEL, 0, 0);
  if (at < 0) return nullptr;
  return reinterpret_cast<IQzDriverModel*>(PageControls_Send(page, IDC_AUDIODEV_MODEL, CB_GETITEMDATA, at, 0));
}

// Selects the first model that matches the stored kind and name. Without a name match the last
// model of that kind is taken, and without a kind match row 0. With stored kind 2 and name "B",
// models A, B and C all of kind 2 select B; were B gone, C would be selected.
void FillModels(HWND page, const AppPrefs& w) {
  ReleaseModels(page);
  IQzEnumDriverModel* models = nullptr;
  if (FAILED(EnumModels(&models)) || !models) return;
  int selection = -1;
  bool exact = false;
  for (IQzDriverModel* model = nullptr; models->Next(1, &model, nullptr) == S_OK;) {
    wchar_t name[QZDRIVERMODEL_NAME_CHARS] = {};
    model->GetName(name, QZDRIVERMODEL_NAME_CHARS);
    const int at = PageControls_AddComboItem(page, IDC_AUDIODEV_MODEL, name, reinterpret_cast<LPARAM>(model));
    // Kept even when the row could not be added, since the reference from Next still has to be
    // released.
    g_models.push_back(model);
    // Once a model has matched by name too, later ones are listed but no longer compared.
    if (exact || at < 0 || KindOf(model) != w.mixerDriverModel) continue;
    selection = at;
    exact = lstrcmpW(name, w.mixerDriverModelName) == 0;
  }
  models->Release();
  PageControls_Send(page, IDC_AUDIODEV_MODEL, CB_SETCURSEL, selection < 0 ? 0 : selection, 0);
}

// Adds one record for a playback port and three for a recording port: both channels, left, right.
// Two recording ports give six records with indexes 0, 0, 0, 1, 1, 1 and channels 0, 1, 2, 0, 1,
// 2. Adds nothing for a null model or a failed enumeration.
void AppendPorts(IQzDriverModel* model, bool recording) {
  IQzEnumDriverPorts* ports = nullptr;
  if (!model || FAILED(recording ? model->EnumRecordPorts(&ports) : model->EnumPlaybackPorts(&ports)) || !ports) return;
  const int32_t kind = KindOf(model);
  int32_t index = 0;
  for (QzDriverPort port = {}; ports->Next(1, &port, nullptr) == S_OK; ++index) {
    const wchar_t* names[] = {port.name, port.leftChannel, port.rightChannel};
    for (int32_t channel = 0; channel < (recording ? 3 : 1); ++channel) {
      auto* r = new PortRecord;
      // A reference for each record, so a record stays valid whatever becomes of the model list;
      // EmptyList gives it back.
      model->AddRef();
      r->model = model;
      r->kind = kind;
      r->index = index;
      r->channel = channel;
      r->mask = recording ? 0 : port.channelMask;
      lstrcpynW(r->name, names[channel], QZDRIVERMODEL_NAME_CHARS);
      (recording ? g_record : g_playback).push_back(r);
    }
  }
  ports->Release();
}

// A box whose model has no port shows "(none)" first, a row that chooses
// nothing (no record); its index.
int AddNoPortRow(HWND page, int id) {
  wchar_t none[32];
  PageControls_LoadText(IDS_AUDIODEV_NO_PORT, none, 32);
  return static_cast<int>(PageControls_Send(page, id, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(none)));
}

// One playback box: every record listed, the stored label chosen among the
// records of the working model (the last match wins).
void FillPlaybackBox(HWND page, int id, const wchar_t* label, uint32_t speakers, int32_t kind) {
  // Deleting the old rows first matters: FillPorts has already freed the records they pointed to.
  PageControls_Send(page, id, CB_RESETCONTENT, 0, 0);
  int selection = -1, lastOfKind = -1;
  bool named = false;
  const bool fixed = kind == kKindSpeakerPortsA || kind == kKindSpeakerPortsB;
  for (PortRecord* r : g_playback) {
    const int at = PageControls_AddComboItem(page, id, r->name, reinterpret_cast<LPARAM>(r));
    if (at < 0 || r->kind != kind) continue;
    // The first port of the kind stands until a better match turns up, so a lost label falls back
    // to it.
    if (selection < 0) selection = at;
    if (lstrcmpW(r->name, label) == 0) {
      selection = at;
      named = true;
    }
    // Tested after the name, so on a fixed model the speaker mask decides even when another port
    // carries the stored label.
    if (fixed && r->mask == speakers) selection = at;
    lastOfKind = at;
  }
  // A stored port the model no longer has: its first port is shown, and a log line says so.
  if (!fixed && !named && label[0] && lastOfKind >= 0) {
    // The 96 extra characters take the fixed wording, about 80, around a label that may fill its
    // whole field.
    wchar_t line[QZDRIVERMODEL_NAME_CHARS + 96];
    swprintf(line, sizeof line / sizeof *line, L"Preferences: playback port \"%ls\" no longer exists; the model's first port is shown\n", label);
    OutputDebugStringW(line);
  }
  if (selection < 0) selection = AddNoPortRow(page, id);
  PageControls_Send(page, id, CB_SETCURSEL, selection, 0);
  // With a single port at row 0 there is nothing to choose and the box is off. lastOfKind stays -1
  // when the listed ports belong to another kind than the stored one; the box is then on, showing
  // the no-port row, so that one of them can be picked.
  const bool enabled = !fixed && !g_playback.empty() && lastOfKind != 0;
  PageControls_Enable(page, id, enabled);
  PageControls_FitDropWidth(page, id);
}

// Name and channel must both match, as one port has three rows; otherwise the first record of the
// stored kind is shown.
void FillRecordBox(HWND page, const AppPrefs& w) {
  PageControls_Send(page, IDC_AUDIODEV_RECORD, CB_RESETCONTENT, 0, 0);
  int selection = -1;
  for (PortRecord* r : g_record) {
    const int at = PageControls_AddComboItem(page, IDC_AUDIODEV_RECORD, r->name, reinterpret_cast<LPARAM>(r));
    if (at < 0 || r->kind != w.mixerDriverModel) continue;
    if (selection < 0) selection = at;
    if (lstrcmpW(r->name, w.defaultRecordPortLabel) == 0 && r->channel == w.defaultRecordChannel) selection = at;
  }
  if (selection < 0) selection = AddNoPortRow(page, IDC_AUDIODEV_RECORD);
  PageControls_Send(page, IDC_AUDIODEV_RECORD, CB_SETCURSEL, selection, 0);
  // A port brings three records, so the box is on as soon as the model has a recording port.
  PageControls_Enable(page, IDC_AUDIODEV_RECORD, g_record.size() > 1);
  PageControls_FitDropWidth(page, IDC_AUDIODEV_RECORD);
}

// Needs the model box filled, since the ports come from its selection. With no model selected both
// lists stay empty and the boxes show the no-port row, disabled.
void FillPorts(HWND page, const AppPrefs& w) {
  EmptyList(&g_playback);
  EmptyList(&g_record);
  IQzDriverModel* model = SelectedModel(page);
  AppendPorts(model, false);
  AppendPorts(model, true);
  for (const PlaybackBox& box : kPlaybackBoxes) FillPlaybackBox(page, box.id, w.*box.label, box.speakers, w.mixerDriverModel);
  FillRecordBox(page, w);
}

// Converts 100 ns units to whole hundredths, rounding down: an engineTime of 1040000 is 104 ms and
// gives position 10. For a model whose driver sets the buffering the value is still shown, but
// disabled.
void ShowBuffering(HWND page, const AppPrefs& w) {
  const bool driverSets = KindOf(SelectedModel(page)) == kKindDriverBuffered;
  const int ms = static_cast<int>(w.engine.engineTime / kAudioDevicePageTicksPerMs);
  PageControls_SetTrackbar(page, IDC_AUDIODEV_BUFFER, kBufferMinMs / 10, kBufferMaxMs / 10, ms / 10);
  PageControls_SetFixed(page, IDC_AUDIODEV_BUFFER_TEXT, ms / 10, 2);
  for (int id : {IDC_AUDIODEV_BUFFER_LABEL, IDC_AUDIODEV_BUFFER, IDC_AUDIODEV_BUFFER_TEXT})
    PageControls_Enable(page, id, !driverSets);
}

void ShowTrackBuffering(HWND page, const AppPrefs& w) {
  const bool on = w.engine.trackRenderThreadEnable != 0;
  // Shows 0 while track buffering is off without touching the stored latency, so turning it on
  // again brings the old value back: 500000 is position 5.
  const int position = on ? static_cast<int>(w.engine.trackRenderLatency / kTicksPerHundredth) : 0;
  PageControls_SetCheck(page, IDC_AUDIODEV_TRACK_ON, on ? BST_CHECKED : BST_UNCHECKED);
  PageControls_SetTrackbar(page, IDC_AUDIODEV_TRACK, kTrackMin, kTrackMax, position);
  PageControls_SetFixed(page, IDC_AUDIODEV_TRACK_TEXT, position, 2);
  for (int id : {IDC_AUDIODEV_TRACK_LABEL, IDC_AUDIODEV_TRACK, IDC_AUDIODEV_TRACK_TEXT})
    PageControls_Enable(page, id, on);
}

// The sample rate of the project's mix, or of new projects without one.
int32_t MixRate(const AppPrefs& w) {
  // Takes the project's rate if it can be read and is not 0, then the default rate, then 48000, so
  // a missing rate does not reach the sample conversions as 0.
  WAVEFORMATEX mix{}, file{};
  if (App_CurrentProject && SUCCEEDED(Project_GetAudioFormats(App_CurrentProject, &mix, &file)) && mix.nSamplesPerSec)
    return static_cast<int32_t>(mix.nSamplesPerSec);
  return w.defaultSampleRate > 0 ? w.defaultSampleRate : kFallbackRate;
}

// The offset is stored as time but shown in samples at the mix rate, so the bar's range depends on
// the project: one second either way is 48000 samples at 48 kHz and 44100 at 44.1 kHz. With
// automatic compensation on, the manual offset stays visible but cannot be moved.
void ShowLatency(HWND page, const AppPrefs& w) {
  const bool automatic = w.engine.property144 != 0;
  const int32_t rate = MixRate(w);
  const int64_t samples = PageValues_OffsetToSamples(w.engine.property145, rate);
  PageControls_SetCheck(page, IDC_AUDIODEV_AUTO_LATENCY, automatic ? BST_CHECKED : BST_UNCHECKED);
  PageControls_SetTrackbar(page, IDC_AUDIODEV_OFFSET, static_cast<int>(PageValues_OffsetToSamples(-kOffsetSpan, rate)),
                           static_cast<int>(PageValues_OffsetToSamples(kOffsetSpan, rate)), static_cast<int>(samples));
  wchar_t text[64] = {};
  PageValues_LatencyText(samples, rate, text, 64);
  PageControls_SetText(page, IDC_AUDIODEV_OFFSET_TEXT, text);
  for (int id : {IDC_AUDIODEV_OFFSET_LABEL, IDC_AUDIODEV_OFFSET, IDC_AUDIODEV_OFFSET_TEXT})
    PageControls_Enable(page, id, !automatic);
}

// The models here have no property pages of their own: Advanced stays off.
void SetAdvancedState(HWND page) { PageControls_Enable(page, IDC_AUDIODEV_ADVANCED, false); }

void FillAll(HWND page, PrefsSheetContext* context) {
  const AppPrefs& w = *context->work;
  // While this is set OnCommand and OnScroll return at once, so notifications raised by filling
  // the controls are not stored as the user's edits.
  context->initialising = 1;
  // Has to come first: ShowBuffering and FillPorts both read the model selected here.
  FillModels(page, w);
  ShowBuffering(page, w);
  FillPorts(page, w);
  ShowTrackBuffering(page, w);
  ShowLatency(page, w);
  SetAdvancedState(page);
  context->initialising = 0;
}

// Borrowed from g_playback or g_record and valid until the next EmptyList. Null when nothing is
// selected or the row is the no-port one.
PortRecord* SelectedRecord(HWND page, int id) {
  const LRESULT at = PageControls_Send(page, id, CB_GETCURSEL, 0, 0);
  if (at < 0) return nullptr;
  return reinterpret_cast<PortRecord*>(PageControls_Send(page, id, CB_GETITEMDATA, at, 0));
}

// Stores the selected record of one box in the working copy. It runs on the user's choice and
// again from OnModelChosen, which uses it to store what the refilled boxes ended up showing. The
// no-port row leaves the stored port as it was.
void OnPortChosen(HWND page, PrefsSheetContext* context, int id) {
  PortRecord* r = SelectedRecord(page, id);
  if (!r) return;
  AppPrefs& w = *context->work;
  for (const PlaybackBox& box : kPlaybackBoxes)
    if (id == box.id) {
      w.*box.port = r->index;
      lstrcpynW(w.*box.label, r->name, QZDRIVERMODEL_NAME_CHARS);
      context->audioChangeMask |= kAudioChangePlaybackPort;
    }
  if (id == IDC_AUDIODEV_RECORD) {
    w.defaultRecordPort = r->index;
    w.defaultRecordChannel = r->channel;
    lstrcpynW(w.defaultRecordPortLabel, r->name, kRecordLabelChars);
    context->audioChangeMask |= kAudioChangeRecordPort;
  }
  // Happens when the boxes list ports of another kind than the stored one, as after FillModels
  // fell back to row 0. Picking such a port also moves the settings to its model's kind.
  if (r->kind != w.mixerDriverModel) {
    w.mixerDriverModel = r->kind;
    context->devicesMark = 1;
  }
  PrefsPage_MarkChanged(page, context);
}

// The name of a model's playback port by its index, or empty.
void PortName(IQzDriverModel* model, int32_t index, wchar_t* label) {
  // Empty on failure or without a model; FillPlaybackBox then shows the first port and writes no
  // log line. The label must have room for QZDRIVERMODEL_NAME_CHARS.
  label[0] = L'\0';
  if (model && FAILED(model->GetPlaybackPortName(index, 0, label, QZDRIVERMODEL_NAME_CHARS))) label[0] = L'\0';
}

void OnModelChosen(HWND page, PrefsSheetContext* context) {
  IQzDriverModel* model = SelectedModel(page);
  if (!model) return;
  AppPrefs& w = *context->work;
  const AppPrefs& live = *context->live;
  wchar_t name[QZDRIVERMODEL_NAME_CHARS] = {};
  model->GetName(name, QZDRIVERMODEL_NAME_CHARS);
  w.mixerDriverModel = KindOf(model);
  lstrcpynW(w.mixerDriverModelName, name, QZDRIVERMODEL_NAME_CHARS);
  // Back on the live model the live ports return; another model starts at its first ports.
  const bool liveModel = w.mixerDriverModel == live.mixerDriverModel && lstrcmpW(name, live.mixerDriverModelName) == 0;
  for (const PlaybackBox& box : kPlaybackBoxes) {
    w.*box.port = liveModel ? live.*box.port : 0;
    // The name is read before FillPorts runs, because the boxes find their row by label, not by
    // index.
    PortName(model, w.*box.port, w.*box.label);
  }
  w.defaultRecordPort = liveModel ? live.defaultRecordPort : 0;
  w.defaultRecordChannel = liveModel ? live.defaultRecordChannel : 0;
  if (!liveModel) w.defaultRecordPortLabel[0] = L'\0';
  context->initialising = 1;
  // Frees the old records and lists those of the new model; the loop at the end relies on the
  // boxes already holding the new ones.
  FillPorts(page, w);
  ShowBuffering(page, w);
  context->initialising = 0;
  context->devicesMark = 1;
  PrefsPage_MarkChanged(page, context);
  SetAdvancedState(page);
  // The labels follow the boxes' new selections.
  for (int id : {IDC_AUDIODEV_FRONT, IDC_AUDIODEV_REAR, IDC_AUDIODEV_CENTRE, IDC_AUDIODEV_RECORD})
    OnPortChosen(page, context, id);
}

void OnScroll(HWND page, PrefsSheetContext* context, HWND bar) {
  // WM_HSCROLL carries a null handle when it comes from a window's own scroll bar instead of a
  // control.
  if (!bar || context->initialising) return;
  AppPrefs& w = *context->work;
  // Asked of the control because the message itself carries a position only for thumb movements,
  // not for keys or clicks on the channel.
  const int position = static_cast<int>(SendMessageW(bar, TBM_GETPOS, 0, 0));
  switch (GetDlgCtrlID(bar)) {
    case IDC_AUDIODEV_BUFFER:
      PageControls_SetFixed(page, IDC_AUDIODEV_BUFFER_TEXT, position, 2);
      w.engine.engineTime = static_cast<int64_t>(position) * kTicksPerHundredth;
      // Multiplied before halving, so an odd multiplier keeps its half: position 10 is 1000000,
      // and a multiplier of 3 gives 1500000.
      w.engine.circbufTime = w.engine.engineTime * w.engine.circbufMultiplier / 2;
      context->audioChangeMask |= kAudioChangeBuffering;
      return PrefsPage_MarkChanged(page, context);
    case IDC_AUDIODEV_TRACK:
      PageControls_SetFixed(page, IDC_AUDIODEV_TRACK_TEXT, position, 2);
      w.engine.trackRenderLatency = static_cast<int64_t>(position) * kTicksPerHundredth;
      context->latencyMark = 1;
      return PrefsPage_MarkChanged(page, context);
    case IDC_AUDIODEV_OFFSET: {
      const int32_t rate = MixRate(w);
      wchar_t text[64] = {};
      PageValues_LatencyText(position, rate, text, 64);
      PageControls_SetText(page, IDC_AUDIODEV_OFFSET_TEXT, text);
      // Stored as time, so the offset keeps its length when the mix rate changes later.
      w.engine.property145 = PageValues_SamplesToOffset(position, rate);
      context->latencyMark = 1;
      // Tells the sheet alone, without PrefsPage_MarkChanged; latencyMark is what gets the offset
      // across, as Apply copies it to the live settings itself.
      PropSheet_Changed(GetParent(page), page);
      return;
    }
  }
}

// Changes the working copy only; the live settings and the engine follow at OK or Apply.
void ResetDefaults(HWND page, PrefsSheetContext* context) {
  AppPrefs& w = *context->work;
  const AppPrefs& d = AppPrefs_Defaults();
  w.engine.engineTime = d.engine.engineTime;
  w.engine.circbufMultiplier = d.engine.circbufMultiplier;
  // Worked out from the two values just restored, by the same rule as in OnScroll, so the three
  // stay in step.
  w.engine.circbufTime = w.engine.engineTime * w.engine.circbufMultiplier / 2;
  w.engine.closePortsOnFocusLoss = d.engine.closePortsOnFocusLoss;
  w.mixerDriverModel = d.mixerDriverModel;  // the model's name stays
  w.defaultRecordPort = d.defaultRecordPort;
  lstrcpynW(w.defaultRecordPortLabel, d.defaultRecordPortLabel, kRecordLabelChars);
  w.defaultRecordChannel = d.defaultRecordChannel;
  for (const PlaybackBox& box : kPlaybackBoxes) {
    w.*box.port = d.*box.port;
    lstrcpynW(w.*box.label, d.*box.label, QZDRIVERMODEL_NAME_CHARS);
  }
  w.engine.property144 = d.engine.property144;
  w.engine.property145 = d.engine.property145;
  w.engine.trackRenderThreadEnable = d.engine.trackRenderThreadEnable;
  w.engine.trackRenderLatency = d.engine.trackRenderLatency;
  // Before FillAll, so that the page shows the values as validation leaves them.
  AppPrefs_Validate(&w);
  FillAll(page, context);
  // Enough on its own to have Apply set up the model and the output again, so audioChangeMask need
  // not be set here.
  context->devicesMark = 1;
  PrefsPage_MarkChanged(page, context);
}

void OnCommand(HWND page, PrefsSheetContext* context, WORD id, WORD code) {
  if (context->initialising) return;
  AppPrefs& w = *context->work;
  switch (id) {
    case IDC_AUDIODEV_MODEL:
      if (code == CBN_SELCHANGE) OnModelChosen(page, context);
      return;
    case IDC_AUDIODEV_FRONT:
    case IDC_AUDIODEV_REAR:
    case IDC_AUDIODEV_CENTRE:
    case IDC_AUDIODEV_RECORD:
      if (code == CBN_SELCHANGE) OnPortChosen(page, context, id);
      return;
    case IDC_AUDIODEV_TRACK_ON:
      w.engine.trackRenderThreadEnable = PageControls_IsChecked(page, id) == BST_CHECKED ? 1 : 0;
      // Redraws from the value just stored, which switches the bar and its labels on or off with
      // the check box.
      ShowTrackBuffering(page, w);
      context->latencyMark = 1;
      return PrefsPage_MarkChanged(page, context);
    case IDC_AUDIODEV_AUTO_LATENCY:
      w.engine.property144 = PageControls_IsChecked(page, id) == BST_CHECKED ? 1 : 0;
      ShowLatency(page, w);
      context->latencyMark = 1;
      PropSheet_Changed(GetParent(page), page);
      return;
    case IDC_AUDIODEV_DEFAULTS: return ResetDefaults(page, context);
  }
}

// OK or Apply: the working copy committed, a changed model or port handed to
// the engine, the latency values to the mixer.
void Apply(HWND page, PrefsSheetContext* context) {
  if (context->changed) AppPrefs_Validate(context->work);
  // Must come before the engine calls, which read the live settings and not the working copy.
  PrefsPage_Commit(context);
  // Opening the output again is left out when no device, port, buffering or MIDI port change was
  // marked, as after a latency change alone.
  if (context->devicesMark || context->audioChangeMask || context->midiPortsMark) {
    const AppPrefs& live = *context->live;
    HostMixer_SetDriverModel(live.mixerDriverModel, live.mixerDriverModelName);
    HostMixer_ApplyMasterPort(live.defaultMasterPortLabel);
    HostMixer_UseOutputDevice(live.mixerDriverModel, live.defaultMasterPort);
  }
  // The MIDI page's changes of port use, when this page applies first.
  if (context->midiPortsMark) MidiPage_RefreshPorts();
  // Cleared after use, so another Apply without new edits does not set up the output again.
  context->devicesMark = 0;
  context->audioChangeMask = 0;
  // The automatic switch and the offset are copied here because their handlers skip
  // PrefsPage_MarkChanged, so the commit above cannot be relied on to carry them.
  if (context->latencyMark) {
    context->live->engine.property144 = context->work->engine.property144;
    context->live->engine.property145 = context->work->engine.property145;
  }
  context->latencyMark = 0;
  context->midiPortsMark = 0;
  SetAdvancedState(page);
}

}  // namespace

// The installer keeps ownership: the interface's destructor is protected, so the source cannot be
// deleted through this pointer. It must stay alive while installed.
IAudioDriverModelSource* AudioDevicePage_InstallModelSource(IAudioDriverModelSource* source) {
  return g_modelSource.Install(source);
}

INT_PTR CALLBACK AudioDevicePage_Proc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    PrefsSheetContext* context = PrefsPage_InitCommon(page, reinterpret_cast<const PROPSHEETPAGEW*>(lParam));
    if (context) FillAll(page, context);
    return TRUE;
  }
  PrefsSheetContext* context = PrefsPage_Context(page);
  // Dialogs receive some messages, such as WM_SETFONT, before WM_INITDIALOG has set the context.
  if (!context) return FALSE;
  switch (message) {
    case WM_NOTIFY: return PrefsPage_OnSheetNotify(page, context, lParam, nullptr, &Apply);
    case WM_COMMAND: OnCommand(page, context, LOWORD(wParam), HIWORD(wParam)); return TRUE;
    case WM_HSCROLL: OnScroll(page, context, reinterpret_cast<HWND>(lParam)); return TRUE;
    // The child controls still exist at this point, so ReleaseModels can empty the model box. The
    // context slot is cleared last, for messages that arrive after this one.
    case WM_DESTROY:
      EmptyList(&g_playback);
      EmptyList(&g_record);
      ReleaseModels(page);
      SetWindowLongPtrW(page, DWLP_USER, 0);
      return FALSE;
  }
  return FALSE;
}
