// The record kinds the model passes to the undo recorders: one numbering
// shared by every recorder call, each recorder taking only its own kinds.
// Header only; the undo store reads the same numbers.
#pragma once

enum UndoRecordKind : int {
  kUndoKindTrackUnnamedPart = 0,  // a track recorded without naming one of its parts
  kUndoKindEventList = 1,         // a track's event list
  kUndoKindEvent = 2,             // one event with its takes
  kUndoKindTrackAdded = 11,
  kUndoKindTrackRemoved = 12,
  kUndoKindTrackHeader = 13,      // name and group name
  kUndoKindAudioTrackData = 14,   // an audio track's parameters and automation
  kUndoKindEnvelopes = 15,        // a track's envelopes
  kUndoKindTrackSettings = 16,    // an audio track's routing and record input
  kUndoKindMidiTrack = 18,        // a MIDI track's data and port
  kUndoKindTrackFx = 20,          // a track's FX chain and FX flags
  kUndoKindVideoTrackData = 21,   // a video track's keyframes, motion, compositing and automation
  kUndoKindRipplePart = 29,       // the project's recorded post-edit ripple
  kUndoKindMediaAdded = 52,       // a media record added to the project
};
