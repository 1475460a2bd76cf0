/*
 * Gives control surface drivers a walkable list of the project's tracks, buses, ports and
 * placeholders, each named by a 32-bit handle. Reads take the project's read lock, rebuild the
 * sequence and look the handle up in it, so no position is kept between calls. Writes, additions
 * and removals run at once on the GUI thread; from another thread they are queued with the
 * identity of their object, and a posted frame message asks for the queue to be drained. A drained
 * call looks its handle up again and is dropped if it now names another object. Detach ends both
 * paths.
 */
#include "controlsurface/channels/channellist.h"

#include <cstring>
#include <new>

#include "audio/hostmixer.h"
#include "controlsurface/channels/channelrules.h"
#include "controlsurface/effects/surfaceeffects.h"
#include "controlsurface/effects/surfaceplugins.h"
#include "framework/appprefs.h"
#include "kernel/base/qzlist.h"
#include "kernel/midi/qzmidiports.h"
#include "kernel/mixer/qzmixer.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/projectlock.h"
#include "model/core/track.h"
#include "model/core/tracksettings.h"
#include "model/mixer/audioproperties.h"
#include "model/services/controlsurfacefeed.h"
#include "kernel/vocabulary/changecodes.h"
#include "kernel/vocabulary/refreshflags.h"
#include "skins/surfacebankcolours.h"

namespace {

constexpr int kOperationWrite = 0, kOperationAdd = 1, kOperationRemove = 2;
constexpr uint32_t kTrackFilters = kChannelFilterAudioTracks | kChannelFilterMidiTracks;
constexpr uint32_t kAnyFilter = 0xFF;
constexpr uint32_t kMidiPortUseSurfaceBit = 0x1;  // the port is a control surface's own
constexpr int kBusKindOutputPort = 1, kBusKindMaster = 2, kBusKindBus = 3, kBusKindFxSend = 4,
              kBusKindSoftSynth = 5, kBusKindVideo = 7, kBusKindInput = 11;

// The read lock for one call; a project that cannot be locked is not read.
class ReadLock {
 public:
  // A null project leaves held_ false, so a caller that tests Held() treats it like a project that
  // could not be locked.
  explicit ReadLock(QZPROJECT* project) : project_(project) {
    if (project_) held_ = SUCCEEDED(Project_Lock(project_, QZLOCK_READ));
  }
  ~ReadLock() {
    if (project_) Project_Unlock(project_, QZLOCK_READ);
  }
  bool Held() const { return held_; }

 private:
  QZPROJECT* project_;
  bool held_ = false;
};

// Scans the whole bus list for one kind, so the order of the caller's calls sets the order of the
// kinds, whatever their order in the project. Within a kind the project's order stays.
void AddBusesOfKind(QZPROJECT* project, int kind, std::vector<SurfaceChannel>* out) {
  const int32_t count = Project_GetBusListCount(project);
  for (int32_t i = 0; i < count; ++i) {
    MixerChannel* bus = Project_GetBusByListIndex(project, i);
    if (bus && bus->GetKind() == kind)
      out->push_back({SurfaceChannel::kBus, nullptr, bus, 0, ChannelList_HandleOf(bus)});
  }
}

// The project's first track of the audio or MIDI kind when it is a MIDI track.
QZTRACK* FirstTrackIsMidi(QZPROJECT* project) {
  // Other kinds are skipped over: video, MIDI, audio gives the MIDI track, while audio, MIDI gives
  // null because the first track of the two kinds is audio.
  const int count = Project_GetTrackCount(project);
  for (int i = 0; i < count; ++i) {
    QZTRACK* track = Project_GetTrackAt(project, i);
    if (track && (track->type == QZTRACK_AUDIO || track->type == QZTRACK_MIDI))
      return track->type == QZTRACK_MIDI ? track : nullptr;
  }
  return nullptr;
}

// The host mixer's MIDI ports of a direction, leaving out those a driver claimed.
void AddMidiPorts(BOOL output, std::vector<SurfaceChannel>* out) {
  const int32_t count = output ? HostMixerEngine_CountMIDIOutPorts(TRUE) : HostMixerEngine_CountMIDIInPorts(TRUE);
  // The number kept in the entry is the port's index in the mixer, counted with the ports left
  // out: of three ports with the second claimed, the entries carry 0 and 2.
  for (int32_t n = 0; n < count; ++n) {
    IQzMidiPort* port = output ? HostMixerEngine_GetMIDIOutPort(n) : HostMixerEngine_GetMIDIInPort(n);
    if (!port) continue;
    IQzMidiPortUse* use = nullptr;
    uint32_t bits = 0;
    // A port without this interface keeps bits at 0 and is listed like an unclaimed one.
    if (SUCCEEDED(port->QueryInterface(IID_IQzMidiPortUse, reinterpret_cast<void**>(&use))) && use) {
      bits = use->GetUseBits();
      use->Release();
    }
    if (bits & kMidiPortUseSurfaceBit) continue;
    out->push_back({output ? SurfaceChannel::kMidiOutputPort : SurfaceChannel::kMidiInputPort, nullptr, nullptr, n,
                    ChannelList_HandleOf(port), port});
  }
}

// The channel is still the object the queued call named.
bool IsNamedObject(const ChannelIdentity& named, const SurfaceChannel& channel) {
  // The queued track pointer is only compared, never followed, since the track may be gone by now.
  // The id is read from the track found in the project, and tells a new track at a reused address
  // from the one that was named.
  if (named.track) return channel.track == named.track && channel.track->id == named.trackId;
  if (named.bus) return channel.bus == named.bus;
  return true;  // the placeholders and pairs live in the list itself
}

// The chain's channel is still the one the queued call named.
bool IsNamedOwner(const ChannelIdentity& named, const SurfaceEffectOwner& owner) {
  // The owner found now decides which half is compared. A queued bus holds a reference, so its
  // address cannot have passed to another bus and the pointer alone is enough; a track needs its
  // id as well.
  return owner.track ? owner.track == named.track && owner.track->id == named.trackId : owner.bus == named.bus;
}

}  // namespace

uint32_t ChannelList_HandleOf(const void* object) { return SurfaceHandle_Of(object); }

// False as well when no project is open.
bool ChannelList_IsProjectUntitled() { return App_CurrentProject && Project_IsUntitled(App_CurrentProject); }

// The creating thread becomes the GUI thread on which later changes are applied directly, so this
// must be called on the thread that also drains the queue. The reference taken here belongs to the
// caller.
HRESULT ChannelList_Create(HWND frame, CMPCtrlChannelList** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  auto* list = new (std::nothrow) CMPCtrlChannelList;
  if (!list) return E_OUTOFMEMORY;
  InitializeCriticalSection(&list->queueLock_);
  InitializeCriticalSection(&list->inputLock_);
  list->attached_ = true;
  list->frame_ = frame;
  list->guiThread_ = GetCurrentThreadId();
  list->AddRef();
  *out = list;
  return S_OK;
}

// Calls still waiting are dropped without being run, and the bus references they hold are given
// back.
CMPCtrlChannelList::~CMPCtrlChannelList() {
  ReleaseCalls(queue_);
  DeleteCriticalSection(&queueLock_);
  DeleteCriticalSection(&inputLock_);
}

STDMETHODIMP CMPCtrlChannelList::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IMPCtrlChannelList)) {
    *out = static_cast<IMPCtrlChannelList*>(this);
    AddRef();
    return S_OK;
  }
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CMPCtrlChannelList::AddRef() { return static_cast<ULONG>(++refs_); }

// The count is copied first because no member may be read after the delete.
STDMETHODIMP_(ULONG) CMPCtrlChannelList::Release() {
  const LONG left = --refs_;
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

// Runs under the queue lock, so a call from another thread is either queued before this and
// released here, or finds attached_ false and is refused. No call can enter the queue afterwards.
void CMPCtrlChannelList::Detach() {
  EnterCriticalSection(&queueLock_);
  attached_ = false;
  frame_ = nullptr;
  devices_ = nullptr;  // the manager's devices go with it
  ReleaseCalls(queue_);
  queue_ = nullptr;
  LeaveCriticalSection(&queueLock_);
}

// Builds the list afresh on each call; its order is the order in which drivers see the channels.
// The placeholders and surround pairs take their handles from members of this object, so those
// stay the same from one call to the next. An empty result means no project or nothing that
// matches the filter.
std::vector<SurfaceChannel> CMPCtrlChannelList::Sequence(QZPROJECT* project, uint32_t filter) {
  std::vector<SurfaceChannel> out;
  if (!project) return out;
  const int count = Project_GetTrackCount(project);
  // Either track bit lists the audio tracks alone. MIDI tracks are never part of the sequence;
  // GetFirst handles the one that can be found.
  if (filter & kTrackFilters) {
    for (int i = 0; i < count; ++i) {
      QZTRACK* track = Project_GetTrackAt(project, i);
      if (track && track->type == QZTRACK_AUDIO)
        out.push_back({SurfaceChannel::kTrack, track, nullptr, 0, ChannelList_HandleOf(track)});
    }
  }
  if (filter & kChannelFilterVideoTracks) {
    for (int i = 0; i < count; ++i) {
      QZTRACK* track = Project_GetTrackAt(project, i);
      if (track && track->type == QZTRACK_VIDEO)
        out.push_back({SurfaceChannel::kTrack, track, nullptr, 0, ChannelList_HandleOf(track)});
    }
  }
  if (filter & kChannelFilterBuses) {
    AddBusesOfKind(project, kBusKindMaster, &out);
    MixerChannel* master = Project_GetMasterBus(project);
    // In surround mode the four pairs follow the master directly and share its bus pointer. Only
    // their kind and the index p tell them from the master, so code that tests the bus pointer
    // must look at the kind too.
    if (master && Project_GetMasterBusMode(project) == kMasterModeSurround) {
      for (int p = 0; p < 4; ++p)
        out.push_back({SurfaceChannel::kMasterPair, nullptr, master, p, ChannelList_HandleOf(&pairs_[p])});
    }
    if (filter & kChannelFilterWithVideoBus) AddBusesOfKind(project, kBusKindVideo, &out);
    AddBusesOfKind(project, kBusKindBus, &out);
    AddBusesOfKind(project, kBusKindInput, &out);
    AddBusesOfKind(project, kBusKindFxSend, &out);
    AddBusesOfKind(project, kBusKindSoftSynth, &out);
    const int32_t ports = Project_GetOutputPortCount(project);
    for (int32_t i = 0; i < ports; ++i) {
      if (MixerChannel* port = Project_GetOutputPort(project, i))
        out.push_back({SurfaceChannel::kOutputPort, nullptr, port, 0, ChannelList_HandleOf(port)});
    }
    out.push_back({SurfaceChannel::kNoOutput, nullptr, nullptr, 0, ChannelList_HandleOf(&noOutput_)});
  }
  if (filter & kChannelFilterInputs) {
    EnterCriticalSection(&inputLock_);
    // The lock is let go during the first build, so the project's ports are read without holding
    // it; the rebuild takes the lock itself when it swaps the entries in.
    if (!inputsMade_) {
      LeaveCriticalSection(&inputLock_);
      RebuildInputChannels(false);  // made on first use
      EnterCriticalSection(&inputLock_);
    }
    for (const auto& entry : inputs_) {
      SurfaceChannel c{SurfaceChannel::kInputChannel, nullptr, nullptr, entry->port, ChannelList_HandleOf(entry.get())};
      // The entry pointer stays usable after the lock is left, because a rebuild retires old
      // entries instead of freeing them.
      c.input = entry.get();
      out.push_back(c);
    }
    LeaveCriticalSection(&inputLock_);
  }
  if (filter & kChannelFilterMidiOutputs) {
    out.push_back({SurfaceChannel::kNoMidiOutput, nullptr, nullptr, -1, ChannelList_HandleOf(&noMidiOutput_)});
    AddMidiPorts(TRUE, &out);
  }
  if (filter & kChannelFilterMidiInputs) {
    out.push_back({SurfaceChannel::kMidiInputOff, nullptr, nullptr, -1, ChannelList_HandleOf(&inputOff_)});
    out.push_back({SurfaceChannel::kMidiAutoInput, nullptr, nullptr, -1, ChannelList_HandleOf(&autoInput_)});
    AddMidiPorts(FALSE, &out);
  }
  if (filter & kChannelFilterVideoBusPlaceholder)
    out.push_back({SurfaceChannel::kVideoBusPlaceholder, nullptr, nullptr, 0, ChannelList_HandleOf(&videoBus_)});
  return out;
}

// Finds the track or bus whose effect chain a handle names. Only audio tracks and real buses
// qualify: the master pairs, output ports and the No Output placeholder are in the searched
// sequence too, but are refused by kind. On false, out is left empty.
bool CMPCtrlChannelList::EffectOwnerOf(QZPROJECT* project, uint32_t handle, SurfaceEffectOwner* out) {
  *out = SurfaceEffectOwner{};
  if (!handle) return false;
  for (const SurfaceChannel& c : Sequence(project, kChannelFilterAudioTracks | kChannelFilterBuses)) {
    if (c.handle != handle) continue;
    if (c.kind == SurfaceChannel::kBus && c.bus->GetKind() == kBusKindVideo) return false;  // its effects are video
    if (c.kind != SurfaceChannel::kTrack && c.kind != SurfaceChannel::kBus) return false;
    *out = SurfaceEffectOwner{c.track, c.kind == SurfaceChannel::kBus ? c.bus : nullptr, project};
    return true;
  }
  return false;
}

static bool IsEffectType(int type) { return type == kChannelObjectEffect || type == kChannelObjectParameter; }

// Tells whether a word is the handle of the list's anchor or of a channel in it. With no project
// open the sequence is empty, so the anchor alone is recognised.
bool CMPCtrlChannelList::Recognises(uint32_t word) {
  if (!word) return false;
  if (word == ChannelList_HandleOf(&anchor_)) return true;
  for (const SurfaceChannel& c : Sequence(App_CurrentProject, kAnyFilter | kChannelFilterWithVideoBus))
    if (c.handle == word) return true;
  return false;
}

// Starts a walk: fills in the first object and puts the handle of the one to read next in next, or
// 0 at the end. Effect and parameter walks are passed on, either to the plug-in lists when the
// filter names one or to the chain of the channel in id.
STDMETHODIMP CMPCtrlChannelList::GetFirst(ChannelObjectId* id, int type, ChannelInfo* info, uint32_t* next,
                                          uint32_t filter, uint32_t request) {
  if (!id || !info || !next) return E_POINTER;
  if (type < 1 || type > 4) return E_FAIL;
  if (type != kChannelObjectChannel && !IsEffectType(type)) return E_NOTIMPL;
  *next = 0;
  QZPROJECT* project = App_CurrentProject;
  if (!project || !attached_) return kSurfaceUnknownObject;
  ReadLock lock(project);
  if (!lock.Held()) return kSurfaceUnknownObject;
  if (type == kChannelObjectEffect && SurfacePlugIns_IsList(filter))
    return SurfacePlugIns_First(filter, id, reinterpret_cast<SurfaceEffectInfo*>(info), next, request);
  if (IsEffectType(type)) {
    SurfaceEffectOwner owner;
    return EffectOwnerOf(project, id->channel, &owner) ? SurfaceEffects_First(owner, type, id, info, next, request)
                                                       : kSurfaceUnknownObject;
  }
  const std::vector<SurfaceChannel> sequence = Sequence(project, filter);
  // A MIDI track is found first only: the audio sequence goes on after it
  // (no audio track comes before it), and no step leads back to it.
  if (QZTRACK* midi = (filter & kTrackFilters) ? FirstTrackIsMidi(project) : nullptr) {
    // The MIDI track stands before the sequence, not in it, so next is the sequence's front and
    // not its second entry. With tracks MIDI, A, B this returns the MIDI track and next = A;
    // GetNext then reads A and moves on to B.
    const SurfaceChannel channel{SurfaceChannel::kTrack, midi, nullptr, 0, ChannelList_HandleOf(midi)};
    id->channel = channel.handle;
    if (!sequence.empty()) *next = sequence.front().handle;
    return Fill(project, channel, info, request);
  }
  // Nothing matched: success with next at 0, and id and info untouched, so a caller must not take
  // S_OK alone as a channel found.
  if (sequence.empty()) return S_OK;
  size_t first = 0;
  id->channel = sequence[first].handle;
  if (sequence.size() > first + 1) *next = sequence[first + 1].handle;
  // Input Off found through the MIDI inputs' filter alone leaves the record as it was.
  if ((filter & kAnyFilter) == kChannelFilterMidiInputs && sequence[first].kind == SurfaceChannel::kMidiInputOff)
    return S_OK;
  return Fill(project, sequence[first], info, request);
}

// The cursor names the object to read now, not the one last read. In a sequence A, B, C a cursor
// at B reads B both ways, and leaves C going forward or A going back. It becomes 0 at either end,
// and a call with 0 fails.
HRESULT CMPCtrlChannelList::Step(ChannelObjectId* id, int type, ChannelInfo* info, uint32_t* cursor,
                                 uint32_t filter, uint32_t request, int direction) {
  if (!id || !info || !cursor) return E_POINTER;
  if (type < 1 || type > 4) return E_FAIL;
  if (type != kChannelObjectChannel && !IsEffectType(type)) return E_NOTIMPL;
  const uint32_t at = *cursor;
  *cursor = 0;
  if (!at) return kSurfaceUnknownObject;
  QZPROJECT* project = App_CurrentProject;
  if (!project || !attached_) return kSurfaceUnknownObject;
  ReadLock lock(project);
  if (!lock.Held()) return kSurfaceUnknownObject;
  if (type == kChannelObjectEffect && SurfacePlugIns_IsList(filter)) {
    *cursor = at;
    return SurfacePlugIns_Step(filter, id, reinterpret_cast<SurfaceEffectInfo*>(info), cursor, request, direction);
  }
  if (IsEffectType(type)) {
    SurfaceEffectOwner owner;
    if (!EffectOwnerOf(project, id->channel, &owner)) return kSurfaceUnknownObject;
    *cursor = at;
    return SurfaceEffects_Step(owner, type, id, info, cursor, request, direction);
  }
  const std::vector<SurfaceChannel> sequence = Sequence(project, filter);
  // The cursor is looked up by handle in a sequence built now, so channels added or removed since
  // the last step are taken into account. A cursor whose channel has gone matches nothing and ends
  // the walk.
  for (size_t i = 0; i < sequence.size(); ++i) {
    if (sequence[i].handle != at) continue;
    id->channel = at;
    if (direction > 0 && i + 1 < sequence.size()) *cursor = sequence[i + 1].handle;
    if (direction < 0 && i > 0) *cursor = sequence[i - 1].handle;
    return Fill(project, sequence[i], info, request);
  }
  return kSurfaceUnknownObject;
}

STDMETHODIMP CMPCtrlChannelList::GetNext(ChannelObjectId* id, int type, ChannelInfo* info, uint32_t* cursor,
                                         uint32_t filter, uint32_t request) {
  return Step(id, type, info, cursor, filter, request, 1);
}

STDMETHODIMP CMPCtrlChannelList::GetPrev(ChannelObjectId* id, int type, ChannelInfo* info, uint32_t* cursor,
                                         uint32_t filter, uint32_t request) {
  return Step(id, type, info, cursor, filter, request, -1);
}

// Reads one object by handle without a walk. The filter is ignored, and the search covers the
// whole sequence with the video bus, so a handle got through any filter is found again here.
STDMETHODIMP CMPCtrlChannelList::GetInfo(const ChannelObjectId* id, int type, ChannelInfo* info, uint32_t,
                                         uint32_t request) {
  if (!id || !info) return E_POINTER;
  if (type < 1 || type > 4) return E_FAIL;
  if (type != kChannelObjectChannel && !IsEffectType(type)) return E_NOTIMPL;
  QZPROJECT* project = App_CurrentProject;
  if (!project || !attached_ || !id->channel) return kSurfaceUnknownObject;
  ReadLock lock(project);
  if (!lock.Held()) return kSurfaceUnknownObject;
  if (IsEffectType(type)) {
    SurfaceEffectOwner owner;
    return EffectOwnerOf(project, id->channel, &owner) ? SurfaceEffects_Read(owner, type, *id, info, request)
                                                       : kSurfaceUnknownObject;
  }
  for (const SurfaceChannel& c : Sequence(project, kAnyFilter | kChannelFilterWithVideoBus))
    if (c.handle == id->channel) return Fill(project, c, info, request);
  return kSurfaceUnknownObject;
}

// Replaces the input channels with one stereo entry without a port (-1) and then stereo, left and
// right for each input port: two ports give 1 + 2 * 3 = 7 entries. With report set the change feed
// hears of the removals first, then the additions.
void CMPCtrlChannelList::RebuildInputChannels(bool report) {
  QZPROJECT* project = App_CurrentProject;
  std::vector<std::unique_ptr<InputChannelEntry>> made;
  try {
    made.push_back(std::make_unique<InputChannelEntry>(InputChannelEntry{kInputStereo, -1}));
    const int32_t ports = project ? Project_GetInputPortCount(project) : 0;
    for (int32_t n = 0; n < ports; ++n)
      for (int kind : {kInputStereo, kInputLeft, kInputRight})
        made.push_back(std::make_unique<InputChannelEntry>(InputChannelEntry{kind, n}));
  } catch (const std::bad_alloc&) {
    return;  // the channels stay as they were
  }
  std::vector<void*> removed;
  std::vector<uint32_t> added;
  // The handles are collected before the entries are moved into inputs_, since made is empty after
  // that.
  for (const auto& entry : made) added.push_back(ChannelList_HandleOf(entry.get()));
  EnterCriticalSection(&inputLock_);
  for (auto& entry : inputs_) {
    removed.push_back(entry.get());
    // Old entries are kept alive, because channels already handed out point to them and the
    // removal reports below pass their addresses. It also keeps a new entry from getting an old
    // one's address.
    retiredInputs_.push_back(std::move(entry));
  }
  inputs_ = std::move(made);
  inputsMade_ = true;
  LeaveCriticalSection(&inputLock_);
  // The reports go out after the lock is left, so whatever they reach is not run with the input
  // channels locked.
  if (!report) return;
  for (void* entry : removed)
    ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeRemoved, kChangeObjectInputChannel, entry);
  for (uint32_t word : added)
    ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeAdded, kChangeObjectInputChannel, nullptr, word);
}

// The pointer is only compared with the project's tracks and its id is read from the match, so a
// pointer to a deleted track gives 0 instead of being followed.
uint32_t CMPCtrlChannelList::AssignmentOf(const void* track) {
  QZPROJECT* project = App_CurrentProject;
  if (!track || !project) return 0;
  const int count = Project_GetTrackCount(project);
  for (int i = 0; i < count; ++i) {
    const QZTRACK* t = Project_GetTrackAt(project, i);
    if (t == track) return assignments_.Of(t->id);
  }
  return 0;
}

HRESULT CMPCtrlChannelList::Fill(QZPROJECT* project, const SurfaceChannel& channel, ChannelInfo* info,
                                 uint32_t request) {
  // Kept from before the rules fill the record, because a colour read takes its bits from the
  // caller and the fill may write over that field.
  const uint32_t askedAssignment = info->assignment;  // the bits whose colour a colour read asks
  const HRESULT hr = ChannelRules_Fill(project, channel, pairs_, ChannelList_HandleOf(&noOutput_), info, request);
  if (FAILED(hr) || !(request & kChannelRequestSurfaceAssignment)) return hr;
  // Surface assignments are the list's own data, so they are added here after the general fill.
  // The same field serves two ways: with the bank colour option it is the caller's input and is
  // put back, otherwise it receives the track's assignment, or 0 for a channel that is not a
  // track.
  info->deviceCount = devices_ ? static_cast<uint32_t>(devices_->DeviceCount()) : 0;
  if (info->options & kChannelOptionBankColour)
    info->colour = ControlSurface_GetBankColor(SurfaceAssignments_HighestDevice(info->assignment = askedAssignment));
  else
    info->assignment = channel.kind == SurfaceChannel::kTrack ? assignments_.Of(channel.track->id) : 0;
  return hr;
}

// Only tracks can be assigned to a surface, and the device must be one the manager knows; after
// Detach there are no devices, so each write here fails with E_INVALIDARG. The unassign option
// turns the same call into a removal.
HRESULT CMPCtrlChannelList::WriteAssignment(QZPROJECT* project, const SurfaceChannel& channel,
                                            const ChannelInfo& info) {
  if (channel.kind != SurfaceChannel::kTrack) return kSurfaceNotApplicable;
  const int device = devices_ ? devices_->DeviceIndexOf(info.device) : -1;
  if (device < 0) return E_INVALIDARG;
  const bool shown = !(info.options & kChannelOptionUnassign);
  // When Set returns false the write still succeeds, but nothing is redrawn or reported.
  if (!assignments_.Set(channel.track->id, device, shown)) return S_OK;
  // The headers draw the strip again; the drivers hear of it.
  Project_SetChanged(project, QZCHANGE_TRACK_FLAGS | QZCHANGE_BUSES);
  ControlSurface_NotifyChange(kChangeKindObject, kChangeScopeValues, kChangeMaskSurfaceAssignment, channel.track);
  return S_OK;
}

// A call may be applied directly only on the list's own thread, and only if the project belongs to
// that thread or to none (0). Without a project the thread alone decides.
bool CMPCtrlChannelList::OnGuiThread(QZPROJECT* project) const {
  return GetCurrentThreadId() == guiThread_ && (!project || Project_GetOwnerThread(project) == guiThread_ ||
                                                Project_GetOwnerThread(project) == 0);
}

// Records which object a handle names at the time of queuing, so that the drain can tell whether
// the handle still means the same one. A track is kept as pointer and id without a reference, a
// bus with one. On success the caller must see to it that ReleaseIdentity is run once the call is
// done.
HRESULT CMPCtrlChannelList::IdentityOf(const ChannelObjectId& id, int type, ChannelIdentity* out) {
  *out = ChannelIdentity{};
  QZPROJECT* project = App_CurrentProject;
  if (!project || !attached_ || !id.channel) return kSurfaceUnknownObject;
  ReadLock lock(project);
  if (!lock.Held()) return kSurfaceUnknownObject;
  if (IsEffectType(type)) {
    SurfaceEffectOwner owner;
    if (!EffectOwnerOf(project, id.channel, &owner)) return kSurfaceUnknownObject;
    if (owner.track) {
      out->track = owner.track;
      out->trackId = owner.track->id;
    } else {
      owner.bus->AddRef();  // its memory stays its own while the call waits
      out->bus = owner.bus;
    }
    return S_OK;
  }
  for (const SurfaceChannel& c : Sequence(project, kAnyFilter | kChannelFilterWithVideoBus)) {
    if (c.handle != id.channel) continue;
    // Master pairs, placeholders, input channels and MIDI ports leave the identity empty; for them
    // the handle lookup in the drain is the whole check.
    if (c.kind == SurfaceChannel::kTrack) {
      out->track = c.track;
      out->trackId = c.track->id;
    } else if (c.bus && c.kind != SurfaceChannel::kMasterPair) {
      c.bus->AddRef();  // its memory stays its own while the call waits
      out->bus = c.bus;
    }
    return S_OK;
  }
  return kSurfaceUnknownObject;
}

// Clearing the pointer makes a second release of the same identity do nothing.
void CMPCtrlChannelList::ReleaseIdentity(ChannelIdentity* identity) {
  if (identity->bus) identity->bus->Release();
  identity->bus = nullptr;
}

// Takes over the vector and frees it together with the bus references of its calls; null is
// accepted.
void CMPCtrlChannelList::ReleaseCalls(std::vector<DeferredCall>* calls) {
  if (!calls) return;
  for (DeferredCall& call : *calls) ReleaseIdentity(&call.identity);
  delete calls;
}

// Carries out a write on the GUI thread, for a direct call (expected is null) or a drained one.
// With expected given, a handle that now leads to another object ends in kSurfaceUnknownObject and
// nothing is written.
HRESULT CMPCtrlChannelList::ApplyWrite(const ChannelObjectId& id, int type, const ChannelInfo& info, uint32_t request,
                                       const ChannelIdentity* expected) {
  QZPROJECT* project = App_CurrentProject;
  if (!project || !attached_) return kSurfaceUnknownObject;
  if (IsEffectType(type)) {
    SurfaceEffectOwner owner;
    if (!EffectOwnerOf(project, id.channel, &owner)) return kSurfaceUnknownObject;
    if (expected && !IsNamedOwner(*expected, owner)) return kSurfaceUnknownObject;
    HRESULT hr = Project_Lock(project, QZLOCK_MODIFY);
    if (SUCCEEDED(hr)) hr = SurfaceEffects_Write(owner, type, id, &info, request);
    Project_Unlock(project, QZLOCK_MODIFY);
    return hr;
  }
  SurfaceChannel found{};
  bool known = false;
  for (const SurfaceChannel& c : Sequence(project, kAnyFilter | kChannelFilterWithVideoBus)) {
    if (c.handle == id.channel) {
      found = c;
      known = !expected || IsNamedObject(*expected, c);
      break;
    }
  }
  if (!known) return kSurfaceUnknownObject;
  if (found.kind == SurfaceChannel::kInputChannel) return S_OK;  // an input channel takes no writes
  HRESULT assigned = S_OK;
  // The assignment bit is handled by the list and taken out before the rest goes to the channel
  // rules. A request for name and assignment sets the assignment first, then writes the name with
  // the remaining bit; if the assignment fails, the name is not written. A query that includes
  // this bit is answered here for the whole request.
  if (request & kChannelRequestSurfaceAssignment) {
    if (request & kChannelRequestQuery) return found.kind == SurfaceChannel::kTrack ? S_OK : kSurfaceNotApplicable;
    assigned = WriteAssignment(project, found, info);
    request &= ~kChannelRequestSurfaceAssignment;
    if (FAILED(assigned) || !request) return assigned;
  }
  // Copied before the write, so the rules work on text of their own; it stays empty when the
  // request does not ask for a name.
  const std::wstring name = (request & kChannelRequestName) && info.name ? info.name : L"";
  HRESULT hr = Project_Lock(project, QZLOCK_MODIFY);
  if (SUCCEEDED(hr)) hr = ChannelRules_Write(project, found, pairs_, info, name, request);
  Project_Unlock(project, QZLOCK_MODIFY);
  return hr;
}

// Applies a write at once on the GUI thread and queues it from any other. For a queued write S_OK
// means only that the object was known and the call accepted: the result of the later write does
// not come back to the driver.
STDMETHODIMP CMPCtrlChannelList::SetInfo(const ChannelObjectId* id, int type, const ChannelInfo* info,
                                         uint32_t request) {
  if (!id || !info) return E_POINTER;
  if (type < 1 || type > 4) return E_FAIL;
  if (type == kChannelObjectEvent) return S_OK;  // events take no writes
  QZPROJECT* project = App_CurrentProject;
  if (IsEffectType(type)) {
    // The driver's record is an effect or parameter record, copied as such.
    ChannelInfo record{};
    // Only the size that belongs to the type is read from the driver, and the rest of the record
    // stays zero. The largest such record must fit in a ChannelInfo.
    memcpy(&record, info, SurfaceEffects_RecordSize(type));
    if (OnGuiThread(project)) return ApplyWrite(*id, type, record, request);
    DeferredCall call{kOperationWrite, *id, type, record, L"", request, {}};
    const HRESULT named = IdentityOf(*id, type, &call.identity);
    return FAILED(named) ? named : QueueCall(std::move(call));
  }
  if (OnGuiThread(project)) return ApplyWrite(*id, type, *info, request);
  if (request & kChannelRequestQuery) return S_OK;  // nothing changes
  // The name is copied into the call because the driver's pointer need not outlive this function;
  // the drain points the record at the copy again.
  DeferredCall call{kOperationWrite, *id, type, *info, info->name && (request & kChannelRequestName) ? info->name : L"",
                    request, {}};
  call.info.name = nullptr;
  call.info.send.targetName = nullptr;  // the driver's texts are not kept
  const HRESULT named = IdentityOf(*id, type, &call.identity);
  return FAILED(named) ? named : QueueCall(std::move(call));
}

STDMETHODIMP CMPCtrlChannelList::Add(ChannelObjectId* id, int type, const ChannelInfo* info) {
  if (!id || !info) return E_POINTER;
  if (type == 3 || type == 4) return E_POINTER;
  if (type < 1 || type > 4) return E_FAIL;
  if (type != kChannelObjectEffect) return kSurfaceNotApplicable;  // channels are not added
  if (OnGuiThread(App_CurrentProject)) return ApplyEffectAddition(id, *info);
  // Another thread's addition runs on the program's; the driver learns the new plug-in from the change feed.
  DeferredCall call{kOperationAdd, *id, type, *info, L"", 0, {}};
  const HRESULT named = IdentityOf(*id, type, &call.identity);
  return FAILED(named) ? named : QueueCall(std::move(call));
}

// Adds a plug-in to the chain the handle names and writes its word to id->effect on success only.
// A drained call passes a copy of the id, so there the word goes nowhere.
HRESULT CMPCtrlChannelList::ApplyEffectAddition(ChannelObjectId* id, const ChannelInfo& info,
                                                const ChannelIdentity* expected) {
  QZPROJECT* project = App_CurrentProject;
  if (!project || !attached_) return kSurfaceUnknownObject;
  SurfaceEffectOwner owner;
  {
    // The block ends the read lock before the chain is changed; it covers the lookup alone.
    ReadLock lock(project);
    if (!lock.Held() || !EffectOwnerOf(project, id->channel, &owner)) return kSurfaceUnknownObject;
  }
  if (expected && !IsNamedOwner(*expected, owner)) return kSurfaceUnknownObject;
  uint32_t added = 0;
  const HRESULT hr = SurfacePlugIns_Append(owner, reinterpret_cast<const SurfaceEffectInfo&>(info), &added);
  if (SUCCEEDED(hr)) id->effect = added;
  return hr;
}

STDMETHODIMP CMPCtrlChannelList::Remove(int type, const ChannelObjectId* id) {
  if (!id) return E_POINTER;
  if (type == 3 || type == 4) return S_OK;
  if (type < 1 || type > 4) return E_FAIL;
  if (type != kChannelObjectEffect) return kSurfaceNotApplicable;  // channels are not removed
  if (OnGuiThread(App_CurrentProject)) return ApplyEffectRemoval(*id);
  DeferredCall call{kOperationRemove, *id, type, {}, L"", 0, {}};
  const HRESULT named = IdentityOf(*id, type, &call.identity);
  return FAILED(named) ? named : QueueCall(std::move(call));
}

// Works as the addition does: look up under the read lock, check the identity of a queued call,
// then change the chain with the read lock released.
HRESULT CMPCtrlChannelList::ApplyEffectRemoval(const ChannelObjectId& id, const ChannelIdentity* expected) {
  QZPROJECT* project = App_CurrentProject;
  if (!project || !attached_) return kSurfaceUnknownObject;
  SurfaceEffectOwner owner;
  {
    ReadLock lock(project);
    if (!lock.Held() || !EffectOwnerOf(project, id.channel, &owner)) return kSurfaceUnknownObject;
  }
  if (expected && !IsNamedOwner(*expected, owner)) return kSurfaceUnknownObject;
  return SurfaceEffects_Remove(owner, id);
}

// Takes over the call and its bus reference. If it cannot be queued the reference is released
// here, so callers have nothing to clean up on either outcome.
HRESULT CMPCtrlChannelList::QueueCall(DeferredCall&& call) {
  EnterCriticalSection(&queueLock_);
  HRESULT hr = S_OK;
  bool created = false;
  if (!attached_) {
    hr = kSurfaceUnknownObject;
  } else {
    if (!queue_) {
      queue_ = new (std::nothrow) std::vector<DeferredCall>;
      // Only the call that makes the queue posts the drain message: three calls before a drain
      // cause one message. The drain takes the whole vector away, so the next call makes a new one
      // and posts again.
      created = queue_ != nullptr;
      if (!queue_) hr = E_OUTOFMEMORY;
    }
    if (queue_) {
      try {
        queue_->push_back(std::move(call));
      } catch (const std::bad_alloc&) {
        hr = E_OUTOFMEMORY;
      }
    }
  }
  // Read under the lock because Detach clears it; the message is posted after the lock is left.
  HWND frame = frame_;
  LeaveCriticalSection(&queueLock_);
  if (FAILED(hr)) ReleaseIdentity(&call.identity);  // the call is lost
  // Posted even if storing the first call failed. Otherwise an empty queue would stay behind, and
  // later calls would join it without any message being sent.
  if (created && frame) PostMessageW(frame, kSurfaceFrameMessage, kSurfaceFrameDrainChannelCalls, 0);
  return hr;
}

size_t CMPCtrlChannelList::QueuedCount() {
  EnterCriticalSection(&queueLock_);
  const size_t count = queue_ ? queue_->size() : 0;
  LeaveCriticalSection(&queueLock_);
  return count;
}

// Runs the waiting calls in order and returns 0, or 1 when there were none. The vector is detached
// under the lock and run outside it, so other threads can go on queuing meanwhile.
int CMPCtrlChannelList::DrainQueue() {
  EnterCriticalSection(&queueLock_);
  std::vector<DeferredCall>* calls = queue_;
  queue_ = nullptr;
  LeaveCriticalSection(&queueLock_);
  if (!calls) return 1;
  // Held for the length of the drain, in case a call that is run gives up the last other reference
  // to the list.
  AddRef();
  // Two assignment writes match only with the same device and options, since assigning a track to
  // two surfaces is two separate changes.
  auto same = [](const DeferredCall& a, const DeferredCall& b) {
    if (a.operation != b.operation || a.type != b.type) return false;
    if (a.operation != kOperationWrite) return false;  // additions and removals always run
    // Writes to one control collapse: the same channel, effect and parameter with the same request.
    // (and to one object: a handle whose object was replaced between them names two).
    return a.id.channel == b.id.channel && a.id.effect == b.id.effect && a.id.parameter == b.id.parameter &&
           a.request == b.request && a.identity.track == b.identity.track &&
           (!(a.request & kChannelRequestSurfaceAssignment) ||
            (IsEqualGUID(a.info.device, b.info.device) && a.info.options == b.info.options)) &&
           a.identity.trackId == b.identity.trackId && a.identity.bus == b.identity.bus;
  };
  for (size_t i = 0; i < calls->size(); ++i) {
    const DeferredCall& call = (*calls)[i];
    // Only neighbours are compared and the last of a run is the one applied: writes A1, A2, B1, A3
    // run as A2, B1, A3. A write is thus never moved past a call to something else.
    if (i + 1 < calls->size() && same(call, (*calls)[i + 1])) continue;
    if (call.operation == kOperationWrite) {
      ChannelInfo info = call.info;
      if (call.type == kChannelObjectChannel) info.name = const_cast<wchar_t*>(call.name.c_str());
      ApplyWrite(call.id, call.type, info, call.request, &call.identity);
    } else if (call.operation == kOperationRemove && call.type == kChannelObjectEffect) {
      ApplyEffectRemoval(call.id, &call.identity);
    } else if (call.operation == kOperationAdd && call.type == kChannelObjectEffect) {
      ChannelObjectId id = call.id;
      ApplyEffectAddition(&id, call.info, &call.identity);
    }
  }
  // The bus references go back before the list's own, because Release may delete this object and
  // must come last.
  ReleaseCalls(calls);
  Release();
  return 0;
}
