/*
 * Saves audio plug-in graphs to memory streams, loads them back and compares the two, both inside
 * whole track records and as bare graphs. Describe() turns a graph into text, so that a single
 * string comparison covers the class, settings and data of its plug-ins in order. The other tests
 * damage a good stream one word or one cut at a time and expect a particular error with no graph
 * returned. The fixture counts live plug-in instances before and after, so a reference lost in a
 * test or in the loader fails at TearDown.
 */
#include "model/mixer/audiographstream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/vocabulary/results.h"
#include "kernel/text/qzerrortext.h"
#include "model/core/eventsubrecords.h"
#include "model/mixer/trackfx.h"
#include "model/storage/trackstream.h"
#include "model/tests/model_fixture.h"
#include "model/tests/streamtestutil.h"
#include "model/lifecycle/projectlifecycle.h"

namespace {

const CLSID kAudioGraphStreamEq = {0x6b000001, 0x1, 0x1, {1, 2, 3, 4, 5, 6, 7, 8}};
const CLSID kAudioGraphStreamComp = {0x6b000002, 0x2, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}};

// Everything a plug-in keeps: class, name, bypass, state word, parameters, own data.
std::wstring Describe(CQzAudioGraph* graph) {
  // A missing graph gets its own text, since a graph without plug-ins gives an empty string and
  // the two must not compare equal.
  if (!graph) return L"(none)";
  std::wstring out;
  CQzAudioFilterEnum* walk = nullptr;
  EXPECT_EQ(graph->EnumFilters(&walk), S_OK);
  IQzAudioFilter* filter = nullptr;
  // Each filter handed out by Next carries a reference, released at the end of the pass.
  while (walk->Next(1, &filter, nullptr) == S_OK) {
    wchar_t id[40];
    CLSID clsid{};
    filter->GetClassId(&clsid);
    StringFromGUID2(clsid, id, 40);
    out += std::wstring(id) + L" " + filter->GetName() + (filter->GetBypass() ? L" bypassed" : L"") + L" word " +
           std::to_wstring(filter->GetStateWord());
    IMediaParams* params = nullptr;
    if (SUCCEEDED(filter->QueryInterface(__uuidof(IMediaParams), reinterpret_cast<void**>(&params)))) {
      MP_DATA value = 0;
      // Stops at the first index GetParam does not accept, so the number of parameters need not be
      // known here.
      for (DWORD i = 0; params->GetParam(i, &value) == S_OK; ++i) out += L" " + std::to_wstring(value);
      params->Release();
    }
    char data[16] = {};
    const DWORD size = filter->GetUserData(data, sizeof data);
    // The returned size may exceed the buffer, so it is held to 16 before the bytes are read.
    out += L" data " + std::wstring(data, data + (size < sizeof data ? size : sizeof data)) + L"; ";
    filter->Release();
  }
  walk->Release();
  return out;
}

std::wstring DescribeTrack(QZTRACK* track) {
  CQzAudioGraph* graph = Track_GetAudioFxChain(track);
  std::wstring out = Describe(graph);
  // The getter hands out a reference of its own, and a track without a chain gives null.
  if (graph) graph->Release();
  return out;
}

class AudioGraphStreamTest : public ModelTest {
 protected:
  void SetUp() override {
    // Taken before either project exists, so that the count in TearDown must come back to the same
    // figure.
    instances_ = QzPlugIn_InstanceCount();
    QzPlugIn_RegisterClass(kAudioGraphStreamEq, L"Equalizer", 4);
    QzPlugIn_RegisterClass(kAudioGraphStreamComp, L"Compressor", 2);
    ModelTest::SetUp();
    other = Project_Create(TRUE, 0);
    ASSERT_NE(other, nullptr);
  }
  void TearDown() override {
    // Both projects go before the classes are unregistered and the instances counted, because
    // their tracks and events hold plug-ins.
    Project_Destroy(other, TRUE, FALSE);
    ModelTest::TearDown();
    QzPlugIn_UnregisterClass(kAudioGraphStreamEq);
    QzPlugIn_UnregisterClass(kAudioGraphStreamComp);
    EXPECT_EQ(QzPlugIn_InstanceCount(), instances_);  // every plug-in was released
  }

  static void Shape(IQzAudioFilter* plugin, float first, DWORD word, const char* data, BOOL bypass) {
    IMediaParams* params = nullptr;
    ASSERT_EQ(plugin->QueryInterface(__uuidof(IMediaParams), reinterpret_cast<void**>(&params)), S_OK);
    EXPECT_EQ(params->SetParam(0, first), S_OK);
    params->Release();
    EXPECT_EQ(plugin->SetStateWord(word), S_OK);
    // The length leaves out the terminating zero, so "first" is stored as five bytes.
    EXPECT_EQ(plugin->SetUserData(data, static_cast<DWORD>(strlen(data))), S_OK);
    EXPECT_EQ(plugin->SetBypass(bypass), S_OK);
  }

  // A graph of the classes, each shaped with a distinct state.
  static CQzAudioGraph* MakeGraph(const std::vector<CLSID>& ids) {
    CQzAudioGraph* graph = nullptr;
    EXPECT_EQ(QzAudio_CreateGraphObject(&graph), S_OK);
    graph->Init();
    // A recognisable value that the tests look for in the stored header and in the loaded graph.
    graph->SetProperty(QZAUDIOGRAPH_PROP_OPTIONS, 0x15);
    for (size_t i = 0; i < ids.size(); ++i) {
      EXPECT_EQ(graph->AddByClassId(ids[i], nullptr, -1), S_OK);
      IQzAudioFilter* plugin = nullptr;
      EXPECT_EQ(Graph_GetPlugIn(graph, &plugin, static_cast<int>(i)), S_OK);
      // For three classes this gives 0.125, 0.25 and 0.375 as first parameter, 40, 41 and 42 as
      // state word, and bypass on the second alone. Plug-ins of the same class therefore still
      // differ, and a swapped order shows up in Describe().
      Shape(plugin, 0.125f * static_cast<float>(i + 1), 40 + static_cast<DWORD>(i), i ? "second" : "first", i == 1);
      plugin->Release();
    }
    // The caller owns the reference to the finished graph.
    return graph;
  }

  QZPROJECT* other = nullptr;
  LONG instances_ = 0;
};

TEST_F(AudioGraphStreamTest, TrackAndEventChainsSurviveTheTrackRecord) {
  QZTRACK* track = AddTrack(QZTRACK_AUDIO, L"Vocals");
  ASSERT_EQ(Track_AddAudioFxByClassId(project, track, kAudioGraphStreamEq, FALSE, FALSE), S_OK);
  ASSERT_EQ(Track_AddAudioFxByClassId(project, track, kAudioGraphStreamComp, FALSE, FALSE), S_OK);
  for (int n = 0; n < 2; ++n) {
    IQzAudioFilter* plugin = nullptr;
    ASSERT_EQ(Track_GetAudioFx(track, &plugin, n), S_OK);
    // The second plug-in gets 0.75, word 8 and bypass, which is the text searched for below.
    Shape(plugin, n ? 0.75f : 0.25f, 7 + n, n ? "comp" : "eq", n == 1);
    plugin->Release();
  }
  QZEVENT* event = AddEvent(track, 0, kSecond, Media(L"C:\\media\\voice.wav", 2, 10 * kSecond));
  // The event takes over the reference from MakeGraph, so the test does not release it.
  event->audio.fxGraph = MakeGraph({kAudioGraphStreamEq});
  const std::wstring trackChain = DescribeTrack(track);
  const std::wstring eventChain = Describe(static_cast<CQzAudioGraph*>(event->audio.fxGraph));
  // Makes sure the settings really reached the description; otherwise two chains with default
  // settings could match and prove nothing.
  ASSERT_NE(trackChain.find(L"bypassed word 8 0.750000"), std::wstring::npos) << trackChain;

  MemoryStream stream;
  ASSERT_EQ(Track_PersistRecord(track, stream.get(), QZTRACK_PLACE_APPEND, TRUE), S_OK);
  const std::vector<uint8_t> bytes = stream.Bytes();
  stream.Rewind();
  QZTRACK* loaded = nullptr;
  // Loading into a second project keeps the result apart from the track it was saved from.
  ASSERT_EQ(Track_LoadRecord(stream.get(), TRUE, other, nullptr, -1, nullptr, &loaded), S_OK);
  // The reader must stop exactly at the end of the record, where a following record would begin.
  EXPECT_EQ(static_cast<int64_t>(bytes.size()), stream.Position());
  EXPECT_EQ(Track_GetAudioFxCount(loaded), 2);
  EXPECT_EQ(DescribeTrack(loaded), trackChain);
  ASSERT_EQ(loaded->events->count, 1);
  QZEVENT* loadedEvent = EventAt(loaded, 0);
  EXPECT_EQ(Describe(static_cast<CQzAudioGraph*>(loadedEvent->audio.fxGraph)), eventChain);
  // Written again, the record is the same bytes.
  MemoryStream again;
  ASSERT_EQ(Track_PersistRecord(loaded, again.get(), QZTRACK_PLACE_APPEND, TRUE), S_OK);
  // Comparing bytes also catches stored values that Describe() does not show.
  EXPECT_EQ(again.Bytes(), bytes);
}

TEST_F(AudioGraphStreamTest, GraphFormAndItsFaults) {
  CQzAudioGraph* graph = MakeGraph({kAudioGraphStreamEq, kAudioGraphStreamComp, kAudioGraphStreamEq});
  MemoryStream stream;
  ASSERT_EQ(AudioGraphStream_Save(graph, stream.get()), S_OK);
  const std::vector<uint8_t> bytes = stream.Bytes();
  const uint32_t* words = reinterpret_cast<const uint32_t*>(bytes.data());
  // The header is four words: its own size of 16, the version, the number of plug-ins and the
  // options. The first entry follows at offset 16, beginning with its block size.
  EXPECT_EQ(words[0], 16u);
  EXPECT_EQ(words[1], 1u);
  EXPECT_EQ(words[2], 3u);
  EXPECT_EQ(words[3], 0x15u);
  stream.Rewind();
  CQzAudioGraph* loaded = nullptr;
  ASSERT_EQ(AudioGraphStream_Load(stream.get(), &loaded), S_OK);
  EXPECT_EQ(Describe(loaded), Describe(graph));
  EXPECT_EQ(loaded->GetProperty(QZAUDIOGRAPH_PROP_OPTIONS), 0x15u);
  loaded->Release();

  // Cut anywhere, nothing is made.
  for (size_t cut : {size_t{0}, size_t{10}, size_t{20}, bytes.size() / 2, bytes.size() - 1}) {
    // Cuts at 0 and 10 fall before the end of the 16-byte header, and the cut at 20 comes just
    // after the first entry's size word.
    MemoryStream part(std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut));
    // Starts as a non-null value, so the loader has to write null itself when it fails.
    CQzAudioGraph* none = reinterpret_cast<CQzAudioGraph*>(1);
    EXPECT_EQ(AudioGraphStream_Load(part.get(), &none), QZ_E_SHORTRECORD) << cut;
    EXPECT_EQ(none, nullptr);
  }
  struct Bad {
    size_t at;
    uint32_t value;
    HRESULT result;
  };
  for (const Bad& bad : {Bad{0, 8, QZ_E_UNKNOWNSIZE}, Bad{4, 2, QZ_E_NEWERVERSION}, Bad{8, 100000, QZ_E_MALFORMED},
                         Bad{16, 3, QZ_E_MALFORMED}, Bad{20, 7, QZ_E_MALFORMED}}) {
    // Each case starts from the good bytes and changes one word, so the error belongs to that
    // word.
    std::vector<uint8_t> changed = bytes;
    memcpy(changed.data() + bad.at, &bad.value, 4);
    MemoryStream part(changed);
    CQzAudioGraph* none = nullptr;
    EXPECT_EQ(AudioGraphStream_Load(part.get(), &none), bad.result) << bad.at;
    EXPECT_EQ(none, nullptr);
  }

  // A class that is not installed is named in the details; the others load.
  QzErrorHandler_DetailsInit();
  QzPlugIn_UnregisterClass(kAudioGraphStreamComp);
  stream.Rewind();
  ASSERT_EQ(AudioGraphStream_Load(stream.get(), &loaded), S_OK);
  // The entry of the missing class, the middle one of three, has to be stepped over in full for
  // the third to be found.
  EXPECT_EQ(static_cast<int64_t>(bytes.size()), stream.Position());
  EXPECT_EQ(loaded->Count(), 2);
  EXPECT_EQ(QzErrorHandler_DetailsCount(), 1);
  // Clears the recorded detail so that it does not carry over into later tests.
  QzErrorHandler_DetailsInit();
  loaded->Release();
  graph->Release();
}

TEST_F(AudioGraphStreamTest, KernelOperationsAreInstalledWithTheModel) {
  EXPECT_EQ(AudioGraphStream_Ops(), AudioGraphStream_KernelOps());
  QZTRACK* track = AddTrack(QZTRACK_AUDIO);
  EXPECT_EQ(AudioGraph_HolderPluginCount(track->audio.fxChain), 0);
  ASSERT_EQ(Track_AddAudioFxByClassId(project, track, kAudioGraphStreamEq, FALSE, FALSE), S_OK);
  EXPECT_EQ(AudioGraph_HolderPluginCount(track->audio.fxChain), 1);
  // A graph reaches a track's chain only through the track.
  CQzAudioGraph* graph = MakeGraph({kAudioGraphStreamComp});
  void* slot = nullptr;
  // No release of graph follows, so the instance count in TearDown comes out right only if the
  // refused call also gives up the reference.
  EXPECT_EQ(AudioGraph_BindHolder(nullptr, &slot, graph), E_INVALIDARG);
  EXPECT_EQ(slot, nullptr);
  // A settings record read without plug-ins leaves the track without a chain.
  EXPECT_EQ(AudioGraph_BindHolder(track, &track->audio.fxChain, nullptr), S_OK);
  // The chain held one plug-in before this call, so binding null has to release it as well as
  // clear the pointer.
  EXPECT_EQ(track->audio.fxChain, nullptr);
}

// The header's size and each entry's block size are held against the bytes
// that remain before the surplus is skipped or the block allocated.
TEST_F(AudioGraphStreamTest, StoredSizesAreHeldAgainstTheBytesThatRemain) {
  CQzAudioGraph* graph = MakeGraph({kAudioGraphStreamEq, kAudioGraphStreamComp});
  MemoryStream stream;
  ASSERT_EQ(AudioGraphStream_Save(graph, stream.get()), S_OK);
  graph->Release();
  const std::vector<uint8_t> bytes = stream.Bytes();
  struct Case {
    const char* what;
    size_t at;
    uint32_t value;
    HRESULT result;
  };
  // In a stream of 100 bytes these would be 84 bytes after the header and 80 after the first
  // entry's size word. The cases then store a header size of 101 and an entry size of 81, each one
  // byte more than there is.
  const uint32_t afterHeader = static_cast<uint32_t>(bytes.size() - 16), afterEntrySize = afterHeader - 4;
  const Case cases[] = {
      {"header size 0", 0, 0, QZ_E_UNKNOWNSIZE},
      {"header size 1", 0, 1, QZ_E_UNKNOWNSIZE},
      {"header size past the end", 0, 16 + afterHeader + 1, QZ_E_SHORTRECORD},
      {"header size 0xFFFFFFFF", 0, 0xFFFFFFFFu, QZ_E_UNKNOWNSIZE},
      {"entry size 0", 16, 0, QZ_E_MALFORMED},
      {"entry size 1", 16, 1, QZ_E_MALFORMED},
      {"entry size past the end", 16, afterEntrySize + 1, QZ_E_SHORTRECORD},
      {"entry size 0xFFFFFFFF", 16, 0xFFFFFFFFu, QZ_E_MALFORMED},
  };
  // One byte too many is a short record, while 0xFFFFFFFF gets the same error as a size that is
  // too small. A loader that merely compared sizes with the remaining bytes would mix the two up.
  for (const Case& c : cases) {
    std::vector<uint8_t> changed = bytes;
    memcpy(changed.data() + c.at, &c.value, 4);
    MemoryStream part(changed);
    CQzAudioGraph* none = nullptr;
    EXPECT_EQ(AudioGraphStream_Load(part.get(), &none), c.result) << c.what;
    EXPECT_EQ(none, nullptr) << c.what;
  }
}

}  // namespace
