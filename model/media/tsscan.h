// MPEG-2 transport-stream packet scanning for the clip probe: the packet
// layout of a file, reading it window by window, and finding program clock
// references in a window's packets.
#pragma once

#include <windows.h>

#include <cstdint>

constexpr uint8_t kTsSyncByte = 0x47;
constexpr int32_t kTsPacketBytes = 188;  // the transport packet proper, after any prefix

// Where the sync byte sits in each packet and how far apart packets are.
struct TsPacketLayout {
  int32_t syncOffset;
  int32_t packetSize;
};

// The packets the last window read produced. Each packet is `packetSize`
// bytes apart from the next; the first kTsPacketBytes of each lie inside
// the buffer.
struct TsPacketRange {
  int64_t streamPosition;  // file offset of the first packet's sync byte
  const uint8_t* begin;
  const uint8_t* end;
  int32_t packetSize;
};

struct TsFileWindow {
  HANDLE file;
  uint8_t* buffer;
  uint32_t filled;      // bytes the last read put into the buffer
  uint32_t windowSize;  // bytes per read, a multiple of the packet size
  int64_t position;     // file offset of the buffer's first byte
  int64_t fileSize;     // rounded down to whole packets
  int32_t syncOffset;
  int32_t packetSize;
  TsPacketRange range;
  uint32_t capacity;    // bytes the buffer holds
};

// The program-table reader that looks at every packet. `parse` answers < 0
// to stop the scan with that failure, 0 to skip the packet, > 0 to let it be
// considered; it sees kTsPacketBytes bytes and may update `pcrPid`.
struct TsPacketParser {
  HRESULT (*parse)(TsPacketParser* parser, const uint8_t* packet);
  int32_t pcrPid;
  void* context;
};

// True when the 188-byte, 192-byte (4-byte prefix) or 204-byte (16 parity
// bytes) layout fits at least three whole packets of `data`, tried in that order.
bool TsProbe_DetectPacketLayout(const uint8_t* data, uint32_t size, TsPacketLayout* layout);

// Opens a file, reads its first block, detects its layout and leaves the
// window before the first read (TsFileWindow_ReadNext gives the first
// window). QZ_E_MALFORMED when no layout fits, QZ_E_SHORTRECORD when the
// file holds fewer than three packets; the window is empty on failure.
HRESULT TsFileWindow_Open(const wchar_t* path, TsFileWindow* window);
void TsFileWindow_Close(TsFileWindow* window);
// Moves the window so that the next read starts at `packetIndex` packets
// into the file (clamped to the file's packets).
HRESULT TsFileWindow_SeekToPacket(TsFileWindow* window, int64_t packetIndex);

// 0 when a window was read, 1 at the end of the file, QZ_E_SHORTRECORD on a
// read error or a short read (the range is left as it was).
HRESULT TsFileWindow_ReadNext(TsFileWindow* window);

// 0 with the PCR (base * 512 + extension) of the first packet, or with
// `fromEnd` the last, that carries one on the parser's PCR packet id; 1 when
// the range holds none; a parser failure as it came.
HRESULT TsPacketRange_FindPcr(const TsPacketRange* range, TsPacketParser* parser, BOOL fromEnd,
                              int64_t* pcr);

// The PCR field of one packet, or false when it carries none.
bool TsPacket_ReadPcr(const uint8_t* packet, int64_t* pcr);
