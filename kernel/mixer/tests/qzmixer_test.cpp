#include <gtest/gtest.h>

#include "kernel/mixer/qzmixer.h"
#include "kernel/vocabulary/results.h"

namespace {

class MixerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(QzMixer::Create(&mixer, 4, 2), S_OK); }
  void TearDown() override { QzMixer::Destroy(mixer); }

  MixerChannel* Add(int32_t kind, int32_t index) {
    MixerChannel* channel = nullptr;
    EXPECT_EQ(mixer->AddChannel(kind, index, &channel), S_OK);
    channel->Release();  // the mixer keeps its own reference
    return channel;
  }

  QzMixer* mixer = nullptr;
};

TEST_F(MixerTest, StartsWithPortsMasterAndVideoBus) {
  EXPECT_EQ(mixer->CountOfKind(kMixerOutputPort), 4);
  EXPECT_EQ(mixer->CountOfKind(kMixerInputPort), 2);
  ASSERT_NE(mixer->FindChannel(kMixerMaster, 0), nullptr);
  ASSERT_NE(mixer->FindChannel(kMixerVideoBus, -1), nullptr);
  EXPECT_EQ(mixer->GetObjectCount(), 8);
  EXPECT_EQ(mixer->GetObject(8), nullptr);
  EXPECT_EQ(mixer->GetObject(-1), nullptr);
  EXPECT_EQ(mixer->AddChannel(kMixerOutputPort, 9, nullptr), E_INVALIDARG);
  QzMixer* bad = nullptr;
  EXPECT_EQ(QzMixer::Create(&bad, -1, 0), E_INVALIDARG);
  EXPECT_EQ(bad, nullptr);
}

TEST_F(MixerTest, OutputsByChannelMask) {
  MixerChannel* master = mixer->FindChannel(kMixerMaster, 0);
  EXPECT_EQ(master->SetOutput(1, 3), S_OK);
  EXPECT_EQ(master->SetOutput(2, 12), S_OK);
  EXPECT_EQ(master->SetOutput(3, 48), S_OK);
  EXPECT_EQ(master->GetOutput(3), 1);
  EXPECT_EQ(master->GetOutput(8), 2);
  EXPECT_EQ(master->GetOutput(16), 3);
  EXPECT_EQ(master->SetOutput(5, 0), E_INVALIDARG);
  EXPECT_EQ(master->GetOutput(0), -1);
  EXPECT_EQ(master->SetOutput(7, 63), S_OK);  // every pair
  EXPECT_EQ(master->GetOutput(48), 7);
}

TEST_F(MixerTest, SendsNeverMakeALoop) {
  MixerChannel* a = Add(kMixerBus, 1);
  MixerChannel* b = Add(kMixerBus, 2);
  MixerChannel* fx = Add(kMixerFxSend, 0);
  MixerChannel* master = mixer->FindChannel(kMixerMaster, 0);
  EXPECT_TRUE(a->CanSendTo(b));
  ASSERT_EQ(b->SetOutput(kMixerRouteToBus | 1, 3), S_OK);  // B feeds A
  EXPECT_FALSE(a->CanSendTo(b));
  EXPECT_TRUE(b->CanSendTo(a));
  EXPECT_FALSE(a->CanSendTo(a));
  EXPECT_FALSE(a->CanSendTo(master));
  EXPECT_FALSE(master->CanSendTo(a));
  EXPECT_FALSE(a->CanSendTo(nullptr));
  ASSERT_EQ(fx->SetOutput(1, 3), S_OK);  // the FX send returns to bus A
  EXPECT_FALSE(a->CanSendTo(fx));
  EXPECT_TRUE(b->CanSendTo(fx));
  ASSERT_EQ(a->SetOutput(2, 3), S_OK);  // a hardware port ends every chain
  EXPECT_TRUE(a->CanSendTo(b) == FALSE);  // B still feeds A
  EXPECT_TRUE(b->CanSendTo(a));
}

TEST_F(MixerTest, RemovedChannelIsDetachedAndKeptAliveByItsHolders) {
  MixerChannel* bus = nullptr;
  ASSERT_EQ(mixer->AddChannel(kMixerBus, 1, &bus), S_OK);
  EXPECT_GE(bus->GetEngineHandle(), 0);
  EXPECT_EQ(mixer->RemoveChannel(bus), S_OK);
  EXPECT_EQ(bus->GetEngineHandle(), -1);
  EXPECT_EQ(bus->GetMixer(), nullptr);
  EXPECT_EQ(mixer->FindChannel(kMixerBus, 1), nullptr);
  EXPECT_EQ(mixer->RemoveChannel(bus), QZ_E_NOTFOUND);
  EXPECT_EQ(mixer->RemoveChannel(nullptr), E_POINTER);
  EXPECT_EQ(bus->SetName(L"Bus A"), S_OK);  // still usable through the caller's reference
  EXPECT_STREQ(bus->GetName(), L"Bus A");
  EXPECT_EQ(bus->Release(), 0);
  // Handles of the remaining objects stay their positions.
  for (int32_t i = 0; i < mixer->GetObjectCount(); ++i) EXPECT_EQ(mixer->GetObject(i)->GetEngineHandle(), i);
}

TEST_F(MixerTest, ChannelFieldsValidateInput) {
  MixerChannel* bus = Add(kMixerBus, 1);
  EXPECT_EQ(bus->SetName(nullptr), E_POINTER);
  EXPECT_EQ(bus->SetTimelinePosition(-2), E_INVALIDARG);
  EXPECT_EQ(bus->SetTimelinePosition(3), S_OK);
  EXPECT_EQ(bus->GetTimelinePosition(), 3);
  EXPECT_EQ(bus->GetInputPort(nullptr, nullptr), E_POINTER);
  EXPECT_EQ(bus->SetInputPort(-7, 1), S_OK);
  int32_t port = 0, mode = 0;
  EXPECT_EQ(bus->GetInputPort(&port, &mode), S_OK);
  EXPECT_EQ(port, -2);
  EXPECT_EQ(mode, 1);
  EXPECT_EQ(bus->GetContextList(nullptr), E_POINTER);
  wchar_t longName[100];
  for (wchar_t& c : longName) c = L'x';
  longName[99] = 0;
  EXPECT_EQ(bus->SetName(longName), S_OK);
  EXPECT_EQ(lstrlenW(bus->GetName()), 63);
}

// A channel shows the user's name while it has one and its own name (which
// follows its place) otherwise; its own name given as the user's is none.
TEST_F(MixerTest, AUserNameOutlivesTheChannelsOwnNameChanging) {
  struct Step {
    const wchar_t* own;   // SetDefaultName, or null
    const wchar_t* user;  // SetName, or null
    const wchar_t* shown;
    BOOL userNamed;
  };
  const Step steps[] = {
      {nullptr, L"Early", L"Early", TRUE},         // a name before the list named the channel
      {L"Bus A", nullptr, L"Early", TRUE},         // the list's name leaves it
      {nullptr, L"Bus A", L"Bus A", FALSE},        // the own name typed back: the user's is gone
      {L"Bus B", nullptr, L"Bus B", FALSE},        // and the place's name shows again
      {nullptr, L"Drums", L"Drums", TRUE},
      {L"Bus C", nullptr, L"Drums", TRUE},
      {L"Drums", nullptr, L"Drums", FALSE},        // an own name that matches takes the user's over
      {L"Bus A", nullptr, L"Bus A", FALSE},
      {nullptr, L"Keys", L"Keys", TRUE},
      {nullptr, L"", L"Bus A", FALSE},             // an empty name clears the user's
      {L"Bus D", nullptr, L"Bus D", FALSE},
  };
  MixerChannel* bus = Add(kMixerBus, 1);
  MixerChannel* fresh = Add(kMixerBus, 2);
  EXPECT_EQ(S_OK, fresh->SetName(L""));  // an empty name on a channel not yet named is none either
  EXPECT_EQ(S_OK, fresh->SetDefaultName(L"Bus 2"));
  EXPECT_STREQ(L"Bus 2", fresh->GetName());
  EXPECT_FALSE(fresh->HasUserName());
  int n = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(n++);
    if (s.own) EXPECT_EQ(S_OK, bus->SetDefaultName(s.own));
    if (s.user) EXPECT_EQ(S_OK, bus->SetName(s.user));
    EXPECT_STREQ(s.shown, bus->GetName());
    EXPECT_EQ(s.userNamed, bus->HasUserName());
  }
  EXPECT_EQ(E_POINTER, bus->SetDefaultName(nullptr));
}

}  // namespace
