// A GDI DIB section bundled with its own memory DC, for code that draws with
// GDI into pixels it also addresses directly. A zeroed record is empty.
#pragma once

#include <windows.h>

struct tQZDIBSECTION {
  struct {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[256];
  } info;
  HBITMAP bitmap;
  HDC dc;
  void* pixels;
};

// Fills a record with a memory DC, the header and a section of the size and
// type; E_OUTOFMEMORY when a DC or the section cannot be made. A failure
// leaves the record empty.
HRESULT DibSection_Create(tQZDIBSECTION* section, int width, int height, int pixelType);
// Deletes the bitmap and the DC and empties the record; an empty record is fine.
void DibSection_Destroy(tQZDIBSECTION* section);
inline const BITMAPINFOHEADER* DibSection_Header(const tQZDIBSECTION* s) { return &s->info.bmiHeader; }
