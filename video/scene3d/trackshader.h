// The track shader: the surface shader of one layer of a 3-D scene, which
// samples the composited picture of one track (or track group) at the
// texture coordinates of a pixel: bilinearly, or, with area sampling, as
// the average of the picture over the pixel's footprint (anchored at the
// coordinates). Row 0 of the picture is its top row shown (v = 0).
//
// Area sampling needs a support object from the frame renderer's provider
// (an object answering IID_IQzShaderSupportProvider); without one the
// shader samples bilinearly.
#pragma once

#include <windows.h>

#include <cstdint>

#include "video/scene3d/surfaceshader.h"

class CImageBuffer;
class CImageBufferPool;

extern const IID IID_IQzShaderSupportProvider;

// What the renderer's provider hands the shader for area sampling.
struct IQzShaderSupportProvider : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetAreaSampling(IUnknown** support) = 0;
};

// A new track shader with one reference.
HRESULT TrackShader_Create(IQzSurfaceShader** out);
// Gives back the picture held so far and the support object; with a
// picture, keeps it (one use, given back to `pool`) and reads its pixels;
// with a provider, asks it for the support object. Area sampling is on when
// `area` is given and a support object is present. 0.
HRESULT TrackShader_SetImage(IQzSurfaceShader* shader, CImageBuffer* image, CImageBufferPool* pool,
                             IUnknown* provider, BOOL area);
// The same over caller pixels (kept by the caller while the shader uses
// them): row 0 at `pixels`, rows `stride` bytes apart (negative allowed).
HRESULT TrackShader_SetPixels(IQzSurfaceShader* shader, const void* pixels, int32_t stride, int32_t pixelType,
                              int32_t width, int32_t height, IUnknown* provider, BOOL area);
