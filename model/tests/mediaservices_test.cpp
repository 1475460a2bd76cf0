/*
 * Exercises the services around a medium's reader: drawing a poster frame, saving and restoring
 * reader state, applying stored stream records, reading stored text and parsing pseudo paths. The
 * fake reader is a member of the fixture, so a test steers it through plain fields and reads back
 * which frames were drawn and how often the streams were listed. Once attached, the medium holds a
 * counted reference to it, and tear-down checks that the counts are back at one. The text and path
 * tests work without a reader.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "kernel/vocabulary/results.h"
#include "kernel/text/qzerrortext.h"
#include "kernel/fileio/qzreadinterfaces.h"
#include "media/mediaopen.h"
#include "media/readers/metamediapath.h"
#include "model/media/mediaservices.h"
#include "framework/streampeek.h"

namespace {

// An audio stream that only answers what opening it asks.
class FakeAudio final : public IQzReadAudioStream {
 public:
  // The out pointer is cleared first, so a refused interface leaves null behind. A granted one is
  // counted, as COM requires of the object that hands it out.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IQzReadStream && iid != IID_IQzReadAudioStream) return E_NOINTERFACE;
    *out = static_cast<IQzReadAudioStream*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  // Reaching 0 deletes nothing, because the object is a member of FakeReader and dies with it.
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  HRESULT STDMETHODCALLTYPE GetFileClass(IQzReadFileClass**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetFile(IQzReadFile**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetStreamFlags(int32_t* flags) override {
    *flags = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetStreamId(int32_t*, int32_t*, int32_t*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetLength(int64_t* length) override {
    *length = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetStart(int64_t* start) override {
    *start = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ReservedC(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReservedD() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetSampleCount(int64_t* samples) override {
    *samples = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetBlockAlign(int32_t*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetFormat(_QZFILESTREAMFORMATINFOv2*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetNativeFormat(_QZFILESTREAMFORMATINFOv2*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetFormat(_QZFILESTREAMFORMATINFOv2*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReadSamples(int64_t, _qzmemorytoken, int32_t, int32_t*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetDirectReadInfo(int64_t*, int64_t*, HANDLE*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReleaseDirectRead(HANDLE) override { return S_OK; }
  // Starts at 1 for the owner, so a balanced test ends at 1 again.
  ULONG refs = 1;
};

// A file reader with video streams whose frames are flat grey unless
// `contrasty` says otherwise, recording the frames it drew; optionally
// generator or sequence state kept as one 32-bit value.
class FakeReader final : public IQzReadFile,
                         public IQzReadVideoStream,
                         public IQzGeneratorPersist,
                         public IQzImageSequencePersist {
 public:
  static constexpr int kSide = 8;  // frames are kSide x kSide, 32-bit, bottom-up
  int64_t frames = 1;
  // Decides per frame whether ReadFrame paints half black and half white instead of flat grey,
  // which is what the poster search looks for.
  std::function<bool(int64_t)> contrasty = [](int64_t) { return false; };
  int64_t failFrom = -1;  // drawing this frame or later fails
  // Filled in drawing order, repeats included, so a test can see both the search and the final
  // redraw. Frames that fail through failFrom are not entered.
  std::vector<int64_t> drawn;
  // These switch the two state interfaces on in QueryInterface. While one is false, asking for it
  // gives E_NOINTERFACE.
  bool generator = false, sequence = false;
  uint32_t state = 0;
  int refreshes = 0;  // times the streams were listed
  struct Stream {
    int32_t kind;    // QZSTREAM_*
    int64_t length;  // 100-ns units
    int height;
    int channels;
  };
  // What the reader reports now, which may differ from what the medium has recorded. Tests replace
  // this list to make a refresh find other streams.
  std::vector<Stream> streams{{QZSTREAM_VIDEO, 40000000, kSide, 0}};
  int64_t currentLength = 0;
  bool failListing = false;
  FakeAudio audio;

  // The casts matter: with several COM bases each interface has its own address inside the object,
  // so the exact base must be chosen. IUnknown is answered through IQzReadFile every time, which
  // keeps the identity pointer the same.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_IQzReadFile)
      *out = static_cast<IQzReadFile*>(this);
    else if (iid == IID_IQzReadStream || iid == IID_IQzReadVideoStream)
      *out = static_cast<IQzReadVideoStream*>(this);
    else if (iid == IID_IQzGeneratorPersist && generator)
      *out = static_cast<IQzGeneratorPersist*>(this);
    else if (iid == IID_IQzImageSequencePersist && sequence)
      *out = static_cast<IQzImageSequencePersist*>(this);
    else
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }  // lives on the test's stack

  // IQzReadFile
  HRESULT STDMETHODCALLTYPE GetFileClass(IQzReadFileClass**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetFileText(wchar_t*, int32_t, int32_t) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetStreamText(wchar_t*, int32_t, int32_t, int32_t) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetFileInfo(void*, int32_t, int32_t) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetStreamInfo(void*, int32_t, int32_t, int32_t) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReservedA(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Close() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE IsOpen() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Open(DWORD, DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetPath(const wchar_t*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetPath(wchar_t*, int32_t) override { return E_NOTIMPL; }
  // Reports the length of the video stream opened last, and 0 before one has been opened.
  HRESULT STDMETHODCALLTYPE GetLength(int64_t* length) override {
    *length = currentLength;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetStreamCount(int32_t* count) override {
    // Counted before the failure check, so a listing that fails is counted as well.
    ++refreshes;
    if (failListing) return E_FAIL;
    *count = static_cast<int32_t>(streams.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetStreamTypeMask(int32_t*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetStreamFormat(_QZFILESTREAMFORMATINFOv2* record, int32_t first, int32_t count) override {
    // Formats are given out one stream at a time; a request for several is refused.
    if (first < 0 || count != 1 || first >= int32_t(streams.size())) return E_INVALIDARG;
    const Stream& s = streams[first];
    std::memset(record, 0, sizeof(*record));
    record->size = QZFILESTREAMFORMATINFO_SIZE;
    record->type = s.kind;
    if (s.kind == QZSTREAM_AUDIO) {
      record->format.wave.Init(QZSAMPLE_PCM16, 48000, static_cast<uint16_t>(s.channels));
    } else {
      record->format.header.biSize = sizeof(BITMAPINFOHEADER);
      record->format.header.biWidth = kSide;
      // The height comes from the stream entry and the width does not, so tests that set 576 or
      // 1080 change the reported height alone. Frames are still drawn at 8 x 8.
      record->format.header.biHeight = s.height;
      record->format.header.biBitCount = 32;
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetStreamType(int32_t stream, int32_t* type, int32_t* ordinal) override {
    if (stream < 0 || stream >= int32_t(streams.size())) return E_INVALIDARG;
    *type = streams[stream].kind;
    *ordinal = 0;
    // The ordinal is the number of earlier streams of the same type. With video, audio, video the
    // third stream gets ordinal 1.
    for (int32_t i = 0; i < stream; ++i) *ordinal += streams[i].kind == *type;
    return S_OK;
  }
  // The inverse of GetStreamType. The count in seen rises just on streams of the wanted type,
  // because && skips the increment for the others.
  HRESULT STDMETHODCALLTYPE GetStreamIndex(int32_t ordinal, int32_t type, int32_t* stream) override {
    for (int32_t i = 0, seen = 0; i < int32_t(streams.size()); ++i)
      if (streams[i].kind == type && seen++ == ordinal) {
        *stream = i;
        return S_OK;
      }
    return E_INVALIDARG;
  }
  // The index counts through all streams regardless of type, and the requested type is ignored.
  // Opening audio leaves currentLength as it was.
  HRESULT STDMETHODCALLTYPE OpenStream(IQzReadStream** stream, int32_t, int32_t index, DWORD,
                                       const _QZFILESTREAMFORMATINFOv2*) override {
    if (index < 0 || index >= int32_t(streams.size())) return E_INVALIDARG;
    if (streams[index].kind == QZSTREAM_AUDIO) {
      *stream = &audio;
      audio.AddRef();
      return S_OK;
    }
    currentLength = streams[index].length;
    *stream = static_cast<IQzReadVideoStream*>(this);
    AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE NegotiateStreamFormat(int32_t, DWORD, _QZFILESTREAMFORMATINFOv2*) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetMetadata(IQzReadMeta**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReservedB(DWORD*, DWORD, DWORD) override { return E_NOTIMPL; }

  // IQzReadVideoStream
  HRESULT STDMETHODCALLTYPE GetFile(IQzReadFile**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetStreamFlags(int32_t*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetStreamId(int32_t*, int32_t*, int32_t*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetStart(int64_t* start) override {
    *start = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ReservedC(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReservedD() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetFrameCount(int64_t* count) override {
    *count = frames;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetFormat(_QZFILESTREAMFORMATINFOv2*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetNativeFormat(_QZFILESTREAMFORMATINFOv2*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetFormat(_QZFILESTREAMFORMATINFOv2*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetFrameBufferSize(int64_t, const QzFrameRequest*, int32_t*) override { return E_NOTIMPL; }
  // Answers with the same layout for any frame number: 8 * 4 = 32 bytes per row and 8 * 32 = 256
  // bytes per image. ReadFrame insists on a buffer of at least that size.
  HRESULT STDMETHODCALLTYPE GetFrameInfo(int64_t frame, const QzFrameRequest*, QzFrameRecord* record) override {
    std::memset(record, 0, sizeof(*record));
    record->frame = frame;
    record->header.biSize = sizeof(BITMAPINFOHEADER);
    record->header.biWidth = kSide;
    record->header.biHeight = kSide;
    record->header.biBitCount = 32;
    record->stride = kSide * 4;
    record->imageSize = kSide * kSide * 4;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ReadFrame(int64_t frame, const QzFrameRequest*, _qzmemorytoken buffer, QzFrameRecord*,
                                      int32_t*) override {
    // Checked before the frame is recorded, so drawn lists successful attempts and not the one
    // that ended the search.
    if (failFrom >= 0 && frame >= failFrom) return E_FAIL;
    drawn.push_back(frame);
    CMappingOfQzMemoryToken mapping(buffer, QZTOKEN_ACCESS_WRITE);
    BYTE* p = static_cast<BYTE*>(mapping.Pointer());
    if (!p || mapping.DataSize() < kSide * kSide * 4) return E_INVALIDARG;
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x, p += 4) {
        // The split frame has bytes 0 and 255, the widest spread there is. Flat frames take a grey
        // from 100 to 149 that depends on the frame number, but within one frame the spread is 0.
        const BYTE v = contrasty(frame) ? (x < kSide / 2 ? 0 : 255) : static_cast<BYTE>(100 + frame % 50);
        p[0] = p[1] = p[2] = v;
        p[3] = 255;
      }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ReservedE(DWORD, DWORD, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReservedF(DWORD, DWORD, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetPlaybackRate(double) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetPlaybackRate(double*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetFrameRate(double* rate) override {
    *rate = 0;  // the length stays as the stream gives it
    return S_OK;
  }

  // IQzGeneratorPersist and IQzImageSequencePersist
  HRESULT STDMETHODCALLTYPE Load(IStream* stream) override { return stream->Read(&state, sizeof(state), nullptr); }
  HRESULT STDMETHODCALLTYPE Save(IStream* stream, BOOL) override { return Save(stream); }
  HRESULT STDMETHODCALLTYPE Save(IStream* stream) override { return stream->Write(&state, sizeof(state), nullptr); }
  HRESULT STDMETHODCALLTYPE GetNumber(int64_t* number) override {
    *number = 1;
    return S_OK;
  }
  // The fixture's own reference. Release does not delete, so the count can still be read after the
  // medium is gone.
  ULONG refs = 1;
};

class MediaServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    media = Media_Create(L"C:\\clips\\a.avi");
    ASSERT_NE(media, nullptr);
    // A video stream of 4 s, the same length the fake reader reports by default.
    media->AddStream(3, 40000000);
  }
  // The medium must go before the counts are checked, because destroying it gives back the
  // reference taken in Attach. The reader is a member of the fixture and so is still alive at this
  // point.
  void TearDown() override {
    QzDib_Destroy(image);
    Media_Destroy(media);
    EXPECT_EQ(reader.refs, 1u);  // every reference handed out came back, the media's too
    EXPECT_EQ(reader.audio.refs, 1u);
  }
  void Attach() {
    Media_SetReader(media, static_cast<IQzReadFile*>(&reader));  // the media holds one reference
  }
  // Passing TRUE ties the memory to the stream, so it is freed with the last Release. That Release
  // is left to the caller.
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
  // At most eight frames are tried. The step is 1 for 15 frames and 10 for 25 and 100 frames. With
  // 25 frames the fourth try would be 30, which is held at the last frame, 24. A single frame is
  // not drawn again, since it is already the picture in hand.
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
    // The record is emptied for each row, while image is passed on and replaced by the next call.
    reader.drawn.clear();
    // Flat frames all spread 0; the first stays the best.
    EXPECT_EQ(Media_RenderPosterFrame(media, &image, 0, 0, 0, nullptr), S_OK);
    EXPECT_EQ(reader.drawn, row.tried) << row.frames;
  }
  // A requested size of 0 x 0 gives a picture of 30 x 30.
  EXPECT_EQ(QzDib_Width(image), 30);
  EXPECT_EQ(QzDib_Height(image), 30);
}

TEST_F(MediaServicesTest, PosterFrameTakesTheFirstFrameWithSpreadAndHandsOutItsStatistics) {
  Attach();
  reader.frames = 100;
  // Frame 30 is the fourth try, after 0, 10 and 20. The search stops there and does not draw it
  // again, because the last frame drawn is the one wanted.
  reader.contrasty = [](int64_t frame) { return frame == 30; };
  QZDIBSTATS stats{};
  ASSERT_EQ(Media_RenderPosterFrame(media, &image, 16, 8, 0, &stats), S_OK);
  EXPECT_EQ(reader.drawn, (std::vector<int64_t>{0, 10, 20, 30}));
  EXPECT_DOUBLE_EQ(stats.minimum[0], 0.0);
  // The statistics are scaled to 0 to 1, so byte 255 reads as 1.0. They belong to the chosen
  // frame, not to the flat ones tried before it.
  EXPECT_DOUBLE_EQ(stats.maximum[0], 1.0);
  // The picture has the size asked for, not the 8 x 8 of the source frame.
  EXPECT_EQ(QzDib_Width(image), 16);
}

TEST_F(MediaServicesTest, StoredPosterFrameIsRenderedOnceAndClampedToTheLastFrame) {
  Attach();
  reader.frames = 50;
  media->posterFrame = 12;
  ASSERT_EQ(Media_RenderPosterFrame(media, &image, 8, 8, 0, nullptr), S_OK);
  // With 50 frames the last one is 49. A stored poster frame skips the search, which is why the
  // two calls draw exactly two frames.
  media->posterFrame = 900;
  ASSERT_EQ(Media_RenderPosterFrame(media, &image, 8, 8, 0, nullptr), S_OK);
  EXPECT_EQ(reader.drawn, (std::vector<int64_t>{12, 49}));
}

TEST_F(MediaServicesTest, GeneratedMediaStepQuadratically) {
  Attach();
  lstrcpyW(media->path, L"META:\\Video Generator\\{B95592D6-8A2E-11d2-95F4-00C04F8EDC2D} (1)");
  // Marked as generated, the medium is searched with steps that grow, reaching at most 30 percent
  // of its length.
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
  // Frame 3 fails, so the search ends with 0, 1 and 2, and frame 0 is drawn again as the best. The
  // record was not cleared before, but the failed call above added nothing to it.
  EXPECT_EQ(Media_RenderPosterFrame(media, &image, 8, 8, 0, nullptr), S_OK);
  EXPECT_EQ(reader.drawn, (std::vector<int64_t>{0, 1, 2, 0}));
  EXPECT_EQ(Media_RenderPosterFrame(nullptr, &image, 8, 8, 0, nullptr), E_POINTER);
  EXPECT_EQ(Media_RenderPosterFrame(media, nullptr, 8, 8, 0, nullptr), E_POINTER);
  EXPECT_EQ(Media_RenderPosterFrame(media, &image, -1, 8, 0, nullptr), E_INVALIDARG);
  QZMEDIA* audioOnly = Media_Create(L"C:\\a.wav");
  audioOnly->AddStream(2, 1000);
  // A separate pointer, because image now holds a picture and could not show that nothing was
  // produced.
  QZDIB* none = nullptr;
  EXPECT_EQ(Media_RenderPosterFrame(audioOnly, &none, 8, 8, 0, nullptr), E_FAIL);
  EXPECT_EQ(none, nullptr);
  Media_Destroy(audioOnly);
}

TEST_F(MediaServicesTest, ReaderStateTravelsForGeneratorsAndSequencesOnly) {
  Attach();
  IStream* stream = NewStream();
  // S_FALSE says that nothing was written. The stream is still at its start when the sequence
  // state is saved below.
  EXPECT_EQ(Media_PersistReaderState(media, stream, L"p", TRUE), S_FALSE);  // a file: nothing to keep

  // The path decides which state interface is asked for, and the flags of the fake decide whether
  // the reader has it. Changing the path alone therefore changes the kind of medium under test.
  lstrcpyW(media->path, L"META:\\Image Sequence\\{C:\\img\\f0001.png} (1)[240][0]");
  reader.sequence = true;
  reader.state = 77;
  // The medium still records a length of 40000000. Seeing 99 later proves that loading the state
  // refreshed its streams.
  reader.streams = {{QZSTREAM_VIDEO, 99, FakeReader::kSide, 0}};
  media->streams[0].flags |= MEDIASTREAM_F_USERSET;
  ASSERT_EQ(Media_PersistReaderState(media, stream, L"p", TRUE), S_OK);
  // Wiped so that the 77 checked below can come from nowhere but the stream.
  reader.state = 0;
  Stream_SeekTo(stream, 0);
  reader.refreshes = 0;
  ASSERT_EQ(Media_LoadReaderState(media, stream, L"p"), S_OK);
  EXPECT_EQ(reader.state, 77u);
  EXPECT_EQ(reader.refreshes, 1);  // the streams were read again from the reader
  ASSERT_EQ(media->streamCount, 1);
  EXPECT_EQ(media->streams[0].length, 99);
  EXPECT_TRUE(media->streams[0].flags & MEDIASTREAM_F_USERSET);  // the user's flag stays with the stream

  lstrcpyW(media->path, L"META:\\Video Generator\\{X} (2)");
  // The reader still offers sequence state, but a generator path asks for generator state, which
  // is off at this point.
  EXPECT_EQ(Media_PersistReaderState(media, stream, L"p", FALSE), E_NOINTERFACE);  // no generator state
  reader.generator = true;
  Stream_SeekTo(stream, 0);
  ASSERT_EQ(Media_LoadReaderState(media, stream, L"p"), S_OK);
  EXPECT_EQ(reader.refreshes, 2);  // a generator is refreshed as well
  // A reader whose streams cannot be listed leaves the streams as they were.
  reader.failListing = true;
  Stream_SeekTo(stream, 0);
  // The four state bytes can be read here; the failure comes from listing the streams afterwards.
  // The old stream entries must survive it, so they are checked next.
  EXPECT_EQ(Media_LoadReaderState(media, stream, L"p"), E_FAIL);
  ASSERT_EQ(media->streamCount, 1);
  EXPECT_EQ(media->streams[0].length, 99);
  reader.failListing = false;

  lstrcpyW(media->path, L"META:\\SubClip\\{C:\\a.avi} (3)[0][5][0][0:0:0:0:0:0:0]");
  // A sub-clip path is recognised and returns S_OK even though its reader state is not among those
  // kept, whereas a plain file gave S_FALSE.
  EXPECT_EQ(Media_PersistReaderState(media, stream, L"p", TRUE), S_OK);
  lstrcpyW(media->path, L"META:\\Nothing\\x");
  EXPECT_EQ(Media_LoadReaderState(media, stream, L"p"), E_INVALIDARG);
  EXPECT_EQ(Media_LoadReaderState(nullptr, stream, L"p"), E_POINTER);
  stream->Release();
}

// The layout has no padding: the doubles start at offset 48, a multiple of 8, and the total is 80
// bytes. The shorter accepted sizes are prefixes of it. 56 bytes end before frameRate, 64 include
// it, 72 add two of the three values in videoMore.
struct StoredForm {
  uint32_t size;
  int32_t type, index;
  uint32_t userSet, flagBit4, zero0;
  int32_t video[6];
  double zeroDouble, frameRate;
  int32_t videoMore[3];
  uint32_t zero1;
};

// Writes the leading bytes of the form and rewinds. A count below form.size gives a record that
// breaks off early. The caller releases the stream.
IStream* StreamOf(const StoredForm& form, ULONG bytes) {
  IStream* stream = nullptr;
  CreateStreamOnHGlobal(nullptr, TRUE, &stream);
  stream->Write(&form, bytes, nullptr);
  Stream_SeekTo(stream, 0);
  return stream;
}

// The size field selects the form and is compared with what the stream really holds: 80 announced
// with 70 present is a short record, while 48 and 100 match no form at all.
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
    // Index 2 asks for the third video stream, and the medium starts with one. The first row adds
    // the two that are missing and the later rows find them, so the count stays at 3.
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
  // 0x80 is set because userSet is 1 in the record.
  EXPECT_TRUE(third->flags & 0x80);
  EXPECT_TRUE(media->flags & QZMEDIA_F_CHANGED);

  // A damaged index or type is refused before anything is added.
  StoredForm wild{80, 3, 1000000, 0, 0, 0, {}, 0.0, 0.0, {}, 0};
  IStream* stream = StreamOf(wild, 80);
  // Index 1000000 would otherwise call for that many placeholder streams.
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
  // The frame rate is taken over even though the size is not, so keeping the user's format does
  // not mean ignoring the record.
  EXPECT_DOUBLE_EQ(video->frameRate, 30.0);
  stream = StreamOf(user, 80);
  // With the fourth argument TRUE the record's size replaces the one the user had set.
  EXPECT_EQ(Media_LoadStreamRecord(stream, media, nullptr, TRUE, FALSE), S_OK);
  stream->Release();
  EXPECT_EQ(video->width, 640);

  // No second video stream: the media is refreshed and the loss reported.
  Attach();
  // One video stream again, so the refresh cannot supply the second one that the record names. A
  // height of 576 and no audio also keep it from passing as a camera pair.
  reader.streams = {{QZSTREAM_VIDEO, 40000000, 576, 0}};
  // Empties the collected details, so the count of 1 below stems from this load.
  QzErrorHandler_DetailsInit();
  StoredForm missing{80, 3, 1, 0, 0, 0, {}, 0.0, 0.0, {}, 0};
  stream = StreamOf(missing, 80);
  EXPECT_EQ(Media_LoadStreamRecord(stream, media, nullptr, FALSE, FALSE), QZ_S_STREAMPROPSDROPPED);
  stream->Release();
  EXPECT_EQ(QzErrorHandler_DetailsCount(), 1);
  // A camera pair (HD video and stereo audio) accepts it silently.
  reader.streams = {{QZSTREAM_VIDEO, 40000000, 1080, 0}, {QZSTREAM_AUDIO, 0, 0, 2}};
  stream = StreamOf(missing, 80);
  EXPECT_EQ(Media_LoadStreamRecord(stream, media, nullptr, FALSE, FALSE), S_OK);
  stream->Release();
  // Still 1, so the accepted pair added no entry.
  EXPECT_EQ(QzErrorHandler_DetailsCount(), 1);
  QzErrorHandler_DetailsInit();
  EXPECT_EQ(Media_LoadStreamRecord(nullptr, media, nullptr, FALSE, FALSE), E_POINTER);
}

TEST_F(MediaServicesTest, StoredTextIsCutSkippedAndTerminated) {
  std::vector<wchar_t> stored(300, L'x');
  stored[299] = 0;
  IStream* stream = NewStream();
  // 300 characters of two bytes each. The size passed to Stream_ReadText counts bytes, while the
  // buffer size counts characters.
  stream->Write(stored.data(), 600, nullptr);
  const uint32_t after = 0xABCD1234;
  stream->Write(&after, sizeof(after), nullptr);
  Stream_SeekTo(stream, 0);
  wchar_t buffer[260];
  // The buffer takes 259 characters and a terminator. The other 41 characters must still be passed
  // over, or the value that follows would be read from the middle of the text.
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
  // These 20 bytes hold ten letters and no terminator, so the length of 10 shows that the function
  // adds one itself.
  ASSERT_EQ(Stream_ReadText(stream, big, 400, 20), S_OK);
  EXPECT_EQ(lstrlenW(big), 10);
  // The stream holds 604 bytes, so 14 are left where 600 are asked for.
  Stream_SeekTo(stream, 590);
  EXPECT_EQ(Stream_ReadText(stream, big, 400, 600), QZ_E_SHORTRECORD);
  EXPECT_EQ(Stream_ReadText(stream, big, 0, 4), E_INVALIDARG);
  EXPECT_EQ(Stream_ReadText(stream, nullptr, 4, 4), E_POINTER);
  stream->Release();
}

}  // namespace

namespace {

TEST(MetaMediaPath, KindNameAndNumberOfPseudoPaths) {
  // The name ends at the brace that matches the first one, so a nested sub-clip path stays whole
  // and the number is the outer 3, not the inner 1. Sub-clip and sequence names lose their braces,
  // generator names keep them. The prefix is compared with case. An unclosed brace is accepted:
  // the name runs to the end and the number is 0.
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
    // A new descriptor per row, so refused paths are seen with kind 0, an empty name and number 0,
    // not with values from the row before.
    MetaMediaDescriptor d;
    EXPECT_EQ(MetaMediaPath_Parse(row.path, &d), row.result);
    EXPECT_EQ(d.kind, row.kind);
    EXPECT_STREQ(d.name, row.name);
    EXPECT_EQ(d.number, row.number);
  }
  // The bare prefix without a backslash does not count as a pseudo path, and null is simply
  // answered with false.
  EXPECT_FALSE(IsMetaMediaPath(L"META:"));
  EXPECT_FALSE(IsMetaMediaPath(nullptr));
  MetaMediaDescriptor d;
  EXPECT_EQ(MetaMediaPath_Parse(nullptr, &d), E_POINTER);
}

}  // namespace
