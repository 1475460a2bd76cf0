// Each kind of record of a project file damaged where it lies in a real file
// (the file's outer sizes kept): markers and regions, command markers with
// captions, CD track markers, the envelopes of the project, a track and an
// event, event groups, the summary, media bins, an event's pan/crop keyframes
// with its masks, a track's motion, the mixer and the effect chains of an
// event, a track and the output (their effects the tests' stand-ins), the
// project record with its camera, the media, the media folders' summary, and
// the records of a track, an event and a take with their audio and video
// data, the prerendered files, and the audio effect graphs of a track and an
// event (their plug-in a class registered in the kernel's host), and the
// recapture list (bytes kept as they came). Every open answers within the read
// limits; a project that opens holds only what the model can hold and saves
// to a file that opens and saves again to the same bytes. Two runs per kind:
// seeded mutations of the record's bytes over a seed table (a failure names
// its seed), and every size word of the record and of the chunks inside it
// set to 0, 1, the bytes that remain plus one and 0xFFFFFFFF.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/audio/qzaudiofx.h"
#include "kernel/fileio/qzriff64.h"
#include "kernel/tests/fakeerrorbox.h"
#include "kernel/text/qzerrortext.h"
#include "kernel/ui/qzerrorbox.h"
#include "media/tests/diskfiles.h"
#include "mediapool/mediabinsmodelservice.h"
#include "model/core/prerendered.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/mixer/audiographstream.h"
#include "model/mixer/trackfx.h"
#include "model/services/mediabins.h"
#include "model/services/motiondata.h"
#include "model/services/trackmotion.h"
#include "model/services/userquestions.h"
#include "model/tests/mutation.h"
#include "model/core/videoeffectchain.h"
#include "model/tests/projectinvariants.h"
#include "model/tests/recordfakes.h"
#include "model/tests/readlimits.h"
#include "model/tests/sizewords.h"
#include "motion/masks/mask.h"
#include "motion/pancrop/pancropkeyframes.h"
#include "motion/pancrop/pancropmodelservice.h"
#include "motion/trackmotion/trackmotiondata.h"
#include "motion/trackmotionmodelservice.h"
#include "persistence/markerstreamsmodelservice.h"
#include "persistence/projectchunks.h"
#include "persistence/projectfile.h"
#include "persistence/projectsave.h"
#include "persistence/tests/projectfixture.h"

namespace {

using namespace projectfixture;

// A record kind: the GUID that starts it (a chunk's id or a list's type).
struct RecordKind {
  const char* name;
  GUID id;
};

const RecordKind kKinds[] = {
    {"markers and regions", kListMarkers},
    {"command markers and captions", kListCommandMarkers},
    {"keyframe markers", kListKeyframeMarkers},
    {"CD track markers", kListCDTracks},
    {"project envelopes", kListProjectEnvelopes},
    {"track envelopes", kListTrackEnvelopes},
    {"event envelopes", kListEventEnvelopes},
    {"event groups", kListEventGroups},
    {"summary", kListSummary},
    {"media bins", kListMediaBins},
    {"pan/crop keyframes and masks", kChunkPanCrop},
    {"track motion", kChunkTrackMotion},
    {"mixer", kListMixer},
    {"event effect chain", kListEventFxChain},
    {"track effect chain", kListTrackFxChain},
    {"output effect chain", kListOutputFx},
    {"project record", kChunkProject},
    {"camera", kListCamera},
    {"media", kListMedia},
    {"media folders summary", kListMediaSummary},
    {"audio track data", kListAudioTrackData},
    {"video track data", kListVideoTrackData},
    {"track record", kChunkTrack},
    {"event record", kChunkEvent},
    {"take record", kChunkTake},
    {"audio event data", kListAudioEventData},
    {"video event data", kListVideoEventData},
    {"prerendered files", kListPrerendered},
    {"track audio effect graph", kListTrackAudioGraph},
    {"event audio effect graph", kListEventAudioGraph},
    {"recapture list", kListRecapture},
};

// The audio plug-in of the effect graphs, registered in the kernel's host as a
// plug-in's own class is: its parameters and state go through the graphs' records.
constexpr CLSID kGraphPlugIn = {0x6b0000a8, 0x88, 0x88, {1, 2, 3, 4, 5, 6, 7, 8}};

#ifdef TAVRO_LONG_SEED_TABLES
constexpr unsigned kSeeds = 2000;
constexpr size_t kLeafWordsTried = SIZE_MAX;
#else
constexpr unsigned kSeeds = 40;
// The leading words of each record inside: where the records keep their sizes.
constexpr size_t kLeafWordsTried = 12;
#endif

// With the table, the seeds of the long table that found a fault: 260 of a
// track's audio effect graph gives its plug-in a user data size of 655,365
// bytes, which the plug-in allocated before it read them.
struct FoundSeed {
  GUID id;
  unsigned seed;
};
const FoundSeed kFoundSeeds[] = {{kListTrackAudioGraph, 260}};

// Where a record lies in a file: its header, its body (after the header and,
// for a list, its type) and its end.
struct Place {
  size_t start = 0, body = 0, end = 0;
};

using test_mutation::IsListAt;
using test_mutation::SizeAt;
using test_mutation::SizeWord;

// The first record of the kind: a list of that type or a chunk of that id.
bool FindRecord(const std::vector<uint8_t>& bytes, const GUID& id, Place* place) {
  const auto* key = reinterpret_cast<const uint8_t*>(&id);
  for (auto it = std::search(bytes.begin(), bytes.end(), key, key + sizeof(GUID)); it != bytes.end();
       it = std::search(it + 1, bytes.end(), key, key + sizeof(GUID))) {
    const size_t at = static_cast<size_t>(it - bytes.begin());
    if (at >= kRiff64HeaderSize && IsListAt(bytes, at - kRiff64HeaderSize)) {
      place->start = at - kRiff64HeaderSize;
      place->body = at + sizeof(GUID);
    } else {
      place->start = at;
      place->body = at + kRiff64HeaderSize;
    }
    if (place->start + kRiff64HeaderSize > bytes.size()) continue;
    const uint64_t size = SizeAt(bytes, place->start);
    if (size < static_cast<uint64_t>(place->body - place->start) || place->start + size > bytes.size()) continue;
    place->end = place->start + static_cast<size_t>(size);
    return true;
  }
  return false;
}

class RecordMutationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ModelServices_SetMarkerStreams(MarkerStreams_ModelService());
    ModelServices_SetFolderSummary(FolderSummary_ModelService());
    ModelServices_SetMediaBins(MediaBins_ModelService());
    ModelServices_SetMotionData(PanCrop_MotionDataService());
    ModelServices_SetTrackMotion(TrackMotion_ModelService());
    QzPlugIn_RegisterClass(kGraphPlugIn, L"Equalizer", 4);
    // The graphs go through the kernel's own records, not the stand-in's.
    graphs_ = AudioGraphStream_Install(AudioGraphStream_KernelOps());
    QzErrorHandler_InstallBox(&errorBox_);
    ModelServices_SetQuestions(&questions_);
    wchar_t dir[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    wchar_t name[MAX_PATH];
    wsprintfW(name, L"%stavrec%lu_", dir, GetCurrentProcessId());
    prefix_ = name;
    good_ = Written();
    ASSERT_FALSE(good_.empty());
  }
  void TearDown() override {
    for (const wchar_t* what : {L"good", L"input", L"again"}) DeleteFileW(FileAt(what).c_str());
    QzErrorHandler_InstallBox(nullptr);
    ModelServices_SetQuestions(nullptr);
    QzErrorHandler_DetailsInit();
    ModelServices_SetTrackMotion(nullptr);
    ModelServices_SetMotionData(nullptr);
    ModelServices_SetMediaBins(nullptr);
    ModelServices_SetFolderSummary(nullptr);
    ModelServices_SetMarkerStreams(nullptr);
    AudioGraphStream_Install(graphs_);
    QzPlugIn_UnregisterClass(kGraphPlugIn);
  }

  std::wstring FileAt(const wchar_t* what) const { return prefix_ + what + L".tav"; }

  // A project with a record of every kind, as saved.
  std::vector<uint8_t> Written() {
    QZPROJECT* p = Project_Create(TRUE, 0);
    if (!p) return {};
    Decorate(p, 2, 3);
    AddMarker(p->commandMarkers, 4 * kSecond, 0, L"", L"608CC1:Hello there", 0);
    MediaBinEntry* bin = nullptr;
    MediaBinEntry* inner = nullptr;
    EXPECT_EQ(MediaBins_CreateBin(p, p->mediaBins, L"Interviews", &bin), S_OK);
    EXPECT_EQ(MediaBins_CreateBin(p, bin, L"Day two", &inner), S_OK);
    QZTRACK* video = *QzList_Item<QZTRACK*>(p->tracks, 1);
    QZEVENT* event = *QzList_Item<QZEVENT*>(video->events, 0);
    PanCropData* pc = &event->video.panCrop;
    EXPECT_EQ(PanCropData_Init(pc, event, FALSE), S_OK);
    PanCropPositionKeyframe key;
    PanCropKeyframe_Init(&key, 360, 288, kSecond / 2);
    key.centreX = 100;
    EXPECT_EQ(PanCropData_StoreKeyframe(pc, kRowPosition, key.header.time, &key, nullptr), S_OK);
    PanCropMaskKeyframe mk;
    PanCropMaskKeyframe_InitEmpty(&mk, 0);
    mk.mask = new Mask;
    Path* path = PanCropData_AddPath(pc, mk.mask);
    for (int i = 0; i < 4; ++i) PanCropData_AddAnchor({100.0 + 50 * (i % 2), 100.0 + 50 * (i / 2)}, path, pc, FALSE);
    path->InitTangents(0);
    path->Close();
    path->featherType = kFeatherOut;
    path->feather = 0.05;
    EXPECT_EQ(PanCropData_StoreKeyframe(pc, kRowMask, 0, &mk, nullptr), S_OK);
    pc->flags |= kPanCropMaskRowEnabled;
    auto* motion = new TrackMotionData{};
    EXPECT_EQ(TrackMotion_Init(motion, video, 1.0, FALSE, FALSE), S_OK);
    motion->flags |= kTrackMotionPresent;
    TrackMotion_InsertKeyframe(motion, 0, kSecond, TRUE);
    video->video.blocks[0].motion = motion;
    PrerenderedSegmentDesc rendered{};
    rendered.id = 7;
    rendered.length = 2 * kSecond;
    rendered.end = rendered.length;
    rendered.dosDateTime = 0x5A214C00;
    rendered.path = L"C:\\render\\part 1.avi";
    PrerenderedSegment* segment = nullptr;
    EXPECT_EQ(PrerenderedVideo_AddSegment(p, &rendered, &segment), S_OK);
    for (CVideoEffectChain** chain : {&event->video.fxChain, &video->video.fxChain, &p->videoOutputFx}) {
      *chain = new CVideoEffectChain();
      for (uint32_t id : {11u, 12u}) EXPECT_EQ((*chain)->InsertInstance(new FakeInstance(id)), S_OK);
    }
    // A graph on the audio track and one on its first event, each plug-in with a state of its own.
    QZTRACK* audio = *QzList_Item<QZTRACK*>(p->tracks, 0);
    EXPECT_EQ(audio->type, QZTRACK_AUDIO);
    EXPECT_EQ(Track_AddAudioFxByClassId(p, audio, kGraphPlugIn, FALSE, FALSE), S_OK);
    CQzAudioGraph* graph = nullptr;
    EXPECT_EQ(QzAudio_CreateGraphObject(&graph), S_OK);
    if (graph) {
      graph->Init();
      EXPECT_EQ(graph->AddByClassId(kGraphPlugIn, nullptr, -1), S_OK);
      (*QzList_Item<QZEVENT*>(audio->events, 0))->audio.fxGraph = graph;
    }
    for (int i = 0; i < 2; ++i) {
      IQzAudioFilter* plugin = nullptr;
      const HRESULT got = i ? Graph_GetPlugIn(graph, &plugin, 0) : Track_GetAudioFx(audio, &plugin, 0);
      EXPECT_EQ(got, S_OK);
      if (!plugin) continue;
      EXPECT_EQ(plugin->SetStateWord(40 + i), S_OK);
      EXPECT_EQ(plugin->SetUserData(i ? "event" : "track", 5), S_OK);
      plugin->Release();
    }
    // A recapture list of an odd length, padded in the file.
    constexpr uint32_t kRecaptureBytes = 21;
    p->recaptureBlock = App_AllocZeroed(kRecaptureBytes);
    if (p->recaptureBlock) {
      for (uint32_t i = 0; i < kRecaptureBytes; ++i) static_cast<uint8_t*>(p->recaptureBlock)[i] = static_cast<uint8_t>(0x40 + i);
      p->recaptureSize = kRecaptureBytes;
    }
    const HRESULT saved = Project_SaveToPath(p, FileAt(L"good").c_str(), kProjectSaveNormal, nullptr, FALSE);
    Project_Destroy(p, TRUE, TRUE);
    EXPECT_EQ(saved, S_OK);
    return test_files::ReadBytes(FileAt(L"good"));
  }

  // Opens the bytes as a project file within the read limits; a project that
  // opens holds what the model can hold and saves stably.
  // Gives whether it opened.
  bool ExpectSoundOpen(const std::vector<uint8_t>& bytes) {
    test_files::WriteBytes(FileAt(L"input"), bytes);
    QZPROJECT* loaded = nullptr;
    HRESULT hr = E_FAIL;
    const test_mutation::ReadCost cost =
        test_mutation::MeasureRead([&] { hr = Project_OpenFromPath(FileAt(L"input").c_str(), &loaded, FALSE); });
    // The open hands what it told of to this thread, where a box would show
    // it: taken here, the lines of thousands of opens do not pile up and make
    // a later open's additions look like its own.
    QzErrorHandler_DetailsTake();
    EXPECT_TRUE(test_mutation::WithinReadLimits(cost, bytes.size()));
    if (FAILED(hr)) {
      EXPECT_EQ(loaded, nullptr);
      return false;
    }
    if (!loaded) {
      ADD_FAILURE() << "an open of 0x" << std::hex << hr << " gave no project";
      return false;
    }
    EXPECT_EQ(Project_FindBrokenInvariant(loaded, InvariantChecks{}), "") << "opened with 0x" << std::hex << hr;
    const HRESULT saved = Project_SaveToPath(loaded, FileAt(L"again").c_str(), kProjectSaveNormal, nullptr, FALSE);
    Project_Destroy(loaded, TRUE, TRUE);
    EXPECT_EQ(saved, S_OK);
    const std::vector<uint8_t> first = test_files::ReadBytes(FileAt(L"again"));
    QZPROJECT* reopened = nullptr;
    const HRESULT back = Project_OpenFromPath(FileAt(L"again").c_str(), &reopened, FALSE);
    QzErrorHandler_DetailsTake();
    EXPECT_TRUE(SUCCEEDED(back)) << "what was saved does not open: 0x" << std::hex << back;
    if (!reopened) return true;
    EXPECT_EQ(Project_SaveToPath(reopened, FileAt(L"again").c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
    Project_Destroy(reopened, TRUE, TRUE);
    EXPECT_EQ(Difference(first, test_files::ReadBytes(FileAt(L"again"))), "") << "the second save differs from the first";
    return true;
  }

  FakeFormats formats_;  // the effects' stand-ins, while files are written and read
  IAudioGraphStream* graphs_ = nullptr;
  std::wstring prefix_;
  std::vector<uint8_t> good_;
  FakeErrorBox errorBox_{[](HWND, const wchar_t*, const wchar_t*, UINT) { return IDOK; }};
  struct QuietQuestions final : IModelQuestions {
    int Ask(const wchar_t*, UINT) override { return IDNO; }
    void ShowError(UINT, UINT, HRESULT, const wchar_t*) override {}
  } questions_;
};

TEST_F(RecordMutationTest, EveryKindIsInTheWrittenFile) {
  for (const RecordKind& kind : kKinds) {
    Place place;
    EXPECT_TRUE(FindRecord(good_, kind.id, &place)) << kind.name;
  }
}

TEST_F(RecordMutationTest, MutatedRecordsOpenSoundOrAreRefusedAndSaveStably) {
  for (const RecordKind& kind : kKinds) {
    Place place;
    ASSERT_TRUE(FindRecord(good_, kind.id, &place)) << kind.name;
    const std::vector<uint8_t> record(good_.begin() + static_cast<long>(place.body),
                                      good_.begin() + static_cast<long>(place.end));
    int opened = 0;
    std::vector<unsigned> seeds;
    for (unsigned seed = 1; seed <= kSeeds; ++seed) seeds.push_back(seed);
    for (const FoundSeed& found : kFoundSeeds)
      if (IsEqualGUID(found.id, kind.id) && found.seed > kSeeds) seeds.push_back(found.seed);
    for (unsigned seed : seeds) {
      if (::testing::Test::HasFailure()) break;
      SCOPED_TRACE(testing::Message() << kind.name << ", seed " << seed);
      std::vector<uint8_t> mutated = test_mutation::Mutate(record, seed);
      mutated.resize(record.size());  // a cut run leaves zeros at the end, the outer sizes as they were
      std::vector<uint8_t> bytes = good_;
      std::copy(mutated.begin(), mutated.end(), bytes.begin() + static_cast<long>(place.body));
      opened += ExpectSoundOpen(bytes);
    }
    // Some damage is repaired or left out: the saves of what opens are checked.
    EXPECT_GT(opened, 0) << kind.name;
  }
}

TEST_F(RecordMutationTest, SizeWordsAreHeldAgainstTheBytesThatRemain) {
  for (const RecordKind& kind : kKinds) {
    Place place;
    ASSERT_TRUE(FindRecord(good_, kind.id, &place)) << kind.name;
    std::vector<SizeWord> words;
    test_mutation::CollectSizeWords(good_, place.start, place.end, good_.size(), kLeafWordsTried, &words);
    for (const SizeWord& word : words) {
      const uint64_t values[] = {0, 1, word.room + 1, 0xFFFFFFFFull};
      for (uint64_t value : values) {
        SCOPED_TRACE(testing::Message() << kind.name << ", the word at " << word.at << " = " << value);
        std::vector<uint8_t> bytes = good_;
        std::memcpy(bytes.data() + word.at, &value, static_cast<size_t>(word.width));
        ExpectSoundOpen(bytes);
        if (::testing::Test::HasFailure()) return;
      }
    }
  }
}

}  // namespace
