// The checks of the disc in a recorder before a burn: whether it is there,
// and whether what is about to be burned fits on it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

enum : UINT {
  IDS_DISC_INSERT_WRITABLE = 18395,
  // The text is the disc's own; the program's table uses the number the
  // drive library gives it (17602) for the media bins' Rename.
  IDS_DISC_TOO_LARGE_FOR_CD = 18396,
};

// A CD's sectors of 2,048 data bytes, and of 2,324 in a Video CD's
// Mode 2 Form 2 tracks.
constexpr uint32_t kCdDataSectorBytes = 2048;
constexpr uint32_t kVideoCdSectorBytes = 2324;

// The disc in the recorder's folder as the drive library describes it: its
// free sectors. QZ_E_DISC_NOMEDIUM without a disc, QZ_E_DISC_CAPACITYUNKNOWN
// when the drive cannot say (free sectors 0), QZ_E_DISC_MEDIUMUNUSABLE for a
// used write-once disc. A used rewritable disc counts as blank: the burn
// erases it first.
HRESULT DiscMedia_GetFreeSectors(const std::wstring& folder, uint32_t* freeSectors);

// Whether `estimatedBytes` (negative: no estimate) fit on the disc in the
// recorder's folder (empty: no recorder given, nothing to check), counting
// its sectors as a Video CD's when `videoCd`. Without a disc the user is
// asked to insert one (OK and Cancel) until there is one; Cancel gives
// QZ_E_DISC_NOMEDIUM. A size that does not fit, or of 4 GiB or more, is
// refused with a box and E_ABORT. A drive that cannot say how much its disc
// holds takes it for one of 359,998 sectors.
HRESULT DiscMedia_CheckCdCapacity(HWND owner, const std::wstring& folder, bool videoCd, int64_t estimatedBytes);
