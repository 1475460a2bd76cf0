// The self-contained record of one mixer bus: the bus's routing, levels,
// pan, switches, texts, route lists, plug-in states and effect graphs, copied
// out of the kernel mixer so that it can be stored (project files, undo
// records, the pending bus records of a loaded project) and applied back.
//
// Kinds are the mixer's channel kinds: 2 master, 3 bus, 4 FX send, 5 soft
// synth (which also carries its device block), 7 video bus, 11 input bus.
// A bus of the project's list is found by (kind, index), the index of a bus
// being its number minus one.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <cstdint>
#include <vector>

#include "kernel/mixer/qzmixer.h"
#include "kernel/mixer/qzmixerengine.h"
#include "model/storage/records/mixerbusrecords.h"

struct QZPROJECT;
struct QZAUDIOPROPS;

constexpr int kMixerBusTextChars = 260;
constexpr uint32_t kMixerDeviceDescriptorSize = 108;

// ApplyParts flags.
constexpr uint32_t kBusPartLevels = 0x1;       // levels, input levels, pan values, switches
constexpr uint32_t kBusPartPluginContexts = 0x2;
constexpr uint32_t kBusPartTexts = 0x4;
constexpr uint32_t kBusPartDevice = 0x8;
constexpr uint32_t kBusPartOwnRoutes = 0x10;
constexpr uint32_t kBusPartRoutesIn = 0x20;
constexpr uint32_t kBusPartSecondWord = 0x40;

struct MixerBusRecord {
  int32_t kind = 0;
  BOOL undoForm = FALSE;  // read from a form written for a project's undo record
  int32_t index = 0;      // within the kind; for a bus its number minus one
  uint32_t flagsKept = 0; // bits 28 and 30 of the stored flags
  uint32_t outputAssignment = 0;
  uint32_t recordWords[9] = {};  // [0] centre/LFE and [1] rear port of the master
  int32_t inputPortPair[2] = {};
  wchar_t text1[kMixerBusTextChars] = {};  // the output port's name; never applied
  wchar_t text2[kMixerBusTextChars] = {};
  wchar_t text3[kMixerBusTextChars] = {};
  wchar_t text4[kMixerBusTextChars] = {};  // the bus's name
  int32_t busNumber = 0;
  int32_t secondWord = 0;  // the bus track's row, -1 without one
  double levels[6] = {};   // channel bits 1, 2, 16, 32, 4, 8
  double inputLevels[2] = {};
  uint32_t switches[3] = {};  // negated: mute, solo, the control mute
  float panValues[5] = {};    // x, y, depth, centre, w
  uint32_t panWords[2] = {};  // mode, extra
  int32_t fxChainPosition = 0;
  uint32_t routeCount[2] = {};
  IStream* routes[2] = {};    // own sends; sends of other channels to this bus
  std::vector<IStream*> pluginStates;
  uint8_t device[kMixerDeviceDescriptorSize] = {};  // kind 5 only
  uint32_t deviceFirstWord = 0;
  uint32_t deviceWords[2] = {};
  wchar_t* deviceTexts[3] = {};
  IStream* deviceState = nullptr;
  int32_t graphPresence[2] = {};
  IStream* graphs[2] = {};    // the FX chain, the second graph
  IStream* trackSends = nullptr;  // see GatherTrackSends
  // The stored forms of the bus's view contexts (the bus track row's, then
  // the mixer strip's), one stream each beginning with the context's kind
  // word; applied back they replace the channel's contexts of those kinds.
  // The undo form leaves the mixer strip's out.
  std::vector<IStream*> components;
  // The undo form carries the effect graphs too: a record of a whole mixer,
  // whose undo brings back a removed channel with its plug-ins.
  BOOL graphsInUndoForm = FALSE;

  MixerBusRecord() = default;
  MixerBusRecord(const MixerBusRecord&) = delete;
  MixerBusRecord& operator=(const MixerBusRecord&) = delete;
  ~MixerBusRecord() { Clear(); }

  // The defaults: every zero, the eight doubles 1.0, the descriptor size 108.
  void Init();
  // Releases every stream, the plug-in states and the device texts; resets the descriptor.
  void Clear();

  // Stores the bus's view contexts that keep a stored form (the bus track
  // row, the mixer strip), by kind.
  HRESULT SaveComponents(MixerChannel* bus);
  // Gives the stored contexts back to the channel.
  HRESULT ApplyComponents(QZPROJECT* project, MixerChannel* bus) const;

  // Fills the record from the bus (null: looked up in the host mixer by kind
  // and index). E_UNEXPECTED for a kind the mixer has no bus of.
  HRESULT FromBus(const QZAUDIOPROPS* props, int32_t kind, int32_t index, uint32_t outputAssignment,
                  int32_t portWord, MixerChannel* bus);
  HRESULT FromMasterBus(const QZAUDIOPROPS* props, MixerChannel* master);
  // The same for a bus of the project's bus list, its output assignment (and
  // an input bus's port) taken from the properties' routing words by kind.
  HRESULT FromListedBus(const QZAUDIOPROPS* props, MixerChannel* bus);

  // Applies everything but the route lists to the bus in the host mixer,
  // the track sends included.
  // With `notify` changed levels and pan values are reported to the control surfaces.
  // With `notify` the master of a surround project reports the channels
  // whose levels changed, and the project's pan envelopes follow the mode.
  HRESULT ApplyToBus(QZPROJECT* project, BOOL notify) const;
  // The same on a given bus of the engine.
  HRESULT ApplyToChannel(QZPROJECT* project, QzMixerEngine* engine, MixerChannel* bus, BOOL notify) const;
  // Applies the chosen parts (kBusPart* flags); plug-in states always.
  HRESULT ApplyParts(QZPROJECT* project, uint32_t parts) const;
  // The same on a given bus; `channels` (may be null) finds routed channels.
  HRESULT ApplyPartsTo(MixerChannel* bus, const tQZLIST* channels, uint32_t parts) const;

  // Fills the track sends from the project's audio tracks that feed this bus
  // (bus: a send to its number or the output on it; FX send: a send to it);
  // an empty set for other kinds.
  HRESULT GatherTrackSends(const QZPROJECT* project);
  // Gives those tracks that are still there their send to this bus (and
  // their output on it) back. Nothing changes when the stored sends cannot
  // be read (QZ_E_SHORTRECORD, QZ_E_MALFORMED, QZ_E_UNKNOWNSIZE).
  HRESULT ApplyTrackSends(QZPROJECT* project) const;

  // The stored form. With a project the undo form (bit 31, no device block
  // or track sends, the graphs behind their tag only with
  // `graphsInUndoForm`); without, the project-file form, which carries the
  // track sends (an empty set when none were gathered) when asked to.
  HRESULT Persist(IStream* stream, BOOL withTrackSends, const QZPROJECT* project) const;
  // Reads one stored form; ends at the end of the record whatever it used.
  // QZ_E_SHORTRECORD when the stream ends inside the header; QZ_E_MALFORMED
  // for counts that cannot be.
  HRESULT Load(IStream* stream, BOOL flag);
};

// The tail's last block, after everything else, holds the context streams
// behind this tag word (then a u32 count and the stream blocks).
constexpr uint32_t kMixerBusComponentsTag = 0x6B727462;  // "btrk"
// In the undo form, after the plug-in states: the two graphs (presence word
// and stream block each) behind this tag word.
constexpr uint32_t kMixerBusGraphsTag = 0x68707267;  // "grph"

// The stored form of an optional effect graph: a u32 presence word, then the
// graph's stream form. E_INVALIDARG for a null stream.
HRESULT Graph_PersistOptional(IStream* stream, void* graph);
// Reads the word and, when it is not 0, the graph into a new graph
// (referenced, null when none). E_INVALIDARG for a null stream.
HRESULT Graph_LoadOptional(IStream* stream, void** graph);
