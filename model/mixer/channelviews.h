// The view contexts hung on a mixer channel (mixer strip, bus track, surround
// panner popup) and the placement of bus tracks in the timeline's bus area.
// GUI thread only: contexts are window objects.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <cstdint>

#include "model/mixer/buscontext.h"
#include "model/services/mixerwindow.h"
#include "kernel/base/qzlist.h"
#include "kernel/mixer/qzmixer.h"
#include "model/services/timelinebusrows.h"

struct QZPROJECT;

struct ChannelComponentFindArgs {
  QZPROJECT* project;  // needed to create a missing context
  MixerChannel* channel;
  int32_t kind;
  BOOL create;
};
// The first context of the kind, created (kinds 2 and 3) when missing and asked; null for kinds 0 and 7.
SProjBusContext* Channel_FindComponent(const ChannelComponentFindArgs* args);
// A new context of kind 2 or 3 added to the channel; null on failure or for other kinds.
SProjBusContext* Channel_CreateComponent(QZPROJECT* project, MixerChannel* channel, int32_t kind);

struct ChannelComponentAddArgs {
  MixerChannel* channel;
  SProjBusContext* context;
};
// Replaces (destroys) a context of the same kind and appends this one; the
// channel then owns it. E_UNEXPECTED for kinds 0 and 7.
HRESULT Channel_AddComponent(const ChannelComponentAddArgs* args);

struct ChannelComponentRemoveArgs {
  MixerChannel* channel;
  int32_t kind;
};
// S_OK when a context was removed (and destroyed), S_FALSE when none, E_UNEXPECTED for kinds 0 and 7.
HRESULT Channel_RemoveComponent(const ChannelComponentRemoveArgs* args);
// Destroys every context of the channel and its list; null does nothing.
void Channel_DestroyComponents(MixerChannel* channel);

// The change code of a bus whose automation controls were shown or hidden.
constexpr int32_t kChannelChangeAutomationShown = 13;
// Shows (or hides) the automation controls in every view of the bus: the bus
// row's flag (saved with the row), which the mixer's strip follows when it
// hears the change. Nothing without a bus row context.
void Bus_SetComponentsAutomationShown(QZPROJECT* project, MixerChannel* bus, BOOL shown);

// Tells every context of another kind (every one for caller kind 1) of the
// change; S_FALSE for caller kinds 0 and 7.
HRESULT Channel_NotifyOtherComponents(QZPROJECT* project, MixerChannel* channel, int32_t callerKind, int32_t code);

struct ChannelComponentLoadArgs {
  QZPROJECT* project;
  IStream* stream;
  MixerChannel* channel;
  int32_t changeCode;
  BOOL doNotAdd;  // the context is read and destroyed, the channel unchanged
};
// Reads a kind word and the context it names from a saved bus record.
HRESULT Channel_LoadComponent(const ChannelComponentLoadArgs* args);

// A bus-track context for the main timeline view built from the stream (null
// allowed), attached to the project; null when memory runs out.
STrackViewBusContext* BusTrackContext_CreateFromStream(QZPROJECT* project, IStream* stream, MixerChannel* channel,
                                                       int32_t flag);

// Positions 0, 1, 2 ... for the channels that have one, in position order.
HRESULT Project_RenumberBusTracks(QZPROJECT* project, tQZLIST* channels);

// Placement options.
constexpr uint32_t kPlaceMasterLast = 0x1;
constexpr uint32_t kPlaceCloseGaps = 0x40000000;
constexpr uint32_t kPlaceAssignAll = 0x80000000;
// Assigns bus-track positions: all of them (fresh project or option bit 31), closing
// gaps (bit 30; answers 0), or a bus track for every channel without one (answers 1).
HRESULT Project_PlaceBusTracks(QZPROJECT* project, tQZLIST* channels, uint32_t options);
