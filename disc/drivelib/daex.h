// The drive library's CD extraction: the block the program fills and takes
// back (the drive to read from and the values the dialog remembers), the
// dialog that shows the disc in the chosen drive and lets the user pick its
// tracks, the rip items made of the picked tracks, their tag items and
// automatic names, the item a CD track file (".cda") names, and the rip of
// an item into a WAV file of the track's 16-bit stereo 44.1 kHz samples.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "disc/drivelib/cdtoc.h"

constexpr uint32_t kDaexOptionsBase = 0x09;
constexpr uint32_t kDaexOptionNoTestSubmit = 0x20;
// A rip item's flag: the track's index points become regions of the file.
constexpr uint32_t kDaexItemWriteRegions = 0x2;
constexpr uint32_t kDaexHelpContext = 99071;
constexpr uint32_t kDaexFastestSpeed = 65535;

// Four-character codes of the tag items.
constexpr uint32_t QzFourCC(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}
constexpr uint32_t kTagArtist = QzFourCC('I', 'A', 'R', 'T');
constexpr uint32_t kTagSource = QzFourCC('I', 'S', 'R', 'C');
constexpr uint32_t kTagTitle = QzFourCC('I', 'N', 'A', 'M');
constexpr uint32_t kTagTrack = QzFourCC('T', 'R', 'C', 'K');

struct QzDaexParams {
  uint32_t options = kDaexOptionsBase;
  std::wstring drive;          // in and out: the folder of the drive to read from (empty: the first)
  uint32_t speed = kDaexFastestSpeed;
  uint32_t readMode = 3;
  uint32_t value10506 = 0;
  uint32_t value10507 = 0;
  uint32_t kept[2] = {};       // values the program keeps for its run
  uint32_t helpContext = kDaexHelpContext;
  // Filled by the dialog: the disc in the chosen drive and the picked tracks.
  CdToc toc;
  std::vector<int> chosenTracks;
};

struct QzDaexItem {
  uint32_t flags = 0;
  uint32_t readMode = 0;
  std::vector<std::pair<uint32_t, std::wstring>> summary;  // tag items
  uint32_t discId = 0;
  std::wstring drive;  // the folder of the drive that holds the disc
  int track = 0;
  int64_t startSector = 0;
  int64_t sectors = 0;
  std::vector<int64_t> indexSectors;  // from the disc's first sector
  std::wstring title;                 // the disc's own text of the track
};

// The dialog: S_OK when the user chose tracks and pressed Extract,
// 0x8004E00C when he closed it.
HRESULT QzDAEX_Dialog(HWND owner, QzDaexParams* params);
void QzDAEX_ReleaseParams(QzDaexParams* params);
// One item a picked track, in the disc's order.
HRESULT QzDAEX_MakeRipList(const QzDaexParams& params, std::vector<QzDaexItem>* list);
// Sets (or with an empty text removes) a tag item.
HRESULT QzDAEX_SetSumyItem(QzDaexItem* item, uint32_t code, const wchar_t* text);
const wchar_t* QzDAEX_GetSumyItem(const QzDaexItem* item, uint32_t code);
// A name in the folder for the item's file that no file has yet: its title
// ("NN Title"), else "Track NN", with the extension (at most `extChars`).
HRESULT QzDAEX_AutoName(wchar_t* out, int size, const QzDaexItem* item, const wchar_t* folder, const wchar_t* ext,
                        int extChars);
// The item of the track a CD track file names, on the drive whose disc it
// belongs to: kDiscE_NoMedium when no drive holds that disc.
HRESULT QzDAEX_InitItemFromCDAFile(QzDaexItem* item, const wchar_t* path);
// Reads the item's sectors into a WAV file at the path, with the tag items
// as its INFO list (and its index points as regions when the item asks for
// them). The file is written under a temporary name and takes the path
// only when whole.
HRESULT QzDAEX_RipItemToWav(HWND owner, const QzDaexItem* item, const wchar_t* path);
