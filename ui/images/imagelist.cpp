/*
 * Builds lists of equal-sized cells and draws one cell at a time with an opacity. Each creation
 * path checks its input and copies the picture into a 32-bit DIB, then Finish adds the grid counts
 * and a one-cell DIB section. The TGA forms chain into one another, from resource ID to module
 * resource to raw bytes. Drawing to a DC goes through the shared cell section: the background is
 * fetched, the cell composited over it and the result copied back, so two such draws from one list
 * must not overlap in time.
 */
#include "ui/images/imagelist.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "framework/application.h"
#include "kernel/dib/qzdibops.h"
#include "kernel/dib/qzpixeltype.h"
#include "ui/wnd.h"

namespace {

constexpr wchar_t kTgaType[] = L"TGAFILE";
constexpr DWORD kTgaHeaderBytes = 18;
// The header plus one byte; the exact size is checked once width and height are known.
constexpr DWORD kTgaMinimumBytes = 19;
constexpr BYTE kTgaTrueColour = 2;
constexpr BYTE kTgaDepth = 32;
// Bits of the descriptor, byte 17 of the header. Right-to-left pictures are refused; top-first
// ones are read with a negative stride.
constexpr BYTE kTgaRightToLeft = 0x10;
constexpr BYTE kTgaTopFirst = 0x20;
constexpr BYTE kTgaHasColourMap = 1;  // byte 1: a map follows the image ID (a true-colour picture does not use it)
constexpr DWORD kCopyFlags = 3;
constexpr int kCompositeMode = 3;
constexpr DWORD kParamsSize = 16, kParamsVersion = 4;

// Passed as a BITMAPINFO, which by itself declares just one colour; the array reserves room for
// 256.
struct ListBitmapInfo {
  BITMAPINFOHEADER header;
  RGBQUAD colours[256];
};

// Reads a little-endian value byte by byte, so p needs no alignment: bytes 0x2C 0x01 give 0x012C,
// 300.
uint16_t Word(const BYTE* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Falls back to the toolkit's own instance when there is no application, no language or no module
// for the language.
HMODULE LanguageModule() {
  HMODULE module = nullptr;
  if (g_pQzApp && g_pQzApp->Language()) module = QzLang_GetModule(g_pQzApp->Language());
  return module ? module : Toolkit_Instance();
}

// The list around an image already copied; takes the image on success only.
HRESULT Finish(tQZIMAGELIST** out, BITMAPINFOHEADER* image, int cellWidth, int cellHeight) {
  auto* list = static_cast<tQZIMAGELIST*>(std::calloc(1, sizeof(tQZIMAGELIST)));
  if (!list) return E_OUTOFMEMORY;
  list->cellWidth = cellWidth;
  list->cellHeight = cellHeight;
  // The sign of biHeight just tells the row order, hence abs. Division drops a partial cell at the
  // edge: a 100-pixel-wide image with 16-pixel cells has 6 columns.
  list->rows = std::abs(image->biHeight) / cellHeight;
  list->columns = image->biWidth / cellWidth;
  const HRESULT hr = DibSection_Create(&list->cell, cellWidth, cellHeight, QZPIXEL_BGRA32);
  if (FAILED(hr)) {
    std::free(list);
    return hr;
  }
  list->image = image;
  *out = list;
  return S_OK;
}

// The copy is allocated with a positive height whatever the sign in the source header. If copying
// fails, the new DIB is freed and *image is null again.
HRESULT CopyImage(const BITMAPINFOHEADER* header, const void* pixels, int stride, BITMAPINFOHEADER** image) {
  const int width = header->biWidth, height = std::abs(header->biHeight);
  HRESULT hr = QzDibAlloc(QZPIXEL_BGRA32, width, height, nullptr, 0, image);
  if (FAILED(hr)) return hr;
  hr = QzDibCopy(*image, nullptr, nullptr, 0, header, pixels, nullptr, stride, kCopyFlags, 0, 0);
  if (FAILED(hr)) {
    QzDibFree(*image, 0);
    *image = nullptr;
  }
  return hr;
}

}  // namespace

HRESULT QzImageList_CreateFromModuleTGA(tQZIMAGELIST** list, HMODULE module, UINT resourceId, int cellWidth,
                                        int cellHeight) {
  if (!list) return E_POINTER;
  *list = nullptr;
  if (cellWidth <= 0 || cellHeight <= 0) return E_INVALIDARG;
  // Integer resource IDs are 16 bits wide, so higher bits are masked off.
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(resourceId & 0xFFFF), kTgaType);
  if (!found) return E_INVALIDARG;
  const DWORD size = SizeofResource(module, found);
  HGLOBAL loaded = LoadResource(module, found);
  // Resource memory belongs to the module and needs no release; the pixels are copied out before
  // the list is returned.
  const auto* tga = static_cast<const BYTE*>(loaded ? LockResource(loaded) : nullptr);
  if (!tga) return E_INVALIDARG;
  return QzImageList_CreateFromTgaBytes(list, tga, size, cellWidth, cellHeight);
}

HRESULT QzImageList_CreateFromTgaBytes(tQZIMAGELIST** list, const BYTE* tga, DWORD size, int cellWidth,
                                       int cellHeight) {
  if (!list) return E_POINTER;
  *list = nullptr;
  if (!tga || cellWidth <= 0 || cellHeight <= 0 || size < kTgaMinimumBytes) return E_INVALIDARG;
  // A run-length-coded picture has another type in byte 2 and is refused here.
  if (tga[1] > kTgaHasColourMap || tga[2] != kTgaTrueColour || tga[16] != kTgaDepth || (tga[17] & kTgaRightToLeft))
    return E_INVALIDARG;
  const int width = Word(tga + 12), height = Word(tga + 14);
  if (width <= 0 || height <= 0) return E_INVALIDARG;
  // At most 65535 * 4 = 262140. The total over the rows can pass 32 bits, so the size check below
  // widens it first.
  const DWORD rowBytes = static_cast<DWORD>(width) * 4;
  // The pixels follow the image ID (byte 0 its length) and the colour map
  // (entries at bytes 5-6, bits an entry at byte 7).
  const uint64_t mapBytes = tga[1] == kTgaHasColourMap ? uint64_t(Word(tga + 5)) * ((tga[7] + 7u) / 8u) : 0;
  // With a 10-byte image ID and a map of 256 entries of 24 bits, the pixels begin at 18 + 10 + 256
  // * 3 = 796.
  const uint64_t pixelsAt = kTgaHeaderBytes + tga[0] + mapBytes;
  // A header that promises more pixels than the resource holds is damaged.
  if (pixelsAt + static_cast<uint64_t>(rowBytes) * height > size) return E_INVALIDARG;
  ListBitmapInfo info{};
  HRESULT hr = QzVideo_InitBitmapInfo(reinterpret_cast<BITMAPINFO*>(&info), QZPIXEL_BGRA32, width, height, nullptr, 0);
  if (FAILED(hr)) return hr;
  // Bottom-up memory: a picture stored top row first is read from its last row back.
  const BYTE* first = tga + pixelsAt;
  int stride = static_cast<int>(rowBytes);
  if (tga[17] & kTgaTopFirst) {
    // For 3 rows of 8 bytes, reading starts at offset 16 and steps by -8, so the bottom row comes
    // first.
    first += static_cast<size_t>(rowBytes) * (height - 1);
    stride = -stride;
  }
  BITMAPINFOHEADER* image = nullptr;
  hr = CopyImage(&info.header, first, stride, &image);
  if (FAILED(hr)) return hr;
  hr = Finish(list, image, cellWidth, cellHeight);
  if (FAILED(hr)) QzDibFree(image, 0);
  return hr;
}

HRESULT QzImageList_CreateFromTGA(tQZIMAGELIST** list, UINT resourceId, int cellWidth, int cellHeight) {
  return QzImageList_CreateFromModuleTGA(list, LanguageModule(), resourceId, cellWidth, cellHeight);
}

HRESULT QzImageList_Create(tQZIMAGELIST** list, const BITMAPINFOHEADER* header, const void* pixels, int cellWidth,
                           int cellHeight) {
  if (!list) return E_POINTER;
  *list = nullptr;
  if (!header || cellWidth <= 0 || cellHeight <= 0) return E_INVALIDARG;
  BITMAPINFOHEADER* image = nullptr;
  HRESULT hr = CopyImage(header, pixels, 0, &image);
  if (FAILED(hr)) return hr;
  hr = Finish(list, image, cellWidth, cellHeight);
  if (FAILED(hr)) QzDibFree(image, 0);
  return hr;
}

void QzImageList_Destroy(tQZIMAGELIST* list) {
  if (!list) return;
  QzDibFree(list->image, 0);
  DibSection_Destroy(&list->cell);
  std::free(list);
}

HRESULT QzImageList_Colorize(tQZIMAGELIST*, COLORREF) { return E_NOTIMPL; }

HRESULT QzImageList_BltToDibSection(tQZIMAGELIST* list, int column, int row, tQZDIBSECTION* section, int x, int y,
                                    const RECT*, float opacity) {
  if (!list || !section || !section->bitmap) return E_INVALIDARG;
  // With 16 by 16 cells, column 2 and row 0 give the source rectangle (32, 0, 48, 16).
  const RECT source{column * list->cellWidth, row * list->cellHeight, (column + 1) * list->cellWidth,
                    (row + 1) * list->cellHeight};
  const RECT target{x, y, x + list->cellWidth, y + list->cellHeight};
  QZCOMPOSITEPARAMS params{kParamsSize, kParamsVersion, opacity, 0};
  HGDIOBJ old = SelectObject(section->dc, section->bitmap);
  // GDI may still hold batched drawing for the section; it must be finished before the pixels are
  // changed directly in memory.
  GdiFlush();
  const HRESULT hr = QzDibComposite(&section->info.bmiHeader, section->pixels, &target, 0, list->image, nullptr,
                                    &source, 0, &params, kCompositeMode);
  SelectObject(section->dc, old);
  return hr;
}

HRESULT QzImageList_BltToDC(tQZIMAGELIST* list, int column, int row, HDC dc, int x, int y, const RECT*,
                            float opacity) {
  if (!list || !dc) return E_INVALIDARG;
  tQZDIBSECTION& cell = list->cell;
  HGDIOBJ old = SelectObject(cell.dc, cell.bitmap);
  // Fetches the background so that the cell has something to blend with.
  BitBlt(cell.dc, 0, 0, list->cellWidth, list->cellHeight, dc, x, y, SRCCOPY);
  // The bitmap is released here because the composite call below selects it into the same DC
  // itself; it is selected again for the copy back.
  SelectObject(cell.dc, old);
  const HRESULT hr = QzImageList_BltToDibSection(list, column, row, &cell, 0, 0, nullptr, opacity);
  old = SelectObject(cell.dc, cell.bitmap);
  BitBlt(dc, x, y, list->cellWidth, list->cellHeight, cell.dc, 0, 0, SRCCOPY);
  SelectObject(cell.dc, old);
  return hr;
}
