// The table of contents of an audio CD as a reader drive sees it: each
// track's first sector (its INDEX 01), its length up to the next track's
// pregap (or the lead-out), its further index points and title; the disc's
// identifier is the one CD databases key discs by (from the track starts and
// the lead-out, counted with the lead-in's 150 sectors).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "disc/drivelib/cuesheet.h"

// Sectors before a disc's first addressable sector (two seconds of lead-in).
constexpr int64_t kCdLeadInSectors = 150;

struct CdTocTrack {
  int number = 1;
  int64_t startSector = 0;  // from the disc's first sector
  int64_t sectors = 0;
  std::vector<int64_t> indexSectors;  // INDEX 02 on, from the disc's first sector
  std::wstring title;
};

struct CdToc {
  std::vector<CdTocTrack> tracks;
  int64_t leadOutSector = 0;
  uint32_t discId = 0;
};

// The contents of a disc of `discSectors` laid out as the cue sheet's tracks.
// QZ_E_DISC_BADIMAGE when a track starts beyond the disc's end.
HRESULT CdToc_FromCue(const std::vector<CueTrack>& cue, int64_t discSectors, CdToc* toc);
uint32_t CdToc_DiscId(const CdToc& toc);
// The track of the number, or null.
const CdTocTrack* CdToc_Track(const CdToc& toc, int number);
