// What a container parser finds in a media file: its streams with their
// formats and where their bytes lie. The file reader serves every format
// from this description.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/fileio/qzmetachunks.h"
#include "kernel/fileio/dvcodecservice.h"
#include "kernel/fileio/qzreadinterfaces.h"
#include "kernel/fileio/readers/fileaccess.h"

// Limits that keep a damaged header from steering allocations.
constexpr int32_t kQzMaxStreams = 64;
constexpr int64_t kQzMaxFrames = 50'000'000;
constexpr int32_t kQzMaxFrameSide = 16384;

// A run of a stream's bytes in the file; `firstByte` counts from the stream's start.
struct QzByteSegment {
  int64_t fileOffset;
  int64_t bytes;
  int64_t firstByte;
};

// How stored samples become the delivered little-endian interleaved samples.
enum class QzSampleCoding : uint8_t {
  kAsStored,        // little-endian PCM or float, unsigned 8-bit
  kBigEndian,       // swap each sample's bytes
  kSigned8,         // signed 8-bit: flip the sign bit to unsigned
  kDVFrames,        // inside DV frames, decoded by the DV codec service
};

// One DV frame's share of a stream of sound carried inside the frames.
struct QzDVAudioFrame {
  int64_t offset;       // the frame in the file
  int64_t firstSample;  // its first sample frame in the stream
  uint16_t samples;
  bool silent;          // its audio packs were missing or disagreed with the stream: silence
};

struct QzParsedDVAudio {
  QzDVAudioLayout layout = QzDVAudioLayout::kStereo16;
  uint32_t frameBytes = 0;
  uint16_t mostSamples = 0;  // the most one frame carries
  std::vector<QzDVAudioFrame> frames;
};

struct QzParsedAudio {
  _qzwaveformat wave{};          // the delivered format
  tQZAUDIOEXTENSION extension{};
  QzSampleCoding coding = QzSampleCoding::kAsStored;
  std::vector<QzByteSegment> segments;
  QzParsedDVAudio dv;            // kDVFrames only
  int64_t totalBytes = 0;        // whole sample frames only
  bool contiguous() const { return segments.size() == 1; }
};

enum class QzVideoCoding : uint8_t {
  kRgb,   // BI_RGB 24 or 32 bits
  kDV,    // DV frames, decoded by the DV codec service
};

struct QzVideoFrameRef {
  int64_t offset;
  uint32_t size;  // 0 for a dropped frame (the one before is shown)
};

struct QzParsedVideo {
  BITMAPINFOHEADER native{};  // the stored format
  QzVideoCoding coding = QzVideoCoding::kRgb;
  bool topDown = false;       // rows stored top first
  double frameRate = 0;
  double pixelAspect = 1.0;
  int32_t fieldWord = 0;
  std::vector<QzVideoFrameRef> frames;
};

struct QzParsedStream {
  int32_t type = 0;  // QZSTREAM_AUDIO or QZSTREAM_VIDEO
  QzParsedAudio audio;
  QzParsedVideo video;
};

// A marker or region the file carries, in sample frames of its first audio stream.
struct QzParsedMarker {
  int64_t position = 0;
  int64_t length = 0;  // frames; 0 for a marker
  bool region = false;
  std::wstring name;
};

struct QzParsedMedia {
  std::wstring formatName;
  std::vector<QzParsedStream> streams;
  std::vector<std::pair<DWORD, std::wstring>> summary;  // FOURCC key, text
  std::vector<QzParsedMarker> markers;                  // in file order
  std::vector<QzStoredMarker> timedMarkers;             // markers kept with their times (our own chunk)
  std::vector<QzStoredCommand> commands;                // command markers (our own chunk)
  QzStoredKeyframes keyframes;                          // keyframe markers (our own chunk)
  std::vector<uint8_t> projectLink;                     // the project link as our own chunk holds it
  bool hasLoopInfo = false;
  uint8_t loopInfo[24] = {};                            // the 24-byte loop information record
};

// A container parser: the description of an open file, or the failure
// (QZ_E_MALFORMED for a damaged file, QZ_E_NOREADER for one of another kind).
using QzContainerParser = HRESULT (*)(const QzFileAccess& file, QzParsedMedia* media);

// Adds the run to the segments (merging it with the last one when they touch).
HRESULT QzParsed_AddSegment(QzParsedAudio* audio, int64_t fileOffset, int64_t bytes);
// Trims the segments to whole sample frames and checks the format; QZ_E_MALFORMED when it does not hold.
HRESULT QzParsed_FinishAudio(QzParsedAudio* audio);
// Checks a video description: size limits, a frame rate, frames within the file.
HRESULT QzParsed_FinishVideo(const QzFileAccess& file, QzParsedVideo* video);
// Takes our own chunk (kQzMarkerChunk, kQzCommandChunk, kQzKeyframeChunk,
// kQzProjectLinkChunk; the link is kept as it is and checked when read) of `bytes` at
// `offset` into the description; true when `id` is one of them (a damaged
// one is passed over, its list left empty).
bool QzParsed_TakeMetaChunk(const QzFileAccess& file, uint32_t id, int64_t offset, int64_t bytes, QzParsedMedia* media);
