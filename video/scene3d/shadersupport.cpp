/*
 * Hands out one COM object that serves both as the provider and as the area sampling support it is
 * asked for.
 */
#include "video/scene3d/shadersupport.h"

#include <new>

#include "kernel/base/qzrefcounted.h"
#include "video/scene3d/trackshader.h"

namespace {

class CShaderSupportProvider : public QzComObject<IQzShaderSupportProvider, IID_IQzShaderSupportProvider> {
 public:
  HRESULT STDMETHODCALLTYPE GetAreaSampling(IUnknown** support) override {
    if (!support) return E_POINTER;
    *support = static_cast<IQzShaderSupportProvider*>(this);
    // The caller gets a reference of its own and must release it separately from the provider's.
    AddRef();
    return S_OK;
  }
};

}  // namespace

HRESULT ShaderSupport_Create(IUnknown** out) {
  if (!out) return E_POINTER;
  *out = new (std::nothrow) CShaderSupportProvider();
  return *out ? S_OK : E_OUTOFMEMORY;
}
