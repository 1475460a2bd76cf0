/*
 * Checks a DVD video object in two passes and returns the differences as text. The first pass
 * walks the 2,048-byte packs, starts a Unit at each navigation pack, notes how the video after it
 * begins and joins all video payloads. The second compares each unit's stored addresses, times and
 * pointers with those worked out from where the units were found, so it needs the whole list
 * first.
 */
#include "shell/tests/journeys/peers/dvdvideoobject.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <vector>

#include "disc/mpeg/navigationpackets.h"
#include "disc/mpeg/readstreambuffer.h"
#include "shell/tests/journeys/peers/framepeer.h"

namespace journey {
namespace {

constexpr size_t kPack = 2048;
constexpr uint32_t kHasVideo = 0x80000000, kNone = 0x3FFFFFFF;

// Joins the 33 bits of a time stamp, spread as 3, 8, 7, 8 and 7 over five bytes, and drops the
// marker bits between them. The bytes 21 00 05 BF 21 give 65536 + 24448 + 16 = 90000, one second.
int64_t Pts90k(const uint8_t* p) {
  return int64_t(p[0] >> 1 & 7) << 30 | int64_t(p[1]) << 22 | int64_t(p[2] >> 1) << 15 | int64_t(p[3]) << 7 |
         (p[4] >> 1);
}

bool StartCode(const uint8_t* p, uint8_t code) { return p[0] == 0 && p[1] == 0 && p[2] == 1 && p[3] == code; }

struct Unit {
  size_t sector;
  MPEG_PCI_PACKET pci;
  MPEG_DSI_PACKET dsi;
  bool openedGroup = false;  // its first video packet starts with a sequence header
  int64_t firstPts = -1;
};

}  // namespace

std::string CheckDvdVideoObject(const std::wstring& file, int frames, int groupLength, double frameRate) {
  std::ifstream in(UnixPath(file), std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::ostringstream why;
  // The walk below reads at fixed offsets within each pack, so an empty file or a partial last
  // pack ends the check here.
  if (bytes.empty() || bytes.size() % kPack) {
    why << "the file is " << bytes.size() << " bytes, not whole packs";
    return why.str();
  }
  const size_t sectors = bytes.size() / kPack;
  std::vector<Unit> units;
  std::vector<uint8_t> video;
  for (size_t s = 0; s < sectors; ++s) {
    const uint8_t* p = bytes.data() + s * kPack;
    if (!StartCode(p, 0xBA) || p[10] != 0x01 || p[11] != 0x89 || p[12] != 0xC3) {
      why << "sector " << s << " is no pack at the DVD's mux rate; ";
      continue;
    }
    if (StartCode(p + 14, 0xBB)) {
      Unit u;
      u.sector = s;
      if (!StartCode(p + 38, 0xBF) || p[44] != 0x00 || !StartCode(p + 1024, 0xBF) || p[1030] != 0x01) {
        why << "sector " << s << ": a system header without the navigation packets; ";
        continue;
      }
      auto pci = std::make_unique<CQzMpegReadMemoryStream>(p + 45, kMpegPciBytes);
      auto dsi = std::make_unique<CQzMpegReadMemoryStream>(p + 1031, kMpegDsiBytes);
      if (Mpeg_ReadPci(pci.get(), &u.pci) != S_OK || Mpeg_ReadDsi(dsi.get(), &u.dsi) != S_OK)
        why << "sector " << s << ": the navigation packets do not read; ";
      units.push_back(u);
      continue;
    }
    if (!StartCode(p + 14, 0xE0)) continue;
    // The length counts what follows its own field: 3 bytes of flags and header size, the header
    // data, then the payload. In a full pack it is 2028; with 5 header bytes the payload starts at
    // 28 and takes 2020, ending at 2048.
    const size_t length = size_t(p[18]) << 8 | p[19];
    const size_t headerData = p[22];
    const uint8_t* payload = p + 23 + headerData;
    if (!units.empty() && units.back().firstPts < 0) {
      units.back().openedGroup = StartCode(payload, 0xB3);
      units.back().firstPts = p[21] & 0x80 ? Pts90k(p + 23) : -2;
    }
    // Payloads are joined because a group's start code may straddle two packs.
    video.insert(video.end(), payload, payload + (length - 3 - headerData));
  }
  size_t groups = 0;
  for (size_t i = 0; i + 3 < video.size(); ++i)
    if (StartCode(&video[i], 0xB8)) ++groups;
  // Rounds up, as the last group may be short: 100 frames in groups of 15 make 7.
  const size_t expected = size_t((frames + groupLength - 1) / groupLength);
  if (units.empty() || units.front().sector != 0) why << "the file does not start with a navigation pack; ";
  if (units.size() != expected || groups != expected)
    why << units.size() << " navigation packs and " << groups << " groups for " << frames << " frames in groups of "
        << groupLength << "; ";
  // 15 frames at 29.97 a second come to 45045 ticks after rounding.
  const int64_t groupTicks = int64_t(std::llround(90000.0 * groupLength / frameRate));
  for (size_t i = 0; i < units.size(); ++i) {
    const Unit& u = units[i];
    const bool last = i + 1 == units.size();
    // Unit ends and pointers are stored relative to the unit's own pack. With units at sectors 0
    // and 120 of 200, the ends are 119 and 79, and the first unit's next pointer is 120 with the
    // video bit set.
    const size_t end = last ? sectors - 1 : units[i + 1].sector - 1;
    std::ostringstream unit;
    if (!u.openedGroup) unit << "its first video does not open a group; ";
    if (u.firstPts != int64_t(u.pci.vobuStart)) unit << "its first picture at " << u.firstPts << ", the pack says " << u.pci.vobuStart << "; ";
    if (u.pci.packAddress != u.sector || u.dsi.packAddress != u.sector) unit << "addresses " << u.pci.packAddress << "; ";
    if (u.dsi.vobuEnd != end - u.sector) unit << "end " << u.dsi.vobuEnd << " for " << end - u.sector << "; ";
    if (u.dsi.firstReference == 0 || u.dsi.firstReference > u.dsi.vobuEnd) unit << "first reference " << u.dsi.firstReference << "; ";
    const uint32_t next = last ? kNone : uint32_t(units[i + 1].sector - u.sector) | kHasVideo;
    const uint32_t previous = i == 0 ? kNone : uint32_t(u.sector - units[i - 1].sector) | kHasVideo;
    if (u.dsi.search[20] != next) unit << "next " << std::hex << u.dsi.search[20] << std::dec << "; ";
    if (u.dsi.search[21] != previous) unit << "previous " << std::hex << u.dsi.search[21] << std::dec << "; ";
    if (!last && u.pci.vobuEnd != units[i + 1].pci.vobuStart) unit << "ends at " << u.pci.vobuEnd << "; ";
    // The last unit is left out, since its group may hold fewer frames.
    if (!last && int64_t(u.pci.vobuEnd) - int64_t(u.pci.vobuStart) != groupTicks)
      unit << "lasts " << u.pci.vobuEnd - u.pci.vobuStart << " ticks; ";
    // Every unit repeats the times of the whole object, from the first unit's start to the last
    // one's end.
    if (u.dsi.vobVideoStart != units.front().pci.vobuStart || u.dsi.vobVideoEnd != units.back().pci.vobuEnd)
      unit << "the object's times; ";
    if (!unit.str().empty()) why << "unit " << i << " at sector " << u.sector << ": " << unit.str();
  }
  return why.str();
}

}  // namespace journey
