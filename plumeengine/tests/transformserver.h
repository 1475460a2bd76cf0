// The test filter's server registered for a test, with "Test Dimmer" in the
// plug-in list and the host's service installed in the model; frames of
// premultiplied 32-bit BGRA from a seed and the filter's reference pictures.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "kernel/dib/qzpixeltype.h"
#include "model/core/videoeffectchain.h"
#include "model/tests/fakevideoeffects.h"
#include "plumeengine/cookedstate.h"
#include "plumeengine/tests/plugintables.h"
#include "plumeengine/tests/testtransform/testtransform.h"
#include "plumeengine/videoeffectsmodelservice.h"
#include "plumeengine/videoplugininstancedxt.h"
#include "plumeengine/videopluginlist.h"

namespace plume_test {

constexpr int kWidth = 24;
constexpr int kHeight = 10;
constexpr int32_t kStrongKey = 100;
constexpr int64_t kSecondKey = 1000;

// A 32-bit BGRA picture with premultiplied colour from a seed.
class Frame {
 public:
  explicit Frame(uint32_t seed = 0) {
    EXPECT_EQ(QzDibAlloc(QZPIXEL_BGRA32, kWidth, kHeight, nullptr, 0, &header_), S_OK);
    std::mt19937 random(seed);
    BYTE* p = Pixels();
    for (int i = 0; i < kWidth * kHeight; ++i, p += 4) {
      p[3] = static_cast<BYTE>(random() % 256);
      for (int c = 0; c < 3; ++c) p[c] = static_cast<BYTE>(p[3] ? random() % (p[3] + 1u) : 0);
    }
  }
  ~Frame() { QzDibFree(header_, 0); }
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;
  BYTE* Pixels() const { return QzDib_PackedBits(header_); }
  std::vector<BYTE> Bytes() const { return std::vector<BYTE>(Pixels(), Pixels() + kWidth * kHeight * 4); }
  VideoFxImage Image(int64_t time = 0) const { return {header_, Pixels(), nullptr, 0, nullptr, time}; }

 private:
  BITMAPINFOHEADER* header_ = nullptr;
};

// The reference of the test filter: colour × strength / 100, alpha kept;
// between two keyframes the two pictures mixed by the position.
inline std::vector<BYTE> Scaled(const std::vector<BYTE>& in, int strength) {
  std::vector<BYTE> out(in);
  for (size_t i = 0; i < in.size(); ++i)
    if (i % 4 != 3) out[i] = static_cast<BYTE>((in[i] * strength + 50) / 100);
  return out;
}
inline std::vector<BYTE> Mixed(const std::vector<BYTE>& a, const std::vector<BYTE>& b, double p) {
  std::vector<BYTE> out(a.size());
  for (size_t i = 0; i < a.size(); ++i) out[i] = static_cast<BYTE>(std::lround(a[i] * (1.0 - p) + b[i] * p));
  return out;
}

struct KeyBytes final : IVideoFxKeyInput {
  std::vector<BYTE> bytes;
  void AddBytes(const void* data, uint32_t length) override {
    const auto* p = static_cast<const BYTE*>(data);
    bytes.insert(bytes.end(), p, p + length);
  }
};

using CookedPtr = std::unique_ptr<CVideoPluginCookedInfo>;

class TransformServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring dll = path;
    folder_ = dll.substr(0, dll.find_last_of(L'\\') + 1);
    server_ = LoadLibraryW((folder_ + kTestTransformDll).c_str());
    ASSERT_NE(server_, nullptr);
    auto registerServer =
        reinterpret_cast<HRESULT(WINAPI*)()>(reinterpret_cast<void*>(GetProcAddress(server_, "DllRegisterServer")));
    live_ = reinterpret_cast<TestTransformLiveObjectsProc>(
        reinterpret_cast<void*>(GetProcAddress(server_, "TestTransform_LiveObjects")));
    ASSERT_NE(registerServer, nullptr);
    if (live_) liveAtStart_ = live_();  // objects other tests' faulted filters left behind
    ASSERT_EQ(registerServer(), S_OK);
    filters.Add(CLSID_TestTransform, kVideoPlugInKindEffect, 0, L"Test Dimmer");
    ASSERT_EQ(VideoPlugInList_Startup(filters.Table(), nullptr), S_OK);
    descriptor = VideoPlugInList_Get()->FindByClsid(CLSID_TestTransform);
    ASSERT_NE(descriptor, nullptr);
  }
  void TearDown() override {
    chain.reset();
    VideoPlugInList_Shutdown();
    if (live_) EXPECT_EQ(live_(), liveAtStart_ + abandoned_) << "every filter object released";
    if (server_) {
      auto unregisterServer = reinterpret_cast<HRESULT(WINAPI*)()>(
          reinterpret_cast<void*>(GetProcAddress(server_, "DllUnregisterServer")));
      if (unregisterServer) unregisterServer();
    }
    CoFreeUnusedLibraries();
    CoUninitialize();
  }
  static void SetStrength(CVideoPluginInstance* instance, int32_t strength) {
    ITestTransformSetting* setting = nullptr;
    ASSERT_EQ(instance->GetFilterCache()->filter->QueryInterface(IID_ITestTransformSetting,
                                                                  reinterpret_cast<void**>(&setting)),
              S_OK);
    setting->SetStrength(strength);
    setting->Release();
  }
  static ITestTransformSetting* Setting(IUnknown* object) {
    ITestTransformSetting* setting = nullptr;
    object->QueryInterface(IID_ITestTransformSetting, reinterpret_cast<void**>(&setting));
    return setting;
  }
  // An instance whose keyframe at 0 has the strength `first` and, when
  // `second` is not negative, one at kSecondKey with that strength.
  CVideoPluginInstance* NewInstance(int32_t first, int32_t second = -1) {
    CVideoPluginInstance* instance = chain->Insert(descriptor, -1, -1);
    EXPECT_NE(instance, nullptr);
    if (!instance) return nullptr;
    SetStrength(instance, first);
    EXPECT_EQ(instance->InsertKeyframe(0), S_OK);
    if (second >= 0) {
      SetStrength(instance, second);
      EXPECT_EQ(instance->InsertKeyframe(kSecondKey), S_OK);
    }
    return instance;
  }
  static CookedPtr Cook(CVideoPluginInstance* instance, BOOL privateCopy, int64_t time, int64_t length = -1) {
    CVideoPluginCookedInfo* cooked = nullptr;
    EXPECT_EQ(instance->CreateCooked(&cooked, privateCopy, time, 0, length, 30.0), S_OK);
    return CookedPtr(cooked);
  }
  static std::vector<BYTE> Render(CVideoPluginCookedInfo* cooked, const Frame& input, int view = 0, int views = 1) {
    Frame output;
    EXPECT_EQ(cooked->ApplyFilter(output.Image(), input.Image(), TRUE, nullptr, view, views, 0, 0.0, 0, 0), S_OK);
    return output.Bytes();
  }
  FilterTable filters;
  const VideoPlugInDescriptor* descriptor = nullptr;
  ScopedVideoEffects installed{VideoEffects_ModelService()};
  std::unique_ptr<CVideoEffectChain> chain = std::make_unique<CVideoEffectChain>();
  HMODULE server_ = nullptr;
  TestTransformLiveObjectsProc live_ = nullptr;
  // The server's objects alive as the test starts, and those a guarded
  // call of this test that faulted or threw left behind (the guard abandons
  // what the frames under it held).
  LONG liveAtStart_ = 0;
  LONG abandoned_ = 0;
  std::wstring folder_;
};

}  // namespace plume_test
