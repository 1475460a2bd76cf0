#include <gtest/gtest.h>

#include <vector>

#include "kernel/mixer/qzmixerengine.h"
#include "kernel/mixer/qzmixerports.h"

namespace {

class MixerPortsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(QzMixerEngine::Create(&engine, 2, 3), S_OK);
    ASSERT_EQ(engine->QueryInterface(IID_IQzMixerPortEnum, reinterpret_cast<void**>(&ports)), S_OK);
  }
  void TearDown() override {
    ports->Release();
    engine->Release();
  }
  // The enumeration's ports in order, with references.
  std::vector<IQzMixerPort*> All() {
    std::vector<IQzMixerPort*> out;
    IUnknown* item = nullptr;
    while (ports->Next(&item) == S_OK) {
      IQzMixerPort* port = nullptr;
      EXPECT_EQ(item->QueryInterface(IID_IQzMixerPort, reinterpret_cast<void**>(&port)), S_OK);
      item->Release();
      out.push_back(port);
    }
    EXPECT_EQ(item, nullptr);
    return out;
  }

  QzMixerEngine* engine = nullptr;
  IQzMixerPortEnum* ports = nullptr;
};

TEST_F(MixerPortsTest, InputPortDescribesEveryHardwareInput) {
  std::vector<IQzMixerPort*> all = All();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0]->GetChannelId(), kMixerPortAudioInputs);
  EXPECT_EQ(all[1]->GetChannelId(), kMixerPortSoftSynths);
  QZPORTDESCRIPTION d{};
  for (int32_t index = 1; index <= 3; ++index) {
    ASSERT_EQ(all[0]->GetChannelDescription(index, &d), S_OK);
    EXPECT_EQ(d.index, index);
    EXPECT_EQ(d.channelId, kMixerPortAudioInputs);
    ASSERT_NE(d.name, nullptr);
    EXPECT_NE(d.driverName, nullptr);
    PortDescription_Free(&d);
    EXPECT_EQ(d.name, nullptr);
  }
  EXPECT_EQ(all[0]->GetChannelDescription(4, &d), S_FALSE);
  EXPECT_EQ(all[0]->GetChannelDescription(0, &d), E_INVALIDARG);
  EXPECT_EQ(all[1]->GetChannelDescription(1, &d), S_FALSE);  // synths describe their own outputs
  const int32_t refreshes = engine->GetPortRefreshCount();
  for (IQzMixerPort* port : all) EXPECT_EQ(port->Refresh(), S_OK);
  EXPECT_EQ(engine->GetPortRefreshCount(), refreshes + 1);
  ASSERT_EQ(ports->Reset(), S_OK);
  std::vector<IQzMixerPort*> again = All();
  EXPECT_EQ(again.size(), 2u);
  for (IQzMixerPort* port : all) port->Release();
  for (IQzMixerPort* port : again) port->Release();
}

TEST_F(MixerPortsTest, SoftSynthOutputsFollowTheirRoutedChannels) {
  const GUID synthClass = {0x1234, 0x5, 0x6, {7}};
  QZINPUTDESCRIPTION description{};
  description.channelId = kMixerPortSoftSynths;
  description.classId = synthClass;
  lstrcpynW(description.name, L"Keys", 32);
  std::vector<IQzMixerPort*> all = All();
  IUnknown* object = nullptr;
  EXPECT_EQ(all[0]->CreateBusObject(&description, &object), E_INVALIDARG);  // not this port's channel id
  ASSERT_EQ(all[1]->CreateBusObject(&description, &object), S_OK);
  IQzSoftSynthOutputs* outputs = nullptr;
  ASSERT_EQ(object->QueryInterface(IID_IQzSoftSynthOutputs, reinterpret_cast<void**>(&outputs)), S_OK);
  CLSID id{};
  IPersist* persist = nullptr;
  ASSERT_EQ(object->QueryInterface(IID_IPersist, reinterpret_cast<void**>(&persist)), S_OK);
  EXPECT_EQ(persist->GetClassID(&id), S_OK);
  EXPECT_TRUE(IsEqualGUID(id, synthClass));
  persist->Release();

  EXPECT_EQ(outputs->GetOutputCount(), 1);
  ASSERT_EQ(outputs->SetOutputCount(3), S_OK);
  ASSERT_EQ(outputs->EnableOutput(2, FALSE), S_OK);
  MixerChannel *first = nullptr, *second = nullptr;
  ASSERT_EQ(engine->CreateSoftSynth(object, 0, 0, &first), S_OK);
  ASSERT_EQ(engine->CreateSoftSynth(object, 0, 0, &second), S_OK);
  ASSERT_EQ(outputs->RouteOutput(1, second), S_OK);
  EXPECT_EQ(outputs->RouteOutput(3, second), E_INVALIDARG);

  QZPORTDESCRIPTION d{};
  ASSERT_EQ(outputs->GetOutputDescription(1, &d), S_OK);
  EXPECT_EQ(d.flags, kPortDescEnabled | kPortDescRouted);
  EXPECT_EQ(d.routedKind, kMixerSoftSynth);
  EXPECT_EQ(d.routedIndex, 1);  // the second soft synth channel
  EXPECT_STREQ(d.name, L"Keys 2");
  PortDescription_Free(&d);
  ASSERT_EQ(outputs->GetOutputDescription(2, &d), S_OK);
  EXPECT_EQ(d.flags, 0u);
  PortDescription_Free(&d);
  EXPECT_EQ(outputs->GetOutputDescription(3, &d), S_FALSE);

  ASSERT_EQ(engine->RemoveChannel(second), S_OK);  // the route ends with its channel
  ASSERT_EQ(outputs->GetOutputDescription(1, &d), S_OK);
  EXPECT_EQ(d.flags, kPortDescEnabled);
  EXPECT_EQ(d.routedIndex, -1);
  PortDescription_Free(&d);

  first->Release();
  second->Release();
  outputs->Release();
  object->Release();
  for (IQzMixerPort* port : all) port->Release();
}

TEST_F(MixerPortsTest, InputObjectsHaveNoOutputs) {
  QZINPUTDESCRIPTION description{};
  description.channelId = kMixerPortAudioInputs;
  description.instance = {0xabc, 1, 2, {3}};
  IUnknown* object = nullptr;
  ASSERT_EQ(QzInputBusObject_Create(&description, &object), S_OK);
  IUnknown* other = nullptr;
  EXPECT_EQ(object->QueryInterface(IID_IQzSoftSynthOutputs, reinterpret_cast<void**>(&other)), E_NOINTERFACE);
  IQzInputBusObject* input = nullptr;
  ASSERT_EQ(object->QueryInterface(IID_IQzInputBusObject, reinterpret_cast<void**>(&input)), S_OK);
  GUID guid{};
  EXPECT_EQ(input->GetGuid(&guid), S_OK);
  EXPECT_TRUE(IsEqualGUID(guid, description.instance));
  ASSERT_EQ(input->SetGuid(GUID_NULL), S_OK);
  EXPECT_EQ(input->GetGuid(&guid), S_FALSE);
  input->Release();
  object->Release();
}

}  // namespace
