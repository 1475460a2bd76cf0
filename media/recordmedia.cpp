/*
 * Builds the media record of a file that is still being written, taking format and peaks from the
 * recorder's arguments. The busy flag set here is the one Media_IsBeingRecorded tests.
 */
#include "media/recordmedia.h"

#include "kernel/audio/qzaudiopeak.h"
#include "media/mediarecord.h"
#include "media/mediastreamside.h"

QZMEDIA* Media_CreateBeingRecorded(const wchar_t* path, const WAVEFORMATEX* format, IQzAudioPeak* peak) {
  if (!path || !*path || !format || !format->nChannels || !format->nSamplesPerSec || !peak) return nullptr;
  QZMEDIA* media = Media_Create(path);
  if (!media) return nullptr;
  media->flags |= QZMEDIA_F_BUSY;
  MediaStream* stream = media->AddStream(kMediaStreamAudio, 0);
  MediaStreamAudioSide* side = stream ? MediaStream_AudioSide(stream, true) : nullptr;
  if (!side) {
    Media_Destroy(media);
    return nullptr;
  }
  stream->channels = format->nChannels;
  stream->sampleRate = static_cast<int32_t>(format->nSamplesPerSec);
  stream->bitsPerSample = format->wBitsPerSample;
  stream->audioOpened = 1;
  // The reference is taken only after the last failure exit, so the cleanup above has none to give
  // back.
  peak->AddRef();
  side->peak = peak;
  side->peakAdapter.peak = peak;
  stream->peakReader = &side->peakAdapter;
  return media;
}

bool Media_IsBeingRecorded(const QZMEDIA* media) { return media && (media->flags & QZMEDIA_F_BUSY); }
