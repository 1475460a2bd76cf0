// What a surface shader answers: the colour of a layer of the 3-D scene at
// one pixel of a rendered span, from the pixel's texture coordinates and,
// when the shader asks for it, its footprint in texture space. Shaders form
// a chain (each writes the same colour slot); the track shader is always
// the whole chain.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <cstdint>

extern const IID IID_IQzSurfaceShader;

// Inputs of a sample (and the needs a shader reports).
enum : uint32_t {
  kShaderNeedsCoordinates = 0x1,
  kShaderNeedsFootprints = 0x2,
};

constexpr int kShaderMaxSets = 8;

struct SurfaceSample {
  uint32_t inputs;
  double coordinates[kShaderMaxSets][3];  // (u, v, 1), u and v in [0, 1] across the image
  double footprints[kShaderMaxSets][3];   // (du, dv, 0): one pixel in texture coordinates
};

struct IQzSurfaceShader : public IUnknown {
  virtual uint32_t STDMETHODCALLTYPE GetRequirements() = 0;
  // Four floats B, G, R, A (premultiplied); 0, or 1 with transparent black when it has nothing to show.
  virtual HRESULT STDMETHODCALLTYPE Shade(float colour[4], const SurfaceSample* sample) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetNext(IQzSurfaceShader* next) = 0;
  virtual IQzSurfaceShader* STDMETHODCALLTYPE GetNext() = 0;
};
