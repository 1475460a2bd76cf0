/*
 * Converts DVD navigation packets between bit streams and records. Each reader resets its record
 * and fills it section by section; after the first failure nothing more is read, and the record
 * stays partly filled. Each writer reserves room for a section and then puts its bits, in the same
 * order and widths as the reader takes them, so a layout change on one side must be made on the
 * other.
 */
#include "disc/mpeg/navigationpackets.h"

namespace {

// These counts complete the packet sizes. PCI: 28 + 32 + 36 + 22 + 24 + 648 + 189 = 979 bytes.
// DSI: 32 + 148 + 54 + 168 + 144 + 471 = 1,017 bytes.
constexpr uint32_t kIsrcBytes = 32, kRecordingBytes = 189, kDsiReservedBytes = 471;

// Reads `n` bits (up to 32) into `value` after making sure they are there.
HRESULT Take(CQzMpegReadStreamBuffer* b, uint32_t n, uint32_t* value) { return b->GetBits(n, value); }

HRESULT Skip(CQzMpegReadStreamBuffer* b, uint32_t bits) {
  // The bits are confirmed present before the cursor moves, so data that runs out inside a skipped
  // block is reported like any other shortage.
  const HRESULT hr = b->EnsureBits(bits);
  if (SUCCEEDED(hr)) b->SkipBits(bits);
  return hr;
}

// Reserves nothing itself: the caller must already have ensured room for this many bytes.
void PutZeros(CQzMpegWriteStreamBuffer* w, uint32_t bytes) {
  for (uint32_t i = 0; i < bytes; ++i) w->PutBits(0, 8);
}

// Packs colours into the high half and contrasts into the low half, four bits each, with entry 3
// highest. Colours {1, 2, 3, 4} and contrasts {0, 15, 15, 15} give 0x4321FFF0. Bits above the low
// four of an entry are dropped.
uint32_t ColourWord(const MpegColourTable& t) {
  return uint32_t(t.colour[3] & 15) << 28 | uint32_t(t.colour[2] & 15) << 24 | uint32_t(t.colour[1] & 15) << 20 |
         uint32_t(t.colour[0] & 15) << 16 | uint32_t(t.contrast[3] & 15) << 12 | uint32_t(t.contrast[2] & 15) << 8 |
         uint32_t(t.contrast[1] & 15) << 4 | uint32_t(t.contrast[0] & 15);
}

// The inverse of ColourWord: entry i comes from the four bits at 16 + 4i and at 4i, so 0x4321FFF0
// gives colour[0] = 1 and contrast[0] = 0.
void SplitColourWord(uint32_t v, MpegColourTable* t) {
  for (int i = 0; i < 4; ++i) {
    t->colour[i] = uint8_t(v >> (16 + 4 * i) & 15);
    t->contrast[i] = uint8_t(v >> (4 * i) & 15);
  }
}

HRESULT ReadPciGeneral(CQzMpegReadStreamBuffer* b, MPEG_PCI_PACKET* p) {
  // One check covers all the plain ReadBits calls that follow: 32 + 16 + 16 + 5 × 32 = 224 bits. A
  // field added below must be added to this count too.
  HRESULT hr = b->EnsureBits(28 * 8);
  if (FAILED(hr)) return hr;
  p->packAddress = b->ReadBits(32);
  p->category = b->ReadBits(16);
  if (b->ReadBits(16) != 0) return MPEG_E_BAD_SYNTAX;
  p->userOperations = b->ReadBits(32);
  p->vobuStart = b->ReadBits(32);
  p->vobuEnd = b->ReadBits(32);
  p->sequenceEnd = b->ReadBits(32);
  p->cellElapsed = b->ReadBits(32);
  for (uint32_t i = 0; i < kIsrcBytes; ++i) {
    uint32_t v = 0;
    hr = Take(b, 8, &v);
    if (FAILED(hr)) return hr;
    // The record has no field for these bytes, so a single nonzero one fails the whole packet.
    if (v != 0) return MPEG_E_BAD_SYNTAX;
  }
  return S_OK;
}

HRESULT ReadPciHighlight(CQzMpegReadStreamBuffer* b, MPEG_PCI_PACKET* p) {
  const HRESULT hr = b->EnsureBits(22 * 8);
  if (FAILED(hr)) return hr;
  p->highlightStatus = b->ReadBits(16);
  p->highlightStart = b->ReadBits(32);
  p->highlightEnd = b->ReadBits(32);
  p->selectionEnd = b->ReadBits(32);
  p->buttonMode = b->ReadBits(16);
  p->buttonOffset = b->ReadBits(8);
  p->buttons = b->ReadBits(8);
  p->numericButtons = b->ReadBits(8);
  if (b->ReadBits(8) != 0) return MPEG_E_BAD_SYNTAX;
  p->forcedSelected = b->ReadBits(8);
  p->forcedActivated = b->ReadBits(8);
  return S_OK;
}

HRESULT ReadButton(CQzMpegReadStreamBuffer* b, MpegButton* button) {
  // A button is two 24-bit groups of coordinates, four neighbour bytes and eight command bytes: 3
  // + 3 + 4 + 8 = 18.
  const HRESULT hr = b->EnsureBits(18 * 8);
  if (FAILED(hr)) return hr;
  button->colourTable = b->ReadBits(2);
  button->startX = b->ReadBits(10);
  // These two bits are consumed to keep the alignment and accepted whatever their value, unlike
  // the reserved bytes of the other sections.
  b->ReadBits(2);
  button->endX = b->ReadBits(10);
  const uint32_t mode = b->ReadBits(2);
  // Modes 2 and 3 leave the flag untouched; after the reset in Mpeg_ReadPci that means true.
  if (mode == 0) button->notAutoAction = true;
  if (mode == 1) button->notAutoAction = false;
  button->startY = b->ReadBits(10);
  b->ReadBits(2);
  button->endY = b->ReadBits(10);
  button->up = uint8_t(b->ReadBits(8));
  button->down = uint8_t(b->ReadBits(8));
  button->left = uint8_t(b->ReadBits(8));
  button->right = uint8_t(b->ReadBits(8));
  for (uint8_t& c : button->command) c = uint8_t(b->ReadBits(8));
  return S_OK;
}

HRESULT ReadDsiGeneral(CQzMpegReadStreamBuffer* b, MPEG_DSI_PACKET* d) {
  const HRESULT hr = b->EnsureBits(32 * 8);
  if (FAILED(hr)) return hr;
  d->clockReference = b->ReadBits(32);
  d->packAddress = b->ReadBits(32);
  d->vobuEnd = b->ReadBits(32);
  d->firstReference = b->ReadBits(32);
  d->secondReference = b->ReadBits(32);
  d->thirdReference = b->ReadBits(32);
  d->vobId = b->ReadBits(16);
  // Zero and one are both accepted, but the value is not kept; Mpeg_WriteDsi puts zero here.
  if (b->ReadBits(8) > 1) return MPEG_E_BAD_SYNTAX;
  d->cellId = b->ReadBits(8);
  d->cellElapsed = b->ReadBits(32);
  return S_OK;
}

HRESULT ReadDsiSeamless(CQzMpegReadStreamBuffer* b, MPEG_DSI_PACKET* d) {
  HRESULT hr = b->EnsureBits(20 * 8);
  if (FAILED(hr)) return hr;
  d->seamlessCategory = b->ReadBits(16);
  d->unitEnd = b->ReadBits(32);
  d->nextUnitStart = b->ReadBits(32);
  d->nextUnitSize = b->ReadBits(16);
  d->vobVideoStart = b->ReadBits(32);
  d->vobVideoEnd = b->ReadBits(32);
  // All the stop pairs come first, then all the gap pairs, 128 bytes together. They lie beyond the
  // 20 bytes ensured above, so each word is checked on its own.
  for (auto* table : {d->audioStop, d->audioGap})
    for (int i = 0; i < MPEG_DSI_PACKET::kAudio; ++i)
      for (int j = 0; j < 2; ++j) {
        hr = Take(b, 32, &table[i][j]);
        if (FAILED(hr)) return hr;
      }
  return S_OK;
}

}  // namespace

HRESULT Mpeg_ReadPci(CQzMpegReadStreamBuffer* b, MPEG_PCI_PACKET* pci) {
  *pci = MPEG_PCI_PACKET();
  HRESULT hr = ReadPciGeneral(b, pci);
  for (uint32_t& address : pci->angleAddresses)
    if (SUCCEEDED(hr)) hr = Take(b, 32, &address);
  if (SUCCEEDED(hr)) hr = ReadPciHighlight(b, pci);
  for (int i = 0; i < 3 && SUCCEEDED(hr); ++i) {
    uint32_t selection = 0, action = 0;
    hr = Take(b, 32, &selection);
    if (SUCCEEDED(hr)) hr = Take(b, 32, &action);
    // A failed read still passes through these two lines; the loop condition then ends the loop
    // and the error is returned.
    SplitColourWord(selection, &pci->selection[i]);
    SplitColourWord(action, &pci->action[i]);
  }
  for (MpegButton& button : pci->button)
    if (SUCCEEDED(hr)) hr = ReadButton(b, &button);
  // The last 189 bytes are stepped over unread, which leaves the cursor just behind the packet.
  return SUCCEEDED(hr) ? Skip(b, kRecordingBytes * 8) : hr;
}

HRESULT Mpeg_WritePci(CQzMpegWriteStreamBuffer* w, const MPEG_PCI_PACKET& p) {
  // Room for the 28 bytes of general fields and the 32 zero bytes after them.
  HRESULT hr = w->EnsureRoom(60 * 8);
  if (FAILED(hr)) return hr;
  w->PutBits(p.packAddress, 32), w->PutBits(p.category, 16), w->PutBits(0, 16), w->PutBits(p.userOperations, 32);
  w->PutBits(p.vobuStart, 32), w->PutBits(p.vobuEnd, 32), w->PutBits(p.sequenceEnd, 32), w->PutBits(p.cellElapsed, 32);
  PutZeros(w, kIsrcBytes);
  if (FAILED(hr = w->EnsureRoom(36 * 8))) return hr;
  for (uint32_t address : p.angleAddresses) w->PutBits(address, 32);
  if (FAILED(hr = w->EnsureRoom(22 * 8))) return hr;
  w->PutBits(p.highlightStatus, 16), w->PutBits(p.highlightStart, 32), w->PutBits(p.highlightEnd, 32);
  w->PutBits(p.selectionEnd, 32), w->PutBits(p.buttonMode, 16), w->PutBits(p.buttonOffset, 8);
  w->PutBits(p.buttons, 8), w->PutBits(p.numericButtons, 8), w->PutBits(0, 8);
  w->PutBits(p.forcedSelected, 8), w->PutBits(p.forcedActivated, 8);
  if (FAILED(hr = w->EnsureRoom(24 * 8))) return hr;
  for (int i = 0; i < 3; ++i) w->PutBits(ColourWord(p.selection[i]), 32), w->PutBits(ColourWord(p.action[i]), 32);
  // 36 buttons of 18 bytes each.
  if (FAILED(hr = w->EnsureRoom(648 * 8))) return hr;
  for (const MpegButton& button : p.button) {
    w->PutBits(button.colourTable, 2), w->PutBits(button.startX, 10), w->PutBits(0, 2), w->PutBits(button.endX, 10);
    // The flag is the reverse of the mode: true is written as mode 0, false as mode 1, matching
    // ReadButton.
    w->PutBits(button.notAutoAction ? 0 : 1, 2), w->PutBits(button.startY, 10), w->PutBits(0, 2);
    w->PutBits(button.endY, 10);
    w->PutBits(button.up, 8), w->PutBits(button.down, 8), w->PutBits(button.left, 8), w->PutBits(button.right, 8);
    for (uint8_t c : button.command) w->PutBits(c, 8);
  }
  if (FAILED(hr = w->EnsureRoom(kRecordingBytes * 8))) return hr;
  PutZeros(w, kRecordingBytes);
  return S_OK;
}

HRESULT Mpeg_ReadDsi(CQzMpegReadStreamBuffer* b, MPEG_DSI_PACKET* dsi) {
  *dsi = MPEG_DSI_PACKET();
  HRESULT hr = ReadDsiGeneral(b, dsi);
  if (SUCCEEDED(hr)) hr = ReadDsiSeamless(b, dsi);
  // Nothing is read into the record's angles, so they keep their zero defaults.
  if (SUCCEEDED(hr)) hr = Skip(b, 54 * 8);  // the seamless angle information
  for (uint32_t& entry : dsi->search)
    if (SUCCEEDED(hr)) hr = Take(b, 32, &entry);
  for (uint16_t& offset : dsi->audioSync) {
    uint32_t v = 0;
    if (SUCCEEDED(hr)) hr = Take(b, 16, &v);
    // After an earlier failure v is zero, so the remaining offsets stay zero.
    offset = uint16_t(v);
  }
  for (uint32_t& offset : dsi->subPictureSync)
    if (SUCCEEDED(hr)) hr = Take(b, 32, &offset);
  return SUCCEEDED(hr) ? Skip(b, kDsiReservedBytes * 8) : hr;
}

HRESULT Mpeg_WriteDsi(CQzMpegWriteStreamBuffer* w, const MPEG_DSI_PACKET& d) {
  HRESULT hr = w->EnsureRoom(32 * 8);
  if (FAILED(hr)) return hr;
  w->PutBits(d.clockReference, 32), w->PutBits(d.packAddress, 32), w->PutBits(d.vobuEnd, 32);
  w->PutBits(d.firstReference, 32), w->PutBits(d.secondReference, 32), w->PutBits(d.thirdReference, 32);
  w->PutBits(d.vobId, 16), w->PutBits(0, 8), w->PutBits(d.cellId, 8), w->PutBits(d.cellElapsed, 32);
  // 20 bytes of fields and the 128 bytes of the two audio tables.
  if (FAILED(hr = w->EnsureRoom(148 * 8))) return hr;
  w->PutBits(d.seamlessCategory, 16), w->PutBits(d.unitEnd, 32), w->PutBits(d.nextUnitStart, 32);
  w->PutBits(d.nextUnitSize, 16), w->PutBits(d.vobVideoStart, 32), w->PutBits(d.vobVideoEnd, 32);
  for (const auto* table : {d.audioStop, d.audioGap})
    for (int i = 0; i < MPEG_DSI_PACKET::kAudio; ++i) w->PutBits(table[i][0], 32), w->PutBits(table[i][1], 32);
  if (FAILED(hr = w->EnsureRoom(54 * 8))) return hr;
  // Nine angles of a 32-bit address and a 16-bit size fill exactly the 54 bytes reserved.
  for (const MPEG_DSI_PACKET::Angle& a : d.angles) w->PutBits(a.address, 32), w->PutBits(a.size, 16);
  if (FAILED(hr = w->EnsureRoom(168 * 8))) return hr;
  for (uint32_t entry : d.search) w->PutBits(entry, 32);
  // Eight 16-bit audio offsets and 32 sub-picture offsets of 32 bits: 16 + 128 = 144 bytes.
  if (FAILED(hr = w->EnsureRoom(144 * 8))) return hr;
  for (uint16_t offset : d.audioSync) w->PutBits(offset, 16);
  for (uint32_t offset : d.subPictureSync) w->PutBits(offset, 32);
  if (FAILED(hr = w->EnsureRoom(kDsiReservedBytes * 8))) return hr;
  PutZeros(w, kDsiReservedBytes);
  return S_OK;
}
