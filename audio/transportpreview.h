// Media previews: one media file's audio played outside the timeline over a
// range, optionally looped, at a rate, through the same kernel transport (its
// preview path runs beside the timeline). The trimmer, the media pool, the
// explorers and the file preview start and stop it here, on the GUI thread;
// the engine's preview start and stop events set and clear the preview bit of
// the state word (audio/transportengine.cpp).
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/transport/qztransportclock.h"

struct QZMEDIA;
struct MediaStream;

// The caller's record naming what to preview.
struct TransportPreviewRequest {
  QZMEDIA* media;
  int64_t start;
  int64_t length;
};

// What a preview started from the media pool reads of the pool's entry: the
// length it plays from the range start.
struct TransportPreviewPoolEntry {
  int64_t length;
};

// The last preview's request and parameters, kept for the media pool (it asks
// whether media it removes are being previewed).
struct TransportPreviewSaved {
  TransportPreviewRequest request;
  int32_t audioIndex, videoIndex;
  void* ownerView;
  int64_t rangeStart, rangeLength;
  int64_t loopStart, loopLength;
  BOOL loopOn;
  double rate;
};

// Status words of preview starts and stops.
constexpr uint32_t kStatusPreview = 0xA0000000u;
constexpr uint32_t kStatusPreviewMonitoring = 0xB0800000u;
constexpr uint32_t kStatusStopPortPreview = 0x2C000000u;

// 0 started; 1 an audio preview already plays, or no usable stream; E_FAIL
// without a request or transport; a failed kernel start (after the error box).
// With a media-pool entry only the audio stream plays, for the entry's length.
HRESULT TransportClient_PlayPreview(const TransportPreviewRequest* request, int32_t audioIndex, int32_t videoIndex,
                                    void* ownerView, int64_t rangeStart, int64_t rangeLength, int64_t loopStart,
                                    int64_t loopLength, BOOL loopOn, double rate,
                                    const TransportPreviewPoolEntry* mediaPoolEntry, uint32_t flags);
// New range and loop of the playing preview. 1 without the client, E_UNEXPECTED without the transport.
HRESULT TransportClient_UpdatePreviewRange(int64_t start, int64_t end, int64_t loopStart, int64_t loopLength,
                                           BOOL loopOn);
// A new rate for the preview `ownerView` started (negative plays backwards,
// towards the media's start); 1 when another owns the preview or none plays.
HRESULT TransportClient_SetPreviewRate(void* ownerView, double rate);
// Stops the preview (the flag is not used). 0; 1 without the client.
HRESULT TransportClient_StopPreview(uint32_t flag);
// Stops the preview only when `ownerView` started it; else 1.
HRESULT TransportClient_StopPreviewOf(void* ownerView);
// The MIDI-port preview's stop (before a soft-synth bus goes); the kernel
// mixer's preview port becomes none. 1 without the client.
HRESULT TransportClient_StopPortPreview();

// The previewed stream (the audio stream's, or the video stream's without
// audio), the media-pool entry and the saved copy of the last request.
MediaStream* TransportPreview_GetStream();
const TransportPreviewPoolEntry* TransportPreview_GetMediaPoolEntry();
const TransportPreviewSaved* TransportPreview_GetSaved();
// The GUI part of the engine's preview stop: the media reference taken at the
// start goes back, the engine's preview closes and the references are cleared.
void TransportPreview_OnStopped();

// True while a media preview plays.
BOOL TransportState_IsPreviewPlaying();
// True from a media preview's start until the GUI thread has run its stop:
// while it holds, no new preview can start.
BOOL TransportState_HasPreview();
// True when the preview has ended on the clock's side and its stop message
// has not reached the GUI thread yet: a new preview cannot start until it has.
BOOL TransportState_IsPreviewEndPending();
// True when a media preview was started and not stopped, and the engine has
// not yet reported it playing (its first block is still to come: on a loaded
// machine that can take longer than a follow timer's tick).
BOOL TransportState_IsPreviewStarting();
// Stops the media preview; timeline playback goes on.
void TransportState_StopPreview();
