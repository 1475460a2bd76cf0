// Edits of the project's mixer channels as a set: adding and removing buses,
// FX sends and input buses, routing outputs and input ports, and where a
// bus's FX chain sits. Each edit is one undo step; the kernel mixer creates
// and destroys the channels and the channel lists are rebuilt from it.
// GUI thread; no project lock is taken.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/mixer/qzmixer.h"
#include "model/mixer/busundokinds.h"

struct QZPROJECT;
struct QZAUDIOPROPS;


// A feeding channel found by Channel_CollectSources (32 bytes a record).
struct ChannelSource {
  MixerChannel* channel;  // referenced
  int32_t kind;
  int32_t index;
};

// Kind 3 bus, 4 FX send, 11 input bus; `fxGraph` (may be null) becomes the new
// channel's FX chain. 1 at the limit or for another kind, E_FAIL for the master.
HRESULT Project_AddBus(QZPROJECT* project, int32_t kind, void* fxGraph, BOOL undo);
// The FX send path of Project_AddBus: when attaching `fxGraph` fails the FX
// send is removed again and the failure returned.
HRESULT Project_AddFxSendChannel(QZPROJECT* project, void* fxGraph, BOOL undo);
// Adds an FX send whose FX chain holds one plug-in of the class; `channel`
// (may be null) gets the new FX send, referenced. 1 at 32 FX sends; the
// plug-in registry's failure for an unknown class (nothing added).
HRESULT Project_AddFxSendWithPlugIn(QZPROJECT* project, MixerChannel** channel, const CLSID& plugInClass,
                                    BOOL undo);
// 1 when the target is refused, E_UNEXPECTED for a kind without outputs.
HRESULT Project_CheckOutputTarget(QZPROJECT* project, int32_t index, uint32_t target, int32_t kind);
// Index 1-based for buses, 0-based for the other kinds.
HRESULT Project_SetBusOutput(QZPROJECT* project, int32_t index, uint32_t target, int32_t kind, uint32_t mask,
                             BOOL undo);
HRESULT Bus_SetOutputAndPruneSends(uint32_t target, QZPROJECT* project, MixerChannel* channel, BOOL undo);
HRESULT FxSend_SetOutputAndPruneSends(uint32_t target, QZPROJECT* project, MixerChannel* channel, BOOL undo);
// 1 for kinds other than bus and input bus; mode 1 left, 2 right, 3 stereo pair; port -2 none.
HRESULT Project_SetBusInputPort(QZPROJECT* project, int32_t index, int32_t port, int32_t kind, int32_t mode,
                                BOOL undo);
// The channels of the project that send to `channel`, referenced; free with Channel_FreeSources.
HRESULT Channel_CollectSources(QZPROJECT* project, MixerChannel* channel, ChannelSource** sources, int32_t* count);
void Channel_FreeSources(ChannelSource** sources, int32_t* count);
// Removes the sources' send envelopes towards the removed channel and renumbers
// the higher ones; frees the sources. Does nothing without undo recording. 1.
HRESULT Project_RemoveSendEnvelopesTo(QZPROJECT* project, int32_t removedKind, int32_t removedIndex,
                                      ChannelSource** sources, int32_t* count, BOOL undo);
// A lowered bus count: the audio tracks let go of the buses above `keptCount`
// (up to `oldCount`), as if those were removed from the last down: outputs to
// them go to the first master pair, their sends and send envelopes go. The
// buses' own output words towards them go to the master. With `undo` the
// tracks are recorded into the open undo step first.
void Project_DropRoutesToBusesAbove(QZPROJECT* project, QZAUDIOPROPS* block, int32_t keptCount, int32_t oldCount,
                                    BOOL undo);
// 1 when the channel does not exist.
HRESULT Project_RemoveBus(QZPROJECT* project, int32_t index, int32_t kind, BOOL undo);
HRESULT Project_RemoveBusOfTrack(QZPROJECT* project, MixerChannel* channel, BOOL undo);
HRESULT Project_RemoveSoftSynth(QZPROJECT* project, int32_t index, BOOL undo);
// 1 for an FX send.
HRESULT Bus_SetFxChainPosition(QZPROJECT* project, MixerChannel* channel, int32_t value, int32_t ignored);
BOOL Bus_IsFxChainPostVolume(const MixerChannel* channel);
HRESULT Bus_ToggleFxChainPosition(QZPROJECT* project, MixerChannel* channel, int32_t ignored);
