/*
 * Matches the records a driver reads or writes by GUID and size, and fills them or decides what a
 * write should do. SurfaceData_Read fills the driver's record in place from the current project,
 * the transport and the preferences. SurfaceData_Classify changes nothing itself: it returns a
 * SurfaceDataWrite, which CSurfaceHostServices::SetData turns into a frame command, a posted copy
 * or a plain result. A posted meter mode comes back on the GUI thread through
 * SurfaceData_ApplyMeterMode.
 */
#include "controlsurface/hostservices/surfacedata.h"

#include <cmath>
#include <cstring>
#include <iterator>

#include "audio/transportclient.h"
#include "audio/transportengine.h"
#include "audio/transportoperations.h"
#include "controlsurface/host/surfacedriverapi.h"
#include "controlsurface/hostservices/hostservices.h"
#include "controlsurface/hostservices/surfacetimedisplay.h"
#include "audio/hostmixerprefs.h"
#include "framework/appprefs.h"
#include "framework/engineprefs.h"
#include "kernel/vocabulary/commandids.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/mixer/audioproperties.h"
#include "model/services/transport.h"
#include "persistence/undocommands.h"
#include "preview/previewwindow/previewwindow.h"
#include "timeline/edit/maintimeline.h"
#include "timeline/view/layout/eventkeyfocus.h"

namespace {

// The records of the host, by GUID and size (the drivers' settings are
// surfacesettings.cpp's, the time display surfacetimedisplay.cpp's). Records the host knows but does not give
// (colours, skin elements, key tables, devices) answer E_NOTIMPL.
constexpr uint32_t kMeterTypeVu = 1, kMeterTypeMost = 2;
// {2EFDEB4F-D6E4-48A9-8646-EC5DFD253213}
constexpr GUID kDataFindDevice = {0x2EFDEB4F, 0xD6E4, 0x48A9, {0x86, 0x46, 0xEC, 0x5D, 0xFD, 0x25, 0x32, 0x13}};
// {8BDA1B7A-59AD-49FD-AD62-36A3FC231541}
constexpr GUID kDataTrackColors = {0x8BDA1B7A, 0x59AD, 0x49FD, {0xAD, 0x62, 0x36, 0xA3, 0xFC, 0x23, 0x15, 0x41}};
// {459EB79E-DEEF-471D-A4B4-4D74D3E2A9EA}
constexpr GUID kDataMeterColors = {0x459EB79E, 0xDEEF, 0x471D, {0xA4, 0xB4, 0x4D, 0x74, 0xD3, 0xE2, 0xA9, 0xEA}};
// {5507CCFE-32BE-4E0C-B98F-F20BF948F87C}
constexpr GUID kDataHighlight = {0x5507CCFE, 0x32BE, 0x4E0C, {0xB9, 0x8F, 0xF2, 0x0B, 0xF9, 0x48, 0xF8, 0x7C}};
// {033336BA-E836-4E96-8EB5-8E0EBA0D9612}
constexpr GUID kDataSkinElement = {0x033336BA, 0xE836, 0x4E96, {0x8E, 0xB5, 0x8E, 0x0E, 0xBA, 0x0D, 0x96, 0x12}};
// {9E987136-B74F-4208-9B2A-1E154F1E29FC}
constexpr GUID kDataKeyTables = {0x9E987136, 0xB74F, 0x4208, {0x9B, 0x2A, 0x1E, 0x15, 0x4F, 0x1E, 0x29, 0xFC}};
// {B397A098-47B9-460A-BB5F-4AD8A2BBCD7F}: cleared, and refused.
constexpr GUID kDataCleared = {0xB397A098, 0x47B9, 0x460A, {0xBB, 0x5F, 0x4A, 0xD8, 0xA2, 0xBB, 0xCD, 0x7F}};
// {FCC31668-7C9B-4318-899E-CA0524D57A6A}, {6BE89E31-4E12-4E7F-B88E-B2914C5AC37B}: claiming and releasing MIDI ports.
constexpr GUID kDataClaimPort = {0xFCC31668, 0x7C9B, 0x4318, {0x89, 0x9E, 0xCA, 0x05, 0x24, 0xD5, 0x7A, 0x6A}};
constexpr GUID kDataReleasePort = {0x6BE89E31, 0x4E12, 0x4E7F, {0xB8, 0x8E, 0xB2, 0x91, 0x4C, 0x5A, 0xC3, 0x7B}};

// Features the host offers; the first also answers its version word.
// {9DD48DD7-9F3F-4E80-BCB5-4482A5B5240A}
constexpr GUID kFeatureVersioned = {0x9DD48DD7, 0x9F3F, 0x4E80, {0xBC, 0xB5, 0x44, 0x82, 0xA5, 0xB5, 0x24, 0x0A}};
// This feature and the next are only confirmed: ReadFeature returns S_OK for them and leaves the
// driver's answer word untouched.
constexpr GUID kFeatureB = {0x9DD48DD6, 0x9F3F, 0x4E80, {0xBC, 0xB5, 0x44, 0x82, 0xA5, 0xB5, 0x24, 0x0A}};
constexpr GUID kFeatureC = {0x9DD48DD5, 0x9F3F, 0x4E80, {0xBC, 0xB5, 0x44, 0x82, 0xA5, 0xB5, 0x24, 0x0A}};
constexpr int32_t kFeatureVersionWord = 28689;

// Holds the address of a GUID constant above; these have static storage, which lets the table be
// constexpr.
struct KnownRecord {
  const GUID* id;
  uint32_t size;
};
// Records known by GUID and size that neither read nor write is built for.
constexpr KnownRecord kNotGiven[] = {
    {&kDataTrackColors, 20},
    {&kDataMeterColors, 40}, {&kDataHighlight, 12}, {&kDataSkinElement, 36}, {&kDataKeyTables, 40},
    {&kDataClaimPort, 16}, {&kDataReleasePort, 16},
};

// The size has to match exactly. The callers rely on this when they cast the driver's memory to
// the record's struct.
bool Is(REFGUID id, uint32_t size, const GUID& known, uint32_t knownSize) {
  return size == knownSize && IsEqualGUID(id, known);
}

// Tells a record that is known but not served from an unknown one. kDataHighlight with size 12 is
// found and leads to E_NOTIMPL; with size 16 it is not, and the caller ends at E_INVALIDARG.
bool NotGiven(REFGUID id, uint32_t size) {
  for (const KnownRecord& r : kNotGiven)
    if (Is(id, size, *r.id, r.size)) return true;
  return false;
}

// The driver fills in `feature` and, if it wants the version word, a pointer in `answer`, which
// may be null. An unknown feature is no error but S_FALSE. The transport rate record's GUID counts
// as a feature as well.
HRESULT ReadFeature(SurfaceFeatureQuery* query) {
  const GUID& f = query->feature;
  if (IsEqualGUID(f, kFeatureVersioned)) {
    if (query->answer) *query->answer = kFeatureVersionWord;
    return S_OK;
  }
  return IsEqualGUID(f, kFeatureB) || IsEqualGUID(f, kFeatureC) || IsEqualGUID(f, kSurfaceDataTransportRate) ? S_OK
                                                                                                           : S_FALSE;
}

HRESULT ReadTransportRate(SurfaceJogRecord* record) {
  // kSurfaceJogEnd stands for ordinary running or a stopped transport. `rate` is written only in
  // the shuttle case and otherwise keeps what the driver passed in.
  record->mode = kSurfaceJogEnd;
  record->position = 0;
  if (TransportClient_IsScrubbing()) {
    record->mode = kSurfaceJogScrub;
    record->position = TransportClient_GetPosition(0);
    return S_OK;
  }
  const double rate = TransportClient_GetRate();
  // Compared in whole hundredths, so a rate a hair off normal still counts as normal: 1.001 gives
  // 100, while 1.01 gives 101. The small addend makes a product just under a half round up.
  const long hundredths = lround(rate * 100.0 + 1.5e-8);
  // Playback at a changed speed is reported as a shuttle too, and a real shuttle is reported even
  // when its rate is exactly 1.
  if (TransportClient_IsShuttling() || (TransportClient_IsPlaying() && hundredths != 100)) {
    record->mode = kSurfaceJogShuttle;
    record->rate = rate;
  }
  return S_OK;
}

HRESULT ReadEditState(SurfaceEditState* record) {
  QZPROJECT* project = App_CurrentProject;
  uint32_t bits = 0;
  if (project) {
    if (Project_IsDirty(project)) bits |= kSurfaceEditDirty;
    if (Undo_GetStepCount(project, CMD_EDIT_UNDO) > 0) bits |= kSurfaceEditUndo;
    if (Undo_GetStepCount(project, CMD_EDIT_REDO) > 0) bits |= kSurfaceEditRedo;
    // Written only with a project open; otherwise the field keeps the driver's value.
    record->fileVersion = project->version;
  }
  // Merged and not assigned, so bits the driver set on entry are still set on return.
  record->bits |= bits;
  record->options = 0;
  QZEVENT* focus = nullptr;
  // Needs a timeline, a successful call and an event that is not null; the pointer itself is not
  // handed to the driver, only 1 or 0.
  record->focusEvent =
      MainTimeline_Current && TrackView_GetFocusEvent(MainTimeline_Current->ctx, &focus) && focus ? 1 : 0;
  return S_OK;
}

// The limits words of the audio setup record, as the host has always given them.
constexpr uint32_t kAudioSetupLimits[7] = {2048, 0, 2048, 26, 32, 26, 0};

HRESULT ReadAudioSetup(SurfaceAudioSetup* record) {
  QZPROJECT* project = App_CurrentProject;
  const QZAUDIOPROPS* props = project ? project->audioProps : nullptr;
  // Tested before the first write, so a failed read leaves the driver's record as it was.
  if (!props) return E_FAIL;
  const int32_t mode = Project_GetMasterBusMode(project);
  record->master = mode == kMasterModeStereo ? kSurfaceMasterStereo
                   : mode == kMasterModeSurround ? kSurfaceMasterSurround
                                                 : kSurfaceMasterOther;
  // The dimmed flag is added to the bus mode in the same word, so the word can't be compared with
  // a mode value directly while the output is dimmed.
  if (g_enginePrefs.dimMixerOutput) record->master |= kSurfaceMasterDimmed;
  record->outputChannels = Project_GetOutputChannelCount(project);
  record->sampleRate = uint32_t(props->sampleRate);
  record->bitDepth = props->bitDepth;
  // The length comes from the record's field, so kAudioSetupLimits must hold at least as many
  // words as that field.
  memcpy(record->limits, kAudioSetupLimits, sizeof record->limits);
  record->audioTracks = record->midiTracks = record->videoTracks = 0;
  for (int i = 0, n = Project_GetTrackCount(project); i < n; ++i) {
    const QZTRACK* track = Project_GetTrackAt(project, i);
    if (!track) continue;
    // Only audio and video tracks are counted here, so midiTracks goes out as the 0 set above.
    if (track->type == QZTRACK_AUDIO) ++record->audioTracks;
    else if (track->type == QZTRACK_VIDEO) ++record->videoTracks;
  }
  record->busses = uint32_t(props->busCount);
  record->fxSends = uint32_t(props->fxSendCount);
  record->softSynths = uint32_t(props->softSynthCount);
  record->inputBusses = uint32_t(props->inputBusCount);
  return S_OK;
}

HRESULT ReadVideoOutput(SurfaceVideoOutputState* record) {
  uint32_t bits = 0;
  if (VideoPreview_Get()) bits |= kSurfaceVideoPreviewOpen;
  if (g_appPrefs.video.bypassSelectionOn) bits |= kSurfaceVideoBypassSelection;
  // Assigned whole, unlike the edit state's bits: nothing the driver had in this word survives.
  record->bits = bits;
  memset(record->reserved, 0, sizeof record->reserved);
  return S_OK;
}

}  // namespace

// Each known pair tests for a null record before touching it. The refusals come last: E_NOTIMPL
// for records that are known but not given, E_INVALIDARG for the rest.
HRESULT SurfaceData_Read(REFGUID id, uint32_t size, void* record) {
  if (Is(id, size, kSurfaceDataHostVersion, sizeof(SurfaceHostVersion))) {
    if (!record) return E_INVALIDARG;
    auto* r = static_cast<SurfaceHostVersion*>(record);
    // The top bit is a mark set by the driver. With it, the incoming bits are kept and the host's
    // version is merged in; without it, the word is replaced, so 5 comes back as plain
    // kSurfaceHostVersion.
    r->version = (r->version & 0x80000000u) ? (r->version | kSurfaceHostVersion) : kSurfaceHostVersion;
    return S_OK;
  }
  if (Is(id, size, kSurfaceDataFeature, sizeof(SurfaceFeatureQuery)))
    return record ? ReadFeature(static_cast<SurfaceFeatureQuery*>(record)) : E_INVALIDARG;
  if (Is(id, size, kSurfaceDataTransportRate, sizeof(SurfaceJogRecord)))
    return record ? ReadTransportRate(static_cast<SurfaceJogRecord*>(record)) : E_INVALIDARG;
  if (Is(id, size, kSurfaceDataEditState, sizeof(SurfaceEditState)))
    return record ? ReadEditState(static_cast<SurfaceEditState*>(record)) : E_INVALIDARG;
  if (Is(id, size, kSurfaceDataAudioSetup, sizeof(SurfaceAudioSetup)))
    return record ? ReadAudioSetup(static_cast<SurfaceAudioSetup*>(record)) : E_INVALIDARG;
  if (Is(id, size, kSurfaceDataVideoOutput, sizeof(SurfaceVideoOutputState)))
    return record ? ReadVideoOutput(static_cast<SurfaceVideoOutputState*>(record)) : E_INVALIDARG;
  if (Is(id, size, kSurfaceDataMeterMode, sizeof(SurfaceMeterMode))) {
    if (!record) return E_INVALIDARG;
    auto* r = static_cast<SurfaceMeterMode*>(record);
    // Read once into a local, so the value tested is the value returned even if the preference
    // changes meanwhile. A stored type other than 1 or 2 is reported as 0.
    const int32_t type = g_enginePrefs.vuMeterType;
    r->meterType = type == int32_t(kMeterTypeVu) || type == int32_t(kMeterTypeMost) ? uint32_t(type) : 0;
    r->rmsMode = uint32_t(g_enginePrefs.rmsVuMeterMode);
    return S_OK;
  }
  if (Is(id, size, kDataCleared, sizeof(uint32_t))) {
    if (record) *static_cast<uint32_t*>(record) = 0;
    return E_INVALIDARG;
  }
  if (Is(id, size, kSurfaceDataTimeDisplay, sizeof(SurfaceTimeDisplay)))
    return record ? SurfaceTimeDisplay_Read(static_cast<SurfaceTimeDisplay*>(record)) : E_INVALIDARG;
  if (Is(id, size, kDataFindDevice, 44) || NotGiven(id, size))
    return E_NOTIMPL;
  return E_INVALIDARG;
}

// `done` is the refusal shared by null records and unknown pairs. The null test before each
// kPostCopy matters, because CSurfaceHostServices::PostCopy reads the record's first word without
// a test of its own.
SurfaceDataWrite SurfaceData_Classify(REFGUID id, uint32_t size, const void* record) {
  SurfaceDataWrite done{SurfaceDataWrite::kDone, E_INVALIDARG, 0, 0};
  if (Is(id, size, kSurfaceDataTransportRate, sizeof(SurfaceJogRecord))) {
    if (!record) return done;
    return {SurfaceDataWrite::kPostCopy, S_OK, 0, kSurfaceFrameJog};
  }
  if (Is(id, size, kSurfaceDataHostVersion, sizeof(SurfaceHostVersion))) {
    if (!record) return done;
    // A version word with its top bit set is accepted without posting anything. It is the same
    // mark that SurfaceData_Read looks at.
    if (static_cast<const SurfaceHostVersion*>(record)->version & 0x80000000u) return {SurfaceDataWrite::kDone, S_OK, 0, 0};
    return {SurfaceDataWrite::kPostCopy, S_OK, 0, kSurfaceFrameHostVersion};
  }
  if (Is(id, size, kSurfaceDataEditState, sizeof(SurfaceEditState))) {
    if (!record) return done;
    const uint32_t bits = static_cast<const SurfaceEditState*>(record)->bits;
    // One record gives at most one command, and the first match wins: undo and save together post
    // only the undo. With none of the four bits set, a copy goes to the frame, which just frees
    // it.
    if (bits & kSurfaceEditUndo) return {SurfaceDataWrite::kPostCommand, S_OK, CMD_EDIT_UNDO, 0};
    if (bits & kSurfaceEditRedo) return {SurfaceDataWrite::kPostCommand, S_OK, CMD_EDIT_REDO, 0};
    if (bits & kSurfaceEditSave) return {SurfaceDataWrite::kPostCommand, S_OK, CMD_FILE_SAVE, 0};
    if (bits & kSurfaceEditNew) return {SurfaceDataWrite::kPostCommand, S_OK, CMD_FILE_NEW_QUICK, 0};
    return {SurfaceDataWrite::kPostCopy, S_OK, 0, kSurfaceFrameEditRecord};
  }
  if (Is(id, size, kSurfaceDataTimeDisplay, kSurfaceTimeDisplaySize)) {
    if (!record) return done;
    if (!App_CurrentProject) return {SurfaceDataWrite::kDone, E_FAIL, 0, 0};
    uint32_t position = 0;
    // The menu position is picked out by its byte offset, and memcpy makes the read independent of
    // alignment. The offset plus four bytes must stay within kSurfaceTimeDisplaySize.
    memcpy(&position, static_cast<const uint8_t*>(record) + kSurfaceTimeDisplayMenuPosition, sizeof position);
    const UINT command = SurfaceTimeDisplay_FormatCommand(position);
    // Command 0 means that the position has no time format, and it must not be posted as a
    // command.
    if (!command) return {SurfaceDataWrite::kDone, E_INVALIDARG, 0, 0};
    return {SurfaceDataWrite::kPostCommand, S_OK, command, 0};
  }
  if (Is(id, size, kSurfaceDataMeterMode, sizeof(SurfaceMeterMode))) {
    if (!record) return done;
    return {SurfaceDataWrite::kPostCopy, S_OK, 0, kSurfaceFrameMeterMode};
  }
  // Accepted without any effect, whereas SurfaceData_Read answers E_NOTIMPL for the same pair.
  if (Is(id, size, kDataFindDevice, 44)) return {SurfaceDataWrite::kDone, S_OK, 0, 0};
  if (NotGiven(id, size)) return {SurfaceDataWrite::kDone, E_NOTIMPL, 0, 0};
  return done;
}

// `record` is the zero-padded copy made by PostCopy, so fields past the driver's length word
// arrive as 0, which is a valid meter type. The RMS mode is passed on unchecked; a meter type of 7
// keeps the current one.
HRESULT SurfaceData_ApplyMeterMode(const SurfaceMeterMode& record) {
  // Types 0 to 2 are taken; another leaves the type as it is.
  const int32_t type = record.meterType <= kMeterTypeMost ? int32_t(record.meterType) : g_enginePrefs.vuMeterType;
  return HostMixer_SetMeterModes(int32_t(record.rmsMode), type);
}
