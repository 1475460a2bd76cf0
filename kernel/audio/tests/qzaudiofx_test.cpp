/*
 * Tests the plug-in class list, the filter graph, saved plug-in state, the mixer's track graph,
 * property pages and parameter descriptions. The fixture registers three classes and makes one
 * graph for each test, then removes them and checks that the number of live instances is back
 * where it began. A reference a test forgets to release therefore shows up as a failure in
 * TearDown, even when the test's own checks pass. Classes registered or changed inside a test are
 * put back by that test.
 */
#include "kernel/audio/qzaudiofx.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

namespace {

// The fixture registers the first three; kMissing is never registered and stands for a plug-in
// that is not installed. The ids differ in their first three fields and share the last.
const CLSID kEq = {0x11111111, 0x1, 0x1, {1, 2, 3, 4, 5, 6, 7, 8}};
const CLSID kComp = {0x22222222, 0x2, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}};
const CLSID kMarker = {0x33333333, 0x3, 0x3, {1, 2, 3, 4, 5, 6, 7, 8}};
const CLSID kMissing = {0x44444444, 0x4, 0x4, {1, 2, 3, 4, 5, 6, 7, 8}};

class AudioFxKernelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Taken before anything is made, so TearDown compares with the count this test started from
    // and not with zero.
    instances_ = QzPlugIn_InstanceCount();
    ASSERT_EQ(QzPlugIn_RegisterClass(kEq, L"Equalizer", 4), S_OK);
    ASSERT_EQ(QzPlugIn_RegisterClass(kComp, L"Compressor", 2), S_OK);
    // The TRUE makes this a position filter, which the graph lists but leaves out of its count. It
    // also has no parameters, which the property page test relies on.
    ASSERT_EQ(QzPlugIn_RegisterClass(kMarker, L"Marker", 0, TRUE), S_OK);
    ASSERT_EQ(QzAudio_CreateGraphObject(&graph), S_OK);
  }
  void TearDown() override {
    // The graph goes first, because the filters in it are instances that the count below would
    // still include.
    graph->Release();
    QzPlugIn_UnregisterClass(kEq);
    QzPlugIn_UnregisterClass(kComp);
    QzPlugIn_UnregisterClass(kMarker);
    EXPECT_EQ(QzPlugIn_InstanceCount(), instances_);
  }

  // Names of the graph's entries in order.
  std::vector<std::wstring> Names() {
    std::vector<std::wstring> names;
    CQzAudioFilterEnum* walk = nullptr;
    EXPECT_EQ(graph->EnumFilters(&walk), S_OK);
    IQzAudioFilter* filter = nullptr;
    // Next hands out a reference with each filter, released here once the name is copied. The loop
    // ends at the first result other than S_OK.
    while (walk->Next(1, &filter, nullptr) == S_OK) {
      names.push_back(filter->GetName());
      filter->Release();
    }
    walk->Release();
    return names;
  }

  CQzAudioGraph* graph = nullptr;
  LONG instances_ = 0;
};

// Runs one graph through a series of edits, each starting from the order the previous step left. A
// failing step therefore usually makes the following ones fail too, so the first message is the
// one to read.
TEST_F(AudioFxKernelTest, GraphEditsKeepChainOrder) {
  struct Step {
    const char* what;
    int op;  // 0 add eq, 1 add comp, 2 move, 3 remove at
    // For an add, a is the place; for a move, a is the source and b the target; for a removal, a
    // is the place to take from.
    int a, b;
    HRESULT result;
    std::vector<std::wstring> after;
  };
  // Places count from 0, and an add at -1 or past the end appends. Moving 0 to 2 in Compressor,
  // Equalizer, Equalizer puts Compressor last, so the target is the place in the finished order.
  // Moves that are refused or change nothing must leave the order as it was.
  const Step steps[] = {
      {"add at end", 0, -1, 0, S_OK, {L"Equalizer"}},
      {"add at front", 1, 0, 0, S_OK, {L"Compressor", L"Equalizer"}},
      {"add past end goes last", 0, 9, 0, S_OK, {L"Compressor", L"Equalizer", L"Equalizer"}},
      {"move first to last", 2, 0, 2, S_OK, {L"Equalizer", L"Equalizer", L"Compressor"}},
      {"move in place", 2, 1, 1, S_FALSE, {L"Equalizer", L"Equalizer", L"Compressor"}},
      {"move out of range", 2, 0, 3, E_INVALIDARG, {L"Equalizer", L"Equalizer", L"Compressor"}},
      {"move negative", 2, -1, 0, E_INVALIDARG, {L"Equalizer", L"Equalizer", L"Compressor"}},
      {"remove middle", 3, 1, 0, S_OK, {L"Equalizer", L"Compressor"}},
  };
  for (const Step& step : steps) {
    // No step expects this value, so an op that matches no branch fails the check below.
    HRESULT hr = E_UNEXPECTED;
    if (step.op == 0) hr = graph->AddByClassId(kEq, nullptr, step.a);
    if (step.op == 1) hr = graph->AddByClassId(kComp, nullptr, step.a);
    if (step.op == 2) hr = graph->MoveFilter(step.a, step.b);
    if (step.op == 3) {
      CQzAudioFilterEnum* walk = nullptr;
      ASSERT_EQ(graph->EnumFilters(&walk), S_OK);
      walk->Skip(step.a);
      IQzAudioFilter* filter = nullptr;
      ASSERT_EQ(walk->Next(1, &filter, nullptr), S_OK);
      walk->Release();
      hr = graph->RemoveFilter(filter);
      // The reference from Next keeps the filter alive after the first removal, so the second call
      // gets a valid pointer that the graph no longer holds.
      EXPECT_EQ(graph->RemoveFilter(filter), S_FALSE) << step.what;  // gone already
      filter->Release();
    }
    EXPECT_EQ(hr, step.result) << step.what;
    EXPECT_EQ(Names(), step.after) << step.what;
  }
  // Three adds and one removal leave two filters; the moves do not alter the number.
  EXPECT_EQ(graph->Count(), 2);
}

TEST_F(AudioFxKernelTest, PositionFiltersAreNotCountedAndUnknownClassesKeepTheirPlace) {
  ASSERT_EQ(graph->AddByClassId(kMarker, nullptr, -1), S_OK);
  ASSERT_EQ(graph->AddByClassId(kMissing, L"Gone", -1), S_OK);
  // Two entries are listed but only one counts: the marker is a position filter, while the unknown
  // class does count.
  EXPECT_EQ(graph->Count(), 1);
  EXPECT_EQ(Names(), (std::vector<std::wstring>{L"Marker", L"Gone"}));
  // The plug-in tree creates registered classes only.
  IPersistStream* persist = nullptr;
  EXPECT_EQ(QzPlugIn_CoCreateInstance(kMissing, nullptr, CLSCTX_INPROC, IID_IPersistStream,
                                      reinterpret_cast<void**>(&persist)),
            REGDB_E_CLASSNOTREG);
  // A refused creation must leave the pointer null, so there is nothing to release.
  EXPECT_EQ(persist, nullptr);
  EXPECT_EQ(QzPlugIn_FindNode(kMissing), nullptr);
  ASSERT_NE(QzPlugIn_FindNode(kEq), nullptr);
  EXPECT_STREQ(QzPlugIn_FindNode(kEq)->name, L"Equalizer");
}

// Of three filters, Skip(2) passes two and Next returns the third. After that both Next and Skip
// answer S_FALSE; the failed Next gives no filter, so nothing is released for it.
TEST_F(AudioFxKernelTest, EnumeratorSkipsAndStopsAtTheEnd) {
  for (int i = 0; i < 3; ++i) ASSERT_EQ(graph->AddByClassId(kEq, nullptr, -1), S_OK);
  CQzAudioFilterEnum* walk = nullptr;
  ASSERT_EQ(graph->EnumFilters(&walk), S_OK);
  EXPECT_EQ(walk->Skip(2), S_OK);
  IQzAudioFilter* filter = nullptr;
  EXPECT_EQ(walk->Next(1, &filter, nullptr), S_OK);
  filter->Release();
  EXPECT_EQ(walk->Next(1, &filter, nullptr), S_FALSE);
  EXPECT_EQ(walk->Skip(5), S_FALSE);
  walk->Release();
}

// Saves a plug-in's state, changes the live values and loads it back, then loads shortened and
// altered copies of the same stream. A load that fails must leave the parameters and user data as
// they were.
TEST_F(AudioFxKernelTest, PluginStateRoundTripsAndRejectsDamage) {
  IQzAudioFilter* filter = nullptr;
  ASSERT_EQ(QzPlugIn_CoCreateInstance(kEq, nullptr, CLSCTX_INPROC, IID_IQzAudioFilter,
                                      reinterpret_cast<void**>(&filter)),
            S_OK);
  IMediaParams* params = nullptr;
  IPersistStream* persist = nullptr;
  ASSERT_EQ(filter->QueryInterface(__uuidof(IMediaParams), reinterpret_cast<void**>(&params)), S_OK);
  ASSERT_EQ(filter->QueryInterface(IID_IPersistStream, reinterpret_cast<void**>(&persist)), S_OK);
  EXPECT_EQ(params->SetParam(1, 0.25f), S_OK);
  EXPECT_EQ(params->SetParam(2, 7.0f), S_OK);  // clamped
  // The class has 4 parameters, numbered 0 to 3, so 4 is the first index refused.
  EXPECT_EQ(params->SetParam(4, 0.1f), E_INVALIDARG);
  EXPECT_EQ(filter->SetUserData("preset", 6), S_OK);

  IStream* stream = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  ASSERT_EQ(persist->Save(stream, TRUE), S_OK);
  // Save was called with TRUE, which clears the dirty mark.
  EXPECT_EQ(persist->IsDirty(), S_FALSE);
  STATSTG stat{};
  stream->Stat(&stat, STATFLAG_NONAME);
  // The stream was new, so its size is exactly the length of the saved state. The offsets below
  // are counted back from this end.
  const ULONG full = static_cast<ULONG>(stat.cbSize.QuadPart);

  // The live values are moved away from the saved ones, otherwise a load that did nothing would
  // pass.
  params->SetParam(1, 0.9f);
  filter->SetUserData("x", 1);
  LARGE_INTEGER zero{};
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  ASSERT_EQ(persist->Load(stream), S_OK);
  MP_DATA value = 0;
  params->GetParam(1, &value);
  EXPECT_FLOAT_EQ(value, 0.25f);
  params->GetParam(2, &value);
  // The value was set as 7 and clamped to 1 before the save, and it comes back as 1.
  EXPECT_FLOAT_EQ(value, 1.0f);
  // Two bytes longer than the user data and zeroed, so "preset" can be compared as a closed
  // string.
  char user[8] = {};
  EXPECT_EQ(filter->GetUserData(user, sizeof user), 6u);
  EXPECT_STREQ(user, "preset");

  // A cut state changes nothing.
  params->SetParam(1, 0.75f);
  ULARGE_INTEGER cut;
  // Two bytes less cuts into the 6 bytes of user data at the end, so everything before them still
  // reads well. The parameters must stay unchanged all the same.
  cut.QuadPart = full - 2;
  stream->SetSize(cut);
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  EXPECT_TRUE(FAILED(persist->Load(stream)));
  params->GetParam(1, &value);
  EXPECT_FLOAT_EQ(value, 0.75f);
  EXPECT_EQ(filter->GetUserData(user, sizeof user), 6u);

  // The user data size, the state's last word before the 6 bytes it counts:
  // a size past what the state holds is refused before anything is taken.
  stream->SetSize(ULARGE_INTEGER{{full, 0}});
  // The state ends with a 4-byte size and the 6 bytes it counts, so the size starts 10 bytes
  // before the end.
  const ULONG sizeAt = full - 6 - 4;
  // 0 and 1 claim less than is there and load; 7 claims one byte too many and is refused. The
  // largest 32-bit number would wrap around if a reader added it to an offset.
  for (uint32_t size : {0u, 1u, 6u + 1u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(size);
    LARGE_INTEGER at{};
    at.QuadPart = sizeAt;
    stream->Seek(at, STREAM_SEEK_SET, nullptr);
    ULONG put = 0;
    stream->Write(&size, sizeof size, &put);
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    // Set anew each round, so a refused load shows as 6 bytes kept, while an accepted one shows
    // the size just written.
    filter->SetUserData("preset", 6);
    const HRESULT hr = persist->Load(stream);
    EXPECT_EQ(SUCCEEDED(hr), size <= 6) << std::hex << hr;
    EXPECT_EQ(filter->GetUserData(user, sizeof user), size <= 6 ? size : 6u);
  }

  stream->Release();
  persist->Release();
  params->Release();
  filter->Release();
}

// Follows a track graph from its creation through Init, binding, commit and stop to unbinding,
// with the answers expected at each stage. The graph bound is the fixture's, so TearDown still
// releases it.
TEST_F(AudioFxKernelTest, MixerTrackGraphBindsCountsAndReportsCommits) {
  CQzMixerTrackGraph* chain = nullptr;
  ASSERT_EQ(QzMixer_CreateTrackGraph2(&chain), S_OK);
  CQzAudioGraph* bound = nullptr;
  EXPECT_EQ(chain->GetGraph(&bound), E_FAIL);
  EXPECT_EQ(chain->GetState(), S_FALSE);
  EXPECT_EQ(chain->Init(nullptr, 0, 0, 0), E_POINTER);
  // 16-bit stereo at 48000 Hz: a frame takes 2 * 2 = 4 bytes, which makes 48000 * 4 = 192000 bytes
  // a second.
  WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, 48000, 192000, 4, 16, 0};
  ASSERT_EQ(chain->Init(&format, 1000000, 0, 0), S_OK);
  int commits = 0;
  // The context is the address of commits, so the callback needs no capture and can be passed as a
  // plain function.
  chain->SetEngineCallback([](void* context, CQzAudioGraph*, int) { ++*static_cast<int*>(context); }, &commits);
  EXPECT_EQ(chain->Commit(), S_FALSE);  // nothing bound
  graph->AddByClassId(kEq, nullptr, -1);
  graph->AddByClassId(kComp, nullptr, -1);
  graph->AddByClassId(kMarker, nullptr, -1);
  ASSERT_EQ(chain->SetGraph(graph), S_OK);
  // Three filters were added, but the marker is a position filter and is not counted.
  EXPECT_EQ(chain->GetPluginCount(), 2);
  EXPECT_EQ(chain->GetState(), S_OK);
  EXPECT_EQ(chain->GetArmedFxState(), 2u);
  EXPECT_EQ(chain->Commit(), S_OK);
  // One call, not two: the earlier Commit with nothing bound did not reach the callback.
  EXPECT_EQ(commits, 1);
  EXPECT_EQ(graph->BuildCount(), 1);
  ASSERT_EQ(chain->GetGraph(&bound), S_OK);
  EXPECT_EQ(bound, graph);
  // GetGraph adds a reference, which is given back here. Without this the graph would outlive the
  // fixture's release.
  bound->Release();
  // Stop makes the state S_FALSE again while the graph stays bound; SetGraph with null is what
  // brings the plug-in count to 0.
  chain->Stop();
  EXPECT_EQ(chain->GetState(), S_FALSE);
  chain->SetGraph(nullptr);
  EXPECT_EQ(chain->GetPluginCount(), 0);
  chain->Release();
}

// Covers the three forms of SetClassPages: a list names the pages, a pointer with a count of 0
// means no pages at all, and null with 0 drops the setting and brings back the default. Null with
// any other count is refused.
TEST_F(AudioFxKernelTest, AClassNamesItsOwnPropertyPagesInPlaceOfTheParameterPage) {
  const CLSID pageA = {0x55555551, 0x5, 0x5, {1, 2, 3, 4, 5, 6, 7, 8}};
  const CLSID pageB = {0x55555552, 0x5, 0x5, {1, 2, 3, 4, 5, 6, 7, 8}};
  // The pages an instance names, or "none" when it offers no page list.
  auto pagesOf = [](const CLSID& id) {
    IUnknown* plugin = nullptr;
    EXPECT_EQ(QzPlugIn_CoCreateInstance(id, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&plugin)), S_OK);
    std::vector<CLSID> pages;
    ISpecifyPropertyPages* specify = nullptr;
    if (SUCCEEDED(plugin->QueryInterface(IID_ISpecifyPropertyPages, reinterpret_cast<void**>(&specify)))) {
      CAUUID ids{};
      EXPECT_EQ(specify->GetPages(&ids), S_OK);
      pages.assign(ids.pElems, ids.pElems + ids.cElems);
      // The array came from the plug-in through GetPages, and the caller frees it.
      CoTaskMemFree(ids.pElems);
      specify->Release();
    } else {
      // GUID_NULL marks an instance that does not offer the interface, which keeps it apart from
      // one that returns an empty list.
      pages.push_back(GUID_NULL);
    }
    plugin->Release();
    return pages;
  };
  const CLSID both[] = {pageA, pageB};
  EXPECT_EQ(pagesOf(kEq), std::vector<CLSID>{CLSID_QzAudioParamPage});
  EXPECT_EQ(pagesOf(kMarker), std::vector<CLSID>{GUID_NULL}) << "no parameters, no page";
  ASSERT_EQ(QzPlugIn_SetClassPages(kEq, both, 2), S_OK);
  // both + 1 points at the second id, so the marker gets pageB alone.
  ASSERT_EQ(QzPlugIn_SetClassPages(kMarker, both + 1, 1), S_OK);
  EXPECT_EQ(pagesOf(kEq), (std::vector<CLSID>{pageA, pageB}));
  EXPECT_EQ(pagesOf(kMarker), std::vector<CLSID>{pageB});
  ASSERT_EQ(QzPlugIn_SetClassPages(kEq, both, 0), S_OK);
  EXPECT_EQ(pagesOf(kEq), std::vector<CLSID>{GUID_NULL}) << "an empty list: no pages at all";
  EXPECT_EQ(QzPlugIn_SetClassPages(kEq, nullptr, 2), E_INVALIDARG);
  // Both classes go back to their defaults, and the checks after this confirm it.
  ASSERT_EQ(QzPlugIn_SetClassPages(kEq, nullptr, 0), S_OK);
  ASSERT_EQ(QzPlugIn_SetClassPages(kMarker, nullptr, 0), S_OK);
  EXPECT_EQ(pagesOf(kEq), std::vector<CLSID>{CLSID_QzAudioParamPage}) << "forgotten: the parameter page again";
  EXPECT_EQ(pagesOf(kMarker), std::vector<CLSID>{GUID_NULL});
}


const IID kIidMediaParams = {0x6d6cbb61, 0xa223, 0x44aa, {0x84, 0x2f, 0xa2, 0xf0, 0x67, 0x50, 0xbe, 0x6e}};
const IID kIidMediaParamInfo = {0x6d6cbb60, 0xa223, 0x44aa, {0x84, 0x2f, 0xa2, 0xf0, 0x67, 0x50, 0xbe, 0x6d}};

// Registering a described class takes a function that makes its processor. This one always
// declines, and the test still expects instances to be created and to answer for their parameters.
HRESULT MakeNoProcessor(const CLSID&, CQzAudioProcessor** out) {
  *out = nullptr;
  return E_NOTIMPL;
}

// The substrings of a parameter text ("label", "unit"), up to the closing
// empty one.
std::vector<std::wstring> TextParts(const WCHAR* text) {
  // The text for a gain in dB is "Gain", zero, "dB", zero, zero. The walk starts at 0, moves to 5
  // and then to 8, where the empty string ends it.
  std::vector<std::wstring> parts;
  for (const WCHAR* at = text; *at; at += wcslen(at) + 1) parts.emplace_back(at);
  return parts;
}

// A host reads a parameter's label and unit as one text, and the time
// format its envelopes are in; the label and unit match the parameter's
// description.
TEST_F(AudioFxKernelTest, ParameterTextsAndTheTimeFormatAnswerAsTheParametersAreDescribed) {
  // Registered inside this test, so it is unregistered at the end of it; TearDown knows only the
  // fixture's three classes.
  const CLSID kDescribed = {0x66666666, 0x6, 0x6, {1, 2, 3, 4, 5, 6, 7, 8}};
  QZPLUGINPARAM params[2] = {};
  lstrcpyW(params[0].label, L"Gain");
  params[0].neutral = 0.25f;
  // A range other than 0 to 1, given on purpose: the checks below expect the instance to report 0
  // and 1 all the same.
  params[0].minimum = -60.0f;
  params[0].maximum = 12.0f;
  lstrcpyW(params[0].unit, L"dB");
  params[1].neutral = 0.5f;  // no label, no unit
  ASSERT_EQ(QzPlugIn_RegisterProcessorClass(kDescribed, L"Described", 2, params, &MakeNoProcessor), S_OK);
  struct Case {
    const char* name;
    const CLSID* id;
    DWORD index;
    HRESULT result;
    std::vector<std::wstring> parts;  // label, unit
  };
  // Indexes start at 0 but the made-up names start at 1, so index 1 is "Parameter 2". The
  // fixture's class was registered without descriptions, so its parameters are numbered the same
  // way.
  const Case cases[] = {
      {"described label and unit", &kDescribed, 0, S_OK, {L"Gain", L"dB"}},
      {"described without a label: numbered, no unit", &kDescribed, 1, S_OK, {L"Parameter 2"}},
      {"a class of ours: numbered, no unit", &kEq, 3, S_OK, {L"Parameter 4"}},
      {"past the last parameter", &kEq, 4, E_INVALIDARG, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IMediaParamInfo* info = nullptr;
    ASSERT_EQ(QzPlugIn_CoCreateInstance(*c.id, nullptr, CLSCTX_INPROC_SERVER, kIidMediaParamInfo,
                                        reinterpret_cast<void**>(&info)),
              S_OK);
    // A pointer that is neither null nor usable, so finding null after a refused index proves the
    // call wrote it.
    WCHAR* text = reinterpret_cast<WCHAR*>(1);
    EXPECT_EQ(info->GetParamText(c.index, &text), c.result);
    if (SUCCEEDED(c.result)) {
      ASSERT_NE(text, nullptr);
      std::vector<std::wstring> want = c.parts;
      if (want.size() == 1) want.push_back(L"");  // the empty unit still has its zero
      // The unit begins one place after the label's zero.
      const size_t label = wcslen(text);
      EXPECT_EQ(std::wstring(text), want[0]);
      EXPECT_EQ(std::wstring(text + label + 1), want[1]);
      // An empty unit looks like the end of the text to TextParts, so it finds one part there, not
      // two.
      EXPECT_EQ(TextParts(text).size(), want[1].empty() ? 1u : 2u);
      MP_PARAMINFO described{};
      ASSERT_EQ(info->GetParamInfo(c.index, &described), S_OK);
      EXPECT_EQ(std::wstring(described.szUnitText), want[1]) << "the description names the same unit";
      EXPECT_EQ(described.mpdMinValue, 0.0f) << "instances keep every parameter from 0 to 1";
      EXPECT_EQ(described.mpdMaxValue, 1.0f);
    } else {
      EXPECT_EQ(text, nullptr);
    }
    // Null is allowed here, so the refused index needs no branch of its own.
    CoTaskMemFree(text);
    EXPECT_EQ(info->GetParamText(0, nullptr), E_POINTER);

    // One time format, reference time, the current one; others are refused.
    DWORD formats = 7;
    EXPECT_EQ(info->GetNumTimeFormats(&formats), S_OK);
    EXPECT_EQ(formats, 1u);
    GUID format = GUID_NULL;
    EXPECT_EQ(info->GetSupportedTimeFormat(0, &format), S_OK);
    EXPECT_TRUE(IsEqualGUID(format, QZ_TIME_REFERENCE));
    EXPECT_EQ(info->GetSupportedTimeFormat(1, &format), E_INVALIDARG);
    EXPECT_EQ(info->GetSupportedTimeFormat(0, nullptr), E_POINTER);
    // 99 cannot be mistaken for the expected 0, so the check shows that the call filled it in.
    MP_TIMEDATA data = 99;
    // Cleared because the earlier call left the expected format in it, which would hide a call
    // that writes nothing.
    format = GUID_NULL;
    EXPECT_EQ(info->GetCurrentTimeFormat(&format, &data), S_OK);
    EXPECT_TRUE(IsEqualGUID(format, QZ_TIME_REFERENCE));
    EXPECT_EQ(data, 0u);
    EXPECT_EQ(info->GetCurrentTimeFormat(&format, nullptr), E_POINTER);
    IMediaParams* params = nullptr;
    ASSERT_EQ(info->QueryInterface(kIidMediaParams, reinterpret_cast<void**>(&params)), S_OK);
    EXPECT_EQ(params->SetTimeFormat(QZ_TIME_REFERENCE, 0), S_OK);
    // Refused after a valid format was set, so the next query can show that the valid one is still
    // current.
    EXPECT_EQ(params->SetTimeFormat(GUID_NULL, 0), E_INVALIDARG) << "a music time format is not taken";
    EXPECT_EQ(info->GetCurrentTimeFormat(&format, &data), S_OK);
    EXPECT_TRUE(IsEqualGUID(format, QZ_TIME_REFERENCE)) << "a refused format changes nothing";
    params->Release();
    info->Release();
  }
  QzPlugIn_UnregisterClass(kDescribed);
}

}  // namespace
