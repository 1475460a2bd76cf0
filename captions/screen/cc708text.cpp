// The CEA-708 text decoder: each window's characters in the order they are
// written, without positions or attributes.
#include <cstring>

#include "captions/screen/cc708codes.h"
#include "captions/screen/cc708screen.h"

namespace {

using namespace CCLib::cc708codes;
using CCLib::CC708_TextState;
using CCLib::CC708TextWindow;

constexpr uint16_t kSpace = 0x20;

// Position 480 is legal and means full, so the index used here stays within 0-479.
void Write(CC708TextWindow* w, uint16_t ch) {
  if (w->position >= CCLib::kCc708TextWindowChars) return;  // full: dropped
  w->text[w->position++] = ch;
}

void ClearText(CC708TextWindow* w) {
  std::memset(w->text, 0, sizeof w->text);
  w->position = 0;
}

// The bytes the code at data[i] takes; 0 when it is cut short.
size_t RunTextCode(CC708_TextState* s, const uint8_t* data, size_t i, size_t size) {
  // The index stays in 0-7: the caller corrects a bad one before the first code, and the codes
  // that change it take it from their own 0-7 offset.
  CC708TextWindow* w = &s->windows[s->current];
  uint16_t ch = 0;
  if (const size_t taken = ReadCharacter(data, i, size, &ch)) {
    Write(w, ch);
    return taken;
  }
  const size_t taken = ControlBytes(data, i, size);
  // Nothing of a code that is cut short has been applied at this point, and the 0 ends the
  // caller's loop.
  if (taken == 0) return 0;
  const uint8_t code = data[i];
  const uint8_t bitmap = taken > 1 ? data[i + 1] : 0;
  switch (code) {
    case kBS:  // the character before the position goes
      // Zeroing the cell keeps the text clear past the position. In a full window this frees cell
      // 479, so the next character is stored again.
      if (w->position > 0) w->text[--w->position] = 0;
      break;
    case kFF:
    case kCR:
    case kHCR:
      // A line break becomes one space, so words on two rows do not run together: "AB", CR, "CD"
      // gives "AB CD".
      Write(w, kSpace);
      break;
    case kCLW:
    case kDLW:
    case kDSW:
    case kHDW:
    case kTGW:
      for (int n = 0; n < CCLib::kCc708Windows; ++n) {
        if (!Listed(bitmap, n)) continue;
        CC708TextWindow& x = s->windows[n];
        // Clearing leaves the defined and visible flags alone, while deleting zeroes them along
        // with the text.
        if (code == kCLW) ClearText(&x);
        else if (code == kDLW) std::memset(&x, 0, sizeof x);
        else if (code == kDSW) x.visible = 1;
        else if (code == kHDW) x.visible = 0;
        else x.visible ^= 1;
      }
      break;
    case kRST:
      std::memset(&s->windows[0], 0, sizeof s->windows[0]);
      s->current = 0;
      break;
    default:
      if (code >= kCW0 && code <= kCW7) {
        s->current = code - kCW0;
      } else if (code >= kDF0 && code <= kDF7) {
        // A definition also selects the window, so the characters that follow go there. Text
        // already in it stays.
        s->current = code - kDF0;
        s->windows[s->current].defined = 1;
      }
      break;  // every other code is passed over with its parameters
  }
  return taken;
}

}  // namespace

HRESULT CC708_RecordToPlainText(const CCLib::CaptionData* record, CC708_TextState* state, CC708_TextState* copy) {
  // The size test also protects the unsigned subtraction below, which would wrap for a record
  // smaller than its header.
  if (!record || !state || record->kind != CCLib::kCaptionDataKind ||
      record->standard != CCLib::kCaptionStandard708 || record->size <= CCLib::kCaptionDataHeaderSize) {
    return E_INVALIDARG;
  }
  // Read before the memset wipes it, and checked because it indexes the windows. With 3 carried
  // over, a record that opens with plain characters writes to window 3.
  const int32_t current = state->current >= 0 && state->current < CCLib::kCc708Windows ? state->current : 0;
  std::memset(state, 0, sizeof *state);
  state->current = current;
  state->service = record->channel;
  state->start = record->start;
  state->display = record->display;
  const size_t size = record->size - CCLib::kCaptionDataHeaderSize;
  for (size_t i = 0; i < size;) {
    const size_t taken = RunTextCode(state, record->data, i, size);
    // What the earlier codes wrote is kept, and the call still succeeds.
    if (taken == 0) break;
    i += taken;
  }
  if (copy) *copy = *state;
  return S_OK;
}
