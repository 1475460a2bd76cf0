// Reads the samples of an MP4 file's AAC track through the system's AAC
// decoder transform, fed the coding frames where the container lists them,
// decoded to 32-bit float. Every sample comes out the same however a read
// reaches it: the encoder codes some bands as noise of a level (perceptual
// noise substitution), which the decoder draws from a generator that runs on
// from the decoder's start through every frame it decodes, so the frame a
// decoder starts at decides the noise. (A source reader's decoder runs ahead
// of its first read and starts again there, having drawn for a varying
// number of frames, and a seek goes on drawing from where the decoder was.)
// Here a decoder starts only at fixed frames: the track is cut into spans of
// kQzAacSpanFrames coding frames, and the samples of a span are those of a
// decoder of its own started kQzAacSpanLeadIn frames before it (at the
// track's first frame for the first span), whichever read asks for them.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kernel/fileio/systemdecoders/audiocursor.h"
#include "kernel/fileio/systemdecoders/mfcommon.h"
#include "kernel/fileio/systemdecoders/mp4aac.h"

// The samples of one AAC coding frame (the object types an MP4 track of
// QzMp4_ReadAacTrack carries).
constexpr int64_t kQzAacFrameSamples = 1024;
// Coding frames a span: about 2.7 s at 48 kHz, its decoded samples kept while it is read.
constexpr int64_t kQzAacSpanFrames = 128;
// Coding frames a span's decoder decodes before the span: the transform
// overlaps each frame with the one before.
constexpr int64_t kQzAacSpanLeadIn = 2;

class QzMfAacCursor final : public QzAudioStreamCursor {
 public:
  // `track` as QzMp4_ReadAacTrack read it from `path`; `info` the stream's
  // format and length, `lead` the decoded samples before the stream's first
  // (the edit's priming).
  QzMfAacCursor(const wchar_t* path, std::shared_ptr<const QzMp4AacTrack> track, const QzDecodedStreamInfo& info,
                int64_t lead);
  ~QzMfAacCursor() override;
  QzMfAacCursor(const QzMfAacCursor&) = delete;
  QzMfAacCursor& operator=(const QzMfAacCursor&) = delete;

  // Opens the file and makes the first span's decoder: a failure says the
  // system's AAC decoder does not take the track (or is not there).
  HRESULT Start();
  HRESULT Read(int64_t position, QzSampleLayout layout, void* buffer, int64_t frames, int64_t* framesRead) override;

 private:
  HRESULT StartSpan(int64_t span);
  // Feeds the decoder the next coding frame (or, after the last, drains it)
  // and keeps the samples it gives that lie in the span.
  HRESULT DecodeNext();
  HRESULT ReadCodingFrame(int64_t frame, std::vector<uint8_t>* bytes) const;
  int64_t SpanStart(int64_t span) const { return span * kQzAacSpanFrames * kQzAacFrameSamples; }

  std::wstring path_;
  std::shared_ptr<const QzMp4AacTrack> track_;
  QzDecodedStreamInfo info_;
  int64_t lead_;
  HANDLE file_ = INVALID_HANDLE_VALUE;
  ComPtr<struct IMFTransform> decoder_;
  bool floatOutput_ = true;
  int64_t span_ = -1;         // the span the decoder decodes
  int64_t nextFrame_ = 0;     // the coding frame it is fed next
  int64_t decodedEnd_ = 0;    // the decoder sample after the last it gave
  bool drained_ = false;      // fed every frame and drained: nothing more comes
  std::vector<float> spanSamples_;  // the span's samples decoded so far, interleaved, from its start
};
