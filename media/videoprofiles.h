// Video media profiles: how video of one kind (format class, frame size,
// frame rate, bit depth) is to be interpreted (field order, pixel aspect,
// alpha type, gamma). Profiles live in the section "Video Media Profiles" of
// a machine-wide INI file; the profiles of an update file beside it are
// merged in on first use. Every operation reads the files afresh.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/dib/qzvideoextension.h"
#include "kernel/vocabulary/results.h"

constexpr int kVideoProfileNameChars = 260;

struct VideoMediaProfile {
  GUID formatClass;  // GUID_NULL matches any
  wchar_t name[kVideoProfileNameChars];  // empty matches any
  int32_t width;     // 0 with height 0 matches any; else 8 to 8192
  int32_t height;
  double frameRate;  // 0 matches any; else 0.05 to 120
  int32_t bitDepth;  // 0 matches any; else up to 32
  int32_t fieldOrder;   // -1 undefined, 0 progressive, 1 upper first, 2 lower first, 3 one field, 4 one field doubled
  double pixelAspect;   // 0.25 to 4
  int32_t alphaType;    // -1 undefined, 0 none, 1 straight, 2 premultiplied, 3 premultiplied dirty
  double gamma;         // 0 to 4; 0 none
};

enum : UINT {
  IDS_VIDEO_PROFILE_SAVE_FAILED = 1814,
};

enum : int {
  VIDEO_PROFILES_MAIN = 0,
  VIDEO_PROFILES_UPDATE = 1,
};

// The path of the main (0) or update (1) file. The first call builds both
// and merges the update file's profiles into the main file.
const wchar_t* VideoProfiles_GetFilePath(int which);
// Profiles are kept in this folder (with its trailing separator) from now on;
// the next use builds the paths and merges again. Null returns to the
// machine-wide folder.
void VideoProfiles_SetFolder(const wchar_t* folder);
int VideoProfiles_Count();
// Parses a Key line and/or an Attributes line into the profile (either may
// be null): E_FAIL for a malformed or out-of-range field.
HRESULT VideoProfile_Parse(const wchar_t* keyLine, const wchar_t* attributesLine, VideoMediaProfile* profile);
HRESULT VideoProfile_Read(int n, VideoMediaProfile* profile);
// S_OK with the index of the matching profile (the highest), S_FALSE when none.
HRESULT VideoProfile_FindMatch(const VideoMediaProfile* query, int* n);
// Files the profile (nothing when an entry already holds the same values):
// `n`, when given, takes the entry's number.
HRESULT VideoProfile_Save(const VideoMediaProfile* profile, int* n);
// Corrects the format companion with the matching profile: S_OK applied,
// S_FALSE none matched, or the read failure.
HRESULT VideoProfile_ApplyToFormat(tQZVIDEOEXTENSION* extension, const GUID* formatClass, const wchar_t* name,
                                   int32_t width, int32_t height, double frameRate, int32_t bitDepth);

// The companion's fields the profiles set: the alpha type is its second
// word (-1 when not set), the 16 bytes of alpha data lie at the start of its
// reserved block, the gamma is its third real.
inline int32_t VideoExtension_AlphaType(const tQZVIDEOEXTENSION* e) { return e->reserved1; }
inline double VideoExtension_Gamma(const tQZVIDEOEXTENSION* e) { return e->reserved3; }
