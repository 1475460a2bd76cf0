// Cooked render states of the host's own plug-ins: what a state captures at
// its time (position, progress, duration, frame rate, view bypass), its key
// and digest, its own or shared plug-in object, and what it renders.
#include "plumeengine/cookedplume.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "plumeengine/plumeparameter.h"
#include "plumeengine/plumeplugin.h"
#include "plumeengine/plumepluginmanager.h"
#include "plumeengine/videoplugininstanceplume.h"
#include "plumeengine/videopluginlist.h"

namespace {

// Times are in units of 100 ns, so a second is 10,000,000. The first test relies on this: one
// second at 30 frames per second is position 30.
constexpr int64_t kSecond = 10000000;
const wchar_t kCookedPlumeInvertId[] = L"{Plume:net.tavro.test.invert}";
const wchar_t kCookedPlumeWipeId[] = L"{Plume:net.tavro.test.wipe}";

// Collects the bytes that HashInto feeds it, in order, so a test can compare two keys byte by byte
// and check a key's length.
class KeyBytes final : public IVideoFxKeyInput {
 public:
  void AddBytes(const void* bytes, uint32_t length) override {
    const auto* b = static_cast<const unsigned char*>(bytes);
    data.insert(data.end(), b, b + length);
  }
  std::vector<unsigned char> data;
};

class CookedPlumeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clears the standard OpenFX search path variable, so plug-ins installed on the machine
    // through it do not join the scan.
    SetEnvironmentVariableW(L"OFX_PLUGIN_PATH", nullptr);
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    HRESULT hr = E_FAIL;
    manager_ = std::make_unique<CPlumePlugInManager>(&hr);
    ASSERT_EQ(hr, S_OK);
    ASSERT_EQ(manager_->ScanAll(path), S_OK);
    // The list is handed a raw pointer to the manager, so the manager has to exist and be scanned
    // first.
    ASSERT_EQ(VideoPlugInList_Startup(nullptr, manager_.get()), S_OK);
  }
  void TearDown() override {
    // Reverse order of SetUp: the list still holds the manager's pointer until it is shut down.
    VideoPlugInList_Shutdown();
    manager_.reset();
  }
  // Reports a missing plug-in without ending the test and then returns null, so callers check the
  // result with ASSERT_NE. The cast is unchecked: the id must name one of the host's own plug-ins.
  std::unique_ptr<CVideoPluginInstancePlume> Make(const wchar_t* id, int32_t kind) {
    const VideoPlugInDescriptor* descriptor = VideoPlugInList_Get()->FindById(id, kind);
    EXPECT_NE(descriptor, nullptr);
    HRESULT hr = E_FAIL;
    CVideoPluginInstance* made = descriptor ? descriptor->CreateInstance(&hr) : nullptr;
    EXPECT_EQ(hr, S_OK);
    return std::unique_ptr<CVideoPluginInstancePlume>(static_cast<CVideoPluginInstancePlume*>(made));
  }
  // Turns the raw out pointer into an owning one. The time, start, length and rate go to
  // CreateCooked unchanged, with -1 for no length and 0 for no rate.
  static std::unique_ptr<CVideoPluginCookedPlume> Cook(CVideoPluginInstancePlume* instance, BOOL privateCopy,
                                                       int64_t time, int64_t start, int64_t length, double rate) {
    CVideoPluginCookedInfo* cooked = nullptr;
    EXPECT_EQ(instance->CreateCooked(&cooked, privateCopy, time, start, length, rate), S_OK);
    return std::unique_ptr<CVideoPluginCookedPlume>(static_cast<CVideoPluginCookedPlume*>(cooked));
  }
  std::unique_ptr<CPlumePlugInManager> manager_;
};

TEST_F(CookedPlumeTest, ATimeWithoutLengthAndRateRendersAtThirtyFramesWithNoProgress) {
  auto instance = Make(kCookedPlumeInvertId, kVideoPlugInKindEffect);
  ASSERT_NE(instance, nullptr);
  // Position is the time since the start multiplied by the rate, with 30 standing in for a rate of
  // 0. Row two: (3 s - 1 s) * 25 = 50. Row three: 1 s * 30 = 30, and 1 s of a 4 s length gives
  // progress 0.25. Without a length the progress stays 0.
  struct Case {
    int64_t time, start, length;
    double rate, position, progress, frameRate;
  } cases[] = {
      {kSecond, 0, -1, 0.0, 30.0, 0.0, 30.0},
      {3 * kSecond, kSecond, -1, 25.0, 50.0, 0.0, 25.0},
      {3 * kSecond, 2 * kSecond, 4 * kSecond, 0.0, 30.0, 0.25, 30.0},
  };
  for (const Case& c : cases) {
    // A shared state points at the instance's own plug-in object, so its frame rate and duration
    // are checked before the next row cooks over them.
    auto cooked = Cook(instance.get(), FALSE, c.time, c.start, c.length, c.rate);
    ASSERT_NE(cooked, nullptr);
    EXPECT_DOUBLE_EQ(cooked->position, c.position) << "time " << c.time;
    EXPECT_DOUBLE_EQ(cooked->progress, c.progress) << "time " << c.time;
    EXPECT_DOUBLE_EQ(cooked->plugin->frame_rate, c.frameRate) << "time " << c.time;
    // Without a length the duration comes from the instance's owner instead.
    EXPECT_EQ(cooked->plugin->duration, c.length == -1 ? instance->ownerRef.GetDuration() : c.length);
    EXPECT_EQ(cooked->RenderTime(), c.time - c.start) << "time " << c.time;
  }
  EXPECT_EQ(instance->CreateCooked(nullptr, FALSE, 0, 0, -1, 30.0), E_POINTER);
}

TEST_F(CookedPlumeTest, TheDigestHoldsThePositionAndTheKeyOnlyTheValues) {
  auto instance = Make(kCookedPlumeInvertId, kVideoPlugInKindEffect);
  ASSERT_NE(instance, nullptr);
  CPlumePlugInParameter* mix = instance->GetPlumePlugIn()->FindParameter(L"mix");
  ASSERT_NE(mix, nullptr);
  ASSERT_EQ(mix->SetDoubleAt(0, 0.5), S_OK);  // a key: the value holds on either side
  auto early = Cook(instance.get(), FALSE, kSecond, 0, -1, 30.0);
  // Both states share one plug-in object, so the digest and key of the first are taken before the
  // second is cooked.
  const uint32_t earlyDigest = early->AddToDigest(0);
  KeyBytes earlyKey;
  early->HashInto(&earlyKey);
  auto late = Cook(instance.get(), FALSE, 2 * kSecond, 0, -1, 30.0);
  KeyBytes lateKey;
  late->HashInto(&lateKey);
  // The positions are 30 and 60, which only the digest tells apart. With a single key the value is
  // 0.5 at both times, so the keys match.
  EXPECT_NE(late->AddToDigest(0), earlyDigest);
  EXPECT_EQ(lateKey.data, earlyKey.data);
  // chain id, eight bypass words, one double value
  EXPECT_EQ(earlyKey.data.size(), 4u + 8u * 4u + 8u);

  // A second key makes the value at two seconds 1.0 instead of 0.5. The time is the same as for
  // the late state, so only the value can account for the new key.
  ASSERT_EQ(mix->SetDoubleAt(2 * kSecond, 1.0), S_OK);
  auto changed = Cook(instance.get(), FALSE, 2 * kSecond, 0, -1, 30.0);
  KeyBytes changedKey;
  changed->HashInto(&changedKey);
  EXPECT_NE(changedKey.data, earlyKey.data) << "a value that changes changes the key";
}

TEST_F(CookedPlumeTest, APrivateStateOwnsACopyAndASharedOneUsesTheInstancesObject) {
  auto instance = Make(kCookedPlumeInvertId, kVideoPlugInKindEffect);
  ASSERT_NE(instance, nullptr);
  auto shared = Cook(instance.get(), FALSE, 0, 0, -1, 30.0);
  EXPECT_FALSE(shared->OwnsPrivateObject());
  EXPECT_EQ(shared->plugin, instance->GetPlumePlugIn());
  auto own = Cook(instance.get(), TRUE, 0, 0, -1, 30.0);
  EXPECT_TRUE(own->OwnsPrivateObject());
  EXPECT_NE(own->plugin, instance->GetPlumePlugIn());
  // The copy is a different object but has the same number of parameters as the one it was made
  // from.
  EXPECT_EQ(own->plugin->ParameterCount(), instance->GetPlumePlugIn()->ParameterCount());
}

TEST_F(CookedPlumeTest, AFilterRendersOrCopiesABypassedStereoscopicView) {
  auto instance = Make(kCookedPlumeInvertId, kVideoPlugInKindEffect);
  ASSERT_NE(instance, nullptr);
  instance->SetBypassFor(TRUE, 1);
  BITMAPINFOHEADER header = {sizeof(BITMAPINFOHEADER), 16, 8, 1, 32};
  std::vector<unsigned char> source(16 * 8 * 4), inverted(source.size());
  // The values wrap at 256 to give a varied picture. The expected result inverts the three colour
  // bytes of a pixel and keeps its fourth, the alpha.
  for (size_t i = 0; i < source.size(); ++i) {
    source[i] = static_cast<unsigned char>(i * 37 + 11);
    inverted[i] = (i % 4 == 3) ? source[i] : static_cast<unsigned char>(255 - source[i]);
  }
  const VideoFxImage src = {&header, source.data(), nullptr, 64, nullptr, 0};
  // The bypass is set for view 1, so only view 1 of a two-view render copies its source. View 0
  // renders, and so does view 1 when the view count is 1. Private and shared states must agree.
  struct Case {
    BOOL privateCopy;
    int view, viewCount;
    bool copied;
  } cases[] = {{FALSE, 1, 2, true}, {FALSE, 0, 2, false}, {FALSE, 1, 1, false}, {TRUE, 1, 2, true},
               {TRUE, 0, 2, false}};
  for (const Case& c : cases) {
    auto cooked = Cook(instance.get(), c.privateCopy, 0, 0, -1, 30.0);
    // The state captures the bypass word whatever view is rendered later; the view and view count
    // are given only at render time.
    EXPECT_EQ(cooked->bypass[1], 1);
    std::vector<unsigned char> out(source.size());
    const VideoFxImage dst = {&header, out.data(), nullptr, 64, nullptr, 0};
    ASSERT_EQ(cooked->ApplyFilter(dst, src, FALSE, nullptr, c.view, c.viewCount, 5, 0.0, 0, 3), S_OK);
    EXPECT_EQ(out, c.copied ? source : inverted) << "view " << c.view << " of " << c.viewCount << " private "
                                                 << c.privateCopy;
  }
}

TEST_F(CookedPlumeTest, ATransitionRendersAtItsCookedProgress) {
  auto instance = Make(kCookedPlumeWipeId, kVideoPlugInKindTransition);
  ASSERT_NE(instance, nullptr);
  constexpr int kW = 20, kH = 4;
  BITMAPINFOHEADER header = {sizeof(BITMAPINFOHEADER), kW, kH, 1, 32};
  // Two flat pictures, 10 and 200, so one byte of a pixel tells which picture it came from.
  std::vector<unsigned char> from(kW * kH * 4, 10), to(kW * kH * 4, 200);
  const VideoFxImage a = {&header, from.data(), nullptr, kW * 4, nullptr, 0};
  const VideoFxImage b = {&header, to.data(), nullptr, kW * 4, nullptr, 0};
  for (const int64_t time : {int64_t{0}, kSecond, 3 * kSecond}) {
    auto cooked = Cook(instance.get(), FALSE, time, 0, 4 * kSecond, 30.0);
    std::vector<unsigned char> out(from.size());
    const VideoFxImage dst = {&header, out.data(), nullptr, kW * 4, nullptr, 0};
    ASSERT_EQ(cooked->ApplyTransition(dst, a, FALSE, b, FALSE, nullptr, 0, 1, 1, 0.0, 3), S_OK);
    // Progress 0, 0.25 and 0.75 over 20 columns put the edge at 0, 5 and 15. Columns left of it
    // show the second picture, the others still the first.
    const int cut = static_cast<int>(cooked->progress * kW);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        EXPECT_EQ(out[(y * kW + x) * 4], x < cut ? 200 : 10) << "time " << time << " x " << x;
  }
}

}  // namespace
