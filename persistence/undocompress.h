// The codec of undo record payloads: a byte-oriented LZ77 coder with 16-item
// control words, 12-bit back offsets with 4-bit lengths, a three-byte hash
// into a 4,096-slot match table and a run item for long runs of one byte.
//
// A compressed payload is a sequence of blocks, one per 16,384-byte piece of
// the input: a 16-bit little-endian block length L, then L bytes. The block's
// first byte is 0x80 for a stored piece (the bytes follow unchanged) or 0x40
// for a compressed one: byte 1 reserved, the first control word at bytes 2-3
// (most significant byte first), then the items, with a further control word
// in front of every 16 items after the first 16. Control bits are read from
// the top: 1 a copy or run item, 0 a literal byte. A copy is two bytes,
// offset * 16 + (length - 3), most significant first (offset 1..4,095 back in
// this block's output, length 3..18); a run is four bytes: 0, (count - 16) as
// 16 bits most significant first, and the repeated byte (count 16..4,095).
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

constexpr uint32_t kUndoCompressPiece = 16384;
constexpr uint32_t kUndoCompressSlack = 256;
constexpr uint32_t kUndoMatchSlots = 4096;
constexpr uint16_t kUndoMatchEmpty = 0xFFFF;
constexpr uint8_t kUndoBlockCompressed = 0x40;
constexpr uint8_t kUndoBlockStored = 0x80;
// The most one block of a piece of n bytes can take before it is found not
// to be smaller: the compressed loop overshoots n by at most one control word
// and one run item.
constexpr uint32_t UndoCompress_BlockBound(uint32_t pieceLength) { return pieceLength + 8; }

// The output capacity a caller of UndoCompress provides: length + 256.
size_t UndoCompress_Bound(size_t payloadLength);

// Compresses `input` piece by piece into `output`. E_INVALIDARG for a missing
// pointer or a capacity below UndoCompress_Bound(inputLength) (nothing
// written); E_FAIL as soon as the output grows larger than the input consumed
// so far, the signal to keep the payload uncompressed. `written` gets the
// bytes written, also on E_FAIL. An empty input gives 0 bytes and S_OK.
HRESULT UndoCompress(const uint8_t* input, size_t inputLength, uint8_t* output, size_t outputCapacity,
                     size_t* written);

// Compresses one piece (at most 16,384 bytes) into `block`, which holds at
// least UndoCompress_BlockBound(pieceLength) bytes; the block length L.
uint32_t UndoCompress_Block(uint8_t* block, const uint8_t* piece, uint32_t pieceLength);

// The copy test at `position`: hashes the three bytes there (bytes past the
// piece's end count as 0), takes the slot's earlier position and stores this
// one. True when that earlier position lies at most 4,095 back and at least
// three bytes match; `length` (at most 18, never past the end) and `earlier`
// are then set.
bool UndoCompress_FindMatch(uint32_t position, const uint8_t* piece, uint32_t pieceLength,
                            uint16_t matchTable[kUndoMatchSlots], uint32_t* length, uint32_t* earlier);

// Decodes every block of `input` into `output`. E_INVALIDARG for a missing
// pointer; E_FAIL for damaged data: a block length past the input's end, a
// copy reaching before the output produced, or output beyond the capacity.
// `produced` gets the bytes produced (so far, on failure).
HRESULT UndoDecompress(const uint8_t* input, size_t inputLength, uint8_t* output, size_t outputCapacity,
                       size_t* produced);

// The bytes UndoDecompress would produce from `input`, without producing
// them: E_FAIL for damaged data, as UndoDecompress gives it.
HRESULT UndoDecompress_Measure(const uint8_t* input, size_t inputLength, size_t* size);

// Decodes one block of `blockLength` bytes (the bytes after its length word)
// into at most `outputCapacity` bytes; E_FAIL for a damaged block.
HRESULT UndoDecompress_Block(const uint8_t* block, uint32_t blockLength, uint8_t* output, size_t outputCapacity,
                             size_t* produced);
