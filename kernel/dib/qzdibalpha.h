// Alpha preparation of frames in caller memory: what a media stream's alpha
// type asks before its pictures can be composited as premultiplied colour
// over transparent black. Pixel types 28, 29 and 32 (E_NOTIMPL for others;
// a 24-bit picture has no alpha to prepare); E_INVALIDARG without a header
// or parameters. A null pixel pointer means the pixels behind a packed
// header, a stride of 0 the natural row.
#pragma once

#include <windows.h>

#include <cstdint>

// Alpha types of media streams.
enum : int32_t {
  QZALPHA_UNDEFINED = -1,
  QZALPHA_NONE = 0,
  QZALPHA_STRAIGHT = 1,
  QZALPHA_PREMULTIPLIED = 2,
  QZALPHA_PREMULTIPLIED_DIRTY = 3,  // premultiplied, with colour that may exceed its alpha
};

// The alpha type with its companion value and the matte colour (blue, green,
// red, 0 to 1) the picture was premultiplied against.
struct QZALPHAPREP {
  int32_t mode;
  int32_t companion;  // with QZALPHA_NONE: 1 keeps the stored alpha as it is
  float matte[3];
};

// By mode: none or undefined: alpha becomes opaque (kept with companion 1);
// straight: each colour is multiplied by its alpha; premultiplied: kept;
// premultiplied dirty: each colour is held to at most its alpha. Then, for
// the premultiplied modes with a matte, the matte's share (1 - alpha) x
// matte is taken out of each colour (held to 0..alpha). `alphaState` is the
// picture's alpha flag as it stands; a picture without one counts as opaque
// for the straight mode (nothing to multiply).
// Opaque alpha on 8-bit pictures, the case every decoded picture without
// alpha takes, goes a row of whole pixels at a time; every other case is the
// plain version's.
HRESULT QzDibPrepAlpha(const BITMAPINFOHEADER* header, void* pixels, int stride, const QZALPHAPREP* prep,
                       int alphaState, DWORD flags);
// The plain version, pixel by pixel: the reference QzDibPrepAlpha is held to
// byte for byte.
HRESULT QzDibPrepAlpha_Plain(const BITMAPINFOHEADER* header, void* pixels, int stride, const QZALPHAPREP* prep,
                             int alphaState, DWORD flags);
// True when QzDibPrepAlpha would leave this picture's bytes as they are,
// found without writing: an 8-bit picture made opaque whose every pixel is
// opaque already (a decoded picture without alpha), or whose stored alpha the
// companion keeps. False for every other case, whatever its pixels. A
// whole-row test of the alpha bytes, 16 at a time, that stops at the first
// row with a pixel that is not opaque.
bool QzDibPrepAlpha_LeavesAsIs(const BITMAPINFOHEADER* header, const void* pixels, int stride,
                               const QZALPHAPREP* prep);
// True when QzDibPrepAlpha would leave a picture of this header whose every
// alpha byte is 255 as it is: what QzDibPrepAlpha_LeavesAsIs answers for such
// a picture, without reading it (for a picture its reader made opaque).
bool QzDibPrepAlpha_LeavesOpaqueAsIs(const BITMAPINFOHEADER* header, const QZALPHAPREP* prep);
// The same test pixel by pixel: the reference the whole-row test is held to.
bool QzDibPrepAlpha_LeavesAsIs_Plain(const BITMAPINFOHEADER* header, const void* pixels, int stride,
                                     const QZALPHAPREP* prep);
// True when QzDibPrepAlpha would change a picture of that type: a type with
// alpha, and a mode other than premultiplied or none-with-companion-1, or a matte.
bool QzDibPrepAlpha_IsNeeded(int pixelType, const QZALPHAPREP* prep);
