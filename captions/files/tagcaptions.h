// What SAMI and RealText share: a marker tag starts each caption, whose text
// is the lines from it to the next marker, each edited by the format; a
// caption without text blanks the screen ("{EDM}") from the second caption
// on and always at the end of the file.
#pragma once

#include <string>

#include "captions/files/captionreader.h"

namespace CCLib {

struct TagCaptionRules {
  const char* marker = nullptr;  // found without regard to case
  size_t maxLineBytes = 0;
  // The start the marker's line gives (100 ns), or -1 for none (the caption
  // keeps the previous start).
  int64_t (*start)(const std::string& line, size_t markerAt) = nullptr;
  // One line of a caption as text ("[br]" for its row breaks, tags dropped).
  std::string (*edit)(std::string line) = nullptr;
};

// E_UNEXPECTED when no line holds the marker.
HRESULT TagCaptions_Read(const CaptionReader& reader, const CaptionFileBytes& file, const TagCaptionRules& rules);

}  // namespace CCLib
