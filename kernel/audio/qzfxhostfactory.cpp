/*
 * Holds one counted reference to the program's factory, swapped and read under a mutex.
 */
#include "kernel/audio/qzfxhostfactory.h"

#include <mutex>

#include "kernel/audio/qzfxhosttempo.h"

const IID kIidMfxTempoMap = {0xff76f7c3, 0xf166, 0x11d1, {0xa8, 0xe0, 0x00, 0x00, 0xa0, 0x09, 0x0d, 0xaf}};
const IID kIidMfxMeterMap = {0xff76f7c4, 0xf166, 0x11d1, {0xa8, 0xe0, 0x00, 0x00, 0xa0, 0x09, 0x0d, 0xaf}};
const IID kIidFxHostTempo = {0x609b420e, 0x4112, 0x4db9, {0x96, 0x8b, 0xfe, 0x38, 0x21, 0x82, 0xcc, 0x7e}};
const IID kIidFxHostFactory = {0x28537070, 0x98d3, 0x4c3b, {0xac, 0x53, 0x57, 0x93, 0x4b, 0x0d, 0xb6, 0x90}};
const IID kIidFxTempoClient = {0x5bbdf239, 0x3046, 0x4daa, {0x8a, 0xdd, 0x3b, 0x93, 0x73, 0x54, 0x5b, 0x74}};

namespace {
std::mutex g_lock;
IUnknown* g_factory = nullptr;
}  // namespace

HRESULT QzGraph_SetFxHostFactory(IUnknown* factory) {
  // Taken before the old reference is dropped, so setting the same factory again cannot destroy
  // it.
  if (factory) factory->AddRef();
  IUnknown* old = nullptr;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    old = g_factory;
    g_factory = factory;
  }
  // Released outside the lock, as a last release may run code that calls back here.
  if (old) old->Release();
  return S_OK;
}

IUnknown* QzGraph_GetFxHostFactory() {
  std::lock_guard<std::mutex> guard(g_lock);
  // Added under the lock, before a concurrent change could release the factory.
  if (g_factory) g_factory->AddRef();
  return g_factory;
}
