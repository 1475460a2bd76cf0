// The program's table-driven CRC-32: reflected, polynomial 0xD8018001 in its
// reflected form, start value from the caller, no final complement. The
// preference block's checksum, event signatures and layout records use it.
#pragma once

#include <cstddef>
#include <cstdint>

// The running value continued over the bytes.
uint32_t Crc32_Update(uint32_t running, const void* bytes, size_t length);
