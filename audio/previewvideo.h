// What a media preview asks of the video preview's outputs: the trimmer
// output shows the previewed video stream while the preview plays, and the
// outputs learn the preview's loop region. The video preview (a later
// library) implements it and start-up installs it; without one the calls
// give the quiet answers stated beside them.
#pragma once

#include <windows.h>

#include <cstdint>

struct IQzReadVideoStream;
struct MediaStream;

// The answer of a push the trimmer output shows.
constexpr HRESULT kTrimmerSourceShown = 1;

struct IPreviewVideoOutputs {
  // The trimmer output shows the reader (taking one reference) from `start`,
  // the media time the preview is about to start at (its output follows the
  // preview from there, never from an earlier place, until the transport
  // reports the preview's own position): kTrimmerSourceShown, or
  // E_UNEXPECTED when 16 sources are stacked already.
  virtual HRESULT PushTrimmerSource(IQzReadVideoStream* reader, MediaStream* stream, int64_t start) = 0;
  // Drops the top source, or every source; the number left.
  virtual int32_t PopTrimmerSource(BOOL clearAll) = 0;
  virtual void SetLoopRegion(int64_t start, int64_t length, BOOL loopOn) = 0;
  // Timeline playback started or stopped (GUI thread): the timeline output follows it.
  virtual void TimelinePlaybackStarted() = 0;
  virtual void TimelinePlaybackStopped() = 0;

 protected:
  ~IPreviewVideoOutputs() = default;
};

// Installs the outputs (null takes them back).
void PreviewVideo_InstallOutputs(IPreviewVideoOutputs* outputs);
// S_OK (nothing shown) without outputs.
HRESULT TrimmerOutput_PushSource(IQzReadVideoStream* reader, MediaStream* stream, int64_t start);
// 0 without outputs.
int32_t TrimmerOutput_PopSource(BOOL clearAll);
void VideoPreview_SetLoopRegion(int64_t start, int64_t length, BOOL loopOn);
// Told by the transport as timeline playback starts and stops; nothing without outputs.
void PreviewVideo_TimelinePlaybackStarted();
void PreviewVideo_TimelinePlaybackStopped();
