// The compound-file container's fixed values: header fields, sector marks,
// directory entry layout. Shared by the reader and the writer.
#pragma once

#include <cstdint>

namespace cfb {

constexpr uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr uint32_t kHeaderBytes = 512;
constexpr uint32_t kShift512 = 9;    // version 3 files
constexpr uint32_t kShift4096 = 12;  // version 4 files
constexpr uint32_t kMiniShift = 6;
constexpr uint32_t kMiniSectorBytes = 1u << kMiniShift;
constexpr uint32_t kMiniStreamCutoff = 4096;
constexpr uint32_t kHeaderDifatEntries = 109;
constexpr uint32_t kEntryBytes = 128;
constexpr uint32_t kMaxNameChars = 31;  // without the terminating zero

// Sector marks in the allocation table.
constexpr uint32_t kMaxRegularSector = 0xFFFFFFFA;
constexpr uint32_t kDifatSector = 0xFFFFFFFC;
constexpr uint32_t kFatSector = 0xFFFFFFFD;
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kFreeSector = 0xFFFFFFFF;
constexpr uint32_t kNoEntry = 0xFFFFFFFF;

// Header field offsets.
constexpr uint32_t kOffMinorVersion = 24;
constexpr uint32_t kOffMajorVersion = 26;
constexpr uint32_t kOffByteOrder = 28;
constexpr uint32_t kOffSectorShift = 30;
constexpr uint32_t kOffMiniShift = 32;
constexpr uint32_t kOffDirSectorCount = 40;
constexpr uint32_t kOffFatSectorCount = 44;
constexpr uint32_t kOffFirstDirSector = 48;
constexpr uint32_t kOffMiniCutoff = 56;
constexpr uint32_t kOffFirstMiniFat = 60;
constexpr uint32_t kOffMiniFatCount = 64;
constexpr uint32_t kOffFirstDifat = 68;
constexpr uint32_t kOffDifatCount = 72;
constexpr uint32_t kOffDifat = 76;
constexpr uint16_t kByteOrderMark = 0xFFFE;
constexpr uint16_t kMinorVersion = 0x003E;

// Directory entry field offsets and kinds.
constexpr uint32_t kEntNameLength = 64;
constexpr uint32_t kEntType = 66;
constexpr uint32_t kEntColour = 67;
constexpr uint32_t kEntLeft = 68;
constexpr uint32_t kEntRight = 72;
constexpr uint32_t kEntChild = 76;
constexpr uint32_t kEntClassId = 80;
constexpr uint32_t kEntStart = 116;
constexpr uint32_t kEntSize = 120;
enum EntryType : uint8_t { kUnused = 0, kStorage = 1, kStream = 2, kRoot = 5 };
constexpr uint8_t kRed = 0;
constexpr uint8_t kBlack = 1;

}  // namespace cfb
