/*
 * Turns a cue sheet's tracks and the disc's length into a table of contents, derives the disc's
 * identifier from it and finds tracks by number.
 */
#include "disc/drivelib/cdtoc.h"

#include "kernel/vocabulary/discresults.h"

namespace {

constexpr int64_t kSectorsPerSecond = 75;

uint32_t DigitSum(int64_t value) {
  uint32_t sum = 0;
  for (; value > 0; value /= 10) sum += static_cast<uint32_t>(value % 10);
  return sum;
}

}  // namespace

HRESULT CdToc_FromCue(const std::vector<CueTrack>& cue, int64_t discSectors, CdToc* toc) {
  if (!toc) return E_POINTER;
  *toc = CdToc{};
  if (cue.empty()) return QZ_E_DISC_BADIMAGE;
  for (size_t i = 0; i < cue.size(); ++i) {
    int64_t end = discSectors;
    // A track ends where the next one's pregap begins: with INDEX 00 at 14,850 and INDEX 01 at
    // 15,000, a track from 0 has 14,850 sectors.
    if (i + 1 < cue.size()) end = cue[i + 1].pregapSector >= 0 ? cue[i + 1].pregapSector : cue[i + 1].startSector;
    if (cue[i].startSector >= end) return QZ_E_DISC_BADIMAGE;
    CdTocTrack t;
    t.number = cue[i].number;
    t.startSector = cue[i].startSector;
    t.sectors = end - cue[i].startSector;
    for (int64_t s : cue[i].indexSectors)
      if (s < end) t.indexSectors.push_back(s);
    t.title = cue[i].title;
    toc->tracks.push_back(t);
  }
  toc->leadOutSector = discSectors;
  // Must follow the tracks and the lead-out, which it is computed from.
  toc->discId = CdToc_DiscId(*toc);
  return S_OK;
}

uint32_t CdToc_DiscId(const CdToc& toc) {
  if (toc.tracks.empty()) return 0;
  uint32_t sum = 0;
  for (const CdTocTrack& t : toc.tracks) sum += DigitSum((t.startSector + kCdLeadInSectors) / kSectorsPerSecond);
  const int64_t length = (toc.leadOutSector + kCdLeadInSectors) / kSectorsPerSecond -
                         (toc.tracks.front().startSector + kCdLeadInSectors) / kSectorsPerSecond;
  // Starts 0 and 15,000 with lead-out 30,000 are seconds 2, 202 and 402: digit sum 2 + 4 = 6,
  // length 400, two tracks, giving 0x06019002.
  return (sum % 255) << 24 | static_cast<uint32_t>(length & 0xFFFF) << 8 | static_cast<uint32_t>(toc.tracks.size() & 0xFF);
}

const CdTocTrack* CdToc_Track(const CdToc& toc, int number) {
  for (const CdTocTrack& t : toc.tracks)
    if (t.number == number) return &t;
  return nullptr;
}
