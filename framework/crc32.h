// Table-driven CRC-32 (the standard reflected polynomial 0xEDB88320).
#pragma once

#include <cstddef>
#include <cstdint>

// The CRC-32 of the running value continued over the bytes; start with 0.
uint32_t Crc32_Update(uint32_t running, const void* bytes, size_t length);
