/*
 * Exercises outputs that pull audio through a render callback: the silent one, the system's wave
 * output and a small device built here on QzAudioOutputBase. The two callback types, Recorder and
 * StopsSounding, get their own object as context, note what arrives and set an event once a wanted
 * number of blocks has come. With a threaded output, a test opens, starts, waits on that event,
 * then stops or closes before reading the counters, since those are plain members written on the
 * output thread. RecyclingDevice needs no wait, because its Play calls back on the test's own
 * thread.
 */
#include "kernel/audio/qzaudiooutput.h"
#include "kernel/audio/qzaudiooutputbase.h"
#include "kernel/audio/qzaudiosilentoutput.h"

#include <gtest/gtest.h>
#include <mmsystem.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// A watchdog for waits on the output thread, not a measure of its pace.
constexpr DWORD kWatchdogMs = 20000;

struct Recorder {
  std::vector<int64_t> positions;
  std::vector<uint32_t> frames;
  size_t wanted = 0;
  // Manual reset, so it stays set after the wait; a second run has to reset it before Start.
  HANDLE enough = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  bool silent = true;
  ~Recorder() { CloseHandle(enough); }
  static void Render(void* context, void* buffer, uint32_t frames, int64_t position) {
    auto* self = static_cast<Recorder*>(context);
    const float* f = static_cast<const float*>(buffer);
    // Nothing is written here, so the samples must already be zero on arrival. Reading frames * 2
    // floats fits only the stereo float format of FloatStereo.
    for (uint32_t i = 0; i < frames * 2; ++i) self->silent = self->silent && f[i] == 0.0f;
    // The test reads these only after Stop, which joins the output thread.
    self->positions.push_back(position);
    self->frames.push_back(frames);
    // Equality sets the event once per run, at the block that completes the count; a wanted of 0
    // never matches, because the push comes first.
    if (self->positions.size() == self->wanted) SetEvent(self->enough);
  }
};

WAVEFORMATEX FloatStereo() {
  WAVEFORMATEX f = {WAVE_FORMAT_IEEE_FLOAT, 2, 48000, 48000 * 8, 8, 32, 0};
  return f;
}

TEST(QzAudioOutput, TheSilentOutputAsksForConsecutiveBlocksAndStopsAndRestartsCleanly) {
  // However many blocks it holds ahead of what is heard, it asks for them in
  // order, and reports its block and that count (its latency) while open.
  for (uint32_t queued : {1u, 3u}) {
    SCOPED_TRACE(testing::Message() << queued << " blocks held");
    IQzAudioOutput* raw = nullptr;
    // The count equal to QZAUDIOOUTPUT_SILENT_QUEUE comes through the public factory, so the
    // GetQueuedBlocks check below also pins the factory's default.
    if (queued == QZAUDIOOUTPUT_SILENT_QUEUE) ASSERT_EQ(S_OK, QzAudioOutput_Create(QZAUDIOOUTPUT_SILENT, &raw));
    else raw = QzAudioOutput_NewSilent(queued);
    ASSERT_NE(nullptr, raw);
    std::unique_ptr<IQzAudioOutput> out(raw);
    EXPECT_EQ(0u, out->GetBlockFrames());
    EXPECT_EQ(0u, out->GetQueuedBlocks());
    Recorder rec;
    WAVEFORMATEX f = FloatStereo();
    ASSERT_EQ(S_OK, out->Open(&f, 240, &Recorder::Render, &rec));
    EXPECT_EQ(E_UNEXPECTED, out->Open(&f, 240, &Recorder::Render, &rec));
    EXPECT_EQ(240u, out->GetBlockFrames());
    EXPECT_EQ(queued, out->GetQueuedBlocks());
    for (int run = 0; run < 2; ++run) {
      SCOPED_TRACE(run);
      // Cleared before Start, while no thread calls Render, so that index i below is the block
      // number within this run alone.
      rec.positions.clear();
      rec.frames.clear();
      rec.wanted = 8;
      ResetEvent(rec.enough);
      ASSERT_EQ(S_OK, out->Start());
      EXPECT_EQ(S_FALSE, out->Start());
      ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(rec.enough, kWatchdogMs));
      ASSERT_EQ(S_OK, out->Stop());
      const size_t after = rec.positions.size();
      // The thread may ask for more blocks between the eighth and the Stop, so 8 is a lower bound
      // and the checks use the count that really came.
      ASSERT_GE(after, 8u);
      for (size_t i = 0; i < after; ++i) {
        // Positions count from 0 again on the second run, so Stop followed by Start rewinds: block
        // 3 lies at frame 720 both times.
        EXPECT_EQ(int64_t(i) * 240, rec.positions[i]);
        EXPECT_EQ(240u, rec.frames[i]);
      }
      EXPECT_EQ(int64_t(after) * 240, out->GetPosition());
      EXPECT_EQ(S_FALSE, out->Stop());
    }
    EXPECT_TRUE(rec.silent);
    out->Close();
    EXPECT_EQ(0u, out->GetQueuedBlocks());
    EXPECT_EQ(E_UNEXPECTED, out->Start());
    ASSERT_EQ(S_OK, out->Open(&f, 240, &Recorder::Render, &rec)) << "a closed output opens again";
  }
  // Queue counts run from 1 to QZAUDIOOUTPUT_MAX_QUEUE; one step outside either end gives null.
  EXPECT_EQ(nullptr, QzAudioOutput_NewSilent(0));
  EXPECT_EQ(nullptr, QzAudioOutput_NewSilent(QZAUDIOOUTPUT_MAX_QUEUE + 1));
}

// A device that plays its two buffers round and round, as a system output
// queues its few: each block is asked for in the buffer that played the
// block before the last. It plays on the caller's thread (Play), not on a
// render thread of its own.
class RecyclingDevice final : public QzAudioOutputBase {
 public:
  QzAudioOutputKind GetKind() const override { return QZAUDIOOUTPUT_WAVEOUT; }
  HRESULT Open(const WAVEFORMATEX* format, uint32_t blockFrames, QzAudioRenderCallback callback,
               void* context) override {
    if (!CanOpen(format, blockFrames, callback)) return E_INVALIDARG;
    format_ = *format;
    blockFrames_ = blockFrames;
    callback_ = callback;
    context_ = context;
    for (auto& b : buffers_) b.assign(size_t(blockFrames) * format->nBlockAlign, 0);
    return S_OK;
  }
  HRESULT Start() override { return E_NOTIMPL; }
  HRESULT Stop() override { return S_FALSE; }
  void Close() override {}
  uint32_t GetBlockFrames() const override { return blockFrames_; }
  uint32_t GetQueuedBlocks() const override { return 2; }
  void Play(int blocks) {
    // With three sounding blocks, block 3 goes into buffer 1, last filled by loud block 1, and
    // block 4 into buffer 0, last filled by block 2. AskForBlock has to silence the buffer before
    // the callback for these to arrive quiet.
    for (int k = 0; k < blocks; ++k) AskForBlock(buffers_[k % 2].data(), int64_t(k) * blockFrames_);
  }

 private:
  void Run() override {}
  std::vector<uint8_t> buffers_[2];
};

// Sounds in its first blocks and then leaves the blocks alone, as a
// transport does that stops; counts the later blocks that did not arrive
// silent (as the format's silence: 0x80 for 8-bit samples, else 0).
struct StopsSounding {
  static constexpr int64_t kSoundingBlocks = 3;
  uint32_t blockBytes = 0, blockFrames = 0;
  uint8_t silence = 0;
  int blocks = 0, wanted = 0, soundedOver = 0;
  HANDLE enough = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ~StopsSounding() { CloseHandle(enough); }
  static void Render(void* context, void* buffer, uint32_t frames, int64_t position) {
    auto* self = static_cast<StopsSounding*>(context);
    auto* bytes = static_cast<uint8_t*>(buffer);
    // With 256 frames a block, positions 0, 256 and 512 sound, and 768 is the first block left
    // alone.
    if (position < kSoundingBlocks * frames) {
      // The repeated byte reads as about 0.75 in float, 16191 in 16 bits and 65 steps below the
      // midpoint in 8 bits.
      std::memset(bytes, 0x3F, self->blockBytes);  // a loud block in every format
    } else {
      for (uint32_t i = 0; i < self->blockBytes; ++i)
        if (bytes[i] != self->silence) {
          ++self->soundedOver;
          break;
        }
    }
    if (++self->blocks == self->wanted) SetEvent(self->enough);
  }
};

TEST(QzAudioOutput, ABlockTheCallbackLeavesAlonePlaysSilenceNotTheBufferLastPlayed) {
  const struct {
    const char* name;
    WAVEFORMATEX format;
    uint8_t silence;
  } formats[] = {
      {"float stereo", FloatStereo(), 0},
      {"16-bit stereo", {WAVE_FORMAT_PCM, 2, 48000, 48000 * 4, 4, 16, 0}, 0},
      {"8-bit mono", {WAVE_FORMAT_PCM, 1, 22050, 22050, 1, 8, 0}, 0x80},
  };
  constexpr uint32_t kBlock = 256;
  constexpr int kBlocks = 12;
  for (const auto& f : formats) {
    SCOPED_TRACE(f.name);
    StopsSounding callback;
    callback.blockBytes = kBlock * f.format.nBlockAlign;
    callback.silence = f.silence;
    RecyclingDevice device;
    ASSERT_EQ(S_OK, device.Open(&f.format, kBlock, &StopsSounding::Render, &callback));
    device.Play(kBlocks);
    EXPECT_EQ(kBlocks, callback.blocks);
    EXPECT_EQ(0, callback.soundedOver) << "of " << kBlocks - StopsSounding::kSoundingBlocks << " blocks left alone";
  }
  // The system's wave output, where the machine has a sound device.
  if (waveOutGetNumDevs() == 0) return;
  IQzAudioOutput* raw = nullptr;
  ASSERT_EQ(S_OK, QzAudioOutput_Create(QZAUDIOOUTPUT_WAVEOUT, &raw));
  std::unique_ptr<IQzAudioOutput> out(raw);
  StopsSounding callback;
  WAVEFORMATEX f = FloatStereo();
  callback.blockBytes = kBlock * f.nBlockAlign;
  // Left at 0 for RecyclingDevice, whose Play returns after its last callback, but needed here to
  // learn when twelve blocks have come.
  callback.wanted = kBlocks;
  ASSERT_EQ(S_OK, out->Open(&f, kBlock, &StopsSounding::Render, &callback));
  ASSERT_EQ(S_OK, out->Start());
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(callback.enough, kWatchdogMs));
  // Close comes without a Stop, so it has to end the callbacks itself before soundedOver is read.
  out->Close();
  EXPECT_EQ(0, callback.soundedOver) << "the wave output";
}

TEST(QzAudioOutput, OpeningRefusesBadRequestsOnEveryKind) {
  WAVEFORMATEX good = FloatStereo();
  WAVEFORMATEX adpcm = {WAVE_FORMAT_ADPCM, 2, 44100, 44100, 2048, 4, 0};
  WAVEFORMATEX badAlign = good;
  // Two 32-bit channels need 8 bytes a frame, so 3 contradicts the other fields.
  badAlign.nBlockAlign = 3;
  struct Case { const WAVEFORMATEX* format; uint32_t block; QzAudioRenderCallback cb; } cases[] = {
      {nullptr, 240, &Recorder::Render}, {&adpcm, 240, &Recorder::Render}, {&badAlign, 240, &Recorder::Render},
      {&good, 8, &Recorder::Render},     {&good, 100000, &Recorder::Render}, {&good, 240, nullptr},
  };
  for (QzAudioOutputKind kind : {QZAUDIOOUTPUT_SILENT, QZAUDIOOUTPUT_WAVEOUT}) {
    for (const auto& c : cases) {
      IQzAudioOutput* raw = nullptr;
      // Creating the wave output must succeed even without a sound device, and Open must judge its
      // arguments before the device, so the expected results are the same on every machine.
      ASSERT_EQ(S_OK, QzAudioOutput_Create(kind, &raw));
      std::unique_ptr<IQzAudioOutput> out(raw);
      Recorder rec;
      EXPECT_EQ(E_INVALIDARG, out->Open(c.format, c.block, c.cb, &rec)) << "kind " << kind << " block " << c.block;
      EXPECT_EQ(E_UNEXPECTED, out->Start());
    }
  }
  // A non-null start value shows that the factory clears the pointer when it fails.
  IQzAudioOutput* none = reinterpret_cast<IQzAudioOutput*>(1);
  EXPECT_EQ(E_INVALIDARG, QzAudioOutput_Create(QzAudioOutputKind(9), &none));
  EXPECT_EQ(nullptr, none);
}

TEST(QzAudioOutput, WithoutASoundDeviceTheSystemOutputFailsAtOnceAndTheFallbackIsSilent) {
  WAVEFORMATEX f = FloatStereo();
  Recorder rec;
  IQzAudioOutput* raw = nullptr;
  HRESULT system = S_OK;
  // The call succeeds either way; system carries the wave output's own result, which tells whether
  // the fallback was taken.
  ASSERT_EQ(S_OK, QzAudioOutput_OpenWithFallback(&f, 480, &Recorder::Render, &rec, &raw, &system));
  std::unique_ptr<IQzAudioOutput> out(raw);
  if (waveOutGetNumDevs() == 0) {
    EXPECT_EQ(QZ_E_NOAUDIODEVICE, system);
    EXPECT_EQ(QZAUDIOOUTPUT_SILENT, out->GetKind());
  } else {
    // A device that is present may still refuse to open, so the expected kind follows system
    // rather than the device count.
    EXPECT_EQ(SUCCEEDED(system) ? QZAUDIOOUTPUT_WAVEOUT : QZAUDIOOUTPUT_SILENT, out->GetKind());
  }
  rec.wanted = 2;
  ASSERT_EQ(S_OK, out->Start());
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(rec.enough, kWatchdogMs));
  out->Close();
  // Bad arguments are reported, not hidden behind a silent output.
  EXPECT_EQ(E_INVALIDARG, QzAudioOutput_OpenWithFallback(nullptr, 480, &Recorder::Render, &rec, &raw, &system));
}

}  // namespace
