// The drive library's image recorders: a simulated drive whose disc is a
// folder. The folder's state file says which disc is "inserted" (none, a
// CD-R, a CD-RW), whether it is blank, its capacity and an injected write
// failure; a burn writes the disc's image into the folder (disc.bin and
// disc.cue and the cdrdao disc.toc for an audio CD, disc.iso for a data CD) and marks the disc written. The recorders are
// the folders named in TAVRO_IMAGE_RECORDER (separated by ';'), else one
// "Image Recorder" folder in the user's local application data.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/vocabulary/discresults.h"

constexpr HRESULT kDiscE_NoMedium = QZ_E_DISC_NOMEDIUM;
constexpr HRESULT kDiscE_MediumUnusable = QZ_E_DISC_MEDIUMUNUSABLE;
constexpr HRESULT kDiscE_WriteFailed = QZ_E_WRITEFAILED;
constexpr HRESULT kDiscE_NotRedBook = QZ_E_DISC_NOTREDBOOK;
constexpr HRESULT kDiscE_NoTestWrite = QZ_E_DISC_NOTESTWRITE;
// An 80-minute CD-R.
constexpr int64_t kImageRecorderDefaultSectors = 359999;
// A drive that cannot report its disc's capacity ("sectors=unknown"): the
// burn takes the disc for one of this many sectors.
constexpr int64_t kImageRecorderUnknownSectors = -1;
constexpr int64_t kCapacityWhenUnknownSectors = 359998;
constexpr const wchar_t* kImageRecorderStateFile = L"drive.state";
constexpr const wchar_t* kImageRecorderBin = L"disc.bin";
constexpr const wchar_t* kImageRecorderCue = L"disc.cue";
constexpr const wchar_t* kImageRecorderToc = L"disc.toc";
// A data disc's ISO 9660 image.
constexpr const wchar_t* kImageRecorderIso = L"disc.iso";

enum class ImageDisc { kNone, kCdR, kCdRw };

// The state file, one "key=value" a line: media=none|cd-r|cd-rw, blank=1|0,
// sectors=N or unknown, fail-at=P (a write fails when P percent are written, 0 never),
// test-write=1|0 (whether the drive can simulate a write).
struct ImageRecorderState {
  ImageDisc disc = ImageDisc::kCdR;
  bool blank = true;
  int64_t sectors = kImageRecorderDefaultSectors;
  int failAtPercent = 0;
  bool canTestWrite = true;
};

struct ImageRecorder {
  std::wstring folder;  // without a trailing separator
  std::wstring name;    // shown in the recorder lists
};

std::vector<ImageRecorder> ImageRecorder_List();
// The folder's state; a folder without a state file holds a blank CD-R.
ImageRecorderState ImageRecorder_ReadState(const std::wstring& folder);
HRESULT ImageRecorder_WriteState(const std::wstring& folder, const ImageRecorderState& state);
// A file of the disc's image in the folder.
std::wstring ImageRecorder_DiscFile(const std::wstring& folder, const wchar_t* name);
// Whether a disc of `sectors` fits: a blank disc is needed, then the capacity.
HRESULT ImageRecorder_CheckDisc(const ImageRecorderState& state, int64_t sectors);

// Reading the disc in an image recorder, as a reader drive does.
struct CdToc;
// The written disc's table of contents, from its cue sheet and the image's
// size: kDiscE_NoMedium without a disc or with a blank one,
// QZ_E_DISC_BADIMAGE when the image does not read.
HRESULT ImageRecorder_ReadToc(const std::wstring& folder, CdToc* toc);
// `count` sectors of audio from `firstSector` of the disc's image into
// `buffer` (count x 2,352 bytes).
HRESULT ImageRecorder_ReadSectors(const std::wstring& folder, int64_t firstSector, int64_t count, uint8_t* buffer);
