// What the kernel asks of a transform filter to render with it, and the
// factory that makes transforms. A filter renders one image (an effect) or
// two (a transition) of 32-bit premultiplied BGRA into an output image the
// kernel hands it; its settings are its persistable state, so the kernel
// loads a saved state into it before each render.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <cstdint>

#include "kernel/dib/qzvideoextension.h"

// One image of a render: bitmap header, pixels, rectangle (null: the whole
// image), stride (0: the header's default), video extension and time.
struct QZVIDEOFXIMAGE {
  const BITMAPINFOHEADER* header;
  void* pixels;
  const RECT* rect;
  int32_t stride;
  const tQZVIDEOEXTENSION* extension;
  int64_t time;
};

// The render interface of a transform.
// {30A5FB78-E11F-11D1-9064-00C04FD9189D}
extern const IID IID_IQzVideoTransform;
struct IQzVideoTransform : public IUnknown {
  // Renders the inputs (1 for an effect, 2 for a transition: from, to) into
  // the output, all of the same size. S_OK when the output holds the
  // picture, S_FALSE when the transform made none; a failure otherwise.
  virtual HRESULT STDMETHODCALLTYPE Execute(const QZVIDEOFXIMAGE* output, const QZVIDEOFXIMAGE* inputs,
                                            ULONG inputCount, DWORD quality) = 0;
};

// A transition's progress (0 at the from image, 1 at the to image); the
// state interface of a private transform is reached through it.
// {8D506FC4-9541-11D2-9601-00C04F8EDC2D}
extern const IID IID_IQzVideoTransformEffect;
struct IQzVideoTransformEffect : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE SetProgress(float progress) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetProgress(float* progress) = 0;
};

// The output size of a generator.
// {B2024B50-EE77-11D1-9066-00C04FD9189D}
extern const IID IID_IQzVideoTransformOutputSize;
struct IQzVideoTransformOutputSize : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE SetOutputSize(SIZE size, BOOL keepAspect) = 0;
};

// The length a filter renders over.
// {F3C7D92B-DE89-4670-BD79-07311B7769C5}
extern const IID IID_IQzVideoTransformDuration;
struct IQzVideoTransformDuration : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE SetDuration(int64_t duration, LPARAM a, LPARAM b) = 0;
};

// The time context and the video format of the project a filter sits in.
// {0976A00A-E3AE-4AA7-907D-89B3B7B4F4B1}
extern const IID IID_IQzVideoTransformTimeContext;
struct IQzVideoTransformTimeContext : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE SetTimeContext(int64_t duration, int32_t width, int32_t height,
                                                   double frameRate) = 0;
};
// {0E6EAAE0-E006-47E4-AD83-FE6D30A8489D}
extern const IID IID_IQzVideoTransformFormat;
struct IQzVideoTransformFormat : public IUnknown {
  // Null-free: width 0 resets the filter to no format.
  virtual HRESULT STDMETHODCALLTYPE SetVideoFormat(int32_t width, int32_t height, double frameRate,
                                                   double pixelAspect) = 0;
};

// A filter's option call.
// {FD754C90-528E-4DC5-8EE3-52E7033CE9CA}
extern const IID IID_IQzVideoTransformOption;
struct IQzVideoTransformOption : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE CallOption(LPARAM a, LPARAM b) = 0;
};

// The named settings a filter carries of its own (offered beside the saved
// presets of its class): how many, the name at an index, and the setting at
// an index made the filter's current one.
// {36A22460-0CC9-11D0-8574-00A0C9053912}
inline constexpr int kQzFilterSettingNameChars = 260;
extern const IID IID_IQzFilterNamedSettings;
struct IQzFilterNamedSettings : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetCount(int32_t* count) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetName(int32_t index, wchar_t name[kQzFilterSettingNameChars]) = 0;
  virtual HRESULT STDMETHODCALLTYPE Select(int32_t index) = 0;
};

// The factory handed to every apply call: makes new transforms of a class.
struct IQzVideoTransformFactory : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE CreateTransform(REFCLSID clsid, REFIID iid, void** out) = 0;
};

// The factory (in-process COM creation); the caller releases it.
HRESULT QzVideoPlugin_CreateInstance(IQzVideoTransformFactory** factory);
// Queries the filter object for the interface; E_POINTER for a null filter.
HRESULT QzVideoPlugin_GetInterface(REFIID iid, void** out, IUnknown* filter);
