// The project's channel, input port and output port lists as a mirror of the
// kernel mixer's objects: thrown away and rebuilt from the mixer's
// enumeration, named and sorted, and the mixer state that arrives with a
// loaded project or the saved mixer stream applied to the mixer. GUI thread.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <cstdint>

#include "kernel/qzlist.h"
#include "kernel/qzmixer.h"
#include "kernel/qzmixerengine.h"
#include "model/mixer/audioproperties.h"

struct QZPROJECT;

// Change codes handed through a rebuild to every view context.
constexpr int32_t kChannelChangeVanished = 18;
constexpr int32_t kChannelChangeEngineSync = 12;
constexpr int32_t kChannelChangeDeviceReset = 1;

// Program-wide: set while bus-track numbering and placement must not run.
extern BOOL g_suppressBusTrackUpdates;

// Releases the three lists. Channels the engine dropped (or all of them with
// `destroyContexts`) lose their view contexts. 1 when there was no channel list, else 0.
int32_t Project_ReleaseChannelLists(QZPROJECT* project, int32_t changeCode, BOOL destroyContexts);
// Rebuilds the lists from the host mixer's kernel mixer.
HRESULT Project_BuildChannelLists(QZPROJECT* project, int32_t changeCode);
// Indexes, names and sorts the channels, stores the counts, places the bus tracks; 0.
int32_t Project_NameAndSortChannels(tQZLIST* channels, tQZLIST* inputPorts, QZPROJECT* project,
                                    tQZLIST* outputPorts, int32_t changeCode);
// Rebuilds the lists; after a device reset (code 1) also takes the routing from the engine.
HRESULT Project_ResetMixerFromEngine(QZPROJECT* project, int32_t ignored, int32_t changeCode);

// Bus-track order stream: a 32-bit count, then one 32-bit position per channel in list order.
HRESULT Project_ApplyBusTrackOrder(QZPROJECT* project, IStream* stream);
HRESULT Project_WriteBusTrackOrder(QZPROJECT* project, IStream* stream);

// One stored mixer channel: 2,480 bytes in a stream, followed by the bytes of
// its FX-chain graph and of its second graph (the sizes the record names).
constexpr ULONG kMixerChannelRecordSize = 2480;
// Naming flags of a record: the channel is to be removed from the mixer, the
// soft synth's plug-in channels are to be checked.
constexpr uint32_t kMixerRecordRemove = 0x1;
constexpr uint32_t kMixerRecordCheckSynth = 0x2;
// The largest graph a record carries.
constexpr uint32_t kMixerRecordMaxGraph = 64u << 20;
struct MixerChannelRecord {
  int32_t kind = 0;
  int32_t index = 0;           // 0-based for every kind
  uint32_t output = 0;
  uint32_t outputs2[2] = {};   // master pairs 1 and 2
  int32_t inputPort = 0;
  int32_t inputMode = 0;
  double level = 0;
  uint32_t applyFlags = 0;
  int32_t timelinePosition = 0;
  MixerChannelControls controls;
  wchar_t name[64] = {};
  uint32_t namingFlags = 0;
  // Stored graphs (the audio graph stream form), each a size and a stream of that many bytes.
  uint32_t fxGraphSize = 0;
  IStream* fxGraph = nullptr;
  uint32_t secondGraphSize = 0;
  IStream* secondGraph = nullptr;

  MixerChannelRecord() = default;
  MixerChannelRecord(const MixerChannelRecord&) = delete;
  MixerChannelRecord& operator=(const MixerChannelRecord&) = delete;
  MixerChannelRecord(MixerChannelRecord&& other) noexcept { *this = static_cast<MixerChannelRecord&&>(other); }
  MixerChannelRecord& operator=(MixerChannelRecord&& other) noexcept;
  ~MixerChannelRecord() { ReleaseGraphs(); }
  void ReleaseGraphs();

  // Fills the record from a channel of the project's list, its graphs included.
  HRESULT FromChannel(const MixerChannel* channel);
  HRESULT Write(IStream* stream) const;
  // QZ_E_SHORTRECORD when the stream ends inside the record; QZ_E_MALFORMED for an unknown kind.
  HRESULT Read(IStream* stream);
  // Applies the record to its channel of the engine (made for buses, FX sends
  // and input buses when missing). A record naming its channel for removal
  // adds it to `removals` instead, a soft synth to check goes to `checks`
  // (both lists of referenced channels). The channel comes back referenced
  // (null when there is none).
  HRESULT ApplyToProject(QZPROJECT* project, QzMixerEngine* engine, tQZLIST* removals, tQZLIST* checks,
                         MixerChannel** channel);
};

// A stored graph waiting for its channel: the FX-chain pair or the second pair
// (with the channel's mixer position when the entry was made; the graph goes
// to the channel's position at the time it is applied). Channel and streams
// are referenced.
struct MixerGraphEntry {
  MixerChannel* channel;
  int32_t channelIndex;
  uint32_t size;
  IStream* stream;
  uint32_t secondSize;
  IStream* secondStream;
};
// Applies and frees every entry of a list of MixerGraphEntry pointers (the list
// stays, empty). 1 for a list without entries; else the first failure or S_OK.
HRESULT Project_ApplyPendingFxGraphs(tQZLIST* entries, QZPROJECT* project);
// Frees the entries of such a list without applying them.
void MixerGraphEntries_Free(tQZLIST* entries);

// Writes the project's channels as a saved mixer stream: a 32-bit count, then the records.
HRESULT Project_WriteMixerStream(const QZPROJECT* project, IStream* stream);
// Applies the block's saved mixer stream to the kernel mixer and the block's
// routing words, then releases the stream. S_OK without a stream.
HRESULT Project_RestoreMixerFromStream(QZPROJECT* project, QZAUDIOPROPS* block);
// Applies the state that came with a loaded project (pending rebuild flags,
// bus-track order, pending bus records) once, clearing it.
HRESULT Project_ApplyLoadedMixerState(QZPROJECT* project);
