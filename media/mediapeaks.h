// The peaks of a media record's audio streams: each stream's peak object,
// built by a background job and kept in the ".qzk" peak file beside the
// media (or in the temporary-files folder when the media's folder cannot be
// written).
#pragma once

#include <windows.h>

#include "kernel/audio/qzaudiopeak.h"
#include "media/mediarecord.h"
#include "media/mediasettings.h"  // the peak settings: g_mediaSettings.peaks

enum : UINT {
  IDS_PEAKS_FAILED = 17144,   // "Building peaks failed (%08X): %s"
  IDS_PEAKS_BUILDING = 17145, // "Building peaks for %s"
};

// The peak stream reader: the installed factory's (the audio engine's reader
// through its disk reader) when it gives one, else one over the stream's
// audio interface; null when it has none or memory runs out.
CQzAudioPeakStreamReader* MediaPeakStreamReader_Create(MediaStream* stream);
class IMediaPeakReaderFactory {
 public:
  virtual CQzAudioPeakStreamReader* Create(MediaStream* stream) = 0;

 protected:
  ~IMediaPeakReaderFactory() = default;
};
// Installed at start-up (null takes it back).
void MediaPeaks_InstallReaderFactory(IMediaPeakReaderFactory* factory);
// The peak object of the stream, or null.
IQzAudioPeak* MediaStream_GetPeak(MediaStream* stream);
// The stream's peaks-tried flag and whether a peak job runs for it.
bool MediaStream_PeaksTried(MediaStream* stream);
bool MediaStream_PeakJobRunning(MediaStream* stream);
// The media's running peak builds, and those of the sub-clips that read
// through it, are let go: a build whose reader closes under it ends quietly,
// and the streams build their peaks again once open.
void Media_LetGoPeakJobs(QZMEDIA* media);
