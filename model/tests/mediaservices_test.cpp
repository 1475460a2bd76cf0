#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "kernel/qzerrorhandler.h"
#include "kernel/qzresult.h"
#include "media/mediareader.h"
#include "media/metamediapath.h"
#include "model/media/mediaservices.h"
#include "framework/streampeek.h"

namespace {

// A reader with one video stream whose frames are flat grey unless `contrasty`
// says otherwise, recording the frames it drew; optionally generator or
// sequence state kept as one 32-bit value.
class FakeReader final : public IQzMediaReader,
                         public IQzVideoFrameSourceFactory,
                         public IQzVideoFrameSource,
                         public IQzGeneratorState,
                         public IQzSequenceState {
 public:
  int64_t frames = 1;
  std::function<bool(int64_t)> contrasty = [](int64_t) { return false; };
  int64_t failFrom = -1;  // drawing this frame or later fails
  std::vector<int64_t> drawn;
  bool generator = false, sequence = false, rescanChanges = false;
  uint32_t state = 0;
  int refreshes = 0;  // stream infos handed out
  std::vector<MediaStream> streams;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_IQzMediaReader)
      *out = static_cast<IQzMediaReader*>(this);
    else if (iid == IID_IQzVideoFrameSourceFactory)
      *out = static_cast<IQzVideoFrameSourceFactory*>(this);
    else if (iid == IID_IQzGeneratorState && generator)
      *out = static_cast<IQzGeneratorState*>(this);
    else if (iid == IID_IQzSequenceState && sequence)
      *out = static_cast<IQzSequenceState*>(this);
    else
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }  // lives on the test's stack
  HRESULT STDMETHODCALLTYPE GetStreamCount(int32_t* count) override {
    *count = static_cast<int32_t>(streams.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetStreamInfo(int32_t i, MediaStream* info) override {
    ++refreshes;
    *info = streams[i];
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OpenFrameSource(int32_t, IQzVideoFrameSource** source) override {
    *source = this;
    AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetFrameCount(int64_t* count) override {
    *count = frames;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DrawFrame(int64_t frame, QZDIB* image, DWORD) override {
    if (failFrom >= 0 && frame >= failFrom) return E_FAIL;
    drawn.push_back(frame);
    const int w = QzDib_Width(image), h = QzDib_Height(image);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        BYTE* p = QzDib_Pixel(image, x, y);
        BYTE v = contrasty(frame) ? (x < w / 2 ? 0 : 255) : static_cast<BYTE>(100 + frame % 50);
        p[0] = p[1] = p[2] = v;
        p[3] = 255;
      }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SaveState(IStream* stream, const wchar_t*, BOOL) override {
    return stream->Write(&state, sizeof(state), nullptr);
  }
  HRESULT STDMETHODCALLTYPE LoadState(IStream* stream, const wchar_t*) override {
    return stream->Read(&state, sizeof(state), nullptr);
  }
  HRESULT STDMETHODCALLTYPE Rescan(DWORD flags) override {
    lastRescanFlags = flags;
    return rescanChanges ? S_OK : S_FALSE;
  }
  DWORD lastRescanFlags = 0;
  ULONG refs = 1;
};

class MediaServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    media = Media_Create(L"C:\\clips\\a.avi");
    ASSERT_NE(media, nullptr);
    media->AddStream(3, 40000000);
  }
  void TearDown() override {
    QzDib_Destroy(image);
    Media_Destroy(media);
    EXPECT_EQ(reader.refs, 1u);  // every reference handed out came back, the media's too
  }
  void Attach() {
    Media_SetReader(media, static_cast<IQzMediaReader*>(&reader));  // the media holds one reference
  }
  IStream* NewStream() {
    IStream* stream = nullptr;
    EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    return stream;
  }

  FakeReader reader;
  QZMEDIA* media = nullptr;
  QZDIB* image = nullptr;
};

TEST_F(MediaServicesTest, PosterFrameStepsThroughTheMediumByItsLength) {
  Attach();
  struct Row {
    int64_t frames;
    std::vector<int64_t> tried;  // then the best (first, all flat alike) is drawn again
  } const rows[] = {
      {1, {0}},
      {15, {0, 1, 2, 3, 4, 5, 6, 7, 0}},
      {100, {0, 10, 20, 30, 40, 50, 60, 70, 0}},
      {25, {0, 10, 20, 24, 0}},  // never beyond the last frame, which ends the search
  };
  for (const Row& row : rows) {
    reader.frames = row.frames;
    reader.drawn.clear();
    // Flat frames all spread 0; the first stays the best.
    EXPECT_EQ(Media_RenderPosterFrame(media, &image, 0, 0, 0, nullptr), S_OK);
    EXPECT_EQ(reader.drawn, row.tried) << row.frames;
  }
  EXPECT_EQ(QzDib_Width(image), 30);
  EXPECT_EQ(QzDib_Height(image), 30);
}

TEST_F(MediaServicesTest, PosterFrameTakesTheFirstFrameWithSpreadAndHandsOutItsStatistics) {
  Attach();
  reader.frames = 100;
  reader.contrasty = [](int64_t frame) { return frame == 30; };
  QZDIBSTATS stats{};
  ASSERT_EQ(Media_RenderPosterFrame(media, &image, 16, 8, 0, &stats), S_OK);
  EXPECT_EQ(reader.drawn, (std::vector<int64_t>{0, 10, 20, 30}));
  EXPECT_DOUBLE_EQ(stats.minimum[0], 0.0);
  EXPECT_DOUBLE_EQ(stats.maximum[0], 1.0);
  EXPECT_EQ(QzDib_Width(image), 16);
}

TEST_F(MediaServicesTest, StoredPosterFrameIsRenderedOnceAndClampedToTheLastFrame) {
  Attach();
  reader.frames = 50;
  media->posterFrame = 12;
  ASSERT_EQ(Media_RenderPosterFrame(media, &image, 8, 8, 0, nullptr), S_OK);
  media->posterFrame = 900;
  ASSERT_EQ(Media_RenderPosterFrame(media, &image, 8, 8, 0, nullptr), S_OK);
  EXPECT_EQ(reader.drawn, (std::vector<int64_t>{12, 49}));
}

TEST_F(MediaServicesTest, GeneratedMediaStepQuadratically) {
  Attach();
  lstrcpyW(media->path, L"META:\\Video Generator\\{B95592D6-8A2E-11d2-95F4-00C04F8EDC2D} (1)");
  media->flags |= QZMEDIA_F_GENERATED;
  reader.frames = 300;
  ASSERT_EQ(Media_RenderPosterFrame(media, &image, 8, 8, 0, nullptr), S_OK);
  // try^2 / 49 * 0.3 * 300 for try = 1 .. 7: 1, 7, 16, 29, 45, 66, 90
  EXPECT_EQ(reader.drawn, (std::vector<int64_t>{0, 1, 7, 16, 29, 45, 66, 90, 0}));
}

TEST_F(MediaServicesTest, PosterFrameFailuresLeaveNoImageBehind) {
  EXPECT_EQ(Media_RenderPosterFrame(media, &image, 8, 8, 0, nullptr), E_FAIL);  // no reader
  Attach();
  reader.frames = 10;
  reader.failFrom = 0;
  EXPECT_EQ(Media_RenderPosterFrame(media, &image, 8, 8, 0, nullptr), E_FAIL);
  EXPECT_EQ(image, nullptr);
  // A failure after some frames: the best of those is shown.
  reader.failFrom = 3;
  EXPECT_EQ(Media_RenderPosterFrame(media, &image, 8, 8, 0, nullptr), S_OK);
  EXPECT_EQ(reader.drawn, (std::vector<int64_t>{0, 1, 2, 0}));
  EXPECT_EQ(Media_RenderPosterFrame(nullptr, &image, 8, 8, 0, nullptr), E_POINTER);
  EXPECT_EQ(Media_RenderPosterFrame(media, nullptr, 8, 8, 0, nullptr), E_POINTER);
  EXPECT_EQ(Media_RenderPosterFrame(media, &image, -1, 8, 0, nullptr), E_INVALIDARG);
  QZMEDIA* audioOnly = Media_Create(L"C:\\a.wav");
  audioOnly->AddStream(2, 1000);
  QZDIB* none = nullptr;
  EXPECT_EQ(Media_RenderPosterFrame(audioOnly, &none, 8, 8, 0, nullptr), E_FAIL);
  EXPECT_EQ(none, nullptr);
  Media_Destroy(audioOnly);
}

TEST_F(MediaServicesTest, ReaderStateTravelsForGeneratorsAndSequencesOnly) {
  Attach();
  IStream* stream = NewStream();
  EXPECT_EQ(Media_PersistReaderState(media, stream, L"p", TRUE), S_FALSE);  // a file: nothing to keep

  lstrcpyW(media->path, L"META:\\Image Sequence\\{C:\\img\\f0001.png} (1)[240][0]");
  reader.sequence = true;
  reader.state = 77;
  reader.streams = {MediaStream{}};
  reader.streams[0].type = 3;
  reader.streams[0].length = 99;
  ASSERT_EQ(Media_PersistReaderState(media, stream, L"p", TRUE), S_OK);
  reader.state = 0;
  Stream_SeekTo(stream, 0);
  ASSERT_EQ(Media_LoadReaderState(media, stream, L"p"), S_OK);
  EXPECT_EQ(reader.state, 77u);
  EXPECT_EQ(reader.lastRescanFlags, QZSEQUENCE_RESCAN_FILES);
  EXPECT_EQ(reader.refreshes, 1);  // no change reported: refreshed from the reader
  EXPECT_EQ(media->streams[0].length, 99);
  reader.rescanChanges = true;
  Stream_SeekTo(stream, 0);
  ASSERT_EQ(Media_LoadReaderState(media, stream, L"p"), S_OK);
  EXPECT_EQ(reader.refreshes, 1);

  lstrcpyW(media->path, L"META:\\Video Generator\\{X} (2)");
  EXPECT_EQ(Media_PersistReaderState(media, stream, L"p", FALSE), E_NOINTERFACE);  // no generator state
  reader.generator = true;
  Stream_SeekTo(stream, 0);
  ASSERT_EQ(Media_LoadReaderState(media, stream, L"p"), S_OK);
  EXPECT_EQ(reader.refreshes, 2);  // a generator is refreshed at once

  lstrcpyW(media->path, L"META:\\SubClip\\{C:\\a.avi} (3)[0][5][0][0:0:0:0:0:0:0]");
  EXPECT_EQ(Media_PersistReaderState(media, stream, L"p", TRUE), S_OK);
  lstrcpyW(media->path, L"META:\\Nothing\\x");
  EXPECT_EQ(Media_LoadReaderState(media, stream, L"p"), E_INVALIDARG);
  EXPECT_EQ(Media_LoadReaderState(nullptr, stream, L"p"), E_POINTER);
  stream->Release();
}

struct StoredForm {
  uint32_t size;
  int32_t type, index;
  uint32_t userSet, flagBit4, zero0;
  int32_t video[6];
  double zeroDouble, frameRate;
  int32_t videoMore[3];
  uint32_t zero1;
};

IStream* StreamOf(const StoredForm& form, ULONG bytes) {
  IStream* stream = nullptr;
  CreateStreamOnHGlobal(nullptr, TRUE, &stream);
  stream->Write(&form, bytes, nullptr);
  Stream_SeekTo(stream, 0);
  return stream;
}

TEST_F(MediaServicesTest, StreamRecordsOfEveryFormApplyToOfflineMedia) {
  media->flags |= QZMEDIA_F_OFFLINE;
  struct Row {
    uint32_t size;
    ULONG bytes;
    HRESULT result;
  } const rows[] = {
      {80, 80, S_OK}, {72, 72, S_OK}, {64, 64, S_OK}, {56, 56, S_OK}, {80, 70, QZ_E_SHORTRECORD},
      {64, 60, QZ_E_SHORTRECORD}, {48, 48, QZ_E_UNKNOWNSIZE}, {100, 100, QZ_E_UNKNOWNSIZE},
  };
  for (const Row& row : rows) {
    StoredForm form{row.size, 3, 2, 1, 0, 0, {1920, 1080, 32, 1, 0, 3}, 0.0, 25.0, {1, 0, 0}, 0};
    IStream* stream = StreamOf(form, row.bytes);
    EXPECT_EQ(Media_LoadStreamRecord(stream, media, nullptr, FALSE, FALSE), row.result) << row.size;
    stream->Release();
  }
  // Placeholders up to video stream 2; the user flag and the format are taken.
  ASSERT_EQ(media->CountStreamsOfType(3), 3);
  const MediaStream* third = media->GetStreamOfType(3, 2);
  EXPECT_EQ(third->width, 1920);
  EXPECT_EQ(third->stereoLayout, 3);
  EXPECT_TRUE(third->flags & 0x80);
  EXPECT_TRUE(media->flags & QZMEDIA_F_CHANGED);

  // A damaged index or type is refused before anything is added.
  StoredForm wild{80, 3, 1000000, 0, 0, 0, {}, 0.0, 0.0, {}, 0};
  IStream* stream = StreamOf(wild, 80);
  EXPECT_EQ(Media_LoadStreamRecord(stream, media, nullptr, FALSE, FALSE), QZ_E_MALFORMED);
  stream->Release();
  EXPECT_EQ(media->CountStreamsOfType(3), 3);
}

TEST_F(MediaServicesTest, OnlineStreamRecordsRespectTheUserAndReportMissingStreams) {
  MediaStream* video = media->GetStreamOfType(3, 0);
  video->width = 720;
  video->flags = 0x80;  // the user set its properties
  StoredForm user{80, 3, 0, 1, 0, 0, {640, 480, 32, 0, 0, 0}, 0.0, 30.0, {1, 0, 0}, 0};
  IStream* stream = StreamOf(user, 80);
  EXPECT_EQ(Media_LoadStreamRecord(stream, media, nullptr, FALSE, TRUE), S_OK);
  stream->Release();
  EXPECT_EQ(video->width, 720);  // a user-set record without apply keeps the stream's format
  EXPECT_DOUBLE_EQ(video->frameRate, 30.0);
  stream = StreamOf(user, 80);
  EXPECT_EQ(Media_LoadStreamRecord(stream, media, nullptr, TRUE, FALSE), S_OK);
  stream->Release();
  EXPECT_EQ(video->width, 640);

  // No second video stream: the media is refreshed and the loss reported.
  Attach();
  reader.streams = {MediaStream{}};
  reader.streams[0].type = 3;
  reader.streams[0].height = 576;
  QzErrorHandler_DetailsInit();
  StoredForm missing{80, 3, 1, 0, 0, 0, {}, 0.0, 0.0, {}, 0};
  stream = StreamOf(missing, 80);
  EXPECT_EQ(Media_LoadStreamRecord(stream, media, nullptr, FALSE, FALSE), QZ_S_STREAMPROPSDROPPED);
  stream->Release();
  EXPECT_EQ(QzErrorHandler_DetailsCount(), 1);
  // A camera pair (HD video and stereo audio) accepts it silently.
  reader.streams.resize(2);
  reader.streams[0].height = 1080;
  reader.streams[1].type = 2;
  reader.streams[1].channels = 2;
  stream = StreamOf(missing, 80);
  EXPECT_EQ(Media_LoadStreamRecord(stream, media, nullptr, FALSE, FALSE), S_OK);
  stream->Release();
  EXPECT_EQ(QzErrorHandler_DetailsCount(), 1);
  QzErrorHandler_DetailsInit();
  EXPECT_EQ(Media_LoadStreamRecord(nullptr, media, nullptr, FALSE, FALSE), E_POINTER);
}

TEST_F(MediaServicesTest, StoredTextIsCutSkippedAndTerminated) {
  std::vector<wchar_t> stored(300, L'x');
  stored[299] = 0;
  IStream* stream = NewStream();
  stream->Write(stored.data(), 600, nullptr);
  const uint32_t after = 0xABCD1234;
  stream->Write(&after, sizeof(after), nullptr);
  Stream_SeekTo(stream, 0);
  wchar_t buffer[260];
  ASSERT_EQ(Stream_ReadText(stream, buffer, 260, 600), S_OK);
  EXPECT_EQ(buffer[258], L'x');
  EXPECT_EQ(buffer[259], 0);
  EXPECT_EQ(Stream_Tell(stream), 600);  // the rest was skipped
  uint32_t next = 0;
  stream->Read(&next, sizeof(next), nullptr);
  EXPECT_EQ(next, after);

  // A text that fits is read whole; a short stream is a short record.
  Stream_SeekTo(stream, 0);
  wchar_t big[400];
  ASSERT_EQ(Stream_ReadText(stream, big, 400, 20), S_OK);
  EXPECT_EQ(lstrlenW(big), 10);
  Stream_SeekTo(stream, 590);
  EXPECT_EQ(Stream_ReadText(stream, big, 400, 600), QZ_E_SHORTRECORD);
  EXPECT_EQ(Stream_ReadText(stream, big, 0, 4), E_INVALIDARG);
  EXPECT_EQ(Stream_ReadText(stream, nullptr, 4, 4), E_POINTER);
  stream->Release();
}

}  // namespace

namespace {

TEST(MetaMediaPath, KindNameAndNumberOfPseudoPaths) {
  struct Row {
    const wchar_t* path;
    HRESULT result;
    int32_t kind;
    const wchar_t* name;
    int64_t number;
  } const rows[] = {
      {L"META:\\SubClip\\{META:\\SubClip\\{C:\\a.avi} (1)[0][5][0][x]} (3)[0][5][0][x]", S_OK, kMetaMediaSubClip,
       L"META:\\SubClip\\{C:\\a.avi} (1)[0][5][0][x]", 3},
      {L"META:\\Image Sequence\\{C:\\img\\f0001.png} (1)[240][0]", S_OK, kMetaMediaImageSequence,
       L"C:\\img\\f0001.png", 1},
      {L"META:\\Video\\{B95592D6} (12)", S_OK, kMetaMediaGenerator, L"{B95592D6}", 12},  // leading part of a word
      {L"meta:\\SubClip\\{C:\\a.avi} (3)", E_INVALIDARG, 0, L"", 0},
      {L"META:\\SubClip", E_INVALIDARG, 0, L"", 0},
      {L"META:\\Other\\{x} (1)", E_INVALIDARG, 0, L"", 0},
      {L"META:\\SubClip\\{C:\\unterminated", S_OK, kMetaMediaSubClip, L"C:\\unterminated", 0},
  };
  for (const Row& row : rows) {
    MetaMediaDescriptor d;
    EXPECT_EQ(MetaMediaPath_Parse(row.path, &d), row.result);
    EXPECT_EQ(d.kind, row.kind);
    EXPECT_STREQ(d.name, row.name);
    EXPECT_EQ(d.number, row.number);
  }
  EXPECT_FALSE(IsMetaMediaPath(L"META:"));
  EXPECT_FALSE(IsMetaMediaPath(nullptr));
  MetaMediaDescriptor d;
  EXPECT_EQ(MetaMediaPath_Parse(nullptr, &d), E_POINTER);
}

}  // namespace
