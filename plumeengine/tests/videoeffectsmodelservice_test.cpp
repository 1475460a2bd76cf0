#include "plumeengine/videoeffectsmodelservice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "kernel/vocabulary/results.h"
#include "kernel/tests/memorystream.h"
#include "model/tests/fakevideoeffects.h"
#include "plumeengine/tests/plugintables.h"
#include "plumeengine/videopluginlist.h"

namespace {

using plume_test::FilterTable;
using plume_test::PlumeCatalog;
using plume_test::TestClsid;

// The host's service installed in the model and the program-wide list built
// from a filter and two own plug-ins.
class VideoEffectsServiceTest : public ::testing::Test {
 protected:
  VideoEffectsServiceTest()
      : catalog({{L"glow1", kPlumeContextFilter, {}}, {L"glow1", kPlumeContextTransition, {}}}),
        installed(VideoEffects_ModelService()) {
    filters.Add(TestClsid(1), 2, 0, L"Sharpen");
  }
  void SetUp() override { ASSERT_EQ(VideoPlugInList_Startup(filters.Table(), &catalog), S_OK); }
  void TearDown() override { VideoPlugInList_Shutdown(); }
  FilterTable filters;
  PlumeCatalog catalog;
  ScopedVideoEffects installed;
};

TEST_F(VideoEffectsServiceTest, TheModelFindsPlugInsInTheProgramsList) {
  const VideoPlugInList* list = VideoPlugInList_Get();
  EXPECT_EQ(VideoPluginList_FindById(L"{Plume:glow1}", 5), list->At(2));
  EXPECT_EQ(VideoPluginList_FindById(L"Sharpen", 2), list->At(0));
  EXPECT_EQ(VideoPluginList_FindById(L"{Plume:glow1}", 11), nullptr);
  VideoPlugInList_Shutdown();
  EXPECT_EQ(VideoPluginList_FindById(L"Sharpen", 2), nullptr);  // no list, no plug-ins
}

TEST_F(VideoEffectsServiceTest, AChainRefusesAPlugInWhoseInstanceCannotBeMadeAndStaysUnchanged) {
  CVideoEffectChain chain;
  EXPECT_EQ(chain.Insert(VideoPlugInList_Get()->At(0), -1, -1), nullptr);
  EXPECT_EQ(chain.Count(), 0);
  HRESULT hr = S_OK;
  EXPECT_EQ(VideoPlugInDescriptor_CreateInstance(nullptr, &hr), nullptr);
  EXPECT_EQ(hr, E_POINTER);
}

TEST_F(VideoEffectsServiceTest, AShortRecordHeadIsRefusedWithoutAppendingOrRewinding) {
  const std::vector<uint8_t> bytes(12, 0x30);
  IStream* stream = test_streams::StreamOf(bytes);
  CVideoEffectChain chain;
  HRESULT hr = S_OK;
  wchar_t name[260] = {L'x', 0};
  EXPECT_EQ(VideoEffectChain_LoadInstance(&chain, stream, 0, &hr, name, 260, TRUE), nullptr);
  EXPECT_EQ(hr, QZ_E_SHORTRECORD);
  EXPECT_EQ(chain.Count(), 0);
  EXPECT_EQ(name[0], 0);
  LARGE_INTEGER zero = {};
  ULARGE_INTEGER at = {};
  stream->Seek(zero, STREAM_SEEK_CUR, &at);
  EXPECT_EQ(at.QuadPart, 12u);
  stream->Release();
  EXPECT_EQ(VideoEffectChain_LoadInstance(&chain, nullptr, 0, &hr, nullptr, 0, TRUE), nullptr);
  EXPECT_EQ(hr, E_POINTER);
}

}  // namespace
