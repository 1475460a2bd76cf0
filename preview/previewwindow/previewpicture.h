// What the preview window shows, as a record another process can check: the
// timeline cursor, the transport's and the shown position, the frame number
// shown, the picture's pixels read back from the output window's surface and
// the engine's frame at that position (VideoFrame_Get) resampled to the
// picture's size and made computer RGB as the preview draws it. The frame answers a request for it
// (COPYDATA_PREVIEW_PICTURE) to its notify window.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

struct PreviewPictureHeader {
  int64_t cursor;             // the main timeline's cursor (100-ns units)
  int64_t transportPosition;  // the transport's position
  int64_t shownPosition;      // the position of the frame the preview shows
  int64_t shownFrame;         // its frame number at the project's rate
  double frameRate;
  int32_t width, height;      // of the picture; 0 without a preview picture
  int32_t playing;            // 1 while the timeline plays
  int32_t engineResult;       // VideoFrame_Get's result for the shown frame
  int64_t decodersReadyAhead; // decoders the process made ready ahead of the events starting to play them
  int64_t readSeeks;          // reads of video frames that had to seek a decoder (none at a cut made ready ahead)
  int64_t statusFrame;        // the frame number the status bar last showed (-1 without one)
  int32_t screenLeft, screenTop;  // the picture's top left corner on the screen
  int32_t activeOutput;           // 0 the timeline's output, 1 the trimmer's (a media preview's video)
  int32_t mediaSources;           // the media sources stacked on the trimmer output
};
// Followed by width x height shown pixels, then as many engine pixels, top
// row first, 0x00RRGGBB each.

// What the frame answers a request for the record with: the record made, or
// which of its conditions it missed.
enum PreviewPictureAnswer : int32_t {
  kPreviewPictureMade = 1,
  kPreviewPictureNoWindow,     // no preview window or output window
  kPreviewPictureNoOutput,     // no output object
  kPreviewPictureNoProject,    // the preview shows no project
  kPreviewPictureNoArea,       // the picture's area is empty
  kPreviewPictureOffSurface,   // the picture's area lies outside the surface drawn
};

// The record; E_FAIL without a preview window or picture. `answer` (may be
// null) is set to the record made or the condition missed.
HRESULT VideoPreview_DescribePicture(std::vector<uint8_t>* record, int32_t* answer = nullptr);
