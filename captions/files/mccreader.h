// MCC files: after a header with "Time Code Rate=", one line per frame of a
// time code and a caption distribution packet in hexadecimal, letters
// standing for repeated groups. The packets' CEA-608 pairs go through the
// segmenter into caption data records; a file without them has its CEA-708
// captions converted.
#pragma once

#include <string>

#include "captions/files/captionreader.h"

namespace CCLib {

constexpr size_t kMccMaxLineBytes = 256;
constexpr size_t kMccHeaderSearchLines = 100;

// Whether the file is an MCC file (E_FAIL without a rate line among its
// first 100 lines) and whether a data line carries CEA-608 pairs.
HRESULT CaptionReader_ProbeMcc(const CaptionFileBytes& file, bool* has608);
// E_FAIL when the probe fails; kCaptionFileLineTooLong for a line of 256
// bytes or more. A file without CEA-608 pairs has its CEA-708 captions made
// into CEA-608 pop-on captions (CC1 for even service indices, CC3 for odd).
HRESULT CaptionReader_ReadMcc(const CaptionReader& reader, const CaptionFileBytes& file);

// A data line with its letters expanded.
std::string Mcc_ExpandLine(const std::string& line);

}  // namespace CCLib
