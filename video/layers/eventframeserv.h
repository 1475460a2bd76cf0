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
  // `now` is the effect time of the frame being rendered (the time the
  // effects of the list are applied at).
  CEventFrameServ(EventLayerRecord* layer, FrameRenderContext* context, IQzSurfaceFactory* surfaces, int64_t now);
  ~CEventFrameServ() override;
  CEventFrameServ(const CEventFrameServ&) = delete;
  CEventFrameServ& operator=(const CEventFrameServ&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  VPI_UNKNOWN_FORWARD()
  // A surface over a buffer of the media's size holding the media frame at
  // effect time `time` (100 ns): the frame the layer shows now moved by the
  // time from `now`, at the event's playback rate, held within the media: 0. A layer without media answers
  // transparent black with 1. E_FAIL without layer or frame. Without a
  // factory the engine's own wraps the buffers.
  HRESULT STDMETHODCALLTYPE GetFrame(int32_t reserved, int64_t time, IQzFrameSurface** surface) override;
  // From now on frames are served as the event's late effects get theirs:
  // the layer's source at that time rendered for the pass (its media and
  // early effects, fields, geometry and fit onto the output), in the
  // output's pixel type; the format and pass are kept by reference.
  void ServeFitted(const EffectPassValues* pass, int32_t quality, const FrameOutputFormat* output);

 private:
  // The layer's source rendered with its media reads moved to `frame`; the
  // layer's own reads are put back after. Null when it cannot be made.
  CImageBuffer* RenderSourceAt(int64_t frame);

  EventLayerRecord* layer_;
  FrameRenderContext* context_;
  IQzSurfaceFactory* surfaces_;
  int64_t now_;
  const EffectPassValues* pass_ = nullptr;  // null: plain media frames
  int32_t quality_ = 0;
  const FrameOutputFormat* output_ = nullptr;
  tQZLIST* buffers_ = nullptr;
};

// The frame set a transition receives: index 0 serves its `from` picture's
// layer, 1 its `to` picture's (E_FAIL for a side without a layer: the
// black of a fade). Lives on the stack around one render, as the servers do.
class CEventFrameServPair final : public VPIUnknownComMapImpl<0>, public IQzFrameSetRead {
 public:
  CEventFrameServPair(IQzFrameSetRead* from, IQzFrameSetRead* to) : sides_{from, to} {}
  CEventFrameServPair(const CEventFrameServPair&) = delete;
  CEventFrameServPair& operator=(const CEventFrameServPair&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  VPI_UNKNOWN_FORWARD()
  HRESULT STDMETHODCALLTYPE GetFrame(int32_t index, int64_t time, IQzFrameSurface** surface) override;

 private:
  IQzFrameSetRead* sides_[2];
};
