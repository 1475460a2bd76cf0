// The system's MIDI out devices as output ports: a name no device has finds
// nothing, the device results become HRESULTs, and a port sends each short
// message with only its own bytes and closes its device with its last reference.
#include "kernel/midi/qzmidisystemout.h"

#include <gtest/gtest.h>
#include <mmsystem.h>

#include <vector>

#include "kernel/midi/qzmidiout.h"

namespace {

struct Sink final : IQzMidiOutDevice {
  Sink(std::vector<DWORD>* s, std::vector<std::vector<BYTE>>* l, bool* c) : shorts(s), longs(l), closed(c) {}
  std::vector<DWORD>* shorts;
  std::vector<std::vector<BYTE>>* longs;
  bool* closed;
  HRESULT SendShort(DWORD message) override {
    shorts->push_back(message);
    return S_OK;
  }
  HRESULT SendLong(const BYTE* data, DWORD size) override {
    longs->emplace_back(data, data + size);
    return S_OK;
  }
  void Close() override {
    *closed = true;
    delete this;
  }
};

TEST(MidiSystemOut, ANameNoDeviceHasFindsNothingAndADeviceThatHasItOpensOrSaysWhy) {
  IMIDIOut* port = reinterpret_cast<IMIDIOut*>(1);
  EXPECT_EQ(S_FALSE, QzMidiSystemOut_Open(L"No such MIDI device", &port));
  EXPECT_EQ(nullptr, port);
  EXPECT_EQ(E_POINTER, QzMidiSystemOut_Open(nullptr, &port));
  // Every device the system lists either opens or answers a failure (never success without a port).
  for (UINT id = 0; id < midiOutGetNumDevs(); ++id) {
    MIDIOUTCAPSW caps = {};
    if (midiOutGetDevCapsW(id, &caps, sizeof caps) != MMSYSERR_NOERROR) continue;
    SCOPED_TRACE(testing::Message() << "device " << id);
    const HRESULT hr = QzMidiSystemOut_Open(caps.szPname, &port);
    if (hr == S_OK) {
      ASSERT_NE(nullptr, port);
      wchar_t name[MAXPNAMELEN] = {};
      EXPECT_EQ(S_OK, port->GetName(name, MAXPNAMELEN));
      EXPECT_STREQ(caps.szPname, name);
      port->Release();
    } else {
      EXPECT_TRUE(FAILED(hr));
      EXPECT_EQ(nullptr, port);
    }
  }
}

TEST(MidiSystemOut, DeviceResultsBecomeHresults) {
  const struct {
    UINT result;
    HRESULT hr;
  } cases[] = {{MMSYSERR_NOERROR, S_OK},
               {MMSYSERR_ALLOCATED, HRESULT_FROM_WIN32(ERROR_BUSY)},
               {MIDIERR_NOTREADY, HRESULT_FROM_WIN32(ERROR_BUSY)},
               {MMSYSERR_BADDEVICEID, HRESULT_FROM_WIN32(ERROR_DEV_NOT_EXIST)},
               {MMSYSERR_NODRIVER, HRESULT_FROM_WIN32(ERROR_DEV_NOT_EXIST)},
               {MIDIERR_NODEVICE, HRESULT_FROM_WIN32(ERROR_DEV_NOT_EXIST)},
               {MMSYSERR_NOMEM, E_OUTOFMEMORY},
               {MMSYSERR_INVALHANDLE, E_INVALIDARG},
               {MMSYSERR_ERROR, E_FAIL}};
  for (const auto& c : cases) EXPECT_EQ(c.hr, QzMidiSystemOut_ResultOf(c.result)) << c.result;
}

TEST(MidiSystemOut, APortSendsOnlyEachMessagesOwnBytesAndClosesItsDeviceWithItsLastReference) {
  std::vector<DWORD> shorts;
  std::vector<std::vector<BYTE>> longs;
  bool closed = false;
  IMIDIOut* port = nullptr;
  ASSERT_EQ(S_OK, QzMidiSystemOut_Create(L"Sink", new Sink(&shorts, &longs, &closed), &port));
  const struct {
    DWORD given, sent;
  } cases[] = {
      {0xFFFFF8, 0xF8},        // a clock: one byte
      {0xFFFFFA, 0xFA},        // start
      {0xFF3AF1, 0x3AF1},      // a quarter frame: two bytes
      {0xFF1234F2, 0x1234F2},  // a song position: three
      {0x7F3C90, 0x7F3C90},    // a note on
  };
  for (const auto& c : cases) EXPECT_EQ(S_OK, port->SendShortAt(c.given, 0));
  ASSERT_EQ(std::size(cases), shorts.size());
  for (size_t i = 0; i < shorts.size(); ++i) EXPECT_EQ(cases[i].sent, shorts[i]) << i;
  const BYTE fullFrame[] = {0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x61, 0x02, 0x03, 0x04, 0xF7};
  EXPECT_EQ(S_OK, port->SendLongAt(fullFrame, sizeof fullFrame, 0));
  EXPECT_EQ(E_INVALIDARG, port->SendLongNow(nullptr, 0));
  ASSERT_EQ(1u, longs.size());
  EXPECT_EQ(std::vector<BYTE>(fullFrame, fullFrame + sizeof fullFrame), longs[0]);
  port->AddRef();
  port->Release();
  EXPECT_FALSE(closed);
  port->Release();
  EXPECT_TRUE(closed);
}

}  // namespace
