// CEA-708 captions in three forms: 708 markup (characters, and each command a
// token in braces with its parameters as words: "{DSW (0)}", "{DF0
// Priority(0) | AnchorPoint(7) | ...}"), plain text with "[br]" line breaks,
// and a caption data record of one service's codes (standard 1). Also 608
// markup made into 708 markup. The codec keeps no state; any thread may call
// it. Records and strings returned are new blocks released with free().
#pragma once

#include <windows.h>

#include <cstdint>

#include "captions/cc608/cc608codec.h"

namespace CCLib {

constexpr uint32_t kCaption708MaxService = 62;

// A request to the 708 encoder and a result of its decoder.
struct Caption708Text {
  int64_t time = 0;          // 100 ns
  int32_t service = 0;       // service number - 1, 0-62
  const wchar_t* text = nullptr;
  int32_t length = 0;
  uint8_t mnemonics = 1;     // 1: "DF0", 0: "DefineWindow0"
};

}  // namespace CCLib

// Encodes the markup into a new record (*out), or null with S_OK when the
// markup gave no byte.
HRESULT CC708_MarkupToData(const CCLib::Caption708Text* request, CCLib::CaptionData** out);
// The markup of a record's codes; E_UNEXPECTED for a code whose parameters
// run past the data and for the unassigned codes 0x93-0x96.
HRESULT CC708_DataToMarkup(const CCLib::CaptionData* record, CCLib::Caption708Text* out, bool mnemonics);
// The plain text of a record (characters; CR as "[br]"); E_FAIL when it holds none.
HRESULT CC708_DataToText(const CCLib::CaptionData* record, wchar_t** text, int32_t* count);
// 608 markup ("{RCL}{ENM}{R15In08Wh}AB{EDM}{EOC}") as 708 markup of one
// window with the pen the 608 codes chose.
HRESULT CC708_From608Markup(const wchar_t* markup608, wchar_t** markup708);
