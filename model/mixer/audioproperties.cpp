/*
 * Keeps a project's block of audio properties: fills it from the preferences, frees it, and
 * answers questions about the mixer's channels, ports and routing. The channels sit in one list
 * sorted by kind, and the getters for buses, input buses, sends and soft synths find an item by
 * adding up the counts of the kinds before it. List and counts therefore have to change together,
 * with a sort afterwards. Routing is kept outside the channels, in arrays of words that are read
 * by number. A project without a block is an ordinary case in which lookups find nothing.
 */
#include "model/mixer/audioproperties.h"

#include <mmreg.h>

#include "model/services/transport.h"
#include "kernel/mixer/qzmixercontrols.h"
#include "kernel/vocabulary/results.h"
#include "model/mixer/channellist.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/core/tracksettings.h"
#include "framework/appprefs.h"

namespace {

// A new channel's pan: full depth, and the panner's fourth value at rest.
constexpr float kNewChannelPanDepth = 1.0f;
constexpr float kNewChannelPanW = 0.0f;
// The speaker bits of a pan mode word: front pair, centre, LFE, rear pair.
constexpr int32_t kNewChannelSpeakerBits = 0x3F;

// Folds a null project and a project without a block into one null, so that callers need a single
// test.
const QZAUDIOPROPS* Props(const QZPROJECT* project) { return project ? project->audioProps : nullptr; }

// An index outside the list gives null, and an item inside it may be null as well, so callers test
// the result either way.
MixerChannel* ItemOf(const tQZLIST* list, int32_t i) {
  if (!list || i < 0 || i >= list->count) return nullptr;
  return *QzList_Item<MixerChannel*>(list, i);
}

int32_t CountOf(const tQZLIST* list) { return list ? list->count : 0; }

// Compares addresses and never follows `object`, so a pointer whose channel may be gone can still
// be looked up.
bool InList(const tQZLIST* list, const MixerChannel* object) {
  if (!list || !object) return false;
  for (int32_t i = 0; i < list->count; ++i)
    if (*QzList_Item<MixerChannel*>(list, i) == object) return true;
  return false;
}

// A word of a routing array when n is below the count, else -1.
int32_t WordBelow(const uint32_t* words, int32_t capacity, int32_t count, int32_t n) {
  // Both the live count and the array's size limit the index: with a count of 40 and 32 words, n =
  // 35 gives -1.
  if (n < 0 || n >= count || n >= capacity) return -1;
  return static_cast<int32_t>(words[n]);
}

// The list holds a reference to each of its channels, so these are given back before the list
// goes. The caller's pointer is cleared through the reference parameter.
void ReleaseList(tQZLIST*& list) {
  if (!list) return;
  for (int32_t i = 0; i < list->count; ++i)
    if (MixerChannel* channel = *QzList_Item<MixerChannel*>(list, i)) channel->Release();
  QzList_Destroy(list);
  list = nullptr;
}

// Position of a kind in the list order; kinds outside it sort last.
int KindRank(int32_t kind) {
  // The index sums in Project_GetBus, Project_GetInputBus, Project_GetFxSendBus and
  // Project_GetSoftSynthBus depend on this order; a changed rank needs changed sums there.
  switch (kind) {
    case kMixerVideoBus: return 0;
    case kMixerMaster: return 1;
    case kMixerBus: return 2;
    case kMixerInputBus: return 3;
    case kMixerFxSend: return 4;
    case kMixerSoftSynth: return 5;
    default: return 6;
  }
}

int CompareChannels(void* /*context*/, const void* a, const void* b) {
  const MixerChannel* x = *static_cast<MixerChannel* const*>(a);
  const MixerChannel* y = *static_cast<MixerChannel* const*>(b);
  // With x missing and y present this gives 1 - 0 = 1, which puts x behind y; two missing items
  // compare equal.
  if (!x || !y) return (x ? 0 : 1) - (y ? 0 : 1);  // missing items last
  int rx = KindRank(x->GetKind()), ry = KindRank(y->GetKind());
  if (rx != ry) return rx - ry;
  // Within one kind the channels' own indices decide. They are compared, not subtracted, so large
  // values cannot overflow.
  return x->GetIndex() < y->GetIndex() ? -1 : x->GetIndex() > y->GetIndex() ? 1 : 0;
}

void FillFormat(WAVEFORMATEX* format, WORD tag, WORD channels, WORD bits, DWORD rate) {
  format->wFormatTag = tag;
  format->nChannels = channels;
  format->nSamplesPerSec = rate;
  format->wBitsPerSample = bits;
  // The byte counts follow from the other fields: 16 bits and 2 channels at 48000 give a block of
  // 4 bytes and 192000 bytes a second.
  format->nBlockAlign = static_cast<WORD>((bits / 8) * channels);
  format->nAvgBytesPerSec = format->nBlockAlign * rate;
  format->cbSize = 0;
}

DWORD RateOf(const QZAUDIOPROPS* props) { return props->sampleRate > 0 ? static_cast<DWORD>(props->sampleRate) : 0; }

// The channel's own routing word as the accessors read it; -1 when it has none.
int32_t RoutingWordOf(const QZPROJECT* project, const MixerChannel* channel) {
  switch (channel->GetKind()) {
    // Buses number from 1 while their words start at 0, so bus 1 reads word 0. The other kinds use
    // their index unchanged.
    case kMixerBus: return Project_GetBusOutput(project, channel->GetIndex() - 1);
    case kMixerFxSend: return Project_GetFxSendOutput(project, channel->GetIndex());
    case kMixerSoftSynth: return Project_GetSoftSynthOutput(project, channel->GetIndex());
    case kMixerInputBus: return Project_GetInputBusOutput(project, channel->GetIndex());
    default: return -1;
  }
}

// One flag bit marks a word that names a bus; the remaining bits are then that bus's index, which
// callers compare with GetIndex of the master.
bool RoutesToBus(int32_t word) { return (static_cast<uint32_t>(word) & kMixerRouteToBus) != 0; }
int32_t BusIdOf(int32_t word) { return static_cast<int32_t>(static_cast<uint32_t>(word) & ~kMixerRouteToBus); }

bool CountFull(const QZPROJECT* project, int32_t count, int32_t limit) {
  // Without a block there is no room for a channel, so it counts as full. Recording blocks
  // additions too, whatever the count.
  if (!Props(project)) return true;
  return TransportClient_IsRecording() || count >= limit;
}

}  // namespace

// Overwrites the settings in place but leaves the channel and port lists, the saved streams and
// the input-bus fields alone. Project_CreateAudioProperties relies on this, as it sets the
// input-bus words before calling here.
HRESULT Project_InitAudioProperties(QZAUDIOPROPS* block) {
  if (!block) return E_POINTER;
  const AppPrefs& prefs = g_appPrefs;
  block->masterBusMode = prefs.defaultMasterBusMode;
  // A mode other than these two keeps the channel count that the block already had, which is 0 in
  // a fresh one.
  if (block->masterBusMode == kMasterModeStereo)
    block->outputChannelCount = 2;
  else if (block->masterBusMode == kMasterModeSurround)
    block->outputChannelCount = 6;
  block->mixerDriverModel = prefs.mixerDriverModel;
  lstrcpynW(block->mixerDriverModelName, prefs.mixerDriverModelName, ARRAYSIZE(block->mixerDriverModelName));
  block->midiDriverType = prefs.midiDriverType;
  block->reserved = 0;
  // The bus count follows the preference, kept within the mixer's limit.
  block->busCount = prefs.defaultBusCount < 0 ? 0 : prefs.defaultBusCount > kMaxBuses ? kMaxBuses : prefs.defaultBusCount;
  block->fxSendCount = 0;
  block->softSynthCount = 0;
  block->formatTag = WAVE_FORMAT_PCM;
  block->sampleRate = prefs.defaultSampleRate;
  block->bitDepth = static_cast<uint32_t>(prefs.defaultBitDepth);
  block->masterOutputs[0] = prefs.defaultMasterPort;
  block->masterOutputs[1] = prefs.defaultCenterLfePort;
  block->masterOutputs[2] = prefs.defaultRearSurroundPort;
  // The flag with no other bits routes to the bus whose index is 0.
  for (uint32_t& word : block->busOutputs) word = kMixerRouteToBus;
  for (int i = 1; i < 128; ++i) block->fxSendOutputs[i] = 0;
  for (uint32_t& word : block->softSynthOutputs) word = 0;
  block->videoBusOutput = prefs.defaultMasterPort;
  block->pendingOutputShift = 0;
  const AudioProps_EngineHooks& hooks = AudioEngine_DefaultHooks();
  block->engineHooks.pairs[0] = hooks.pairs[0];
  block->engineHooks.pairs[1] = hooks.pairs[1];
  block->engineHooks.last = hooks.last;
  return S_OK;
}

// May be called again on a project that has a block: the block stays where it is, lists included,
// and its settings return to the preferences.
HRESULT Project_CreateAudioProperties(QZPROJECT* project) {
  if (!project) return E_POINTER;
  if (!project->audioProps) {
    project->audioProps = static_cast<QZAUDIOPROPS*>(App_AllocZeroed(sizeof(QZAUDIOPROPS)));
    if (!project->audioProps) return E_OUTOFMEMORY;
    // A fresh block has no input buses and leaves their ports unassigned.
    for (uint32_t& word : project->audioProps->inputBusOutputs) word = kMixerRouteToBus;
    for (int32_t& port : project->audioProps->inputBusInputPorts) port = kInputBusNoPort;
  }
  return Project_InitAudioProperties(project->audioProps);
}

// What the block refers to is released before the block itself, since the pointers live in it.
void Project_FreeAudioProperties(QZPROJECT* project) {
  if (!project || !project->audioProps) return;
  QZAUDIOPROPS* props = project->audioProps;
  ReleaseList(props->channels);
  ReleaseList(props->inputPorts);
  ReleaseList(props->outputPorts);
  for (IStream** stream : {&props->savedMixerStream, &props->savedBusTrackOrderStream, &props->pendingBusRecords}) {
    if (*stream) (*stream)->Release();
    *stream = nullptr;
  }
  App_FreeZeroed(props);
  // With the pointer cleared, later getters see a project without a block and a second call
  // returns at once.
  project->audioProps = nullptr;
}

// Has to run after channels are added or renumbered, or the getters that compute positions return
// the wrong channel.
HRESULT AudioProps_SortChannelList(tQZLIST* channels) {
  if (!channels) return QZ_E_NOLIST;
  return QzList_Sort(channels, nullptr, CompareChannels);
}

// Copies the block as it stands, so the lists and streams in the copy are the project's own and no
// reference is taken for them here. The caller must not release them, nor use them after the
// project's block is freed.
HRESULT Project_GetAudioProperties(const QZPROJECT* project, QZAUDIOPROPS* block) {
  if (!block) return E_POINTER;
  const QZAUDIOPROPS* props = Props(project);
  if (!props) return E_POINTER;
  *block = *props;
  return S_OK;
}

// A missing block has its own answer, so that callers can tell it from a real mode.
int32_t Project_GetMasterBusMode(const QZPROJECT* project) {
  const QZAUDIOPROPS* props = Props(project);
  return props ? props->masterBusMode : kMasterModeNoProject;
}

uint32_t Project_GetOutputChannelCount(const QZPROJECT* project) {
  const QZAUDIOPROPS* props = Props(project);
  return props ? props->outputChannelCount : 0;
}

int32_t Project_GetBusCount(const QZPROJECT* project) { return Props(project) ? Props(project)->busCount : 0; }
int32_t Project_GetFxSendCount(const QZPROJECT* project) { return Props(project) ? Props(project)->fxSendCount : 0; }
int32_t Project_GetSoftSynthCount(const QZPROJECT* project) {
  return Props(project) ? Props(project)->softSynthCount : 0;
}
int32_t Project_GetInputBusCount(const QZPROJECT* project) {
  return Props(project) ? Props(project)->inputBusCount : 0;
}

tQZLIST* Project_GetBusList(const QZPROJECT* project) { return Props(project) ? Props(project)->channels : nullptr; }
int32_t Project_GetBusListCount(const QZPROJECT* project) { return CountOf(Project_GetBusList(project)); }
// The sort puts the video bus at 0 and the master at 1. Both getters count on exactly one video
// bus in the list.
MixerChannel* Project_GetVideoBus(const QZPROJECT* project) { return ItemOf(Project_GetBusList(project), 0); }
MixerChannel* Project_GetMasterBus(const QZPROJECT* project) { return ItemOf(Project_GetBusList(project), 1); }
MixerChannel* Project_GetBusByListIndex(const QZPROJECT* project, int32_t i) {
  return ItemOf(Project_GetBusList(project), i);
}

MixerChannel* Project_GetBus(const QZPROJECT* project, int32_t n) {
  const QZAUDIOPROPS* props = Props(project);
  if (!props || n < 0 || n >= props->busCount) return nullptr;
  // The 2 steps over the video bus and the master, so bus 0 is item 2.
  return ItemOf(props->channels, n + 2);
}

MixerChannel* Project_GetInputBus(const QZPROJECT* project, int32_t n) {
  const QZAUDIOPROPS* props = Props(project);
  if (!props || n < 0 || n >= props->inputBusCount) return nullptr;
  // Input buses follow the buses: with 3 buses, input bus 1 is item 3 + 1 + 2 = 6.
  return ItemOf(props->channels, props->busCount + n + 2);
}

MixerChannel* Project_GetFxSendBus(const QZPROJECT* project, int32_t n) {
  const QZAUDIOPROPS* props = Props(project);
  if (!props || n < 0 || n >= props->fxSendCount) return nullptr;
  // Sends follow the input buses: with 3 buses and 2 input buses, send 0 is item 7.
  return ItemOf(props->channels, props->busCount + props->inputBusCount + n + 2);
}

MixerChannel* Project_GetSoftSynthBus(const QZPROJECT* project, int32_t n) {
  const QZAUDIOPROPS* props = Props(project);
  if (!props || n < 0 || n >= props->softSynthCount) return nullptr;
  // Soft synths come last: with 3 buses, 2 input buses and 1 send, synth 0 is item 8.
  return ItemOf(props->channels, props->busCount + props->inputBusCount + props->fxSendCount + n + 2);
}

// The numbering depends on the kind: buses count from 1 here, sends and synths from 0, and an
// input bus is matched by its own index, not its place. The video bus is not served and gives
// null.
MixerChannel* Project_GetBusByKind(const QZPROJECT* project, int32_t kind, int32_t n) {
  switch (kind) {
    case kMixerMaster: return Project_GetMasterBus(project);
    case kMixerBus: return Project_GetBus(project, n - 1);
    case kMixerFxSend: return Project_GetFxSendBus(project, n);
    case kMixerSoftSynth: return Project_GetSoftSynthBus(project, n);
    case kMixerInputBus: return Project_FindChannel(project, kMixerInputBus, n);
    default: return nullptr;
  }
}

// Asks the channels themselves, so unlike the positional getters it needs neither a sorted list
// nor matching counts.
MixerChannel* Project_FindChannel(const QZPROJECT* project, int32_t kind, int32_t index) {
  const tQZLIST* list = Project_GetBusList(project);
  for (int32_t i = 0; i < CountOf(list); ++i) {
    MixerChannel* channel = *QzList_Item<MixerChannel*>(list, i);
    if (channel && channel->GetKind() == kind && channel->GetIndex() == index) return channel;
  }
  return nullptr;
}

BOOL Project_IsChannelInBusList(const QZPROJECT* project, const MixerChannel* channel) {
  return InList(Project_GetBusList(project), channel) ? TRUE : FALSE;
}

int32_t Project_GetInputPortCount(const QZPROJECT* project) {
  return Props(project) ? CountOf(Props(project)->inputPorts) : 0;
}
int32_t Project_GetOutputPortCount(const QZPROJECT* project) {
  return Props(project) ? CountOf(Props(project)->outputPorts) : 0;
}
MixerChannel* Project_GetInputPort(const QZPROJECT* project, int32_t n) {
  return Props(project) ? ItemOf(Props(project)->inputPorts, n) : nullptr;
}
MixerChannel* Project_GetOutputPort(const QZPROJECT* project, int32_t n) {
  return Props(project) ? ItemOf(Props(project)->outputPorts, n) : nullptr;
}

// Hands the pointer back if the project still lists it as a channel or an output port, else null.
// It is compared by address, so an outdated pointer may be passed.
MixerChannel* Project_FindOutputPortItem(const QZPROJECT* project, MixerChannel* object) {
  const QZAUDIOPROPS* props = Props(project);
  if (!props) return nullptr;
  return InList(props->channels, object) || InList(props->outputPorts, object) ? object : nullptr;
}

MixerChannel* Project_FindInputPortItem(const QZPROJECT* project, MixerChannel* object) {
  const QZAUDIOPROPS* props = Props(project);
  return props && InList(props->inputPorts, object) ? object : nullptr;
}

// The answer is -2 without a channel, and `mode` is then left untouched. A negative index from the
// channel is passed on with a null port; an index beyond the project's ports also leaves the port
// null but is still returned.
int32_t Project_GetChannelInputPort(const QZPROJECT* project, const MixerChannel* channel, MixerChannel** port,
                                    int32_t* mode) {
  if (port) *port = nullptr;
  if (!channel) return -2;
  int32_t index = -2, channelMode = 0;
  channel->GetInputPort(&index, &channelMode);
  if (mode) *mode = channelMode;
  if (port && index >= 0) *port = Project_GetInputPort(project, index);
  return index;
}

int32_t Project_GetMasterChannelOutput(const QZPROJECT* project, int32_t channel) {
  const QZAUDIOPROPS* props = Props(project);
  // Outputs are assigned in pairs: channels 0 and 1 read word 0, 2 and 3 word 1, 4 and 5 word 2.
  // In a two-channel project channel 2 gives -1, and the last test keeps a larger count from
  // reading past the third word.
  if (!props || channel < 0 || static_cast<uint32_t>(channel) >= props->outputChannelCount || channel / 2 > 2)
    return -1;
  return props->masterOutputs[channel / 2];
}

int32_t Project_GetMasterOutputForChannels(const QZPROJECT* project, uint32_t mask) {
  const QZAUDIOPROPS* props = Props(project);
  if (!props) return -1;
  // A mask is accepted when its bits stay within one pair: 1, 2 or 3 select the first output, 4, 8
  // or 12 the second. A mask such as 5 spans two pairs and has no single output, so it gives -1.
  switch (mask) {
    case 1: case 2: case 3: return props->masterOutputs[0];
    case 4: case 8: case 12: return props->masterOutputs[1];
    case 16: case 32: case 48: return props->masterOutputs[2];
    default: return -1;
  }
}

int32_t Project_GetBusOutput(const QZPROJECT* project, int32_t n) {
  const QZAUDIOPROPS* props = Props(project);
  return props ? WordBelow(props->busOutputs, 32, props->busCount, n) : -1;
}
int32_t Project_GetInputBusOutput(const QZPROJECT* project, int32_t n) {
  const QZAUDIOPROPS* props = Props(project);
  return props ? WordBelow(props->inputBusOutputs, 32, props->inputBusCount, n) : -1;
}
int32_t Project_GetFxSendOutput(const QZPROJECT* project, int32_t n) {
  return Props(project) ? AudioProps_GetFxSendOutput(Props(project), n) : -1;
}
int32_t Project_GetSoftSynthOutput(const QZPROJECT* project, int32_t n) {
  const QZAUDIOPROPS* props = Props(project);
  return props ? WordBelow(props->softSynthOutputs, 128, props->softSynthCount, n) : -1;
}
int32_t Project_GetVideoBusOutput(const QZPROJECT* project) { return AudioProps_GetVideoBusOutput(Props(project)); }
int32_t AudioProps_GetVideoBusOutput(const QZAUDIOPROPS* block) { return block ? block->videoBusOutput : -1; }
int32_t AudioProps_GetFxSendOutput(const QZAUDIOPROPS* block, int32_t n) {
  return block ? WordBelow(block->fxSendOutputs, 128, block->fxSendCount, n) : -1;
}

int32_t Project_GetBusOutputAssignment(const QZPROJECT* project, const MixerChannel* channel) {
  if (!channel || !Props(project)) return -1;
  switch (channel->GetKind()) {
    // The master has up to three outputs; the first pair's stands for all of them here.
    case kMixerMaster: return Props(project)->masterOutputs[0];
    case kMixerVideoBus: return Project_GetVideoBusOutput(project);
    default: return RoutingWordOf(project, channel);
  }
}

BOOL Project_BusHasOutputAssignment(const QZPROJECT* project, const MixerChannel* channel) {
  if (!channel) return FALSE;
  switch (channel->GetKind()) {
    case kMixerMaster:
    case kMixerVideoBus:
      return TRUE;
    case kMixerBus:
    case kMixerInputBus:
      // A word with its top bit set reads as negative and counts as no assignment, just like a
      // number out of range.
      return RoutingWordOf(project, channel) >= 0 ? TRUE : FALSE;
    default:
      return FALSE;
  }
}

BOOL Channel_HasPortChoice(const QZPROJECT* /*project*/, const MixerChannel* channel) {
  if (!channel) return FALSE;
  int32_t kind = channel->GetKind();
  return kind == kMixerMaster || kind == kMixerBus || kind == kMixerInputBus ? TRUE : FALSE;
}

BOOL Channel_IsRemovable(const MixerChannel* channel) {
  if (!channel) return FALSE;
  return channel->GetKind() != kMixerMaster && channel->GetKind() != kMixerVideoBus ? TRUE : FALSE;
}

// Tells whether a channel is routed straight into a surround master. In any other master mode the
// answer is FALSE.
BOOL Project_BusFeedsSurroundMaster(const QZPROJECT* project, const MixerChannel* channel) {
  MixerChannel* master = Project_GetMasterBus(project);
  if (!channel || !master || Project_GetMasterBusMode(project) != kMasterModeSurround) return FALSE;
  int32_t m = master->GetIndex();
  int32_t word = RoutingWordOf(project, channel);
  switch (channel->GetKind()) {
    case kMixerBus:
      return RoutesToBus(word) && BusIdOf(word) == m ? TRUE : FALSE;
    case kMixerFxSend:
    case kMixerSoftSynth:
      // Sends and soft synths store the bare index of their target, without the flag that buses
      // carry, so the word is compared as it is.
      return word == m ? TRUE : FALSE;
    case kMixerInputBus:
      // The value for a switched-off output is ruled out before its bits are read as a route.
      if (word == kInputBusOutputOff) return FALSE;
      return RoutesToBus(word) && BusIdOf(word) == m ? TRUE : FALSE;
    default:
      return FALSE;
  }
}

// Not the plain opposite of Project_BusFeedsSurroundMaster. A bus whose word lacks the bus flag
// gets FALSE from both, and when the master is not surround a bus routed to it gets TRUE here.
BOOL Project_BusBypassesSurroundMaster(const QZPROJECT* project, const MixerChannel* channel) {
  MixerChannel* master = Project_GetMasterBus(project);
  if (!channel || !master || channel == master) return FALSE;
  bool surround = Project_GetMasterBusMode(project) == kMasterModeSurround;
  int32_t m = master->GetIndex();
  int32_t word = RoutingWordOf(project, channel);
  switch (channel->GetKind()) {
    case kMixerBus:
    case kMixerInputBus:
      if (!RoutesToBus(word)) return FALSE;
      return surround && BusIdOf(word) == m ? FALSE : TRUE;
    case kMixerFxSend:
    case kMixerSoftSynth:
      return surround && word == m ? FALSE : TRUE;
    default:
      return FALSE;
  }
}

// Finds the n-th channel that `channel` may send to, buses before sends, with -1 as the filter for
// both. If bus 2 and send 1 are the ones accepted, n = 0 gives the bus and n = 1 the send.
MixerChannel* Channel_GetSendTarget(const QZPROJECT* project, int32_t n, const MixerChannel* channel,
                                    int32_t filter) {
  const QZAUDIOPROPS* props = Props(project);
  if (!props || !channel || n < 0) return nullptr;
  int32_t found = 0;
  auto visit = [&](MixerChannel* target) -> bool {
    if (!target || !channel->CanSendTo(target)) return false;
    // The counter moves on for each acceptable target, matching or not; those refused above take
    // no number.
    return found++ == n;
  };
  if (filter == -1 || filter == kMixerBus)
    for (int32_t i = 0; i < props->busCount; ++i)
      if (MixerChannel* target = Project_GetBus(project, i); visit(target)) return target;
  if (filter == -1 || filter == kMixerFxSend)
    for (int32_t i = 0; i < props->fxSendCount; ++i)
      if (MixerChannel* target = Project_GetFxSendBus(project, i); visit(target)) return target;
  return nullptr;
}

// Uses the same filter and the same CanSendTo test as Channel_GetSendTarget, so the numbers from 0
// to this count less one are valid there. A change to one has to be made in both.
int32_t Channel_CountSendTargets(const QZPROJECT* project, const MixerChannel* channel, int32_t filter) {
  const QZAUDIOPROPS* props = Props(project);
  if (!props || !channel) return 0;
  int32_t count = 0;
  if (filter == -1 || filter == kMixerBus)
    for (int32_t i = 0; i < props->busCount; ++i)
      if (MixerChannel* target = Project_GetBus(project, i); target && channel->CanSendTo(target)) ++count;
  if (filter == -1 || filter == kMixerFxSend)
    for (int32_t i = 0; i < props->fxSendCount; ++i)
      if (MixerChannel* target = Project_GetFxSendBus(project, i); target && channel->CanSendTo(target)) ++count;
  return count;
}

BOOL Project_IsBusActive(const QZPROJECT* project, int32_t n) {
  // Number 0 means the master and buses count from 1, so n = 3 reads bus 2 of the zero-based
  // getter. A channel that is not found counts as active.
  MixerChannel* channel = n == 0 ? Project_GetMasterBus(project) : Project_GetBus(project, n - 1);
  return channel ? channel->IsActive() : TRUE;
}

BOOL Project_CanAddBus(const QZPROJECT* project) {
  return CountFull(project, Project_GetBusCount(project), kMaxBuses) ? FALSE : TRUE;
}
BOOL Project_CanAddFxSend(const QZPROJECT* project) {
  return CountFull(project, Project_GetFxSendCount(project), kMaxFxSends) ? FALSE : TRUE;
}
BOOL Project_CanAddInputBus(const QZPROJECT* project) {
  return CountFull(project, Project_GetInputBusCount(project), kMaxInputBuses) ? FALSE : TRUE;
}

// Either format may be left out with a null pointer. Both are stereo even in a surround project;
// the mix is 32-bit float, while the file takes the project's format tag and bit depth.
HRESULT Project_GetAudioFormats(const QZPROJECT* project, WAVEFORMATEX* mixFormat, WAVEFORMATEX* fileFormat) {
  const QZAUDIOPROPS* props = Props(project);
  if (!props) return E_POINTER;
  if (mixFormat) FillFormat(mixFormat, WAVE_FORMAT_IEEE_FLOAT, 2, 32, RateOf(props));
  if (fileFormat)
    FillFormat(fileFormat, props->formatTag, 2, static_cast<WORD>(props->bitDepth), RateOf(props));
  return S_OK;
}

HRESULT Project_GetRecordFileFormat(const QZPROJECT* project, WAVEFORMATEX* format) {
  if (!format) return E_POINTER;
  return Project_GetAudioFormats(project, nullptr, format);
}

HRESULT Project_GetMasterOutputFormat(const QZPROJECT* project, WAVEFORMATEX* format) {
  const QZAUDIOPROPS* props = Props(project);
  if (!props || !format) return E_POINTER;
  // This is where surround shows in a format: at 16 bits a block takes 12 bytes instead of 4.
  WORD channels = props->masterBusMode == kMasterModeSurround ? 6 : 2;
  FillFormat(format, props->formatTag, channels, static_cast<WORD>(props->bitDepth), RateOf(props));
  return S_OK;
}

int32_t Project_GetMixerDriver(const QZPROJECT* project, wchar_t* name, int capacity) {
  const QZAUDIOPROPS* props = Props(project);
  // The buffer is filled even without a block, with an empty string, so the caller need not clear
  // it first. A name that is too long is cut to fit with its zero.
  if (name && capacity > 0) {
    if (props)
      lstrcpynW(name, props->mixerDriverModelName, capacity);
    else
      name[0] = 0;
  }
  return props ? props->mixerDriverModel : 0;
}

uint32_t Project_GetAudioRenderOption(const QZPROJECT* project) {
  return Props(project) ? Props(project)->renderOption : 0;
}

HRESULT Project_SetAudioRenderOption(QZPROJECT* project, uint32_t value) {
  if (!project || !project->audioProps) return E_POINTER;
  project->audioProps->renderOption = value;
  return S_OK;
}

void Channel_ApplyDefaultPan(MixerChannel* channel) {
  if (!channel) return;
  const AppPrefs& prefs = g_appPrefs;
  // The channel's own pan is what the mix plays and the project stores: the
  // preferred speakers go into its mode word, so that the channel keeps them
  // when the preference changes later; the word's other bits stay.
  const QzMixerPan made = channel->GetPan();
  const int32_t speakers = prefs.busSurroundMask & kNewChannelSpeakerBits;
  // Replaces just the speaker bits: a mode of 0x140 with the preference 0x03 becomes 0x143.
  const int32_t mode = (made.mode & ~kNewChannelSpeakerBits) | speakers;
  channel->SetPan(prefs.busPanDefault1, prefs.busPanDefault2, kNewChannelPanDepth, prefs.busCentreDefault,
                  kNewChannelPanW, mode, uint32_t(prefs.defaultTrackPanType));
  // The controls hold a second copy of the pan and have to agree with the values just set. Their
  // mode is the preference's mask as it stands, without the bits carried over from the channel.
  MixerChannelControls& controls = channel->Controls();
  controls.pan[0] = prefs.busPanDefault1;
  controls.pan[1] = prefs.busPanDefault2;
  controls.pan[2] = kNewChannelPanDepth;
  controls.pan[3] = kNewChannelPanW;
  controls.panMode = prefs.busSurroundMask;
  controls.panType = prefs.defaultTrackPanType;
}

void Channel_SetPanType(MixerChannel* channel, int32_t type) {
  if (!channel) return;
  channel->Controls().panType = type;
  // The pan's last word carries the type too: the saved record keeps it there.
  const QzMixerPan pan = channel->GetPan();
  // SetPan takes the whole pan at once, so the current values are read first and passed back
  // unchanged beside the new type.
  channel->SetPan(pan.x, pan.y, pan.depth, pan.center, pan.w, pan.mode, uint32_t(type));
}

BOOL Track_CanRecord(const QZTRACK* track) {
  if (!track) return FALSE;
  // A MIDI track does not depend on audio input ports; a track of another type needs the project
  // to list at least one.
  if (track->type == QZTRACK_MIDI) return TRUE;
  return Project_GetInputPortCount(track->project) > 0;
}
