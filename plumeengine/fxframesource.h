// The frames an effect reads while it renders: a frame set (IQzFrameSetRead)
// serves the effect's input at any time as surfaces (IQzFrameSurface). The
// render engine implements both and hands a set to every render call of an
// effect's cooked state; the effect host reads through it the frames of
// other times a plug-in asks for.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <cstdint>

// Native formats of a surface.
enum : uint32_t {
  kSurfaceFormatFloat = 0,          // four floats per pixel (nonstandard)
  kSurfaceFormatRgb32 = 5,
  kSurfaceFormatPremultipliedArgb32 = 0x60001,
  kSurfaceFormatArgb32 = 0x70002,
};

// {8A61C0D4-5E0B-4F0B-9E7A-3C2D1B0A9F11}: a frame as effects read it.
extern const IID IID_IQzFrameSurface;
struct IQzFrameSurface : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetNativeFormat(uint32_t* format) = 0;
  // The picture's bounds: (0, 0, width, height).
  virtual HRESULT STDMETHODCALLTYPE GetBounds(RECT* bounds) = 0;
  // The top row shown, the bytes from a row to the one shown below it, and the rows.
  virtual HRESULT STDMETHODCALLTYPE LockRead(BYTE** topRow, int32_t* stride, int32_t* rows) = 0;
  virtual HRESULT STDMETHODCALLTYPE UnlockRead() = 0;
};

// {2F76E154-9AA7-4256-9DF2-8E626FC49999}: a source of frames at any index and
// time (the effect's own time, 100 ns, as the render call's images carry
// it); the surface handed out lives at least as long as the set.
extern const IID IID_IQzFrameSetRead;
struct IQzFrameSetRead : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetFrame(int32_t index, int64_t time, IQzFrameSurface** surface) = 0;
};
