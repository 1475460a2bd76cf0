// The DirectX Transform instance over a real in-process COM filter of our own.
#include "plumeengine/videoplugininstancedxt.h"

#include <gtest/gtest.h>

#include <iterator>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "kernel/vocabulary/results.h"
#include "kernel/videofx/qzfilterpresets.h"
#include "kernel/tests/memorystream.h"
#include "model/tests/fakevideoeffects.h"
#include "framework/streampeek.h"
#include "plumeengine/tests/legacyrecord.h"
#include "plumeengine/tests/plugintables.h"
#include "plumeengine/tests/testtransform/testtransform.h"
#include "plumeengine/videoeffectsmodelservice.h"
#include "plumeengine/videopluginlist.h"

namespace {

using plume_test::FilterTable;

// The test filter's server registered for the test, in the plug-in list as
// "Test Blur" (a video effect that accepts float pixels), and the host's
// service installed in the model.
class DxtInstanceTest : public ::testing::Test {
 protected:
  // COM comes up first, since the test filters are made through it. The server is then loaded and
  // registered, and the plug-in list is started last, from a table that already holds the filter.
  // A failed ASSERT leaves SetUp early but TearDown still runs, which is why it tests live_ and
  // server_ for null.
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring dll = path;
    dll = dll.substr(0, dll.find_last_of(L'\\') + 1) + kTestTransformDll;
    server_ = LoadLibraryW(dll.c_str());
    ASSERT_NE(server_, nullptr) << "testtransform.dll beside the test program";
    auto registerServer = reinterpret_cast<HRESULT(WINAPI*)()>(reinterpret_cast<void*>(GetProcAddress(server_, "DllRegisterServer")));
    // This export is optional: without it live_ stays null and TearDown leaves out the count of
    // released filters, whereas a missing DllRegisterServer ends the setup.
    live_ = reinterpret_cast<TestTransformLiveObjectsProc>(
        reinterpret_cast<void*>(GetProcAddress(server_, "TestTransform_LiveObjects")));
    ASSERT_NE(registerServer, nullptr);
    if (live_) liveAtStart_ = live_();  // objects other tests' faulted filters left behind
    ASSERT_EQ(registerServer(), S_OK);
    // The row must be in the table before Startup is given it. The table is a member of the
    // fixture, so it outlives the list, which TearDown shuts down.
    filters.Add(CLSID_TestTransform, kVideoPlugInKindEffect, kQzVideoFilterFloatPixels, L"Test Blur");
    ASSERT_EQ(VideoPlugInList_Startup(filters.Table(), nullptr), S_OK);
    descriptor = VideoPlugInList_Get()->FindByClsid(CLSID_TestTransform);
    ASSERT_NE(descriptor, nullptr);
  }
  // A test's chains are locals and are gone before this runs, so once the list is shut down too,
  // the server's count of live objects must be back at the number read in SetUp. A higher number
  // means a reference was not released.
  void TearDown() override {
    RemovePresets();
    VideoPlugInList_Shutdown();
    if (live_) {
      EXPECT_EQ(live_(), liveAtStart_) << "every filter object released";
    }
    if (server_) {
      auto unregisterServer = reinterpret_cast<HRESULT(WINAPI*)()>(reinterpret_cast<void*>(GetProcAddress(server_, "DllUnregisterServer")));
      if (unregisterServer) unregisterServer();
    }
    CoFreeUnusedLibraries();
    CoUninitialize();
    // The module is freed last because live_ and the unregister function point into it, and
    // because this reference keeps the filter's code mapped while COM lets go of its own.
    if (server_) FreeLibrary(server_);
  }
  // The presets live in the registry of the current user, under a key named by the filter's CLSID,
  // so they outlast an instance and even the process. The text form takes 38 characters and a
  // terminator, which fits in 40. The delete's result is ignored, as the key need not exist.
  static void RemovePresets() {
    wchar_t clsid[40] = {};
    StringFromGUID2(CLSID_TestTransform, clsid, 40);
    RegDeleteTreeW(HKEY_CURRENT_USER, (std::wstring(kQzFilterPresetKey) + L"\\" + clsid).c_str());
  }
  // The unchecked cast holds because the descriptor is that of the DirectX Transform filter
  // registered in SetUp; a null from Insert stays null. Tests don't delete the result, since the
  // instance goes with its chain.
  CVideoPluginInstanceDXTransform* NewInstance(CVideoEffectChain& chain) {
    return static_cast<CVideoPluginInstanceDXTransform*>(chain.Insert(descriptor, -1, -1));
  }
  // The caller owns the reference returned here and must release it, or the object count in
  // TearDown goes wrong. The filter pointer in the cache is just borrowed. The result is null if
  // the filter lacks the interface.
  static ITestTransformSetting* Setting(CVideoPluginInstance* instance) {
    ITestTransformSetting* setting = nullptr;
    instance->GetFilterCache()->filter->QueryInterface(IID_ITestTransformSetting, reinterpret_cast<void**>(&setting));
    return setting;
  }
  // Reads the live filter and not a keyframe. The -1 stands for a missing interface, so a
  // comparison with an expected strength fails instead of dereferencing null.
  static int32_t Strength(CVideoPluginInstance* instance) {
    ITestTransformSetting* setting = Setting(instance);
    const int32_t strength = setting ? setting->Strength() : -1;
    if (setting) setting->Release();
    return strength;
  }
  // Changes the live filter and leaves existing keyframes alone; a keyframe inserted afterwards
  // records the new strength. The ASSERT returns from this helper, not from the test that called
  // it.
  static void SetStrength(CVideoPluginInstance* instance, int32_t strength) {
    ITestTransformSetting* setting = Setting(instance);
    ASSERT_NE(setting, nullptr);
    setting->SetStrength(strength);
    setting->Release();
  }
  // Keyframes at the times (the first one, at 0, exists already).
  static void KeysAt(CVideoPluginInstance* instance, std::initializer_list<int64_t> times) {
    for (int64_t t : times) ASSERT_EQ(instance->InsertKeyframe(t), S_OK);
  }
  // Gives the times in list order without sorting them, so that a test can see a list that is out
  // of order, such as {10, 0} after a swap.
  static std::vector<int64_t> Times(CVideoPluginInstance* instance) {
    std::vector<int64_t> times;
    for (int i = 0; i < instance->GetKeyframeCount(); ++i) times.push_back(instance->GetKeyframeTime(i));
    return times;
  }
  // Writes the instance to an empty stream and returns what was written, so two instances can be
  // compared byte for byte. EXPECT is used since ASSERT can't return from a function with a
  // result.
  static std::vector<uint8_t> Stored(CVideoPluginInstance* instance) {
    IStream* stream = test_streams::StreamOf(nullptr, 0);
    EXPECT_EQ(instance->Persist(stream, 0), S_OK);
    std::vector<uint8_t> bytes = test_streams::BytesOf(stream);
    stream->Release();
    return bytes;
  }
  FilterTable filters;
  // Borrowed from the plug-in list, so it must not be used after VideoPlugInList_Shutdown.
  const VideoPlugInDescriptor* descriptor = nullptr;
  // Constructed with the fixture before SetUp and destroyed after TearDown, so the model has the
  // host's service for the whole life of a test's chains.
  ScopedVideoEffects installed{VideoEffects_ModelService()};
  HMODULE server_ = nullptr;
  TestTransformLiveObjectsProc live_ = nullptr;
  LONG liveAtStart_ = 0;
};

TEST_F(DxtInstanceTest, ANewInstanceHoldsTheFilterAndOneKeyframeAtZero) {
  CVideoEffectChain chain;
  CVideoPluginInstance* instance = NewInstance(chain);
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->descriptor, descriptor);
  EXPECT_EQ(instance->chainId, 17);
  EXPECT_TRUE(instance->HasStateObject());
  EXPECT_TRUE(instance->SupportsFloatPixels());
  EXPECT_FALSE(instance->IsBuiltInFilter());
  EXPECT_EQ(instance->GetPlumePlugIn(), nullptr);
  ASSERT_NE(instance->GetFilterCache(), nullptr);
  EXPECT_EQ(Strength(instance), kTestTransformDefaultStrength);
  EXPECT_EQ(Times(instance), (std::vector<int64_t>{0}));
  wchar_t name[32] = {};
  EXPECT_EQ(instance->GetName(name, 32), 1);
  EXPECT_STREQ(name, L"Test Blur");
  EXPECT_EQ(instance->GetUIKindCount(), 1);
  EXPECT_EQ(instance->GetUIDefault(), -1);
  int keys = 0, type = 0;
  wchar_t label[32] = {};
  EXPECT_EQ(instance->GetParamInfo(0, &keys, &type, name, 32, label, 32), S_OK);
  EXPECT_EQ(keys, 1);
  EXPECT_EQ(type, kDxtParamType);
  EXPECT_STREQ(name, L"plugin");
  EXPECT_STREQ(label, L"Test Blur");
  // The whole filter counts as one parameter, at index 0, so index 1 is already out of range.
  EXPECT_EQ(instance->GetParamInfo(1, &keys, &type, name, 32, label, 32), E_INVALIDARG);
  // The flag word lives in the cache.
  instance->SetBypassFor(TRUE, 1);
  // Comparing the whole masked field with bit 11 shows two things: view 1 sets its own bit, and no
  // other bit of the mask is set with it.
  EXPECT_EQ(instance->GetFilterCache()->flags & kVideoFxViewBypassMask, 1u << 11);
}

TEST_F(DxtInstanceTest, KeyframesHoldTheFilterStateAtTheirTimes) {
  CVideoEffectChain chain;
  CVideoPluginInstance* instance = NewInstance(chain);
  ASSERT_NE(instance, nullptr);
  // Three keys result: the default strength at 0, 80 at 100 and 20 at 300. Setting the filter
  // after an insert must not reach back into the key just made.
  SetStrength(instance, 80);
  KeysAt(instance, {100});
  SetStrength(instance, 20);
  KeysAt(instance, {300});
  // The state comes from the last key at or before the time and is not blended: 150 lies between
  // 80 and 20 and gives 80, while 1000 lies past the last key and gives 20.
  EXPECT_EQ(instance->SetParamsFromTime(150), S_OK);
  EXPECT_EQ(Strength(instance), 80);
  EXPECT_EQ(instance->SetParamsFromTime(0), S_OK);
  EXPECT_EQ(Strength(instance), kTestTransformDefaultStrength);
  EXPECT_EQ(instance->SetParamsFromTime(1000), S_OK);
  EXPECT_EQ(Strength(instance), 20);
  EXPECT_TRUE(instance->HasAnimatedParams());
  // A copied keyframe takes the source's state at its own time.
  EXPECT_EQ(instance->CopyKeyframe(1, 500, TRUE), 1);
  EXPECT_EQ(Times(instance), (std::vector<int64_t>{0, 100, 300, 500}));
  VideoFxKeyframeInfo info = {};
  ASSERT_EQ(instance->GetKeyframeInfo(&info, 3), S_OK);
  EXPECT_EQ(info.flags, kVideoFxKeyInfoSelected);
  // The nearest key before 600 is the copy at 500. It gives 80, the strength of its source at 100,
  // and not the 20 of its neighbour at 300.
  EXPECT_EQ(instance->SetParamsFromTime(600), S_OK);
  EXPECT_EQ(Strength(instance), 80);
  EXPECT_EQ(instance->GetKeyframeInfo(&info, 4), E_INVALIDARG);
  EXPECT_EQ(instance->GetKeyframeInfo(nullptr, 0), E_INVALIDARG);
  EXPECT_EQ(instance->DeleteKeyframe(9), 0);
  EXPECT_EQ(instance->DeleteKeyframe(3), 1);
  // Clearing removes the keys at 100 and 300 but leaves the first, so the instance still has a
  // keyframe.
  EXPECT_EQ(instance->ClearParamKeys(0), S_OK);
  EXPECT_EQ(Times(instance), (std::vector<int64_t>{0}));
  // With just the key at 0 left, the last keyframe time is this fixed value and not 0.
  EXPECT_EQ(instance->GetLastKeyframeTime(), 100000000);
}

TEST_F(DxtInstanceTest, TimeEditsOfTheKeyframeList) {
  // The range calls take a start, a length and a mode. With keys at 12 and 20, mode 1 at 10 for 5
  // drops 12, which lies inside, and pulls 20 back to 15. Mode 2 at 15 for 5 opens a gap: 12 stays
  // and 20 becomes 25. Mode 0 over 0 to 100 still leaves a key at 0.
  const struct {
    const char* name;
    std::vector<int64_t> keys;  // after the first at 0
    // An edit whose return value matters checks it inside the lambda. MoveKeyframe returns the
    // index the key ends up at: moving key 1 from 10 to 25 passes the key at 20, so the answer is
    // 2.
    std::function<void(CVideoPluginInstance*)> edit;
    // The expected times include the first key. For MoveKeyframe the first argument is an upper
    // limit, with 0 for none, and the last is the smallest gap: a move onto 20 with a gap of 1
    // stops at 19, and a move to 50 with a limit of 22 stops at 22. Trimming 0, 10, 20, 30 to
    // 5..25 leaves keys on both edges of the window.
    std::vector<int64_t> times;
  } cases[] = {
      {"scale by 2", {10, 20}, [](CVideoPluginInstance* i) { i->ScaleKeyframeTimes(2.0); }, {0, 20, 40}},
      {"scale by a half", {10, 20}, [](CVideoPluginInstance* i) { i->ScaleKeyframeTimes(0.5); }, {0, 5, 10}},
      {"shift later", {10, 20}, [](CVideoPluginInstance* i) { i->ShiftKeyframeTimes(7); }, {7, 17, 27}},
      {"range mode 1", {12, 20}, [](CVideoPluginInstance* i) { i->EditKeyframesInRange(10, 5, 1, FALSE); }, {0, 15}},
      {"range mode 0 deleting all", {12, 20},
       [](CVideoPluginInstance* i) { i->EditKeyframesInRange(0, 100, 0, FALSE); }, {0}},
      {"range mode 2", {12, 20}, [](CVideoPluginInstance* i) { i->EditKeyframesInRange(15, 5, 2, FALSE); },
       {0, 12, 25}},
      {"range mode 3 pushes later keys", {10, 15},
       [](CVideoPluginInstance* i) { i->EditKeyframesInRange(10, 5, 3, FALSE); }, {0, 15, 20}},
      {"collapse", {10, 20, 30}, [](CVideoPluginInstance* i) { i->CollapseKeyframes(99); }, {0, 99}},
      {"sort makes times increase", {10},
       [](CVideoPluginInstance* i) {
         // Key 1 is given the same time as key 0 to create a duplicate. Sorting must part the two
         // by the smallest step, so 0, 0 becomes 0, 1.
         VideoFxKeyframeInfo info = {};
         i->GetKeyframeInfo(&info, 1);
         info.time = 0;
         i->SetKeyframeInfo(&info, 1);
         i->SortKeyframes(0);
       },
       {0, 1}},
      {"move within its neighbours", {10, 20},
       [](CVideoPluginInstance* i) { EXPECT_EQ(i->MoveKeyframe(0, 1, 19, 1), 1); }, {0, 19, 20}},
      {"move onto a neighbour stops short", {10, 20},
       [](CVideoPluginInstance* i) { EXPECT_EQ(i->MoveKeyframe(0, 1, 20, 1), 1); }, {0, 19, 20}},
      {"move past a neighbour reorders", {10, 20},
       [](CVideoPluginInstance* i) { EXPECT_EQ(i->MoveKeyframe(0, 1, 25, 1), 2); }, {0, 20, 25}},
      {"move clamped to the limit", {10, 20},
       [](CVideoPluginInstance* i) { EXPECT_EQ(i->MoveKeyframe(22, 2, 50, 1), 2); }, {0, 10, 22}},
      {"trim to a window", {10, 20, 30},
       [](CVideoPluginInstance* i) { i->TrimKeyframes(0, 5, 25); }, {5, 10, 20, 25}},
      {"swap", {10}, [](CVideoPluginInstance* i) { i->SwapKeyframes(0, 1); }, {10, 0}},
      {"swap out of range", {10}, [](CVideoPluginInstance* i) { i->SwapKeyframes(0, 5); }, {0, 10}},
      {"delete the key at a time", {10, 20}, [](CVideoPluginInstance* i) { i->DeleteParamKey(0, 10); }, {0, 20}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh chain and instance for each row keep one edit from changing the starting keys of the
    // next.
    CVideoEffectChain chain;
    CVideoPluginInstance* instance = NewInstance(chain);
    ASSERT_NE(instance, nullptr);
    // The inserts are asserted here and not through KeysAt, so a failure ends the test instead of
    // just the helper.
    for (int64_t t : c.keys) ASSERT_EQ(instance->InsertKeyframe(t), S_OK);
    c.edit(instance);
    EXPECT_EQ(Times(instance), c.times);
  }
}

TEST_F(DxtInstanceTest, CurvesMapToInterpolationsBothWays) {
  CVideoEffectChain chain;
  CVideoPluginInstance* instance = NewInstance(chain);
  ASSERT_NE(instance, nullptr);
  // Codes 0 and 1 trade places between the two numberings and 2 to 5 are the same in both. Curves
  // 6 and 7 are accepted but have no interpolation of their own and read back as 0.
  const struct {
    int curve;
    int interpolation;
  } toInterpolation[] = {{0, 1}, {1, 0}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 0}, {7, 0}};
  for (const auto& c : toInterpolation) {
    ASSERT_EQ(instance->SetKeyframeCurve(0, c.curve), 0);
    // Both outputs start at -1, a value no row expects, so a call that succeeds without writing
    // them is noticed.
    int64_t time = -1;
    int interpolation = -1;
    ASSERT_EQ(instance->GetParamKeyInfo(0, 0, &time, &interpolation), S_OK);
    EXPECT_EQ(interpolation, c.interpolation) << "curve " << c.curve;
    EXPECT_EQ(time, 0);
  }
  // The rows depend on their order: 9 returns 0 but changes nothing, so the expected 5 is what the
  // row before it left behind.
  const struct {
    int interpolation;
    int curve;
  } toCurve[] = {{0, 1}, {1, 0}, {2, 2}, {5, 5}, {9, 5}};  // 9 is ignored: the curve stays
  for (const auto& c : toCurve) {
    ASSERT_EQ(instance->SetParamKeyInterpolation(0, 0, c.interpolation), 0);
    EXPECT_EQ(instance->GetKeyframeCurve(0), c.curve) << "interpolation " << c.interpolation;
  }
  EXPECT_EQ(instance->GetParamKeyInfo(0, 3, nullptr, nullptr), E_INVALIDARG);
  EXPECT_EQ(instance->GetParamKeyInfo(1, 0, nullptr, nullptr), E_INVALIDARG);
  EXPECT_EQ(instance->SetKeyframeCurve(4, 1), E_INVALIDARG);
}

TEST_F(DxtInstanceTest, AStoredInstanceLoadsBackIntoAChainWithTheSameBytes) {
  CVideoEffectChain chain;
  CVideoPluginInstance* instance = NewInstance(chain);
  ASSERT_NE(instance, nullptr);
  // Set before the two inserts, so the keys at 1000 and 2000 hold 77 while the key at 0 keeps the
  // default. The loaded instance can then be told apart at different times.
  SetStrength(instance, 77);
  KeysAt(instance, {1000, 2000});
  instance->SetPinnedLast(TRUE);
  lstrcpyW(instance->presetName, L"Soft");
  const std::vector<uint8_t> bytes = Stored(instance);
  IStream* stream = test_streams::StreamOf(bytes);
  CVideoEffectChain loadedChain;
  HRESULT hr = E_FAIL;
  wchar_t name[260] = {};
  CVideoPluginInstance* loaded = VideoEffectChain_LoadInstance(&loadedChain, stream, 0, &hr, name, 260, TRUE);
  stream->Release();
  ASSERT_EQ(hr, S_OK);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loadedChain.Count(), 1);
  EXPECT_STREQ(loaded->presetName, L"Soft");
  EXPECT_TRUE(loaded->IsPinnedLast());
  EXPECT_EQ(Times(loaded), (std::vector<int64_t>{0, 1000, 2000}));
  EXPECT_EQ(Strength(loaded), kTestTransformDefaultStrength);  // the first keyframe's state
  // The key at 1000 is in force at 1500. This also brings the loaded filter to the strength the
  // first one was given before it was stored, ahead of the byte comparison.
  loaded->SetParamsFromTime(1500);
  EXPECT_EQ(Strength(loaded), 77);
  EXPECT_EQ(Stored(loaded), bytes);
  // A copy is a filter of its own with the same stored form.
  CVideoEffectChain copies;
  ASSERT_EQ(copies.AppendCopies(&loadedChain, -1, nullptr), S_OK);
  CVideoPluginInstance* copy = copies.GetAt(0);
  ASSERT_NE(copy, nullptr);
  // If the copy shared its source's filter, setting the strength of one would change the other.
  EXPECT_NE(copy->GetFilterCache()->filter, loaded->GetFilterCache()->filter);
  lstrcpyW(copy->presetName, L"Soft");  // the preset name is not copied
  EXPECT_EQ(Stored(copy), bytes);
}

// An older version's record whose filter no plug-in takes over is stepped
// over whole, so the chain's next record is read; one cut short is refused.
TEST_F(DxtInstanceTest, AnOlderVersionsRecordOfAFilterNotInstalledIsSteppedOver) {
  // This CLSID is absent from the plug-in list, whose table holds just the test filter.
  const CLSID gone = {0x5A20FD8E, 0x1B0A, 0x4C8B, {0x9D, 0x1C, 0x3E, 0x2F, 0x4A, 0x5B, 0x6C, 0x7D}};
  const std::vector<uint8_t> whole =
      test_legacy::LegacyRecord(gone, test_legacy::DoubleBytes(0.3), {{0, 0.1, 28}, {1000, 0.2, 28}}, L"Old");
  const struct {
    const char* name;
    // The last row's cut is worked out from the record's length, so that exactly the first 60
    // bytes remain whatever the rest of the record takes up.
    size_t cut;  // bytes taken off the record's end
    HRESULT expected;
  } cases[] = {{"whole", 0, REGDB_E_CLASSNOTREG}, {"cut in its last keyframe", 3, QZ_E_SHORTRECORD},
               {"cut in its name", whole.size() - 60, QZ_E_SHORTRECORD}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> bytes(whole.begin(), whole.end() - static_cast<std::ptrdiff_t>(c.cut));
    IStream* stream = test_streams::StreamOf(bytes.data(), bytes.size());
    CVideoEffectChain target;
    // Starts as success so that the expected failure can come from nowhere but the load.
    HRESULT hr = S_OK;
    wchar_t name[260] = {};
    EXPECT_EQ(VideoEffectChain_LoadInstance(&target, stream, 0, &hr, name, 260, TRUE), nullptr);
    EXPECT_EQ(hr, c.expected) << std::hex << hr;
    EXPECT_EQ(target.Count(), 0);
    // The CLSID's text is handed back although the load fails, also for the cut records, so a
    // caller can say which filter was concerned.
    EXPECT_STREQ(name, L"{5A20FD8E-1B0A-4C8B-9D1C-3E2F4A5B6C7D}");
    // The position is checked for the whole record alone: there it must be at the record's end,
    // where a chain would read its next record.
    if (c.cut == 0) EXPECT_EQ(Stream_Tell(stream), static_cast<int64_t>(bytes.size())) << "the record was not stepped over";
    stream->Release();
  }
}

TEST_F(DxtInstanceTest, DamagedOrUnknownRecordsAreRefusedWithoutAppending) {
  CVideoEffectChain chain;
  CVideoPluginInstance* instance = NewInstance(chain);
  ASSERT_NE(instance, nullptr);
  KeysAt(instance, {1000});
  const std::vector<uint8_t> good = Stored(instance);
  const CLSID unknown = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};
  const struct {
    const char* name;
    // Each damage works on a copy of one good record with two keyframes. The offsets follow the
    // stored layout: the size word at 0, the 16 bytes of the CLSID from 4, and the keyframe count
    // at 552. A change to that layout must be carried over here.
    std::function<void(std::vector<uint8_t>&)> damage;
    HRESULT expected;
    const wchar_t* nameText;
  } cases[] = {
      {"size word too small", [](std::vector<uint8_t>& b) { b[0] = 8; b[1] = 0; }, QZ_E_MALFORMED,
       L"{7A3C1E50-2B4D-4F6E-9A8B-1C2D3E4F5061}"},
      {"cut in the keyframes", [](std::vector<uint8_t>& b) { b.resize(b.size() - 3); }, QZ_E_SHORTRECORD,
       L"{7A3C1E50-2B4D-4F6E-9A8B-1C2D3E4F5061}"},
      {"keyframe count too large", [](std::vector<uint8_t>& b) { b[552] = 0xFF; }, QZ_E_MALFORMED,
       L"{7A3C1E50-2B4D-4F6E-9A8B-1C2D3E4F5061}"},
      {"a filter not in the list",
       [&](std::vector<uint8_t>& b) { std::memcpy(b.data() + 4, &unknown, sizeof(unknown)); }, REGDB_E_CLASSNOTREG,
       L"{11111111-2222-3333-4444-555555555555}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = good;
    c.damage(bytes);
    IStream* stream = test_streams::StreamOf(bytes);
    CVideoEffectChain target;
    HRESULT hr = S_OK;
    wchar_t name[260] = {};
    EXPECT_EQ(VideoEffectChain_LoadInstance(&target, stream, 0, &hr, name, 260, TRUE), nullptr);
    stream->Release();
    EXPECT_EQ(hr, c.expected) << std::hex << hr;
    EXPECT_EQ(target.Count(), 0);
    // The name is filled in for every row, so the CLSID has been read by the time a record is
    // refused. In the last row it is the CLSID written over the original.
    EXPECT_STREQ(name, c.nameText);
  }
}

TEST_F(DxtInstanceTest, PresetsAreTheFiltersSavedStatesByName) {
  RemovePresets();
  CVideoEffectChain chain;
  CVideoPluginInstance* instance = NewInstance(chain);
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->GetPresetCount(), 0);
  SetStrength(instance, 30);
  ASSERT_EQ(instance->SavePreset(L"Soft"), S_OK);
  // The strength of 90 goes into both presets saved below, so either of them can later be told
  // from "Soft" with its 30.
  SetStrength(instance, 90);
  ASSERT_EQ(instance->SavePreset(L"hard"), S_OK);
  ASSERT_EQ(instance->SavePreset(L"Hard edges"), S_OK);
  EXPECT_EQ(instance->GetPresetCount(), 3);
  // An order by character code would put "Soft" first, as capitals come before small letters, and
  // "Hard edges" before "hard".
  const wchar_t* order[] = {L"hard", L"Hard edges", L"Soft"};  // by name, case ignored; no default entry
  for (int i = 0; i < 3; ++i) {
    wchar_t name[64] = {};
    EXPECT_EQ(instance->GetPresetName(i, name, 64), S_OK);
    EXPECT_STREQ(name, order[i]);
    EXPECT_FALSE(instance->IsPluginPreset(i));
  }
  // The buffer starts with text so the check below can show that a failed lookup empties it and
  // doesn't leave an old name behind.
  wchar_t name[64] = {L'x', 0};
  EXPECT_EQ(instance->GetPresetName(3, name, 64), QZ_E_NOTFOUND);
  EXPECT_EQ(name[0], 0);
  ASSERT_EQ(instance->LoadPreset(L"Soft"), S_OK);
  EXPECT_EQ(Strength(instance), 30);
  EXPECT_STREQ(instance->presetName, L"Soft");
  // A name without a preset fails and keeps the name before.
  EXPECT_EQ(instance->LoadPreset(L"Missing"), QZ_E_NOTFOUND);
  EXPECT_STREQ(instance->presetName, L"Soft");
  EXPECT_EQ(Strength(instance), 30);
  EXPECT_EQ(instance->DeletePreset(L"hard"), S_OK);
  EXPECT_EQ(instance->DeletePreset(L"hard"), QZ_E_NOTFOUND);
  EXPECT_EQ(instance->GetPresetCount(), 2);
  EXPECT_EQ(instance->SavePreset(L""), E_INVALIDARG);
  // Another instance of the filter sees the same presets.
  CVideoPluginInstance* other = NewInstance(chain);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->GetPresetCount(), 2);
  // Index 0 is "Hard edges" now that "hard" is deleted. Applying by index also sets the instance's
  // preset name, as loading by name does.
  ASSERT_EQ(VideoPluginInstance_ApplyPresetByIndex(other, 0), S_OK);  // "Hard edges"
  EXPECT_EQ(Strength(other), 90);
  EXPECT_STREQ(other->presetName, L"Hard edges");
}

// The filter's own named settings come first in the preset list, are
// selected through the filter and are neither saved over nor deleted.
TEST_F(DxtInstanceTest, AFiltersOwnNamedSettingsComeFirstAndStayItsOwn) {
  RemovePresets();
  // The variable is set just around the creation of this instance. It is cleared before the
  // ASSERT, so a failure can't leave it set, and the instance made at the end of the test has no
  // named settings.
  SetEnvironmentVariableW(kTestTransformNamedSettingsVariable, L"1");
  CVideoEffectChain chain;
  CVideoPluginInstance* instance = NewInstance(chain);
  SetEnvironmentVariableW(kTestTransformNamedSettingsVariable, nullptr);
  ASSERT_NE(instance, nullptr);
  SetStrength(instance, 70);
  ASSERT_EQ(instance->SavePreset(L"Mine"), S_OK);
  // The filter's own settings take indexes 0 to own - 1, which puts the one stored preset, "Mine",
  // at index own.
  const int own = static_cast<int>(std::size(kTestTransformNamedSettings));
  ASSERT_EQ(instance->GetPresetCount(), own + 1);
  for (int i = 0; i <= own; ++i) {
    SCOPED_TRACE(i);
    wchar_t name[64] = {};
    ASSERT_EQ(instance->GetPresetName(i, name, 64), S_OK);
    EXPECT_STREQ(name, i < own ? kTestTransformNamedSettings[i].name : L"Mine");
    EXPECT_EQ(instance->IsPluginPreset(i), i < own ? TRUE : FALSE);
  }
  wchar_t name[64] = {L'x', 0};
  EXPECT_EQ(instance->GetPresetName(own + 1, name, 64), QZ_E_NOTFOUND);
  EXPECT_EQ(instance->GetPresetName(-1, name, 64), QZ_E_NOTFOUND);
  EXPECT_FALSE(instance->IsPluginPreset(-1));
  for (const TestTransformNamedSetting& setting : kTestTransformNamedSettings) {
    SCOPED_TRACE(setting.name);
    ASSERT_EQ(instance->LoadPreset(setting.name), S_OK);
    EXPECT_EQ(Strength(instance), setting.strength);
    EXPECT_STREQ(instance->presetName, setting.name);
    // Saving and deleting under one of the filter's own names are refused with E_ACCESSDENIED,
    // which differs from the QZ_E_NOTFOUND of a name that doesn't exist.
    EXPECT_EQ(instance->SavePreset(setting.name), E_ACCESSDENIED);
    EXPECT_EQ(instance->DeletePreset(setting.name), E_ACCESSDENIED);
  }
  // The names are matched with their case: another case is the store's.
  EXPECT_EQ(instance->LoadPreset(L"faint"), QZ_E_NOTFOUND);
  // "Full" is the last setting loaded in the loop, and the failed load of "faint" must leave it in
  // place.
  EXPECT_STREQ(instance->presetName, L"Full");
  ASSERT_EQ(VideoPluginInstance_ApplyPresetByIndex(instance, own), S_OK);  // "Mine"
  EXPECT_EQ(Strength(instance), 70);
  EXPECT_EQ(instance->GetPresetCount(), own + 1);
  // A filter without a name list has the store's presets only.
  CVideoPluginInstance* plain = NewInstance(chain);
  ASSERT_NE(plain, nullptr);
  // The stored preset is shared through the CLSID, so this instance sees "Mine" at index 0. The
  // other instance's own settings belong to its filter object and are not listed here.
  EXPECT_EQ(plain->GetPresetCount(), 1);
  EXPECT_FALSE(plain->IsPluginPreset(0));
  EXPECT_EQ(plain->LoadPreset(L"Faint"), QZ_E_NOTFOUND);
  RemovePresets();
}

}  // namespace
