// Generated media over a test generator whose picture is a function of the
// time and its one setting, so every frame can be computed independently;
// the frames hold it in the engine's studio RGB.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "framework/rounding.h"
#include "kernel/dib/qzvideolevels.h"
#include "kernel/vocabulary/results.h"
#include "media/mediacopy.h"
#include "media/mediaopen.h"
#include "media/mediarecord.h"
#include "media/readers/generated.h"
#include "media/readers/videogenerator.h"
#include "media/tests/fakereader.h"
#include "media/tests/readerstreams.h"

using reader_test::Token;

namespace {

// The time counts in steps of 1000 units, so two times within one step look alike, while frames at
// 25 per second lie 400 steps apart. Within a row x adds at most 31 x 131 = 4061, less than the
// 7919 of a row, so no two pixels of a 32 x 16 frame are equal and a shifted or swapped row shows
// up. Products wrap at 32 bits, as unsigned arithmetic allows.
uint32_t Pixel(int64_t time, uint32_t setting, int x, int y) {
  return static_cast<uint32_t>(time / 1000) * 2654435761u ^ setting * 40503u ^ uint32_t(x * 131 + y * 7919);
}

// The generator's pixel as a frame of the medium holds it: the engine's
// studio RGB (the conversion's own tests are the kernel's).
uint32_t Delivered(uint32_t drawn) {
  // The conversion works on bytes, so the pixel is copied into an array and back rather than read
  // through a cast pointer.
  uint8_t p[4];
  std::memcpy(p, &drawn, 4);
  QzLevels_FullToStudio(p, 4, 1, 1, 4);
  uint32_t out;
  std::memcpy(&out, p, 4);
  return out;
}

// A generator of one colour in each quarter of its rows: black, white, red
// and mid grey, as the user picks them (computer RGB, opaque).
constexpr uint32_t kQuarterColours[4] = {0xFF000000u, 0xFFFFFFFFu, 0xFFFF0000u, 0xFF808080u};
// With alpha (premultiplied): transparent, white at half alpha, opaque black and red at half alpha.
constexpr uint32_t kAlphaQuarterColours[4] = {0x00000000u, 0x80808080u, 0xFF000000u, 0x80800000u};

// The fields are open to the tests: some steer what is drawn, while the render count and the last
// position record how the medium called the generator. The position starts at -1, so a test can
// tell that a render took place.
struct TestGenerator final : IMediaVideoGenerator {
  uint32_t caps = kGeneratorChangesOverTime;
  uint32_t setting = 5;
  bool quarters = false;  // draws kQuarterColours
  int renders = 0;
  double lastPosition = -1;
  uint32_t Capabilities() const override { return caps; }
  HRESULT GetName(wchar_t* text, int32_t capacity) const override { return StringCchCopyW(text, capacity, L"Bars"); }
  HRESULT GetId(wchar_t* text, int32_t capacity) const override {
    return StringCchCopyW(text, capacity, L"{11111111-2222-3333-4444-555555555555}");
  }
  // The setting is its own key, so different settings have different keys.
  uint32_t SettingsKey() const override { return setting; }
  HRESULT SetLength(int64_t, int64_t) override { return S_OK; }
  HRESULT Render(const BITMAPINFOHEADER& h, void* pixels, int64_t time, double position, int32_t) override {
    ++renders;
    lastPosition = position;
    uint32_t* p = static_cast<uint32_t*>(pixels);
    // The rows are packed without padding and the height must be positive, or nothing is drawn.
    // For quarters, y x 4 / height picks the colour: at 16 rows, rows 0 to 3 take the first and 4
    // to 7 the second. A generator that does not change over time draws as if the time were 0, so
    // its picture cannot depend on the frame that asked for it.
    for (int y = 0; y < h.biHeight; ++y)
      for (int x = 0; x < h.biWidth; ++x)
        p[size_t(y) * h.biWidth + x] = quarters ? ((caps & kGeneratorHasAlpha) ? kAlphaQuarterColours
                                                                               : kQuarterColours)[y * 4 / h.biHeight]
                                                : Pixel(caps & kGeneratorChangesOverTime ? time : 0, setting, x, y);
    return S_OK;
  }
  // These four bytes are the generator's share of the size checked in
  // PersistRoundTripAndOldRecord.
  HRESULT Save(IStream* s) const override { return s->Write(&setting, 4, nullptr); }
  HRESULT Load(IStream* s) override {
    ULONG got = 0;
    HRESULT hr = s->Read(&setting, 4, &got);
    // A stream that ends early may still report success, so the count is compared as well: 3 bytes
    // out of 4 give QZ_E_SHORTREAD.
    return FAILED(hr) ? hr : got == 4 ? S_OK : QZ_E_SHORTREAD;
  }
};

// The capabilities and the quarters flag are copied into a generator when it is created, so a test
// sets them before it makes the reader. The pointer to the last generator is borrowed: the host
// never deletes it, and it may be used only while the medium that asked for it lives.
struct TestHost final : IMediaVideoGeneratorHost {
  uint32_t caps = kGeneratorChangesOverTime;
  bool quarters = false;
  TestGenerator* last = nullptr;
  std::wstring askedId;  // the id of the last generator asked for
  HRESULT CreateGenerator(const wchar_t* id, int32_t, IMediaVideoGenerator** out) override {
    // Noted before the comparison, so that an id the host refuses can be checked too.
    askedId = id;
    if (wcscmp(id, L"{11111111-2222-3333-4444-555555555555}") != 0) return QZ_E_MEDIANOTFOUND;
    last = new TestGenerator();
    last->caps = caps;
    last->quarters = quarters;
    *out = last;
    return S_OK;
  }
};

class GeneratedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The host is a member of the fixture and goes away with it, so the one it replaces is kept
    // and put back in TearDown.
    old_ = GeneratedMedia_SetGeneratorHost(&host_);
    // The expected numbers below rest on this format: rows of 32 pixels, 16 rows and 25 frames per
    // second.
    GeneratedMedia_SetDefaultFormat({32, 16, 25.0, 1.0});
  }
  void TearDown() override { GeneratedMedia_SetGeneratorHost(old_); }
  IQzReadFile* Make(const wchar_t* id = L"{11111111-2222-3333-4444-555555555555}") {
    MetaMediaDescriptor d{};
    d.kind = kMetaMediaGenerator;
    // The id travels in the descriptor, while the path handed over is the same for every reader
    // made here.
    StringCchCopyW(d.name, kMetaMediaNameChars, id);
    d.variant = -1;
    IQzReadFile* reader = nullptr;
    EXPECT_EQ(GeneratedMedia_CreateReader(L"META:\\Video Generator\\x", &d, &reader, nullptr), S_OK);
    return reader;
  }
  // The interface comes with a reference of its own, which the test must release besides that of
  // the stream.
  static IQzVideoGeneratorPrivate* Private(IQzReadVideoStream* v) {
    IQzVideoGeneratorPrivate* p = nullptr;
    EXPECT_EQ(v->QueryInterface(IID_IQzVideoGeneratorPrivate, reinterpret_cast<void**>(&p)), S_OK);
    return p;
  }
  static HRESULT Read(IQzReadVideoStream* v, int64_t frame, std::vector<uint32_t>* pixels) {
    int32_t bytes = 0;
    v->GetFrameBufferSize(frame, nullptr, &bytes);
    // The stream itself says how large a frame is, so this also works after a change of size: 32 x
    // 16 pixels are 2048 bytes or 512 entries. Old contents are zeroed, so a read that writes
    // nothing cannot pass for the frame before.
    pixels->assign(size_t(bytes) / 4, 0);
    QzFrameRecord record{};
    int32_t written = 0;
    return v->ReadFrame(frame, nullptr, Token(pixels->data(), uint32_t(bytes)), &record, &written);
  }
  TestHost host_;
  IMediaVideoGeneratorHost* old_ = nullptr;
};

}  // namespace

TEST_F(GeneratedTest, FramesAreTheGeneratorsPictureOfTheirTime) {
  IQzReadFile* reader = Make();
  IQzReadVideoStream* v = reader_test::FirstVideoStream(reader);
  int64_t frames = 0, length = 0;
  v->GetFrameCount(&frames);
  reader->GetLength(&length);
  // Ten seconds in units of 100 ns, which at 25 frames per second make the 250 frames below.
  EXPECT_EQ(length, 100000000);
  EXPECT_EQ(frames, 250);
  // Frame 1 comes again after 249, so a picture kept from a later time would be noticed.
  for (int64_t frame : {0, 1, 124, 249, 1}) {
    std::vector<uint32_t> pixels;
    ASSERT_EQ(Read(v, frame, &pixels), S_OK) << frame;
    const int64_t time = FrameToTime(frame, 25.0);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 32; ++x) ASSERT_EQ(pixels[size_t(y) * 32 + x], Delivered(Pixel(time, 5, x, y))) << frame;
  }
  std::vector<uint32_t> pixels;
  // Frame 250 is one past the last, which is no error but S_FALSE.
  EXPECT_EQ(Read(v, 250, &pixels), S_FALSE);
  v->Release();
  reader->Release();
}

// The colours a generator draws are computer RGB: a frame holds them in the
// engine's studio RGB, black at 16, white at 235, mid grey between, red with
// its luma at 16 + 219 x 0.299; alpha as drawn.
// With alpha the pixels are premultiplied: black is 16 times the alpha, so
// a transparent pixel stays transparent black and none exceeds its alpha.
TEST_F(GeneratedTest, DrawnColoursReachTheEngineInStudioRgb) {
  struct Expected {
    int b, g, r, a;
  };
  // Worked through for opaque red, whose luma is 0.299 of full: blue is 16 - 5 x 0.299 = 14.5 and
  // red 16 + 224 - 1.5 = 238.5. For white at alpha 128 each channel is (16 x 128 + 224 x 128 - 5 x
  // 128) / 255 = 118.
  struct Case {
    uint32_t caps;
    Expected studio[4];
  };
  // B, G, R: 16 x alpha + 224 x the channel - 5 x the luma, over 255 (grey: 16 + 219 x 128 / 255).
  const Case cases[] = {
      {0, {{16, 16, 16, 255}, {235, 235, 235, 255}, {15, 15, 238, 255}, {126, 126, 126, 255}}},
      {kGeneratorHasAlpha, {{0, 0, 0, 0}, {118, 118, 118, 128}, {16, 16, 16, 255}, {7, 7, 120, 128}}},
  };
  for (const Case& c : cases) {
    host_.quarters = true;
    // Set before Make, as the generator takes the host's values when it is created.
    host_.caps = kGeneratorChangesOverTime | c.caps;
    IQzReadFile* reader = Make();
    IQzReadVideoStream* v = reader_test::FirstVideoStream(reader);
    std::vector<uint32_t> pixels;
    ASSERT_EQ(Read(v, 0, &pixels), S_OK);
    for (int quarter = 0; quarter < 4; ++quarter) {
      // Rows 1, 5, 9 and 13, each inside its quarter and away from the edge to the one before.
      const uint32_t p = pixels[size_t(quarter * 4 + 1) * 32 + 7];  // the quarter's second row
      const Expected& e = c.studio[quarter];
      // The lowest byte is blue, then green, red and alpha. The colours may be off by 1 for
      // rounding, but the alpha must come through unchanged.
      EXPECT_NEAR(int(p & 0xFF), e.b, 1) << "caps " << c.caps << " quarter " << quarter;
      EXPECT_NEAR(int((p >> 8) & 0xFF), e.g, 1) << "caps " << c.caps << " quarter " << quarter;
      EXPECT_NEAR(int((p >> 16) & 0xFF), e.r, 1) << "caps " << c.caps << " quarter " << quarter;
      EXPECT_EQ(int(p >> 24), e.a) << "caps " << c.caps << " quarter " << quarter;
    }
    v->Release();
    reader->Release();
  }
}

TEST_F(GeneratedTest, AStillGeneratorDrawsOnce) {
  // Without kGeneratorChangesOverTime one picture serves all frames.
  host_.caps = 0;
  IQzReadFile* reader = Make();
  IQzReadVideoStream* v = reader_test::FirstVideoStream(reader);
  std::vector<uint32_t> a, b;
  ASSERT_EQ(Read(v, 3, &a), S_OK);
  ASSERT_EQ(Read(v, 200, &b), S_OK);
  EXPECT_TRUE(a == b);
  // Frames 3 and 200 were both read, so the second came from the picture already drawn.
  EXPECT_EQ(host_.last->renders, 1);
  IQzVideoGeneratorPrivate* p = Private(v);
  p->Invalidate();  // a settings change draws again
  // The frame and the setting are the same as before, so only the Invalidate can account for the
  // second render.
  ASSERT_EQ(Read(v, 200, &b), S_OK);
  EXPECT_EQ(host_.last->renders, 2);
  p->Release();
  v->Release();
  reader->Release();
}

TEST_F(GeneratedTest, SizeLengthAndOneFrame) {
  IQzReadFile* reader = Make();
  IQzReadVideoStream* v = reader_test::FirstVideoStream(reader);
  IQzVideoGeneratorPrivate* p = Private(v);
  // Both sides lie outside the limits: the width of 4 is raised to 8 and the height of 10000
  // lowered to 4096, and the call still succeeds.
  const SIZE tooBig = {4, 10000};
  ASSERT_EQ(p->SetFrameSize(&tooBig, 0), S_OK);
  _QZFILESTREAMFORMATINFOv2 format{};
  format.size = QZFILESTREAMFORMATINFO_SIZE;
  ASSERT_EQ(v->GetFormat(&format), S_OK);
  EXPECT_EQ(format.format.header.biWidth, 8);
  EXPECT_EQ(format.format.header.biHeight, 4096);
  int64_t length = 0;
  reader->GetLength(&length);
  // The length it already has changes nothing, which is told by S_FALSE.
  EXPECT_EQ(p->SetLength(length, FALSE), S_FALSE);
  ASSERT_EQ(p->SetLength(400000, FALSE), S_OK);  // one frame at 25 fps
  int64_t frames = 0;
  v->GetFrameCount(&frames);
  EXPECT_EQ(frames, 1);
  std::vector<uint32_t> pixels;
  ASSERT_EQ(Read(v, 0, &pixels), S_OK);
  // With a single frame, a position reckoned as the frame over the last frame would be 0 / 0. It
  // has to be 0, and a value that is not a number would fail this comparison.
  EXPECT_EQ(host_.last->lastPosition, 0.0);
  p->Release();
  v->Release();
  reader->Release();
}

// Saved and loaded again, a generated medium draws the same frames; an older
// 120-byte stream record takes its size from its rectangle.
TEST_F(GeneratedTest, PersistRoundTripAndOldRecord) {
  IQzReadFile* reader = Make();
  IQzReadVideoStream* v = reader_test::FirstVideoStream(reader);
  IQzVideoGeneratorPrivate* p = Private(v);
  // Written straight into the generator, behind the medium's back, hence the Invalidate that
  // follows.
  host_.last->setting = 77;
  p->Invalidate();
  const SIZE size = {48, 20};
  p->SetFrameSize(&size, 0);
  // Two seconds are 50 frames, so frame 30, read before and after, lies within the medium.
  p->SetLength(20000000, TRUE);
  std::vector<uint32_t> before;
  ASSERT_EQ(Read(v, 30, &before), S_OK);
  IQzGeneratorPersist* persist = nullptr;
  ASSERT_EQ(reader->QueryInterface(IID_IQzGeneratorPersist, reinterpret_cast<void**>(&persist)), S_OK);
  IStream* stream = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  ASSERT_EQ(persist->Save(stream, FALSE), S_OK);
  STATSTG stat{};
  stream->Stat(&stat, STATFLAG_NONAME);
  // One of the 4s is the setting that TestGenerator::Save writes; the total is 732 bytes.
  EXPECT_EQ(stat.cbSize.QuadPart, 548u + 176u + 4u + 4u);
  int64_t number = 0;
  persist->GetNumber(&number);
  persist->Release();
  p->Release();
  v->Release();
  reader->Release();

  // The new reader starts with setting 5 at 32 x 16, so the frames can match only if Load brings
  // back setting 77 and the size of 48 x 20.
  IQzReadFile* again = Make();
  ASSERT_EQ(again->QueryInterface(IID_IQzGeneratorPersist, reinterpret_cast<void**>(&persist)), S_OK);
  LARGE_INTEGER zero{};
  // Saving left the stream's position at its end, so it is set back before loading.
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  ASSERT_EQ(persist->Load(stream), S_OK);
  int64_t loaded = 0;
  persist->GetNumber(&loaded);
  EXPECT_EQ(loaded, number);
  // With FALSE the next number is looked at but not taken. It must lie beyond the loaded one, or a
  // new medium could get a number already in use.
  EXPECT_GT(GeneratedMedia_TakeNumber(nullptr, 0, nullptr, FALSE), number);
  v = reader_test::FirstVideoStream(again);
  std::vector<uint32_t> after;
  ASSERT_EQ(Read(v, 30, &after), S_OK);
  EXPECT_TRUE(before == after);
  v->Release();

  // The stream record alone in the older layout.
  p = nullptr;
  v = reader_test::FirstVideoStream(again);
  p = Private(v);
  // The 120 bytes of the record and 4 more, which stay zero. The size stands at 0, the rectangle
  // at 12 and the video extension right after it at 28, up to 92.
  uint8_t old[124] = {};
  const uint32_t oldSize = 120;
  std::memcpy(old, &oldSize, 4);
  // Neither corner is at zero, so the size has to come from the differences: 110 - 10 = 100 wide
  // and 70 - 20 = 50 high.
  const RECT rect = {10, 20, 110, 70};
  std::memcpy(old + 12, &rect, 16);
  tQZVIDEOEXTENSION ext;
  VideoExtension_Init(&ext, 25.0, 0, 1.0);
  std::memcpy(old + 28, &ext, 64);
  IStream* oldStream = nullptr;
  CreateStreamOnHGlobal(nullptr, TRUE, &oldStream);
  oldStream->Write(old, sizeof(old), nullptr);
  oldStream->Seek(zero, STREAM_SEEK_SET, nullptr);
  ASSERT_EQ(p->Load(oldStream), S_OK);
  _QZFILESTREAMFORMATINFOv2 format{};
  format.size = QZFILESTREAMFORMATINFO_SIZE;
  v->GetFormat(&format);
  EXPECT_EQ(format.format.header.biWidth, 100);
  EXPECT_EQ(format.format.header.biHeight, 50);
  oldStream->Release();
  p->Release();
  v->Release();
  // This is the interface of the second reader; the first one's was released before the variable
  // was used again.
  persist->Release();
  again->Release();
  stream->Release();
}

// Damaged records answer with a result and leave a reader that still answers.
TEST_F(GeneratedTest, DamagedRecordsSeeded) {
  IQzReadFile* reader = Make();
  IQzGeneratorPersist* persist = nullptr;
  reader->QueryInterface(IID_IQzGeneratorPersist, reinterpret_cast<void**>(&persist));
  IStream* stream = nullptr;
  CreateStreamOnHGlobal(nullptr, TRUE, &stream);
  persist->Save(stream, FALSE);
  STATSTG stat{};
  stream->Stat(&stat, STATFLAG_NONAME);
  // An intact record is kept as bytes, and each round damages a fresh copy of it.
  std::vector<uint8_t> good(size_t(stat.cbSize.QuadPart));
  LARGE_INTEGER zero{};
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  stream->Read(good.data(), ULONG(good.size()), nullptr);
  stream->Release();
  persist->Release();
  reader->Release();
  for (uint32_t seed = 1; seed <= 200; ++seed) {
    // The seed alone decides the damage, so a seed named in a failure brings back the same bytes.
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes = good;
    // Every fourth seed also cuts the record short, possibly to nothing, which is why the loop
    // below checks for an empty one.
    if (seed % 4 == 0) bytes.resize(random() % bytes.size());
    // Between 1 and 6 bytes are overwritten: seed 6 gives 1, seed 5 gives 6.
    for (int i = 0; i < 1 + int(seed % 6); ++i)
      if (!bytes.empty()) bytes[random() % bytes.size()] = uint8_t(random());
    IQzReadFile* r = Make();
    IQzGeneratorPersist* pr = nullptr;
    r->QueryInterface(IID_IQzGeneratorPersist, reinterpret_cast<void**>(&pr));
    IStream* s = nullptr;
    CreateStreamOnHGlobal(nullptr, TRUE, &s);
    s->Write(bytes.data(), ULONG(bytes.size()), nullptr);
    s->Seek(zero, STREAM_SEEK_SET, nullptr);
    // The result is not checked, since damage may hit bytes for which any value is valid, such as
    // the setting.
    pr->Load(s);
    IQzReadVideoStream* v = reader_test::FirstVideoStream(r);
    int64_t frames = 0;
    v->GetFrameCount(&frames);
    std::vector<uint32_t> pixels;
    // The last frame is the one most likely to suffer from a wrong count; without a positive count
    // frame 0 is asked for.
    const HRESULT hr = Read(v, frames > 0 ? frames - 1 : 0, &pixels);
    // Any failure passes as well: what counts is that the reader comes back with an answer after
    // each record.
    EXPECT_TRUE(hr == S_OK || hr == S_FALSE || FAILED(hr)) << "seed " << seed;
    v->Release();
    s->Release();
    pr->Release();
    r->Release();
  }
}

TEST_F(GeneratedTest, MissingGeneratorLeavesAnEmptyStream) {
  // Making the reader succeeds even though the host knows no such generator, as Make expects S_OK;
  // the failure appears when a frame is read.
  IQzReadFile* reader = Make(L"{99999999-0000-0000-0000-000000000000}");
  IQzReadVideoStream* v = reader_test::FirstVideoStream(reader);
  std::vector<uint32_t> pixels;
  EXPECT_EQ(Read(v, 0, &pixels), QZ_E_MEDIANOTFOUND);
  IQzVideoGeneratorPrivate* p = Private(v);
  wchar_t id[64];
  // There is no generator that could be asked for its id.
  EXPECT_EQ(p->GetGeneratorId(id, 64), E_UNEXPECTED);
  p->Release();
  v->Release();
  reader->Release();
}

// A generated medium an old project names by a legacy generator name asks
// the host for that generator's class id.
TEST_F(GeneratedTest, LegacyGeneratorNamesAskForTheirClassIds) {
  const struct {
    const wchar_t* name;
    const wchar_t* id;
  } cases[] = {
      {L"{Text Surface}", L"{B95592D6-8A2E-11d2-95F4-00C04F8EDC2D}"},
      {L"test pattern surface", L"{6D45EE23-8B30-11d2-95F5-00C04F8EDC2D}"},
      {L"{99999999-0000-0000-0000-000000000000}", L"{99999999-0000-0000-0000-000000000000}"},
  };
  for (const auto& c : cases) {
    // Cleared for each case, so an id left from the case before cannot pass the check.
    host_.askedId.clear();
    IQzReadFile* reader = Make(c.name);
    IQzReadVideoStream* v = reader_test::FirstVideoStream(reader);
    std::vector<uint32_t> pixels;
    // The host refuses all of these ids, so the read's result says nothing here; only the id it
    // was asked for is compared. A name that is already an id goes through unchanged.
    Read(v, 0, &pixels);
    EXPECT_EQ(host_.askedId, c.id);
    v->Release();
    reader->Release();
  }
}

// A copy of a generated medium is a record of its own under the next media
// number, with the generator's settings; a snapshot keeps path and id.
TEST_F(GeneratedTest, CopiesTakeTheNextNumberAndKeepTheGeneratorsSettings) {
  QZMEDIA* media = nullptr;
  ASSERT_EQ(Media_Create(L"META:\\Video Generator\\{11111111-2222-3333-4444-555555555555} (3)", nullptr, &media,
                         nullptr, 0),
            S_OK);
  ASSERT_NE(host_.last, nullptr);
  // Kept because the host's pointer moves on to each generator created by the snapshot and the
  // copy.
  TestGenerator* original = host_.last;
  // Differs from the 5 a new generator starts with, so finding 77 in another one proves that the
  // settings were carried over.
  original->setting = 77;
  // Looks at the next number without taking it, so it can be compared again after the snapshot and
  // after the copy.
  const int64_t next = GeneratedMedia_TakeNumber(nullptr, 0, nullptr, FALSE);

  QZMEDIA* snapshot = nullptr;
  ASSERT_EQ(Media_Snapshot(&snapshot, media), S_OK);
  EXPECT_STREQ(snapshot->path, media->path);
  EXPECT_EQ(snapshot->id, media->id);
  // The snapshot has a generator of its own. The original still lives in its medium, so the two
  // addresses cannot be equal by reuse.
  EXPECT_NE(host_.last, original);
  EXPECT_EQ(host_.last->setting, 77u);
  EXPECT_EQ(GeneratedMedia_TakeNumber(nullptr, 0, nullptr, FALSE), next) << "a snapshot takes no number";

  QZMEDIA* copy = nullptr;
  ASSERT_EQ(Media_Copy(&copy, media, FALSE), S_OK);
  MetaMediaDescriptor d{};
  // The copy's number is read back from its path and later compared with the one its reader holds,
  // since both must name the same medium.
  ASSERT_EQ(MetaMediaPath_Parse(copy->path, &d), S_OK);
  EXPECT_EQ(d.kind, kMetaMediaGenerator);
  EXPECT_EQ(d.number, next);
  EXPECT_NE(copy->id, media->id);
  EXPECT_TRUE(copy->flags & QZMEDIA_F_GENERATED);
  EXPECT_EQ(host_.last->setting, 77u);
  int64_t number = 0;
  IQzGeneratorPersist* persist = nullptr;
  ASSERT_EQ(copy->reader->QueryInterface(IID_IQzGeneratorPersist, reinterpret_cast<void**>(&persist)), S_OK);
  persist->GetNumber(&number);
  persist->Release();
  EXPECT_EQ(number, next) << "the generator's number is the path's";
  // Unlike the snapshot, the copy has used up its number.
  EXPECT_GT(GeneratedMedia_TakeNumber(nullptr, 0, nullptr, FALSE), next);

  QZMEDIA* file = Media_Create(L"C:\\clips\\a file.wav");
  QZMEDIA* none = nullptr;
  EXPECT_EQ(Media_Copy(&none, file, FALSE), E_INVALIDARG) << "only generated media are copied";
  EXPECT_EQ(none, nullptr);
  // The records are destroyed only here, as the checks above compare the snapshot and the copy
  // with the original.
  for (QZMEDIA* m : {media, snapshot, copy, file}) Media_Destroy(m);
}
