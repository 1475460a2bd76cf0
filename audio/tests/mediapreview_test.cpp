// Media previews played through the kernel transport's preview path on the
// clocked silent output: the engine's preview chain over a media stream of
// known samples, the range, loop and end the transport client hands over, the
// preview bit and the media hold following the engine's events; and the
// preview chain's request, the single-event stream and the speed bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

#include "audio/engine/engine.h"
#include "audio/engine/graph/formatstages.h"
#include "audio/engine/mediapreview.h"
#include "audio/engine/tests/fakeaudiostream.h"
#include "audio/tests/transportfixture.h"
#include "audio/hostmixer.h"
#include "audio/hostmixerengine.h"
#include "audio/previewvideo.h"
#include "audio/transportpreview.h"
#include "audio/transportresume.h"
#include "framework/appprefs.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/mixer/qzmixersettings.h"
#include "kernel/vocabulary/results.h"
#include "media/medialist.h"
#include "kernel/fileio/qzreadinterfaces.h"
#include "media/mediarecord.h"
#include "preview/previewwindow/trimmeroutput.h"
#include "framework/timeformat.h"
#include "model/core/event.h"

namespace {

constexpr uint32_t kRate = 48000;
// Dividing by a power of two loses nothing for 16-bit samples in a float, which is why the tests
// can compare heard samples for exact equality instead of within a tolerance.
constexpr float kScale16 = 32768.0f;
constexpr int64_t kStreamFrames = 2 * kRate;  // two seconds

float Expected(int64_t frame, int channel) { return FakeSample(frame, channel) / kScale16; }

// The multiplication has to come first: 12000 samples give a quarter of kSecond, while 12000 /
// kRate on its own would truncate to 0.
int64_t SamplesToTime(int64_t samples) { return samples * kSecond / kRate; }

// What the preview added to the clock's blocks, by the media sample it played.
struct PreviewHeard {
  // Guards the three vectors below, which the sink fills while the test waits. They grow together,
  // one entry a frame, so index i names the same frame in each of them.
  std::mutex lock;
  std::vector<int64_t> positions;  // media sample of every frame heard, in order
  std::vector<float> left, right;
};
// Points at the running fixture's record. The sink uses it without a null check, so it has to be
// set before the sink is installed and may be cleared only once no more blocks can come.
PreviewHeard* g_previewHeard = nullptr;

struct CapturePreview final : IQzTransportPreviewSink {
  // The preview is rendered into a zeroed block of its own and then added to the buffer, so the
  // record holds the preview's part alone, whatever the buffer already held. The frames are
  // labelled position + f, which fits a block played at normal speed without a wrap inside it. The
  // block needs at least two channels, since the second is read for each frame.
  void PreviewBlock(float* buffer, uint32_t frames, uint32_t channels, int64_t position, double speed) override {
    std::vector<float> block(size_t(frames) * channels, 0.0f);
    MediaPreview_RenderHook(nullptr, block.data(), frames, channels, position, speed);
    std::lock_guard<std::mutex> guard(g_previewHeard->lock);
    for (uint32_t f = 0; f < frames; ++f) {
      buffer[size_t(f) * channels] += block[size_t(f) * channels];
      g_previewHeard->positions.push_back(position + f);
      g_previewHeard->left.push_back(block[size_t(f) * channels]);
      g_previewHeard->right.push_back(block[size_t(f) * channels + 1]);
    }
  }
} g_capturePreview;

// The derived fields have to agree with the basic ones: two channels of 4 bytes make a block of 8
// bytes, and 48000 such blocks make 384000 bytes a second.
WAVEFORMATEX StereoFloat() {
  WAVEFORMATEX f = {};
  f.wFormatTag = WAVE_FORMAT_IEEE_FLOAT;
  f.nChannels = 2;
  f.nSamplesPerSec = kRate;
  f.wBitsPerSample = 32;
  f.nBlockAlign = 8;
  f.nAvgBytesPerSec = kRate * 8;
  return f;
}

// A video reader that only counts its references.
class FakeVideoStream final : public IQzReadVideoStream {
 public:
  // The result is cleared first, so a refused interface leaves the caller with null. An accepted
  // one adds a reference that the caller must give back.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IQzReadStream && iid != IID_IQzReadVideoStream) return E_NOINTERFACE;
    *out = static_cast<IQzReadVideoStream*>(this);
    AddRef();
    return S_OK;
  }
  // Counting is interlocked because references may be taken and dropped on different threads.
  // Reaching zero deletes nothing: the reader is a member of FakeMedia and lives as long as it
  // does.
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs)); }
  ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(InterlockedDecrement(&refs)); }
  // From here on each call of the reader answers E_NOTIMPL and leaves its out parameters
  // untouched. A test can see who holds the reader, but gets no frame, format, length or rate from
  // it.
  HRESULT STDMETHODCALLTYPE GetFileClass(IQzReadFileClass**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetFile(IQzReadFile**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetStreamFlags(int32_t*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetStreamId(int32_t*, int32_t*, int32_t*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetLength(int64_t*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetStart(int64_t*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReservedC(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReservedD() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetFrameCount(int64_t*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetFormat(_QZFILESTREAMFORMATINFOv2*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetNativeFormat(_QZFILESTREAMFORMATINFOv2*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetFormat(_QZFILESTREAMFORMATINFOv2*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetFrameBufferSize(int64_t, const QzFrameRequest*, int32_t*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetFrameInfo(int64_t, const QzFrameRequest*, QzFrameRecord*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReadFrame(int64_t, const QzFrameRequest*, _qzmemorytoken, QzFrameRecord*,
                                      int32_t*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE ReservedE(DWORD, DWORD, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReservedF(DWORD, DWORD, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetPlaybackRate(double) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetPlaybackRate(double*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetFrameRate(double*) override { return E_NOTIMPL; }
  // Starts at 1 for the owning FakeMedia, so 1 means that nobody else holds the reader and 2 means
  // one outside holder.
  volatile LONG refs = 1;
};

// A media record whose audio stream is a fake of known samples (and, when
// asked, a video stream of the given length).
struct FakeMedia {
  // A negative length means no video stream at all. Zero does add one, with no length of its own,
  // which the still picture case relies on.
  explicit FakeMedia(int64_t videoLength = -1) : stream(kStreamFrames, kRate, 2) {
    media = Media_Create(L"Z:\\preview\\known.wav");
    audio = media->AddStream(kMediaStreamAudio, SamplesToTime(kStreamFrames));
    // The reader is set by hand and without a reference of its own, because it is a member of this
    // object. The destructor therefore has to take it out again.
    audio->typedInterface = &stream;
    audio->sampleRate = kRate;
    audio->channels = 2;
    if (videoLength >= 0) {
      video = media->AddStream(kMediaStreamVideo, videoLength);
      video->typedInterface = &videoReader;
      // Adding a stream may move the record's stream table.
      audio = media->GetStreamOfType(kMediaStreamAudio, 0);
    }
  }
  // Both readers belong to this object and not to the record, so the pointers are cleared before
  // the record is freed. Freeing the record then has no reader left to release.
  ~FakeMedia() {
    audio->typedInterface = nullptr;
    if (video) video->typedInterface = nullptr;
    // A record the preview held stays listed at no uses; taking it out of the list frees it.
    MediaList* list = MediaList_GetGlobal();
    // A count of 0 still means the record is listed, and then the list has to free it. A negative
    // count means it never got into the list, as when a start was refused early, and it is
    // destroyed directly.
    if (list && list->GetRefCount(media) >= 0) list->RemoveByPath(media->path);
    else Media_Destroy(media);
  }
  FakeAudioStream stream;
  // Present in each FakeMedia, but attached to the record only when a video length was given.
  FakeVideoStream videoReader;
  QZMEDIA* media = nullptr;
  MediaStream* audio = nullptr;
  MediaStream* video = nullptr;
};

// Runs the kernel transport's preview path with the engine, a kernel mixer and the capturing sink
// in place. Calls go in through the transport client; results come back as counted messages, the
// preview state and the frames in heard_.
class MediaPreviewTest : public TransportFixture {
 protected:
  void SetUp() override {
    TransportFixture::SetUp();
    AudioEngineSettings settings = AudioEngineSettings_Default();
    // Without the system output no sound device is needed, and the blocks come from the clocked
    // silent output.
    settings.systemOutput = false;
    ASSERT_EQ(S_OK, AudioEngine_Startup(nullptr, &settings));
    // Previews play only through a kernel mixer that is ready.
    ASSERT_EQ(S_OK, QzMixerEngine::Create(&mixer_, 2, 2));
    ASSERT_EQ(S_OK, HostMixer_Create(mixer_, FALSE));
    // Set before the sink is installed, because the first block may arrive as soon as it is.
    g_previewHeard = &heard_;
    Transport_InstallPreviewSink(&g_capturePreview);
  }
  // The order matters. The preview is stopped and its end awaited while the engine still runs, and
  // pending messages are handled before the base fixture goes. Only then are the engine, the host
  // mixer and the mixer's reference let go. The stop's answer is ignored, since most tests have
  // already ended their preview.
  void TearDown() override {
    TransportClient_StopPreview(0);
    WaitUntil([] { return !TransportState_IsPreviewPlaying(); });
    PumpPending();
    TransportFixture::TearDown();
    AudioEngine_Shutdown();
    HostMixer_Shutdown();
    // Null when SetUp failed before the mixer was created.
    if (mixer_) mixer_->Release();
    // Comes last, because the sink reads this pointer for each block it is given.
    g_previewHeard = nullptr;
  }
  // Takes the lock itself, and std::mutex is not recursive, so a test must not call this while it
  // holds heard_.lock.
  size_t HeardFrames() {
    std::lock_guard<std::mutex> guard(heard_.lock);
    return heard_.positions.size();
  }
  // Waits for both the stop message and the cleared playing state, as one may be seen before the
  // other. The message count adds up over a test, so a test that plays several previews has to
  // call ClearSeen between them, or the earlier stop would satisfy the wait at once.
  bool WaitPreviewStopped() {
    return WaitUntil([&] { return Count(WM_PREVIEW_STOPPED) > 0 && !TransportState_IsPreviewPlaying(); });
  }
  // Every frame heard holds the stream's sample of the media position it says.
  void ExpectHeardSamplesMatchTheStream() {
    // Holds the lock for the whole comparison, so callers must have released it. A failed ASSERT
    // leaves only this helper, and the calling test goes on.
    std::lock_guard<std::mutex> guard(heard_.lock);
    for (size_t i = 0; i < heard_.positions.size(); ++i) {
      const int64_t p = heard_.positions[i];
      ASSERT_EQ(Expected(p, 0), heard_.left[i]) << "frame " << i << " at media sample " << p;
      ASSERT_EQ(Expected(p, 1), heard_.right[i]) << "frame " << i << " at media sample " << p;
    }
  }

  PreviewHeard heard_;
  QzMixerEngine* mixer_ = nullptr;
};

// The range starts at sample 24000 and is 12000 long, so the last sample heard is 24000 + 12000 -
// 1 = 35999. Nobody calls stop here: the end of the range has to do it.
TEST_F(MediaPreviewTest, TheRangeIsHeardSampleForSampleAndTheEndStopsThePreview) {
  FakeMedia fake;
  int owner = 0;
  const TransportPreviewRequest request = {fake.media, 0, -1};
  // After the owner come the start and the length, then the loop's start and length, the loop
  // switch and the speed. A -1 leaves that value unset, here the loop's two.
  ASSERT_EQ(S_OK, TransportClient_PlayPreview(&request, 0, 0, &owner, SamplesToTime(24000), SamplesToTime(12000), -1,
                                              -1, FALSE, 1.0, nullptr, 0));
  EXPECT_EQ(fake.media->useCount, 1) << "the preview holds the media in the program-wide list";
  ASSERT_TRUE(WaitPreviewStopped());
  EXPECT_GE(Count(WM_PREVIEW_STARTED), 1);
  // An exact count, so a block that reaches the end may not add frames past it, not even silent
  // ones.
  EXPECT_EQ(12000u, HeardFrames());
  {
    // The lock gets a scope of its own because ExpectHeardSamplesMatchTheStream takes it again
    // below.
    std::lock_guard<std::mutex> guard(heard_.lock);
    ASSERT_FALSE(heard_.positions.empty());
    EXPECT_EQ(24000, heard_.positions.front());
    EXPECT_EQ(35999, heard_.positions.back());
  }
  ExpectHeardSamplesMatchTheStream();
  EXPECT_EQ(fake.media->useCount, 0) << "the engine's stop gave the hold back";
  EXPECT_EQ(nullptr, TransportPreview_GetStream());
  EXPECT_EQ(nullptr, TransportClient_GetPlayContext()->previewOwner);
  EXPECT_FALSE(Playing()) << "the timeline never ran";
}

// With a loop and no length the preview has no end of its own, so the test has to stop it. The
// loop is given by start and length, not by start and end.
TEST_F(MediaPreviewTest, ALoopWrapsBackToItsStartUntilThePreviewIsStopped) {
  FakeMedia fake;
  const TransportPreviewRequest request = {fake.media, 0, -1};
  constexpr int64_t kLoopStart = 20000, kLoopLength = 4000;
  ASSERT_EQ(S_OK, TransportClient_PlayPreview(&request, 0, 0, nullptr, SamplesToTime(kLoopStart), -1,
                                              SamplesToTime(kLoopStart), SamplesToTime(kLoopLength), TRUE, 1.0,
                                              nullptr, 0));
  // Past four loops: the third loop's end falls exactly on a block's end.
  ASSERT_TRUE(WaitUntil([&] { return HeardFrames() >= size_t(4 * kLoopLength + 480); }));
  ASSERT_EQ(S_OK, TransportClient_StopPreview(0));
  ASSERT_TRUE(WaitPreviewStopped());
  // Taken only after the stop was seen, and kept to the end, since both loops read the vectors
  // directly.
  std::lock_guard<std::mutex> guard(heard_.lock);
  // The expected position follows from the frame's index alone: frame 3999 is sample 23999, frame
  // 4000 is back at 20000, and frame 16479 is 20000 + 479 = 20479. A frame lost or doubled at any
  // wrap would shift all later ones and fail.
  for (size_t i = 0; i < heard_.positions.size(); ++i)
    ASSERT_EQ(kLoopStart + int64_t(i) % kLoopLength, heard_.positions[i]) << "frame " << i;
  for (size_t i = 0; i < heard_.positions.size(); ++i)
    ASSERT_EQ(Expected(heard_.positions[i], 0), heard_.left[i]) << "frame " << i;
}

TEST_F(MediaPreviewTest, StartsAndLengthsOutsideTheMediaAreBroughtInside) {
  // The expected counts follow from the nearest end. The audio has 96000 frames, so a start at
  // 90000 leaves 6000. A video of 10000 leaves 9000 after a start at 1000, and one of 12000 cuts a
  // length of 30000 down to 12000. The still ends at 24000, which leaves 23000 after a start at
  // 1000.
  const struct {
    const char* name;
    int64_t start, length, videoLength;  // samples; -1 none
    int64_t firstHeard, framesHeard;
    bool still = false;  // the video a still picture: its stream has no length of its own
  } cases[] = {
      {"negative start plays from 0", -4800, 9600, -1, 0, 9600},
      {"negative length plays to the end of the audio", kStreamFrames - 6000, -1, -1, kStreamFrames - 6000, 6000},
      {"a shorter video stream ends it", 1000, -1, 10000, 1000, 9000},
      {"a length past the video's end stops at it", 0, 30000, 12000, 0, 12000},
      {"a still lasts the new still length", 1000, -1, 0, 1000, kRate / 2 - 1000, true},
  };
  // A new still event lasts half a second here (whole frames at the usual rates).
  struct KeptStillLength {
    // Reads the preference when built and writes it back when destroyed, so the old value returns
    // even if an ASSERT leaves the test early. It has to be built before the preference is changed
    // below.
    int64_t kept = g_appPrefs.defaultEventLength;
    ~KeptStillLength() { g_appPrefs.defaultEventLength = kept; }
  } keptStillLength;
  g_appPrefs.defaultEventLength = SamplesToTime(kRate / 2);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      // The cases share one fixture, so frames from the case before would spoil the count and the
      // first position.
      std::lock_guard<std::mutex> guard(heard_.lock);
      heard_.positions.clear();
      heard_.left.clear();
      heard_.right.clear();
    }
    // Without this the previous case's stop message would end the wait before this case's preview
    // had finished.
    ClearSeen();
    FakeMedia fake(c.videoLength < 0 ? -1 : SamplesToTime(c.videoLength));
    if (c.still) fake.video->hasVideoFormat = 1;  // and no frame rate
    const TransportPreviewRequest request = {fake.media, 0, -1};
    // Any negative start or length goes over as plain -1 and is not converted, so the table's
    // -4800 reaches the client as -1.
    ASSERT_EQ(S_OK, TransportClient_PlayPreview(&request, 0, 0, nullptr, c.start < 0 ? -1 : SamplesToTime(c.start),
                                                c.length < 0 ? -1 : SamplesToTime(c.length), -1, -1, FALSE, 1.0,
                                                nullptr, 0));
    ASSERT_TRUE(WaitPreviewStopped());
    // Asked before the lock is taken below, as HeardFrames locks too.
    EXPECT_EQ(size_t(c.framesHeard), HeardFrames());
    std::lock_guard<std::mutex> guard(heard_.lock);
    ASSERT_FALSE(heard_.positions.empty());
    EXPECT_EQ(c.firstHeard, heard_.positions.front());
  }
}

TEST_F(MediaPreviewTest, OnePreviewAtATimeAndOnlyItsOwnerStopsItByOwner) {
  FakeMedia fake;
  // Only the addresses serve as owners. The values of the two variables are never read.
  int owner = 0, other = 0;
  const TransportPreviewRequest request = {fake.media, 0, -1};
  ASSERT_EQ(S_OK, TransportClient_PlayPreview(&request, 0, 0, &owner, 0, -1, -1, -1, FALSE, 1.0, nullptr, 0));
  // This second start comes right after the first, and the one below comes once the preview is
  // known to be playing, so both states have to refuse it.
  EXPECT_EQ(kTransportNotDone,
            TransportClient_PlayPreview(&request, 0, 0, &other, 0, -1, -1, -1, FALSE, 1.0, nullptr, 0))
      << "a second preview while one starts";
  ASSERT_TRUE(WaitUntil([] { return TransportState_IsPreviewPlaying() != FALSE; }));
  EXPECT_EQ(kTransportNotDone,
            TransportClient_PlayPreview(&request, 0, 0, &other, 0, -1, -1, -1, FALSE, 1.0, nullptr, 0));
  EXPECT_EQ(1, fake.media->useCount) << "the refused start took no second hold";
  // The wrong owner gets an answer other than S_OK and changes nothing. The 4800 further frames
  // awaited below show that the preview really went on.
  EXPECT_EQ(kTransportNotDone, TransportClient_StopPreviewOf(&other));
  const size_t before = HeardFrames();
  ASSERT_TRUE(WaitUntil([&] { return HeardFrames() > before + 4800; })) << "the preview played on";
  EXPECT_EQ(S_OK, TransportClient_StopPreviewOf(&owner));
  ASSERT_TRUE(WaitPreviewStopped());
  EXPECT_EQ(0, fake.media->useCount);
  ExpectHeardSamplesMatchTheStream();
}

// Each start fails for a different reason: an offline record, a stream marked as failed to open,
// and no request at all. The missing request answers E_FAIL, the unusable streams
// kTransportNotDone, and none of them may leave a hold on the media.
TEST_F(MediaPreviewTest, UnusableStreamsAndMissingRequestsStartNothing) {
  FakeMedia offline;
  offline.media->flags |= QZMEDIA_F_OFFLINE;
  const TransportPreviewRequest request = {offline.media, 0, -1};
  EXPECT_EQ(kTransportNotDone,
            TransportClient_PlayPreview(&request, 0, 0, nullptr, 0, -1, -1, -1, FALSE, 1.0, nullptr, 0));
  FakeMedia failed;
  failed.audio->flags |= MEDIASTREAM_F_OPENFAILED;
  const TransportPreviewRequest second = {failed.media, 0, -1};
  EXPECT_EQ(kTransportNotDone,
            TransportClient_PlayPreview(&second, 0, 0, nullptr, 0, -1, -1, -1, FALSE, 1.0, nullptr, 0));
  EXPECT_EQ(E_FAIL, TransportClient_PlayPreview(nullptr, 0, 0, nullptr, 0, -1, -1, -1, FALSE, 1.0, nullptr, 0));
  EXPECT_EQ(0, offline.media->useCount);
  EXPECT_EQ(0, failed.media->useCount);
  EXPECT_TRUE(WaitBlocks(0));
  EXPECT_EQ(0, Count(WM_PREVIEW_STARTED));
}

// UpdatePreviewRange takes a start and an end, unlike PlayPreview, which takes a start and a
// length. Here 60000 and 62400 are the two borders, so the new range is 2400 frames long.
TEST_F(MediaPreviewTest, TheRangeCanMoveWhileThePreviewPlays) {
  FakeMedia fake;
  const TransportPreviewRequest request = {fake.media, 0, -1};
  ASSERT_EQ(S_OK, TransportClient_PlayPreview(&request, 0, 0, nullptr, 0, -1, -1, -1, FALSE, 1.0, nullptr, 0));
  ASSERT_TRUE(WaitUntil([&] { return HeardFrames() > 0; }));
  // The new range lies ahead of the position: the preview goes to its start and ends at its end.
  ASSERT_EQ(S_OK, TransportClient_UpdatePreviewRange(SamplesToTime(60000), SamplesToTime(62400), -1, -1, FALSE));
  ASSERT_TRUE(WaitPreviewStopped());
  std::lock_guard<std::mutex> guard(heard_.lock);
  // How much was heard before the move depends on timing, so the check counts from the back: the
  // last 2400 frames have to run from 60000 to 62399 without a gap.
  ASSERT_GE(heard_.positions.size(), 2400u);
  EXPECT_EQ(62399, heard_.positions.back());
  EXPECT_EQ(60000, heard_.positions[heard_.positions.size() - 2400]);
}

TEST_F(MediaPreviewTest, TheTrimmerOutputShowsThePreviewsVideoUntilTheEngineStopsIt) {
  PreviewVideo_InstallOutputs(PreviewVideo_Outputs());
  FakeMedia fake(SamplesToTime(96000));
  const TransportPreviewRequest request = {fake.media, 0, -1};
  ASSERT_EQ(S_OK, TransportClient_PlayPreview(&request, 0, 0, nullptr, 0, SamplesToTime(9600), SamplesToTime(2400),
                                              SamplesToTime(4800), TRUE, 1.0, nullptr, 0));
  // Checked without any wait, so the video has to be shown by the time the start returns and not
  // only once sound is heard.
  EXPECT_EQ(&fake.videoReader, TrimmerOutput_GetShown());
  EXPECT_EQ(1, TrimmerOutput_CountSources());
  // One reference is the fake's own and the second is the output's. After the stop the count has
  // to be back at 1.
  EXPECT_EQ(2, fake.videoReader.refs) << "the output holds one reference";
  int64_t loopStart = 0, loopLength = 0;
  BOOL loopOn = FALSE;
  VideoPreview_GetLoopRegion(&loopStart, &loopLength, &loopOn);
  EXPECT_EQ(SamplesToTime(2400), loopStart);
  EXPECT_EQ(SamplesToTime(4800), loopLength);
  EXPECT_TRUE(loopOn);
  ASSERT_TRUE(WaitUntil([&] { return HeardFrames() > 0; }));
  // Turning the loop off while playing has to reach the video side too, which the loop region read
  // back below shows.
  ASSERT_EQ(S_OK, TransportClient_UpdatePreviewRange(0, SamplesToTime(9600), -1, -1, FALSE));
  VideoPreview_GetLoopRegion(&loopStart, &loopLength, &loopOn);
  EXPECT_FALSE(loopOn);
  ASSERT_EQ(S_OK, TransportClient_StopPreview(0));
  ASSERT_TRUE(WaitPreviewStopped());
  EXPECT_EQ(nullptr, TrimmerOutput_GetShown());
  EXPECT_EQ(1, fake.videoReader.refs);

  // A video stream whose reader cannot be opened plays nothing.
  FakeMedia closed(SamplesToTime(96000));
  // With neither a reader nor a link back to its record, the stream cannot supply a picture. The
  // whole preview is then refused, although its audio stream is usable, and no hold or video
  // source stays behind.
  closed.video->typedInterface = nullptr;
  closed.video->media = nullptr;
  const TransportPreviewRequest second = {closed.media, 0, -1};
  EXPECT_EQ(kTransportNotDone,
            TransportClient_PlayPreview(&second, 0, 0, nullptr, 0, -1, -1, -1, FALSE, 1.0, nullptr, 0));
  EXPECT_EQ(0, closed.media->useCount);
  EXPECT_EQ(0, TrimmerOutput_CountSources());
  PreviewVideo_InstallOutputs(nullptr);
}

// The entry's 7200 frames are played from 1000, so samples 1000 to 8199 are heard. If the video
// counted, its 3000 would end the preview after 2000 frames.
TEST_F(MediaPreviewTest, FromTheMediaPoolTheEntrysLengthIsPlayedAndTheVideoIsLeftOut) {
  FakeMedia fake(SamplesToTime(3000));  // a video stream shorter than the entry
  const TransportPreviewRequest request = {fake.media, 0, -1};
  const TransportPreviewPoolEntry entry = {SamplesToTime(7200)};
  ASSERT_EQ(S_OK, TransportClient_PlayPreview(&request, 0, 0, nullptr, SamplesToTime(1000), -1, -1, -1, FALSE, 1.0,
                                              &entry, 0));
  // The same address comes back, so the entry is kept by pointer and has to live as long as the
  // preview plays. Once the preview has stopped, the pointer is null again.
  EXPECT_EQ(&entry, TransportPreview_GetMediaPoolEntry());
  EXPECT_EQ(fake.audio, TransportPreview_GetStream());
  ASSERT_TRUE(WaitPreviewStopped());
  EXPECT_EQ(7200u, HeardFrames());
  std::lock_guard<std::mutex> guard(heard_.lock);
  ASSERT_FALSE(heard_.positions.empty());
  EXPECT_EQ(1000, heard_.positions.front());
  EXPECT_EQ(nullptr, TransportPreview_GetMediaPoolEntry());
}

// The suspend saves the request, the owner and the position before the preview stops. The restore
// then uses up what was saved without starting a preview.
TEST_F(MediaPreviewTest, APreviewStoppedByASuspendIsNotRestartedAndItsRequestStaysReadable) {
  FakeMedia fake;
  int owner = 0;
  const TransportPreviewRequest request = {fake.media, SamplesToTime(100), SamplesToTime(200)};
  ASSERT_EQ(S_OK, TransportClient_PlayPreview(&request, 0, 0, &owner, 0, -1, -1, -1, FALSE, 1.0, nullptr, 0));
  ASSERT_TRUE(WaitUntil([&] { return HeardFrames() > 4800; }));
  EXPECT_EQ(nullptr, TransportResumeState_GetSavedPreview()) << "not suspended";
  ASSERT_EQ(S_OK, Transport_SuspendForDeviceChange());
  EXPECT_TRUE(TransportResumeState_WasPreviewing());
  const TransportPreviewSaved* saved = TransportResumeState_GetSavedPreview();
  ASSERT_NE(nullptr, saved);
  EXPECT_EQ(fake.media, saved->request.media);
  EXPECT_EQ(&owner, saved->ownerView);
  EXPECT_GT(TransportResumeState_Get()->start, 0) << "the preview's position";
  ASSERT_TRUE(WaitPreviewStopped());
  // The saved request still names the media, but the hold on it is already given back, so being
  // readable does not keep the record in use.
  EXPECT_EQ(0, fake.media->useCount);
  // Clears the first start's message, so the count checked at the end can only come from a
  // restart.
  ClearSeen();
  EXPECT_EQ(kTransportNotDone, Transport_RestoreAfterDeviceChange(FALSE));
  EXPECT_EQ(nullptr, TransportResumeState_GetSavedPreview());
  EXPECT_TRUE(WaitBlocks(0));
  PumpPending();
  EXPECT_EQ(0, Count(WM_PREVIEW_STARTED));
  EXPECT_FALSE(TransportState_IsPreviewPlaying());
}

// The stop of the transport controls stops the preview while no timeline runs.
TEST_F(MediaPreviewTest, TheStopStopsThePreviewWhileNoTimelineRuns) {
  FakeMedia fake;
  const TransportPreviewRequest request = {fake.media, 0, -1};
  ASSERT_EQ(S_OK, TransportClient_PlayPreview(&request, 0, 0, nullptr, 0, -1, -1, -1, FALSE, 1.0, nullptr, 0));
  ASSERT_TRUE(WaitUntil([&] { return HeardFrames() > 0; }));
  // One call serves both uses: with no timeline running it stops the preview, and no timeline
  // start may be reported along the way.
  ASSERT_EQ(S_OK, TransportClient_StopOrStopPreview(project_, 2 * kSecond));
  ASSERT_TRUE(WaitPreviewStopped());
  EXPECT_EQ(0, Count(WM_TRANSPORT_STARTED));
  EXPECT_EQ(0, fake.media->useCount);
}

// No media plays here. The port is set on the mixer directly, and stopping the port preview has to
// put the no-port value back.
TEST_F(MediaPreviewTest, StoppingThePortPreviewLeavesTheMixerWithoutAPreviewPort) {
  ASSERT_EQ(S_OK, QzMixerEngine_SetPreviewPort(mixer_, 3));
  EXPECT_EQ(3, QzMixerEngine_GetPreviewPort(mixer_));
  EXPECT_EQ(S_OK, TransportClient_StopPortPreview());
  EXPECT_EQ(kMixerNoPreviewPort, QzMixerEngine_GetPreviewPort(mixer_));
}

// The kernel mixer's readiness comes first: while its configuration is being
// changed, or without a host mixer, its answer is the preview's and nothing
// is held or heard.
TEST_F(MediaPreviewTest, AMixerThatIsNotReadyGivesItsAnswerAndStartsNothing) {
  FakeMedia fake;
  const TransportPreviewRequest request = {fake.media, 0, -1};
  ASSERT_EQ(S_OK, mixer_->BeginConfiguration());
  EXPECT_EQ(QZ_S_NOTRUN, HostMixer_CheckReady());
  // The client hands the readiness answer through unchanged. S_FALSE, expected further down, is a
  // success code, so a caller that tests only with SUCCEEDED would take a preview that never
  // started for a running one.
  EXPECT_EQ(QZ_S_NOTRUN, TransportClient_PlayPreview(&request, 0, 0, nullptr, 0, -1, -1, -1, FALSE, 1.0, nullptr, 0));
  EXPECT_EQ(0, fake.media->useCount);
  ASSERT_EQ(S_OK, mixer_->CommitConfiguration());
  HostMixer_Shutdown();
  EXPECT_EQ(S_FALSE, HostMixer_CheckReady());
  EXPECT_EQ(S_FALSE, TransportClient_PlayPreview(&request, 0, 0, nullptr, 0, -1, -1, -1, FALSE, 1.0, nullptr, 0));
  EXPECT_TRUE(WaitBlocks(0));
  EXPECT_EQ(0, Count(WM_PREVIEW_STARTED));
  // The fixture's own reference kept the kernel mixer alive through HostMixer_Shutdown, so the
  // same mixer can be handed over again, and a preview then plays as usual.
  ASSERT_EQ(S_OK, HostMixer_Create(mixer_, FALSE));
  EXPECT_EQ(S_OK, HostMixer_CheckReady());
  ASSERT_EQ(S_OK, TransportClient_PlayPreview(&request, 0, 0, nullptr, 0, SamplesToTime(4800), -1, -1, FALSE, 1.0,
                                              nullptr, 0));
  EXPECT_TRUE(WaitPreviewStopped());
}

// Counts the error boxes.
struct BoxCount final : IQzErrorBox {
  // Counts and answers OK at once, so no real box opens to block the test until somebody closes
  // it.
  int Show(HWND, const wchar_t*, const wchar_t*, UINT) override { return ++count, IDOK; }
  int count = 0;
};

// A stream without a reader cannot be played: the failure is the answer, the
// hold goes back, and the box shows only while the program has a user interface.
TEST_F(MediaPreviewTest, AFailedStartShowsItsBoxOnlyWithAUserInterface) {
  const struct {
    const char* name;
    BOOL showErrors;
    int boxes;
  } cases[] = {{"with a window", TRUE, 1}, {"without a window", FALSE, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeMedia fake;
    fake.audio->typedInterface = nullptr;
    const TransportPreviewRequest request = {fake.media, 0, -1};
    // Lives for one case only, so it has to be uninstalled before the scope ends, or the error
    // handler would keep a dangling pointer.
    BoxCount boxes;
    QzErrorHandler_InstallBox(&boxes);
    TransportClient_SetShowErrors(c.showErrors);
    // The answer is kept and checked only after the error switch and the box are put back, so a
    // failing check cannot leave them changed for later tests.
    const HRESULT hr = TransportClient_PlayPreview(&request, 0, 0, nullptr, 0, -1, -1, -1, FALSE, 1.0, nullptr, 0);
    TransportClient_SetShowErrors(TRUE);
    QzErrorHandler_InstallBox(nullptr);
    EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
    EXPECT_EQ(c.boxes, boxes.count);
    EXPECT_EQ(0, fake.media->useCount);
    EXPECT_EQ(nullptr, TransportPreview_GetStream());
  }
}

// The engine side alone: reads at a chain position, the speed bounds and the chain kept or rebuilt.
class EnginePreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AudioEngineSettings settings = AudioEngineSettings_Default();
    settings.systemOutput = false;
    ASSERT_EQ(S_OK, AudioEngine_Startup(nullptr, &settings));
  }
  void TearDown() override {
    MediaPreview_Close();
    EventStream_Close();
    AudioEngine_Shutdown();
  }
};

TEST_F(EnginePreviewTest, ASpeedOutsideTheBoundsIsSilenceAndAnUnchangedRequestKeepsItsChain) {
  FakeMedia fake;
  const WAVEFORMATEX format = StereoFloat();
  ASSERT_EQ(S_OK, MediaPreview_Open(nullptr, fake.audio, &format, nullptr));
  // Filled with ones, so silence has to be written by the read and cannot be left over from an
  // empty buffer.
  std::vector<float> out(2 * 1440, 1.0f);
  EXPECT_EQ(960, MediaPreview_Read(out.data(), 100, 960, 5.0));
  for (int i = 0; i < 2 * 960; ++i) ASSERT_EQ(0.0f, out[i]);
  // Opening builds nothing either: the chain is made by the first read that can play, and so the
  // count is still 0 here.
  EXPECT_EQ(0, MediaPreview_GetBuildCount()) << "no chain is built for a speed out of bounds";

  ASSERT_EQ(960, MediaPreview_Read(out.data(), 100, 960, 1.0));
  // Continues where the first read ended, at 100 + 960 = 1060. The comparison below runs across
  // the seam at frame 960, so a chain restarted between the reads would show.
  ASSERT_EQ(480, MediaPreview_Read(out.data() + 2 * 960, 1060, 480, 1.0));
  EXPECT_EQ(1, MediaPreview_GetBuildCount()) << "the same request twice keeps the chain";
  for (int f = 0; f < 1440; ++f) {
    ASSERT_EQ(Expected(100 + f, 0), out[2 * f]) << f;
    ASSERT_EQ(Expected(100 + f, 1), out[2 * f + 1]) << f;
  }
  const ConverterRequest first = MediaPreview_GetRequest();
  EXPECT_EQ(DISKUSE_MEDIA_PREVIEW, first.diskUseBits);
  EXPECT_EQ(1.0, first.pitchFactor);

  // Twice the speed: the chain is built again with the speed as its pitch factor.
  ASSERT_EQ(480, MediaPreview_Read(out.data(), 500, 480, 2.0));
  EXPECT_EQ(2, MediaPreview_GetBuildCount());
  EXPECT_EQ(2.0, MediaPreview_GetRequest().pitchFactor);

  // The stored bounds hold the preview as they hold the mix: past an upper
  // bound of 1.5 twice the speed is silence, and a lower bound of -1 keeps
  // -2 out; within them it plays.
  struct BoundsKept {
    // Keeps both bounds and writes them back on leaving the test, also when an ASSERT ends it
    // early.
    float upper = g_appPrefs.audioSpeedUpperBound, lower = g_appPrefs.audioSpeedLowerBound;
    ~BoundsKept() { g_appPrefs.audioSpeedUpperBound = upper, g_appPrefs.audioSpeedLowerBound = lower; }
  } kept;
  g_appPrefs.audioSpeedUpperBound = 1.5f;
  g_appPrefs.audioSpeedLowerBound = -1.0f;
  // With bounds of -1 and 1.5 each of these lies outside, 1.6 only just. A refused speed still
  // returns the full 480 frames, so the caller's stream does not stop.
  for (double speed : {2.0, -2.0, 1.6}) {
    std::fill(out.begin(), out.end(), 1.0f);
    EXPECT_EQ(480, MediaPreview_Read(out.data(), 500, 480, speed));
    for (int i = 0; i < 2 * 480; ++i) ASSERT_EQ(0.0f, out[i]) << "speed " << speed << " sample " << i;
  }
  // Zeroed this time, because the check is the opposite one: the read has to put something other
  // than silence here.
  std::fill(out.begin(), out.end(), 0.0f);
  ASSERT_EQ(480, MediaPreview_Read(out.data(), 500, 480, 1.5));
  // Compares by absolute value, so a block whose samples are all negative still counts as sound.
  EXPECT_NE(0.0f, *std::max_element(out.begin(), out.begin() + 2 * 480, [](float a, float b) { return std::fabs(a) < std::fabs(b); }))
      << "the bound itself plays";

  // Without a stream the preview lets its reader go and plays silence.
  ASSERT_EQ(S_OK, MediaPreview_Open(nullptr, nullptr, &format, nullptr));
  std::fill(out.begin(), out.end(), 1.0f);
  EXPECT_EQ(960, MediaPreview_Read(out.data(), 0, 960, 1.0));
  for (int i = 0; i < 2 * 960; ++i) ASSERT_EQ(0.0f, out[i]);
}

struct EventDeleter {
  // Has to match the raw operator new in MakeAudioEvent. Using delete on the typed pointer would
  // run a destructor for an object whose constructor never ran.
  void operator()(QZEVENT* e) const { ::operator delete(e); }
};
// Builds an event from raw zeroed memory, without a constructor, so a field not set here is zero
// or null. That includes activeTake, which leaves the event without a take.
std::unique_ptr<QZEVENT, EventDeleter> MakeAudioEvent(double semitones, uint32_t method) {
  auto* e = static_cast<QZEVENT*>(::operator new(sizeof(QZEVENT)));
  std::memset(static_cast<void*>(e), 0, sizeof(QZEVENT));
  e->type = 2;
  e->rate = 1.0;
  e->audio.pitch = semitones;
  // The stretch method is stored from bit 2 upwards, so method 3 becomes 12 and the two lowest
  // bits stay clear.
  e->audio.stretch = method << 2;
  e->audio.channelMode = int32_t(CHANNELMODE_BOTH);
  // Two different values, so a test can tell from the resulting stretch mode which one was used:
  // method 0 gives 5 and method 2 gives 7.
  e->audio.valueA = 5;
  e->audio.valueB = 7;
  return std::unique_ptr<QZEVENT, EventDeleter>(e);
}

TEST_F(EnginePreviewTest, AnEventStreamTakesItsPitchAndStretchFromTheEvent) {
  FakeMedia fake;
  const WAVEFORMATEX format = StereoFloat();
  // Twelve semitones are an octave, so method 0 gives a pitch factor of 2. Method 3 ignores the
  // shift: the factor stays 1, the tempo is 0 and the mode -1.
  const struct {
    double semitones;
    uint32_t method;
    double pitch, tempo;
    int32_t mode;
  } cases[] = {
      {12.0, 0, 2.0, 1.0, 5},
      {0.0, 0, 1.0, 1.0, 5},
      {1e-12, 2, 1.0, 1.0, 7},  // within the unity band: exactly 1
      {12.0, 3, 1.0, 0.0, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.semitones << " semitones, method " << c.method);
    auto event = MakeAudioEvent(c.semitones, c.method);
    ASSERT_EQ(S_OK, EventStream_Open(nullptr, fake.audio, &format, event.get()));
    const ConverterRequest r = EventStream_GetRequest();
    EXPECT_EQ(c.pitch, r.pitchFactor);
    EXPECT_EQ(c.tempo, r.tempoFactor);
    EXPECT_EQ(c.mode, r.stretchMode);
    EXPECT_EQ(DISKUSE_EVENT_STREAM, r.diskUseBits);
    EXPECT_EQ(1u, r.channelCount) << "no active take: one channel from the first";
    EXPECT_EQ(c.mode, Event_GetStretchMode(event.get()));
  }
  // An unshifted event plays the stream's own samples.
  auto plain = MakeAudioEvent(0.0, 0);
  plain->activeTake = nullptr;
  ASSERT_EQ(S_OK, EventStream_Open(nullptr, fake.audio, &format, plain.get()));
  std::vector<float> out(2 * 256);
  // Reads samples 1000 to 1255, and the first and last frame are compared in the left channel, at
  // indexes 0 and 2 * 255.
  ASSERT_EQ(256, EventStream_Read(out.data(), 1000, 256));
  EXPECT_EQ(Expected(1000, 0), out[0]);
  EXPECT_EQ(Expected(1255, 0), out[2 * 255]);
  ASSERT_EQ(S_OK, EventStream_Close());
  // A closed event stream returns 0 frames, unlike the media preview without a stream, which
  // returns the full count of silence.
  EXPECT_EQ(0, EventStream_Read(out.data(), 0, 256)) << "closed";
}

// No engine is started, because the setup only turns its inputs into a converter request. The
// stream, the event, the loop and the preferences are all handed in or set here.
TEST(PreviewChainRequest, ChannelsStretchAndTempoFollowTheRequestTheEventAndThePreferences) {
  FakeAudioStream stream(kStreamFrames, kRate, 2);
  const WAVEFORMATEX format = StereoFloat();
  const int32_t saved = g_appPrefs.previewLoopsAtProjectTempo;
  auto shifted = MakeAudioEvent(12.0, 1);
  auto method2 = MakeAudioEvent(12.0, 2);
  auto method0 = MakeAudioEvent(12.0, 0);
  auto method3 = MakeAudioEvent(12.0, 3);
  const uint32_t loopRecord = 0;
  // An octave up gives 0.5 here with methods 1 and 2, where the event stream's method 0 gives 2.0.
  // Method 0 puts the 0.5 into the tempo instead. A loop at 60 against the project's 120 gives 60
  // / 120 = 0.5. With beats but no tempo of its own, the project's 120 is passed on as it is,
  // together with the loop's record.
  const struct {
    const char* name;
    PreviewChainRequest preview;
    PreviewLoopInfo loop;
    int32_t loopTempoPref;
    uint32_t channelMode, method;
    int32_t mode;
    double pitch, tempo;
    bool carriesLoop;
  } cases[] = {
      {"plain", {nullptr, 0, 0, 0}, {}, 0, CHANNELMODE_BOTH, 2, 1, 1.0, 0.0, false},
      {"mono from the first channel", {nullptr, 0, 1, 0}, {}, 0, CHANNELMODE_LEFT_ONLY, 2, 1, 1.0, 0.0, false},
      {"mono from the second channel", {nullptr, 1, 1, 0}, {}, 0, CHANNELMODE_RIGHT_ONLY, 2, 1, 1.0, 0.0, false},
      {"event, method 1", {shifted.get(), 0, 0, 0}, {}, 0, CHANNELMODE_BOTH, 1, -1, 0.5, 2.0, false},
      {"event, method 2", {method2.get(), 0, 0, 0}, {}, 0, CHANNELMODE_BOTH, 2, 7, 0.5, 0.0, false},
      {"event, method 0", {method0.get(), 0, 0, 0}, {}, 0, CHANNELMODE_BOTH, 0, 5, 1.0, 0.5, false},
      {"event, method 3", {method3.get(), 0, 0, 0}, {}, 0, CHANNELMODE_BOTH, 3, -1, 1.0, 0.0, false},
      {"loop with its tempo", {nullptr, 0, 0, 0}, {&loopRecord, 0x4, 60.0f, 8}, 1, CHANNELMODE_BOTH, 2, 1, 1.0, 0.5,
       false},
      {"loop with beats", {nullptr, 0, 0, 0}, {&loopRecord, 0, 0, 8}, 1, CHANNELMODE_BOTH, 2, 1, 1.0, 120.0, true},
      {"one-shot loop", {nullptr, 0, 0, 0}, {&loopRecord, 0x1, 60.0f, 8}, 1, CHANNELMODE_BOTH, 2, 1, 1.0, 0.0, false},
      {"loop tempo off", {nullptr, 0, 0, 0}, {&loopRecord, 0x4, 60.0f, 8}, 0, CHANNELMODE_BOTH, 2, 1, 1.0, 0.0,
       false},
      {"loop tempo refused by the request", {nullptr, 0, 0, PREVIEWREQUEST_NO_LOOP_TEMPO}, {&loopRecord, 0x4, 60.0f, 8},
       1, CHANNELMODE_BOTH, 2, 1, 1.0, 0.0, false},
  };
  const double savedTempo = App_TimeFormat.tempo;
  // Fixed so the expected tempo factors do not depend on the program's current setting. The old
  // value is written back after the loop.
  App_TimeFormat.tempo = 120.0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_appPrefs.previewLoopsAtProjectTempo = c.loopTempoPref;
    ConverterRequest r = {};
    // The 3 is the stream's serial number, which has to come back unchanged in the request.
    ASSERT_EQ(S_OK, PreviewChain_SetupParams(nullptr, &stream, 3, &c.loop, &format, &c.preview, &r));
    EXPECT_EQ(1u, r.valid);
    EXPECT_EQ(3, r.streamSerial);
    EXPECT_EQ(DISKUSE_MEDIA_PREVIEW, r.diskUseBits);
    EXPECT_EQ(c.channelMode, r.channelMode);
    EXPECT_EQ(c.method, r.stretchMethod);
    EXPECT_EQ(c.mode, r.stretchMode);
    EXPECT_DOUBLE_EQ(c.pitch, r.pitchFactor);
    EXPECT_DOUBLE_EQ(c.tempo, r.tempoFactor);
    EXPECT_EQ(c.carriesLoop, r.loopInformation != nullptr);
  }
  App_TimeFormat.tempo = savedTempo;
  g_appPrefs.previewLoopsAtProjectTempo = saved;
}

}  // namespace
