// What an audio stream of a media record keeps beside its reader: the peak
// object and its job, the loop data with the memory copy, and the proxy
// state. Made on first use, freed with the media record.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/fileio/qzwaveformat.h"
#include "media/audiopeaks.h"
#include "media/loopinfo.h"
#include "media/mediarecord.h"

struct IQzAudioPeak;
struct MediaPeakJob;

// The timeline's peak reader over a peak object.
class MediaPeakReaderAdapter final : public IQzAudioPeakReader {
 public:
  IQzAudioPeak* peak = nullptr;  // not owned
  HRESULT ReadPeaks(int64_t first, int64_t count, int cells, int16_t* values) override;
};

struct MediaStreamAudioSide {
  QZMEDIA* owner;
  int32_t slot;              // the stream's index in the owner's streams
  // Peaks.
  int32_t peaksTried;        // creating the peak object failed: not retried
  MediaPeakJob* peakJob;     // the running peak job, or null
  IQzAudioPeak* peak;        // held with a reference, or null
  MediaPeakReaderAdapter peakAdapter;
  // Loop data.
  MediaLoopData loop;
};

// The side data of the stream; with `create` made when absent (null only when
// memory runs out). A stream copied from another record never uses the
// original's.
MediaStreamAudioSide* MediaStream_AudioSide(MediaStream* stream, bool create);
// Frees the side data of every stream of the record (Media_Destroy).
void Media_FreeAudioSides(QZMEDIA* media);
// The stream at the slot of the media, or null.
MediaStream* Media_StreamAtSlot(QZMEDIA* media, int32_t slot);
