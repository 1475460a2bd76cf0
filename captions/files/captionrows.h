// The plain text of a CEA-608 caption data record as people read it: its
// rows on lines of their own ("\n" between them), each without the spaces
// around it, empty rows left out. Marker names and media markers show it.
#pragma once

#include <string>

#include "captions/cc608/cc608codec.h"

namespace CCLib {

std::wstring CaptionRecord_PlainRows(const CaptionData& record);

}  // namespace CCLib
