// The undo operation codes and mixer record parts of bus edits.
#pragma once

// Undo op codes and record kinds of the mixer edits.
enum : int {
  kUndoOpAddBus = 171,
  kUndoOpAddFxSend = 599,
  kUndoOpAddInputBus = 390,
  kUndoOpRouteOutput = 278,
  kUndoOpRouteInput = 279,
  kUndoOpRemoveBuses = 281,
  kUndoOpRemoveFxSend = 600,
  kUndoOpRemoveSoftSynth = 826,
};
enum : int {
  kUndoMixerBusWhole = 32,
  kUndoMixerRouting = 34,
  kUndoMixerInputRouting = 35,
  kUndoMixerAddedBus = 36,
  kUndoMixerRemovedChannel = 37,
  kUndoMixerSendEnvelopes = 41,
  kUndoMixerAddedFxSend = 45,
  kUndoMixerRemovedFxSend = 46,
  kUndoMixerAddedInputBus = 47,
  kUndoProjectMixerPart = 25,
};
