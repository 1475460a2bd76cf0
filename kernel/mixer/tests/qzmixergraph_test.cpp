#include <gtest/gtest.h>

#include "kernel/mixer/qzmixerengine.h"
#include "kernel/mixer/qzmixergraph.h"

namespace {

// Counts how many holders a graph has by taking and dropping one more reference.
ULONG Holders(CQzAudioGraph* graph) {
  graph->AddRef();
  return graph->Release();
}

TEST(MixerGraphTest, NewGraphIsEmptyEnabledAndTakesItsSettings) {
  CQzAudioGraph* graph = nullptr;
  ASSERT_EQ(Mixer_CreateGraph(&graph), S_OK);
  EXPECT_EQ(graph->Count(), 0);
  EXPECT_EQ(graph->GetProperty(QZAUDIOGRAPH_PROP_ENABLED), 1u);
  EXPECT_EQ(Mixer_PrepareGraph(graph, FALSE, 32), S_OK);
  EXPECT_EQ(graph->GetProperty(QZAUDIOGRAPH_PROP_ENABLED), 0u);
  EXPECT_EQ(graph->GetProperty(QZAUDIOGRAPH_PROP_OPTIONS), 32u);
  EXPECT_EQ(Mixer_PrepareGraph(nullptr, TRUE, 0), E_POINTER);
  EXPECT_EQ(Mixer_CreateGraph(nullptr), E_POINTER);
  graph->Release();
}

TEST(MixerGraphTest, ChannelsHoldTheirGraphsThroughAnAbortedConfiguration) {
  QzMixerEngine* engine = nullptr;
  ASSERT_EQ(QzMixerEngine::Create(&engine, 2, 2), S_OK);
  MixerChannel* bus = nullptr;
  ASSERT_EQ(engine->CreateBus(kMixerRouteToBus, &bus), S_OK);
  CQzAudioGraph* first = nullptr;
  CQzAudioGraph* second = nullptr;
  ASSERT_EQ(Mixer_CreateGraph(&first), S_OK);
  ASSERT_EQ(Mixer_CreateGraph(&second), S_OK);
  ASSERT_EQ(engine->AttachFxChain(bus, first), S_OK);
  EXPECT_EQ(Holders(first), 2u);
  EXPECT_GT(first->BuildCount(), 0);

  // Replacing the chain inside a bracket and aborting brings the first graph back alive.
  ASSERT_EQ(engine->BeginConfiguration(), S_OK);
  ASSERT_EQ(engine->AttachFxChain(bus, second), S_OK);
  EXPECT_EQ(Holders(first), 2u);  // the bracket keeps it
  engine->AbortConfiguration();
  EXPECT_EQ(bus->GetFxChain(), first);
  EXPECT_EQ(Holders(first), 2u);
  EXPECT_EQ(Holders(second), 1u);

  bus->SetSecondGraph(second);
  EXPECT_EQ(Holders(second), 2u);
  engine->FailCallsAfter(0);
  EXPECT_EQ(engine->AttachFxChain(bus, second), E_FAIL);
  EXPECT_EQ(bus->GetFxChain(), first);

  // A removed channel takes no chain; releasing the channel drops both graphs.
  ASSERT_EQ(engine->RemoveChannel(bus), S_OK);
  EXPECT_EQ(engine->AttachFxChain(bus, second), E_INVALIDARG);
  bus->Release();
  EXPECT_EQ(Holders(first), 1u);
  EXPECT_EQ(Holders(second), 1u);
  first->Release();
  second->Release();
  engine->Release();
}

}  // namespace
