// Effect plug-ins dragged onto the main timeline: while dragging, the cursor
// code says whether the event or track under the pointer takes them; on drop
// a video plug-in goes to the video event's effect chain (and, when that
// event is selected, to every selected video event's) or to the video
// track's chain, an audio plug-in to the audio event's real-time FX graph or
// to the audio track's FX chain. Unfit targets refuse; audio plug-ins that
// cannot go on a track are reported together in one error box.
//
// A transition plug-in dropped on an overlap of two video events, or on a cut
// between two touching ones, becomes the transition at that edge (the cut an
// overlap of the default transition size first: timeline/edit/transitionsatcuts.h).
//
// The plug-in explorer starts such drags (timeline/edit/effectdropdata.h
// reads them); an FX package arrives as its plug-ins with their saved states.
// A right-button drop of audio plug-ins on an audio event asks through a
// menu: the real-time event FX, or the effects applied once into a new take
// through take render's non-real-time effects dialog.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/vocabulary/results.h"
#include "timeline/view/layout/maintimelinestate.h"

class CVideoPluginInstance;
class CQzAudioGraph;

// Cursor codes of a drag (not command ids).
constexpr LRESULT kFxDropRefuse = 32648;
constexpr LRESULT kFxDropAccept = 16;
constexpr LRESULT kFxDropAcceptSelected = 56;  // a video effect goes to the selected events too
// Modes of a drop call.
enum FxDropMode : int { kFxDropOver = 0, kFxDropRightButton = 2, kFxDropDrop = 3 };
// Open-list entry kinds of a plug-in drag.
constexpr int kFxEntryPlugIn = 8;
constexpr int kFxEntryPackage = 9;

// Undo steps.
constexpr int kUndoOpTrackFxDrop = 1096;
constexpr int kUndoOpEventFxDrop = 1100;
constexpr int kUndoOpVideoFxToSelected = 1120;
// The most plug-ins an audio track's FX chain takes by a drop.
constexpr int kTrackFxDropLimit = 32;

// Error details and texts.
constexpr HRESULT kFxNotTrackInsert = QZ_E_FXNOTTRACKINSERT;
constexpr HRESULT kFxWrongTrackType = QZ_E_FXWRONGTRACKTYPE;
constexpr HRESULT kFxChainFull = QZ_E_FXCHAINFULL;
enum : UINT {
  IDS_FXDROP_NOT_TRACK_INSERT = 16907,  // "%s" the plug-in name
  IDS_FXDROP_WRONG_TRACK = 16908,
  IDS_FXDROP_CHAIN_FULL = 16909,
  IDS_FXDROP_ADD_FAILED = 16910,
  IDS_FXDROP_NONE_ADDED = 16912,
};

// Plug-in record flags.
constexpr uint32_t kFxPlugInVideo = 0x1;
constexpr uint32_t kFxPlugInUnusable = 0x4;
constexpr uint32_t kFxAudioTrackInsert = 0x4;
// Video plug-in kinds (the plug-in list's) that never go into an effect
// chain by a drop: a transition goes to an event's edge.
constexpr int kVideoPlugInKindCompositor = 3;
constexpr int kVideoPlugInKindTransition = 5;
constexpr int kVideoPlugInKindGenerator = 11;

// What a plug-in drag carries for one plug-in.
struct FxDropPlugIn {
  uint32_t flags;
  // Video: the plug-in's kind and a maker of its instances (null when it cannot make one).
  int32_t videoKind;
  CVideoPluginInstance* (*createVideo)(const FxDropPlugIn* plugIn);
  // Audio: the class, the name and bit kFxAudioTrackInsert.
  CLSID audioClass;
  const wchar_t* name;
  uint32_t audioFlags;
  // Audio: the plug-in's saved state to apply (the plug-ins of FX packages); none when empty.
  const void* audioState;
  uint32_t audioStateBytes;
  // Video: the plug-in's id string and the preset chosen in the drag's source (0 the default).
  const wchar_t* idString;
  int32_t presetIndex;
};
struct FxDropEntry {
  int32_t kind;  // kFxEntryPlugIn or kFxEntryPackage
  const FxDropPlugIn* plugIn;
};

// 0 nothing, 1 a video plug-in usable here (for events or for tracks; a
// transition only for events). The drag is judged by its first plug-in, or
// when it starts with media generators, by the first plug-in after them.
int FxDrop_Classify(const FxDropEntry* entries, int count, bool forEvents);
// Mode 0: a cursor code; modes 2 and 3: 1 when handled. Strip client coordinates.
LRESULT TrackView_DropTrackFx(TrackViewContext* ctx, const FxDropEntry* entries, int count, int x, int y, int mode);
// Builds a real-time FX graph of the audio plug-ins on the audio event, one undo step.
HRESULT TrackView_DropEventFx(TrackViewContext* ctx, QZEVENT* event, const FxDropEntry* entries, int count);
// The same plug-ins applied once: take render's non-real-time effects
// dialog for the event with them chosen, once the drop has returned; S_FALSE
// for no audio event with takes or no usable audio plug-in.
HRESULT TrackView_DropEventFxOffline(TrackViewContext* ctx, QZEVENT* event, const FxDropEntry* entries, int count);
// A new effect graph of the usable audio plug-ins of the entries, in order,
// each at its saved state: S_FALSE (no graph) when there is none.
HRESULT FxDrop_MakeAudioGraph(const FxDropEntry* entries, int count, CQzAudioGraph** out);
