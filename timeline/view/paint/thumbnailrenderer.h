// How the thumbnail worker draws one frame of an event's media: the video
// engine's stream thumbnails (the frame read at the reduction that covers the
// thumbnail, an interlaced frame shown as one field, fitted by its pixel
// aspect, turned as the media is turned; a frame that cannot be read in the
// video error colour), installed at start-up. The timeline sits below the
// engine, so it only declares the call; without one installed the worker
// scales the reader's whole frame itself (the timeline's own tests).
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/dib/qzvideoextension.h"
#include "kernel/fileio/qzreadinterfaces.h"

// What the worker knows of the stream, copied when the event's cache is made
// (the worker never touches the media record).
struct ThumbFrameSource {
  IQzReadVideoStream* video = nullptr;
  tQZVIDEOEXTENSION extension{};  // the media's field order, pixel aspect and alpha
  int32_t rotation = 0;           // quarter turns clockwise, 0 to 3
};

// Draws media frame `frame` into `pixels` (width x height 32-bit pixels, rows
// from the top) in the screen's levels. S_OK with the picture; S_FALSE when
// the frame could not be read and the pixels hold the error colour; a failure
// when nothing was drawn.
using ThumbFrameRenderer = HRESULT (*)(const ThumbFrameSource& source, int64_t frame, int32_t width, int32_t height,
                                       uint32_t* pixels);

// Null takes the installed renderer away.
void VideoThumbs_InstallRenderer(ThumbFrameRenderer renderer);
