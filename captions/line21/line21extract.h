// Captions read from the line-21 rows of NTSC video: which video can carry
// them, and the rows of every frame of a stream into a caption side file.
#pragma once

#include <windows.h>

#include <cstdint>

#include "captions/files/captionsidefile.h"
#include "kernel/fileio/qzreadinterfaces.h"

// True for video that can carry line-21 captions: 720 samples wide, 485 to
// 575 lines, 29.97 frames per second.
bool Line21_VideoQualifies(int32_t width, int32_t height, double frameRate);

// Reads the caption rows of the stream's frames: probes a quarter, half and
// three quarters in; when one carries line-21 data every frame's pair of each
// field (CC1 and CC2 on field 1, CC3 and CC4 on field 2) goes into the opened
// side file, which the caller commits. S_OK with
// `captions` set when any caption data was found, S_FALSE without; a frame
// read's or the side file's failure; QZ_E_CANCELLED when the cancel check
// answers TRUE.
typedef BOOL (*CaptionCancelCheck)(void* context, int percent);
HRESULT Line21_ExtractCaptions(IQzReadVideoStream* video, int64_t frames, int32_t fieldWord, CaptionCancelCheck cancel,
                               void* context, CCLib::CaptionSideFile* file, bool* captions);
