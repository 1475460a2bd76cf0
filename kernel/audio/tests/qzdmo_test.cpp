#include <gtest/gtest.h>

#include <windows.h>
#include <dmoreg.h>

#include <cmath>
#include <vector>

#include "kernel/audio/qzaudiofx.h"
#include "kernel/audio/qzdmoprocessor.h"
#include "kernel/audio/qzdmoscan.h"
#include "kernel/audio/tests/testgaindmo.h"

namespace {

constexpr uint32_t kDmoRate = 48000;
constexpr uint32_t kDmoChannels = 2;
constexpr uint32_t kDmoFrames = 100;  // more than one of the processor's chunks, not a whole number of them
const QZDMOPARAMRANGE kDmoGainRange = {testgain::kGainMinimum, testgain::kGainMaximum, 0};

std::vector<float> DmoRamp() {
  std::vector<float> block(size_t(kDmoFrames) * kDmoChannels);
  for (size_t i = 0; i < block.size(); ++i) block[i] = float(int(i % 61) - 30) / 64.0f;
  return block;
}

CQzAudioProcessor* WrapGain(const testgain::Options& options, testgain::Seen* seen) {
  auto* object = new testgain::Object(options, seen);
  CQzAudioProcessor* processor = nullptr;
  EXPECT_EQ(QzDmo_CreateProcessor(object, &kDmoGainRange, 1, L"gain", &processor), S_OK);
  object->Release();  // the processor holds its own reference
  return processor;
}

struct PathCase {
  const char* what;
  testgain::Options options;
  QzDmoSampleKind kind;
  bool inPlace;
  float tolerance;  // 16-bit PCM rounds to its steps
};

class DmoProcessorPaths : public ::testing::TestWithParam<PathCase> {};

// The processor takes the type the object offers, runs the path it offers
// and gives the object's gain (0.25 of the range 0 to 2: half) to the sound.
TEST_P(DmoProcessorPaths, TheObjectProcessesTheBlockOnItsPath) {
  const PathCase& c = GetParam();
  testgain::Seen seen;
  CQzAudioProcessor* processor = WrapGain(c.options, &seen);
  ASSERT_NE(processor, nullptr);
  std::vector<float> block = DmoRamp();
  const std::vector<float> source = block;
  const float quarter = 0.25f;
  EXPECT_EQ(processor->Process(&quarter, block.data(), kDmoFrames, kDmoChannels, kDmoRate), S_OK);
  QZDMOPROCESSORSTATE state{};
  ASSERT_EQ(QzDmo_GetProcessorState(processor, &state), S_OK);
  EXPECT_EQ(state.kind, c.kind);
  EXPECT_EQ(state.inPlace != FALSE, c.inPlace);
  EXPECT_EQ(seen.inPlaceCalls > 0, c.inPlace);
  EXPECT_EQ(seen.inputCalls > 0, !c.inPlace);
  EXPECT_EQ(seen.bits, c.kind == kQzDmoFloat32 ? 32 : 16);
  EXPECT_FLOAT_EQ(seen.lastGain, 0.5f);
  for (size_t i = 0; i < block.size(); ++i) ASSERT_NEAR(block[i], source[i] * 0.5f, c.tolerance) << i;
  processor->Release();
}

INSTANTIATE_TEST_SUITE_P(
    Paths, DmoProcessorPaths,
    ::testing::Values(PathCase{"float in place", {}, kQzDmoFloat32, true, 1e-7f},
                      PathCase{"float through input and output", {false, true, true}, kQzDmoFloat32, false, 1e-7f},
                      PathCase{"PCM in place", {true, false, true}, kQzDmoPcm16, true, 1.0f / 32768.0f},
                      PathCase{"PCM through input and output", {false, false, true}, kQzDmoPcm16, false,
                               1.0f / 32768.0f}),
    [](const ::testing::TestParamInfo<PathCase>& info) {
      std::string name = info.param.what;
      for (char& ch : name)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

// A value is sent to the object when it changes, not with every block.
TEST(DmoProcessor, SendsAParameterOnlyWhenItChanges) {
  testgain::Seen seen;
  CQzAudioProcessor* processor = WrapGain({}, &seen);
  std::vector<float> block = DmoRamp();
  const float values[] = {0.5f, 0.5f, 1.0f};
  for (float v : values) processor->Process(&v, block.data(), kDmoFrames, kDmoChannels, kDmoRate);
  EXPECT_EQ(seen.setParamCalls, 2);
  EXPECT_FLOAT_EQ(seen.lastGain, 2.0f);
  processor->Release();
}

// An object that fails a block, throws, crashes or takes no format leaves the sound as it was.
TEST(DmoProcessor, AFailingObjectPassesTheSoundOnUnchanged) {
  struct Case {
    const char* what;
    testgain::Options options;
    bool faulted;
  };
  const Case cases[] = {
      {"fails", {true, true, true, true, false}, false},
      {"throws", {true, true, true, false, true}, true},
      {"crashes", {true, true, true, false, false, true}, true},
      {"takes no format", {true, false, false, false, false}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CQzAudioProcessor* processor = WrapGain(c.options, nullptr);
    std::vector<float> block = DmoRamp();
    const std::vector<float> source = block;
    const float quarter = 0.25f;
    EXPECT_EQ(processor->Process(&quarter, block.data(), kDmoFrames, kDmoChannels, kDmoRate), S_FALSE);
    EXPECT_EQ(block, source);
    QZDMOPROCESSORSTATE state{};
    QzDmo_GetProcessorState(processor, &state);
    EXPECT_EQ(state.faulted != FALSE, c.faulted);
    processor->Release();
  }
}

// The scan's description: the parameter's label, its starting value on 0..1 and its range.
TEST(DmoDescribe, ReadsTheParametersAndTheirStartingValues) {
  auto* object = new testgain::Object();
  QZDMOCLASSINFO info{};
  ASSERT_EQ(QzDmo_DescribeObject(object, &info), S_OK);
  EXPECT_EQ(info.paramCount, 1);
  EXPECT_STREQ(info.params[0].label, L"Gain");
  EXPECT_FLOAT_EQ(info.params[0].neutral, 0.5f);
  EXPECT_FLOAT_EQ(info.ranges[0].minimum, 0.0f);
  EXPECT_FLOAT_EQ(info.ranges[0].maximum, 2.0f);
  EXPECT_EQ(info.ranges[0].whole, 0);
  object->Release();
  auto* refusing = new testgain::Object({true, false, false, false, false});
  EXPECT_TRUE(FAILED(QzDmo_DescribeObject(refusing, &info)));
  refusing->Release();
}

const CLSID kOwnGainClass = {0x5e1a0c77, 0x2b1d, 0x4a7e, {0x91, 0x0c, 0x6d, 0x3e, 0x2f, 0x11, 0x42, 0x07}};
LONG g_gainProcessorsMade;
CQzAudioProcessor* g_lastGainProcessor;

HRESULT MakeOwnGain(const CLSID&, CQzAudioProcessor** out) {
  InterlockedIncrement(&g_gainProcessorsMade);
  *out = g_lastGainProcessor = WrapGain({}, nullptr);
  return *out ? S_OK : E_FAIL;
}

QzDmoSampleKind LastGainKind() {
  QZDMOPROCESSORSTATE state{};
  QzDmo_GetProcessorState(g_lastGainProcessor, &state);
  return state.kind;
}

// Each instance of a processor class has a processor of its own and starts
// at the class's starting values; a graph runs it with the others.
TEST(ProcessorClass, EachInstanceOwnsAProcessorAndStartsAtTheClassValues) {
  const QZPLUGINPARAM params[] = {{L"Gain", 0.25f}};
  ASSERT_EQ(QzPlugIn_RegisterProcessorClass(kOwnGainClass, L"Own Gain", 1, params, &MakeOwnGain), S_OK);
  const QZPLUGINNODE* node = QzPlugIn_FindNode(kOwnGainClass);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->capabilities & QZPLUGIN_CAP_AUTOMATABLE, uint32_t(QZPLUGIN_CAP_AUTOMATABLE));
  const LONG before = g_gainProcessorsMade;
  CQzAudioGraph* graph = nullptr;
  ASSERT_EQ(QzAudio_CreateGraphObject(&graph), S_OK);
  ASSERT_EQ(graph->AddByClassId(kOwnGainClass, nullptr, -1), S_OK);
  ASSERT_EQ(graph->AddByClassId(kOwnGainClass, nullptr, -1), S_OK);
  EXPECT_EQ(g_gainProcessorsMade - before, 2);
  // The types are set when the graph is readied, before any block comes.
  EXPECT_EQ(LastGainKind(), kQzDmoNoFormat);
  ASSERT_EQ(graph->Prepare(kDmoRate, kDmoChannels), S_OK);
  EXPECT_EQ(LastGainKind(), kQzDmoFloat32);
  graph->Commit();
  std::vector<float> block = DmoRamp();
  const std::vector<float> source = block;
  EXPECT_EQ(graph->ProcessInPlace(block.data(), kDmoFrames, kDmoChannels, kDmoRate, 0), S_OK);
  // Two gains of 0.5 (0.25 of 0 to 2) one after the other.
  for (size_t i = 0; i < block.size(); ++i) ASSERT_NEAR(block[i], source[i] * 0.25f, 1e-7f) << i;
  CQzAudioFilterEnum* walk = nullptr;
  ASSERT_EQ(graph->EnumFilters(&walk), S_OK);
  IQzAudioFilter* filter = nullptr;
  ASSERT_EQ(walk->Next(1, &filter, nullptr), S_OK);
  IMediaParamInfo* info = nullptr;
  ASSERT_EQ(filter->QueryInterface(testgain::kIidMediaParamInfo, reinterpret_cast<void**>(&info)), S_OK);
  MP_PARAMINFO one{};
  ASSERT_EQ(info->GetParamInfo(0, &one), S_OK);
  EXPECT_STREQ(one.szLabel, L"Gain");
  EXPECT_FLOAT_EQ(one.mpdNeutralValue, 0.25f);
  info->Release();
  filter->Release();
  walk->Release();
  graph->Release();
  QzPlugIn_UnregisterClass(kOwnGainClass);
}

// One instance of the own gain class (made by `maker`) in a graph, and the
// tempo client its filter hands on; all let go at the end.
class OneInstancesTempoClient {
 public:
  void Open(HRESULT (*maker)(const CLSID&, CQzAudioProcessor**)) {
    ASSERT_EQ(QzPlugIn_RegisterProcessorClass(kOwnGainClass, L"Own Gain", 0, nullptr, maker), S_OK);
    registered_ = true;
    ASSERT_EQ(QzAudio_CreateGraphObject(&graph_), S_OK);
    ASSERT_EQ(graph_->AddByClassId(kOwnGainClass, nullptr, -1), S_OK);
    ASSERT_EQ(graph_->EnumFilters(&walk_), S_OK);
    ASSERT_EQ(walk_->Next(1, &filter_, nullptr), S_OK);
    ASSERT_EQ(filter_->QueryInterface(testgain::kIidTempoClient, reinterpret_cast<void**>(&client)), S_OK);
    ASSERT_NE(client, nullptr);
  }
  ~OneInstancesTempoClient() {
    if (client) client->Release();
    if (filter_) filter_->Release();
    if (walk_) walk_->Release();
    if (graph_) graph_->Release();
    if (registered_) QzPlugIn_UnregisterClass(kOwnGainClass);
  }

  // The filter asked once more for the tempo client (as the host's tempo
  // object asks at each connection).
  HRESULT AskAgain(IFxTempoClient** out) {
    return filter_->QueryInterface(testgain::kIidTempoClient, reinterpret_cast<void**>(out));
  }

  // `block` through the instance's graph, readied for it.
  std::vector<float> Processed(std::vector<float> block) {
    if (FAILED(graph_->Prepare(kDmoRate, kDmoChannels))) return {};
    graph_->Commit();
    graph_->ProcessInPlace(block.data(), kDmoFrames, kDmoChannels, kDmoRate, 0);
    return block;
  }

  IFxTempoClient* client = nullptr;

 private:
  bool registered_ = false;
  CQzAudioGraph* graph_ = nullptr;
  CQzAudioFilterEnum* walk_ = nullptr;
  IQzAudioFilter* filter_ = nullptr;
};

testgain::Seen g_tempoSeen;
HRESULT MakeSeenGain(const CLSID&, CQzAudioProcessor** out) {
  *out = WrapGain({}, &g_tempoSeen);
  return *out ? S_OK : E_FAIL;
}

// The tempo host reaches a DirectX plug-in's tempo client through the
// instance's filter: what it connects and tells goes to the object itself.
TEST(ProcessorClass, AnInstancesFilterHandsOnItsObjectsTempoClient) {
  g_tempoSeen = {};  // the suite runs repeated in one process
  OneInstancesTempoClient one;
  ASSERT_NO_FATAL_FAILURE(one.Open(&MakeSeenGain));
  EXPECT_EQ(one.client->SetPosition(49152), S_OK);
  EXPECT_EQ(g_tempoSeen.positions, 1);
  EXPECT_EQ(g_tempoSeen.lastTicks, 49152) << "the object heard the position";
}

testgain::Seen g_crashTempoSeen;
HRESULT MakeCrashingTempoGain(const CLSID&, CQzAudioProcessor** out) {
  testgain::Options options;
  options.crashTempo = true;
  options.beatGate = true;  // silent while it is told no position
  *out = WrapGain(options, &g_crashTempoSeen);
  return *out ? S_OK : E_FAIL;
}

// A tempo client that faults when told a position costs the program nothing:
// the call answers an error, the client is called no more, letting it go
// calls nothing of it, and the plug-in is left out of the sound (its beat
// gate, never told a position, silenced every block before).
TEST(ProcessorClass, ATempoClientThatFaultsIsCalledNoMore) {
  OneInstancesTempoClient one;
  ASSERT_NO_FATAL_FAILURE(one.Open(&MakeCrashingTempoGain));
  const std::vector<float> source = DmoRamp();
  EXPECT_NE(one.Processed(source), source) << "the gate let a block through unlocated";
  const LONG connects = g_crashTempoSeen.connects;
  EXPECT_TRUE(FAILED(one.client->SetPosition(24576))) << "a fault was answered as a success";
  EXPECT_EQ(one.client->FlushPosition(24576), E_UNEXPECTED);
  EXPECT_EQ(one.client->Disconnect(), E_UNEXPECTED) << "the faulted client was called again";
  EXPECT_EQ(g_crashTempoSeen.connects, connects);
  EXPECT_EQ(one.Processed(source), source) << "the faulted plug-in still processed";
  // Asked again, the filter hands on no fresh client of the same object.
  IFxTempoClient* again = nullptr;
  EXPECT_EQ(one.AskAgain(&again), E_NOINTERFACE) << "the faulted client was handed on again";
  EXPECT_EQ(again, nullptr);
  if (again) again->Release();
}

// The scan through the system's list: the test module registered in this
// prefix becomes a class; an object whose module is missing is left out;
// the skip word scans nothing; freeing the list takes the classes away.
class DmoScan : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // The test prefix may hold the module's registration already (the
    // program's tests use it); then it is left as it was found.
    HKEY key = nullptr;
    registeredBefore_ = RegOpenKeyExW(HKEY_CLASSES_ROOT, kGainClassKey, 0, KEY_READ, &key) == ERROR_SUCCESS;
    if (key) RegCloseKey(key);
    module_ = LoadLibraryW(TAVRO_TEST_GAIN_DLL);
    ASSERT_NE(module_, nullptr) << "the test module is built beside the tests";
    auto reg = reinterpret_cast<HRESULT(WINAPI*)()>(reinterpret_cast<void*>(GetProcAddress(module_, "DllRegisterServer")));
    ASSERT_NE(reg, nullptr);
    ASSERT_EQ(reg(), S_OK);
    // An object listed in the category whose module is not there.
    RegSetKeyValueW(HKEY_CLASSES_ROOT, kMissingServerKey, nullptr, REG_SZ, kMissingPath,
                    DWORD(sizeof kMissingPath));
    DMO_PARTIAL_MEDIATYPE type = {testgain::kMediaTypeAudio, testgain::kSubtypeFloat};
    ASSERT_EQ(DMORegister(L"Missing Module", kMissing, kCategory, 0, 1, &type, 1, &type), S_OK);
  }
  void TearDown() override {
    QzPlugIn_FreeList();
    DMOUnregister(kMissing, kCategory);
    RegDeleteTreeW(HKEY_CLASSES_ROOT, kMissingClassKey);
    if (module_) {
      auto unreg = reinterpret_cast<HRESULT(WINAPI*)()>(reinterpret_cast<void*>(GetProcAddress(module_, "DllUnregisterServer")));
      if (unreg && !registeredBefore_) unreg();
      FreeLibrary(module_);
    }
    CoUninitialize();
  }
  static constexpr wchar_t kGainClassKey[] = L"CLSID\\{7A3C1E52-9B4D-4E61-8F27-3D5C6B9A0E14}";
  static constexpr wchar_t kMissingClassKey[] = L"CLSID\\{6B0D2E41-8C3A-4F52-9E16-2C4B5A8F9D03}";
  static constexpr wchar_t kMissingServerKey[] = L"CLSID\\{6B0D2E41-8C3A-4F52-9E16-2C4B5A8F9D03}\\InprocServer32";
  static constexpr wchar_t kMissingPath[] = L"C:\\nowhere\\missingdmo.dll";
  const CLSID kMissing = {0x6b0d2e41, 0x8c3a, 0x4f52, {0x9e, 0x16, 0x2c, 0x4b, 0x5a, 0x8f, 0x9d, 0x03}};
  const GUID kCategory = {0xf3602b3f, 0x0592, 0x48df, {0xa4, 0xcd, 0x67, 0x47, 0x21, 0xe7, 0xeb, 0xeb}};
  HMODULE module_ = nullptr;
  bool registeredBefore_ = false;
};

TEST_F(DmoScan, ListsTheRegisteredObjectAndLeavesOutOneThatCannotBeMade) {
  BOOL rescan = FALSE;
  int count = 0;
  ASSERT_EQ(QzPlugIn_CreateList(&rescan, QZPLUGINLIST_SCAN, nullptr, 0, &count), S_OK);
  EXPECT_GE(count, 1);
  const QZPLUGINNODE* node = QzPlugIn_FindNode(testgain::kClassId);
  ASSERT_NE(node, nullptr);
  EXPECT_STREQ(node->name, testgain::kName);
  EXPECT_EQ(node->paramCount, 1);
  EXPECT_EQ(node->capabilities & QZPLUGIN_CAP_AUTOMATABLE, uint32_t(QZPLUGIN_CAP_AUTOMATABLE));
  EXPECT_STREQ(node->params[0].label, L"Gain");
  EXPECT_EQ(QzPlugIn_FindNode(kMissing), nullptr);
  // An instance made from the list runs the object.
  CQzAudioGraph* graph = nullptr;
  ASSERT_EQ(QzAudio_CreateGraphObject(&graph), S_OK);
  ASSERT_EQ(graph->AddByClassId(testgain::kClassId, nullptr, -1), S_OK);
  std::vector<float> block = DmoRamp();
  const std::vector<float> source = block;
  EXPECT_EQ(graph->ProcessInPlace(block.data(), kDmoFrames, kDmoChannels, kDmoRate, 0), S_OK);
  EXPECT_EQ(block, source);  // the gain starts at 1
  graph->Release();

  QzPlugIn_FreeList();
  EXPECT_EQ(QzPlugIn_FindNode(testgain::kClassId), nullptr);
  ASSERT_EQ(QzPlugIn_CreateList(&rescan, QZPLUGINLIST_SKIP_DIRECTX, nullptr, 0, &count), S_OK);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(QzPlugIn_FindNode(testgain::kClassId), nullptr);
}

}  // namespace
