// Type settings of tracks on streams, track-motion blocks and the automation
// values the settings carry.
#include <cstring>
#include <vector>

#include "model/services/controlsurfacefeed.h"
#include "kernel/dib/qzoverlay.h"
#include "kernel/text/qzlang.h"
#include "kernel/vocabulary/results.h"
#include "model/automation/automation.h"
#include "model/core/eventsubrecords.h"
#include "model/core/project.h"
#include "model/storage/records/trackrecords.h"
#include "model/storage/subrecordstream.h"
#include "model/storage/tracklevelsform.h"
#include "model/core/track.h"
#include "model/mixer/trackfx.h"
#include "model/storage/trackstream.h"
#include "model/core/motiondata.h"
#include "framework/streampeek.h"
#include "model/services/trackmotion.h"
#include "model/services/videoeffects.h"
#include "kernel/vocabulary/changecodes.h"
#include "model/core/videoeffectchain.h"

namespace {

constexpr int kTrackStreamSettingsOwnerTrack = 2;
constexpr int kCompositorPluginKind = 3;
constexpr int32_t kModeSourceAlpha3D = 12;
// Turned into kModeSourceAlpha3D when a current record is read, so a stored 13 arrives in the
// settings as 12.
constexpr int32_t kModeObsolete3D = 13;
constexpr int32_t kModeDefault = 4;
// In records without a compositing level, this bit of the switches decides between level 1 and
// level 0.
constexpr uint32_t kSwitchCompositingChild = 0x20;

// Copies the bit pattern, not the number: 1.0f becomes 0x3F800000, not 1. The audio form keeps its
// levels as such words, and Float is the way back.
uint32_t Bits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  return bits;
}
float Float(uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, 4);
  return value;
}

// The loader reads as many bytes as the record claims over a form on the stack, so a size must be
// in this list before it is used, and no entry may be larger than the form.
bool IsAudioSize(uint32_t size) {
  for (uint32_t known : kAudioTrackSizes)
    if (size == known) return true;
  return false;
}

// Whether a field of `bytes` bytes at `offset` is inside a record of `size` bytes.
bool Holds(uint32_t size, size_t offset, size_t bytes = 4) { return offset + bytes <= size; }

// Gives an empty text when the string is missing, so the chain loader gets a valid pointer in any
// case.
const wchar_t* Label(UINT id) {
  const wchar_t* text = QzGetString(nullptr, id);
  return text ? text : L"";
}

int ChainCount(const CVideoEffectChain* chain) { return chain ? chain->Count() : 0; }

// A kernel compositor (the track's mode menu lists them) or a compositor plug-in.
bool CompositorInstalled(const GUID& id) {
  if (QzOverlay_FindById(id) >= 0) return true;
  // A GUID in text form takes 38 characters with its braces, and the terminator makes 39, so 40 is
  // enough.
  wchar_t text[40];
  if (!StringFromGUID2(id, text, 40)) return false;
  return VideoPluginList_FindById(text, kCompositorPluginKind) != nullptr;
}

// Chains read from a record: they replace the old ones only on success.
struct StagedChains {
  // The read flags tell a chain the record stores as empty from one the record does not have: the
  // first empties the present chain, the second leaves it alone. The destructor frees what was not
  // taken over, so whoever takes a chain must set its pointer to null here.
  CVideoEffectChain* block[2] = {};
  CVideoEffectChain* second = nullptr;
  CVideoEffectChain* fx = nullptr;
  bool blockRead[2] = {};
  bool secondRead = false;
  bool fxRead = false;
  ~StagedChains() {
    delete block[0];
    delete block[1];
    delete second;
    delete fx;
  }
};

// The flag is set for a count of 0 too, since an empty stored chain is also an answer. When the
// load fails the whole staging is dropped, and the flag no longer matters.
HRESULT LoadChain(IStream* stream, uint32_t count, CVideoEffectChain** slot, bool* read, QZTRACK* track) {
  *read = true;
  return VideoFxChain_LoadInstances(stream, static_cast<int>(count), 0, slot, track, kTrackStreamSettingsOwnerTrack, -1, 0,
                                    Label(IDS_LABEL_TRACK_FILTER));
}

// Without a read the slot stays. With a loaded chain the old one is deleted and the new one
// changes owner. With a read that gave no chain the present object stays but is emptied.
void ReplaceChain(CVideoEffectChain*& slot, CVideoEffectChain*& loaded, bool read) {
  if (!read) return;
  if (loaded) {
    delete slot;
    slot = loaded;
    loaded = nullptr;
  } else if (slot) {
    slot->RemoveAll();
  }
}

// Skips `bytes` bytes of a record's tail that this build does not use.
HRESULT Skip(IStream* stream, uint32_t bytes) {
  // Reads the bytes instead of seeking past them, so a tail cut short is reported as an error. 600
  // bytes go in steps of 256, 256 and 88.
  uint8_t scratch[256];
  while (bytes > 0) {
    const uint32_t n = bytes < sizeof(scratch) ? bytes : static_cast<uint32_t>(sizeof(scratch));
    HRESULT hr = Stream_ReadExact(stream, scratch, n, QZ_E_SHORTRECORD);
    if (FAILED(hr)) return hr;
    bytes -= n;
  }
  return S_OK;
}

// Words 0 and 1 go to the unused field, word 2 to the switches, words 3 to 6 to the first colour
// and words 11 to 18 to the colours after it. Words 7 to 10 and 19 to 22 are passed over.
void ColoursFromArea(QZVIDEOTRACKSETTINGS* s, const int32_t area[23]) {
  // Offsets 4 to 95 of every form: seven words, 16 zero bytes, eight words, 16 zero bytes.
  std::memcpy(s->unused, &area[0], 8);
  std::memcpy(&s->switches, &area[2], 4);
  std::memcpy(&s->colors[0], &area[3], 16);
  std::memcpy(&s->colors[1], &area[11], 32);
}

}  // namespace

// ---- Automation values ----

float Track_GetAutomationValue(const QZTRACK* track, int32_t type, int32_t index) {
  if (!track) return 0.0f;
  // An automation interface has precedence, and the fields below answer only for a track without
  // one.
  if (track->automation) return track->automation->GetValue(type, index);
  // The reference is bound for a video track as well, so each case that reads through it asks for
  // an audio track first. The three params are pan, front/back and centre, in that order.
  const QZAUDIOTRACKSETTINGS& a = track->audio;
  const bool audio = track->type == QZTRACK_AUDIO;
  switch (type) {
    case kParamVolume: return audio ? a.volume : 0.0f;
    case kParamPan: return audio ? a.params[0] : 0.0f;
    case kParamSurroundFrontBack: return audio ? a.params[1] : 0.0f;
    case kParamSurroundCenter: return audio ? a.params[2] : 0.0f;
    case kParamSurroundSmoothness: return track->automationValues.surroundSmoothness;
    // An index outside the sends gives 0, not an error.
    case kParamFxSendLevel: return audio && index >= 0 && index < 32 ? a.fxSends[index].value : 0.0f;
    case kParamBusSendLevel: return audio && index >= 0 && index < 26 ? a.busSends[index].value : 0.0f;
    case kParamMute: return (track->flags & QZTRACK_F_MUTE) ? 1.0f : 0.0f;
    case kParamCompositeLevel: return track->automationValues.compositeLevel;
    case kParamFadeToColor: return track->automationValues.fadeToColor;
    default: return 0.0f;
  }
}

void Track_StoreAutomationValue(QZTRACK* track, int32_t type, int32_t index, float value) {
  if (!track) return;
  // The value goes to the interface and also into the track's own fields, so it can be read either
  // way. For volume, pan, centre and sends this overwrites the track's own values; code that must
  // keep the two apart uses TrackLevels_StoreAutomation instead.
  if (track->automation) track->automation->StoreValue(type, index, kTouchNone, value);
  QZAUDIOTRACKSETTINGS& a = track->audio;
  const bool audio = track->type == QZTRACK_AUDIO;
  switch (type) {
    case kParamVolume: if (audio) a.volume = value; break;
    case kParamPan: if (audio) a.params[0] = value; break;
    case kParamSurroundFrontBack: if (audio) a.params[1] = value; break;
    case kParamSurroundCenter: if (audio) a.params[2] = value; break;
    case kParamSurroundSmoothness: track->automationValues.surroundSmoothness = value; break;
    // The range is tested for the track's own entries; the interface above has already been given
    // the index as it came.
    case kParamFxSendLevel: if (audio && index >= 0 && index < 32) a.fxSends[index].value = value; break;
    case kParamBusSendLevel: if (audio && index >= 0 && index < 26) a.busSends[index].value = value; break;
    case kParamMute:
      // Any value other than zero mutes, negative ones included.
      track->flags = value != 0.0f ? track->flags | QZTRACK_F_MUTE : track->flags & ~QZTRACK_F_MUTE;
      break;
    case kParamCompositeLevel: track->automationValues.compositeLevel = value; break;
    case kParamFadeToColor: track->automationValues.fadeToColor = value; break;
    default: break;
  }
}

// The three pointers must be valid, as they are written in every case. Without a track they get 0.
void Track_GetAutomationModes(const QZTRACK* track, int32_t* state, int32_t* writeMode, int32_t* adjustment) {
  if (track && track->automation) {
    *state = track->automation->GetAutomationMode();
    *writeMode = track->automation->GetWriteMode();
    *adjustment = track->automation->GetAdjustmentMode();
    return;
  }
  *state = track ? track->automationValues.state : 0;
  *writeMode = track ? track->automationValues.writeMode : 0;
  *adjustment = track ? track->automationValues.adjustment : 0;
}

void Track_SetAutomationModes(QZTRACK* track, int32_t state, int32_t writeMode, int32_t adjustment) {
  if (!track) return;
  if (track->automation) {
    track->automation->SetWriteMode(writeMode, FALSE);
    track->automation->SetAdjustmentMode(adjustment, FALSE);
    track->automation->SetAutomationState(state, FALSE);
  }
  // Kept in the track too, even when an interface took them, because Track_GetAutomationModes
  // reads these fields when there is no interface.
  track->automationValues.state = state;
  track->automationValues.writeMode = writeMode;
  track->automationValues.adjustment = adjustment;
}

void Track_ReportLoadedAudioSettings(QZTRACK* track) {
  // Sends three separate notices, each with one parameter bit next to the automation values bit.
  for (uint32_t field : {kChangeMaskVolume, kChangeMaskPan, kChangeMaskSend})
    ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeValues, kChangeMaskAutomationValues | field, track);
}

// ---- Track motion ----

HRESULT TrackMotionData_Persist(const void* block, IStream* stream) {
  if (!stream) return E_POINTER;
  // With a block the motion subsystem writes the record. Without one a record with no keyframes is
  // still written, because the reader expects one for each of the two blocks and would otherwise
  // take the first chain for motion.
  if (block) return TrackMotion_PersistData(block, stream);
  // An absent record: no rows.
  TrackMotionForm form{};
  form.size = sizeof(form);
  form.currentList = -1;
  return Stream_WriteAll(stream, &form, sizeof(form));
}

HRESULT TrackMotionData_Load(IStream* stream, void** block, QZTRACK* track) {
  if (!stream || !block) return E_POINTER;
  *block = nullptr;
  // A service that reads no records (E_NOTIMPL) leaves the stream untouched.
  if (ModelServices_GetTrackMotion()) {
    HRESULT hr = TrackMotion_LoadData(stream, track, block);
    // Any other result is final, failures included. After E_NOTIMPL the stream still stands at the
    // start of the record, and the plain header can be read here.
    if (hr != E_NOTIMPL) return hr;
  }
  TrackMotionForm form{};
  HRESULT hr = Stream_ReadExact(stream, &form, sizeof(form), QZ_E_SHORTRECORD);
  if (FAILED(hr)) return hr;
  // Only a record without keyframes can be read here. It leaves *block null and counts as a
  // success; one with keyframes fails, so that its motion is not dropped unnoticed.
  if (form.size != sizeof(form)) return QZ_E_SHORTRECORD;
  // Keyframes need the motion subsystem.
  if (form.keyframeCounts[0] || form.keyframeCounts[1] || form.keyframeCounts[2]) return E_NOTIMPL;
  return S_OK;
}

// ---- Video settings ----

HRESULT VideoTrack_PersistSettings(const QZVIDEOTRACKSETTINGS* s, IStream* stream, BOOL deep, const QZTRACK* track) {
  // Writes the fixed form and, when deep, what its counts announce. The counts are written in a
  // shallow record as well, so a record has to be read with the same deep value it was written
  // with.
  if (!s || !stream) return E_POINTER;
  // Zeroed as a whole, which also gives the two gaps in the colour area their zero bytes.
  VideoTrackForm form{};
  form.size = kVideoTrackFormSize;
  std::memcpy(&form.words[0], s->unused, 8);
  std::memcpy(&form.words[2], &s->switches, 4);
  std::memcpy(&form.words[3], &s->colors[0], 16);
  std::memcpy(form.moreWords, &s->colors[1], 32);
  form.videoRevision = s->videoRevision;
  for (int i = 0; i < 2; ++i) {
    form.blocks[i].mode = s->blocks[i].mode;
    form.blocks[i].level = s->blocks[i].level;
    form.blocks[i].compositor = s->blocks[i].compositor;
    form.blocks[i].chainCount = static_cast<uint32_t>(ChainCount(s->blocks[i].chain));
  }
  form.motionWord = s->motion ? s->motion->kind : 0;
  form.fxCount = static_cast<uint32_t>(ChainCount(s->fxChain));
  // Without a track the neutral values are written: composite level 1, fade 0, not muted.
  form.compositeLevel = track ? Track_GetAutomationValue(track, kParamCompositeLevel, 0) : 1.0f;
  form.fadeToColor = track ? Track_GetAutomationValue(track, kParamFadeToColor, 0) : 0.0f;
  form.compositingLevel = s->compositingLevel;
  form.muted = track && Track_GetAutomationValue(track, kParamMute, 0) != 0.0f ? 1u : 0u;
  HRESULT hr = Stream_WriteAll(stream, &form, sizeof(form));
  if (FAILED(hr) || !deep) return hr;
  // Motion of both blocks, then the chains of both blocks, then the track's effects:
  // ReadCurrentVideoRecord reads them in this order.
  for (int i = 0; i < 2 && SUCCEEDED(hr); ++i) hr = TrackMotionData_Persist(s->blocks[i].motion, stream);
  for (int i = 0; i < 2 && SUCCEEDED(hr); ++i) hr = VideoFxChain_PersistInstances(s->blocks[i].chain, stream);
  if (SUCCEEDED(hr)) hr = VideoFxChain_PersistInstances(s->fxChain, stream);
  return hr;
}

namespace {

// A video track record as read, before the settings take it over: the
// values, the track's automation values, the blocks' motion and the chains.
struct VideoStaging {
  // Starts as a copy of the present settings, so a field the record lacks keeps its value. The
  // chain and motion pointers inside the copy still belong to those settings; what the read itself
  // creates is in motion and chains below.
  QZVIDEOTRACKSETTINGS v;
  float compositeLevel = 1.0f, fadeToColor = 0.0f;
  bool muted = false, hasAutomation = false;
  // Not freed by a destructor, unlike the chains: VideoTrack_LoadSettings frees these blocks on
  // failure, and TakeVideoStaging passes them on or frees them on success.
  void* motion[2] = {};
  StagedChains chains;
};

// The current record (more than 148 bytes; a longer one's tail skipped):
// both blocks, the automation values, and in a deep read the blocks' motion
// and every chain.
HRESULT ReadCurrentVideoRecord(IStream* stream, uint32_t size, BOOL deep, QZTRACK* track, VideoStaging* st) {
  VideoTrackForm form{};
  // A longer record is read up to the known form and its tail skipped, so the stream stands where
  // the motion and chains begin. The 4 bytes left out here and in the next line are the size word,
  // which the caller has consumed.
  const uint32_t used = size < kVideoTrackFormSize ? size : kVideoTrackFormSize;
  HRESULT hr = Stream_ReadExact(stream, reinterpret_cast<uint8_t*>(&form) + 4, used - 4, QZ_E_SHORTRECORD);
  if (SUCCEEDED(hr)) hr = Skip(stream, size - used);
  if (FAILED(hr)) return hr;
  QZVIDEOTRACKSETTINGS& v = st->v;
  int32_t area[23];
  // Copies 92 bytes from words onwards, moreWords included. That field must therefore start at
  // area[11], where ColoursFromArea looks for the later colours.
  std::memcpy(area, form.words, sizeof(area));
  ColoursFromArea(&v, area);
  v.videoRevision = form.videoRevision;
  for (int i = 0; i < 2; ++i) {
    v.blocks[i].mode = form.blocks[i].mode == kModeObsolete3D ? kModeSourceAlpha3D : form.blocks[i].mode;
    v.blocks[i].level = form.blocks[i].level;
    v.blocks[i].compositor = form.blocks[i].compositor;
  }
  if (v.motion && form.motionWord) v.motion->kind = form.motionWord;
  // Up to this size the record has no level of its own, and the child switch gives it: switches of
  // 0x21 mean level 1, switches of 0x01 level 0.
  v.compositingLevel =
      size <= kVideoTrackFormNoLevel ? ((v.switches & kSwitchCompositingChild) ? 1 : 0) : form.compositingLevel;
  st->compositeLevel = form.compositeLevel;
  st->fadeToColor = form.fadeToColor;
  st->muted = form.muted != 0;
  st->hasAutomation = true;
  // In a shallow read the read flags stay false, so the present chains are kept although the form
  // carries counts.
  if (!deep) return hr;
  StagedChains& chains = st->chains;
  for (int i = 0; i < 2 && SUCCEEDED(hr); ++i) hr = TrackMotionData_Load(stream, &st->motion[i], track);
  for (int i = 0; i < 2 && SUCCEEDED(hr); ++i)
    hr = LoadChain(stream, form.blocks[i].chainCount, &chains.block[i], &chains.blockRead[i], track);
  if (SUCCEEDED(hr)) hr = LoadChain(stream, form.fxCount, &chains.fx, &chains.fxRead, track);
  return hr;
}

// The older records (140 and 148 bytes) and the oldest (100 to 128): one
// block, its chain counts in the record (older) or after it (oldest, whose
// chains follow even in a shallow read); a custom compositor that is not
// installed falls back to the default mode.
HRESULT ReadOldVideoRecord(IStream* stream, uint32_t size, bool older, BOOL deep, QZTRACK* track,
                           VideoStaging* st) {
  int32_t area[23] = {};
  int32_t mode = kModeDefault;
  float level = 1.0f;
  GUID compositor{};
  uint32_t counts[3] = {};  // track FX, second chain, the block's chain
  bool chainsFollow = false;
  QZVIDEOTRACKSETTINGS& v = st->v;
  HRESULT hr = S_OK;
  // The older form ends with its three counts, all inside the record.
  if (older) {
    VideoTrackFormOld form{};
    hr = Stream_ReadExact(stream, reinterpret_cast<uint8_t*>(&form) + 4, size - 4, QZ_E_SHORTRECORD);
    if (FAILED(hr)) return hr;
    std::memcpy(area, form.colorArea, sizeof(area));
    v.videoRevision = form.videoRevision;
    mode = form.mode;
    level = form.level;
    compositor = form.compositor;
    counts[0] = form.fxCount;
    counts[1] = form.secondCount;
    counts[2] = form.blockCount;
    chainsFollow = deep;
  } else {
    VideoTrackFormOldest form{};
    hr = Stream_ReadExact(stream, reinterpret_cast<uint8_t*>(&form) + 4, size - 4, QZ_E_SHORTRECORD);
    // Two counts of 4 bytes follow the oldest form. The third stays 0 and is not used, as this
    // form has no chain for the block.
    if (SUCCEEDED(hr)) hr = Stream_ReadExact(stream, counts, 8, QZ_E_SHORTRECORD);
    if (FAILED(hr)) return hr;
    std::memcpy(area, form.colorArea, sizeof(area));
    // The form grew at its end: 100 bytes stop before the mode, 104 before the level, and 128 add
    // the 16 bytes of the compositor to the 112 before them. A field the record does not reach
    // gets its default.
    mode = size == 100 ? kModeDefault : form.mode;
    level = size <= 104 ? 1.0f : form.level;
    if (size >= 128) compositor = form.compositor;
    chainsFollow = true;  // also in shallow reads
  }
  ColoursFromArea(&v, area);
  // Mode -1 means the compositor is named by its id. When it cannot be found, the id is cleared
  // together with the mode, so the block does not keep a name that no longer applies.
  if (mode == -1 && !CompositorInstalled(compositor)) {
    mode = kModeDefault;
    compositor = GUID{};
  }
  // An old record describes the first block only; the second keeps what VideoTrack_LoadSettings
  // put there before the read.
  v.blocks[0].mode = mode;
  v.blocks[0].level = level;
  v.blocks[0].compositor = compositor;
  v.compositingLevel = (v.switches & kSwitchCompositingChild) ? 1 : 0;
  // These forms hold no automation values. Setting the flag makes the staging's defaults, level 1,
  // no fade and not muted, replace those the track has now.
  st->hasAutomation = true;
  if (!chainsFollow) return hr;
  StagedChains& chains = st->chains;
  hr = LoadChain(stream, counts[0], &chains.fx, &chains.fxRead, track);
  if (SUCCEEDED(hr)) hr = LoadChain(stream, counts[1], &chains.second, &chains.secondRead, track);
  // The oldest form leaves blockRead false, so the first block keeps its present chain.
  if (SUCCEEDED(hr) && older) hr = LoadChain(stream, counts[2], &chains.block[0], &chains.blockRead[0], track);
  return hr;
}

// Everything was read: the settings take it over (the blocks' motion only
// from a deep read of the current record), and the track its automation values.
void TakeVideoStaging(VideoStaging* st, bool takeMotion, QZVIDEOTRACKSETTINGS* s, QZTRACK* track) {
  // Runs after the last read, so a record that breaks off in the middle never gets this far. It
  // takes ownership piece by piece and clears each staged pointer it has passed on.
  const QZVIDEOTRACKSETTINGS& v = st->v;
  std::memcpy(s->unused, v.unused, sizeof(s->unused));
  s->switches = v.switches;
  std::memcpy(s->colors, v.colors, sizeof(s->colors));
  s->videoRevision = v.videoRevision;
  s->compositingLevel = v.compositingLevel;
  StagedChains& chains = st->chains;
  for (int i = 0; i < 2; ++i) {
    s->blocks[i].mode = v.blocks[i].mode;
    s->blocks[i].level = v.blocks[i].level;
    s->blocks[i].compositor = v.blocks[i].compositor;
    // A null block replaces the present motion as well, since in a deep read it says that the
    // record has none.
    if (takeMotion) {
      TrackMotion_FreeData(s->blocks[i].motion);
      s->blocks[i].motion = st->motion[i];
    } else {
      TrackMotion_FreeData(st->motion[i]);
    }
    st->motion[i] = nullptr;
    ReplaceChain(s->blocks[i].chain, chains.block[i], chains.blockRead[i]);
  }
  ReplaceChain(s->secondChain, chains.second, chains.secondRead);
  ReplaceChain(s->fxChain, chains.fx, chains.fxRead);
  if (track && st->hasAutomation) {
    // Written through the general setter, so the values reach the automation interface and the
    // track's own fields alike.
    Track_StoreAutomationValue(track, kParamCompositeLevel, 0, st->compositeLevel);
    Track_StoreAutomationValue(track, kParamFadeToColor, 0, st->fadeToColor);
    Track_StoreAutomationValue(track, kParamMute, 0, st->muted ? 1.0f : 0.0f);
  }
}

}  // namespace

HRESULT VideoTrack_LoadSettings(IStream* stream, BOOL deep, QZVIDEOTRACKSETTINGS* s, QZTRACK* track) {
  if (!stream || !s) return E_POINTER;
  uint32_t size = 0;
  HRESULT hr = Stream_ReadExact(stream, &size, sizeof(size), QZ_E_SHORTRECORD);
  if (FAILED(hr)) return hr;
  // Anything above 148 bytes is taken as the current form, even if longer than this program knows,
  // while the old sizes must match exactly: 120 or 144 is refused.
  const bool current = size > 148;
  const bool older = size == 148 || size == 140;
  const bool oldest = size == 100 || size == 104 || size == 108 || size == 112 || size == 128;
  if (!current && !older && !oldest) return QZ_E_SHORTRECORD;

  VideoStaging st{*s};  // values only; chains are staged apart
  // Preset for the old records, which have no second block. A current record overwrites both
  // values.
  st.v.blocks[1].level = 1.0f;
  st.v.blocks[1].mode = g_appPrefs.defaultCompositingMode;
  hr = current ? ReadCurrentVideoRecord(stream, size, deep, track, &st)
               : ReadOldVideoRecord(stream, size, older, deep, track, &st);
  if (FAILED(hr)) {
    // The staged chains go with the staging when it leaves scope, but the motion blocks have to be
    // freed by hand.
    for (void* m : st.motion) TrackMotion_FreeData(m);
    return hr;
  }
  TakeVideoStaging(&st, deep && current, s, track);
  return S_OK;
}

// ---- Audio settings ----

HRESULT AudioTrack_LoadSettings(IStream* stream, BOOL deep, QZAUDIOTRACKSETTINGS* s, QZTRACK* track) {
  return AudioTrack_LoadSettingsAndLevels(stream, deep, s, track, nullptr);
}

// Reads the form and, when deep, the effect graph into local storage, and fills the settings after
// that. The order matters: the checks on size, on the missing track and on the graph all come
// before the first field of the settings is assigned.
HRESULT AudioTrack_LoadSettingsAndLevels(IStream* stream, BOOL deep, QZAUDIOTRACKSETTINGS* s, QZTRACK* track,
                                         TrackAutomationLevels* levels) {
  if (!stream || !s) return E_POINTER;
  const uint32_t size = Stream_PeekDword(stream);
  if (!IsAudioSize(size)) return QZ_E_UNKNOWNSIZE;
  const AppPrefs& prefs = g_appPrefs;
  AudioTrackForm form{};
  // These are the values for whatever the record does not reach. The read below overwrites the
  // first size bytes of the form and leaves the rest.
  form.recordInput = -1;
  form.values[0] = Bits(prefs.defaultTrackVolume);
  form.values[1] = Bits(prefs.trackParam10636);
  form.values[2] = Bits(prefs.trackParam10637);
  form.values[3] = Bits(prefs.trackParam10638);
  // Sends beyond the end of a short record keep these flags and a level of zero.
  for (auto& send : form.fxSends) send.flags = 6;
  for (auto& send : form.busSends) send.flags = 1;
  form.recordChannelMode = prefs.defaultRecordChannel;
  form.panType = prefs.defaultTrackPanType;
  form.panMode = prefs.defaultPanMode;
  form.recordInputKind = 8;
  HRESULT hr = Stream_ReadExact(stream, &form, size, QZ_E_SHORTRECORD);
  if (FAILED(hr)) return hr;
  // Up to 512 bytes the pan type and pan mode are not taken from the record, so the preferences
  // are put back over anything the read left there.
  if (size <= 512) {
    form.panType = prefs.defaultTrackPanType;
    form.panMode = prefs.defaultPanMode;
  }
  // The track's own values are the values and the send entries; the
  // automation values follow the pan mode (neutral where the record ends
  // before them, or where it copies the own values as files written before the
  // two were kept apart do).
  const TrackAutomationLevels automation = TrackLevels_FromForm(form, size);
  // The smoothness is the second surround value, so the record must reach 8 bytes past the start
  // of the field. If it ends sooner, the track's present smoothness is kept, or 0 without a track.
  const float smoothness = Holds(size, offsetof(AudioTrackForm, surround) + 4)
                               ? form.surround[1]
                               : (track ? track->automationValues.surroundSmoothness : 0.0f);
  // A record that ends before this field leaves the mute state as the track has it.
  const bool muted = Holds(size, offsetof(AudioTrackForm, muted)) ? form.muted != 0
                                                                  : track && (track->flags & QZTRACK_F_MUTE);

  // The plug-ins follow the record; a graph is read whole before anything changes.
  void* graph = nullptr;
  uint32_t legacyCount = 0;
  if (deep) {
    FxChain_CommitChange(track, s, FALSE);
    // From 776 bytes on, the form has the plug-in count and a single graph follows. Shorter
    // records are followed by a count of their own and then by that many single effects, which are
    // loaded at the end.
    if (size >= 776) {
      if (form.pluginCount > 0) hr = AudioGraph_Load(stream, &graph);
    } else {
      hr = Stream_ReadExact(stream, &legacyCount, sizeof(legacyCount), QZ_E_SHORTRECORD);
      // The single effects can only be loaded into a track. Without one the read stops here, while
      // the settings are still as they were.
      if (SUCCEEDED(hr) && legacyCount > 0 && !track) hr = E_INVALIDARG;
    }
    if (FAILED(hr)) return hr;
  }
  if (graph && track) {
    hr = Track_SetAudioFxGraph(track, static_cast<CQzAudioGraph*>(graph));
    // Released before the result is tested, so the reference from the load is given back on
    // failure too.
    AudioGraph_Release(graph);
    if (FAILED(hr)) return hr;
  } else if (graph) {
    // Without a track the graph is bound to the settings themselves, through their chain field.
    hr = AudioGraph_BindHolder(nullptr, &s->fxChain, graph);
    if (FAILED(hr)) return hr;
  }

  s->kind = 33;
  s->recordInput = form.recordInput;
  s->recordInputKind = Holds(size, offsetof(AudioTrackForm, recordInputKind)) ? form.recordInputKind : 8;
  s->outputSelection = form.outputSelection;
  if (Holds(size, offsetof(AudioTrackForm, reserved))) {
    s->reserved = form.reserved;
  } else if (s->reserved != 2 && s->reserved != 3) {
    s->reserved = form.outputSelection == 0 && s->reserved != 0 ? 2 : 3;
  }
  s->inputAnnounce = form.inputAnnounce;
  std::memcpy(s->fxSends, form.fxSends, sizeof(s->fxSends));
  std::memcpy(s->busSends, form.busSends, sizeof(s->busSends));
  // These are the track's own values. The automation values of the same names are in the local
  // levels and go elsewhere below.
  s->volume = Float(form.values[0]);
  for (int i = 0; i < 3; ++i) s->params[i] = Float(form.values[1 + i]);
  s->recordChannelMode = form.recordChannelMode;
  s->panType = form.panType;
  s->panMode = form.panMode;
  uint32_t monitor = form.monitorPhase;
  // Bits 2 to 4 count only while bit 1 is set, and then at least one of them must be set: 0x02
  // becomes 0x06, 0x0A stays, and 0x1D without bit 1 becomes 0x01.
  if (monitor & 0x2) {
    if ((monitor & 0x1C) == 0) monitor |= 1u << 2;
  } else {
    monitor &= ~0x1Cu;
  }
  s->monitorPhase = monitor;
  if (levels) *levels = automation;

  if (track) {
    // Not done with Track_StoreAutomationValue, which would also write the volume, pan and sends
    // just assigned as the track's own. Smoothness and mute have no second value to protect, so
    // they can use it.
    TrackLevels_StoreAutomation(track, automation);
    Track_StoreAutomationValue(track, kParamSurroundSmoothness, 0, smoothness);
    Track_StoreAutomationValue(track, kParamMute, 0, muted ? 1.0f : 0.0f);
    // A track being staged by the track reader is reported once it is placed.
    const QZPROJECT* project = track->project;
    // Reports at once only for a track found in its project's list, as when settings are read
    // straight into a placed track.
    if (project && project->tracks && QzList_FindSpecificItemRange(project->tracks, 0, -1, track) >= 0)
      Track_ReportLoadedAudioSettings(track);
  }
  // The count is above zero only after a deep read of a record below 776 bytes, and the check
  // above has made sure of a track for that case. Each call takes up the stream where the last one
  // stopped.
  for (uint32_t i = 0; i < legacyCount; ++i) {
    hr = Track_LoadLegacyAudioFx(track, nullptr, stream, 0);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}
