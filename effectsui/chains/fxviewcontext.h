// The owner of an audio effect chain as the plug-in chain window sees it: a
// track, a bus or an audio event. The window never looks at its owner
// directly; naming, undo, holding the audio engine, bypass and the chain's
// envelopes all go through the context.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <cstdint>

struct QZPROJECT;
struct QZTRACK;
struct QZEVENT;
class MixerChannel;
class CQzAudioGraph;
struct EnvelopeList;
struct tQZLIST;

// What GetKind answers.
enum : int32_t {
  kFxContextTrack = 0,
  kFxContextBus = 2,
  kFxContextEvent = 3,
};

// The undo step kinds a chain edit asks for; each names its own step.
enum : int32_t {
  kFxUndoBypass = 1,     // one plug-in switched on or off
  kFxUndoChainEdit = 2,  // the whole owner (insert, remove, move)
  kFxUndoParameter = 3,  // one plug-in's parameters changed in its page
  kFxUndoPreset = 4,     // one plug-in given a preset
};

// Undo operation codes of tracks and events (a bus's come from its channel kind and index).
enum : int32_t {
  kUndoOpTrackFxBypass = 1098,
  kUndoOpTrackFxChain = 1095,
  kUndoOpTrackFxChange = 1096,
  kUndoOpTrackFxPreset = 1097,
  kUndoOpEventFxBypass = 1102,
  kUndoOpEventFxChain = 1099,
  kUndoOpEventFxChange = 1100,
  kUndoOpEventFxPreset = 1101,
};

class FxViewContext {
 public:
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  virtual int32_t GetKind() = 0;
  // The track, bus or event; null when it is gone.
  virtual void* GetOwner() = 0;
  // The mixer kind of a bus owner (kMixerFxSend and the others); 0 for other owners.
  virtual int32_t GetBusKind() { return 0; }
  virtual BOOL HasEffects() = 0;
  // The owner's chain graph (referenced), made when missing; null when the owner is gone.
  virtual CQzAudioGraph* GetGraph() = 0;
  virtual HRESULT ShowAgain() = 0;
  virtual int32_t GetChangeCount() = 0;
  virtual void NoteChainChanged() = 0;
  // E_UNEXPECTED when the owner is gone.
  virtual HRESULT IsBypassed(BOOL* bypassed) = 0;
  virtual int32_t GetUndoOperation(int32_t which) = 0;
  // Leaves the buffer untouched when the context has no type name.
  virtual void GetTypeName(wchar_t* buffer, int size) = 0;
  virtual void GetName(wchar_t* buffer, int size) = 0;
  virtual void HoldAudio() = 0;
  virtual void ResumeAudio() = 0;
  virtual void MarkProjectChanged() = 0;
  virtual void Relocate() = 0;
  virtual QZPROJECT* GetProject() = 0;
  // Opens the owner's undo step (text names the step) and records what it changes.
  virtual HRESULT BeginUndoStep(int32_t which, int32_t index, BOOL perPlugIn, const wchar_t* text) = 0;
  virtual HRESULT EndUndoStep(BOOL cancelled) = 0;
  virtual void NotifyControlSurfaces() = 0;
  virtual BOOL SupportsAutomation() = 0;
  virtual EnvelopeList* GetEnvelopeList() = 0;
  virtual BOOL HasEnvelopesForPlugIn(int32_t index) = 0;
  // Keeps the owner's FX envelopes attached to their plug-ins across an edit:
  // from -1 inserts at `to`, to -1 removes `from`; count is the plug-in count before.
  virtual void MoveEnvelopes(int32_t from, int32_t to, int32_t count) = 0;
  // After a chooser rebuilt the chain: `pairs` (FxSlotPair items) says where
  // each plug-in's envelopes go; those of removed plug-ins are marked, then
  // purged (OK) or kept (Cancel). Nothing for owners without FX envelopes.
  virtual void RemapEnvelopes(const tQZLIST* /*pairs*/) {}
  virtual void PurgeMarkedEnvelopes() {}
  virtual void KeepMarkedEnvelopes() {}

 protected:
  virtual ~FxViewContext() = default;
};

FxViewContext* FxViewContext_ForTrack(QZTRACK* track, int32_t anchorWidth, int32_t anchorHeight);
FxViewContext* FxViewContext_ForBus(QZPROJECT* project, MixerChannel* bus);
FxViewContext* FxViewContext_ForEvent(QZEVENT* event, int32_t anchorWidth, int32_t anchorHeight);

// Resource strings of the contexts' names.
enum : UINT {
  IDS_FX_TYPE_TRACK = 17641,
  IDS_FX_TYPE_ASSIGNABLE = 17642,
  IDS_FX_TYPE_MASTER = 17643,
  IDS_FX_TYPE_BUS = 17644,
  IDS_FX_TYPE_EVENT = 21366,
  IDS_FX_TYPE_INPUT_BUS = 21367,
  IDS_FX_TRACK_NUMBER = 16900,
  IDS_FX_UNTITLED_TAKE = 16955,
};

// The text of a resource string, or the fallback when the string is missing.
const wchar_t* FxText(UINT id, const wchar_t* fallback);
