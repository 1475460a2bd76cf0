// The captions of a render: a caption text stream over the project's caption
// command markers, which gives each frame of the rendered range its caption
// data records; the caption side file written from it before the pass; and
// the test of which outputs carry the captions in their frames (line 21 of
// NTSC-sized video).
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <cstdint>

struct QZPROJECT;
class CaptionFrameSource;

// The number of command markers that are caption commands ("608CC1" to "608CC4").
int32_t RenderCaptions_CountMarkers(const QZPROJECT* project);
// A caption text stream (IQzReadTextStream) of the frames from `start` on
// at `frameRate`. One reference.
HRESULT RenderCaptions_CreateStream(QZPROJECT* project, int64_t start, double frameRate, IUnknown** stream);
// The captions behind a stream RenderCaptions_CreateStream made, or null.
const CaptionFrameSource* RenderCaptions_Source(IUnknown* stream);
// Whether a render of this size and rate draws the captions into its frames:
// 720 pixels wide, 485 to 575 lines, within 0.005 of 30000/1001 frames a second.
bool RenderCaptions_GoIntoFrames(int32_t width, int32_t height, double frameRate);
// Writes the captions of `frames` frames to the caption side file `path`
// (its form by the table of caption formats; through a temporary file beside
// it). S_FALSE and no file when no frame carries a caption; on failure no
// file is left.
HRESULT RenderCaptions_WriteSideFile(IUnknown* stream, int64_t frames, double frameRate, const wchar_t* path);
