// The cdrdao table of contents of an audio-CD image, written beside the cue
// sheet: each track's part of the image file (from its pregap on), its
// pregap (START), index points (relative to the track's start), copy and
// pre-emphasis flags, ISRC and, when a track has a title, the CD-TEXT titles
// (printable ASCII; the disc's own title empty). The image's samples are little-endian, as the
// cue sheet's BINARY file says; cdrdao reads raw files big-endian unless it
// is told --swap, which the file's first lines say.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "disc/drivelib/cuesheet.h"

std::string TocFile_Text(const std::wstring& binName, const std::wstring& catalog, const std::vector<CueTrack>& tracks,
                         int64_t discSectors);
