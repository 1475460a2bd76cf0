// A DVD program stream with one block of camera angles, made in memory by
// the system layer's writers for the tests: each angle's video elementary
// stream is cut into interleaved units laid out angle after angle (unit 1
// of every angle, then unit 2, ...), each unit of two VOBUs. A VOBU is a
// navigation pack (pack and system headers, presentation control and data
// search information) and video packs, all of 2,048 bytes; the data search
// information gives the unit's end and the angle's next unit in sectors
// from its own pack.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "disc/mpeg/navigationpackets.h"
#include "disc/mpeg/systemheaderwriters.h"
#include "disc/mpeg/tests/memorywriter.h"

struct InterleavedStream {
  std::vector<uint8_t> stream;
  std::vector<uint8_t> allVideo;  // every video payload in the stream's order, whatever its angle
};

namespace interleaved {

constexpr uint32_t kPackBytes = 2048, kVideoPayload = 2025;  // pack header 14, PES header 9
constexpr uint32_t kVobusPerUnit = 2, kFirstInUnit = 0x6000;
constexpr uint32_t kNoNextUnit = 0xFFFFFFFF;

inline void PutPack(CQzMpegWriteStreamBuffer* w, uint32_t sector) {
  MPEG_PACK_HEADER pack;
  pack.clockReference = int64_t(sector) * 27000;
  pack.muxRate = 25200;
  EXPECT_EQ(Mpeg_WritePackHeader(w, pack, 2), S_OK);
}

// A PES header: 6 bytes for the header-less kinds, 9 for video without time stamps.
inline void PutPesStart(CQzMpegWriteStreamBuffer* w, uint32_t streamId, uint32_t totalLength) {
  MPEG_PES_HEADER pes;
  pes.streamId = streamId;
  pes.totalLength = totalLength;
  EXPECT_EQ(Mpeg_WritePesHeader(w, pes, 2), S_OK);
}

// The navigation pack at `sector` of a VOBU of a unit whose last sector is
// `unitLast`; `nextUnit` is the angle's next unit's first sector (0: none)
// of `nextSectors` sectors.
inline std::vector<uint8_t> NavigationPack(uint32_t sector, uint32_t vobuLast, uint32_t unitLast, bool firstInUnit,
                                           uint32_t nextUnit, uint32_t nextSectors) {
  MemoryWriter out;
  CQzMpegWriteStreamBuffer* w = out.w.get();
  PutPack(w, sector);
  MPEG_SYSTEM_HEADER system;
  system.rateBound = 25200, system.audioBound = 1, system.videoBound = 1;
  system.streams[0] = {0xE0, 1, 232}, system.streams[1] = {0xC0, 0, 32};
  system.streams[2] = {0xBD, 1, 58}, system.streams[3] = {0xBF, 1, 2};
  system.streamCount = 4;
  EXPECT_EQ(Mpeg_WriteSystemHeader(w, system), S_OK);
  PutPesStart(w, kMpegPrivateStream2, 6 + 1 + kMpegPciBytes);
  w->PutBits(0x00, 8);
  MPEG_PCI_PACKET pci;
  pci.packAddress = sector, pci.vobuEnd = vobuLast - sector;
  EXPECT_EQ(Mpeg_WritePci(w, pci), S_OK);
  PutPesStart(w, kMpegPrivateStream2, 6 + 1 + kMpegDsiBytes);
  w->PutBits(0x01, 8);
  MPEG_DSI_PACKET dsi;
  dsi.packAddress = sector, dsi.vobuEnd = vobuLast - sector;
  dsi.seamlessCategory = firstInUnit ? kFirstInUnit : kMpegInterleavedUnit;
  dsi.unitEnd = unitLast - sector;
  dsi.nextUnitStart = nextUnit ? nextUnit - sector : kNoNextUnit;
  dsi.nextUnitSize = nextUnit ? uint16_t(nextSectors) : 0xFFFF;
  EXPECT_EQ(Mpeg_WriteDsi(w, dsi), S_OK);
  std::vector<uint8_t> bytes = out.Bytes();
  EXPECT_EQ(bytes.size(), kPackBytes);
  return bytes;
}

// The payload sizes of the video packs that carry `n` bytes: whole packs,
// and a last one with room for a padding packet (6 bytes at least).
inline std::vector<uint32_t> VideoPackPayloads(size_t n) {
  std::vector<uint32_t> sizes;
  while (n) {
    uint32_t r = uint32_t(std::min<size_t>(n, kVideoPayload));
    if (r < kVideoPayload && kVideoPayload - r < 6) r = kVideoPayload - 6;
    sizes.push_back(r);
    n -= r;
  }
  return sizes;
}

inline std::vector<uint8_t> VideoPack(uint32_t sector, const uint8_t* payload, uint32_t n) {
  MemoryWriter out;
  CQzMpegWriteStreamBuffer* w = out.w.get();
  PutPack(w, sector);
  PutPesStart(w, 0xE0, 9 + n);  // no time stamps
  EXPECT_EQ(w->WriteBytes(payload, n), S_OK);
  if (n < kVideoPayload) {
    PutPesStart(w, kMpegPaddingStream, kVideoPayload - n);
    for (uint32_t i = 6; i < kVideoPayload - n; ++i) w->PutBits(0xFF, 8);
  }
  std::vector<uint8_t> bytes = out.Bytes();
  EXPECT_EQ(bytes.size(), kPackBytes);
  return bytes;
}

}  // namespace interleaved

// `angles` video streams, each cut into `units` units of about equal bytes.
inline InterleavedStream MakeInterleavedStream(const std::vector<std::vector<uint8_t>>& angles, uint32_t units) {
  using namespace interleaved;
  struct Vobu {
    size_t from, bytes;
    std::vector<uint32_t> packs;
  };
  // Unit k of angle a: its VOBUs, its first sector and its sectors.
  std::vector<std::vector<std::vector<Vobu>>> vobus(angles.size(), std::vector<std::vector<Vobu>>(units));
  std::vector<std::vector<uint32_t>> first(angles.size(), std::vector<uint32_t>(units)), sectors = first;
  uint32_t sector = 0;
  for (uint32_t k = 0; k < units; ++k)
    for (size_t a = 0; a < angles.size(); ++a) {
      const size_t size = angles[a].size(), unitFrom = size * k / units, unitTo = size * (k + 1) / units;
      first[a][k] = sector;
      for (uint32_t v = 0; v < kVobusPerUnit; ++v) {
        const size_t from = unitFrom + (unitTo - unitFrom) * v / kVobusPerUnit;
        const size_t to = unitFrom + (unitTo - unitFrom) * (v + 1) / kVobusPerUnit;
        vobus[a][k].push_back({from, to - from, VideoPackPayloads(to - from)});
        sector += 1 + uint32_t(vobus[a][k].back().packs.size());
      }
      sectors[a][k] = sector - first[a][k];
    }
  InterleavedStream out;
  sector = 0;
  for (uint32_t k = 0; k < units; ++k)
    for (size_t a = 0; a < angles.size(); ++a) {
      const uint32_t unitLast = first[a][k] + sectors[a][k] - 1;
      const uint32_t next = k + 1 < units ? first[a][k + 1] : 0, nextSectors = k + 1 < units ? sectors[a][k + 1] : 0;
      for (uint32_t v = 0; v < kVobusPerUnit; ++v) {
        const Vobu& vobu = vobus[a][k][v];
        const uint32_t vobuLast = sector + uint32_t(vobu.packs.size());
        const std::vector<uint8_t> nav = NavigationPack(sector, vobuLast, unitLast, v == 0, next, nextSectors);
        out.stream.insert(out.stream.end(), nav.begin(), nav.end());
        ++sector;
        size_t at = vobu.from;
        for (uint32_t n : vobu.packs) {
          const std::vector<uint8_t> pack = VideoPack(sector++, angles[a].data() + at, n);
          out.stream.insert(out.stream.end(), pack.begin(), pack.end());
          at += n;
        }
        out.allVideo.insert(out.allVideo.end(), angles[a].begin() + long(vobu.from),
                            angles[a].begin() + long(vobu.from + vobu.bytes));
      }
    }
  return out;
}
