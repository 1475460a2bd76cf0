// Project files used as media: a saved project opens as a reader with its
// video and audio streams, nesting is bounded, and damaged project files give
// results, never a crash.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kernel/fileio/qzfileiomgr.h"
#include "kernel/vocabulary/results.h"
#include "kernel/text/qzerrortext.h"
#include "media/medialist.h"
#include "media/mediarecord.h"
#include "media/readers/nestedproject.h"
#include "model/core/projectaccessors.h"
#include "model/core/projectlength.h"
#include "persistence/filestream.h"
#include "persistence/projectfile.h"
#include "persistence/tests/projectfixture.h"
#include "render/deferredrender.h"
#include "video/compositing/framescenebuilder.h"
#include "video/frames/renderservices.h"
#include "render/nestedprojectsource.h"
#include "render/prerenderedfiles.h"
#include "model/lifecycle/projectlifecycle.h"

namespace {

std::wstring TempPath(const wchar_t* name) {
  wchar_t dir[MAX_PATH];
  GetTempPathW(MAX_PATH, dir);
  wchar_t path[MAX_PATH];
  wsprintfW(path, L"%stavnest%lu_%s", dir, GetCurrentProcessId(), name);
  return path;
}

std::vector<uint8_t> ReadAll(const std::wstring& path) {
  std::vector<uint8_t> bytes;
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return bytes;
  LARGE_INTEGER size{};
  GetFileSizeEx(h, &size);
  bytes.resize(size_t(size.QuadPart));
  DWORD got = 0;
  if (!bytes.empty()) ReadFile(h, bytes.data(), DWORD(bytes.size()), &got, nullptr);
  CloseHandle(h);
  return bytes;
}

void WriteAll(const std::wstring& path, const std::vector<uint8_t>& bytes) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD put = 0;
  if (!bytes.empty()) WriteFile(h, bytes.data(), DWORD(bytes.size()), &put, nullptr);
  CloseHandle(h);
}

class NestedProjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The nested project's frames come from the video engine.
    FrameSceneBuilder_Install(true);
    ASSERT_EQ(VideoServices_Start(), S_OK);
    old_ = NestedProject_SetHost(NestedProject_RenderHost());
    path_ = TempPath(L"nested.tav");
    QZPROJECT* p = Project_Create(TRUE, 0);
    ASSERT_NE(p, nullptr);
    projectfixture::Decorate(p, 4, 3);
    Project_UpdateLength(p, TRUE, TRUE);
    length_ = Project_GetLength(p);
    HANDLE file = CreateFileW(path_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    {
      IQzFileStream stream(file);
      ASSERT_EQ(Project_WriteFile(file, &stream, p, kProjectSaveNormal, nullptr), S_OK);
    }
    CloseHandle(file);
    Project_Destroy(p, TRUE, TRUE);
  }
  void TearDown() override {
    VideoServices_Stop();
    FrameSceneBuilder_Install(false);
    QzErrorHandler_DetailsInit();  // no detail line stays for the next box
    DeferredRender_Take(nullptr);
    DeleteFileW((path_ + L".qzap0").c_str());
    DeleteFileW(path_.c_str());
    NestedProject_SetHost(old_);
  }
  INestedProjectHost* old_ = nullptr;
  std::wstring path_;
  int64_t length_ = 0;
};

}  // namespace

TEST_F(NestedProjectTest, ASavedProjectOffersItsVideoAndAudio) {
  ASSERT_GT(length_, 0);
  IQzReadFile* reader = nullptr;
  ASSERT_EQ(NestedProject_CreateReader(path_.c_str(), &reader, nullptr, nullptr, 1), S_OK);
  // The length is the project's as the file reads back (markers and regions count too).
  void* loaded = nullptr;
  NestedProjectFacts facts{};
  ASSERT_EQ(NestedProject_RenderHost()->Load(path_.c_str(), 1, FALSE, &loaded, &facts), S_OK);
  NestedProject_RenderHost()->Unload(loaded);
  EXPECT_GE(facts.length, length_);
  length_ = facts.length;
  int64_t length = 0;
  reader->GetLength(&length);
  EXPECT_EQ(length, length_);
  int32_t count = 0;
  ASSERT_EQ(reader->GetStreamCount(&count), S_OK);
  ASSERT_EQ(count, 2);
  int32_t type = 0, ordinal = 0, index = -1;
  ASSERT_EQ(reader->GetStreamType(0, &type, &ordinal), S_OK);
  EXPECT_EQ(type, QZSTREAM_VIDEO);
  ASSERT_EQ(reader->GetStreamType(1, &type, &ordinal), S_OK);
  EXPECT_EQ(type, QZSTREAM_AUDIO);
  EXPECT_EQ(reader->GetStreamType(2, &type, &ordinal), E_FAIL);
  ASSERT_EQ(reader->GetStreamIndex(0, QZSTREAM_AUDIO, &index), S_OK);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(reader->GetStreamIndex(1, QZSTREAM_AUDIO, &index), E_INVALIDARG);
  _QZFILESTREAMFORMATINFOv2 formats[2] = {};
  formats[0].size = formats[1].size = QZFILESTREAMFORMATINFO_SIZE;
  ASSERT_EQ(reader->GetStreamFormat(formats, 0, 2), S_OK);
  const double rate = formats[0].extension.video.frameRate;
  ASSERT_GT(rate, 0);
  EXPECT_EQ(formats[0].length, int64_t(double(length_) * 1e-7 * rate + 0.00001));
  EXPECT_GT(formats[0].format.header.biWidth, 0);
  ASSERT_GT(formats[1].format.wave.sampleRate, 0u);
  EXPECT_EQ(formats[1].length, int64_t(double(length_) * 1e-7 * formats[1].format.wave.sampleRate + 0.5));

  // Video frames come from the render stream; past the end S_FALSE.
  IQzReadStream* s = nullptr;
  ASSERT_EQ(reader->OpenStream(&s, QZSTREAM_ANY, 0, 0, nullptr), S_OK);
  IQzReadVideoStream* v = nullptr;
  ASSERT_EQ(s->QueryInterface(IID_IQzReadVideoStream, reinterpret_cast<void**>(&v)), S_OK);
  s->Release();
  std::vector<uint8_t> frame(formats[0].format.header.biSizeImage, 0xAB);
  _qzmemorytoken token{};
  QzMemoryToken_Init(&token, frame.data(), uint32_t(frame.size()));
  QzFrameRecord record{};
  int32_t written = 0;
  EXPECT_EQ(v->ReadFrame(0, nullptr, token, &record, &written), S_OK);
  EXPECT_EQ(written, int32_t(frame.size()));
  EXPECT_EQ(v->ReadFrame(formats[0].length, nullptr, token, &record, &written), S_FALSE);
  // Frames in a named format come from the video engine; a format it does
  // not make is refused.
  QzFrameRequest request{};
  request.flags = QZFRAMEREQUEST_USE_FORMAT;
  request.compression = BI_RGB;
  request.bitCount = 32;
  ASSERT_EQ(v->GetFrameInfo(3, &request, &record), S_OK);
  EXPECT_EQ(record.frame, 3);
  EXPECT_EQ(record.header.biBitCount, 32);
  EXPECT_EQ(record.stride, uint32_t(formats[0].format.header.biWidth) * 4);
  EXPECT_EQ(record.imageSize, record.stride * uint32_t(formats[0].format.header.biHeight));
  std::vector<uint8_t> wide(record.imageSize, 0xCD);
  QzMemoryToken_Init(&token, wide.data(), uint32_t(wide.size()));
  ASSERT_EQ(v->ReadFrame(3, &request, token, &record, &written), S_OK);
  EXPECT_EQ(written, int32_t(wide.size()));
  EXPECT_EQ(std::count(wide.begin(), wide.end(), 0), std::ptrdiff_t(wide.size()));  // the engine's black
  request.compression = 0x59565955;  // "UYVY"
  request.bitCount = 16;
  EXPECT_EQ(v->GetFrameInfo(3, &request, &record), E_FAIL);
  EXPECT_TRUE(FAILED(v->ReadFrame(3, &request, token, &record, &written)));
  // The stream's own format; a buffer too small is refused.
  std::fill(frame.begin(), frame.end(), 0xAB);
  QzMemoryToken_Init(&token, frame.data(), uint32_t(frame.size()));
  ASSERT_EQ(v->ReadFrame(1, nullptr, token, &record, &written), S_OK);
  EXPECT_EQ(std::count(frame.begin(), frame.end(), 0), std::ptrdiff_t(frame.size()));
  QzMemoryToken_Init(&token, frame.data(), uint32_t(frame.size() - 1));
  EXPECT_EQ(v->ReadFrame(1, nullptr, token, &record, &written), E_INVALIDARG);
  QzMemoryToken_Init(&token, frame.data(), uint32_t(frame.size()));
  // A request's scale and quality reach the render stream, which reports the scale it applies.
  EXPECT_EQ(v->GetFrameInfo(0, nullptr, &record), S_OK);
  EXPECT_EQ(record.scale, 1.0);
  QzFrameRequest sized{};
  sized.quality = 2;
  sized.scale = 0.5;
  ASSERT_EQ(v->GetFrameInfo(0, &sized, &record), S_OK);
  EXPECT_EQ(record.scale, 0.5);
  int32_t bytes = 0;
  ASSERT_EQ(v->GetFrameBufferSize(0, &sized, &bytes), S_OK);
  EXPECT_EQ(bytes, int32_t(frame.size())) << "the stand-in engine renders every frame whole";
  v->Release();

  // Audio plays from a proxy: none exists yet, so reads fail; the render is
  // asked for and waits for the program's idle step.
  ASSERT_EQ(reader->OpenStream(&s, QZSTREAM_ANY, 1, 0, nullptr), S_OK);
  IQzReadAudioStream* a = nullptr;
  ASSERT_EQ(s->QueryInterface(IID_IQzReadAudioStream, reinterpret_cast<void**>(&a)), S_OK);
  s->Release();
  int16_t samples[8];
  QzMemoryToken_Init(&token, samples, sizeof(samples));
  int32_t read = 0;
  EXPECT_TRUE(FAILED(a->ReadSamples(0, token, 2, &read)));
  EXPECT_EQ(a->ReadSamples(-1, token, 2, &read), static_cast<HRESULT>(0x800A0026));
  EXPECT_TRUE(DeferredRender_IsPending());
  a->Release();
  // The project's unload drops its waiting render.
  reader->Release();
  EXPECT_FALSE(DeferredRender_IsPending());
}

TEST_F(NestedProjectTest, NestingDepthAndProxyNames) {
  IQzReadFile* reader = nullptr;
  EXPECT_EQ(NestedProject_CreateReader(path_.c_str(), &reader, nullptr, nullptr, kNestedProjectDefaultMaxDepth),
            QZ_E_MEDIAOPEN);
  EXPECT_EQ(reader, nullptr);
  EXPECT_EQ(NestedProject_CreateReader((path_ + L".missing").c_str(), &reader, nullptr, nullptr, 0), QZ_E_MEDIAOPEN);
  wchar_t name[MAX_PATH];
  ASSERT_EQ(NestedProject_ProxyName(name, MAX_PATH, L"", L"C:\\p\\a.tav", 0), S_OK);
  EXPECT_STREQ(name, L"C:\\p\\a.tav.qzap0");
  ASSERT_EQ(NestedProject_ProxyName(name, MAX_PATH, L"D:\\tmp\\", L"a.tav", 2), S_OK);
  EXPECT_STREQ(name, L"D:\\tmp\\a.tav.2.qzap0");
}

// Truncated and mutated project files give a result; a reader that opens
// still answers every stream query.
TEST_F(NestedProjectTest, DamagedProjectsSeeded) {
  const std::vector<uint8_t> good = ReadAll(path_);
  ASSERT_FALSE(good.empty());
  const std::wstring damaged = TempPath(L"damaged.tav");
  for (uint32_t seed = 1; seed <= 80; ++seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes = good;
    if (seed % 3 == 0) bytes.resize(random() % bytes.size());
    for (int i = 0; i < 1 + int(seed % 5); ++i)
      if (!bytes.empty()) bytes[random() % bytes.size()] = uint8_t(random());
    WriteAll(damaged, bytes);
    IQzReadFile* reader = nullptr;
    const HRESULT hr = NestedProject_CreateReader(damaged.c_str(), &reader, nullptr, nullptr, 1);
    if (!reader) {
      EXPECT_TRUE(FAILED(hr)) << "seed " << seed;
      continue;
    }
    int32_t count = 0;
    reader->GetStreamCount(&count);
    for (int32_t i = 0; i < count; ++i) {
      _QZFILESTREAMFORMATINFOv2 f{};
      f.size = QZFILESTREAMFORMATINFO_SIZE;
      reader->GetStreamFormat(&f, i, 1);
      IQzReadStream* s = nullptr;
      if (SUCCEEDED(reader->OpenStream(&s, QZSTREAM_ANY, i, 0, nullptr))) s->Release();
    }
    reader->Release();
  }
  DeleteFileW(damaged.c_str());
}

// A project file that no file-format plug-in reads opens as media through the
// nested-project reader; a file that is neither stays offline with an error.
TEST_F(NestedProjectTest, AProjectFileOpensAsAMediaRecord) {
  IQzFileIOMgrForApp* manager = nullptr;
  ASSERT_EQ(QzFileIOMgr_Create(0, &manager), S_OK);
  IQzFileIOMgrForApp* previous = nullptr;
  if (FAILED(QzFileIOMgr_GetInstance(&previous))) previous = nullptr;
  QzFileIOMgr_SetInstance(manager);
  MediaList* list = MediaList_GetGlobal();
  QZMEDIA* media = nullptr;
  int added = 0;
  EXPECT_EQ(list->FindOrCreate(path_.c_str(), nullptr, &media, 0, &added, 0), S_OK);
  ASSERT_NE(media, nullptr);
  EXPECT_FALSE(media->flags & QZMEDIA_F_OFFLINE);
  EXPECT_NE(media->FindStream(kMediaStreamVideo), nullptr);
  EXPECT_NE(media->FindStream(kMediaStreamAudio), nullptr);
  // Not a project: no reader takes it.
  const std::wstring other = TempPath(L"neither.tav");
  WriteAll(other, std::vector<uint8_t>(300, 0x5A));
  QZMEDIA* neither = nullptr;
  EXPECT_TRUE(FAILED(list->FindOrCreate(other.c_str(), nullptr, &neither, 0, &added, 0)));
  list->Clear();
  DeleteFileW(other.c_str());
  QzFileIOMgr_SetInstance(previous);
  if (previous) previous->Release();
  manager->Shutdown();
  manager->Release();
}

namespace {

// The rest of a rewound stream, which is then released.
std::vector<uint8_t> ReadToEnd(IStream* stream) {
  std::vector<uint8_t> bytes;
  uint8_t chunk[256];
  ULONG got = 0;
  // A list stream answers a failure for a read past its end, with the bytes it had.
  do {
    got = 0;
    stream->Read(chunk, sizeof(chunk), &got);
    bytes.insert(bytes.end(), chunk, chunk + got);
  } while (got == sizeof(chunk));
  stream->Release();
  return bytes;
}

template <typename T>
T At(const std::vector<uint8_t>& bytes, size_t offset) {
  T value{};
  if (offset + sizeof(T) <= bytes.size()) std::memcpy(&value, bytes.data() + offset, sizeof(T));
  return value;
}

std::wstring TextAt(const std::vector<uint8_t>& bytes, size_t offset, uint32_t byteCount) {
  if (byteCount < 2 || offset + byteCount > bytes.size()) return L"<none>";
  return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data() + offset), byteCount / 2 - 1);
}

}  // namespace

// The nested project's metadata reader hands out its command markers (command
// and parameter apart), its keyframe markers with the video's frame rate and a
// project link that names the nested project's file; the link items it does
// not hold are absent.
TEST_F(NestedProjectTest, TheMetadataOffersCommandMarkersKeyframesAndTheProjectLink) {
  IQzReadFile* reader = nullptr;
  ASSERT_EQ(NestedProject_CreateReader(path_.c_str(), &reader, nullptr, nullptr, 1), S_OK);
  _QZFILESTREAMFORMATINFOv2 video{};
  video.size = QZFILESTREAMFORMATINFO_SIZE;
  ASSERT_EQ(reader->GetStreamFormat(&video, 0, 1), S_OK);
  IQzReadMeta* meta = nullptr;
  ASSERT_EQ(reader->GetMetadata(&meta), S_OK);
  IStream* stream = nullptr;
  ASSERT_EQ(meta->GetCommandStream(&stream), S_OK);
  const std::vector<uint8_t> commands = ReadToEnd(stream);
  ASSERT_GE(commands.size(), 12u + 28u);
  EXPECT_EQ(At<uint32_t>(commands, 0), 12u);
  EXPECT_EQ(At<uint32_t>(commands, 4), 100u);
  EXPECT_EQ(At<uint32_t>(commands, 8), 1u);
  EXPECT_EQ(At<uint32_t>(commands, 12), 28u);
  EXPECT_EQ(At<int64_t>(commands, 16), 2 * projectfixture::kSecond);
  EXPECT_EQ(At<int64_t>(commands, 24), 0);
  const uint32_t commandBytes = At<uint32_t>(commands, 32), parameterBytes = At<uint32_t>(commands, 36);
  EXPECT_EQ(TextAt(commands, 40, commandBytes), L"http");
  EXPECT_EQ(TextAt(commands, 40 + commandBytes, parameterBytes), L"//example.invalid/");
  EXPECT_EQ(commands.size(), 40u + commandBytes + parameterBytes);

  ASSERT_EQ(meta->GetKeyframeStream(&stream), S_OK);
  const std::vector<uint8_t> keyframes = ReadToEnd(stream);
  ASSERT_EQ(keyframes.size(), 12u + 20u);
  EXPECT_EQ(At<uint32_t>(keyframes, 8), 1u);
  EXPECT_EQ(At<uint32_t>(keyframes, 12), 20u);
  EXPECT_EQ(At<int64_t>(keyframes, 16), 3 * projectfixture::kSecond);
  EXPECT_EQ(At<double>(keyframes, 24), video.extension.video.frameRate);

  ASSERT_EQ(meta->GetMarkerStream(&stream), S_OK);
  // The marker with a comment is left out, the region stays.
  EXPECT_EQ(At<uint32_t>(ReadToEnd(stream), 8), 1u) << "the region";

  IQzReadProjectLinkMeta* link = nullptr;
  ASSERT_EQ(meta->QueryInterface(IID_IQzReadProjectLinkMeta, reinterpret_cast<void**>(&link)), S_OK);
  ASSERT_EQ(link->GetProjectPathStream(&stream), S_OK);
  const std::vector<uint8_t> path = ReadToEnd(stream);
  EXPECT_EQ(TextAt(path, 0, uint32_t(path.size())), path_);
  const struct {
    HRESULT (STDMETHODCALLTYPE IQzReadProjectLinkMeta::*get)(IStream**);
    const char* name;
  } absent[] = {{&IQzReadProjectLinkMeta::GetCommandLineStream, "command line"},
                {&IQzReadProjectLinkMeta::GetRendererGuidStream, "renderer"},
                {&IQzReadProjectLinkMeta::GetTemplateNameStream, "template name"},
                {&IQzReadProjectLinkMeta::GetTemplateDataStream, "template data"},
                {&IQzReadProjectLinkMeta::GetProjectDataStream, "project data"},
                {&IQzReadProjectLinkMeta::GetCreatorAppWindowClassNameStream, "window class"}};
  for (const auto& item : absent) {
    stream = reinterpret_cast<IStream*>(1);
    EXPECT_EQ((link->*item.get)(&stream), QZ_E_NOTFOUND) << item.name;
    EXPECT_EQ(stream, nullptr) << item.name;
  }
  IQzReadMeta* back = nullptr;
  ASSERT_EQ(link->QueryInterface(IID_IQzReadMeta, reinterpret_cast<void**>(&back)), S_OK);
  EXPECT_EQ(back, meta) << "one object, two faces";
  back->Release();
  link->Release();
  meta->Release();
  reader->Release();
}

// After a load every valid prerendered segment is one the file refers to, and
// no stale one is; a project without its lists is refused.
TEST(PrerenderedRevalidateTest, ValidSegmentsAreMarkedAsInTheFileAndStaleOnesAreNot) {
  QZPROJECT* project = Project_Create(TRUE, 1);
  ASSERT_NE(project, nullptr);
  ASSERT_TRUE(project->prerendered[0] && project->prerendered[1]);
  PrerenderedSegment* kept = nullptr;
  const PrerenderedSegmentDesc desc{70, nullptr, 1, 0, 1000, 1000, 0, L"C:\\r\\a.avi", L"a.avi", 0};
  ASSERT_EQ(PrerenderedVideo_AddSegment(project, &desc, &kept), S_OK);
  // A stale segment still carrying the mark of an earlier save.
  void* item = nullptr;
  ASSERT_EQ(QzList_AllocAndInsertItem(project->prerendered[1], -1, sizeof(PrerenderedSegment), &item), S_OK);
  auto* stale = static_cast<PrerenderedSegment*>(item);
  stale->flags = kPrerenderedInSavedFile;
  EXPECT_EQ(PrerenderedFiles_RevalidateOnLoad(project), S_OK);
  EXPECT_TRUE(kept->flags & kPrerenderedInSavedFile);
  EXPECT_FALSE(stale->flags & kPrerenderedInSavedFile);
  EXPECT_EQ(PrerenderedFiles_RevalidateOnLoad(nullptr), E_FAIL);
  Project_Destroy(project, TRUE, FALSE);
}

// The project's media files do not exist here: a full load names the first
// missing one among the details of the next error box; the quick first open
// of a nested project of the open document does not read its media at all.
TEST_F(NestedProjectTest, AFullLoadNamesAMissingSourceMediaAmongTheErrorDetails) {
  QzErrorHandler_DetailsInit();
  IQzReadFile* reader = nullptr;
  ASSERT_EQ(NestedProject_CreateReader(path_.c_str(), &reader, nullptr, nullptr, 0), S_OK);
  EXPECT_EQ(QzErrorHandler_DetailsCount(), 0) << "quick open";
  reader->Release();
  NestedProject_TakePendingReport();
  ASSERT_EQ(NestedProject_CreateReader(path_.c_str(), &reader, nullptr, nullptr, 1), S_OK);
  EXPECT_EQ(QzErrorHandler_DetailsCount(), 1) << "one line for the first missing media only";
  EXPECT_TRUE(NestedProject_TakePendingReport());
  EXPECT_FALSE(NestedProject_TakePendingReport());
  reader->Release();
}
