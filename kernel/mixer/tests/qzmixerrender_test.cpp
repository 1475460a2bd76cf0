/*
 * Runs offline mixdowns into a memory stream and checks the float samples that come out.
 * FillSource computes its values from bus id and channel, so a sample shows where it came from,
 * and the Source passed as context keeps what the latest call saw. A test sets up an engine and a
 * stream, renders, and reads the result back through Samples. The stream holds bare floats, so the
 * expected size is frames times channels.
 */
#include "kernel/mixer/qzmixerrender.h"

#include <gtest/gtest.h>

#include <vector>

#include "kernel/vocabulary/results.h"

namespace {

// Holds one engine reference for the length of a test. The constructor uses EXPECT because gtest's
// ASSERT macros return from the function and do not compile in a constructor.
struct Engine {
  QzMixerEngine* engine = nullptr;
  Engine() { EXPECT_EQ(S_OK, QzMixerEngine::Create(&engine, 2, 2)); }
  ~Engine() { engine->Release(); }
};

struct Stream {
  IStream* stream = nullptr;
  Stream() { EXPECT_EQ(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, &stream)); }
  ~Stream() { stream->Release(); }
  // Reads the whole stream from its start. The count comes from the stream's size in bytes, so
  // 3000 samples mean that 12000 bytes were written.
  std::vector<float> Samples() {
    STATSTG stat{};
    stream->Stat(&stat, STATFLAG_NONAME);
    std::vector<float> out(static_cast<size_t>(stat.cbSize.QuadPart / sizeof(float)));
    LARGE_INTEGER zero{};
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    ULONG read = 0;
    if (!out.empty()) stream->Read(out.data(), static_cast<ULONG>(out.size() * sizeof(float)), &read);
    return out;
  }
};

// Each sample is bus id + 1 + channel / 10; records the thread and its priority.
struct Source {
  DWORD thread = 0;
  int priority = 0;
  // Start frame of the latest call, not of the first; -1 means that no call was made.
  int64_t lastFrame = -1;
};
HRESULT FillSource(void* context, void*, int32_t busId, int64_t frame, float* buffer, int32_t frames,
                   int32_t channels) {
  Source* source = static_cast<Source*>(context);
  source->thread = GetCurrentThreadId();
  source->priority = GetThreadPriority(GetCurrentThread());
  source->lastFrame = frame;
  // Frames are interleaved: on bus 1, channel 1 of frame 9 in a stereo buffer is index 19 and
  // holds 1 + 1 + 0.1 = 2.1.
  for (int32_t f = 0; f < frames; ++f)
    for (int32_t c = 0; c < channels; ++c) buffer[f * channels + c] = busId + 1 + c / 10.0f;
  return S_OK;
}
HRESULT FailingSource(void*, void*, int32_t, int64_t, float*, int32_t, int32_t) { return E_ABORT; }

// The render callback's mix already carries the master's fader (the engine
// applies it, as in playback): the render writes it unscaled.
TEST(QzMixerRender, MasterRenderWritesTheCallbacksMixAndCoversTheLength) {
  Engine e;
  Stream out;
  e.engine->GetChannelSet()->FindChannel(kMixerMaster, 0)->SetLevel(0.5, 0);
  Source source;
  ASSERT_EQ(S_OK, QzMixerEngine_Mixdown(e.engine, out.stream, -1, 0, L"mix.wav", 100, 1500, 2, FillSource,
                                        &source, nullptr));
  const std::vector<float> samples = out.Samples();
  ASSERT_EQ(3000u, samples.size());
  EXPECT_FLOAT_EQ(1.0f, samples[0]) << "the fader is not applied a second time";
  EXPECT_FLOAT_EQ(1.1f, samples[2999]);
  // The last call starts one block after frame 100, so the 1500 frames take two calls and the
  // second gets the remainder.
  EXPECT_EQ(100 + kMixdownBlockFrames, source.lastFrame);
  EXPECT_EQ(GetCurrentThreadId(), source.thread);
}

TEST(QzMixerRender, ABusMuteIsTheCallbacksAndAMissingCallbackRendersSilence) {
  Engine e;
  MixerChannel* bus = nullptr;
  ASSERT_EQ(S_OK, e.engine->CreateBus(kMixerRouteToBus, &bus));
  // The mute must not change the rendered samples: applying it is left to the callback, and
  // FillSource ignores it.
  bus->SetMute(TRUE);
  Stream muted, silent;
  Source source;
  ASSERT_EQ(S_OK, QzMixerEngine_Mixdown(e.engine, muted.stream, 1, 0, nullptr, 0, 10, 2, FillSource, &source,
                                        nullptr));
  ASSERT_EQ(S_OK, QzMixerEngine_Mixdown(e.engine, silent.stream, -1, 0, nullptr, 0, 10, 1, nullptr, nullptr,
                                        nullptr));
  const std::vector<float> mutedSamples = muted.Samples();
  ASSERT_EQ(20u, mutedSamples.size());
  EXPECT_FLOAT_EQ(2.0f, mutedSamples[0]) << "the callback's samples as given";
  EXPECT_FLOAT_EQ(2.1f, mutedSamples[19]);
  EXPECT_EQ(10u, silent.Samples().size());
  for (float v : silent.Samples()) EXPECT_EQ(0.0f, v);
  bus->Release();
}

TEST(QzMixerRender, OptionsPickTheRenderingThreadAndItsPriority) {
  Engine e;
  Stream out;
  Source source;
  // The source is read right after the call with no waiting, so the test relies on a threaded
  // render being finished when the function returns.
  ASSERT_EQ(S_OK, QzMixerEngine_Mixdown(e.engine, out.stream, 0, kMixdownThreaded | kMixdownHighPriority,
                                        nullptr, 0, 4, 2, FillSource, &source, nullptr));
  EXPECT_NE(GetCurrentThreadId(), source.thread);
  EXPECT_EQ(THREAD_PRIORITY_HIGHEST, source.priority);
  // Without kMixdownThreaded it is the caller's own thread that gets the higher priority, so the
  // render has to put the old one back.
  const int before = GetThreadPriority(GetCurrentThread());
  ASSERT_EQ(S_OK, QzMixerEngine_Mixdown(e.engine, out.stream, 0, kMixdownHighPriority, nullptr, 0, 4, 2,
                                        FillSource, &source, nullptr));
  EXPECT_EQ(THREAD_PRIORITY_HIGHEST, source.priority);
  EXPECT_EQ(before, GetThreadPriority(GetCurrentThread()));
}

TEST(QzMixerRender, StreamsLandOnTheirChannels) {
  Engine e;
  MixerChannel* bus = nullptr;
  ASSERT_EQ(S_OK, e.engine->CreateBus(kMixerRouteToBus, &bus));
  // Output channels 0 and 1 take the master and channel 2 takes bus 1. A frame is three samples,
  // so samples 6 to 8 below are the last of the three frames.
  const QzMixdownStream streams[] = {{0, kMixerMaster, -1, 0, 2, 0, nullptr, nullptr},
                                     {1, kMixerBus, -1, 2, 1, 0, nullptr, nullptr}};
  Stream out;
  Source source;
  ASSERT_EQ(S_OK, QzMixerEngine_MixdownStreams(e.engine, out.stream, &source, 0, streams, 2, nullptr, 0, 3,
                                               FillSource, nullptr));
  const std::vector<float> samples = out.Samples();
  ASSERT_EQ(9u, samples.size());
  EXPECT_FLOAT_EQ(1.0f, samples[6]);
  EXPECT_FLOAT_EQ(1.1f, samples[7]);
  EXPECT_FLOAT_EQ(2.0f, samples[8]);
  bus->Release();
}

// Folds the centre pair only, into stereo: twice its first channel plus the
// mask on the left, nothing on the right.
int32_t FoldCentreOnly(const WAVEFORMATEX* to, float* d, const WAVEFORMATEX* from, const float* s, uint32_t frames,
                       uint32_t mask, float*) {
  // A nonzero result declines the fold; the one-channel stream that passes this callback ends here
  // and gets the default average.
  if (to->nChannels != 2 || from->nChannels != 2 || to->wFormatTag != WAVE_FORMAT_IEEE_FLOAT) return 1;
  for (uint32_t f = 0; f < frames; ++f) d[2 * f] = 2 * s[2 * f] + float(mask), d[2 * f + 1] = 0;
  return 0;
}

// A stream of one pair of the 5.1 master asks the render callback for the
// master's six channels and folds its pair by the stream's callback, or by
// default (as it is, or averaged into one channel) when there is none or it
// declines; other streams are rendered as before.
TEST(QzMixerRender, APairOfTheSurroundMasterIsFoldedIntoItsStream) {
  Engine e;
  // The cast drops the function's type, so the compiler cannot tell when FoldCentreOnly no longer
  // matches what the renderer calls.
  void* fold = reinterpret_cast<void*>(&FoldCentreOnly);
  // A nonzero mask names a channel pair by its bits: 0x0C is channels 2 and 3, 0x30 is 4 and 5,
  // 0x03 is 0 and 1. The widths 2 + 2 + 1 + 1 + 2 give eight output channels, hence 24 samples for
  // three frames.
  const QzMixdownStream streams[] = {{0, kMixerMaster, -1, 0, 2, 0x0C, fold, nullptr},
                                     {0, kMixerMaster, -1, 2, 2, 0x30, nullptr, nullptr},
                                     {0, kMixerMaster, -1, 4, 1, 0x03, nullptr, nullptr},
                                     {0, kMixerMaster, -1, 5, 1, 0x30, fold, nullptr},
                                     {0, kMixerMaster, -1, 6, 2, 0, nullptr, nullptr}};
  Stream out;
  Source source;
  ASSERT_EQ(S_OK, QzMixerEngine_MixdownStreams(e.engine, out.stream, &source, 0, streams, 5, nullptr, 0, 3,
                                               FillSource, nullptr));
  const std::vector<float> samples = out.Samples();
  ASSERT_EQ(24u, samples.size());
  // The master's six channels are 1.0, 1.1, ... 1.5.
  const float want[8] = {2 * 1.2f + 12, 0.0f, 1.4f, 1.5f, 0.5f * (1.0f + 1.1f), 0.5f * (1.4f + 1.5f), 1.0f, 1.1f};
  // Channel 0 is the custom fold, 2 x 1.2 + 12 = 14.4, where 12 is the mask 0x0C; channel 5 is the
  // declined one, averaged to 1.45.
  for (int f = 0; f < 3; ++f)
    for (int c = 0; c < 8; ++c) EXPECT_FLOAT_EQ(want[c], samples[size_t(8 * f + c)]) << "frame " << f << " channel " << c;
  // Three output channels for a pair are refused, and so is mask 0x05, whose bits 0 and 2 are not
  // neighbours.
  const QzMixdownStream wide{0, kMixerMaster, -1, 0, 3, 0x03, nullptr, nullptr};
  const QzMixdownStream odd{0, kMixerMaster, -1, 0, 2, 0x05, nullptr, nullptr};
  EXPECT_EQ(E_INVALIDARG, QzMixerEngine_MixdownStreams(e.engine, out.stream, nullptr, 0, &wide, 1, nullptr, 0, 1,
                                                       FillSource, nullptr));
  EXPECT_EQ(E_INVALIDARG, QzMixerEngine_MixdownStreams(e.engine, out.stream, nullptr, 0, &odd, 1, nullptr, 0, 1,
                                                       FillSource, nullptr));
}

TEST(QzMixerRender, BadRequestsFail) {
  Engine e;
  Stream out;
  // Six channels from 30 on would reach channel 35, which is refused.
  const QzMixdownStream wide{0, kMixerMaster, -1, 30, 6, 0, nullptr, nullptr};
  EXPECT_EQ(E_POINTER, QzMixerEngine_Mixdown(e.engine, nullptr, -1, 0, nullptr, 0, 1, 2, nullptr, nullptr, nullptr));
  EXPECT_EQ(E_INVALIDARG, QzMixerEngine_Mixdown(e.engine, out.stream, -1, 0, nullptr, 0, 1, 7, nullptr, nullptr, nullptr));
  EXPECT_EQ(E_INVALIDARG, QzMixerEngine_Mixdown(e.engine, out.stream, -1, 0, nullptr, -1, 1, 2, nullptr, nullptr, nullptr));
  EXPECT_EQ(QZ_E_NOTFOUND, QzMixerEngine_Mixdown(e.engine, out.stream, 5, 0, nullptr, 0, 1, 2, nullptr, nullptr, nullptr));
  EXPECT_EQ(E_INVALIDARG, QzMixerEngine_MixdownStreams(e.engine, out.stream, nullptr, 0, &wide, 1, nullptr, 0, 1, nullptr, nullptr));
  EXPECT_EQ(E_ABORT, QzMixerEngine_Mixdown(e.engine, out.stream, -1, 0, nullptr, 0, 1, 2, FailingSource, nullptr, nullptr));
}

}  // namespace
