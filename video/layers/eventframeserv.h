// CEventFrameServ: the frame set an event's effects receive, through which a
// temporal effect reads the event's media at other times. It lives on the
// stack around one effect-list application (its count never frees it: the
// object identity of kernel/base/vpiunknown.h with N = 0); the buffers it
// hands out stay until it goes.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/base/qzlist.h"
#include "kernel/base/vpiunknown.h"
#include "video/cookedeffect.h"
#include "video/layers/eventlayer.h"

class CEventFrameServ final : public VPIUnknownComMapImpl<0>, public IQzFrameSetRead {
 public:
  CEventFrameServ(EventLayerRecord* layer, FrameRenderContext* context, IQzSurfaceFactory* surfaces);
  ~CEventFrameServ() override;
  CEventFrameServ(const CEventFrameServ&) = delete;
  CEventFrameServ& operator=(const CEventFrameServ&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  VPI_UNKNOWN_FORWARD()
  // A surface over a buffer of the media's size holding the media frame at
  // `time` (event time; the layer's media time offset is added): 0. A layer
  // without media answers transparent black with 1. E_FAIL without layer,
  // factory or frame.
  HRESULT STDMETHODCALLTYPE GetFrame(int32_t reserved, int64_t time, IQzFrameSurface** surface) override;

 private:
  EventLayerRecord* layer_;
  FrameRenderContext* context_;
  IQzSurfaceFactory* surfaces_;
  tQZLIST* buffers_ = nullptr;
};
