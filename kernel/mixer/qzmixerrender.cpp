/*
 * Both entry points check their arguments and pack them into a RenderJob, which Render runs on the
 * calling thread or on a worker it waits for. RunJob then goes through the range block by block:
 * the callback fills a buffer for each stream, a pair stream is folded down, and the samples are
 * interleaved into one output block that goes to the target. The first failure ends the render,
 * and blocks written before it stay in the target.
 */
#include "kernel/mixer/qzmixerrender.h"

#include <algorithm>
#include <vector>

#include "kernel/vocabulary/results.h"

namespace {

// Everything one render needs, with its result. The pointers are borrowed: the job sits on the
// entry point's stack, and Render does not return before the work is done, so they need only
// outlive that call.
struct RenderJob {
  QzMixerEngine* engine;
  IStream* target;
  uint32_t options;
  const QzMixdownStream* streams;
  int32_t count;
  int32_t width;
  int64_t start;
  int64_t length;
  QzMixdownCallback callback;
  void* context;
  void* project;
  HRESULT result;
};

// Maps an id of zero or below to the master. RunJob uses the answer only to learn that the bus
// exists; the callback is given the id, not the channel.
MixerChannel* FindBus(QzMixerEngine* engine, int32_t busId) {
  QzMixer* mixer = engine->GetChannelSet();
  if (!mixer) return nullptr;
  return busId <= 0 ? mixer->FindChannel(kMixerMaster, 0) : mixer->FindChannel(kMixerBus, busId);
}

// A stream may report success and still take fewer bytes than offered, so a short count is turned
// into a failure here; otherwise the output would lose samples unnoticed.
HRESULT WriteAll(IStream* target, const void* data, ULONG bytes) {
  ULONG written = 0;
  HRESULT hr = target->Write(data, bytes, &written);
  if (FAILED(hr)) return hr;
  return written == bytes ? S_OK : STG_E_MEDIUMFULL;
}

constexpr int32_t kPairChannels = 2;

// Knows exact pairs only: 0x30 gives 2, while a mix of pairs such as 0x0F gives -1. Twice the
// index is the pair's first channel, so 0x30 starts at channel 4.
int32_t PairIndex(int32_t mask) {
  switch (mask) {
    case 0x03: return 0;
    case 0x0C: return 1;
    case 0x30: return 2;
    default: return -1;
  }
}

// Describes interleaved floats: two channels at 48000 Hz give a block align of 8 and 384000 bytes
// per second.
WAVEFORMATEX FloatFormat(int32_t channels, uint32_t rate) {
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_IEEE_FLOAT;
  f.nChannels = static_cast<WORD>(channels);
  f.nSamplesPerSec = rate;
  f.wBitsPerSample = 32;
  f.nBlockAlign = static_cast<WORD>(channels * sizeof(float));
  f.nAvgBytesPerSec = rate * f.nBlockAlign;
  return f;
}

// One pair of the master's six channels in `six`, folded into `part` (the
// stream's width, zeroed) by the stream's callback or the default fold.
void FoldPair(const QzMixdownStream& stream, uint32_t rate, const float* six, float* pair, float* scratch,
              float* part, int32_t frames) {
  const int32_t mask = stream.flags & kMixdownStreamPairMask;
  // Relies on QzMixerEngine_MixdownStreams having refused masks that PairIndex does not know,
  // since -1 would put the reads below ch. 0.
  const int32_t first = kPairChannels * PairIndex(mask);
  // Takes the pair out of the six-channel frames: with mask 0x0C, first is 2 and frame 1 comes
  // from six[8] and six[9].
  for (int32_t f = 0; f < frames; ++f)
    for (int32_t c = 0; c < kPairChannels; ++c)
      pair[f * kPairChannels + c] = six[static_cast<size_t>(f) * kMixdownSurroundChannels + first + c];
  auto fold = reinterpret_cast<QzMixdownPairFoldCallback>(stream.surroundCallback);
  const WAVEFORMATEX to = FloatFormat(stream.width, rate), from = FloatFormat(kPairChannels, rate);
  // A callback that declines may leave anything in part, because the default fold below overwrites
  // every sample of these frames.
  if (fold && fold(&to, part, &from, pair, uint32_t(frames), uint32_t(mask), scratch) == 0) return;
  for (int32_t f = 0; f < frames; ++f) {
    const float left = pair[f * kPairChannels], right = pair[f * kPairChannels + 1];
    // Averaging keeps the mono result within the range of its inputs: 0.8 and 0.4 give 0.6.
    if (stream.width == 1) part[f] = 0.5f * (left + right);
    else part[f * kPairChannels] = left, part[f * kPairChannels + 1] = right;
  }
}

// Looks up all buses before the first block, so an unknown id fails with nothing written. A length
// of 0 succeeds and writes nothing.
HRESULT RunJob(RenderJob& job) {
  std::vector<MixerChannel*> buses(job.count);
  for (int32_t i = 0; i < job.count; ++i)
    if (!(buses[i] = FindBus(job.engine, job.streams[i].busId))) return QZ_E_NOTFOUND;
  std::vector<float> out(static_cast<size_t>(kMixdownBlockFrames) * job.width);
  std::vector<float> part(static_cast<size_t>(kMixdownBlockFrames) * kMixdownSurroundChannels);
  // A pair stream's six channels, its pair and the fold's scratch.
  std::vector<float> six(static_cast<size_t>(kMixdownBlockFrames) * kMixdownSurroundChannels);
  std::vector<float> pair(static_cast<size_t>(kMixdownBlockFrames) * kPairChannels);
  std::vector<float> scratch(static_cast<size_t>(kMixdownBlockFrames) * kPairChannels);
  WAVEFORMATEX mix{}, file{};
  // The rate is needed only for the formats handed to a pair fold; it is 0 when the engine cannot
  // give its formats, and the render goes on.
  const uint32_t rate = SUCCEEDED(job.engine->GetSampleFormats(&mix, &file)) ? mix.nSamplesPerSec : 0;
  for (int64_t done = 0; done < job.length;) {
    // The last block may be short: 2500 frames are rendered as 1024, 1024 and 452.
    const int32_t frames = static_cast<int32_t>(std::min<int64_t>(kMixdownBlockFrames, job.length - done));
    // Output channels that no stream covers keep these zeros and come out silent.
    std::fill(out.begin(), out.end(), 0.0f);
    // Streams are taken in array order and their samples are assigned, not summed, so where two
    // share an output channel the later one stays.
    for (int32_t s = 0; s < job.count; ++s) {
      const QzMixdownStream& stream = job.streams[s];
      // The buffers are reused for each stream, so old samples must go first. Without a callback
      // these zeros are what gets written.
      std::fill(part.begin(), part.begin() + static_cast<size_t>(frames) * stream.width, 0.0f);
      const bool folded = (stream.flags & kMixdownStreamPairMask) != 0;
      if (folded) std::fill(six.begin(), six.end(), 0.0f);
      if (job.callback) {
        // The position is absolute on the timeline, start plus the frames already done. A pair
        // stream asks for all six channels, whatever its own width.
        const HRESULT hr = job.callback(job.context, job.project, stream.busId, job.start + done,
                                        folded ? six.data() : part.data(), frames,
                                        folded ? kMixdownSurroundChannels : stream.width);
        if (FAILED(hr)) return hr;
      }
      if (folded) FoldPair(stream, rate, six.data(), pair.data(), scratch.data(), part.data(), frames);
      // The program's render applies the bus's fader, pan and mute (as it does
      // in playback): the samples are written as it gave them.
      for (int32_t c = 0; c < stream.width; ++c)
        for (int32_t f = 0; f < frames; ++f)
          out[static_cast<size_t>(f) * job.width + stream.firstChannel + c] = part[static_cast<size_t>(f) * stream.width + c];
    }
    // Only the frames of this block are written, not the whole buffer: 452 stereo frames are 3616
    // bytes.
    const HRESULT hr = WriteAll(job.target, out.data(), static_cast<ULONG>(sizeof(float) * frames * job.width));
    if (FAILED(hr)) return hr;
    done += frames;
  }
  return S_OK;
}

// The outcome travels back in the job, not in the exit code. The raised priority needs no undoing
// because the thread ends here.
DWORD WINAPI RenderThread(void* param) {
  RenderJob* job = static_cast<RenderJob*>(param);
  if (job->options & kMixdownHighPriority) SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
  job->result = RunJob(*job);
  return 0;
}

HRESULT Render(RenderJob& job) {
  if (job.options & kMixdownThreaded) {
    HANDLE thread = CreateThread(nullptr, 0, RenderThread, &job, 0, nullptr);
    if (!thread) return HRESULT_FROM_WIN32(GetLastError());
    // The worker uses the caller's job through a pointer, so this wait must have no timeout; it
    // also makes job.result ready to read.
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    return job.result;
  }
  // Read before the priority is raised, so that the caller's thread gets its own level back
  // afterwards, also when the render fails.
  const int previous = GetThreadPriority(GetCurrentThread());
  if (job.options & kMixdownHighPriority) SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
  job.result = RunJob(job);
  if (job.options & kMixdownHighPriority) SetThreadPriority(GetCurrentThread(), previous);
  return job.result;
}

}  // namespace

HRESULT QzMixerEngine_Mixdown(QzMixerEngine* engine, IStream* target, int32_t bus, uint32_t options,
                              const wchar_t* file, int64_t start, int64_t length, int32_t channels,
                              QzMixdownCallback callback, void* context, void* project) {
  (void)file;
  if (!engine || !target) return E_POINTER;
  if (start < 0 || length < 0 || channels < 1 || channels > kMixerStripChannels) return E_INVALIDARG;
  // A single-bus render is a list of one stream starting at output channel 0. Its zero flags keep
  // it out of the pair fold.
  const QzMixdownStream stream{bus < 0 ? 0 : bus, bus <= 0 ? kMixerMaster : kMixerBus, -1, 0, channels, 0,
                               nullptr, project};
  RenderJob job{engine, target, options, &stream, 1, channels, start, length, callback, context, project, S_OK};
  return Render(job);
}

HRESULT QzMixerEngine_MixdownStreams(QzMixerEngine* engine, IStream* target, void* context, uint32_t options,
                                     const QzMixdownStream* streams, int32_t count, const wchar_t* file,
                                     int64_t start, int64_t length, QzMixdownCallback callback, void* project) {
  (void)file;
  if (!engine || !target || !streams) return E_POINTER;
  if (count < 1 || start < 0 || length < 0) return E_INVALIDARG;
  int32_t width = 0;
  // The output is as wide as the furthest stream end: streams of two channels at 0 and at 4 give a
  // width of 6, with channels 2 and 3 silent.
  for (int32_t i = 0; i < count; ++i) {
    const QzMixdownStream& s = streams[i];
    if (s.firstChannel < 0 || s.width < 1 || s.width > kMixerStripChannels ||
        s.firstChannel + s.width > kMixdownMaxStreamChannels)
      return E_INVALIDARG;
    // A pair is one of the three, folded into one or two channels.
    const int32_t pairMask = s.flags & kMixdownStreamPairMask;
    if (pairMask && (PairIndex(pairMask) < 0 || s.width > kPairChannels)) return E_INVALIDARG;
    width = std::max(width, s.firstChannel + s.width);
  }
  RenderJob job{engine, target, options, streams, count, width, start, length, callback, context, project, S_OK};
  return Render(job);
}
