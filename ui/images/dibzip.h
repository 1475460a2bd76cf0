// Loading one image of a skin archive.
#pragma once

#include <windows.h>

#include "ui/images/dib.h"
#include "ui/images/ziparchive.h"

// The archive's entry is empty.
constexpr HRESULT QZDIB_E_EMPTYENTRY = static_cast<HRESULT>(0x800A0026);

// Decodes the entry of the archive into *image: E_POINTER without an image,
// the archive's error when the entry cannot be extracted, QZDIB_E_EMPTYENTRY
// for an empty entry (the image unchanged), else the decoder's result.
HRESULT QzDib_LoadFromZip(const CQzZipArchive* archive, CQzPtr<CQzDib>* image, const wchar_t* name);
