// CEA-608 captions as plain text for people to read or check: the text of
// one caption data record, a listing of an SCC file (one entry per caption:
// an empty line, "HH:MM:SS;FF\CC" and the caption's rows), and the check for
// a caption that starts before the previous caption of its field is sent.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "captions/cc608/cc608codec.h"

constexpr size_t kCc608TextStateUnits = 480;
// The most bytes of pairs one listing entry takes: two characters a pair
// fill the text state at most, so a longer caption goes on in the next entry
// at the same time and no text is left out.
constexpr size_t kCc608ListingMaxBytes = kCc608TextStateUnits;

// One CEA-608 record as plain text: rows begin with CR LF, indents and tab
// offsets are spaces.
struct CC608_TextState {
  uint32_t channel = 0;  // 0-8
  uint32_t textLength = 0;
  int64_t start = 0, end = 0;
  wchar_t text[kCc608TextStateUnits] = {};
  bool secondChannel = false;  // CC2, CC4, T2, T4
  uint16_t lastPair = 0;
  uint8_t lastPreambleRow = 0;
  void ResetLastPair() {
    lastPair = 0;
    lastPreambleRow = 0;
  }
};

// E_INVALIDARG unless a CEA-608 record of an even size above its header;
// E_UNEXPECTED when the text would pass kCc608TextStateUnits (the state
// keeps what fitted).
HRESULT CC608_RecordToPlainText(const CCLib::CaptionData* record, CC608_TextState* state);
// Appends the record's entry to `out` when it has text (the time by drop-frame
// time code at NTSC's rate, whole frames else) and frees the record.
HRESULT CC608_WriteTextListingEntry(CCLib::CaptionData* record, std::string* out, double frameRate);
// The listing of an SCC or XCC file (its CEA-708 lines passed over) written
// to `listingPath`: E_INVALIDARG when either file cannot be opened, the
// Win32 error of a failed write (no listing is left then), else S_OK.
HRESULT CC608_SccToTextListing(const wchar_t* sccPath, const wchar_t* listingPath, double frameRate);
// S_OK when every caption starts once the previous one of its field is sent
// (one pair a frame); E_FAIL with *word a new copy (free()) of the time code
// of the first caption that starts earlier; E_UNEXPECTED for a file without
// time code or a time code not followed by a pair; E_INVALIDARG for an
// unreadable file or a null `word`.
HRESULT CC608_CheckSccOverlap(const wchar_t* sccPath, wchar_t** word, double frameRate);
