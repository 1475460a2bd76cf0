// The project's channel, input port and output port lists as a mirror of the
// kernel mixer's objects: thrown away and rebuilt from the mixer's
// enumeration, named and sorted. The saved mixer stream and the mixer state
// of a loaded project are model/mixersync/channellistrestore.h. GUI thread.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <cstdint>

#include "kernel/base/qzlist.h"
#include "kernel/mixer/qzmixer.h"
#include "kernel/mixer/qzmixerengine.h"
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

// The project's channels brought in step with the kernel mixer after a change
// in its graph: the lists are rebuilt and every channel's view contexts hear
// `code`; after a device change (code 1) the output-port count, the master's
// pair outputs and the routing are read again as well.
HRESULT Project_SyncMixerGraph(QZPROJECT* project, int32_t code);

// Bus-track order stream: a 32-bit count, then one 32-bit position per channel in list order.
HRESULT Project_ApplyBusTrackOrder(QZPROJECT* project, IStream* stream);
HRESULT Project_WriteBusTrackOrder(QZPROJECT* project, IStream* stream);

// The largest graph a stored record carries.
constexpr uint32_t kMixerRecordMaxGraph = 64u << 20;
// More records than any mixer holds mean a damaged records stream.
constexpr uint32_t kMixerStreamMaxRecords = 4096;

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

