#include "model/video/videocontextrender.h"
#include "model/storage/projectstream.h"
#include "model/storage/metadatarecord.h"
#include "media/metadataitems.h"

#include <cstring>
#include <memory>
#include <vector>

#include "kernel/text/qzlang.h"
#include "kernel/vocabulary/results.h"
#include "kernel/text/qzerrortext.h"
#include "model/core/folderpaths.h"
#include "model/core/project.h"
#include "model/storage/records/projectrecords.h"
#include "model/automation/videobusautomation.h"
#include "model/video/videocontext.h"
#include "framework/streampeek.h"
#include "model/core/tempomapstart.h"

namespace {

constexpr UINT IDS_OBSOLETE_PRERELEASE = 1554;
constexpr int kTextChars = 260;

// Values of the video bus automation carried in every context record.
struct VideoBusAutomationValues {
  float fadeToColor;
  float motionBlur;
  float supersampling;
  int32_t mute;
  int32_t state;
  int32_t writeMode;
  int32_t adjustment;
};

// The video bus automation values carried in every context record; a project
// without an interface writes the values a new video bus starts with.
VideoBusAutomationValues ReadVideoBusAutomation(const QZPROJECT* project) {
  const AppPrefs& prefs = g_appPrefs;
  CVideoBusAutomationInterface* automation = Project_GetVideoBusAutomation(project);
  if (!automation)
    return {0.0f, 0.0f, 0.0f, 0, prefs.videoAutomationState, prefs.videoAutomationWriteMode,
            prefs.videoAutomationAdjustment};
  return {automation->CAutomationInterface::GetValue(kParamFadeToColor, 0),
          automation->CAutomationInterface::GetValue(kParamMotionBlur, 0),
          automation->CAutomationInterface::GetValue(kParamSupersampling, 0),
          automation->CAutomationInterface::GetValue(kParamMute, 0) != 0.0f ? 1 : 0,
          automation->GetAutomationMode(), automation->GetWriteMode(), automation->GetAdjustmentMode()};
}
void ApplyVideoBusAutomation(QZPROJECT* project, const VideoBusAutomationValues& values) {
  CVideoBusAutomationInterface* automation = Project_GetVideoBusAutomation(project);
  if (!automation) return;
  automation->SetWriteMode(values.writeMode, FALSE);
  automation->SetAdjustmentMode(values.adjustment, FALSE);
  automation->SetAutomationState(values.state, FALSE);
  automation->StoreValue(kParamFadeToColor, 0, 0, values.fadeToColor);
  automation->StoreValue(kParamMotionBlur, 0, 0, values.motionBlur);
  automation->StoreValue(kParamSupersampling, 0, 0, values.supersampling);
  automation->StoreValue(kParamMute, 0, 0, values.mute ? 1.0f : 0.0f);
}

uint32_t TextBytes(const wchar_t* text) {
  return text && text[0] ? static_cast<uint32_t>((lstrlenW(text) + 1) * sizeof(wchar_t)) : 0;
}

HRESULT WriteText(IStream* stream, const wchar_t* text) {
  const uint32_t bytes = TextBytes(text);
  return bytes ? Stream_WriteAll(stream, text, bytes) : S_OK;
}

bool IsCurrentFamily(uint32_t size) {
  for (uint32_t known : kProjectHeaderSizes)
    if (size == known) return true;
  return false;
}

bool IsContextRecordSize(uint32_t size) {
  for (uint32_t known : kVideoContextRecordSizes)
    if (size == known) return true;
  return false;
}

// A text of `bytes` bytes with its terminator into a buffer of 260 characters.
HRESULT ReadText(IStream* stream, uint32_t bytes, wchar_t* out) {
  out[0] = 0;
  if (bytes == 0) return S_OK;
  if (bytes % sizeof(wchar_t) != 0 || bytes > kTextChars * sizeof(wchar_t)) return QZ_E_MALFORMED;
  HRESULT hr = Stream_ReadExact(stream, out, bytes, QZ_E_SHORTRECORD);
  if (FAILED(hr)) return hr;
  if (out[bytes / sizeof(wchar_t) - 1] != 0) return QZ_E_MALFORMED;
  return S_OK;
}

// Everything a record holds, checked before any of it reaches the project.
struct StagedContext {
  int index;
  uint32_t size;
  VideoContextRecord record;
};

struct StagedRecord {
  ProjectRecordHeader header;
  bool hasVersion;
  wchar_t path[kTextChars];
  wchar_t recordFolder[kTextChars];
  wchar_t prerenderFolder[kTextChars];
  wchar_t cdText[kTextChars];
  std::vector<StagedContext> contexts;
  GenericMetadataContainer metadata;
};

void HeaderDefaults(ProjectRecordHeader& h) {
  std::memset(&h, 0, sizeof(h));
  const AppPrefs& prefs = g_appPrefs;
  h.audioEngineSetting = prefs.audioEngineSetting;
  for (int i = 0; i < 3; ++i) h.outputFilterSettings[i] = prefs.outputFilterSettings[i];
  h.cdFirstTrack = 1;
}

HRESULT ReadHeader(IStream* stream, StagedRecord& staged) {
  ProjectRecordHeader& h = staged.header;
  HeaderDefaults(h);
  const uint32_t size = Stream_PeekDword(stream);
  if (IsCurrentFamily(size)) {
    staged.hasVersion = true;
    return Stream_ReadExact(stream, &h, size, QZ_E_SHORTRECORD);
  }
  if (size == sizeof(ProjectRecordHeader96)) {
    ProjectRecordHeader96 old{};
    HRESULT hr = Stream_ReadExact(stream, &old, sizeof(old), QZ_E_SHORTRECORD);
    if (FAILED(hr)) return hr;
    staged.hasVersion = true;
    h.size = old.size;
    h.version = old.version;
    h.time = old.time;
    h.contextCount = old.contextCount;
    h.pathBytes = old.pathBytes;
    h.recordFolderBytes = old.recordFolderBytes;
    h.eventIdentityCounter = old.eventIdentityCounter;
    h.prerenderedCounter = old.prerenderedCounter;
    return S_OK;
  }
  if (size == sizeof(ProjectRecordHeader80)) {
    ProjectRecordHeader80 old{};
    HRESULT hr = Stream_ReadExact(stream, &old, sizeof(old), QZ_E_SHORTRECORD);
    if (FAILED(hr)) return hr;
    staged.hasVersion = false;
    h.size = old.size;
    h.time = old.time;
    h.contextCount = old.hasContext ? 1 : 0;
    h.pathBytes = old.pathBytes;
    h.recordFolderBytes = old.recordFolderBytes;
    return S_OK;
  }
  return QZ_E_UNKNOWNSIZE;
}

void ContextRecordDefaults(VideoContextRecord& r) {
  std::memset(&r, 0, sizeof(r));
  const AppPrefs& prefs = g_appPrefs;
  r.busRowHeight = prefs.defaultVideoTrackHeight;
  r.automationState = prefs.videoAutomationState;
  r.automationWriteMode = prefs.videoAutomationWriteMode;
  r.automationAdjustment = prefs.videoAutomationAdjustment;
  r.stereoMode = prefs.video.stereoMode;
  std::memcpy(r.stereo, prefs.video.stereo, sizeof(r.stereo));
}

void BusQuadsFromPreferences(VideoContextRecord& r) {
  std::memcpy(r.quadKind3, g_appPrefs.video.quads[VideoContext_QuadSlot(QZVIDEOQUAD_BUS_A)], 16);
  std::memcpy(r.quadKind4, g_appPrefs.video.quads[VideoContext_QuadSlot(QZVIDEOQUAD_BUS_B)], 16);
}

HRESULT ReadOldestContext(IStream* stream, QZPROJECT* project, StagedRecord& staged) {
  VideoContextRecord184 old{};
  HRESULT hr = Stream_ReadExact(stream, &old, sizeof(old), QZ_E_SHORTRECORD);
  if (FAILED(hr)) return hr;
  StagedContext context{};
  context.index = old.activeContextIndex;
  context.size = old.size;
  VideoContextRecord& r = context.record;
  ContextRecordDefaults(r);
  BusQuadsFromPreferences(r);
  r.width = old.width;
  r.height = old.height;
  r.pixelFormat = old.pixelFormat;
  r.idleQuality = old.idleQuality;
  r.format = old.format;
  r.previewContextIndex = old.previewContextIndex;
  r.activeContextIndex = old.activeContextIndex;
  std::memcpy(r.quadKind0, old.quadKind0, 16);
  std::memcpy(r.quadKind5, old.quadKind5, 16);
  r.previewAdjustment = old.previewAdjustment;
  r.previewAdjustmentRate = old.previewAdjustmentRate;
  r.motionBlurType = 2;
  if (Project_GetVideoContext(project, context.index)) staged.contexts.push_back(context);
  return S_OK;
}

HRESULT ReadContexts(IStream* stream, QZPROJECT* project, StagedRecord& staged) {
  const uint32_t count = staged.header.contextCount;
  if (count == 0) return S_OK;
  if (Stream_PeekDword(stream) == sizeof(VideoContextRecord184)) return ReadOldestContext(stream, project, staged);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t size = Stream_PeekDword(stream);
    if (!IsContextRecordSize(size)) return QZ_E_SHORTRECORD;
    StagedContext context{};
    context.index = static_cast<int>(i);
    context.size = size;
    ContextRecordDefaults(context.record);
    HRESULT hr = Stream_ReadExact(stream, &context.record, size, QZ_E_SHORTRECORD);
    if (FAILED(hr)) return hr;
    if (size < kVideoContextRecordWithBusQuads) BusQuadsFromPreferences(context.record);
    // Records for contexts the project does not have are read and ignored.
    if (i < static_cast<uint32_t>(Project_GetVideoContextCount(project, FALSE))) staged.contexts.push_back(context);
  }
  return S_OK;
}

int ClampContextIndex(const QZPROJECT* project, int32_t index) {
  const int count = Project_GetVideoContextCount(project, FALSE);
  if (index >= count) index = count - 1;
  return index < -1 ? -1 : index;
}

int32_t ClampFrameSide(int32_t value) { return value < 8 ? 8 : value > 4096 ? 4096 : value; }

void ApplyContext(QZPROJECT* project, const StagedContext& staged) {
  const VideoContextRecord& r = staged.record;
  project->previewContextIndex = ClampContextIndex(project, r.previewContextIndex);
  project->activeContextIndex = ClampContextIndex(project, r.activeContextIndex);
  project->previewAdjustment = r.previewAdjustment;
  project->previewAdjustmentRate = r.previewAdjustmentRate;
  project->videoBusRow.collapsed = r.busRowCollapsed;
  project->videoBusRow.showsEffects = r.busShowsEffects;
  project->videoBusRow.height = r.busRowHeight;
  project->videoBusRow.showAutomationControls = r.busShowAutomationControls;

  QZVIDEOCONTEXT* context = Project_LockVideoContext(project, staged.index, QZVCLOCK_CHANGE);
  if (!context) return;
  QZVIDEOCONTEXTSETTINGS& s = context->settings;
  s.width = ClampFrameSide(r.width);
  s.height = ClampFrameSide(r.height);
  s.pixelFormat = r.pixelFormat == 28 || r.pixelFormat == 32 ? r.pixelFormat : 28;
  s.idleQuality = r.idleQuality;
  s.renderQuality = RenderQuality_IsValid(r.renderQuality) ? r.renderQuality : kRenderQualityGood;
  s.playbackQuality = g_appPrefs.video.playbackQuality;
  s.usePlaybackQuality = 1;
  s.format = r.format;
  if (s.format.size == 0) s.format.size = sizeof(tQZVIDEOEXTENSION);
  std::memcpy(s.quads[VideoContext_QuadSlot(QZVIDEOQUAD_PROPERTIES)], r.quadKind0, 16);
  std::memcpy(s.quads[VideoContext_QuadSlot(QZVIDEOQUAD_PROPERTIES_EXTRA)], r.quadKind5, 16);
  std::memcpy(s.quads[VideoContext_QuadSlot(QZVIDEOQUAD_BUS_A)], r.quadKind3, 16);
  std::memcpy(s.quads[VideoContext_QuadSlot(QZVIDEOQUAD_BUS_B)], r.quadKind4, 16);
  s.motionBlurValue = r.motionBlurValue;
  s.motionBlurAmount = r.motionBlurAmount;
  s.motionBlurType = r.motionBlurType;
  s.deinterlaceMethod = r.deinterlaceMethod;
  s.flagWord = r.busSwitch ? s.flagWord | QZVIDEOCONTEXT_F_BUS_SWITCH : s.flagWord & ~QZVIDEOCONTEXT_F_BUS_SWITCH;
  s.flagWord = r.busMuted ? s.flagWord | QZVIDEOCONTEXT_F_BUS_MUTED : s.flagWord & ~QZVIDEOCONTEXT_F_BUS_MUTED;
  s.rotation = r.rotation;
  s.adaptSourceMedia = r.adaptSourceMedia;
  s.stereoMode = r.stereoMode >= 0 && r.stereoMode < kStereoModeCount ? r.stereoMode : 0;
  std::memcpy(s.stereo, r.stereo, sizeof(s.stereo));
  Project_UnlockVideoContext(project, context, QZVCLOCK_CHANGE, staged.index == project->activeContextIndex);

  if (staged.size > kVideoContextRecordWithoutAutomation)
    ApplyVideoBusAutomation(project, {r.fadeToColor, r.motionBlur, r.supersampling, r.busMute ? 1 : 0,
                                      r.automationState, r.automationWriteMode, r.automationAdjustment});
}

void Apply(QZPROJECT* project, StagedRecord& staged) {
  const ProjectRecordHeader& h = staged.header;
  project->version = staged.hasVersion ? h.version : 0;
  if (project->metadata) {
    project->metadata->ClearItems();
    project->metadata->MoveItemsFrom(staged.metadata);
  }
  project->time = h.time;
  Project_TempoMapFollowTime(project);  // the map starts at the file's tempo and meter
  project->eventIdentityCounter = h.eventIdentityCounter;
  project->prerenderedCounter = h.prerenderedCounter;
  project->audioEngineSetting = h.audioEngineSetting;
  project->optionBits = h.optionBits;
  if (h.outputFilterSettings[1] != 0)
    for (int i = 0; i < 3; ++i) project->outputFilterSettings[i] = h.outputFilterSettings[i];
  project->useCounter = h.useCounter;
  project->cdFirstTrack = h.cdFirstTrack;
  if (staged.path[0]) lstrcpynW(project->path, staged.path, kTextChars);
  lstrcpynW(project->loadedFolderKind5, staged.recordFolder, kTextChars);
  lstrcpynW(project->loadedFolderKind4, staged.prerenderFolder, kTextChars);
  lstrcpynW(project->cdLayoutText, staged.cdText, kTextChars);
  for (const StagedContext& context : staged.contexts) ApplyContext(project, context);
}

void FillContextRecord(QZPROJECT* project, int index, VideoContextRecord& r) {
  std::memset(&r, 0, sizeof(r));
  QZVIDEOCONTEXTSETTINGS s{};
  // A save while a render runs keeps the project's own format, not the output's.
  Project_GetOwnVideoContextSettings(project, index, &s);
  r.size = kVideoContextRecordSize;
  r.width = s.width;
  r.height = s.height;
  r.pixelFormat = s.pixelFormat;
  r.renderQuality = RenderQuality_IsValid(s.renderQuality) ? s.renderQuality : kRenderQualityGood;
  r.threes[0] = r.threes[1] = 3;
  r.idleQuality = s.idleQuality;
  r.three32 = 3;
  r.format = s.format;
  r.previewContextIndex = project->previewContextIndex;
  r.activeContextIndex = project->activeContextIndex;
  std::memcpy(r.quadKind0, s.quads[VideoContext_QuadSlot(QZVIDEOQUAD_PROPERTIES)], 16);
  std::memcpy(r.quadKind3, s.quads[VideoContext_QuadSlot(QZVIDEOQUAD_BUS_A)], 16);
  std::memcpy(r.quadKind4, s.quads[VideoContext_QuadSlot(QZVIDEOQUAD_BUS_B)], 16);
  std::memcpy(r.quadKind5, s.quads[VideoContext_QuadSlot(QZVIDEOQUAD_PROPERTIES_EXTRA)], 16);
  r.previewAdjustment = project->previewAdjustment;
  r.previewAdjustmentRate = project->previewAdjustmentRate;
  r.motionBlurValue = s.motionBlurValue;
  r.motionBlurAmount = s.motionBlurAmount;
  r.motionBlurType = s.motionBlurType;
  r.deinterlaceMethod = s.deinterlaceMethod;
  r.busRowCollapsed = project->videoBusRow.collapsed;
  r.busShowsEffects = project->videoBusRow.showsEffects;
  r.busRowHeight = project->videoBusRow.height;
  r.busSwitch = (s.flagWord & QZVIDEOCONTEXT_F_BUS_SWITCH) ? 1 : 0;
  r.busMuted = (s.flagWord & QZVIDEOCONTEXT_F_BUS_MUTED) ? 1 : 0;
  const VideoBusAutomationValues automation = ReadVideoBusAutomation(project);
  r.fadeToColor = automation.fadeToColor;
  r.motionBlur = automation.motionBlur;
  r.supersampling = automation.supersampling;
  r.busShowAutomationControls = project->videoBusRow.showAutomationControls;
  r.automationState = automation.state;
  r.automationWriteMode = automation.writeMode;
  r.automationAdjustment = automation.adjustment;
  r.busMute = automation.mute ? 1 : 0;
  r.rotation = s.rotation;
  r.adaptSourceMedia = s.adaptSourceMedia;
  r.stereoMode = s.stereoMode;
  std::memcpy(r.stereo, s.stereo, sizeof(r.stereo));
}

}  // namespace

HRESULT Project_PersistRecord(QZPROJECT* project, IStream* stream) {
  if (!project || !stream) return E_POINTER;
  wchar_t recordFolder[kTextChars] = {};
  wchar_t prerenderFolder[kTextChars] = {};
  Project_GetFolderPath(recordFolder, kTextChars, project, FALSE, QZFOLDER_RECORD);
  Project_GetFolderPath(prerenderFolder, kTextChars, project, FALSE, QZFOLDER_PRERENDER);
  const int contexts = Project_GetVideoContextCount(project, FALSE);

  ProjectRecordHeader h{};
  h.size = sizeof(ProjectRecordHeader);
  h.version = kProjectRecordVersion;
  h.time = project->time;
  h.contextCount = static_cast<uint32_t>(contexts);
  h.pathBytes = TextBytes(project->path);
  h.recordFolderBytes = TextBytes(recordFolder);
  h.prerenderFolderBytes = TextBytes(prerenderFolder);
  h.eventIdentityCounter = project->eventIdentityCounter;
  h.prerenderedCounter = project->prerenderedCounter;
  h.audioEngineSetting = project->audioEngineSetting;
  h.useCounter = project->useCounter;
  h.optionBits = project->optionBits;
  h.cdTextBytes = TextBytes(project->cdLayoutText);
  h.cdFirstTrack = project->cdFirstTrack;
  for (int i = 0; i < 3; ++i) h.outputFilterSettings[i] = project->outputFilterSettings[i];
  h.metadataItems = MetadataRecord_ItemCount(project->metadata);

  HRESULT hr = Stream_WriteAll(stream, &h, sizeof(h));
  if (SUCCEEDED(hr)) hr = WriteText(stream, project->path);
  if (SUCCEEDED(hr)) hr = WriteText(stream, recordFolder);
  if (SUCCEEDED(hr)) hr = WriteText(stream, prerenderFolder);
  if (SUCCEEDED(hr)) hr = WriteText(stream, project->cdLayoutText);
  for (int i = 0; SUCCEEDED(hr) && i < contexts; ++i) {
    VideoContextRecord record;
    FillContextRecord(project, i, record);
    hr = Stream_WriteAll(stream, &record, sizeof(record));
  }
  if (SUCCEEDED(hr) && h.metadataItems) hr = MetadataRecord_Persist(project->metadata, stream);
  return FAILED(hr) ? hr : S_OK;
}

HRESULT Project_LoadRecord(IStream* stream, QZPROJECT* project, DWORD* version) {
  if (!stream || !project) return E_POINTER;
  auto staged = std::make_unique<StagedRecord>();
  HRESULT hr = ReadHeader(stream, *staged);
  if (FAILED(hr)) return hr;
  const ProjectRecordHeader& h = staged->header;
  if (staged->hasVersion) {
    if (version) *version = h.version;
    if (h.version > kProjectRecordVersion) return QZ_E_NEWERVERSION;
    if (h.version == kProjectRecordObsoleteVersion) {
      QzErrorHandler_DetailsAddString(QZ_E_OBSOLETE_DETAIL, QzGetString(nullptr, IDS_OBSOLETE_PRERELEASE));
      return QZ_E_OBSOLETE;
    }
  } else if (version) {
    *version = 0;
  }
  hr = ReadText(stream, h.pathBytes, staged->path);
  if (SUCCEEDED(hr)) hr = ReadText(stream, h.recordFolderBytes, staged->recordFolder);
  if (SUCCEEDED(hr)) hr = ReadText(stream, h.prerenderFolderBytes, staged->prerenderFolder);
  if (SUCCEEDED(hr)) hr = ReadText(stream, h.cdTextBytes, staged->cdText);
  if (SUCCEEDED(hr)) hr = ReadContexts(stream, project, *staged);
  if (SUCCEEDED(hr)) hr = MetadataRecord_Load(stream, h.metadataItems, &staged->metadata);
  if (FAILED(hr)) return hr;
  Apply(project, *staged);
  return S_OK;
}
