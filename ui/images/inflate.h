// Raw deflate decoding (stored, fixed and dynamic Huffman blocks) into a
// buffer of known size, and the CRC-32 that zip archives check it with.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

// The compressed data is damaged: a bad block, code or distance, or it ends early.
constexpr HRESULT QZINFLATE_E_CORRUPT = HRESULT_FROM_WIN32(ERROR_FILE_CORRUPT);

// Decodes the deflate stream in into out, which must be filled exactly:
// QZINFLATE_E_CORRUPT for damaged data, for more output than outSize and for
// a stream that ends before outSize bytes.
HRESULT QzInflate(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize);

// The CRC-32 (polynomial 0xEDB88320) of data, continuing from crc (0 to start).
uint32_t QzCrc32(uint32_t crc, const uint8_t* data, size_t size);
