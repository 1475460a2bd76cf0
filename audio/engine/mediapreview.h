// Single-stream audio beside the project mix: the media preview (one media
// stream played from the media pool, the trimmer or an explorer through its
// own converter chain at the preview's speed) and the event stream (one
// timeline event rendered through its own chain, for take rendering). Each
// kind has one instance at a time.
//
// The preview's chain request comes from PreviewChain_SetupParams; while it
// plays unchanged the chain is kept, and ten disk blocks ahead of the position
// are asked for on every read.
#pragma once

#include <windows.h>
#include <mmreg.h>

#include <cstdint>

#include "audio/engine/graph/converterchain.h"

struct QZPROJECT;
struct QZEVENT;
struct MediaStream;

// What the caller says of a preview: an optional event whose channel and
// stretch settings apply, the channels to take and the flags.
constexpr uint32_t PREVIEWREQUEST_NO_LOOP_TEMPO = 0x1;
struct PreviewChainRequest {
  const QZEVENT* event;
  uint16_t firstChannel;
  uint16_t channelCount;
  uint32_t flags;
};

// The preferences the preview request reads, with their defaults.
struct PreviewChainPrefs {
  uint32_t stretchMethod = 2;     // the stretch-method preference
  int32_t stretchModeMethod2 = 1; // the stretch mode for method 2
  int32_t stretchModeOther = 2;   // the stretch mode for the other methods
};
extern PreviewChainPrefs g_previewChainPrefs;

// The preview chain's disk use bits and the event stream's. A preview is
// heard at the speeds the timeline's mix is ("Audio playback speed lower
// bound" .. "Audio playback speed upper bound", AudioMixer_SpeedInBounds).
constexpr uint32_t DISKUSE_MEDIA_PREVIEW = 2;
constexpr uint32_t DISKUSE_EVENT_STREAM = 4;
constexpr int32_t MEDIAPREVIEW_READAHEAD_BLOCKS = 10;

// The request of the preview chain over `stream` (its serial `serial`) into
// `output`; `loopInformation` (may be null) is the stream's loop record, used
// only when the loop-tempo preview preference is on, and `loopTempo`/`loopBeats`
// describe it (tempo 0 and beats 0 when unknown). Returns 0.
struct PreviewLoopInfo {
  const void* record;   // the stream's loop information, null without
  uint32_t flags;       // 0x1 one-shot, 0x4 tempo known, 0x8 one-shot unless 0x4, 0x20 no tempo
  float tempo;          // beats per minute when 0x4 is set
  uint32_t beats;
};
HRESULT PreviewChain_SetupParams(const QZPROJECT* project, IQzReadAudioStream* stream, int32_t serial,
                                 const PreviewLoopInfo* loop, const WAVEFORMATEX* output,
                                 const PreviewChainRequest* preview, ConverterRequest* request);

// The preview of a media stream. Without a stream only the preview's reader is let go.
HRESULT MediaPreview_Open(QZPROJECT* project, MediaStream* stream, const WAVEFORMATEX* output,
                          const PreviewChainRequest* preview);
HRESULT MediaPreview_Close();
// Writes `frames` frames at the chain position `position` (output frames at
// `speed`) into `buffer` (the output format): silence without a chain or at a
// speed outside the bounds. Returns the frames written.
int32_t MediaPreview_Read(float* buffer, int64_t position, int32_t frames, double speed);
// The request the chain was last built from, and how often it was built (tests).
ConverterRequest MediaPreview_GetRequest();
int32_t MediaPreview_GetBuildCount();

// The transport's preview hook: adds the preview into the clock's block
// (`position` the media sample under the first frame, at the clock's rate).
void MediaPreview_RenderHook(void* context, float* buffer, uint32_t frames, uint32_t channels, int64_t position,
                             double speed);

// A media stream's reader goes away (null: every stream's): the preview's and
// the event stream's chains that read it let go of it and of their disk
// blocks; their next read builds them again.
void MediaPreview_ReleaseStream(IQzReadAudioStream* stream);

// The stretch mode of an audio event: the sub-mode of its stretch method 0 or
// 2, else -1; -1 for other events.
int32_t Event_GetStretchMode(const QZEVENT* event);
// One event's stream: open builds its chain from the event's settings; read
// pulls frames at a chain position (0 when the pull fails or gives nothing).
HRESULT EventStream_Open(QZPROJECT* project, MediaStream* stream, const WAVEFORMATEX* output, const QZEVENT* event);
int32_t EventStream_Read(void* buffer, int64_t position, int32_t frames);
HRESULT EventStream_Close();
ConverterRequest EventStream_GetRequest();
