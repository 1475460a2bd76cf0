// A control-surface manager over a project of the tests, with in-process
// drivers that record what they are sent: one in the device host, one in the
// view host. The project is the current one while the fixture lives.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "controlsurface/channels/channellist.h"
#include "controlsurface/manager/controlsurfacemanager.h"
#include "framework/appprefs.h"
#include "kernel/vocabulary/changecodes.h"
#include "model/tests/model_fixture.h"

// A driver that keeps every message and time it is sent.
class RecordingSink final : public ISurfaceDriverSink {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_ISurfaceDriverSink)) return E_NOINTERFACE;
    *out = static_cast<ISurfaceDriverSink*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
  STDMETHODIMP_(ULONG) Release() override { return --refs; }  // owned by the test
  STDMETHODIMP OnMessage(const SurfaceDriverMessage* message) override {
    messages.push_back(*message);
    return answer;
  }
  STDMETHODIMP OnTime(int64_t time) override {
    times.push_back(time);
    return S_OK;
  }
  // The object-changed messages, in order.
  std::vector<SurfaceDriverMessage> Objects() const {
    std::vector<SurfaceDriverMessage> out;
    for (const auto& m : messages)
      if (IsEqualGUID(m.id, kSurfaceMsgObjectChanged)) out.push_back(m);
    return out;
  }
  int Count(const GUID& id) const {
    int n = 0;
    for (const auto& m : messages) n += IsEqualGUID(m.id, id) ? 1 : 0;
    return n;
  }
  ULONG refs = 0;
  HRESULT answer = S_OK;
  std::vector<SurfaceDriverMessage> messages;
  std::vector<int64_t> times;
};

// The class objects of the two in-process drivers.
RecordingSink* SurfaceFixture_DeviceSink();
RecordingSink* SurfaceFixture_ViewSink();
// A catalogue entry of a driver class the tests add by hand.
SurfaceDriverClass SurfaceFixture_Entry(const CLSID& clsid, const wchar_t* name, uint32_t flags);
HRESULT __stdcall SurfaceFixture_GetClassObject(REFCLSID clsid, REFIID iid, void** out);
extern const CLSID kDeviceSinkClass;
extern const CLSID kViewSinkClass;

class SurfaceTest : public ModelTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Both hosts open and active, with one driver each.
  void OpenBoth();
  HRESULT Notify(int type, uint32_t scope, uint32_t mask, void* object, uint32_t w1 = 0, uint32_t w2 = 0) {
    ControlSurfaceChangeEvent change{type, scope, mask, {ChannelList_HandleOf(object), w1, w2}};
    return surface->QueueChange(change, object);
  }
  // The refresh pass that drains the feed.
  void Refresh() {
    const uint32_t words[4] = {kRefreshSurfaceChangesPending, 0, 0, 0};
    surface->OnRefreshFlags(words, false);
  }

  CControlSurface* surface = nullptr;
  RecordingSink& devices = *SurfaceFixture_DeviceSink();
  RecordingSink& views = *SurfaceFixture_ViewSink();
  QZPROJECT* savedCurrent = nullptr;
};
