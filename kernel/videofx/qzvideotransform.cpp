#include "kernel/videofx/qzvideotransform.h"

#include <objbase.h>

#include <new>

#include "kernel/base/qzrefcounted.h"

const IID IID_IQzVideoTransform = {0x30a5fb78, 0xe11f, 0x11d1, {0x90, 0x64, 0x00, 0xc0, 0x4f, 0xd9, 0x18, 0x9d}};
const IID IID_IQzVideoTransformEffect = {0x8d506fc4, 0x9541, 0x11d2, {0x96, 0x01, 0x00, 0xc0, 0x4f, 0x8e, 0xdc, 0x2d}};
const IID IID_IQzVideoTransformOutputSize = {0xb2024b50, 0xee77, 0x11d1, {0x90, 0x66, 0x00, 0xc0, 0x4f, 0xd9, 0x18, 0x9d}};
const IID IID_IQzVideoTransformDuration = {0xf3c7d92b, 0xde89, 0x4670, {0xbd, 0x79, 0x07, 0x31, 0x1b, 0x77, 0x69, 0xc5}};
const IID IID_IQzVideoTransformTimeContext = {0x0976a00a, 0xe3ae, 0x4aa7, {0x90, 0x7d, 0x89, 0xb3, 0xb7, 0xb4, 0xf4, 0xb1}};
const IID IID_IQzVideoTransformFormat = {0x0e6eaae0, 0xe006, 0x47e4, {0xad, 0x83, 0xfe, 0x6d, 0x30, 0xa8, 0x48, 0x9d}};
const IID IID_IQzVideoTransformOption = {0xfd754c90, 0x528e, 0x4dc5, {0x8e, 0xe3, 0x52, 0xe7, 0x03, 0x3c, 0xe9, 0xca}};
const IID IID_IQzFilterNamedSettings = {0x36a22460, 0x0cc9, 0x11d0, {0x85, 0x74, 0x00, 0xa0, 0xc9, 0x05, 0x39, 0x12}};

namespace {

class TransformFactory final : public QzComObject<IQzVideoTransformFactory> {
 public:
  HRESULT STDMETHODCALLTYPE CreateTransform(REFCLSID clsid, REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, out);
  }
};

}  // namespace

HRESULT QzVideoPlugin_CreateInstance(IQzVideoTransformFactory** factory) {
  if (!factory) return E_POINTER;
  *factory = new (std::nothrow) TransformFactory();
  return *factory ? S_OK : E_OUTOFMEMORY;
}

HRESULT QzVideoPlugin_GetInterface(REFIID iid, void** out, IUnknown* filter) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!filter) return E_POINTER;
  return filter->QueryInterface(iid, out);
}
