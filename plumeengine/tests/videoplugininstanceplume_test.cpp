// The effect instance of the host's own plug-ins with the real test
// plug-ins: made from the program's plug-in list, its parameters and keys as
// scripting sees them, the keyframe summary, copies, uncooked renders
// against a reference picture, and its record written and read byte for
// byte (and skipped when its plug-in is missing).
#include <gtest/gtest.h>
#include <objbase.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "kernel/vocabulary/results.h"
#include "plumeengine/plumeofxactions.h"
#include "plumeengine/tests/legacyrecord.h"
#include "plumeengine/plumeparameter.h"
#include "plumeengine/plumeplugin.h"
#include "plumeengine/plumepluginmanager.h"
#include "plumeengine/videoeffectsmodelservice.h"
#include "plumeengine/videoplugininstancefactory.h"
#include "plumeengine/videoplugininstanceplume.h"
#include "plumeengine/videopluginlist.h"

namespace {

constexpr int64_t kSecond = 10000000;
constexpr wchar_t kInvertId[] = L"{Plume:net.tavro.test.invert}";
constexpr wchar_t kWipeId[] = L"{Plume:net.tavro.test.wipe}";

std::wstring VideoPluginInstancePlumeExePath() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return path;
}

IStream* NewStream() {
  IStream* stream = nullptr;
  EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  return stream;
}

std::vector<unsigned char> Bytes(IStream* stream) {
  STATSTG stat = {};
  stream->Stat(&stat, STATFLAG_NONAME);
  std::vector<unsigned char> bytes(static_cast<size_t>(stat.cbSize.QuadPart));
  LARGE_INTEGER zero = {};
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  ULONG got = 0;
  if (!bytes.empty()) stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &got);
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  return bytes;
}

IStream* StreamOf(const std::vector<unsigned char>& bytes) {
  IStream* stream = NewStream();
  ULONG put = 0;
  if (!bytes.empty()) stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &put);
  LARGE_INTEGER zero = {};
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  return stream;
}

uint64_t Position(IStream* stream) {
  LARGE_INTEGER zero = {};
  ULARGE_INTEGER at = {};
  stream->Seek(zero, STREAM_SEEK_CUR, &at);
  return at.QuadPart;
}

class PlumeInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetEnvironmentVariableW(L"OFX_PLUGIN_PATH", nullptr);
    HRESULT hr = E_FAIL;
    manager_ = new CPlumePlugInManager(&hr);
    ASSERT_EQ(hr, S_OK);
    ASSERT_EQ(manager_->ScanAll(VideoPluginInstancePlumeExePath().c_str()), S_OK);
    ASSERT_EQ(VideoPlugInList_Startup(nullptr, manager_), S_OK);
  }
  void TearDown() override {
    VideoPlugInList_Shutdown();
    delete manager_;
  }
  std::unique_ptr<CVideoPluginInstancePlume> Make(const wchar_t* id, int32_t kind) {
    const VideoPlugInDescriptor* descriptor = VideoPlugInList_Get()->FindById(id, kind);
    EXPECT_NE(descriptor, nullptr);
    HRESULT hr = E_FAIL;
    CVideoPluginInstance* made = descriptor ? descriptor->CreateInstance(&hr) : nullptr;
    EXPECT_EQ(hr, S_OK);
    auto* plume = static_cast<CVideoPluginInstancePlume*>(made);
    if (plume) plume->GetPlumePlugIn()->frame_rate = 30.0;
    return std::unique_ptr<CVideoPluginInstancePlume>(plume);
  }
  CPlumePlugInManager* manager_ = nullptr;
};

TEST_F(PlumeInstanceTest, ANewInstanceOfTheHostsOwnPlugIn) {
  auto instance = Make(kInvertId, kVideoPlugInKindEffect);
  ASSERT_NE(instance, nullptr);
  wchar_t name[64];
  EXPECT_EQ(instance->GetName(name, 64), 1);
  EXPECT_STREQ(name, L"Invert");
  EXPECT_EQ(instance->GetKeyframeCount(), 1);  // the record at time 0
  EXPECT_EQ(instance->GetKeyframeRecordSize(), 32);
  EXPECT_TRUE(instance->SupportsFloatPixels());
  EXPECT_EQ(instance->GetAnimatedParamCount(), 1);
  int keys = -1, type = -1;
  wchar_t label[64];
  EXPECT_EQ(instance->GetParamInfo(0, &keys, &type, name, 64, label, 64), 0);
  EXPECT_EQ(keys, 0);
  EXPECT_EQ(type, 5);
  EXPECT_STREQ(name, L"mix");
  double range[2] = {};
  instance->GetParamRange(0, range);
  EXPECT_EQ(range[0], 0.0);
  EXPECT_EQ(range[1], 1.0);
  EXPECT_EQ(instance->GetParamInfo(1, &keys, &type, name, 64, label, 64), E_FAIL);
  // The transition's hidden parameter is not listed.
  auto wipe = Make(kWipeId, kVideoPlugInKindTransition);
  ASSERT_NE(wipe, nullptr);
  EXPECT_EQ(wipe->GetAnimatedParamCount(), 1);
  EXPECT_EQ(wipe->GetParamInfo(0, &keys, &type, name, 64, label, 64), 0);
  EXPECT_STREQ(name, L"softness");
}

// Whether the engine renders an instance once per field even where both
// fields of a frame are alike is the plug-in's "field render twice always"
// (on unless the plug-in says otherwise).
TEST_F(PlumeInstanceTest, RenderingFieldsTwiceIsThePlugInsOwnSwitch) {
  auto instance = Make(kInvertId, kVideoPlugInKindEffect);
  ASSERT_NE(instance, nullptr);
  CPlumePlugIn* plugin = instance->GetPlumePlugIn();
  const uint32_t kept = plugin->capabilities;
  // The invert declares nothing of it: the default is on.
  EXPECT_NE(kept & kPlumeCapFieldRenderTwiceAlways, 0u);
  for (const bool declared : {true, false}) {
    SCOPED_TRACE(declared);
    plugin->capabilities = declared ? (kept | kPlumeCapFieldRenderTwiceAlways) : (kept & ~kPlumeCapFieldRenderTwiceAlways);
    EXPECT_EQ(instance->RendersFieldsTwice() != FALSE, declared);
  }
  plugin->capabilities = kept;
}

TEST_F(PlumeInstanceTest, TheKeyframeSummaryListsEveryDistinctTime) {
  auto instance = Make(kWipeId, kVideoPlugInKindTransition);
  CPlumePlugIn* plugin = instance->GetPlumePlugIn();
  plugin->FindParameter(L"softness")->SetDoubleAt(kSecond / 2, 0.5);  // frame 15
  plugin->FindParameter(L"Transition")->SetDoubleAt(kSecond / 2, 0.1);
  plugin->FindParameter(L"Transition")->SetDoubleAt(kSecond, 0.2);
  instance->RebuildSummary();
  ASSERT_EQ(instance->GetKeyframeCount(), 3);
  EXPECT_EQ(instance->GetKeyframeTime(1), 5000000);
  EXPECT_EQ(instance->GetKeyframeTime(2), kSecond);
  // Moving the keyframe at 0.5 s moves both parameters' keys.
  EXPECT_EQ(instance->MoveKeyframe(0, 1, 2 * kSecond, 0), 2);
  EXPECT_EQ(plugin->FindParameter(L"softness")->curve->GetKeyTime(0), 60.0);
  ASSERT_EQ(instance->GetKeyframeCount(), 3);
  EXPECT_EQ(instance->GetKeyframeTime(2), 2 * kSecond);
  EXPECT_TRUE(instance->CopyKeyframe(2, 3 * kSecond, FALSE));
  EXPECT_EQ(instance->GetKeyframeCount(), 4);
  EXPECT_TRUE(instance->DeleteKeyframe(3));
  EXPECT_EQ(instance->GetKeyframeCount(), 3);
  VideoFxKeyframeInfo info = {};
  ASSERT_EQ(instance->GetKeyframeInfo(&info, 1), S_OK);
  EXPECT_EQ(info.time, kSecond);
}

TEST_F(PlumeInstanceTest, ParameterKeysAsScriptingSeesThem) {
  auto instance = Make(kInvertId, kVideoPlugInKindEffect);
  EXPECT_EQ(instance->KeyParamAtTime(0, kSecond), S_OK);
  int64_t time = 0;
  int interpolation = -1;
  ASSERT_EQ(instance->GetParamKeyInfo(0, 0, &time, &interpolation), S_OK);
  EXPECT_EQ(time, kSecond);
  EXPECT_EQ(interpolation, 1);
  double value = 0.25;
  int64_t bits = 0;
  memcpy(&bits, &value, sizeof(bits));
  EXPECT_EQ(instance->SetParamKeyValue(0, 0, bits, 0, 0, 0), S_OK);
  double values[4] = {};
  ASSERT_EQ(instance->GetParamKeyValue(0, 0, values), S_OK);
  EXPECT_EQ(values[0], 0.25);
  // Caller codes 6 and 7 are manual and split; the hold of callers is 0.
  const int codes[][2] = {{6, 6}, {7, 7}, {0, 0}, {3, 3}};
  for (const auto& c : codes) {
    instance->SetParamKeyInterpolation(0, 0, c[0]);
    instance->GetParamKeyInfo(0, 0, &time, &interpolation);
    EXPECT_EQ(interpolation, c[1]);
  }
  EXPECT_EQ(instance->CopyParamKey(0, kSecond, 2 * kSecond), S_OK);
  EXPECT_EQ(instance->GetKeyframeCount(), 3);
  EXPECT_EQ(instance->DeleteParamKey(0, kSecond), S_OK);
  EXPECT_EQ(instance->DeleteParamKey(0, kSecond), E_FAIL);
  EXPECT_EQ(instance->GetKeyframeCount(), 2);
  EXPECT_EQ(instance->ClearParamKeys(0), S_OK);
  EXPECT_EQ(instance->GetKeyframeCount(), 1);
  // The keyframe clipboard: a key written and pasted elsewhere.
  instance->KeyParamByNameAtTime(L"mix", 0);
  IStream* clip = NewStream();
  ASSERT_EQ(instance->PersistParamKey(0, 0, clip), S_OK);
  LARGE_INTEGER zero = {};
  clip->Seek(zero, STREAM_SEEK_SET, nullptr);
  ASSERT_EQ(instance->LoadParamKey(kSecond, clip), S_OK);
  EXPECT_EQ(instance->GetKeyframeCount(), 2);
  clip->Release();
}

TEST_F(PlumeInstanceTest, ARecordReadsBackByteForByte) {
  auto instance = Make(kInvertId, kVideoPlugInKindEffect);
  CPlumePlugIn* plugin = instance->GetPlumePlugIn();
  plugin->FindParameter(L"mix")->SetDouble(0.375);
  plugin->FindParameter(L"mix")->SetDoubleAt(0, 0.0);
  plugin->FindParameter(L"mix")->SetDoubleAt(2 * kSecond, 1.0);
  plugin->FindParameter(L"mix")->curve->SetKeyInterpolation(0, kPlumeKeySmooth);
  lstrcpynW(instance->presetName, L"Mine", kVideoFxPresetNameChars);
  instance->SetBypass(TRUE);
  IStream* stream = NewStream();
  ASSERT_EQ(instance->Persist(stream, 0), S_OK);
  const std::vector<unsigned char> written = Bytes(stream);
  ASSERT_GE(written.size(), 48u);
  const std::wstring id(reinterpret_cast<const wchar_t*>(written.data() + 48));
  EXPECT_EQ(id, kInvertId);
  HRESULT hr = E_FAIL;
  wchar_t name[64] = {};
  std::unique_ptr<CVideoPluginInstance> back(VideoPluginInstance_ReadPlume(stream, 0, &hr, name, 64));
  ASSERT_EQ(hr, S_OK);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(Position(stream), written.size());
  EXPECT_TRUE(back->IsBypassed());
  EXPECT_STREQ(back->presetName, L"Mine");
  back->GetPlumePlugIn()->frame_rate = 30.0;  // as attaching to its owner sets it
  back->SortKeyframes(0);
  EXPECT_EQ(back->GetKeyframeCount(), 2);  // keys at 0 (the first record) and 2 s
  IStream* again = NewStream();
  ASSERT_EQ(back->Persist(again, 0), S_OK);
  EXPECT_EQ(Bytes(again), written);
  // A copy carries the values and keys and writes the same state.
  HRESULT copied = E_FAIL;
  std::unique_ptr<CVideoPluginInstance> copy(back->CreateCopy(&copied));
  ASSERT_EQ(copied, S_OK);
  EXPECT_STREQ(copy->presetName, L"");  // a copy starts without a preset name
  lstrcpynW(copy->presetName, L"Mine", kVideoFxPresetNameChars);
  IStream* third = NewStream();
  copy->Persist(third, 0);
  EXPECT_EQ(Bytes(third), written);
  third->Release();
  again->Release();
  stream->Release();
}

TEST_F(PlumeInstanceTest, EveryTruncationOfARecordFailsCleanly) {
  auto instance = Make(kInvertId, kVideoPlugInKindEffect);
  instance->GetPlumePlugIn()->FindParameter(L"mix")->SetDoubleAt(kSecond, 0.5);
  IStream* stream = NewStream();
  instance->Persist(stream, 0);
  const std::vector<unsigned char> full = Bytes(stream);
  stream->Release();
  for (size_t length = 0; length < full.size(); ++length) {
    SCOPED_TRACE(length);
    IStream* cut = StreamOf(std::vector<unsigned char>(full.begin(), full.begin() + static_cast<ptrdiff_t>(length)));
    HRESULT hr = S_OK;
    std::unique_ptr<CVideoPluginInstance> back(VideoPluginInstance_ReadPlume(cut, 0, &hr, nullptr, 0));
    // The header and texts must be whole; a short state reads what it has.
    if (length < 48 + sizeof(kInvertId) + sizeof(wchar_t)) {
      EXPECT_EQ(back, nullptr);
      EXPECT_TRUE(FAILED(hr));
    }
    cut->Release();
  }
}

TEST_F(PlumeInstanceTest, ARecordOfAMissingPlugInIsSkipped) {
  auto instance = Make(kInvertId, kVideoPlugInKindEffect);
  instance->GetPlumePlugIn()->FindParameter(L"mix")->SetDoubleAt(kSecond, 0.5);
  IStream* stream = NewStream();
  instance->Persist(stream, 0);
  std::vector<unsigned char> bytes = Bytes(stream);
  stream->Release();
  // Rename the plug-in in the id text ("invert" -> "invers").
  wchar_t* id = reinterpret_cast<wchar_t*>(bytes.data() + 48);
  id[wcslen(id) - 2] = L's';
  const uint32_t marker = 0xC0FFEE;
  bytes.insert(bytes.end(), reinterpret_cast<const unsigned char*>(&marker), reinterpret_cast<const unsigned char*>(&marker) + 4);
  IStream* changed = StreamOf(bytes);
  HRESULT hr = S_OK;
  wchar_t name[64] = {};
  EXPECT_EQ(VideoPluginInstance_ReadPlume(changed, 0, &hr, name, 64), nullptr);
  EXPECT_EQ(hr, REGDB_E_CLASSNOTREG);
  EXPECT_STREQ(name, L"{Plume:net.tavro.test.invers}");
  EXPECT_EQ(Position(changed), bytes.size() - 4);
  changed->Release();
}

TEST_F(PlumeInstanceTest, UncookedRendersMatchTheReference) {
  auto instance = Make(kInvertId, kVideoPlugInKindEffect);
  CPlumePlugInParameter* mix = instance->GetPlumePlugIn()->FindParameter(L"mix");
  mix->SetDoubleAt(0, 0.0);
  // At the uncooked rate of 60 frames a second the key at frame 60 is one second.
  instance->GetPlumePlugIn()->frame_rate = 60.0;
  mix->SetDoubleAt(kSecond, 1.0);
  BITMAPINFOHEADER header = {sizeof(BITMAPINFOHEADER), 16, 8, 1, 32};
  std::vector<unsigned char> source(16 * 8 * 4), out(source.size()), expected(source.size());
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<unsigned char>(i * 37 + 11);
  const VideoFxImage src = {&header, source.data(), nullptr, 64, nullptr, 0};
  const VideoFxImage dst = {&header, out.data(), nullptr, 64, nullptr, 0};
  ASSERT_EQ(instance->ApplyFilter(dst, src, 0.25, nullptr), S_OK);
  for (size_t i = 0; i < source.size(); ++i) {
    expected[i] = (i % 4 == 3) ? source[i]
                               : static_cast<unsigned char>(std::floor(source[i] + 0.25 * (255 - 2 * source[i]) + 0.5));
  }
  EXPECT_EQ(out, expected);
}

}  // namespace

namespace {

using test_legacy::DoubleBytes;
using test_legacy::LegacyRecord;

constexpr GUID kOlderWipe = {0x5A20FD8E, 0x1B0A, 0x4C8B, {0x9D, 0x1C, 0x3E, 0x2F, 0x4A, 0x5B, 0x6C, 0x7D}};

TEST_F(PlumeInstanceTest, AnOldFiltersRecordIsTakenOverByThePlugInThatReplacesIt) {
  const VideoPlugInDescriptor* wipe = VideoPlugInList_Get()->FindByUpliftGuid(kOlderWipe);
  ASSERT_NE(wipe, nullptr);
  const std::vector<unsigned char> record = LegacyRecord(
      kOlderWipe, DoubleBytes(0.3), {{kSecond / 2, 0.25, 28}, {kSecond, 0.5, 28}, {2 * kSecond, 0.75, 28}}, L"Old wipe");
  IStream* stream = StreamOf(record);
  HRESULT hr = E_FAIL;
  std::unique_ptr<CVideoPluginInstance> made(VideoPluginInstance_ReadUplift(wipe, stream, 0, &hr));
  EXPECT_EQ(hr, S_OK);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(Position(stream), record.size());  // the whole record was read
  stream->Release();
  CPlumePlugIn* plugin = static_cast<CVideoPluginInstancePlume*>(made.get())->GetPlumePlugIn();
  CPlumePlugInParameter* softness = plugin->FindParameter(L"softness");
  ASSERT_NE(softness->curve, nullptr);
  ASSERT_EQ(softness->curve->KeyCount(), 3);  // three keyframes, times in frames (30 per second while none is set)
  EXPECT_EQ(plugin->frame_rate, 30.0);
  EXPECT_DOUBLE_EQ(softness->curve->KeyAt(0)->time, 15.0);
  EXPECT_DOUBLE_EQ(softness->curve->KeyAt(1)->time, 30.0);
  EXPECT_DOUBLE_EQ(softness->curve->KeyAt(2)->time, 60.0);
  EXPECT_EQ(softness->curve->KeyAt(2)->values[0], 0.75);
  double value = 0.0;
  softness->GetDouble(&value);
  EXPECT_EQ(value, 0.3);  // the old state
  EXPECT_EQ(made->presetName[0], L'\0');
  EXPECT_GE(made->GetKeyframeCount(), 3);
}

TEST_F(PlumeInstanceTest, DamagedLegacyRecordsAreRefusedOrCutShort) {
  const VideoPlugInDescriptor* wipe = VideoPlugInList_Get()->FindByUpliftGuid(kOlderWipe);
  ASSERT_NE(wipe, nullptr);
  HRESULT hr = S_OK;
  // A header larger than 56 bytes.
  std::vector<unsigned char> record = LegacyRecord(kOlderWipe, DoubleBytes(0.3), {}, L"x");
  record[0] = 60;
  IStream* stream = StreamOf(record);
  EXPECT_EQ(VideoPluginInstance_ReadUplift(wipe, stream, 0, &hr), nullptr);
  EXPECT_EQ(hr, static_cast<HRESULT>(0x8004E008));
  stream->Release();
  // A damaged keyframe header ends the keyframe list.
  record = LegacyRecord(kOlderWipe, DoubleBytes(0.3), {{0, 0.1, 28}, {kSecond, 0.2, 40}}, L"x");
  stream = StreamOf(record);
  std::unique_ptr<CVideoPluginInstance> made(VideoPluginInstance_ReadUplift(wipe, stream, 0, &hr));
  stream->Release();
  EXPECT_EQ(hr, S_OK);
  ASSERT_NE(made, nullptr);
  CPlumePlugInParameter* softness =
      static_cast<CVideoPluginInstancePlume*>(made.get())->GetPlumePlugIn()->FindParameter(L"softness");
  ASSERT_NE(softness->curve, nullptr);
  EXPECT_EQ(softness->curve->KeyCount(), 1);
  // A name cut short: the instance comes back with the failure.
  record = LegacyRecord(kOlderWipe, {}, {}, L"a long name");
  record.resize(record.size() - 6);
  stream = StreamOf(record);
  made.reset(VideoPluginInstance_ReadUplift(wipe, stream, 0, &hr));
  stream->Release();
  EXPECT_EQ(hr, static_cast<HRESULT>(0x8004E008));
  EXPECT_NE(made, nullptr);
  // A state the plug-in does not understand: its answer is the result.
  record = LegacyRecord(kOlderWipe, {1, 2, 3, 4}, {}, nullptr);
  stream = StreamOf(record);
  made.reset(VideoPluginInstance_ReadUplift(wipe, stream, 0, &hr));
  stream->Release();
  EXPECT_TRUE(FAILED(hr));
  // An old writer's lone 0x1C name character with no state is no name.
  record = LegacyRecord(kOlderWipe, {}, {}, nullptr);
  const uint32_t two = 2;
  memcpy(record.data() + 52, &two, 4);
  record.push_back(0x1C);
  record.push_back(0);
  stream = StreamOf(record);
  made.reset(VideoPluginInstance_ReadUplift(wipe, stream, 0, &hr));
  EXPECT_EQ(Position(stream), record.size() - 2);
  stream->Release();
}

}  // namespace

// A plug-in with a parameter window of its own (the panel filter, scanned
// from its own folder): UI kind 1 makes the window in the parent at the
// sizes the plug-in gives, places and shows it through the plug-in, and
// disposes of it when the UI is destroyed or the instance goes with it open,
// clearing the caller's pointer to it either way; kind 0 has no view here,
// and a plug-in without a window offers one kind and makes none.
class PlumeOwnWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::wstring exe = VideoPluginInstancePlumeExePath();
    const std::wstring folder = exe.substr(0, exe.find_last_of(L'\\') + 1) + L"OFX Window Plug-Ins";
    SetEnvironmentVariableW(L"OFX_PLUGIN_PATH", folder.c_str());
    HRESULT hr = E_FAIL;
    manager_ = new CPlumePlugInManager(&hr);
    ASSERT_EQ(hr, S_OK);
    ASSERT_EQ(manager_->ScanAll(exe.c_str()), S_OK);
    ASSERT_EQ(VideoPlugInList_Startup(nullptr, manager_), S_OK);
    parent_ = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(parent_, nullptr);
  }
  void TearDown() override {
    if (parent_) DestroyWindow(parent_);
    VideoPlugInList_Shutdown();
    delete manager_;
    SetEnvironmentVariableW(L"OFX_PLUGIN_PATH", nullptr);
  }
  CVideoPluginInstance* Make(const wchar_t* id) {
    const VideoPlugInDescriptor* descriptor = VideoPlugInList_Get()->FindById(id, kVideoPlugInKindEffect);
    EXPECT_NE(descriptor, nullptr);
    HRESULT hr = E_FAIL;
    CVideoPluginInstance* made = descriptor ? descriptor->CreateInstance(&hr) : nullptr;
    EXPECT_EQ(hr, S_OK);
    return made;
  }
  HWND Panel() const { return FindWindowExW(parent_, nullptr, L"TavroTestOfxPanel", nullptr); }
  CPlumePlugInManager* manager_ = nullptr;
  HWND parent_ = nullptr;
};

TEST_F(PlumeOwnWindowTest, ThePlugInsWindowIsMadePlacedShownAndDisposedOf) {
  CVideoPluginInstance* instance = Make(L"{Plume:net.tavro.test.panel}");
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->GetUIKindCount(), 2);
  EXPECT_EQ(instance->CreateUI(parent_, kPlumeUIKindGenericPage, 0), E_NOTIMPL);
  EXPECT_EQ(Panel(), nullptr);

  CVideoPluginInstance* shownBy = nullptr;
  ASSERT_EQ(instance->CreateUI(parent_, kPlumeUIKindOwnWindow, reinterpret_cast<LPARAM>(&shownBy)), S_OK);
  shownBy = instance;
  EXPECT_TRUE(instance->HasUI());
  EXPECT_EQ(instance->GetPlumePlugIn()->user_interface_open, 1);
  int w = 0, h = 0;
  instance->GetUISize(&w, &h);
  EXPECT_EQ(w, 120);
  EXPECT_EQ(h, 40);
  instance->GetUIAltSize(&w, &h);
  EXPECT_EQ(w, 240);
  EXPECT_EQ(h, 96);
  HWND panel = Panel();
  ASSERT_NE(panel, nullptr);
  EXPECT_FALSE(IsWindowVisible(panel));
  const RECT at{10, 20, 210, 80};
  EXPECT_EQ(instance->MoveUI(&at), S_OK);
  EXPECT_EQ(instance->ShowUI(), S_OK);
  ShowWindow(parent_, SW_SHOWNA);
  EXPECT_TRUE(IsWindowVisible(panel));
  RECT placed{};
  GetWindowRect(panel, &placed);
  MapWindowPoints(nullptr, parent_, reinterpret_cast<POINT*>(&placed), 2);
  EXPECT_EQ(placed.left, 10);
  EXPECT_EQ(placed.top, 20);
  EXPECT_EQ(placed.right - placed.left, 200);
  EXPECT_EQ(placed.bottom - placed.top, 60);
  // A second create keeps the one window.
  EXPECT_EQ(instance->CreateUI(parent_, kPlumeUIKindOwnWindow, reinterpret_cast<LPARAM>(&shownBy)), S_OK);
  EXPECT_EQ(Panel(), panel);

  EXPECT_EQ(instance->DestroyUI(), S_OK);
  EXPECT_EQ(shownBy, nullptr);
  EXPECT_EQ(Panel(), nullptr);
  EXPECT_FALSE(instance->HasUI());
  EXPECT_EQ(instance->GetPlumePlugIn()->user_interface_open, 0);
  EXPECT_EQ(instance->MoveUI(&at), E_FAIL);

  // Freed with its window open: the window goes with it.
  ASSERT_EQ(instance->CreateUI(parent_, kPlumeUIKindOwnWindow, reinterpret_cast<LPARAM>(&shownBy)), S_OK);
  shownBy = instance;
  ASSERT_NE(Panel(), nullptr);
  delete instance;
  EXPECT_EQ(shownBy, nullptr);
  EXPECT_EQ(Panel(), nullptr);
}

namespace {

constexpr DWORD kWorkerFreeWaitMs = 10000;

DWORD WINAPI FreeInstanceOnWorker(void* instance) {
  delete static_cast<CVideoPluginInstance*>(instance);
  return 0;
}

void ReadMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}

}  // namespace

// Freed on a worker (a job's steps, a render holding the chain's last copy)
// while the window's thread waits for the worker without reading messages:
// the worker does not wait for the window's thread, and the window goes on
// its own thread once that reads its messages again.
TEST_F(PlumeOwnWindowTest, AnInstanceFreedOnAWorkerDisposesOfItsWindowOnTheWindowsThread) {
  CVideoPluginInstance* instance = Make(L"{Plume:net.tavro.test.panel}");
  ASSERT_NE(instance, nullptr);
  CVideoPluginInstance* shownBy = nullptr;
  ASSERT_EQ(instance->CreateUI(parent_, kPlumeUIKindOwnWindow, reinterpret_cast<LPARAM>(&shownBy)), S_OK);
  shownBy = instance;
  ASSERT_EQ(instance->ShowUI(), S_OK);
  ASSERT_NE(Panel(), nullptr);

  HANDLE worker = CreateThread(nullptr, 0, &FreeInstanceOnWorker, instance, 0, nullptr);
  ASSERT_NE(worker, nullptr);
  const DWORD waited = WaitForSingleObject(worker, kWorkerFreeWaitMs);
  EXPECT_EQ(waited, WAIT_OBJECT_0) << "the worker freeing the instance waited for the window's thread";
  while (WaitForSingleObject(worker, 0) == WAIT_TIMEOUT) {  // let a held worker finish
    ReadMessages();
    Sleep(1);
  }
  CloseHandle(worker);
  EXPECT_EQ(shownBy, nullptr);

  ReadMessages();
  EXPECT_EQ(Panel(), nullptr) << "the plug-in's window stayed after its instance was freed";
  EXPECT_EQ(FindWindowExW(HWND_MESSAGE, nullptr, L"TavroWindowThreadCourier", nullptr), nullptr);
  // The plug-in makes one window at a time: a new instance's window opens again.
  std::unique_ptr<CVideoPluginInstance> next(Make(L"{Plume:net.tavro.test.panel}"));
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->CreateUI(parent_, kPlumeUIKindOwnWindow, 0), S_OK);
  EXPECT_NE(Panel(), nullptr);
  EXPECT_EQ(next->DestroyUI(), S_OK);
}

TEST_F(PlumeOwnWindowTest, APlugInWithoutAWindowMakesNone) {
  std::unique_ptr<CVideoPluginInstance> invert(Make(kInvertId));
  ASSERT_NE(invert, nullptr);
  EXPECT_EQ(invert->GetUIKindCount(), 1);
  EXPECT_EQ(invert->CreateUI(parent_, kPlumeUIKindOwnWindow, 0), E_FAIL);
  EXPECT_FALSE(invert->HasUI());
  EXPECT_EQ(invert->GetPlumePlugIn()->user_interface_open, 0);
}

// A plug-in that answers the help and about actions with the default has no
// help of its own: the caller then shows the plug-in's help file.
TEST_F(PlumeOwnWindowTest, APlugInWithoutHelpOfItsOwnSaysSo) {
  std::unique_ptr<CVideoPluginInstance> invert(Make(kInvertId));
  ASSERT_NE(invert, nullptr);
  EXPECT_EQ(invert->InvokeHelp(0), E_FAIL);
  EXPECT_EQ(PlumeActions_InvokeAbout(invert->GetPlumePlugIn()), E_FAIL);
  EXPECT_EQ(PlumeActions_InvokeHelp(nullptr), E_FAIL);
}

// A window the plug-in refuses to make (the panel makes one at a time) leaves
// the instance without a UI, and the first window as it was.
TEST_F(PlumeOwnWindowTest, AWindowThePlugInRefusesLeavesNoUserInterface) {
  std::unique_ptr<CVideoPluginInstance> first(Make(L"{Plume:net.tavro.test.panel}"));
  std::unique_ptr<CVideoPluginInstance> second(Make(L"{Plume:net.tavro.test.panel}"));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(first->CreateUI(parent_, kPlumeUIKindOwnWindow, 0), S_OK);
  HWND panel = Panel();
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(FAILED(second->CreateUI(parent_, kPlumeUIKindOwnWindow, 0)));
  EXPECT_FALSE(second->HasUI());
  EXPECT_EQ(second->GetPlumePlugIn()->user_interface_open, 0);
  EXPECT_EQ(second->DestroyUI(), S_OK);
  EXPECT_EQ(Panel(), panel);
  EXPECT_EQ(first->DestroyUI(), S_OK);
  EXPECT_EQ(Panel(), nullptr);
}
