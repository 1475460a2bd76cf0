// The calls a transform instance makes on its filter's state (a keyframe
// saved, a preset saved, a keyframe's state loaded, the filter started from
// its defaults, a private render copy made and started, the filter let go
// of, a stored filter made as a project is read) run under the fault guard:
// a filter that faults or throws there is named once in the render log, not
// called that way again, a failed save keeps what was there, and what a
// faulted call made is let go of.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "kernel/videofx/qzvideofiltercache.h"
#include "plumeengine/fxrenderguard.h"
#include "plumeengine/tests/transformserver.h"
#include "plumeengine/tests/testtransform/testtransform.h"
#include "plumeengine/videoplugininstancedxt.h"
#include "plumeengine/videoplugininstancefactory.h"

namespace {

using namespace plume_test;
using FilterStateGuardTest = TransformServerTest;

constexpr int32_t kSoundStrength = 60;
constexpr int32_t kKeptStrength = 30;
constexpr int64_t kLaterKey = 500;
constexpr wchar_t kPresetName[] = L"Guard Test Preset";
const HRESULT kAccessFault = HRESULT_FROM_NT(EXCEPTION_ACCESS_VIOLATION);

std::vector<std::string> LogLines(const std::wstring& path) {
  std::ifstream file(std::string(path.begin(), path.end()));
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

int32_t StoredStrength(const QZVIDEOKEYFRAME* key) {
  if (!key || key->stateLength != 2 * sizeof(uint32_t)) return INT32_MIN;
  return static_cast<const int32_t*>(key->state)[1];
}

struct GuardCase {
  const char* call;   // the filter's call the log names
  int32_t strength;   // the test filter's strength that makes it misbehave (or a sound one)
  HRESULT first;      // what the first call returns
  const char* text;   // what the render log says (null: nothing)
};

class StateGuard : public FilterStateGuardTest {
 protected:
  void OpenLog(const wchar_t* name) {
    logPath_ = folder_ + name;
    DeleteFileW(logPath_.c_str());
    ASSERT_EQ(VideoFx_RenderLog().Open(logPath_.c_str()), S_OK);
  }
  // Each misbehaving case gave exactly one line naming the filter and its call.
  void ExpectLogged(const std::vector<GuardCase>& cases) {
    VideoFx_RenderLog().Close();
    const std::vector<std::string> lines = LogLines(logPath_);
    size_t line = 0;
    for (const GuardCase& c : cases) {
      if (!c.text) continue;
      ASSERT_LT(line, lines.size()) << c.call << " strength " << c.strength;
      EXPECT_NE(lines[line].find(std::string("\"Test Dimmer\" failed in ") + c.call), std::string::npos) << lines[line];
      EXPECT_NE(lines[line].find(c.text), std::string::npos) << lines[line];
      ++line;
    }
    EXPECT_EQ(lines.size(), line) << "one line a misbehaving filter";
  }
  std::wstring logPath_;
};

const std::vector<GuardCase> kSaveCases = {
    {"Save", kTestTransformFaultsWhenSaved, kAccessFault, "an access violation"},
    {"Save", kTestTransformThrowsWhenSaved, E_UNEXPECTED, "threw an exception"},
    {"Save", kSoundStrength, S_OK, nullptr}};

TEST_F(StateGuard, AKeyframeAddedOnAFilterThatFaultsInSaveKeepsTheKeyframesItHad) {
  OpenLog(L"stateguard_keys.log");
  for (const GuardCase& c : kSaveCases) {
    CVideoPluginInstance* instance = NewInstance(kKeptStrength);
    SetStrength(instance, c.strength);
    EXPECT_EQ(instance->InsertKeyframe(kLaterKey), c.first) << "strength " << c.strength;
    const tQZLIST* keys = instance->GetFilterCache()->keyframes;
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(keys->count, c.first == S_OK ? 2 : 1) << "strength " << c.strength;
    EXPECT_EQ(StoredStrength(QzList_Item<QZVIDEOKEYFRAME>(keys, 0)), kKeptStrength) << "strength " << c.strength;
    // Not called that way again: the next add fails at once, and no second line.
    EXPECT_EQ(instance->InsertKeyframe(kLaterKey + 1), c.first == S_OK ? S_OK : E_UNEXPECTED)
        << "strength " << c.strength;
    EXPECT_EQ(instance->KeyParamAtTime(0, kLaterKey + 2), c.first == S_OK ? S_OK : E_UNEXPECTED)
        << "strength " << c.strength;
  }
  ExpectLogged(kSaveCases);
}

TEST_F(StateGuard, APresetSavedOverFromAFilterThatFaultsInSaveKeepsTheStoredOne) {
  OpenLog(L"stateguard_presets.log");
  for (const GuardCase& c : kSaveCases) {
    CVideoPluginInstance* instance = NewInstance(kKeptStrength);
    const int before = instance->GetPresetCount();
    ASSERT_EQ(instance->SavePreset(kPresetName), S_OK);
    SetStrength(instance, c.strength);
    EXPECT_EQ(instance->SavePreset(kPresetName), c.first) << "strength " << c.strength;
    EXPECT_EQ(instance->SavePreset(kPresetName), c.first == S_OK ? S_OK : E_UNEXPECTED) << "strength " << c.strength;
    EXPECT_EQ(instance->GetPresetCount(), before + 1) << "strength " << c.strength;
    SetStrength(instance, 0);
    ASSERT_EQ(instance->LoadPreset(kPresetName), S_OK) << "strength " << c.strength;
    ITestTransformSetting* setting = Setting(instance->GetFilterCache()->filter);
    ASSERT_NE(setting, nullptr);
    EXPECT_EQ(setting->Strength(), c.first == S_OK ? c.strength : kKeptStrength) << "strength " << c.strength;
    setting->Release();
    instance->DeletePreset(kPresetName);
    EXPECT_EQ(instance->GetPresetCount(), before) << "strength " << c.strength;
  }
  ExpectLogged(kSaveCases);
}

TEST_F(StateGuard, AKeyframeStateThatMakesTheFilterFaultInLoadIsLoadedNoMore) {
  const std::vector<GuardCase> cases = {
      {"Load", kTestTransformFaultsWhenLoaded, kAccessFault, "an access violation"},
      {"Load", kTestTransformThrowsWhenLoaded, E_UNEXPECTED, "threw an exception"},
      {"Load", kSoundStrength, S_OK, nullptr}};
  OpenLog(L"stateguard_load.log");
  for (const GuardCase& c : cases) {
    CVideoPluginInstance* instance = NewInstance(c.strength);  // saving that strength is sound
    SetStrength(instance, kKeptStrength);
    EXPECT_EQ(instance->SetParamsFromTime(0), c.first) << "strength " << c.strength;
    EXPECT_EQ(instance->SetParamsFromTime(0), c.first == S_OK ? S_OK : E_UNEXPECTED) << "strength " << c.strength;
    ITestTransformSetting* setting = Setting(instance->GetFilterCache()->filter);
    ASSERT_NE(setting, nullptr);
    if (c.first == S_OK) EXPECT_EQ(setting->Strength(), c.strength);
    setting->Release();
  }
  ExpectLogged(cases);
}

TEST_F(StateGuard, AFilterThatFaultsWhenStartedFromItsDefaultsMakesNoInstance) {
  const std::vector<GuardCase> cases = {
      {"InitNew", kTestTransformFaultsWhenStarted, kAccessFault, "an access violation"},
      {"InitNew", kTestTransformThrowsWhenStarted, E_UNEXPECTED, "threw an exception"},
      {"InitNew", kSoundStrength, S_OK, nullptr}};
  OpenLog(L"stateguard_initnew.log");
  for (const GuardCase& c : cases) {
    ASSERT_TRUE(SetEnvironmentVariableW(kTestTransformStrengthVariable, std::to_wstring(c.strength).c_str()));
    HRESULT hr = E_FAIL;
    {
      CVideoPluginInstanceDXTransform instance(descriptor, &hr);
      EXPECT_EQ(hr, c.first) << "strength " << c.strength;
    }
    SetEnvironmentVariableW(kTestTransformStrengthVariable, nullptr);
    EXPECT_EQ(live_(), liveAtStart_) << "strength " << c.strength << ": the filter let go of";
  }
  ExpectLogged(cases);
}

TEST_F(StateGuard, AFilterThatFaultsWhenLetGoOfIsSurvivedAndLogged) {
  const std::vector<GuardCase> cases = {
      {"Release", kTestTransformFaultsWhenReleased, kAccessFault, "an access violation"},
      {"Release", kTestTransformThrowsWhenReleased, E_UNEXPECTED, "threw an exception"},
      {"Release", kSoundStrength, S_OK, nullptr}};
  OpenLog(L"stateguard_release.log");
  for (const GuardCase& c : cases) {
    CVideoPluginInstance* instance = NewInstance(kKeptStrength);
    SetStrength(instance, c.strength);
    chain->RemoveAt(0);
    EXPECT_EQ(live_(), liveAtStart_) << "strength " << c.strength;
  }
  ExpectLogged(cases);
}

// A stored effect whose filter faults as the chain is read back (a project
// opened): as it is started from its defaults (the environment's strength)
// or as its first keyframe's state is loaded. No instance, every object the
// filter made let go of, its class id for the open's report, and the render
// log names it once.
TEST_F(StateGuard, AStoredFilterThatFaultsAsItIsStartedOrGivenItsStateIsReadAsNoInstanceAndLetGoOf) {
  struct ReadCase {
    GuardCase guard;
    bool started;  // the strength is the environment's, for the start from the defaults
  };
  const std::vector<ReadCase> cases = {
      {{"InitNew", kTestTransformFaultsWhenStarted, kAccessFault, "an access violation"}, true},
      {{"InitNew", kTestTransformThrowsWhenStarted, E_UNEXPECTED, "threw an exception"}, true},
      {{"Load", kTestTransformFaultsWhenLoaded, kAccessFault, "an access violation"}, false},
      {{"Load", kTestTransformThrowsWhenLoaded, E_UNEXPECTED, "threw an exception"}, false},
      {{"Load", kSoundStrength, S_OK, nullptr}, false}};
  OpenLog(L"stateguard_read.log");
  std::vector<GuardCase> logged;
  for (const ReadCase& r : cases) {
    const GuardCase& c = r.guard;
    logged.push_back(c);
    CVideoPluginInstance* instance = NewInstance(r.started ? kSoundStrength : c.strength);
    IStream* stream = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    ASSERT_EQ(instance->Persist(stream, 0), S_OK);
    chain->RemoveAt(0);
    const LONG liveBefore = live_();
    const LARGE_INTEGER zero{};
    ASSERT_EQ(stream->Seek(zero, STREAM_SEEK_SET, nullptr), S_OK);
    if (r.started) ASSERT_TRUE(SetEnvironmentVariableW(kTestTransformStrengthVariable, std::to_wstring(c.strength).c_str()));
    HRESULT hr = E_FAIL;
    wchar_t name[64] = {};
    CVideoPluginInstance* back = VideoPluginInstance_ReadDXTransform(stream, 0, &hr, name, 64);
    SetEnvironmentVariableW(kTestTransformStrengthVariable, nullptr);
    // The whole record was read: what follows it in a project is read next.
    ULARGE_INTEGER at{}, end{};
    ASSERT_EQ(stream->Seek(zero, STREAM_SEEK_CUR, &at), S_OK);
    ASSERT_EQ(stream->Seek(zero, STREAM_SEEK_END, &end), S_OK);
    stream->Release();
    EXPECT_EQ(at.QuadPart, end.QuadPart) << c.call << " strength " << c.strength;
    EXPECT_EQ(hr, c.first) << c.call << " strength " << c.strength;
    EXPECT_EQ(back != nullptr, c.first == S_OK) << c.call << " strength " << c.strength;
    if (back) {
      ITestTransformSetting* setting = Setting(back->GetFilterCache()->filter);
      ASSERT_NE(setting, nullptr);
      EXPECT_EQ(setting->Strength(), c.strength);
      setting->Release();
      delete back;
    } else {
      EXPECT_STREQ(name, L"{7A3C1E50-2B4D-4F6E-9A8B-1C2D3E4F5061}") << c.call << " strength " << c.strength;
    }
    EXPECT_EQ(live_(), liveBefore) << c.call << " strength " << c.strength << ": the read's filter let go of";
  }
  ExpectLogged(logged);
}

// A thread-safe instance renders with a transform of its own; one whose new
// transform faults or throws as it is started from its defaults (the
// environment's strength) gives no state, is not started again, and the
// render log names it once; the transform it made is let go of.
TEST_F(StateGuard, APrivateRenderCopyThatFaultsWhenStartedGivesNoStateAndIsLetGoOf) {
  const std::vector<GuardCase> cases = {
      {"InitNew", kTestTransformFaultsWhenStarted, kAccessFault, "an access violation"},
      {"InitNew", kTestTransformThrowsWhenStarted, E_UNEXPECTED, "threw an exception"},
      {"InitNew", kSoundStrength, S_OK, nullptr}};
  OpenLog(L"stateguard_cooked.log");
  const Frame input(7);
  for (const GuardCase& c : cases) {
    CVideoPluginInstance* instance = NewInstance(kKeptStrength);
    const LONG liveBefore = live_();
    ASSERT_TRUE(SetEnvironmentVariableW(kTestTransformStrengthVariable, std::to_wstring(c.strength).c_str()));
    for (int frame = 0; frame < 2; ++frame) {
      CVideoPluginCookedInfo* made = reinterpret_cast<CVideoPluginCookedInfo*>(1);
      const HRESULT hr = instance->CreateCooked(&made, TRUE, 0, 0, -1, 30.0);
      CookedPtr cooked(made);
      EXPECT_EQ(hr, c.first == S_OK || frame == 0 ? c.first : E_UNEXPECTED) << "strength " << c.strength;
      EXPECT_EQ(cooked != nullptr, c.first == S_OK) << "strength " << c.strength << " frame " << frame;
      if (cooked) {
        EXPECT_TRUE(cooked->OwnsPrivateObject());
        EXPECT_EQ(Render(cooked.get(), input), Scaled(input.Bytes(), kKeptStrength)) << "frame " << frame;
      }
    }
    SetEnvironmentVariableW(kTestTransformStrengthVariable, nullptr);
    EXPECT_EQ(live_(), liveBefore) << "strength " << c.strength << ": the private transforms let go of";
    // The instance's own filter renders on.
    EXPECT_EQ(Render(Cook(instance, FALSE, 0).get(), input), Scaled(input.Bytes(), kKeptStrength));
    chain->RemoveAt(0);
  }
  ExpectLogged(cases);
}

// An uncooked render loads the keyframe's state into the filter and renders
// under the guard: a state that makes the filter fault or throw gives the
// fault's code, each render names the filter in the render log, and the
// program goes on (the filter object keeps the reference the abandoned
// render held).
TEST_F(StateGuard, AnUncookedRenderWhoseStateMakesTheFilterFaultIsSurvivedAndLogged) {
  const std::vector<GuardCase> cases = {
      {"ApplyFilter", kTestTransformFaultsWhenLoaded, kAccessFault, "an access violation"},
      {"ApplyFilter", kTestTransformThrowsWhenLoaded, E_UNEXPECTED, "threw an exception"},
      {"ApplyFilter", kSoundStrength, S_OK, nullptr}};
  OpenLog(L"stateguard_uncooked.log");
  const Frame input(3);
  std::vector<GuardCase> logged;
  for (const GuardCase& c : cases) {
    CVideoPluginInstance* instance = NewInstance(c.strength);
    for (int render = 0; render < 2; ++render) {  // each render is guarded and logged
      Frame output;
      EXPECT_EQ(instance->ApplyFilter(output.Image(), input.Image(), 0.0, nullptr), c.first)
          << "strength " << c.strength << " render " << render;
      if (c.first == S_OK) EXPECT_EQ(output.Bytes(), Scaled(input.Bytes(), c.strength));
      logged.push_back(c);
    }
    const LONG before = live_();
    chain->RemoveAt(0);
    abandoned_ += live_() - (before - 1);
    EXPECT_EQ(live_() < before, c.first == S_OK) << "strength " << c.strength;
  }
  ExpectLogged(logged);
}

// Stored records with bytes changed at random (a seed table; a failure
// names its seed) read back as an instance or as a failure, never a crash,
// and leave no filter object alive (the fixture counts them at its end).
TEST_F(StateGuard, MutatedStoredRecordsReadAsAnInstanceOrAFailureAndLeaveNoFilterBehind) {
  constexpr unsigned kSeeds[] = {3, 17, 29, 41, 58, 73, 88, 97, 104, 131, 150, 177};
  constexpr int kMostChanges = 4;
  CVideoPluginInstance* instance = NewInstance(kKeptStrength, kSoundStrength);
  IStream* stream = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  ASSERT_EQ(instance->Persist(stream, 0), S_OK);
  STATSTG stat{};
  ASSERT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
  std::vector<BYTE> good(static_cast<size_t>(stat.cbSize.QuadPart));
  const LARGE_INTEGER zero{};
  ASSERT_EQ(stream->Seek(zero, STREAM_SEEK_SET, nullptr), S_OK);
  ASSERT_EQ(stream->Read(good.data(), static_cast<ULONG>(good.size()), nullptr), S_OK);
  stream->Release();
  chain->RemoveAt(0);
  for (unsigned seed : kSeeds) {
    std::mt19937 random(seed);
    std::vector<BYTE> bytes = good;
    const int changes = 1 + static_cast<int>(random() % kMostChanges);
    for (int i = 0; i < changes; ++i) bytes[random() % bytes.size()] = static_cast<BYTE>(random());
    if (random() % 4 == 0) bytes.resize(random() % bytes.size());
    IStream* damaged = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &damaged), S_OK);
    if (!bytes.empty()) ASSERT_EQ(damaged->Write(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr), S_OK);
    ASSERT_EQ(damaged->Seek(zero, STREAM_SEEK_SET, nullptr), S_OK);
    HRESULT hr = E_FAIL;
    wchar_t name[64] = {};
    CVideoPluginInstance* back = VideoPluginInstance_ReadDXTransform(damaged, 0, &hr, name, 64);
    damaged->Release();
    EXPECT_EQ(back != nullptr, SUCCEEDED(hr)) << "seed " << seed << ": 0x" << std::hex << hr;
    if (!back) EXPECT_NE(name[0], L'\0') << "seed " << seed << ": the open's report names the record";
    delete back;
  }
}

}  // namespace
