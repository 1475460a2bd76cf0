/*
 * Maps pixel types to bit depths and bitmap headers, and lays out, allocates and frees packed
 * DIBs: header, then masks or colour table, then pixels. QzDibInfo checks the arguments and
 * computes the sizes; QzVideo_InitBitmapInfo and QzDibAlloc both start with it and then let
 * WriteExtra fill the part behind the header. QzDib_PackedBits finds the pixels again from the
 * header alone, so its offsets must agree with that layout.
 */
#include "kernel/dib/qzpixeltype.h"

#include <cstring>

namespace {

constexpr DWORD kMaskBytes = 3 * sizeof(DWORD);
constexpr int kMaxColours = 256;
constexpr uint64_t kMaxBlock = 0x7FFFFFFFull;

struct TypeRow {
  int type;
  int bits;
};

constexpr TypeRow kTypes[] = {
    {QZPIXEL_MONO1, 1},     {QZPIXEL_GRAY2, 2},      {QZPIXEL_GRAY4, 4},     {QZPIXEL_GRAY8, 8},
    {QZPIXEL_GRAY16, 16},   {QZPIXEL_GRAYFLOAT, 32}, {QZPIXEL_INDEXED4, 4},  {QZPIXEL_INDEXED8, 8},
    {QZPIXEL_BGR555, 16},   {QZPIXEL_BGR565, 16},    {QZPIXEL_BGR24, 24},    {QZPIXEL_BGRA32, 32},
    {QZPIXEL_BGRA32_MASKS, 32}, {QZPIXEL_BGR101010, 32}, {QZPIXEL_RGBA64, 64}, {QZPIXEL_RGBAFLOAT, 128},
};

// Gray types of up to 8 bits count too: their pixels are indices, and a gray table gives them
// their shades.
bool IsPalettised(int type) {
  return type == QZPIXEL_MONO1 || type == QZPIXEL_GRAY2 || type == QZPIXEL_GRAY4 || type == QZPIXEL_GRAY8 ||
         type == QZPIXEL_INDEXED4 || type == QZPIXEL_INDEXED8;
}

// For these types three DWORD masks stand behind the header in place of a colour table.
bool HasMasks(int type) { return type == QZPIXEL_BGRA32_MASKS || type == QZPIXEL_BGR565; }

// Spreads the entries evenly from black to white: 4 entries give 0, 85, 170 and 255. A single
// entry is black, which avoids dividing by zero.
void FillGrayTable(RGBQUAD* table, int count) {
  for (int i = 0; i < count; ++i) {
    const BYTE v = static_cast<BYTE>(count > 1 ? i * 255 / (count - 1) : 0);
    table[i] = RGBQUAD{v, v, v, 0};
  }
}

}  // namespace

int QzPixelType_Bits(int pixelType) {
  for (const TypeRow& row : kTypes)
    if (row.type == pixelType) return row.bits;
  return 0;
}

// The header holds only depth and compression, so types that share both come back as one: a
// QZPIXEL_GRAY8 header reads as QZPIXEL_INDEXED8. Callers that need the difference must keep the
// type themselves.
int QzGetPixelType(const BITMAPINFOHEADER* header) {
  if (!header) return QZPIXEL_NONE;
  switch (header->biBitCount) {
    case 1: return QZPIXEL_MONO1;
    case 2: return QZPIXEL_GRAY2;
    case 4: return QZPIXEL_INDEXED4;
    case 8: return QZPIXEL_INDEXED8;
    case 16: return header->biCompression == BI_BITFIELDS ? QZPIXEL_BGR565 : QZPIXEL_BGR555;
    case 24: return QZPIXEL_BGR24;
    case 32: return header->biCompression == BI_RGB ? QZPIXEL_BGRA32 : QZPIXEL_BGRA32_MASKS;
    case 64: return QZPIXEL_RGBA64;
    case 128: return QZPIXEL_RGBAFLOAT;
    default: return QZPIXEL_NONE;
  }
}

int QzGetPixelBitsPerChannel(int pixelType) { return QzPixelType_Bits(pixelType); }

// Each output may be null, so a caller can ask for sizes only. A negative height means top-down
// rows and is kept in the header, while the sizes use its magnitude.
HRESULT QzDibInfo(int pixelType, int width, int height, const RGBQUAD* colours, int colourCount,
                  BITMAPINFOHEADER* header, DWORD* headerBytes, DWORD* pixelBytes) {
  const int bits = QzPixelType_Bits(pixelType);
  if (!bits || width < 1 || height == 0 || colourCount < 0 || colourCount > kMaxColours) return E_INVALIDARG;
  // Widened before the negation, because the lowest int has no positive counterpart.
  const uint64_t rows = height < 0 ? -static_cast<int64_t>(height) : height;
  // Rows are padded to whole DWORDs: 5 pixels of 24 bits are 120 bits, which become 16 bytes.
  const uint64_t stride = ((static_cast<uint64_t>(bits) * static_cast<uint64_t>(width) + 31) / 32) * 4;
  const uint64_t pixels = stride * rows;
  int tableCount = 0;
  // Without a colour count the table is full size, 256 entries for 8 bits.
  if (IsPalettised(pixelType)) tableCount = colourCount > 0 ? colourCount : (1 << bits);
  const DWORD extra = HasMasks(pixelType) ? kMaskBytes : static_cast<DWORD>(tableCount * sizeof(RGBQUAD));
  if (pixels + sizeof(BITMAPINFOHEADER) + extra > kMaxBlock) return E_OUTOFMEMORY;
  if (header) {
    ZeroMemory(header, sizeof(*header));
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = width;
    header->biHeight = height;
    header->biPlanes = 1;
    header->biBitCount = static_cast<WORD>(bits);
    header->biCompression = HasMasks(pixelType) ? BI_BITFIELDS : BI_RGB;
    header->biSizeImage = static_cast<DWORD>(pixels);
    // Zero stands for the full table, and QzDib_PackedBits reads it that way.
    header->biClrUsed = IsPalettised(pixelType) && colourCount > 0 ? static_cast<DWORD>(colourCount) : 0;
  }
  if (headerBytes) *headerBytes = sizeof(BITMAPINFOHEADER) + extra;
  if (pixelBytes) *pixelBytes = static_cast<DWORD>(pixels);
  (void)colours;
  return S_OK;
}

namespace {

// Writes exactly the bytes QzDibInfo counted as extra, so the choices of masks and table length
// must match there.
void WriteExtra(BYTE* behindHeader, int pixelType, const RGBQUAD* colours, int colourCount) {
  if (HasMasks(pixelType)) {
    // In the order red, green, blue, as BI_BITFIELDS expects.
    const DWORD masks32[3] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu};
    const DWORD masks565[3] = {0xF800u, 0x07E0u, 0x001Fu};
    std::memcpy(behindHeader, pixelType == QZPIXEL_BGR565 ? masks565 : masks32, kMaskBytes);
    return;
  }
  if (!IsPalettised(pixelType)) return;
  const int count = colourCount > 0 ? colourCount : (1 << QzPixelType_Bits(pixelType));
  auto* table = reinterpret_cast<RGBQUAD*>(behindHeader);
  if (colours && colourCount > 0)
    std::memcpy(table, colours, static_cast<size_t>(colourCount) * sizeof(RGBQUAD));
  else
    FillGrayTable(table, count);
}

}  // namespace

HRESULT QzVideo_InitBitmapInfo(BITMAPINFO* info, int pixelType, int width, int height, const RGBQUAD* colours,
                               int colourCount) {
  if (!info) return E_POINTER;
  HRESULT hr = QzDibInfo(pixelType, width, height, colours, colourCount, &info->bmiHeader, nullptr, nullptr);
  if (FAILED(hr)) return hr;
  // The caller must provide room for 256 colours behind the header, far more than the one entry
  // BITMAPINFO declares; all of it is cleared whatever the pixel type.
  ZeroMemory(info->bmiColors, kMaxColours * sizeof(RGBQUAD));
  WriteExtra(reinterpret_cast<BYTE*>(info->bmiColors), pixelType, colours, colourCount);
  return S_OK;
}

// The block is returned locked, with its pixels zeroed, and belongs to the caller, who releases it
// with QzDibFree.
HRESULT QzDibAlloc(int pixelType, int width, int height, const RGBQUAD* colours, int colourCount,
                   BITMAPINFOHEADER** header) {
  if (!header) return E_POINTER;
  *header = nullptr;
  BITMAPINFOHEADER filled;
  DWORD headerBytes = 0, pixelBytes = 0;
  HRESULT hr = QzDibInfo(pixelType, width, height, colours, colourCount, &filled, &headerBytes, &pixelBytes);
  if (FAILED(hr)) return hr;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(headerBytes) + pixelBytes);
  if (!block) return E_OUTOFMEMORY;
  auto* memory = static_cast<BITMAPINFOHEADER*>(GlobalLock(block));
  if (!memory) {
    GlobalFree(block);
    return E_OUTOFMEMORY;
  }
  *memory = filled;
  WriteExtra(reinterpret_cast<BYTE*>(memory + 1), pixelType, colours, colourCount);
  *header = memory;
  return S_OK;
}

HRESULT QzDibFree(BITMAPINFOHEADER* header, DWORD) {
  if (!header) return S_FALSE;
  // Recovers the handle from the pointer, so pass the header address QzDibAlloc returned; the
  // unlock pairs with its lock.
  HGLOBAL block = GlobalHandle(header);
  if (!block) return E_INVALIDARG;
  GlobalUnlock(block);
  GlobalFree(block);
  return S_OK;
}

// A nonzero stride is passed through, negative ones included; zero asks for the DWORD-aligned one
// computed from the header.
int QzDib_DefaultStride(const BITMAPINFOHEADER* header, int stride) {
  if (stride) return stride;
  if (!header) return 0;
  return static_cast<int>(((static_cast<unsigned>(header->biBitCount) * static_cast<unsigned>(header->biWidth) + 31u) / 8u) & ~3u);
}

// The header must not be null. For 8 bits with biClrUsed 0 and a 40-byte header, the pixels start
// at 40 + 4 * 256 = 1064.
BYTE* QzDib_PackedBits(const BITMAPINFOHEADER* header) {
  const BYTE* base = reinterpret_cast<const BYTE*>(header);
  if (header->biCompression == BI_BITFIELDS) return const_cast<BYTE*>(base + sizeof(BITMAPINFOHEADER) + kMaskBytes);
  size_t colours = header->biClrUsed;
  if (header->biCompression == BI_RGB && colours == 0 && header->biBitCount >= 1 && header->biBitCount <= 8)
    colours = size_t{1} << header->biBitCount;
  return const_cast<BYTE*>(base + header->biSize + 4 * colours);
}
