/*
 * Registers one soft synth with the device manager and follows it through the manager's life:
 * refused before there is a manager, listed once, let go when the manager is destroyed. The
 * plug-in behind the synth counts its references, so the last checks show that neither the manager
 * nor the synth still holds anything.
 */
#include <gtest/gtest.h>

#include <objidl.h>

#include "kernel/midi/qzmidiports.h"
#include "midi/mididevicemanager.h"

namespace {

// A plug-in that is only a class id.
class PlainPlugIn final : public IPersist {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IPersist) return E_NOINTERFACE;
    *out = static_cast<IPersist*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs)); }
  // Only counts and deletes nothing, since the plug-in lives on the test's stack; the count starts
  // at 1 for the test itself.
  ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(InterlockedDecrement(&refs)); }
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* id) override {
    *id = GUID_NULL;
    return S_OK;
  }
  volatile LONG refs = 1;
};

TEST(MIDIDeviceManager, SoftSynthsAreListedOnceAndOnlyWithAManager) {
  PlainPlugIn plugIn;
  IQzSoftSynth* synth = nullptr;
  ASSERT_EQ(QzSoftSynth_Create(&plugIn, L"Keys", &synth), S_OK);
  EXPECT_EQ(MIDIDeviceManager_RegisterSoftSynth(synth), E_UNEXPECTED);  // no manager
  ASSERT_EQ(MIDIDeviceManager_Create(), S_OK);
  EXPECT_EQ(MIDIDeviceManager_Create(), S_FALSE);
  EXPECT_EQ(MIDIDeviceManager_RegisterSoftSynth(synth), S_OK);
  EXPECT_EQ(MIDIDeviceManager_RegisterSoftSynth(synth), S_FALSE);
  EXPECT_EQ(MIDIDeviceManager_RegisterSoftSynth(&plugIn), E_NOINTERFACE);  // no soft synth interface
  EXPECT_EQ(MIDIDeviceManager_RegisterSoftSynth(nullptr), E_POINTER);
  ASSERT_EQ(MIDIDeviceManager_GetDeviceCount(), 1);
  // COM gives one IUnknown pointer per object, so this is the pointer to compare with the listed
  // device.
  IUnknown* identity = nullptr;
  ASSERT_EQ(synth->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
  EXPECT_EQ(MIDIDeviceManager_GetDevice(0), identity);
  EXPECT_EQ(MIDIDeviceManager_GetDevice(1), nullptr);
  // Returned before the synth's last Release, which could not reach 0 otherwise.
  identity->Release();
  MIDIDeviceManager_Destroy();
  EXPECT_FALSE(MIDIDeviceManager_IsPresent());
  EXPECT_EQ(synth->Release(), 0u);  // the manager let its reference go
  EXPECT_EQ(plugIn.refs, 1);
}

}  // namespace
