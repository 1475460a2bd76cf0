// A project over a kernel mixer engine installed in the host mixer.
#pragma once

#include <string>
#include <vector>

#include "audio/hostmixerengine.h"
#include "controlsurface/controlsurface.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/channellist.h"
#include "model/mixer/channelviews.h"
#include "model/tests/fakecontrolsurface.h"
#include "model/tests/model_fixture.h"

class MixerTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    if (!project->audioProps) {
      ASSERT_EQ(Project_CreateAudioProperties(project), S_OK);
    }
    ASSERT_EQ(QzMixerEngine::Create(&engine, 4, 3), S_OK);
    ASSERT_EQ(HostMixer_Create(engine, FALSE), S_OK);
    changes.clear();
    ControlSurface_InstallManager(&manager);
    savedPrefs = g_appPrefs;
  }
  void TearDown() override {
    ControlSurface_InstallManager(nullptr);
    Project_ReleaseChannelLists(project, 0, TRUE);
    HostMixer_Shutdown();
    engine->Release();
    g_appPrefs = savedPrefs;
    ModelTest::TearDown();
  }
  MixerChannel* Create(int32_t kind) {
    MixerChannel* channel = nullptr;
    HRESULT hr = kind == kMixerBus      ? engine->CreateBus(kMixerRouteToBus, &channel)
                 : kind == kMixerFxSend ? engine->CreateFxSend(0, &channel)
                                        : engine->CreateInputBus(-2, -2, &channel);
    EXPECT_EQ(hr, S_OK);
    if (channel) channel->Release();  // the engine keeps it
    return channel;
  }
  std::vector<std::wstring> Names() {
    std::vector<std::wstring> out;
    tQZLIST* list = project->audioProps->channels;
    for (int32_t i = 0; list && i < list->count; ++i) out.push_back(Project_GetBusByListIndex(project, i)->GetName());
    return out;
  }
  int CountChanges(uint32_t scope, uint32_t mask) {
    int n = 0;
    for (const auto& change : changes) n += change.type == 4 && change.scope == scope && change.mask == mask;
    return n;
  }

  QzMixerEngine* engine = nullptr;
  std::vector<ControlSurfaceChangeEvent> changes;
  FakeControlSurfaceManager manager{[this](const ControlSurfaceChangeEvent& change, void*) { changes.push_back(change); }};
  AppPrefs savedPrefs;
};
