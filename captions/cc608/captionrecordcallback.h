// The receiver of caption data records, as the caption file readers and the
// segmenter hand them on: it owns each record from then on (free()); its
// failure ends the reading or segmenting with that failure.
#pragma once

#include <windows.h>

#include "captions/cc608/cc608codec.h"

namespace CCLib {

using CaptionRecordCallback = HRESULT (*)(CaptionData* record, void* user);

// A frame rate at or below this is no rate: 30000/1001 stands for it.
constexpr double kCaptionLowestFrameRate = 0.0001;

}  // namespace CCLib
