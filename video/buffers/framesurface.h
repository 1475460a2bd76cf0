// Frames as effects read them: a surface over pixels in memory (optionally
// holding a use of the pool buffer they live in), the engine's surface
// factory, and the surface helpers of the effect chains: the pixel type of a
// surface's native format, its rows for reading, its bitmap header, and a
// converted copy in another pixel type.
#pragma once

#include <windows.h>

#include <cstdint>

#include "video/cookedeffect.h"

class CImageBuffer;
class CImageBufferPool;

// A surface over the pixels described by the header (rows at `stride` from
// the first in memory; 0 the natural row). With a pool and buffer the
// surface holds one use of the buffer, given back when it goes. Null when
// memory runs out.
IQzFrameSurface* FrameSurface_Create(const BITMAPINFOHEADER* header, void* pixels, int32_t stride, BOOL floatPixels,
                                     CImageBufferPool* pool, CImageBuffer* owned);
// The surface over a pool buffer, holding a use of its own.
IQzFrameSurface* FrameSurface_FromBuffer(CImageBufferPool* pool, CImageBuffer* buffer);
// The engine's surface factory (one for the process; not counted).
IQzSurfaceFactory* FrameSurface_Factory();

// 32 for float surfaces, 28 for the three 32-bit formats; E_UNEXPECTED otherwise.
HRESULT DXSurface_GetPixelType(IQzFrameSurface* surface, int32_t* pixelType);
// The top row shown, the step to the next row shown, and the row count.
HRESULT DXSurface_LockRead(IQzFrameSurface* surface, BYTE** topRow, int32_t* stride, int32_t* rows);
// A bottom-up 40-byte header of the surface's bounds in the pixel type.
HRESULT DXSurface_GetHeader(IQzFrameSurface* surface, int32_t pixelType, BITMAPINFOHEADER* header);
// A new surface holding the picture converted to the type and gamma (a pool
// buffer of its own); the source is released. Null on failure (the source is
// released then too).
IQzFrameSurface* DXSurface_Convert(IQzFrameSurface* surface, CImageBufferPool* pool, int32_t pixelType, double gamma,
                                   double sourceGamma, int32_t quality);
