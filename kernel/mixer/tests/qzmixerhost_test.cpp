// The kernel's calls into the host of its active mixer: only the active,
// open mixer's host hears them, the host is held while it is called, and the
// loopback ports announce both their sides as they come and go.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/midi/qzmidiloopback.h"
#include "kernel/midi/qzmidiout.h"
#include "kernel/midi/qzmidiports.h"
#include "kernel/mixer/qzmixerengine.h"
#include "kernel/mixer/qzmixerhost.h"

namespace {

// A host that records what the kernel tells it.
class RecordingSink final : public IMixerHostSink {
 public:
  // A copy of what was learned during the call. The object's state is read at that moment, because
  // a port may be enabled or disabled again by the time a test looks.
  struct Notice {
    GUID id;
    int32_t kind;
    uint32_t flags;
    bool output;       // the object answers the MIDI output interface
    bool input;        // ... the input port interface
    bool enabled;
    std::wstring name;
  };
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (iid != IID_IUnknown && iid != IID_IMixerHostSink) return E_NOINTERFACE;
    *out = this;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  // Never deletes: the sinks are members of the fixture. The count starts at 1 for that owner, so
  // a test can read from refs how many others hold the host.
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  HRESULT STDMETHODCALLTYPE OnNotify(const QzMixerNotice* n) override {
    Notice seen = {n->id, n->kind, n->flags, false, false, false, L""};
    IMIDIOut* out = nullptr;
    IQzMidiInPort* in = nullptr;
    // The output interface is tried first and the input one only if that fails, so an object
    // answering both would be recorded as an output. A notice without an object skips both
    // branches and keeps its empty name.
    if (n->object && SUCCEEDED(n->object->QueryInterface(IID_IMIDIOut, reinterpret_cast<void**>(&out)))) {
      seen.output = true;
      seen.enabled = out->IsEnabled() != FALSE;
      wchar_t name[64] = {};
      out->GetName(name, 64);
      seen.name = name;
      out->Release();
    } else if (n->object && SUCCEEDED(n->object->QueryInterface(IID_IQzMidiInPort, reinterpret_cast<void**>(&in)))) {
      seen.input = true;
      seen.enabled = in->IsEnabled() != FALSE;
      wchar_t name[64] = {};
      in->GetName(name, 64);
      seen.name = name;
      in->Release();
    }
    // Expected to be 3 for an open mixer's host: the sink's own 1, one held by the open mixer and
    // one held for the length of the call.
    seenRefsDuringCall = refs;
    notices.push_back(seen);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetProperty(REFGUID id, uint32_t a, uint32_t, uint32_t size, void* value) override {
    // Keeps the first four bytes of the value, or 0 when no value came, which is enough for the
    // play state sent below.
    sets.push_back({id, a, size, value ? *static_cast<uint32_t*>(value) : 0});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetProperty(REFGUID id, uint32_t, uint32_t, uint32_t size, void* value) override {
    // The size must match as well as the id; anything else falls through to S_FALSE, this host's
    // way of saying it cannot tell.
    if (IsEqualGUID(id, QZPROP_TEMPO) && size == kQzTempoSize) {
      auto* tempo = static_cast<QzHostTempo*>(value);
      tempo->milliBpm = static_cast<uint32_t>(tempo->tick / 10);  // a tempo that shows the tick it was asked at
      return S_OK;
    }
    if (IsEqualGUID(id, QZPROP_POSITION) && size == kQzPositionSize) {
      auto* position = static_cast<QzHostPosition*>(value);
      // The answer carries the kind asked for, so the cursor of 4000 read below shows that the
      // request came through with kind 4.
      position->position = position->kind * 1000;
      return S_OK;
    }
    return S_FALSE;
  }
  struct Set {
    GUID id;
    uint32_t a, size, value;
  };
  LONG refs = 1;
  LONG seenRefsDuringCall = 0;
  std::vector<Notice> notices;
  std::vector<Set> sets;
};

class QzMixerHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(S_OK, QzMixerEngine::Create(&a_, 2, 2));
    ASSERT_EQ(S_OK, QzMixerEngine::Create(&b_, 2, 2));
  }
  // Nothing is active before the mixers close, and both close before the fixture's sinks are
  // destroyed, so no mixer is left holding a dead host. Closing a mixer that a test already
  // closed, or never opened, just returns S_FALSE.
  void TearDown() override {
    Mixer_SetActive(nullptr);
    QzMixer_Close(a_);
    QzMixer_Close(b_);
    a_->Release();
    b_->Release();
  }
  QzMixerEngine* a_ = nullptr;
  QzMixerEngine* b_ = nullptr;
  RecordingSink hostA_, hostB_;
};

TEST_F(QzMixerHostTest, OnlyTheActiveOpenMixersHostHearsTheKernel) {
  uint32_t playing = kQzPlayStateRunning;
  // No mixer is open or active yet. This call must leave no trace: further down host A has
  // recorded a single property, the one set with 7.
  EXPECT_EQ(S_FALSE, QzMixerHost_SetProperty(QZPROP_PLAY_STATE, 1, 0, kQzPlayStateSize, &playing)) << "no mixer";
  ASSERT_EQ(S_OK, QzMixer_Open(a_, &hostA_));
  EXPECT_EQ(S_FALSE, QzMixer_Open(a_, &hostB_)) << "an open mixer keeps its host";
  ASSERT_EQ(S_OK, QzMixer_Open(b_, &hostB_));
  EXPECT_EQ(2, hostA_.refs) << "the open mixer holds its host";
  EXPECT_EQ(S_FALSE, QzMixerHost_Notify(QZNOTICE_HOST_PRESENT, 0, 0, nullptr)) << "open, but none active";

  Mixer_SetActive(a_);
  EXPECT_EQ(S_OK, QzMixerHost_SetProperty(QZPROP_PLAY_STATE, 7, 0, kQzPlayStateSize, &playing));
  EXPECT_EQ(S_OK, QzMixerHost_Notify(QZNOTICE_HOST_PRESENT, 0, 0, nullptr));
  EXPECT_EQ(3, hostA_.seenRefsDuringCall) << "the host is held while it is called";
  // A driver offered to the active mixer is a device configuration change; to another mixer it is not.
  ASSERT_EQ(S_OK, a_->AddDriver(4, L"Another model"));
  ASSERT_EQ(S_OK, b_->AddDriver(4, L"Another model"));
  // The first of the two is the host-present notice sent above and the second is the driver added
  // to the active mixer.
  ASSERT_EQ(2u, hostA_.notices.size());
  EXPECT_TRUE(IsEqualGUID(QZNOTICE_DEVICE_CONFIG_CHANGED, hostA_.notices[1].id));
  EXPECT_EQ(kQzNoticeReadChannels, hostA_.notices[1].flags);
  EXPECT_TRUE(hostB_.notices.empty());
  ASSERT_EQ(1u, hostA_.sets.size());
  EXPECT_EQ(7u, hostA_.sets[0].a);
  EXPECT_EQ(kQzPlayStateRunning, hostA_.sets[0].value);

  Mixer_SetActive(b_);
  uint32_t milliBpm = 0;
  // The recording host answers a tenth of the tick, so 1200000 comes back as 120000.
  EXPECT_EQ(S_OK, QzMixerHost_GetTempoAt(1200000, &milliBpm));
  EXPECT_EQ(120000u, milliBpm) << "the host was asked at the tick given";
  int64_t cursor = 0;
  EXPECT_EQ(S_OK, QzMixerHost_GetCursor(kQzPositionSamples, &cursor));
  EXPECT_EQ(4000, cursor);
  QzHostLoop loop = {};
  EXPECT_EQ(S_FALSE, QzMixerHost_GetLoop(&loop)) << "the host cannot tell";

  EXPECT_EQ(S_OK, QzMixer_Close(b_));
  EXPECT_EQ(S_FALSE, QzMixer_Close(b_));
  EXPECT_EQ(1, hostB_.refs) << "the close lets the host go";
  EXPECT_EQ(S_FALSE, QzMixerHost_GetTempoAt(0, &milliBpm)) << "the active mixer is closed";
  // The variable still held 120000, so an unanswered request must clear its result and not leave
  // the old tempo standing.
  EXPECT_EQ(0u, milliBpm);
}

TEST_F(QzMixerHostTest, ALoopbackPortAnnouncesBothItsSidesAsItComesAndGoes) {
  ASSERT_EQ(S_OK, QzMixer_Open(a_, &hostA_));
  Mixer_SetActive(a_);
  IMIDIOut* port = nullptr;
  // Creating the port sends two notices at once, the output side first and the input side second;
  // removal keeps the same order.
  ASSERT_EQ(S_OK, QzMidiLoopback_Create(L"Cable 1", &port));
  ASSERT_EQ(2u, hostA_.notices.size());
  for (const auto& n : hostA_.notices) {
    EXPECT_TRUE(IsEqualGUID(QZNOTICE_GRAPH_CHANGED, n.id));
    EXPECT_EQ(kQzNoticeKindPort, n.kind);
    EXPECT_EQ(kQzNoticeObject, n.flags);
    EXPECT_TRUE(n.enabled);
    EXPECT_EQ(L"Cable 1", n.name);
  }
  EXPECT_TRUE(hostA_.notices[0].output);
  EXPECT_TRUE(hostA_.notices[1].input);
  // The output is also a port the host can list.
  IQzMidiPort* listed = nullptr;
  ASSERT_EQ(S_OK, port->QueryInterface(IID_IQzMidiPort, reinterpret_cast<void**>(&listed)));
  IUnknown* one = nullptr;
  IUnknown* other = nullptr;
  // COM compares identity through IUnknown alone: two interface pointers belong to one object
  // exactly when both give the same IUnknown pointer.
  listed->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&one));
  port->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&other));
  EXPECT_EQ(one, other) << "both faces have one identity";
  one->Release();
  other->Release();
  listed->Release();

  EXPECT_EQ(S_OK, QzMidiLoopback_Remove(port));
  ASSERT_EQ(4u, hostA_.notices.size());
  // The port must already be disabled when its removal is announced, since the sink asks IsEnabled
  // from within the notice.
  EXPECT_TRUE(hostA_.notices[2].output && !hostA_.notices[2].enabled);
  EXPECT_TRUE(hostA_.notices[3].input && !hostA_.notices[3].enabled);
  IMIDIOut* found = nullptr;
  EXPECT_EQ(S_FALSE, QzMidiOutput_FindByName(L"Cable 1", &found)) << "a removed port is not found";
  GUID identity = {};
  EXPECT_EQ(S_FALSE, QzMidiInput_FindByName(L"Cable 1", &identity));
  // A second removal finds nothing to do and sends no notice, so the count stays at 4. The test's
  // own reference keeps the port valid for this call.
  EXPECT_EQ(S_FALSE, QzMidiLoopback_Remove(port));
  EXPECT_EQ(4u, hostA_.notices.size());
  port->Release();
}

}  // namespace
