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
  kUndoKindMarkers = 3,           // the project's marker list
  kUndoKindMarker = 4,            // one marker of it
  kUndoKindCommandMarkers = 5,
  kUndoKindCommandMarker = 6,
  kUndoKindKeyframeMarkers = 7,
  kUndoKindKeyframeMarker = 8,
  kUndoKindCdMarkers = 9,         // the project's audio-CD layout list
  kUndoKindCdMarker = 10,         // one track or index point of it
  kUndoKindTrackSettings = 16,    // an audio track's routing and record input
  kUndoKindMidiTrack = 18,        // a MIDI track's data and port
  kUndoKindTrackFx = 20,          // a track's FX chain and FX flags
  kUndoKindVideoTrackData = 21,   // a video track's keyframes, motion, compositing and automation
  kUndoKindRipplePart = 29,       // the project's recorded post-edit ripple
  kUndoKindMixerPart = 25,        // the project's audio properties with every bus
  kUndoKindMixerLevels = 26,      // the audio properties without the buses
  kUndoKindVideoOutputFx = 28,    // the project's video output FX chain
  kUndoKindMedia = 50,            // a media record about to change
  kUndoKindMediaPool = 51,        // the media pool: the project's bins with their media references
  kUndoKindMediaAdded = 52,       // a media record added to the project
  kUndoKindMediaRemoved = 53,     // a media record about to be removed
  kUndoKindMediaBins = 54,        // the project's bins (recorded like the media pool)
  kUndoKindEventVideoFx = 55,     // an event's video FX chain
  kUndoKindEventMotion = 56,      // an event's video motion
  kUndoKindEventPanCrop = 57,     // parts of an event's pan/crop record
  kUndoKindCamera = 58,           // the project's 3-D camera (its stereoscopic values and eye)
};
