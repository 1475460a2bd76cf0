#include "kernel/audio/qzaudiooutput.h"
#include "kernel/audio/qzaudiosilentoutput.h"

#include <gtest/gtest.h>
#include <mmsystem.h>

#include <memory>
#include <vector>

namespace {

// A watchdog for waits on the output thread, not a measure of its pace.
constexpr DWORD kWatchdogMs = 20000;

struct Recorder {
  std::vector<int64_t> positions;
  std::vector<uint32_t> frames;
  size_t wanted = 0;
  HANDLE enough = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  bool silent = true;
  ~Recorder() { CloseHandle(enough); }
  static void Render(void* context, void* buffer, uint32_t frames, int64_t position) {
    auto* self = static_cast<Recorder*>(context);
    const float* f = static_cast<const float*>(buffer);
    for (uint32_t i = 0; i < frames * 2; ++i) self->silent = self->silent && f[i] == 0.0f;
    // The test reads these only after Stop, which joins the output thread.
    self->positions.push_back(position);
    self->frames.push_back(frames);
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
      rec.positions.clear();
      rec.frames.clear();
      rec.wanted = 8;
      ResetEvent(rec.enough);
      ASSERT_EQ(S_OK, out->Start());
      EXPECT_EQ(S_FALSE, out->Start());
      ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(rec.enough, kWatchdogMs));
      ASSERT_EQ(S_OK, out->Stop());
      const size_t after = rec.positions.size();
      ASSERT_GE(after, 8u);
      for (size_t i = 0; i < after; ++i) {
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
  EXPECT_EQ(nullptr, QzAudioOutput_NewSilent(0));
  EXPECT_EQ(nullptr, QzAudioOutput_NewSilent(QZAUDIOOUTPUT_MAX_QUEUE + 1));
}

TEST(QzAudioOutput, OpeningRefusesBadRequestsOnEveryKind) {
  WAVEFORMATEX good = FloatStereo();
  WAVEFORMATEX adpcm = {WAVE_FORMAT_ADPCM, 2, 44100, 44100, 2048, 4, 0};
  WAVEFORMATEX badAlign = good;
  badAlign.nBlockAlign = 3;
  struct Case { const WAVEFORMATEX* format; uint32_t block; QzAudioRenderCallback cb; } cases[] = {
      {nullptr, 240, &Recorder::Render}, {&adpcm, 240, &Recorder::Render}, {&badAlign, 240, &Recorder::Render},
      {&good, 8, &Recorder::Render},     {&good, 100000, &Recorder::Render}, {&good, 240, nullptr},
  };
  for (QzAudioOutputKind kind : {QZAUDIOOUTPUT_SILENT, QZAUDIOOUTPUT_WAVEOUT}) {
    for (const auto& c : cases) {
      IQzAudioOutput* raw = nullptr;
      ASSERT_EQ(S_OK, QzAudioOutput_Create(kind, &raw));
      std::unique_ptr<IQzAudioOutput> out(raw);
      Recorder rec;
      EXPECT_EQ(E_INVALIDARG, out->Open(c.format, c.block, c.cb, &rec)) << "kind " << kind << " block " << c.block;
      EXPECT_EQ(E_UNEXPECTED, out->Start());
    }
  }
  IQzAudioOutput* none = reinterpret_cast<IQzAudioOutput*>(1);
  EXPECT_EQ(E_INVALIDARG, QzAudioOutput_Create(QzAudioOutputKind(9), &none));
  EXPECT_EQ(nullptr, none);
}

TEST(QzAudioOutput, WithoutASoundDeviceTheSystemOutputFailsAtOnceAndTheFallbackIsSilent) {
  WAVEFORMATEX f = FloatStereo();
  Recorder rec;
  IQzAudioOutput* raw = nullptr;
  HRESULT system = S_OK;
  ASSERT_EQ(S_OK, QzAudioOutput_OpenWithFallback(&f, 480, &Recorder::Render, &rec, &raw, &system));
  std::unique_ptr<IQzAudioOutput> out(raw);
  if (waveOutGetNumDevs() == 0) {
    EXPECT_EQ(QZ_E_NOAUDIODEVICE, system);
    EXPECT_EQ(QZAUDIOOUTPUT_SILENT, out->GetKind());
  } else {
    EXPECT_EQ(SUCCEEDED(system) ? QZAUDIOOUTPUT_WAVEOUT : QZAUDIOOUTPUT_SILENT, out->GetKind());
  }
  rec.wanted = 2;
  ASSERT_EQ(S_OK, out->Start());
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(rec.enough, kWatchdogMs));
  out->Close();
  EXPECT_EQ(E_INVALIDARG, QzAudioOutput_OpenWithFallback(nullptr, 480, &Recorder::Render, &rec, &raw, &system));
}

}  // namespace
