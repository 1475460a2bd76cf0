// Image lists: a strip or grid of equally sized 32-bit cells, loaded from a
// "TGAFILE" resource of the current language or from any DIB, drawing one cell
// with an opacity into a DIB section or onto a device context.
#pragma once

#include <windows.h>

#include "ui/images/dibsection.h"

struct tQZIMAGELIST {
  int cellWidth, cellHeight;
  int rows, columns;
  tQZDIBSECTION cell;        // one cell, reused by QzImageList_BltToDC
  BITMAPINFOHEADER* image;   // packed 32-bit DIB
};

// The list of the resource's picture; E_INVALIDARG for a missing resource, one
// that is not an uncompressed left-to-right 32-bit TGA, or a cell size that is
// not positive. *list stays null on any failure.
HRESULT QzImageList_CreateFromTGA(tQZIMAGELIST** list, UINT resourceId, int cellWidth, int cellHeight);
// The same from a module's resource (the language's module in the form above).
HRESULT QzImageList_CreateFromModuleTGA(tQZIMAGELIST** list, HMODULE module, UINT resourceId, int cellWidth,
                                        int cellHeight);
// The same from the bytes of a TGA file (a resource's locked memory).
HRESULT QzImageList_CreateFromTgaBytes(tQZIMAGELIST** list, const BYTE* tga, DWORD size, int cellWidth,
                                       int cellHeight);
// The list of a copy of the image.
HRESULT QzImageList_Create(tQZIMAGELIST** list, const BITMAPINFOHEADER* header, const void* pixels, int cellWidth,
                           int cellHeight);
void QzImageList_Destroy(tQZIMAGELIST* list);
// Not built: colouring a list's cells.
HRESULT QzImageList_Colorize(tQZIMAGELIST* list, COLORREF colour);
// Composites cell (column, row) at (x, y) of the section; rect is not used.
HRESULT QzImageList_BltToDibSection(tQZIMAGELIST* list, int column, int row, tQZDIBSECTION* section, int x, int y,
                                    const RECT* rect, float opacity);
// Composites the cell over what the DC holds at (x, y); rect is not used.
HRESULT QzImageList_BltToDC(tQZIMAGELIST* list, int column, int row, HDC dc, int x, int y, const RECT* rect,
                            float opacity);
