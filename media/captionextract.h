// Captions extracted from the line-21 rows of NTSC video
// (captions/line21/line21extract.h) or a caption text stream
// (captions/streams/captiontext.h) into the caption side file beside the
// media (the SCC form of the table of caption formats), as a background job;
// the media's marker table is built again from the side file once it exists.
#pragma once

#include <windows.h>

#include <cstdint>

#include "captions/line21/line21extract.h"

struct QZMEDIA;

enum : UINT { IDS_JOB_READ_CAPTIONS = 17408 };

// Queues the extraction from the media's caption text stream, or else from
// its first video stream when it qualifies, unless an extraction of the media
// runs: S_OK queued, S_FALSE not.
HRESULT Media_StartCaptionExtraction(QZMEDIA* media);
