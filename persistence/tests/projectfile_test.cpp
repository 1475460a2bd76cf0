#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/fileio/qzfileiomgr.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/fileio/qzriff64.h"
#include "kernel/text/qzerrortext.h"
#include "kernel/vocabulary/results.h"
#include "kernel/tests/fakeerrorbox.h"
#include "model/services/userquestions.h"
#include "media/mediaopen.h"
#include "media/tests/wavfile.h"
#include "model/core/compositenode.h"
#include "model/core/compositing.h"
#include "model/core/event.h"
#include "model/edit/eventedit.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/core/tracksettings.h"
#include "model/core/videoeffectchain.h"
#include "model/tests/recordfakes.h"
#include "model/tests/keyframedeffect.h"
#include "persistence/chunkio.h"
#include "model/media/mediafxchain.h"
#include "model/storage/mediafxchainstream.h"
#include "model/mixer/audioproperties.h"
#include "model/core/compositenode.h"
#include "model/core/projectaccessors.h"
#include "persistence/markerstreamsmodelservice.h"
#include "model/core/cdlayout.h"
#include "model/core/markers.h"
#include "persistence/projectchunks.h"
#include "persistence/projectfile.h"
#include "persistence/projectsave.h"
#include "persistence/tests/projectfixture.h"
#include "model/lifecycle/projectlifecycle.h"
#include "mediapool/mediabinsmodelservice.h"
#include "model/core/motiondata.h"
#include "model/services/mediabins.h"
#include "model/services/motiondata.h"
#include "model/services/trackmotion.h"
#include "model/tests/mutation.h"
#include "motion/pancrop/pancropkeyframes.h"
#include "motion/pancrop/pancropmodelservice.h"
#include "motion/trackmotion/trackmotiondata.h"
#include "motion/trackmotionmodelservice.h"
#include "model/tests/projectinvariants.h"

namespace {

using namespace projectfixture;

std::wstring TempDir() {
  wchar_t dir[MAX_PATH];
  GetTempPathW(MAX_PATH, dir);
  wchar_t unique[MAX_PATH];
  wsprintfW(unique, L"%stavpf%lu_%lu\\", dir, GetCurrentProcessId(), GetTickCount());
  CreateDirectoryW(unique, nullptr);
  return unique;
}

std::vector<uint8_t> ReadAll(const std::wstring& path) {
  std::vector<uint8_t> bytes;
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return bytes;
  LARGE_INTEGER size{};
  GetFileSizeEx(h, &size);
  bytes.resize(static_cast<size_t>(size.QuadPart));
  DWORD got = 0;
  if (!bytes.empty()) ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
  CloseHandle(h);
  return bytes;
}

void WriteAll(const std::wstring& path, const std::vector<uint8_t>& bytes) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD put = 0;
  if (!bytes.empty()) WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
  CloseHandle(h);
}

constexpr uint32_t kWavRate = 8000;

// A 16-bit mono WAV file of `samples` samples.
void WriteWav(const std::wstring& path, uint32_t samples) {
  WriteAll(path, test_wav::PcmBytes(kWavRate, 1, samples, 0));
}

// The built-in readers as the program-wide file-I/O manager while it lives.
class ScopedFileIOManager {
 public:
  ScopedFileIOManager() {
    QzFileIOMgr_GetInstance(&previous_);
    IQzFileIOMgrForApp* manager = nullptr;
    if (SUCCEEDED(QzFileIOMgr_Create(0, &manager))) {
      QzFileIOMgr_SetInstance(manager);
      manager->Release();
    }
  }
  ~ScopedFileIOManager() {
    QzFileIOMgr_SetInstance(previous_);
    if (previous_) previous_->Release();
  }

 private:
  IQzFileIOMgrForApp* previous_ = nullptr;
};

class ProjectFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ModelServices_SetMarkerStreams(MarkerStreams_ModelService());
    ModelServices_SetFolderSummary(FolderSummary_ModelService());
    QzErrorHandler_InstallBox(&errorBox);
    ModelServices_SetQuestions(&questions);
    dir = TempDir();
    project = Project_Create(TRUE, 0);
    ASSERT_NE(project, nullptr);
  }
  void TearDown() override {
    Project_Destroy(project, TRUE, TRUE);
    for (QZPROJECT* p : opened) Project_Destroy(p, TRUE, TRUE);
    QzErrorHandler_InstallBox(nullptr);
    ModelServices_SetQuestions(nullptr);
    QzErrorHandler_DetailsInit();
    ModelServices_SetFolderSummary(nullptr);
    ModelServices_SetMarkerStreams(nullptr);
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((dir + L"*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring file = dir + found.cFileName;
        SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(file.c_str());
      } while (FindNextFileW(find, &found));
      FindClose(find);
    }
    RemoveDirectoryW(dir.c_str());
  }
  std::wstring Path(const wchar_t* name) const { return dir + name; }
  QZPROJECT* Open(const std::wstring& path, HRESULT* result) {
    QZPROJECT* p = nullptr;
    *result = Project_OpenFromPath(path.c_str(), &p, FALSE);
    if (p) opened.push_back(p);
    return p;
  }
  // Reads bytes as a project file into a fresh project; the result.
  HRESULT ReadBytes(const std::vector<uint8_t>& bytes) {
    const std::wstring path = Path(L"input.tav");
    WriteAll(path, bytes);
    QZPROJECT* p = nullptr;
    HRESULT hr = Project_OpenFromPath(path.c_str(), &p, FALSE);
    if (p) opened.push_back(p);
    if (FAILED(hr)) {
      EXPECT_EQ(p, nullptr) << "a failed open makes no project";
    }
    return hr;
  }
  // Saves the project, opens what it saved and saves that over it: the two
  // saves hold the same bytes.
  void ExpectStableSaves(QZPROJECT* p) {
    const std::wstring path = Path(L"stable.tav");
    ASSERT_EQ(Project_SaveToPath(p, path.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
    const std::vector<uint8_t> first = ReadAll(path);
    QZPROJECT* again = nullptr;
    const HRESULT reopened = Project_OpenFromPath(path.c_str(), &again, FALSE);
    ASSERT_TRUE(SUCCEEDED(reopened)) << "what was saved does not open: 0x" << std::hex << reopened;
    const HRESULT saved = Project_SaveToPath(again, path.c_str(), kProjectSaveNormal, nullptr, FALSE);
    Project_Destroy(again, TRUE, TRUE);
    ASSERT_EQ(saved, S_OK);
    const std::vector<uint8_t> second = ReadAll(path);
    size_t at = 0;
    while (at < first.size() && at < second.size() && first[at] == second[at]) ++at;
    EXPECT_TRUE(first == second) << "the second save differs from the first at byte " << at << " of "
                                 << first.size() << " and " << second.size();
  }
  size_t FilesInDir() const {
    size_t n = 0;
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((dir + L"*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return 0;
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++n;
    } while (FindNextFileW(find, &found));
    FindClose(find);
    return n;
  }

  std::wstring dir;
  QZPROJECT* project = nullptr;
  std::vector<QZPROJECT*> opened;
  std::vector<std::wstring> boxes;  // texts of the error boxes shown
  FakeErrorBox errorBox{[this](HWND, const wchar_t*, const wchar_t* text, UINT) {
    boxes.push_back(text);
    return IDOK;
  }};
  // The error boxes of opening and saving, shown by the shell in the program:
  // here their code's text and subject go to `boxes` as a box's text would.
  struct ErrorsAsBoxes final : IModelQuestions {
    explicit ErrorsAsBoxes(std::vector<std::wstring>* shown) : shown_(shown) {}
    int Ask(const wchar_t*, UINT) override { return IDNO; }
    void ShowError(UINT, UINT, HRESULT code, const wchar_t* subject) override {
      shown_->push_back(QzErrorHandler_CodeText(code) + L"\n" + (subject ? subject : L""));
    }
    std::vector<std::wstring>* shown_;
  } questions{&boxes};
};

TEST_F(ProjectFileTest, EveryKindOfObjectRoundTripsAndSavesAgainByteIdentical) {
  Decorate(project);
  const std::wstring first = Path(L"first.tav");
  ASSERT_EQ(Project_SaveToPath(project, first.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  HRESULT hr = E_FAIL;
  QZPROJECT* loaded = Open(first, &hr);
  ASSERT_TRUE(SUCCEEDED(hr)) << std::hex << hr;
  ASSERT_NE(loaded, nullptr);
  EXPECT_STREQ(loaded->path, first.c_str());
  ExpectSameProject(project, loaded);
  // Saved again over its own file: the same bytes.
  const std::vector<uint8_t> before = ReadAll(first);
  ASSERT_EQ(Project_SaveToPath(loaded, first.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  EXPECT_EQ(Difference(before, ReadAll(first)), "");
  EXPECT_EQ(FilesInDir(), 1u) << "no temporary file is left behind";
}

// The ids of the fake effects of a chain, front to back.
std::vector<uint32_t> EffectIds(const CVideoEffectChain* chain) {
  std::vector<uint32_t> ids;
  for (int i = 0; i < VideoEffectChain_Count(chain); ++i)
    ids.push_back(static_cast<const FakeInstance*>(chain->GetAt(i))->id);
  return ids;
}

// Gives the holder's chain effects with the ids.
void GiveEffects(CVideoEffectChain** holder, std::initializer_list<uint32_t> ids) {
  if (!*holder) *holder = new CVideoEffectChain();
  for (uint32_t id : ids) ASSERT_EQ((*holder)->InsertInstance(new FakeInstance(id)), S_OK);
}

TEST_F(ProjectFileTest, EffectChainsOnTracksEventsAndTheOutputSaveAndOpenByteIdentical) {
  FakeFormats formats;
  Decorate(project);
  QZTRACK* video = *QzList_Item<QZTRACK*>(project->tracks, 1);
  ASSERT_EQ(video->type, QZTRACK_VIDEO);
  GiveEffects(&video->video.fxChain, {11, 12});
  GiveEffects(&video->video.blocks[0].chain, {13});
  QZEVENT* event = *QzList_Item<QZEVENT*>(video->events, 2);
  GiveEffects(&event->video.fxChain, {21, 22, 23});
  GiveEffects(&event->video.fadeInChain, {24});
  GiveEffects(&event->video.fadeOutChain, {25});
  GiveEffects(&project->videoOutputFx, {31, 32});
  const std::wstring first = Path(L"chains.tav");
  ASSERT_EQ(Project_SaveToPath(project, first.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  HRESULT hr = E_FAIL;
  QZPROJECT* loaded = Open(first, &hr);
  ASSERT_TRUE(SUCCEEDED(hr)) << std::hex << hr;
  ASSERT_NE(loaded, nullptr);
  EXPECT_TRUE(boxes.empty());
  QZTRACK* loadedVideo = *QzList_Item<QZTRACK*>(loaded->tracks, 1);
  QZEVENT* loadedEvent = *QzList_Item<QZEVENT*>(loadedVideo->events, 2);
  EXPECT_EQ(EffectIds(loadedVideo->video.fxChain), (std::vector<uint32_t>{11, 12}));
  EXPECT_EQ(EffectIds(loadedVideo->video.blocks[0].chain), (std::vector<uint32_t>{13}));
  EXPECT_EQ(EffectIds(loadedEvent->video.fxChain), (std::vector<uint32_t>{21, 22, 23}));
  EXPECT_EQ(EffectIds(loadedEvent->video.fadeInChain), (std::vector<uint32_t>{24}));
  EXPECT_EQ(EffectIds(loadedEvent->video.fadeOutChain), (std::vector<uint32_t>{25}));
  EXPECT_EQ(EffectIds(loaded->videoOutputFx), (std::vector<uint32_t>{31, 32}));
  // Each loaded effect is attached to its holder.
  EXPECT_EQ(static_cast<FakeInstance*>(loadedEvent->video.fadeInChain->GetAt(0))->owner, loadedEvent);
  EXPECT_EQ(static_cast<FakeInstance*>(loadedVideo->video.fxChain->GetAt(1))->owner, loadedVideo);
  const std::vector<uint8_t> before = ReadAll(first);
  ASSERT_EQ(Project_SaveToPath(loaded, first.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  EXPECT_EQ(Difference(before, ReadAll(first)), "");
}

// The media FX chain rides in the media record's chunk: two effects with
// their keyframes come back on the same record, attached to it, and the
// opened project saves to the same bytes. A project whose media carry no
// effects stores what it stored before media kept chains.
TEST_F(ProjectFileTest, AMediaChainWithKeyframesSavesAndOpensByteIdentical) {
  IAudioGraphStream* graphs = AudioGraphStream_Install(&g_fakeGraphStream);
  ScopedVideoEffects effects(&g_keyframedEffectStream);
  Decorate(project);
  const std::wstring plain = Path(L"plain.tav");
  ASSERT_EQ(Project_SaveToPath(project, plain.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  const std::vector<uint8_t> withoutService = ReadAll(plain);
  struct PersistScope {
    // The destroyer stays: the fixture's records outlive the scope.
    PersistScope() {
      MediaFxChain_InstallDestroyer(TRUE);
      MediaFxChain_InstallPersist(TRUE);
    }
    ~PersistScope() { MediaFxChain_InstallPersist(FALSE); }
  } persist;
  ASSERT_EQ(Project_SaveToPath(project, plain.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  EXPECT_EQ(Difference(withoutService, ReadAll(plain)), "") << "media without effects store what they stored";

  QZMEDIA* media = nullptr;
  ASSERT_EQ(project->mediaList.FindByPath(L"C:\\media\\scene.avi", &media), S_OK);
  const std::vector<std::vector<int64_t>> keys = {{0, 2 * kSecond, 9 * kSecond}, {kSecond}};
  for (const std::vector<int64_t>& times : keys) {
    auto* effect = new KeyframedEffect;
    for (int64_t t : times) effect->keys.push_back(KeyframeInfo{t, 1, 0, 2});
    ASSERT_EQ(Media_GetFxChain(media)->InsertInstance(effect), S_OK);
  }
  media->currentEffect = 1;
  const std::wstring first = Path(L"mediafx.tav");
  ASSERT_EQ(Project_SaveToPath(project, first.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  HRESULT hr = E_FAIL;
  QZPROJECT* loaded = Open(first, &hr);
  ASSERT_TRUE(SUCCEEDED(hr)) << std::hex << hr;
  ASSERT_NE(loaded, nullptr);
  EXPECT_TRUE(boxes.empty());
  QZMEDIA* back = nullptr;
  ASSERT_EQ(loaded->mediaList.FindByPath(L"C:\\media\\scene.avi", &back), S_OK);
  ASSERT_EQ(Media_FxChainCount(back), 2);
  EXPECT_EQ(back->currentEffect, 1);
  for (int i = 0; i < 2; ++i) {
    const auto* effect = dynamic_cast<const KeyframedEffect*>(back->fxChain->GetAt(i));
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->Times(), keys[static_cast<size_t>(i)]);
  }
  const std::vector<uint8_t> before = ReadAll(first);
  ASSERT_EQ(Project_SaveToPath(loaded, first.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  EXPECT_EQ(Difference(before, ReadAll(first)), "");
  AudioGraphStream_Install(graphs);
}

TEST_F(ProjectFileTest, NewProjectGivesTheFixedListsAndReadsBack) {
  const std::wstring path = Path(L"new.tav");
  ASSERT_EQ(Project_SaveToPath(project, path.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  const std::vector<uint8_t> bytes = ReadAll(path);
  ASSERT_GE(bytes.size(), 64u);
  EXPECT_EQ(std::memcmp(bytes.data() + 24, &kProjectFileForm, 16), 0);
  EXPECT_EQ(std::memcmp(bytes.data() + 40, &kChunkProject, 16), 0);
  int64_t size = 0;
  int idClass = 0;
  EXPECT_TRUE(ProjectFile_GetIdClassByPath(path.c_str(), &size, &idClass));
  EXPECT_EQ(idClass, 1);
  EXPECT_EQ(size, static_cast<int64_t>(bytes.size()) - 40);
  HRESULT hr = E_FAIL;
  QZPROJECT* loaded = Open(path, &hr);
  ASSERT_EQ(hr, S_OK);
  EXPECT_EQ(loaded->tracks->count, 0);
  EXPECT_EQ(loaded->markers->count, 0);
  EXPECT_EQ(loaded->mediaList.GetCount(), 0);
  EXPECT_FALSE(ProjectFile_GetIdClassByPath(Path(L"absent.tav").c_str(), &size, &idClass));
}

// The recapture list, which nothing here reads, goes back into the file as
// it came: of any length (odd ones padded in the file, not in the list), it
// opens to the same bytes, saves again to the same file, and the project's
// blocks are all given back when the project goes.
TEST_F(ProjectFileTest, ARecaptureListIsKeptByteForByteAndFreedWithItsProject) {
  const struct {
    const char* name;
    uint32_t size;
  } kCases[] = {{"one byte", 1}, {"an odd length", 37}, {"a page", 4096}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const LONG blocksBefore = App_LiveBlockCount();
    QZPROJECT* p = Project_Create(TRUE, 0);
    ASSERT_NE(p, nullptr);
    std::vector<uint8_t> list(c.size);
    for (uint32_t i = 0; i < c.size; ++i) list[i] = static_cast<uint8_t>(i * 7 + 3);
    p->recaptureBlock = App_AllocZeroed(c.size);
    ASSERT_NE(p->recaptureBlock, nullptr);
    std::memcpy(p->recaptureBlock, list.data(), c.size);
    p->recaptureSize = c.size;
    const std::wstring path = Path(L"recapture.tav");
    const HRESULT saved = Project_SaveToPath(p, path.c_str(), kProjectSaveNormal, nullptr, FALSE);
    Project_Destroy(p, TRUE, TRUE);
    ASSERT_EQ(saved, S_OK);
    QZPROJECT* loaded = nullptr;
    ASSERT_EQ(Project_OpenFromPath(path.c_str(), &loaded, FALSE), S_OK);
    ASSERT_EQ(loaded->recaptureSize, c.size);
    ASSERT_NE(loaded->recaptureBlock, nullptr);
    EXPECT_EQ(std::memcmp(loaded->recaptureBlock, list.data(), c.size), 0);
    ExpectStableSaves(loaded);
    Project_Destroy(loaded, TRUE, TRUE);
    EXPECT_EQ(App_LiveBlockCount(), blocksBefore) << "the projects' blocks are not all given back";
  }
}

// A disc takes whole sectors (588 samples at 44.1 kHz): CD track entries off
// them are moved onto the nearest boundary when the project is saved (the
// open project's entries too) and when a file holding such entries opens.
TEST_F(ProjectFileTest, CdTrackEntriesGoOnSectorBoundariesWhenSavedAndWhenOpened) {
  constexpr int64_t kSector = 588;
  auto at = [](int64_t samples) { return (samples * 10000000 + kCdSampleRate / 2) / kCdSampleRate; };
  _qzmarker* entry = nullptr;
  ASSERT_EQ(Marker_Create(&entry, at(kSector * 300 + 10), at(kSector * 20 + 400), QZMARKER_F_REGION, L"01", nullptr),
            S_OK);
  ASSERT_EQ(QzList_InsertList(project->cdTracks, -1, &entry, 1), S_OK);
  const std::wstring path = Path(L"cd.tav");
  ASSERT_EQ(Project_SaveToPath(project, path.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  EXPECT_EQ(CdLayout_TimeToSamples(entry->position), kSector * 300) << "moved down in the open project";
  EXPECT_EQ(CdLayout_TimeToSamples(entry->length), kSector * 21) << "moved up";
  HRESULT hr = E_FAIL;
  QZPROJECT* loaded = Open(path, &hr);
  ASSERT_TRUE(SUCCEEDED(hr));
  ASSERT_EQ(loaded->cdTracks->count, 1);
  const _qzmarker* read = *QzList_Item<_qzmarker*>(loaded->cdTracks, 0);
  EXPECT_EQ(read->position, entry->position);
  EXPECT_EQ(read->length, entry->length);
  EXPECT_FALSE(Project_WasCdLayoutMoved(loaded)) << "a file on sectors opens as it is";

  // A file whose entry lies off a sector (its stored position changed in place).
  std::vector<uint8_t> bytes = ReadAll(path);
  const int64_t stored = entry->position, off = at(kSector * 300 + 500);
  size_t found = 0, place = 0;
  for (size_t i = 0; i + sizeof stored <= bytes.size(); ++i)
    if (std::memcmp(bytes.data() + i, &stored, sizeof stored) == 0) ++found, place = i;
  ASSERT_EQ(found, 1u) << "the stored position";
  std::memcpy(bytes.data() + place, &off, sizeof off);
  QzErrorHandler_DetailsInit();
  ASSERT_TRUE(SUCCEEDED(ReadBytes(bytes)));
  const _qzmarker* moved = *QzList_Item<_qzmarker*>(opened.back()->cdTracks, 0);
  EXPECT_EQ(CdLayout_TimeToSamples(moved->position), kSector * 301) << "moved up onto the next sector";
  EXPECT_EQ(CdLayout_TimeToSamples(moved->length), kSector * 21) << "the length was on its sectors";
  EXPECT_EQ(QzErrorHandler_DetailsTake(), (std::vector<std::wstring>{L"Track Marker 1, start cCellMod = 500"}));
  EXPECT_TRUE(Project_WasCdLayoutMoved(opened.back()));
  EXPECT_TRUE(Project_IsDirty(opened.back())) << "the project differs from its file";
}

// An opened project composites its video tracks as they were nested when it
// was saved, from the moment it is open: the engine reads the tree, not the
// tracks, and a tree left unbuilt renders every frame black.
TEST_F(ProjectFileTest, AnOpenedProjectCompositesItsVideoTracksAsNested) {
  QZTRACK* tracks[3] = {};
  for (QZTRACK*& track : tracks) ASSERT_EQ(Project_AddTrack(&track, project, QZTRACK_VIDEO, -1, nullptr, FALSE), S_OK);
  tracks[1]->video.compositingLevel = 1;  // a child of the first
  const std::wstring path = Path(L"nested.tav");
  ASSERT_EQ(Project_SaveToPath(project, path.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  HRESULT hr = E_FAIL;
  QZPROJECT* loaded = Open(path, &hr);
  ASSERT_EQ(hr, S_OK);
  const CompositeNode* root = Project_GetCompositingTree(loaded);
  ASSERT_NE(root, nullptr);
  ASSERT_NE(root->children, nullptr);
  ASSERT_EQ(root->children->count, 2);
  const CompositeNode* parent = QzList_Item<CompositeNode>(root->children, 0);
  const QZTRACK* first = *QzList_Item<QZTRACK*>(loaded->tracks, 0);
  EXPECT_EQ(parent->value, first->id);
  ASSERT_NE(parent->children, nullptr);
  EXPECT_EQ(parent->children->count, 1);
  EXPECT_NE(first->video.switches & QZVIDEOTRACK_F_PARENT, 0u);
  EXPECT_EQ(QzList_Item<CompositeNode>(root->children, 1)->value, (*QzList_Item<QZTRACK*>(loaded->tracks, 2))->id);
}

// A file of the header and the project chunk alone; an unknown list between
// known ones is skipped and the lists after it are read.
TEST_F(ProjectFileTest, ForwardCompatibleLayouts) {
  Decorate(project, 2, 2);
  const std::wstring path = Path(L"full.tav");
  ASSERT_EQ(Project_SaveToPath(project, path.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  std::vector<uint8_t> bytes = ReadAll(path);
  uint64_t projectChunk = 0;
  std::memcpy(&projectChunk, bytes.data() + 56, 8);
  const size_t headerAndProject = 40 + static_cast<size_t>(Riff64_Padded(static_cast<int64_t>(projectChunk)));
  std::vector<uint8_t> minimal(bytes.begin(), bytes.begin() + headerAndProject);
  const uint64_t total = minimal.size();
  std::memcpy(minimal.data() + 16, &total, 8);
  EXPECT_EQ(ReadBytes(minimal), S_OK);
  ASSERT_FALSE(opened.empty());
  EXPECT_EQ(opened.back()->tracks->count, 0);

  // An unknown list right after the project chunk.
  std::vector<uint8_t> unknown(bytes.begin(), bytes.begin() + headerAndProject);
  const GUID strange = {0x12345678, 0x1, 0x2, {9, 9, 9, 9, 9, 9, 9, 9}};
  std::vector<uint8_t> list(24 + 16 + 24 + 8, 0);
  std::memcpy(list.data(), &kRiff64ListGuid, 16);
  const uint64_t listSize = list.size();
  std::memcpy(list.data() + 16, &listSize, 8);
  std::memcpy(list.data() + 24, &strange, 16);
  std::memcpy(list.data() + 40, &strange, 16);
  const uint64_t chunkSize = 32;
  std::memcpy(list.data() + 56, &chunkSize, 8);
  unknown.insert(unknown.end(), list.begin(), list.end());
  unknown.insert(unknown.end(), bytes.begin() + headerAndProject, bytes.end());
  const uint64_t unknownTotal = unknown.size();
  std::memcpy(unknown.data() + 16, &unknownTotal, 8);
  EXPECT_TRUE(SUCCEEDED(ReadBytes(unknown)));
  lstrcpyW(opened.back()->path, project->path);
  ExpectSameProject(project, opened.back());
}

TEST_F(ProjectFileTest, LastPaddingMayBeUncountedButLargerMismatchesFail) {
  const std::wstring path = Path(L"pad.tav");
  ASSERT_EQ(Project_SaveToPath(project, path.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  std::vector<uint8_t> bytes = ReadAll(path);
  // A last chunk of 5 payload bytes whose padding the total does not count.
  const GUID tail = {0xABCDEF, 0x3, 0x4, {7, 7, 7, 7, 7, 7, 7, 7}};
  std::vector<uint8_t> chunk(32, 0);
  std::memcpy(chunk.data(), &tail, 16);
  const uint64_t size = 29;
  std::memcpy(chunk.data() + 16, &size, 8);
  bytes.insert(bytes.end(), chunk.begin(), chunk.end());
  uint64_t total = bytes.size() - 3;
  std::memcpy(bytes.data() + 16, &total, 8);
  EXPECT_EQ(ReadBytes(bytes), S_OK);
  // The same chunk claiming 40 payload bytes where the file has 8.
  const uint64_t claimed = 24 + 40;
  std::memcpy(bytes.data() + bytes.size() - 32 + 16, &claimed, 8);
  total = bytes.size();
  std::memcpy(bytes.data() + 16, &total, 8);
  EXPECT_EQ(ReadBytes(bytes), E_FAIL);
}

TEST_F(ProjectFileTest, NotAProjectNewerAndDamagedFilesGiveTheirCodes) {
  const std::wstring path = Path(L"codes.tav");
  ASSERT_EQ(Project_SaveToPath(project, path.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  const std::vector<uint8_t> good = ReadAll(path);
  EXPECT_EQ(ReadBytes({}), QZ_E_NOTPROJECTFILE);
  EXPECT_EQ(ReadBytes(std::vector<uint8_t>(4096, 0x41)), QZ_E_NOTPROJECTFILE);
  std::vector<uint8_t> otherForm = good;
  otherForm[24] ^= 0xFF;
  EXPECT_EQ(ReadBytes(otherForm), QZ_E_NOTPROJECTFILE);
  std::vector<uint8_t> newer = good;
  const uint32_t version = kProjectFileVersion + 1;
  std::memcpy(newer.data() + 64 + 4, &version, 4);
  EXPECT_EQ(ReadBytes(newer), QZ_E_NEWERVERSION);
  // Chunk sizes: below the header, past the end, a list inside itself.
  struct Case {
    const char* what;
    size_t at;
    uint64_t value;
  };
  const Case cases[] = {
      {"project chunk size 0", 56, 0},
      {"project chunk size 23", 56, 23},
      {"project chunk past the end", 56, 1ull << 40},
      {"total past the end", 16, 1ull << 40},
      {"total below the header", 16, 8},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = good;
    std::memcpy(bytes.data() + c.at, &c.value, 8);
    const HRESULT hr = ReadBytes(bytes);
    EXPECT_TRUE(FAILED(hr)) << c.what;
  }
  EXPECT_TRUE(ProjectFile_IsCurrentFormat(INVALID_HANDLE_VALUE));
}

// Lists nested deeper than any reader follows end the read, without
// exhausting the stack.
TEST_F(ProjectFileTest, DeeplyNestedListsAreRefused) {
  const std::wstring path = Path(L"nest.tav");
  ASSERT_EQ(Project_SaveToPath(project, path.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  std::vector<uint8_t> bytes = ReadAll(path);
  uint64_t projectChunk = 0;
  std::memcpy(&projectChunk, bytes.data() + 56, 8);
  bytes.resize(40 + static_cast<size_t>(Riff64_Padded(static_cast<int64_t>(projectChunk))));
  // tracks { track { track { ... } } } 5,000 deep: each level a list header.
  const int depth = 5000;
  const size_t base = bytes.size();
  bytes.resize(base + static_cast<size_t>(depth) * 40);
  for (int level = 0; level < depth; ++level) {
    uint8_t* at = bytes.data() + base + static_cast<size_t>(level) * 40;
    const uint64_t size = static_cast<uint64_t>(depth - level) * 40;
    std::memcpy(at, &kRiff64ListGuid, 16);
    std::memcpy(at + 16, &size, 8);
    std::memcpy(at + 24, level == 0 ? &kListTracks : &kListTrack, 16);
  }
  const uint64_t total = bytes.size();
  std::memcpy(bytes.data() + 16, &total, 8);
  EXPECT_TRUE(FAILED(ReadBytes(bytes)));
}

TEST_F(ProjectFileTest, EveryCutOfASmallProjectFailsCleanly) {
  Decorate(project, 2, 2);
  const std::wstring path = Path(L"cut.tav");
  ASSERT_EQ(Project_SaveToPath(project, path.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  const std::vector<uint8_t> good = ReadAll(path);
  ASSERT_TRUE(SUCCEEDED(ReadBytes(good)));
  // The zeros that pad the file's last entry to the chunk alignment: a file
  // may lack them, and one cut there holds every byte of the project.
  size_t padding = 0;
  {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    int64_t total = 0;
    GUID form{};
    int64_t end = -1;
    // The end of the payload of the last chunk, into the last entry of each last list.
    std::function<void(int64_t)> walk = [&](int64_t bytes) {
      ChunkIOListWalker list(h, bytes);
      ChunkIOEntry e, last{};
      int64_t lastAt = -1;
      while (list.Next(&e) == S_OK) {
        LARGE_INTEGER zero{}, at{};
        SetFilePointerEx(h, zero, &at, FILE_CURRENT);
        last = e;
        lastAt = at.QuadPart;
        if (FAILED(list.Skip(e))) break;
      }
      if (lastAt < 0) return;
      end = lastAt + last.size;
      if (!last.isList) return;
      LARGE_INTEGER into{};
      into.QuadPart = lastAt;
      SetFilePointerEx(h, into, nullptr, FILE_BEGIN);
      walk(last.size);
    };
    if (SUCCEEDED(riff64_ReadFileID(h, &total, &form))) walk(total);
    CloseHandle(h);
    ASSERT_GT(end, 0);
    ASSERT_LE(end, static_cast<int64_t>(good.size()));
    padding = good.size() - static_cast<size_t>(end);
    ASSERT_LT(padding, size_t(kRiff64Alignment));
  }
  for (size_t cut = 0; cut < good.size(); cut += 3) {
    std::vector<uint8_t> bytes(good.begin(), good.begin() + cut);
    const HRESULT hr = ReadBytes(bytes);
    if (cut >= good.size() - padding)
      EXPECT_TRUE(SUCCEEDED(hr)) << "cut at " << cut << " in the last chunk's padding gave 0x" << std::hex << hr;
    else
      EXPECT_TRUE(FAILED(hr)) << "cut at " << cut << " gave 0x" << std::hex << hr;
    for (QZPROJECT* p : opened) Project_Destroy(p, TRUE, TRUE);
    opened.clear();
  }
}

// A track whose list stands out of start order (as an Undo may leave it,
// giving back the order its records hold): the file holds the events in the
// order they open in, so its first save opens to a project that saves to the
// same bytes, with every event, and two of one start and length keep theirs.
TEST_F(ProjectFileTest, EventsOutOfStartOrderSaveAsTheyOpen) {
  Decorate(project, 2, 4);
  QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, 0);
  QZEVENT* twin = nullptr;
  ASSERT_EQ(Track_AddEvent(&twin, project, track, 4 * kSecond, kSecond + 2000), S_OK);
  QZEVENT* first = *QzList_Item<QZEVENT*>(track->events, 0);
  ASSERT_EQ(Event_Move(project, first, 7 * kSecond, nullptr, TRUE), S_OK);
  ASSERT_NE(Project_FindBrokenInvariant(project, InvariantChecks{}), "") << "the list is out of start order";
  std::vector<int64_t> identities;
  for (int i = 0; i < track->events->count; ++i) identities.push_back((*QzList_Item<QZEVENT*>(track->events, i))->identity);
  ExpectStableSaves(project);
  const std::wstring path = Path(L"order.tav");
  ASSERT_EQ(Project_SaveToPath(project, path.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  ASSERT_TRUE(SUCCEEDED(ReadBytes(ReadAll(path))));  // its media are not on this machine
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(Project_FindBrokenInvariant(opened.front(), InvariantChecks{}), "");
  const QZTRACK* read = *QzList_Item<QZTRACK*>(opened.front()->tracks, 0);
  std::vector<int64_t> got;
  for (int i = 0; i < read->events->count; ++i) got.push_back((*QzList_Item<QZEVENT*>(read->events, i))->identity);
  std::vector<int64_t> sorted = identities;
  std::sort(sorted.begin(), sorted.end());
  std::vector<int64_t> gotSorted = got;
  std::sort(gotSorted.begin(), gotSorted.end());
  EXPECT_EQ(gotSorted, sorted) << "every event opens";
  // The added event of the same start and length as the third stays after it.
  const auto third = std::find(got.begin(), got.end(), identities[2]);
  ASSERT_NE(third, got.end());
  ASSERT_NE(third + 1, got.end());
  EXPECT_EQ(*(third + 1), twin->identity);
}

// Files written while a new track's envelope list kept length 0 (every
// later point was drawn at the track's start) open with lists that have no
// end; the points keep their times.
TEST_F(ProjectFileTest, TrackEnvelopesStoredWithNoLengthOpenWithoutAnEnd) {
  Decorate(project, 1, 1);
  QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, 0);
  tQZENVELOPE_PT points[2]{};
  points[0].value = 1.0f;
  points[1].time = 7 * kSecond;
  points[1].value = 0.5f;
  EnvelopeList_Clear(&track->envelopes);
  ASSERT_EQ(EnvelopeList_Add(&track->envelopes, 0, 0, 0.0f, 2.0f, 1.0f, kEnvVolume, 2, points), S_OK);
  ASSERT_EQ(track->envelopes.length, 0);
  const std::wstring path = Path(L"nolength.tav");
  ASSERT_EQ(Project_SaveToPath(project, path.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  ASSERT_TRUE(SUCCEEDED(ReadBytes(ReadAll(path))));
  ASSERT_EQ(opened.size(), 1u);
  QZTRACK* read = *QzList_Item<QZTRACK*>(opened.front()->tracks, 0);
  EXPECT_EQ(read->envelopes.length, kEnvelopeEndless);
  const Envelope* volume = EnvelopeList_Find(&read->envelopes, kEnvVolume);
  ASSERT_NE(volume, nullptr);
  ASSERT_EQ(Envelope_PointCount(volume), 2);
  EXPECT_EQ(Envelope_Points(volume)[1].time, 7 * kSecond);
}

// A mutation run over a table of seeds: every file answers, and every one
// that opens holds only what the model can hold (model/tests/projectinvariants.h).
TEST_F(ProjectFileTest, MutatedProjectFilesNeverCrash) {
  Decorate(project, 2, 3);
  const std::wstring path = Path(L"mutate.tav");
  ASSERT_EQ(Project_SaveToPath(project, path.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  const std::vector<uint8_t> good = ReadAll(path);
  // A test run tries the first two seeds; the long form (bench program
  // persistence_long) all ten and seeds 1000 to 1069 besides: 24,000 files.
#ifdef TAVRO_LONG_SEED_TABLES
  std::vector<unsigned> seeds = {11, 23, 37, 41, 53, 67, 79, 83, 97, 101};
  for (unsigned seed = 1000; seed < 1070; ++seed) seeds.push_back(seed);
#else
  const unsigned seeds[] = {11, 23};
#endif
  const int roundsPerSeed = 300;
  for (unsigned seed : seeds) {
    std::mt19937 rng(seed);
    for (int round = 0; round < roundsPerSeed; ++round) {
      // Flipped bytes, size-like words (small, huge or off by a little), cut runs.
      const std::vector<uint8_t> bytes = test_mutation::MutateWith(rng, good);
      const HRESULT hr = ReadBytes(bytes);
      // Any answer, as long as it is one; a project that opens is one the model can hold,
      // and saves to a file that opens again and saves to the same bytes.
      for (QZPROJECT* p : opened)
        EXPECT_EQ(Project_FindBrokenInvariant(p, InvariantChecks{}), "") << "opened with " << std::hex << hr;
      if (!opened.empty()) ExpectStableSaves(opened.front());
      if (::testing::Test::HasFailure()) {
        ADD_FAILURE() << "seed " << seed << " round " << round;
        return;
      }
      for (QZPROJECT* p : opened) Project_Destroy(p, TRUE, TRUE);
      opened.clear();
    }
  }
}

// The same run over a project that also holds media bins, an event's pan/crop
// keyframes and a track's motion, with the readers of those records
// installed as the program installs them: every file answers, what opens
// holds only what the model can hold and saves to a file that opens and
// saves again to the same bytes.
TEST_F(ProjectFileTest, MutatedProjectsWithBinsPanCropAndTrackMotionNeverCrash) {
  ModelServices_SetMediaBins(MediaBins_ModelService());
  ModelServices_SetMotionData(PanCrop_MotionDataService());
  ModelServices_SetTrackMotion(TrackMotion_ModelService());
  QZPROJECT* source = Project_Create(TRUE, 0);
  ASSERT_NE(source, nullptr);
  Decorate(source, 2, 2);
  MediaBinEntry* bin = nullptr;
  ASSERT_EQ(MediaBins_CreateBin(source, source->mediaBins, L"Interviews", &bin), S_OK);
  MediaBinEntry* inner = nullptr;
  ASSERT_EQ(MediaBins_CreateBin(source, bin, L"Day two", &inner), S_OK);
  QZTRACK* video = *QzList_Item<QZTRACK*>(source->tracks, 1);
  ASSERT_EQ(video->type, QZTRACK_VIDEO);
  QZEVENT* event = *QzList_Item<QZEVENT*>(video->events, 0);
  ASSERT_EQ(PanCropData_Init(&event->video.panCrop, event, FALSE), S_OK);
  PanCropPositionKeyframe key;
  PanCropKeyframe_Init(&key, 360, 288, kSecond / 2);
  key.centreX = 100;
  ASSERT_EQ(PanCropData_StoreKeyframe(&event->video.panCrop, 0, key.header.time, &key, nullptr), S_OK);
  auto* motion = new TrackMotionData{};
  ASSERT_EQ(TrackMotion_Init(motion, video, 1.0, FALSE, FALSE), S_OK);
  motion->flags |= kTrackMotionPresent;
  TrackMotion_InsertKeyframe(motion, 0, kSecond, TRUE);
  video->video.blocks[0].motion = motion;
  const std::wstring path = Path(L"records.tav");
  const HRESULT saved = Project_SaveToPath(source, path.c_str(), kProjectSaveNormal, nullptr, FALSE);
  Project_Destroy(source, TRUE, TRUE);
  ASSERT_EQ(saved, S_OK);
  const std::vector<uint8_t> good = ReadAll(path);
  ASSERT_TRUE(SUCCEEDED(ReadBytes(good)));  // its media are not on this machine
  ASSERT_EQ(opened.size(), 1u);
  ASSERT_NE(opened.front()->mediaBins, nullptr);
  EXPECT_EQ(MediaBins_ChildCount(opened.front()->mediaBins), 1);
  QZTRACK* openedVideo = *QzList_Item<QZTRACK*>(opened.front()->tracks, 1);
  EXPECT_NE(openedVideo->video.blocks[0].motion, nullptr);
  const QZEVENT* openedEvent = *QzList_Item<QZEVENT*>(openedVideo->events, 0);
  ASSERT_NE(openedEvent->video.panCrop.positionKeyframes, nullptr);
  EXPECT_EQ(openedEvent->video.panCrop.positionKeyframes->count, 2);
  ExpectStableSaves(opened.front());
  for (QZPROJECT* p : opened) Project_Destroy(p, TRUE, TRUE);
  opened.clear();
#ifdef TAVRO_LONG_SEED_TABLES
  std::vector<unsigned> seeds;
  for (unsigned seed = 2000; seed < 2040; ++seed) seeds.push_back(seed);
#else
  const unsigned seeds[] = {31};
#endif
  const int roundsPerSeed = 300;
  for (unsigned seed : seeds) {
    std::mt19937 rng(seed);
    for (int round = 0; round < roundsPerSeed && !::testing::Test::HasFailure(); ++round) {
      const std::vector<uint8_t> bytes = test_mutation::MutateWith(rng, good);
      const HRESULT hr = ReadBytes(bytes);
      for (QZPROJECT* p : opened)
        EXPECT_EQ(Project_FindBrokenInvariant(p, InvariantChecks{}), "") << "opened with " << std::hex << hr;
      if (!opened.empty()) ExpectStableSaves(opened.front());
      if (::testing::Test::HasFailure()) ADD_FAILURE() << "seed " << seed << " round " << round;
      for (QZPROJECT* p : opened) Project_Destroy(p, TRUE, TRUE);
      opened.clear();
    }
  }
  ModelServices_SetTrackMotion(nullptr);
  ModelServices_SetMotionData(nullptr);
  ModelServices_SetMediaBins(nullptr);
}

// Pan/crop and track-motion records with values no edit can make (written
// from a project damaged in memory): the file opens with them set to their
// defaults, the user gets the warning box naming the file, and what opens
// saves stably.
TEST_F(ProjectFileTest, ImpossibleMotionValuesOpenAsTheirDefaultsAndTheUserIsTold) {
  ModelServices_SetMotionData(PanCrop_MotionDataService());
  ModelServices_SetTrackMotion(TrackMotion_ModelService());
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    double panCropWidth;
    double aspect;
  };
  const Case cases[] = {
      {"undamaged", 200, 1.0},
      {"a pan/crop width of NaN", nan, 1.0},
      {"a pan/crop width of 0", 0, 1.0},
      {"a track-motion aspect of -0", 200, -0.0},
      {"a track-motion aspect of NaN", 200, nan},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QZPROJECT* source = Project_Create(TRUE, 0);
    ASSERT_NE(source, nullptr);
    Decorate(source, 2, 2);
    QZTRACK* video = *QzList_Item<QZTRACK*>(source->tracks, 1);
    QZEVENT* event = *QzList_Item<QZEVENT*>(video->events, 0);
    ASSERT_EQ(PanCropData_Init(&event->video.panCrop, event, FALSE), S_OK);
    PanCropPositionKeyframe key;
    PanCropKeyframe_Init(&key, 360, 288, kSecond / 2);
    key.width = c.panCropWidth;
    ASSERT_EQ(PanCropData_StoreKeyframe(&event->video.panCrop, 0, key.header.time, &key, nullptr), S_OK);
    auto* motion = new TrackMotionData{};
    ASSERT_EQ(TrackMotion_Init(motion, video, 1.0, FALSE, FALSE), S_OK);
    motion->flags |= kTrackMotionPresent;
    motion->aspect = c.aspect;
    video->video.blocks[0].motion = motion;
    const std::wstring path = Path(L"motion.tav");
    const HRESULT saved = Project_SaveToPath(source, path.c_str(), kProjectSaveNormal, nullptr, FALSE);
    Project_Destroy(source, TRUE, TRUE);
    ASSERT_EQ(saved, S_OK);
    const bool damaged = c.panCropWidth != 200 || !(c.aspect > 0);
    boxes.clear();
    QZPROJECT* p = nullptr;
    int repaired = -1;
    const HRESULT hr = Project_OpenFromPath(path.c_str(), &p, TRUE, &repaired);
    ASSERT_TRUE(SUCCEEDED(hr)) << std::hex << hr;
    opened.push_back(p);
    EXPECT_EQ(repaired, damaged ? 1 : 0);
    ASSERT_EQ(boxes.size(), damaged ? 1u : 0u);
    if (damaged) EXPECT_NE(boxes[0].find(path), std::wstring::npos);
    QZTRACK* openedVideo = *QzList_Item<QZTRACK*>(p->tracks, 1);
    const auto* set = static_cast<const TrackMotionData*>(openedVideo->video.blocks[0].motion);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->aspect, 1.0);
    const QZEVENT* openedEvent = *QzList_Item<QZEVENT*>(openedVideo->events, 0);
    const tQZLIST* row = openedEvent->video.panCrop.positionKeyframes;
    ASSERT_NE(row, nullptr);
    for (int i = 0; i < row->count; ++i) {
      const double width = QzList_Item<PanCropPositionKeyframe>(row, i)->width;
      EXPECT_TRUE(std::isfinite(width) && width != 0) << width;
    }
    ExpectStableSaves(p);
    for (QZPROJECT* o : opened) Project_Destroy(o, TRUE, TRUE);
    opened.clear();
  }
  ModelServices_SetTrackMotion(nullptr);
  ModelServices_SetMotionData(nullptr);
}

// A damaged pan/crop record and a damaged track-motion payload are left out
// (the event keeps its default pan/crop, the track has no motion), the user is
// told, and the rest of the project opens and saves stably.
TEST_F(ProjectFileTest, ADamagedMotionRecordIsLeftOutAndTheProjectOpens) {
  ModelServices_SetMotionData(PanCrop_MotionDataService());
  ModelServices_SetTrackMotion(TrackMotion_ModelService());
  QZPROJECT* source = Project_Create(TRUE, 0);
  ASSERT_NE(source, nullptr);
  Decorate(source, 2, 2);
  QZTRACK* video = *QzList_Item<QZTRACK*>(source->tracks, 1);
  QZEVENT* event = *QzList_Item<QZEVENT*>(video->events, 0);
  ASSERT_EQ(PanCropData_Init(&event->video.panCrop, event, FALSE), S_OK);
  PanCropPositionKeyframe key;
  PanCropKeyframe_Init(&key, 360, 288, kSecond / 2);
  key.centreX = 100;
  ASSERT_EQ(PanCropData_StoreKeyframe(&event->video.panCrop, 0, key.header.time, &key, nullptr), S_OK);
  auto* motion = new TrackMotionData{};
  ASSERT_EQ(TrackMotion_Init(motion, video, 1.0, FALSE, FALSE), S_OK);
  motion->flags |= kTrackMotionPresent;
  video->video.blocks[0].motion = motion;
  const std::wstring path = Path(L"damagedmotion.tav");
  const HRESULT saved = Project_SaveToPath(source, path.c_str(), kProjectSaveNormal, nullptr, FALSE);
  Project_Destroy(source, TRUE, TRUE);
  ASSERT_EQ(saved, S_OK);
  std::vector<uint8_t> bytes = ReadAll(path);
  // The pan/crop list's size below its own type; the motion header longer than any.
  const char epcp[] = "EPCP";
  auto list = std::search(bytes.begin(), bytes.end(), epcp, epcp + 4);
  ASSERT_NE(list, bytes.end());
  const uint32_t tooSmall = 1;
  std::memcpy(&*(list - 4), &tooSmall, 4);
  const auto* guid = reinterpret_cast<const uint8_t*>(&kChunkTrackMotion);
  auto chunk = std::search(bytes.begin(), bytes.end(), guid, guid + 16);
  ASSERT_NE(chunk, bytes.end());
  const uint32_t tooLong = 40;
  std::memcpy(&*(chunk + 24), &tooLong, 4);
  WriteAll(path, bytes);
  boxes.clear();
  QZPROJECT* p = nullptr;
  int repaired = -1;
  const HRESULT hr = Project_OpenFromPath(path.c_str(), &p, TRUE, &repaired);
  ASSERT_TRUE(SUCCEEDED(hr)) << std::hex << hr;
  opened.push_back(p);
  EXPECT_EQ(repaired, 2);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find(path), std::wstring::npos);
  QZTRACK* openedVideo = *QzList_Item<QZTRACK*>(p->tracks, 1);
  EXPECT_EQ(openedVideo->video.blocks[0].motion, nullptr);
  EXPECT_EQ(openedVideo->events->count, 2);
  const QZEVENT* openedEvent = *QzList_Item<QZEVENT*>(openedVideo->events, 0);
  EXPECT_EQ(PanCropData_NeedsSaving(&openedEvent->video.panCrop), 0);
  EXPECT_EQ(Project_FindBrokenInvariant(p, InvariantChecks{}), "");
  ExpectStableSaves(p);
  ModelServices_SetTrackMotion(nullptr);
  ModelServices_SetMotionData(nullptr);
}

// Files holding one record no edit could make (written from a project damaged
// in memory): the file opens without that record, the user is told, and the
// project is sound; the undamaged file opens whole and quietly.
TEST_F(ProjectFileTest, RecordsThatCannotBeValidAreLeftOutAndTheUserTold) {
  auto firstTrack = [](QZPROJECT* p) { return *QzList_Item<QZTRACK*>(p->tracks, 0); };
  auto event = [&](QZPROJECT* p, int i) { return *QzList_Item<QZEVENT*>(firstTrack(p)->events, i); };
  struct Case {
    const char* name;
    std::function<void(QZPROJECT*)> damage;
    int leftOut;
    int events;  // left in the first track
  };
  const Case cases[] = {
      {"undamaged", [](QZPROJECT*) {}, 0, 3},
      {"an event before the start", [&](QZPROJECT* p) { event(p, 2)->start = -9200000000000000000ll; }, 1, 2},
      {"a take of length -1", [&](QZPROJECT* p) { Event_GetTake(event(p, 2), -1)->length = -1; }, 1, 2},
      {"fades longer than the event", [&](QZPROJECT* p) { event(p, 2)->fade.fadeIn = 3 * kSecond; }, 1, 2},
      {"an envelope point before the event",
       [&](QZPROJECT* p) {
         Envelope* envelope = EnvelopeList_At(&event(p, 1)->envelopes, 0);
         const_cast<tQZENVELOPE_PT*>(Envelope_Points(envelope))[1].time = -1200000000000000000ll;
       },
       1, 2},
      {"a group naming no event",
       [](QZPROJECT* p) { *QzList_Item<int64_t>(Project_GetEventGroup(p, 0)->members, 0) = 0x123456789ll; }, 2, 3},
      {"an event counting groups that do not hold it", [&](QZPROJECT* p) { event(p, 2)->groupCount = 1094795585; }, 1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QZPROJECT* source = Project_Create(TRUE, 0);
    ASSERT_NE(source, nullptr);
    Decorate(source, 2, 3);
    c.damage(source);
    const std::wstring path = Path(L"damaged.tav");
    const HRESULT saved = Project_SaveToPath(source, path.c_str(), kProjectSaveNormal, nullptr, FALSE);
    Project_Destroy(source, TRUE, TRUE);
    ASSERT_EQ(saved, S_OK);
    boxes.clear();
    QZPROJECT* p = nullptr;
    int leftOut = -1;
    const HRESULT hr = Project_OpenFromPath(path.c_str(), &p, TRUE, &leftOut);
    ASSERT_TRUE(SUCCEEDED(hr)) << std::hex << hr;
    opened.push_back(p);
    EXPECT_EQ(leftOut, c.leftOut);
    EXPECT_EQ(boxes.size(), c.leftOut ? 1u : 0u);
    if (!boxes.empty()) EXPECT_NE(boxes[0].find(path), std::wstring::npos);
    EXPECT_EQ(firstTrack(p)->events->count, c.events);
    EXPECT_EQ(Project_FindBrokenInvariant(p, InvariantChecks{}), "");
  }
}

// A track of a type this program makes no tracks of (a newer version's)
// is left out whole, with the group entries of its events; the rest of the
// project opens and the user is told, once, that something was not loaded.
TEST_F(ProjectFileTest, ATrackOfATypeWithoutRoomIsLeftOutAndTheUserTold) {
  Decorate(project, 3, 2);  // audio, video, audio; a group over the first two tracks' events
  const std::wstring path = Path(L"newer.tav");
  ASSERT_EQ(Project_SaveToPath(project, path.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  const std::vector<uint8_t> saved = ReadAll(path);
  // Where each track record's type lies: the chunk's GUID and size, then the record.
  std::vector<size_t> types;
  const auto* guid = reinterpret_cast<const uint8_t*>(&kChunkTrack);
  for (auto at = saved.begin(); (at = std::search(at, saved.end(), guid, guid + sizeof(GUID))) != saved.end(); ++at) {
    const size_t record = size_t(at - saved.begin()) + 24;
    uint32_t size = 0;
    int32_t type = 0;
    if (record + 16 > saved.size()) continue;
    std::memcpy(&size, &saved[record], 4);
    std::memcpy(&type, &saved[record + 12], 4);
    if (size == 56 && (type == QZTRACK_AUDIO || type == QZTRACK_VIDEO)) types.push_back(record + 12);
  }
  ASSERT_EQ(types.size(), 3u);
  struct Case {
    const char* name;
    size_t track;  // whose type changes
    int32_t type;
    std::vector<int> left;  // the types of the tracks that open
  };
  const Case cases[] = {
      {"unchanged", 0, QZTRACK_AUDIO, {QZTRACK_AUDIO, QZTRACK_VIDEO, QZTRACK_AUDIO}},
      {"a MIDI track between two", 1, QZTRACK_MIDI, {QZTRACK_AUDIO, QZTRACK_AUDIO}},
      {"an unknown type first", 0, 77, {QZTRACK_VIDEO, QZTRACK_AUDIO}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = saved;
    std::memcpy(&bytes[types[c.track]], &c.type, 4);
    const std::wstring changed = Path(L"changed.tav");
    WriteAll(changed, bytes);
    QzErrorHandler_DetailsInit();
    HRESULT hr = E_FAIL;
    QZPROJECT* p = Open(changed, &hr);
    ASSERT_TRUE(SUCCEEDED(hr)) << std::hex << hr;
    ASSERT_NE(p, nullptr);
    std::vector<int> left;
    for (int i = 0; i < p->tracks->count; ++i) left.push_back((*QzList_Item<QZTRACK*>(p->tracks, i))->type);
    EXPECT_EQ(left, c.left);
    const std::vector<QzErrorDetail> details = QzErrorHandler_DetailsTakeWithCodes();
    const auto told = std::count_if(details.begin(), details.end(),
                                    [](const QzErrorDetail& d) { return d.code == QZ_S_FEATURESNOTLOADED; });
    EXPECT_EQ(told, c.left.size() < 3 ? 1 : 0);
    EXPECT_EQ(Project_FindBrokenInvariant(p, InvariantChecks{}), "");
  }
}

TEST_F(ProjectFileTest, MissingMediaOpenWithTheirReport) {
  Decorate(project, 2, 2);
  const std::wstring path = Path(L"missing.tav");
  ASSERT_EQ(Project_SaveToPath(project, path.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  HRESULT hr = E_FAIL;
  QZPROJECT* loaded = Open(path, &hr);
  EXPECT_EQ(hr, QZ_S_MEDIAMISSING);  // C:\media\ holds none of them
  ASSERT_NE(loaded, nullptr);
  QZMEDIA* media = nullptr;
  ASSERT_EQ(loaded->mediaList.FindByPath(L"C:\\media\\voice.wav", &media), S_OK);
  EXPECT_TRUE(media->flags & QZMEDIA_F_OFFLINE);
}

// A mixer list of the oldest layout: the project opens with the default mixer
// and the user is told that its routing could not be taken over.
TEST_F(ProjectFileTest, TheOldestMixerLayoutOpensWithTheDefaultsAndTellsTheUser) {
  const std::wstring path = Path(L"oldmixer.tav");
  ASSERT_EQ(Project_SaveToPath(project, path.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  std::vector<uint8_t> bytes = ReadAll(path);
  uint64_t projectChunk = 0;
  std::memcpy(&projectChunk, bytes.data() + 56, 8);
  bytes.resize(40 + static_cast<size_t>(Riff64_Padded(static_cast<int64_t>(projectChunk))));
  std::vector<uint8_t> list(24 + 16 + 24 + 8, 0);
  std::memcpy(list.data(), &kRiff64ListGuid, 16);
  const uint64_t listSize = list.size();
  std::memcpy(list.data() + 16, &listSize, 8);
  std::memcpy(list.data() + 24, &kListMixer, 16);
  std::memcpy(list.data() + 40, &kChunkOldMixerProps, 16);
  const uint64_t chunkSize = 24 + 4;
  std::memcpy(list.data() + 56, &chunkSize, 8);
  bytes.insert(bytes.end(), list.begin(), list.end());
  const uint64_t total = bytes.size();
  std::memcpy(bytes.data() + 16, &total, 8);
  QzErrorHandler_DetailsInit();
  boxes.clear();
  EXPECT_TRUE(SUCCEEDED(ReadBytes(bytes)));
  ASSERT_FALSE(opened.empty());
  EXPECT_EQ(opened.back()->audioProps->pendingBusRecords, nullptr) << "the default mixer";
  EXPECT_TRUE(QzErrorHandler_DetailsCount() == 1 || boxes.size() == 1) << "the user is told";
}

// Media on disk open online: their streams and lengths are the file's as it is
// now, the settings the user gave them are the project's.
TEST_F(ProjectFileTest, MediaOnDiskOpenOnlineWithTheFilesLengthAndTheStoredSettings) {
  ScopedFileIOManager manager;
  const std::wstring wav = Path(L"voice.wav");
  WriteWav(wav, kWavRate);  // one second
  QZMEDIA* media = nullptr;
  ASSERT_EQ(Media_Create(wav.c_str(), nullptr, &media, &project->mediaList, 0), S_OK);
  ASSERT_EQ(project->mediaList.Add(media), S_OK);
  ASSERT_EQ(media->streamCount, 1);
  EXPECT_EQ(media->streams[0].length, kSecond);
  media->SetComment(L"room tone");
  media->SetTapeName(L"Reel 2");
  media->timeCodeStart = 90 * kSecond;
  QZTRACK* track = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_AUDIO, -1, L"Voice", FALSE)));
  QZEVENT* event = nullptr;
  ASSERT_EQ(Track_AddEvent(&event, project, track, 0, kSecond / 2), S_OK);
  QZTAKE pattern{};
  pattern.length = kSecond / 2;
  ASSERT_EQ(Event_AddTake(project, event, media, &pattern, TRUE, TRUE), S_OK);
  const std::wstring path = Path(L"ondisk.tav");
  ASSERT_EQ(Project_SaveToPath(project, path.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  const int32_t id = media->id;
  Project_Destroy(project, TRUE, TRUE);
  project = Project_Create(TRUE, 0);
  WriteWav(wav, 3 * kWavRate);  // the file grew since the save

  HRESULT hr = E_FAIL;
  QZPROJECT* loaded = Open(path, &hr);
  ASSERT_EQ(hr, S_OK) << "no media are missing";
  QZMEDIA* back = nullptr;
  ASSERT_EQ(loaded->mediaList.FindByPath(wav.c_str(), &back), S_OK);
  EXPECT_FALSE(back->flags & QZMEDIA_F_OFFLINE);
  EXPECT_EQ(back->id, id);
  ASSERT_EQ(back->streamCount, 1);
  EXPECT_EQ(back->streams[0].length, 3 * kSecond);
  EXPECT_EQ(back->streams[0].sampleRate, static_cast<int32_t>(kWavRate));
  EXPECT_STREQ(back->comment, L"room tone");
  EXPECT_STREQ(back->tapeName, L"Reel 2");
  EXPECT_EQ(back->timeCodeStart, 90 * kSecond);
  const QZTRACK* t = *QzList_Item<QZTRACK*>(loaded->tracks, 0);
  ASSERT_EQ(t->events->count, 1);
  const QZEVENT* e = *QzList_Item<QZEVENT*>(t->events, 0);
  EXPECT_EQ(Event_GetTake(e, 0)->media, back) << "the take finds its media by id";
}

// A stream that takes `budget` bytes and then reports a full disk.
class FullDiskStream : public IQzFileStream {
 public:
  FullDiskStream(HANDLE file, ULONG budget) : IQzFileStream(file), budget_(budget) {}
  HRESULT STDMETHODCALLTYPE Write(const void* data, ULONG size, ULONG* written) override {
    if (size > budget_) {
      if (written) *written = 0;
      return STG_E_MEDIUMFULL;
    }
    budget_ -= size;
    return IQzFileStream::Write(data, size, written);
  }

 private:
  ULONG budget_;
};

TEST_F(ProjectFileTest, FailedSavesKeepTheOldFileAndTellTheUser) {
  const std::wstring path = Path(L"keep.tav");
  ASSERT_EQ(Project_SaveToPath(project, path.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  const std::vector<uint8_t> old = ReadAll(path);
  Decorate(project, 2, 2);
  for (ULONG budget : {0ul, 100ul, 2000ul, 20000ul}) {
    boxes.clear();
    const HRESULT hr = Project_SaveToPathWith(
        project, path.c_str(), kProjectSaveNormal, nullptr, TRUE,
        [](HANDLE file, void* context) -> IQzFileStream* {
          return new FullDiskStream(file, *static_cast<ULONG*>(context));
        },
        &budget);
    if (budget >= 20000ul && SUCCEEDED(hr)) break;  // the whole project fitted
    EXPECT_EQ(hr, STG_E_MEDIUMFULL) << budget;
    EXPECT_EQ(ReadAll(path), old) << budget;
    EXPECT_EQ(FilesInDir(), 1u) << "the temporary file is gone";
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(path), std::wstring::npos);
  }
  // A read-only target.
  ASSERT_EQ(Project_SaveToPath(project, path.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  const std::vector<uint8_t> current = ReadAll(path);
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY);
  boxes.clear();
  EXPECT_EQ(Project_SaveToPath(project, path.c_str(), kProjectSaveNormal, nullptr, TRUE),
            HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
  EXPECT_EQ(ReadAll(path), current);
  EXPECT_EQ(boxes.size(), 1u);
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(Project_SaveToPath(project, nullptr, kProjectSaveNormal, nullptr, FALSE), E_INVALIDARG);
  EXPECT_EQ(Project_SaveToPath(project, path.c_str(), 3, nullptr, FALSE), E_INVALIDARG);
  EXPECT_EQ(ReadAll(path), current);
}

// Temporary files of killed saves beside the project go with the next save;
// one that a running save holds (open without sharing), and files of other
// names, stay.
TEST_F(ProjectFileTest, TheNextSaveRemovesTemporaryFilesOfKilledSaves) {
  const std::wstring path = Path(L"tidy.tav");
  for (const wchar_t* name : {L"tav1.tmp", L"tavBEEF.tmp", L"tav0c1a.tmp", L"TAV77.TMP"}) WriteAll(Path(name), {1, 2, 3});
  const wchar_t* const others[] = {L"tavern.tmp", L"tav12345.tmp", L"tav.tmp", L"tav12.tmp.bak", L"other.tmp", L"xtav1.tmp"};
  for (const wchar_t* name : others) WriteAll(Path(name), {4});
  HANDLE held = CreateFileW(Path(L"tavA11.tmp").c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  Decorate(project, 2, 2);
  ASSERT_EQ(Project_SaveToPath(project, path.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  std::vector<std::wstring> left;
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW((dir + L"*").c_str(), &found);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) left.push_back(found.cFileName);
  } while (FindNextFileW(find, &found));
  FindClose(find);
  std::sort(left.begin(), left.end(), [](const std::wstring& a, const std::wstring& b) { return _wcsicmp(a.c_str(), b.c_str()) < 0; });
  std::vector<std::wstring> expected(std::begin(others), std::end(others));
  expected.push_back(L"tavA11.tmp");
  expected.push_back(L"tidy.tav");
  std::sort(expected.begin(), expected.end(), [](const std::wstring& a, const std::wstring& b) { return _wcsicmp(a.c_str(), b.c_str()) < 0; });
  EXPECT_EQ(left, expected);
  // Once its save is over the held one is stale too.
  CloseHandle(held);
  ASSERT_EQ(Project_SaveToPath(project, path.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  EXPECT_EQ(GetFileAttributesW(Path(L"tavA11.tmp").c_str()), INVALID_FILE_ATTRIBUTES);
  HRESULT hr = E_FAIL;
  QZPROJECT* back = Open(path, &hr);
  ASSERT_TRUE(SUCCEEDED(hr));
  EXPECT_EQ(back->tracks->count, 2);
}

TEST_F(ProjectFileTest, CancelledJobsStopSaveAndOpen) {
  ProjectFileJob job{};
  job.cancelled = [](void*) -> BOOL { return TRUE; };
  const std::wstring path = Path(L"cancel.tav");
  EXPECT_EQ(Project_SaveToPath(project, path.c_str(), kProjectSaveNormal, &job, TRUE), QZ_E_CANCELLED);
  EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(boxes.empty()) << "a cancel is no error";
  ASSERT_EQ(Project_SaveToPath(project, path.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  IQzFileStream stream(file);
  QZPROJECT* fresh = Project_Create(TRUE, 0);
  EXPECT_EQ(Project_ReadFile(file, &stream, fresh, 0, &job, path.c_str(), nullptr, nullptr, FALSE), QZ_E_CANCELLED);
  EXPECT_FALSE(ProjectFile_IsCurrentFormat(file));
  CloseHandle(file);
  Project_Destroy(fresh, TRUE, TRUE);
}

}  // namespace
