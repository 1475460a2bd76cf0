// A mixer with a project over it for the bus record tests: what a bus
// record carries of a bus, values unlike the defaults for every kind of bus,
// and the way back to a new channel's values.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/memorystream.h"
#include "kernel/audio/qzaudiofx.h"
#include "kernel/mixer/qzmixergraph.h"
#include "model/storage/mixerbusrecord.h"
#include "model/tests/mixer_fixture.h"
#include "shell/startup/programservices.h"


inline const CLSID kDelay = {0x6e2d7a21, 0x2222, 0x4b3c, {0x91, 0x02, 0x21, 0x32, 0x43, 0x54, 0x65, 0x01}};

inline IStream* NewStream() {
  IQzMemoryBufferStream* stream = nullptr;
  EXPECT_EQ(QzMemoryBufferStream_Create(&stream), S_OK);
  return stream;
}

inline void Rewind(IStream* stream) {
  LARGE_INTEGER zero{};
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
}

// Everything of a bus a record carries, for comparison.
struct BusState {
  std::wstring name;
  int32_t outputs[3];
  int32_t inputPort, inputMode, row;
  double level[6], inputLevel[2];
  QzMixerPan pan;
  BOOL mute, solo, controlMute;
  int32_t chainPosition;
  std::vector<QzMixerSend> sends;
  std::vector<std::string> plugins;

  static BusState Of(const MixerChannel* c) {
    BusState s{};
    s.name = c->GetName();
    s.outputs[0] = c->GetOutput(3);
    s.outputs[1] = c->GetOutput(12);
    s.outputs[2] = c->GetOutput(48);
    c->GetInputPort(&s.inputPort, &s.inputMode);
    s.row = c->GetTimelinePosition();
    for (int i = 0; i < 6; ++i) s.level[i] = c->GetLevel(i);
    for (int i = 0; i < 2; ++i) s.inputLevel[i] = c->GetInputLevel(i);
    s.pan = c->GetPan();
    s.mute = c->GetMute();
    s.solo = c->GetSolo();
    s.controlMute = c->Controls().muted;
    s.chainPosition = c->Controls().fxChainPosition;
    const QzMixerChannelParams p = c->GetParams();
    s.sends.assign(p.sends, p.sends + p.sendCount);
    if (void* chain = c->GetFxChain()) {
      CQzAudioFilterEnum* walk = nullptr;
      static_cast<CQzAudioGraph*>(chain)->EnumFilters(&walk);
      IQzAudioFilter* f = nullptr;
      while (walk && walk->Next(1, &f, nullptr) == S_OK && f) {
        char data[64] = {};
        s.plugins.push_back(std::to_string(f->GetStateWord()) + ":" +
                            std::string(data, f->GetUserData(data, sizeof data)));
        f->Release();
      }
      if (walk) walk->Release();
    }
    return s;
  }
};

inline void ExpectSame(const BusState& a, const BusState& b, const char* what) {
  SCOPED_TRACE(what);
  EXPECT_EQ(a.name, b.name);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(a.outputs[i], b.outputs[i]) << "output " << i;
  EXPECT_EQ(a.inputPort, b.inputPort);
  EXPECT_EQ(a.inputMode, b.inputMode);
  EXPECT_EQ(a.row, b.row);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(a.level[i], b.level[i]) << "level " << i;
  for (int i = 0; i < 2; ++i) EXPECT_EQ(a.inputLevel[i], b.inputLevel[i]) << "input level " << i;
  EXPECT_EQ(0, std::memcmp(&a.pan, &b.pan, sizeof a.pan)) << "pan";
  EXPECT_EQ(a.mute, b.mute);
  EXPECT_EQ(a.solo, b.solo);
  EXPECT_EQ(a.controlMute, b.controlMute);
  EXPECT_EQ(a.chainPosition, b.chainPosition);
  ASSERT_EQ(a.sends.size(), b.sends.size());
  for (size_t i = 0; i < a.sends.size(); ++i)
    EXPECT_EQ(0, std::memcmp(&a.sends[i], &b.sends[i], sizeof a.sends[i])) << "send " << i;
  EXPECT_EQ(a.plugins, b.plugins);
}

class MixerBusRecordTest : public MixerTest {
 protected:
  void SetUp() override {
    ProgramServices_InstallAudioServices();
    MixerTest::SetUp();
    QzPlugIn_RegisterClass(kDelay, L"Delay", 2);
  }
  void TearDown() override {
    MixerTest::TearDown();
    QzPlugIn_UnregisterClass(kDelay);
    ProgramServices_UninstallAudioServices();
  }

  // The first channel of the kind (the engine keeps it).
  MixerChannel* Nth(int32_t kind) {
    MixerChannel* channel = nullptr;
    EXPECT_EQ(engine->GetChannel(kind, 0, &channel), S_OK);
    if (channel) channel->Release();
    return channel;
  }

  // Values unlike the defaults, different for every bus (exact in a float).
  void Dress(MixerChannel* c, int n) {
    c->SetName((L"Bus record " + std::to_wstring(n)).c_str());
    // Buses other than the master keep the levels of their first pair.
    const int levels = c->GetKind() == kMixerMaster ? 6 : 2;
    for (int i = 0; i < levels; ++i) c->SetLevel(0.25 * (i + 1) + n * 0.125, 1u << i);
    c->SetInputLevel(0.5 + n, 0x1);
    c->SetInputLevel(0.75, 0x2);
    c->SetPan(-0.5f, 0.25f, 0.5f, 0.75f, 0.125f, 2, 7u + n);
    c->SetMute(n % 2);
    c->SetSolo(!(n % 2));
    c->Controls().muted = TRUE;
    c->Controls().fxChainPosition = 1;
    c->SetTimelinePosition(3 + n);
    if (c->GetKind() == kMixerBus || c->GetKind() == kMixerInputBus) c->SetInputPort(1, 2);
    CQzAudioGraph* chain = nullptr;
    ASSERT_EQ(Mixer_CreateGraph(&chain), S_OK);
    ASSERT_EQ(chain->AddByClassId(kDelay, nullptr, -1), S_OK);
    CQzAudioFilterEnum* walk = nullptr;
    chain->EnumFilters(&walk);
    IQzAudioFilter* f = nullptr;
    if (walk->Next(1, &f, nullptr) == S_OK && f) {
      f->SetStateWord(0x300 + n);
      const std::string data = "delay " + std::to_string(n);
      f->SetUserData(data.data(), static_cast<DWORD>(data.size()));
      f->Release();
    }
    walk->Release();
    if (c->GetKind() == kMixerVideoBus)
      c->SetFxChain(chain);
    else
      ASSERT_EQ(engine->AttachFxChain(c, chain), S_OK);
    chain->Release();
  }

  // Back to a new channel's values.
  void Reset(MixerChannel* c) {
    c->SetName(L"");
    c->RestoreParams(QzMixerChannelParams{});
    for (int i = 0; i < 6; ++i) c->SetLevel(1.0, 1u << i);
    c->SetInputLevel(1.0, 0x3);
    c->SetPan(0, 0, 1, 0, 0, 0, 0);
    c->Controls().muted = FALSE;
    c->Controls().fxChainPosition = 0;
    c->SetTimelinePosition(-1);
    c->SetOutput(kMixerRouteToBus, 3);
    if (c->GetKind() == kMixerBus || c->GetKind() == kMixerInputBus) c->SetInputPort(-2, 0);
    if (c->GetKind() == kMixerVideoBus)
      c->SetFxChain(nullptr);
    else
      engine->AttachFxChain(c, nullptr);
  }
};

