// Result codes of disc output and its drive library, beside the program-wide
// ones of results.h.
#pragma once

#include "kernel/vocabulary/results.h"

constexpr HRESULT QZ_E_CDNOTALIGNED = QzFail(0x109);        // a CD track entry off a sector boundary
constexpr HRESULT QZ_E_DISC_CAPACITYUNKNOWN = QzFail(0xC1);  // the drive cannot say how much its disc holds
constexpr HRESULT QZ_E_DISC_NOMEDIUM = QzFail(0xC9);        // no usable medium in the drive
constexpr HRESULT QZ_E_DISC_MEDIUMUNUSABLE = QzFail(0xCA);  // a disc is there but cannot be used
constexpr HRESULT QZ_E_DISC_NOTREDBOOK = QzFail(0xCB);      // a strict verification refused the layout
constexpr HRESULT QZ_E_DISC_NOTESTWRITE = QzFail(0xCC);     // a test write asked of a drive that cannot simulate
constexpr HRESULT QZ_E_DISC_BADIMAGE = QzFail(0x08);        // a disc image or track file that does not read
constexpr HRESULT QZ_E_DISC_NOTTRACKFILE = QzFail(0x16);    // a path that names no CD track file (".cda")
constexpr HRESULT QZ_E_DISC_FILEDIALOG = QzFail(0x0D);      // the file dialog failed
constexpr HRESULT QZ_E_DISC_NAMETOOLONG = QzFail(0xCD);     // a name on a data disc longer than its file system holds
constexpr HRESULT QZ_E_DISC_TOODEEP = QzFail(0xCE);         // folders nested deeper than a data disc allows
constexpr HRESULT QZ_E_DISC_FILETOOLARGE = QzFail(0xCF);    // a file too large for one extent of a data disc
constexpr HRESULT QZ_E_DISC_NOTBLANK = QzFail(0xD1);        // a used rewritable disc the burn was not to erase
