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
#include "model/audioproperties.h"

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

// One stored mixer channel (2,480 bytes in a stream).
constexpr ULONG kMixerBusRecordSize = 2480;
struct MixerBusRecord {
  int32_t kind;
  int32_t index;           // 0-based for every kind
  uint32_t output;
  uint32_t outputs2[2];    // master pairs 1 and 2
  int32_t inputPort;
  int32_t inputMode;
  double level;
  uint32_t applyFlags;
  int32_t timelinePosition;
  MixerChannelControls controls;
  wchar_t name[64];

  // Fills the record from a channel of the project's list.
  void FromChannel(const MixerChannel* channel);
  HRESULT Write(IStream* stream) const;
  // QZ_E_SHORTRECORD when the stream ends inside the record; QZ_E_MALFORMED for an unknown kind.
  HRESULT Read(IStream* stream);
};

// Writes the project's channels as a saved mixer stream: a 32-bit count, then the records.
HRESULT Project_WriteMixerStream(const QZPROJECT* project, IStream* stream);
// Applies the block's saved mixer stream to the kernel mixer and the block's
// routing words, then releases the stream. S_OK without a stream.
HRESULT Project_RestoreMixerFromStream(QZPROJECT* project, QZAUDIOPROPS* block);
// Applies the state that came with a loaded project (pending rebuild flags,
// bus-track order, pending bus records) once, clearing it.
HRESULT Project_ApplyLoadedMixerState(QZPROJECT* project);
