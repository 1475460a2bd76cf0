/*
 * Helpers a container parser calls while it describes a file. Audio runs go in through
 * QzParsed_AddSegment, which keeps the running byte total, and QzParsed_FinishAudio belongs after
 * the last run because it trims that total. QzParsed_FinishVideo tests a filled-in frame table
 * against the file, and QzParsed_TakeMetaChunk diverts metadata chunks into the description.
 */
#include "kernel/fileio/readers/parsedmedia.h"

#include <cmath>
#include <new>

#include "kernel/vocabulary/results.h"

// Runs must arrive in stream order. Runs (100, 50) and (150, 30) become one segment of 80 bytes at
// 100; a following (200, 10) opens a second with firstByte 80.
HRESULT QzParsed_AddSegment(QzParsedAudio* audio, int64_t fileOffset, int64_t bytes) {
  if (bytes <= 0) return S_OK;
  try {
    if (!audio->segments.empty()) {
      QzByteSegment& last = audio->segments.back();
      if (last.fileOffset + last.bytes == fileOffset) {
        last.bytes += bytes;
        audio->totalBytes += bytes;
        return S_OK;
      }
    }
    // The total still excludes this run here, so it is the run's firstByte; it grows only after
    // the push has succeeded.
    audio->segments.push_back({fileOffset, bytes, audio->totalBytes});
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  audio->totalBytes += bytes;
  return S_OK;
}

HRESULT QzParsed_FinishAudio(QzParsedAudio* audio) {
  const _qzwaveformat& w = audio->wave;
  if (w.size != QZWAVEFORMAT_SIZE || w.sampleType == QZSAMPLE_NONE || w.channels == 0 || w.sampleRate == 0 ||
      w.blockAlign != QzSampleType_Bytes(static_cast<QzSampleType>(w.sampleType)) * w.channels)
    return QZ_E_MALFORMED;
  // With blockAlign 4 and 1003 bytes, whole is 1000: segments starting at 1000 or later go, and
  // the last one left is cut to end there. Less than one sample frame leaves no segments, yet
  // still succeeds.
  const int64_t whole = audio->totalBytes - audio->totalBytes % w.blockAlign;
  while (!audio->segments.empty() && audio->segments.back().firstByte >= whole) audio->segments.pop_back();
  if (!audio->segments.empty()) {
    QzByteSegment& last = audio->segments.back();
    last.bytes = whole - last.firstByte;
  }
  audio->totalBytes = whole;
  audio->extension.size = QZAUDIOEXTENSION_SIZE;
  audio->extension.channels = w.channels;
  audio->extension.channelMask = w.channelMask;
  audio->extension.validBits = w.validBits;
  return S_OK;
}

HRESULT QzParsed_FinishVideo(const QzFileAccess& file, QzParsedVideo* video) {
  const BITMAPINFOHEADER& h = video->native;
  // Widened before negating, since the lowest 32-bit height has no positive counterpart.
  const int64_t height = h.biHeight < 0 ? -int64_t(h.biHeight) : h.biHeight;
  if (h.biWidth <= 0 || h.biWidth > kQzMaxFrameSide || height == 0 || height > kQzMaxFrameSide)
    return QZ_E_MALFORMED;
  if (!(video->frameRate > 0.01 && video->frameRate < 10000.0) || !std::isfinite(video->frameRate))
    return QZ_E_MALFORMED;
  // Unlike a bad frame rate, an unusable aspect (NaN included, as it fails both comparisons) falls
  // back to square pixels.
  if (!(video->pixelAspect > 0.01 && video->pixelAspect < 100.0)) video->pixelAspect = 1.0;
  if (video->frames.empty() || static_cast<int64_t>(video->frames.size()) > kQzMaxFrames) return QZ_E_MALFORMED;
  for (const QzVideoFrameRef& f : video->frames)
    if (f.size && !file.Holds(f.offset, f.size)) return QZ_E_MALFORMED;
  return S_OK;
}

bool QzParsed_TakeMetaChunk(const QzFileAccess& file, uint32_t id, int64_t offset, int64_t bytes, QzParsedMedia* media) {
  if (id != kQzMarkerChunk && id != kQzCommandChunk && id != kQzKeyframeChunk && id != kQzProjectLinkChunk)
    return false;
  constexpr int64_t kMaxChunkBytes = int64_t(16) << 20;
  // Tested before the allocation, so a damaged size cannot ask for more than 16 MiB. True still
  // tells the caller that the chunk was one of these.
  if (bytes < 0 || bytes > kMaxChunkBytes) return true;
  std::vector<uint8_t> data(static_cast<size_t>(bytes));
  if (bytes > 0 && FAILED(file.ReadAt(offset, data.data(), static_cast<uint32_t>(bytes)))) return true;
  if (id == kQzMarkerChunk)
    QzMetaChunk_UnpackMarkers(data.data(), data.size(), &media->timedMarkers);
  else if (id == kQzCommandChunk)
    QzMetaChunk_UnpackCommands(data.data(), data.size(), &media->commands);
  else if (id == kQzKeyframeChunk)
    QzMetaChunk_UnpackKeyframes(data.data(), data.size(), &media->keyframes);
  else
    media->projectLink = std::move(data);
  return true;
}
