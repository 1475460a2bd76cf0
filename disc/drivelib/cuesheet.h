// The cue sheet of an audio-CD image: one BINARY file of 2,352-byte sectors
// (16-bit little-endian stereo at 44.1 kHz) and its tracks, each with its
// pregap (INDEX 00), start (INDEX 01) and further index points, flags, ISRC
// and title, times as minutes:seconds:frames from the file's start.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

struct CueTrack {
  int number = 1;
  int64_t pregapSector = -1;  // INDEX 00, -1 for none
  int64_t startSector = 0;    // INDEX 01
  std::vector<int64_t> indexSectors;  // INDEX 02, 03, ...
  bool copyPermitted = false;
  bool preEmphasis = false;
  std::wstring isrc;
  std::wstring title;
};

// "mm:ss:ff" of a sector count.
std::string CueSheet_Msf(int64_t sector);
std::string CueSheet_Text(const std::wstring& binName, const std::wstring& catalog, const std::vector<CueTrack>& tracks);

// Reads a cue sheet of one BINARY file back into its tracks (what
// CueSheet_Text writes; REM, PERFORMER and other lines are passed over).
// QZ_E_BADFORMAT for a sheet without tracks, a track without INDEX 01, a
// time that is no "mm:ss:ff", numbers out of order or a second FILE.
HRESULT CueSheet_Parse(const std::string& text, std::vector<CueTrack>* tracks);
