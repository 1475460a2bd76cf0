// SCC files ("Scenarist_SCC V1.0": lines of a time code and CEA-608 byte
// pairs as four hexadecimal digits) and the program's XCC form, which adds
// CEA-708 lines ("HH:MM:SS;FF/NN" and service data as digit pairs). Every
// time-code line becomes one caption data record, but for a CEA-608 line
// that goes on with the caption of the line before (it starts the frame
// after that line's last pair, the caption not ended and no new one begun:
// a file written a line a frame), which joins that line's record.
#pragma once

#include "captions/files/captionreader.h"

namespace CCLib {

constexpr size_t kSccMaxLineBytes = 512;

// E_FAIL when no line holds a time code; kCaptionFileLineTooLong for a line
// of kSccMaxLineBytes or more; QZ_E_CAPTIONTOOLONG for a block of more than
// kCc608MaxDataBytes bytes.
HRESULT CaptionReader_ReadScc(const CaptionReader& reader, const CaptionFileBytes& file);

}  // namespace CCLib
