/*
 * Ties lazily made audio side data to one stream slot of a media record. The side stores its owner
 * and slot, and each lookup checks both, so a stream struct copied elsewhere drops the pointer
 * instead of sharing it. Freeing goes through the same check.
 */
#include "media/mediastreamside.h"

#include <new>

#include "kernel/audio/qzaudiopeak.h"

HRESULT MediaPeakReaderAdapter::ReadPeaks(int64_t first, int64_t count, int cells, int16_t* values) {
  if (!peak) return E_UNEXPECTED;
  int32_t filled = 0;
  const HRESULT hr = peak->GetPeaks(first, count, values, cells, &filled);
  // Success carries the filled count in the HRESULT itself, so 0 and 12 are both successes.
  return FAILED(hr) ? hr : filled;
}

MediaStream* Media_StreamAtSlot(QZMEDIA* media, int32_t slot) {
  if (!media || slot < 0 || slot >= media->streamCount) return nullptr;
  return &media->streams[slot];
}

MediaStreamAudioSide* MediaStream_AudioSide(MediaStream* stream, bool create) {
  if (!stream || !stream->media || !stream->media->streams) return nullptr;
  const int32_t slot = static_cast<int32_t>(stream - stream->media->streams);
  MediaStreamAudioSide* side = stream->audioSide;
  // A side made for slot 2 but found in slot 3 fails this test.
  if (side && side->owner == stream->media && side->slot == slot) return side;
  stream->audioSide = nullptr;  // a copy of another record's stream: that side stays its owner's
  if (!create) return nullptr;
  side = new (std::nothrow) MediaStreamAudioSide{};
  if (!side) return nullptr;
  side->owner = stream->media;
  side->slot = slot;
  stream->audioSide = side;
  return side;
}

void Media_FreeAudioSides(QZMEDIA* media) {
  for (int i = 0; media && media->streams && i < media->streamCount; ++i) {
    MediaStream* stream = &media->streams[i];
    MediaStreamAudioSide* side = MediaStream_AudioSide(stream, false);
    if (!side) continue;
    if (side->peak) {
      // The adapter lives inside the side deleted below; a reader from elsewhere is left alone.
      if (stream->peakReader == &side->peakAdapter) stream->peakReader = nullptr;
      side->peak->DetachData();
      side->peak->Release();
    }
    MediaLoopData_Free(&side->loop);
    delete side;
    stream->audioSide = nullptr;
  }
}
