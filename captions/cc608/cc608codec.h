// CEA-608 captions in their three forms: caption markup (control codes as
// brace tokens of the command table), plain text with "[br]" line breaks, and
// the caption data record of byte pairs sent one pair per video frame. The
// codec keeps no state; any thread may call it.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/vocabulary/results.h"

namespace CCLib {

constexpr uint32_t kCaptionDataKind = 0x04000000;
constexpr uint32_t kCaptionStandard608 = 0;
constexpr uint32_t kCaptionStandard708 = 1;
constexpr size_t kCaptionDataHeaderSize = 40;

enum CaptionMode : uint32_t {
  kCaptionModePopOn = 1,
  kCaptionModeRollUp = 2,
  kCaptionModePaintOn = 3,
  kCaptionModeText = 4,
};

// One block of kCaptionDataHeaderSize + data bytes, allocated with malloc
// and freed with free by its final owner.
struct CaptionData {
  uint32_t kind;      // kCaptionDataKind
  uint32_t size;      // header included
  uint32_t standard;  // kCaptionStandard608 / 708
  uint32_t channel;   // low byte: 0-3 CC1-CC4, 4-7 T1-T4, 8 XDS (708: service)
  uint32_t mode;      // CaptionMode
  uint32_t reserved;
  int64_t start;      // 100-ns time the first byte is sent
  int64_t display;    // 100-ns time the caption appears
  uint8_t data[1];    // size - 40 bytes, odd parity on each byte
};
static_assert(offsetof(CaptionData, data) == kCaptionDataHeaderSize);

// A request to the encoder.
struct CaptionText {
  int64_t time = 0;          // 100 ns
  int32_t channel = 0;       // 0-3
  int32_t mode = 0;
  const wchar_t* text = nullptr;
  int32_t length = 0;        // characters of `text`
  uint8_t shortMnemonics = 1;
  double frameRate = 0;      // 0.1 or less: 29.97
};

}  // namespace CCLib

constexpr double kCc608DefaultFrameRate = 30000.0 / 1001.0;
// The most data one caption holds (2,048 pairs).
constexpr size_t kCc608MaxDataBytes = 4096;
// A caption whose encoding would not fit in kCc608MaxDataBytes: QZ_E_CAPTIONTOOLONG.

// Every record and string below is a new zero-filled block that its receiver
// releases with free().

// Encodes the request's markup into a new record (*out; null on failure).
// Control codes are written twice when `doubleControlCodes` is set.
HRESULT CC608_TextToData(CCLib::CaptionText* request, CCLib::CaptionData** out, bool doubleControlCodes);
// The markup of a record's byte pairs: characters, and each control pair as
// its command token (short or long by `shortMnemonics`); a doubled control
// pair is written once. `out->text` is a new string or null when nothing was
// decoded.
HRESULT CC608_DataToMarkup(const CCLib::CaptionData* record, CCLib::CaptionText* out, bool shortMnemonics);
// The plain text of a record's byte pairs (control codes dropped; row codes
// become "[br]", mid-row codes a space): *text a new block of twice as many
// characters as the record has data bytes, *count the characters written.
HRESULT CC608_DataToText(const CCLib::CaptionData* record, wchar_t** text, int32_t* count);
// Pop-on markup centring the plain text's lines on its longest; null when
// the text has no line.
wchar_t* CC608_TextToPopOnMarkup(const wchar_t* text);
// Roll-up markup (four rows) of the first 30 characters of the text, centred
// on row 15.
wchar_t* CC608_TextToRollUpMarkup(const wchar_t* text);
// Moves a record's caption to channel `target` (0-3) in place.
HRESULT CC608_ConvertChannel(CCLib::CaptionData* record, uint32_t target);
