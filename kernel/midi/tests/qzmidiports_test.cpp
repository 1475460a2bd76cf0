/*
 * Checks lists of MIDI ports filled in two ways: from the system's own devices, compared with the
 * counts the Windows multimedia functions give, and from sub-ports of soft synths appended one by
 * one. The second test also follows names, the enabled flag, removal by synth and the answers to
 * bad arguments.
 */
#include <gtest/gtest.h>

#include <mmsystem.h>

#include "kernel/midi/qzmidiports.h"

namespace {

std::wstring NameOf(IQzMidiPort* port) {
  wchar_t text[kMidiPortNameChars] = {};
  EXPECT_EQ(port->GetName(text, kMidiPortNameChars), S_OK);
  return text;
}

TEST(MidiPortList, SystemDevicesMatchTheSystemCountsAndNameThemselves) {
  QzMidiPortList* out = nullptr;
  QzMidiPortList* in = nullptr;
  ASSERT_EQ(QzMidiPortList::Create(&out), S_OK);
  ASSERT_EQ(QzMidiPortList::Create(&in), S_OK);
  EXPECT_EQ(out->EnumerateSystemDevices(TRUE), S_OK);
  EXPECT_EQ(in->EnumerateSystemDevices(FALSE), S_OK);
  EXPECT_EQ(out->Count(TRUE), static_cast<int32_t>(midiOutGetNumDevs()));
  EXPECT_EQ(in->Count(TRUE), static_cast<int32_t>(midiInGetNumDevs()));
  for (int32_t i = 0; i < out->Count(TRUE); ++i) {
    // A non-null marker that is never dereferenced; it shows that the failing call sets the
    // pointer to null.
    IQzSoftSynth* synth = reinterpret_cast<IQzSoftSynth*>(1);
    EXPECT_EQ(out->Get(i)->GetSoftSynth(&synth), E_NOINTERFACE);
    EXPECT_EQ(synth, nullptr);
  }
  QzMidiPortList::Destroy(out);
  QzMidiPortList::Destroy(in);
  QzMidiPortList::Destroy(nullptr);
}

TEST(MidiPortList, SoftSynthSubPortsAreNumberedAndRemovedWithTheirSynth) {
  QzMidiPortList* list = nullptr;
  ASSERT_EQ(QzMidiPortList::Create(&list), S_OK);
  IQzSoftSynth* a = nullptr;
  IQzSoftSynth* b = nullptr;
  ASSERT_EQ(QzSoftSynth_Create(nullptr, L"Pad", &a), S_OK);
  ASSERT_EQ(QzSoftSynth_Create(nullptr, L"Lead", &b), S_OK);
  // Ports 0 and 2 belong to `a` and port 1 to `b`; port 2 is appended switched off, so Count(TRUE)
  // gives 3 and Count(FALSE) 2. The test lets go of each port after appending it, so the list's
  // own hold must keep it alive.
  for (int32_t i = 0; i < 3; ++i) {
    IQzMidiPort* port = nullptr;
    ASSERT_EQ(QzSoftSynth_CreateSubPort(i == 1 ? b : a, i, &port), S_OK);
    ASSERT_EQ(list->Append(port, i != 2), S_OK);
    port->Release();
  }
  EXPECT_EQ(NameOf(list->Get(0)), L"Pad 1");
  EXPECT_EQ(NameOf(list->Get(1)), L"Lead 2");
  EXPECT_EQ(list->Get(2)->GetType(), kMidiPortSoftSynth);
  EXPECT_EQ(list->Count(TRUE), 3);
  EXPECT_EQ(list->Count(FALSE), 2);
  EXPECT_EQ(list->RemovePortsOf(a), 2);
  EXPECT_EQ(list->Count(TRUE), 1);
  // The remaining port moves up to index 0 but keeps the number in its name.
  EXPECT_EQ(NameOf(list->Get(0)), L"Lead 2");
  EXPECT_EQ(list->Get(1), nullptr);

  wchar_t small[4];
  // Four characters hold "Lea" and the terminator: a name too long is cut and still answered with
  // S_OK.
  EXPECT_EQ(list->Get(0)->GetName(small, 4), S_OK);
  EXPECT_STREQ(small, L"Lea");
  EXPECT_EQ(list->Get(0)->GetName(nullptr, 4), E_POINTER);
  EXPECT_EQ(list->Get(0)->GetName(small, 0), E_INVALIDARG);
  EXPECT_EQ(list->Append(nullptr, TRUE), E_POINTER);
  // Both arguments are bad here, and the null pointer is the one reported.
  EXPECT_EQ(QzSoftSynth_CreateSubPort(a, -1, nullptr), E_POINTER);
  IQzMidiPort* none = nullptr;
  EXPECT_EQ(QzSoftSynth_CreateSubPort(a, -1, &none), E_INVALIDARG);
  EXPECT_EQ(QzSoftSynth_CreateSubPort(nullptr, 0, &none), E_POINTER);

  // A synth without plug-in is its own single port.
  IQzSoftSynthPort* own = nullptr;
  ASSERT_EQ(a->QueryInterface(IID_IQzSoftSynthPort, reinterpret_cast<void**>(&own)), S_OK);
  EXPECT_EQ(own->Query(), S_OK);
  EXPECT_EQ(NameOf(own), L"Pad");
  own->Release();
  QzMidiPortList::Destroy(list);
  a->Release();
  b->Release();
}

}  // namespace
