/*
 * Packs undo payloads into blocks that decode on their own, and unpacks them. UndoCompress cuts
 * the input into pieces for UndoCompress_Block, which tries a run, then a copy found by
 * UndoCompress_FindMatch, then a literal, and stores the piece unchanged when that gains nothing.
 * Decoding and measuring both go through DecodeBlock, so a block meets the same checks in each.
 * The match table lives for one block, so no copy refers to an earlier one.
 */
#include "persistence/undocompress.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr uint32_t kControlBits = 16;
constexpr uint32_t kMaxOffset = 4095;
constexpr uint32_t kMinCopy = 3;
constexpr uint32_t kMaxCopy = 18;
constexpr uint32_t kMinRun = 16;
// The decoder tells a run from a copy by a zero 12-bit offset, whose low four bits are the top
// bits of the run's count field. That field must therefore stay below 0x1000: 4,095 - 16 = 0x0FEF
// fits.
constexpr uint32_t kMaxRun = 4095;
constexpr uint32_t kHashMultiplier = 40543;  // not a command id
constexpr uint32_t kFirstItem = 4;
constexpr uint32_t kFirstControl = 2;
constexpr uint32_t kBlockLengthBytes = 2;

void PutWordHighFirst(uint8_t* at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value >> 8);
  at[1] = static_cast<uint8_t>(value);
}

uint8_t ByteOrZero(const uint8_t* piece, uint32_t length, uint32_t at) { return at < length ? piece[at] : 0; }

}  // namespace

size_t UndoCompress_Bound(size_t payloadLength) { return payloadLength + kUndoCompressSlack; }

bool UndoCompress_FindMatch(uint32_t position, const uint8_t* piece, uint32_t pieceLength,
                            uint16_t matchTable[kUndoMatchSlots], uint32_t* length, uint32_t* earlier) {
  // v stays within 16 bits, so the product below fits in 32.
  const uint32_t v = ((static_cast<uint32_t>(piece[position]) << 4 ^ ByteOrZero(piece, pieceLength, position + 1))
                      << 4) ^
                     ByteOrZero(piece, pieceLength, position + 2);
  const uint32_t slot = ((v * kHashMultiplier) >> 4) & (kUndoMatchSlots - 1);
  const uint32_t q = matchTable[slot];
  // The slot is overwritten even when the test then fails. Positions inside a copy or run, and
  // those where a run starts, are never entered.
  matchTable[slot] = static_cast<uint16_t>(position);
  if (q == kUndoMatchEmpty || q >= position || position - q > kMaxOffset) return false;
  // The hash only proposes a place; the bytes decide. A match may run into the position itself: in
  // ababab at position 2 with q = 0, four bytes match at offset 2.
  uint32_t n = 0;
  while (n < kMaxCopy && position + n < pieceLength && piece[position + n] == piece[q + n]) ++n;
  if (n < kMinCopy) return false;
  *length = n;
  *earlier = q;
  return true;
}

uint32_t UndoCompress_Block(uint8_t* block, const uint8_t* piece, uint32_t n) {
  uint16_t table[kUndoMatchSlots];
  for (uint16_t& slot : table) slot = kUndoMatchEmpty;
  block[0] = kUndoBlockCompressed;
  block[1] = 0;
  uint32_t w = kFirstItem, c = kFirstControl, k = 0, b = 0, p = 0;
  // Once w passes n the piece gains nothing and the loop gives up. A pass starts with w <= n and
  // adds at most 2 + 4 bytes, which UndoCompress_BlockBound covers.
  while (p < n && w <= n) {
    // The next control word is reserved only when another item follows, since the decoder rejects
    // one with nothing after it. k needs no clearing: the new bits push the old ones out at the
    // top.
    if (b == kControlBits) {
      PutWordHighFirst(block + c, k);
      c = w;
      w += 2;
      b = 0;
    }
    uint32_t r = 1;
    while (r < kMaxRun && p + r < n && piece[p + r] == piece[p]) ++r;
    uint32_t length = 0, earlier = 0;
    if (r >= kMinRun) {
      block[w] = 0;
      // A run of 300 stores 284 = 0x011C, giving the bytes 00 01 1C and then the repeated byte.
      PutWordHighFirst(block + w + 1, r - kMinRun);
      block[w + 3] = piece[p];
      w += 4;
      p += r;
      k = (k << 1) | 1;
    } else if (UndoCompress_FindMatch(p, piece, n, table, &length, &earlier)) {
      // Offset 5 and length 7 give 5 * 16 + 4 = 0x0054. The offset is at least 1, so a copy is
      // never read as a run.
      PutWordHighFirst(block + w, (p - earlier) * 16 + (length - kMinCopy));
      w += 2;
      p += length;
      k = (k << 1) | 1;
    } else {
      block[w++] = piece[p++];
      k <<= 1;
    }
    k &= 0xFFFF;
    ++b;
  }
  // A partly filled word is moved to the top, where the decoder starts reading: the bits 1, 0, 1
  // become 5 << 13 = 0xA000.
  PutWordHighFirst(block + c, (k << (kControlBits - b)) & 0xFFFF);
  if (w > n) {
    block[0] = kUndoBlockStored;
    std::memcpy(block + 1, piece, n);
    return n + 1;
  }
  return w;
}

HRESULT UndoCompress(const uint8_t* input, size_t inputLength, uint8_t* output, size_t outputCapacity,
                     size_t* written) {
  if (written) *written = 0;
  if (!input || !output || !written || outputCapacity < UndoCompress_Bound(inputLength)) return E_INVALIDARG;
  size_t total = 0;
  for (size_t consumed = 0; consumed < inputLength;) {
    const size_t left = inputLength - consumed;
    const uint32_t piece = static_cast<uint32_t>(left < kUndoCompressPiece ? left : kUndoCompressPiece);
    if (outputCapacity - total < kBlockLengthBytes + UndoCompress_BlockBound(piece)) return E_FAIL;
    const uint32_t length = UndoCompress_Block(output + total + kBlockLengthBytes, input + consumed, piece);
    output[total] = static_cast<uint8_t>(length);
    output[total + 1] = static_cast<uint8_t>(length >> 8);
    total += kBlockLengthBytes + length;
    consumed += piece;
    *written = total;
    // A stored full piece takes 16,384 + 1 + 2 bytes, so it passes only when earlier blocks have
    // saved at least 3.
    if (total > consumed) return E_FAIL;
  }
  return S_OK;
}

namespace {

// One block decoded into output, or (without output) only counted: the same
// checks either way, so a count says what a decode of the block would give.
template <bool kWrite>
HRESULT DecodeBlock(const uint8_t* block, uint32_t length, uint8_t* output, size_t capacity, size_t* produced) {
  if (length == 0) return E_FAIL;
  if (block[0] == kUndoBlockStored) {
    if (length - 1 > capacity) return E_FAIL;
    if (kWrite && length > 1) std::memcpy(output, block + 1, length - 1);
    *produced = length - 1;
    return S_OK;
  }
  if (length < kFirstItem) return E_FAIL;
  uint32_t k = (static_cast<uint32_t>(block[2]) << 8) | block[3];
  uint32_t bitsLeft = kControlBits;
  uint32_t i = kFirstItem;
  size_t o = 0;
  while (i < length) {
    if (bitsLeft == 0) {
      if (length - i < 2) return E_FAIL;
      k = (static_cast<uint32_t>(block[i]) << 8) | block[i + 1];
      i += 2;
      bitsLeft = kControlBits;
      if (i >= length) return E_FAIL;  // a control word with no item after it
    }
    if (k & 0x8000) {
      if (length - i < 2) return E_FAIL;
      const uint32_t offset = (static_cast<uint32_t>(block[i]) << 4) | (block[i + 1] >> 4);
      if (offset) {
        const uint32_t count = (block[i + 1] & 0x0F) + kMinCopy;
        // o never exceeds capacity, so the subtraction cannot wrap.
        if (offset > o || count > capacity - o) return E_FAIL;
        if (kWrite) {
          // The copy goes byte by byte because it may read what it has just written: after ab,
          // offset 2 and count 4 give ababab.
          for (uint32_t j = 0; j < count; ++j) output[o + j] = output[o + j - offset];
        }
        o += count;
        i += 2;
      } else {
        if (length - i < 4) return E_FAIL;
        const uint32_t count = ((static_cast<uint32_t>(block[i + 1]) << 8) | block[i + 2]) + kMinRun;
        if (count > capacity - o) return E_FAIL;
        if (kWrite) std::memset(output + o, block[i + 3], count);
        o += count;
        i += 4;
      }
    } else {
      if (o >= capacity) return E_FAIL;
      if (kWrite) output[o] = block[i];
      ++o;
      ++i;
    }
    k = (k << 1) & 0xFFFF;
    --bitsLeft;
  }
  *produced = o;
  return S_OK;
}

}  // namespace

HRESULT UndoDecompress_Block(const uint8_t* block, uint32_t length, uint8_t* output, size_t capacity,
                             size_t* produced) {
  if (produced) *produced = 0;
  if (!block || !produced || (!output && capacity)) return E_INVALIDARG;
  return DecodeBlock<true>(block, length, output, capacity, produced);
}

HRESULT UndoDecompress_Measure(const uint8_t* input, size_t inputLength, size_t* size) {
  if (size) *size = 0;
  if (!input || !size) return E_INVALIDARG;
  size_t total = 0;
  for (size_t at = 0; at < inputLength;) {
    if (inputLength - at < kBlockLengthBytes) return E_FAIL;
    const uint32_t length = input[at] | (static_cast<uint32_t>(input[at + 1]) << 8);
    at += kBlockLengthBytes;
    if (length > inputLength - at) return E_FAIL;
    size_t made = 0;
    // With SIZE_MAX as capacity, only the block's own structure can make this fail.
    const HRESULT hr = DecodeBlock<false>(input + at, length, nullptr, SIZE_MAX, &made);
    if (FAILED(hr)) return hr;
    total += made;
    at += length;
  }
  *size = total;
  return S_OK;
}

HRESULT UndoDecompress(const uint8_t* input, size_t inputLength, uint8_t* output, size_t outputCapacity,
                       size_t* produced) {
  if (produced) *produced = 0;
  if (!input || !output || !produced) return E_INVALIDARG;
  size_t total = 0;
  for (size_t at = 0; at < inputLength;) {
    if (inputLength - at < kBlockLengthBytes) return E_FAIL;
    const uint32_t length = input[at] | (static_cast<uint32_t>(input[at + 1]) << 8);
    at += kBlockLengthBytes;
    if (length > inputLength - at) return E_FAIL;
    size_t made = 0;
    const HRESULT hr = UndoDecompress_Block(input + at, length, output + total, outputCapacity - total, &made);
    // A failed block adds 0, so the count covers whole blocks, though part of the failed one may
    // already lie in output.
    total += made;
    *produced = total;
    if (FAILED(hr)) return hr;
    at += length;
  }
  return S_OK;
}
