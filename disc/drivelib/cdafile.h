// The CD track files a drive's root shows for an audio CD ("Track01.cda"):
// 44 bytes of RIFF "CDDA" with one "fmt " chunk: version 1, the track
// number, the disc's identifier, the track's first sector and length in
// sectors, then the same start (with the lead-in's 150 sectors) and length
// as frame, second, minute. An image recorder's folder holds one a track of
// its written disc.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "disc/drivelib/cdtoc.h"

constexpr size_t kCdaFileBytes = 44;

struct CdaTrackFile {
  uint16_t track = 1;
  uint32_t discId = 0;
  uint32_t startSector = 0;
  uint32_t sectors = 0;
};

// QZ_E_DISC_BADIMAGE for bytes that are no CD track file.
HRESULT CdaFile_Parse(const uint8_t* data, size_t size, CdaTrackFile* out);
std::vector<uint8_t> CdaFile_Bytes(const CdaTrackFile& track);
HRESULT CdaFile_Read(const wchar_t* path, CdaTrackFile* out);
// Whether the path ends in ".cda" (any case).
bool CdaFile_IsTrackPath(const wchar_t* path);
// "TrackNN.cda" for each track of the disc, in the folder; earlier track
// files there are removed first.
HRESULT CdaFile_WriteDiscFiles(const std::wstring& folder, const CdToc& toc);
void CdaFile_RemoveDiscFiles(const std::wstring& folder);
