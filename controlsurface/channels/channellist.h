// The channel list the control-surface drivers see the mixer through: every
// track, the master (and its four pairs in 5.1), the busses, the output ports
// and the no-output placeholder are channels with a 32-bit handle (the low
// word of the object, the word the change feed reports). Reads run on the
// driver's thread under the project's read lock; writes, additions and
// removals from any other thread than the program's own are queued, the
// frame is asked once per batch to replay them (message 1856, kind 1), and a
// burst of writes to one control collapses to its last value. A queued call
// keeps what its handle named when it was queued (the track and its id, or a
// reference on the bus), so one that finds another object at the handle's
// address when it is replayed (the named one deleted, a new one made in its
// memory) answers "unknown object" instead of changing the new one.
#pragma once

#include <windows.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "controlsurface/channels/surfaceassignments.h"
#include "controlsurface/effects/surfaceeffects.h"
#include "controlsurface/host/surfacedriverapi.h"

class MixerChannel;
struct IQzMidiPort;
struct QZPROJECT;
struct QZTRACK;

// The frame's message that brings drivers' requests to the GUI thread, and
// its kind that replays the channel list's queued calls.
constexpr UINT kSurfaceFrameMessage = 1856;
constexpr WPARAM kSurfaceFrameDrainChannelCalls = 1;

// One channel as the list resolves a handle.
struct SurfaceChannel {
  enum Kind {
    kTrack,
    kBus,
    kMasterPair,
    kOutputPort,
    kNoOutput,
    kVideoBusPlaceholder,
    kNoMidiOutput,
    kMidiOutputPort,
    kMidiInputOff,
    kMidiAutoInput,
    kMidiInputPort,
    kInputChannel,
  };
  Kind kind;
  QZTRACK* track;
  MixerChannel* bus;
  int pair;  // master pairs: 0 front, 1 rear, 2 centre, 3 LFE; MIDI ports: the port's index
  uint32_t handle;
  IQzMidiPort* port = nullptr;  // MIDI ports (the host mixer's, not referenced)
  const struct InputChannelEntry* input = nullptr;  // audio-input channels
};

// An audio-input channel: an input port's stereo pair or one of its sides, or
// the "Off" entry without a port. Its address is its handle.
struct InputChannelEntry {
  int kind;      // kInputStereo, kInputLeft or kInputRight
  int32_t port;  // the port's index among the project's input ports; -1 none
};
constexpr int kInputLeft = 1, kInputRight = 2, kInputStereo = 3;

// A MIDI placeholder row (no output, Input Off, Auto Input): its address is its handle.
struct MidiPlaceholder {
  uint32_t word;
  GUID identity;
};

// The four pairs of a 5.1 master: the handle of each is the address of its entry.
struct MasterPairEntry {
  int pair;
  uint32_t mask;
  int channels;
};

// What a queued call's handle named when it was queued.
struct ChannelIdentity {
  QZTRACK* track = nullptr;
  int32_t trackId = 0;
  MixerChannel* bus = nullptr;  // referenced while the call waits
};

// The manager's devices as the assignment bits count them (the device host's
// devices in order).
struct ISurfaceDeviceIndex {
  virtual int DeviceCount() = 0;
  // The index of the first device made of that driver class; -1 for none.
  virtual int DeviceIndexOf(const GUID& driver) = 0;

 protected:
  ~ISurfaceDeviceIndex() = default;
};

class CMPCtrlChannelList final : public IMPCtrlChannelList {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP GetFirst(ChannelObjectId* id, int type, ChannelInfo* info, uint32_t* next, uint32_t filter,
                        uint32_t request) override;
  STDMETHODIMP GetNext(ChannelObjectId* id, int type, ChannelInfo* info, uint32_t* cursor, uint32_t filter,
                       uint32_t request) override;
  STDMETHODIMP GetPrev(ChannelObjectId* id, int type, ChannelInfo* info, uint32_t* cursor, uint32_t filter,
                       uint32_t request) override;
  STDMETHODIMP GetInfo(const ChannelObjectId* id, int type, ChannelInfo* info, uint32_t filter,
                       uint32_t request) override;
  STDMETHODIMP SetInfo(const ChannelObjectId* id, int type, const ChannelInfo* info, uint32_t request) override;
  STDMETHODIMP Add(ChannelObjectId* id, int type, const ChannelInfo* info) override;
  STDMETHODIMP Remove(int type, const ChannelObjectId* id) override;

  // True when the word names a channel of the current project (GUI thread).
  bool Recognises(uint32_t word);
  // Replays the queued calls on the GUI thread; 1 when there were none.
  int DrainQueue();
  // The manager let go: calls after this answer as without a project.
  void Detach();
  // How many calls wait (tests).
  size_t QueuedCount();
  // The surround master's pair entries (their addresses are their handles).
  const void* PairEntry(int pair) const { return &pairs_[pair]; }
  uint32_t PairMask(int pair) const { return pairs_[pair].mask; }
  // The devices the assignment bits count (null: no device; the manager's own).
  void SetDevices(ISurfaceDeviceIndex* devices) { devices_ = devices; }
  // The devices that show the track, one bit per device index; 0 for
  // anything else and when none does (any thread).
  uint32_t AssignmentOf(const void* track);
  // A device left: the tracks' bits follow the devices' indexes.
  void DeviceRemoved(int device) { assignments_.RemoveDevice(device); }
  // Makes the audio-input channels again from the project's input ports (the
  // "Off" entry, then each port's stereo pair, left and right); with `report`
  // the old ones are reported removed and the new ones added. GUI thread.
  void RebuildInputChannels(bool report);
  // The stand-in for the project's video output in change reports (its handle is its address).
  void* Anchor() { return &anchor_; }
  // The thread that applies writes at once (the program's own).
  void SetGuiThread(DWORD thread) { guiThread_ = thread; }

 private:
  friend HRESULT ChannelList_Create(HWND frame, CMPCtrlChannelList** out);
  struct DeferredCall {
    int operation;  // 0 write, 1 add, 2 remove
    ChannelObjectId id;
    int type;
    ChannelInfo info;
    std::wstring name;  // the written name, kept past the driver's copy
    uint32_t request;
    ChannelIdentity identity;
  };
  CMPCtrlChannelList() = default;
  ~CMPCtrlChannelList();

  // The channels of the filter in enumeration order; the project must be locked.
  std::vector<SurfaceChannel> Sequence(QZPROJECT* project, uint32_t filter);
  HRESULT Step(ChannelObjectId* id, int type, ChannelInfo* info, uint32_t* cursor, uint32_t filter,
               uint32_t request, int direction);
  bool OnGuiThread(QZPROJECT* project) const;
  HRESULT QueueCall(DeferredCall&& call);
  // What the call's handle names now (the driver's thread, under the read
  // lock); "unknown object" when it names nothing.
  HRESULT IdentityOf(const ChannelObjectId& id, int type, ChannelIdentity* out);
  static void ReleaseIdentity(ChannelIdentity* identity);
  static void ReleaseCalls(std::vector<DeferredCall>* calls);
  // `expected` (a replayed call's) must still be what the handle names.
  HRESULT ApplyWrite(const ChannelObjectId& id, int type, const ChannelInfo& info, uint32_t request,
                     const ChannelIdentity* expected = nullptr);
  // Appends the plug-in of the record's list entry to a channel's chain (its
  // handle into id->effect); `expected` as for writes.
  HRESULT ApplyEffectAddition(ChannelObjectId* id, const ChannelInfo& info, const ChannelIdentity* expected = nullptr);
  // Removes an effect (type 2) of a channel; `expected` as for writes.
  HRESULT ApplyEffectRemoval(const ChannelObjectId& id, const ChannelIdentity* expected = nullptr);
  // The audio track or bus (not the video bus) whose effects a handle reaches; the project must be locked.
  bool EffectOwnerOf(QZPROJECT* project, uint32_t handle, SurfaceEffectOwner* out);
  // Fills the record by the class's rules, then the assignment part (request 0x10000).
  HRESULT Fill(QZPROJECT* project, const SurfaceChannel& channel, ChannelInfo* info, uint32_t request);
  // Sets or clears (option 0x10) the calling device's bit of a track. S_OK,
  // E_INVALIDARG when the record names no device of the manager,
  // kSurfaceNotApplicable for a channel that is not a track.
  HRESULT WriteAssignment(QZPROJECT* project, const SurfaceChannel& channel, const ChannelInfo& info);

  std::atomic<LONG> refs_{0};
  bool attached_ = false;
  HWND frame_ = nullptr;
  DWORD guiThread_ = 0;
  CRITICAL_SECTION queueLock_;
  std::vector<DeferredCall>* queue_ = nullptr;
  MasterPairEntry pairs_[4] = {{0, 3, 2}, {1, 48, 2}, {2, 4, 1}, {3, 8, 1}};
  // The audio-input channels, made on first use. Entries a rebuild replaced
  // stay until the list goes: a driver's thread may still be reading one.
  CRITICAL_SECTION inputLock_;
  bool inputsMade_ = false;
  std::vector<std::unique_ptr<InputChannelEntry>> inputs_;
  std::vector<std::unique_ptr<InputChannelEntry>> retiredInputs_;
  ISurfaceDeviceIndex* devices_ = nullptr;
  SurfaceAssignments assignments_;
  uint32_t anchor_ = 0;    // the video output's stand-in: its address is its handle
  uint32_t noOutput_ = 3;  // the no-output placeholder: its address is its handle
  uint32_t videoBus_ = kChannelClassVideoBusPlaceholder;  // the video bus placeholder, likewise
  MidiPlaceholder noMidiOutput_{0xFFFF, GUID_NULL};
  MidiPlaceholder inputOff_{0xFFFF, GUID_NULL};
  MidiPlaceholder autoInput_{0xFFFF, {0xD4A64F99, 0x80B5, 0x4EC5, {0xBC, 0xA8, 0x22, 0x99, 0x2D, 0x56, 0xBF, 0x51}}};
};

// A list whose queued calls the frame is asked to replay (null: nobody asked).
HRESULT ChannelList_Create(HWND frame, CMPCtrlChannelList** out);
// The current project is untitled (the refresh pass's scope).
bool ChannelList_IsProjectUntitled();
// The handle of an object: the low word of its address.
uint32_t ChannelList_HandleOf(const void* object);
