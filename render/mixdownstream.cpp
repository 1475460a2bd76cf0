/*
 * Turns the mix of a project's buses into readable audio streams: a read fetches float frames from
 * the engine, places them in the stream's channels, resamples them when the project's rate differs
 * and converts them to the stream's sample type. The creating functions fix the channel map and
 * the source buses; after that, ReadSamples goes through Mix either straight to the engine or to a
 * group, which mixes its buses together in blocks and keeps the recent ones for the next reader. A
 * group is reference counted and needs its slots before its first read. Reads that follow one
 * another continue the resampler's state, while a jump sets it up again.
 */
#include "render/mixdownstream.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <new>
#include <vector>

#include "kernel/audio/qzaudioresample.h"
#include "kernel/audio/qzaudiosamples.h"
#include "kernel/base/qzrefcounted.h"
#include "kernel/fileio/qzfileiomgr.h"
#include "kernel/fileio/qzfilelessstream.h"
#include "kernel/vocabulary/results.h"
#include "model/core/project.h"
#include "model/mixer/audioproperties.h"
#include "model/services/audioengine.h"
#include "render/rendercore.h"
#include "render/renderstream.h"

namespace {

// The engine mixes in chunks of this many frames from the first frame of a
// render; a group's blocks lie on them, so the buses of one block come from
// one chunk of the engine.
constexpr int32_t kGroupBlockFrames = 2048;
// Bus index 0 is turned into this id before it reaches the engine and other indexes pass
// unchanged: 0 gives -1, 3 gives 3.
constexpr int32_t kMasterBusId = -1;
constexpr int32_t kSurroundChannels = 6;
constexpr int32_t kStereo = 2;
// The largest span asked of Mix in one call during a read, which lets mix_ keep a fixed size. It
// equals four group blocks, though a span that starts inside a block touches five.
constexpr int32_t kMixBlockFrames = 8192;

// The engine's id of bus index `bus` (0 the master).
int32_t EngineBusId(int32_t bus) { return bus <= 0 ? kMasterBusId : bus; }

}  // namespace

// Mixes several buses in step and shares the result between their readers. Only the reference
// count is interlocked; slots, blocks and origin have no lock, so reads through one group must not
// overlap. The project is held as a plain pointer and must outlive the group's last read.
class MixdownGroup {
 public:
  explicit MixdownGroup(QZPROJECT* project) : project_(project) {}
  void AddRef() { InterlockedIncrement(&references_); }
  void Release() {
    if (InterlockedDecrement(&references_) == 0) delete this;
  }
  // A slot for the mix of the bus at `channels` channels; -1 without memory.
  // Slots are added before the first read.
  int AddSlot(int32_t bus, int32_t channels) {
    try {
      // A call always appends, even for a bus that already has a slot, so the returned number
      // stays valid for the group's life. A block holds one mix per slot known when it was mixed;
      // a slot added later would index past the end of the older blocks.
      slots_.push_back(Slot{EngineBusId(bus), channels});
    } catch (const std::bad_alloc&) {
      return -1;
    }
    return int(slots_.size()) - 1;
  }
  // `n` frames of the slot's mix from mix frame `at` (0 or later) into `out`.
  HRESULT Read(const AudioEngine_RenderCallbacks* engine, int slot, int64_t at, float* out, int32_t n) {
    const Slot& s = slots_[size_t(slot)];
    // The first read of any slot fixes where block 0 starts, for all slots. With a resampled
    // stream that can be a frame of the resampler's history, ahead of the first frame put out.
    if (origin_ < 0) origin_ = at;
    for (int32_t done = 0; done < n;) {
      const int64_t position = at + done;
      // With origin 1000, a read of 3000 frames from 5000 starts in block 1 (4000 / 2048), which
      // begins at 3048. It copies 96 frames from offset 1952, then all 2048 of block 2, then 856
      // of block 3. A position before the origin gets -1, because division would round it towards
      // block 0.
      const int64_t index = position >= origin_ ? (position - origin_) / kGroupBlockFrames : -1;
      const Block* block = nullptr;
      const HRESULT hr = index >= 0 ? Find(engine, index, &block) : S_FALSE;
      if (FAILED(hr)) return hr;
      // S_FALSE passes the FAILED test above, so the null block is what marks a span the group
      // cannot serve. The engine then mixes the whole rest of the request in one call, including
      // any later frames that lie in kept blocks.
      if (!block) {
        // Before what the group holds: mixed on its own, out of step.
        std::fill(out + size_t(done) * s.channels, out + size_t(n) * s.channels, 0.0f);
        return engine->render(nullptr, project_, s.busId, position, out + size_t(done) * s.channels, n - done,
                              s.channels);
      }
      const int64_t blockStart = origin_ + index * kGroupBlockFrames;
      const int32_t offset = int32_t(position - blockStart);
      const int32_t count = std::min(n - done, kGroupBlockFrames - offset);
      std::memcpy(out + size_t(done) * s.channels, block->mix[size_t(slot)].data() + size_t(offset) * s.channels,
                  size_t(count) * s.channels * sizeof(float));
      done += count;
    }
    return S_OK;
  }

 private:
  struct Slot {
    int32_t busId;
    int32_t channels;
  };
  // One span of 2048 frames with the mix of every slot. The 32 blocks kept cover 65536 frames,
  // about 1.4 seconds at 48,000 Hz. If one reader runs further ahead than that, the next reader's
  // earlier frames are gone and are mixed outside the group.
  struct Block {
    int64_t index;
    std::vector<std::vector<float>> mix;  // per slot
  };
  // Blocks the group keeps: the streams of a file read the same span in
  // turn, and a span may cross several blocks.
  static constexpr size_t kKeptBlocks = 32;
  // Private, so that a group can only end through Release and never on the stack or by a plain
  // delete elsewhere.
  ~MixdownGroup() = default;
  // The block of `index`, mixing the blocks up to it; null (S_FALSE) for a
  // block older than the group keeps.
  HRESULT Find(const AudioEngine_RenderCallbacks* engine, int64_t index, const Block** found) {
    *found = nullptr;
    // The kept blocks have consecutive indexes, so the first one tells whether a block is gone,
    // and the distance from it is the position in the deque.
    if (!blocks_.empty() && index < blocks_.front().index) return S_FALSE;
    // A jump forward mixes each block in between as well, which keeps the indexes consecutive and
    // takes the engine through the span in order. An empty group starts directly at the wanted
    // block. The pointer handed out lasts until that block is dropped by later mixing, so Read
    // copies from it before it looks for the next one.
    for (int64_t next = blocks_.empty() ? index : blocks_.back().index + 1; next <= index; ++next) {
      const HRESULT hr = MixBlock(engine, next);
      if (FAILED(hr)) return hr;
    }
    *found = &blocks_[size_t(index - blocks_.front().index)];
    return S_OK;
  }
  // Mixes block `index` of every slot after the last one.
  HRESULT MixBlock(const AudioEngine_RenderCallbacks* engine, int64_t index) {
    // The block is built apart and joins the deque only when every slot has been mixed. After a
    // failure the deque ends where it did, and the next Find tries the same index again.
    Block block{index, {}};
    try {
      block.mix.resize(slots_.size());
      for (size_t i = 0; i < slots_.size(); ++i)
        block.mix[i].assign(size_t(kGroupBlockFrames) * slots_[i].channels, 0.0f);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    const int64_t at = origin_ + index * kGroupBlockFrames;
    // All slots are mixed at the same position before the next block begins; mixing one bus far
    // ahead of the others would lose the common chunk.
    for (size_t i = 0; i < slots_.size(); ++i) {
      const HRESULT hr = engine->render(nullptr, project_, slots_[i].busId, at, block.mix[i].data(),
                                        kGroupBlockFrames, slots_[i].channels);
      if (FAILED(hr)) return hr;
    }
    try {
      blocks_.push_back(std::move(block));
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    // Dropping happens after the append, so the newest block, the one Find is heading for, is
    // never the one removed.
    if (blocks_.size() > kKeptBlocks) blocks_.pop_front();
    return S_OK;
  }
  QZPROJECT* project_;
  volatile LONG references_ = 1;
  std::vector<Slot> slots_;
  std::deque<Block> blocks_;
  // Negative until the first read; mix frames given to Read are 0 or later, so -1 cannot be a real
  // origin.
  int64_t origin_ = -1;
};

namespace {

// Presents one or more buses as a single stream of fixed rate, channel count and length. The
// buffers are members so that successive reads reuse their memory. The project is not owned and
// must outlive the stream, since the destructor still passes it to the engine.
class MixdownStream final : public QzFilelessAudioStream {
 public:
  // What one bus gives the stream: the bus's mix read through its map into
  // the stream's channels from `firstChannel` on.
  struct Source {
    int32_t busId;  // the engine's id of the bus
    MixdownChannelMap map;
    int slot;       // the bus's slot of the group, or -1 without a group
    // Sources write their channels by assignment, not by adding, so two sources must not cover the
    // same channels.
    int32_t firstChannel;
    int32_t channels;
  };
  MixdownStream(QZPROJECT* project, const _qzwaveformat& format, int64_t first, int64_t frames, uint32_t mixRate,
                std::vector<Source>&& sources, MixdownGroup* group)
      : project_(project), format_(format), first_(first), frames_(frames), mixRate_(mixRate),
        sources_(std::move(sources)), group_(group) {
    // The stream takes its own reference, so the creator can release its one as soon as the stream
    // exists. A null group is accepted and means direct mixing.
    MixdownGroup_AddRef(group_);
  }

  HRESULT STDMETHODCALLTYPE GetFormat(_QZFILESTREAMFORMATINFOv2* format) override {
    if (!format) return E_POINTER;
    std::memset(format, 0, sizeof(*format));
    format->size = QZFILESTREAMFORMATINFO_SIZE;
    format->type = QZSTREAM_AUDIO;
    format->length = frames_;
    format->format.wave = format_;
    return S_OK;
  }
  // Integer PCM or float of the stream's rate and channels.
  HRESULT STDMETHODCALLTYPE SetFormat(_QZFILESTREAMFORMATINFOv2* format) override {
    if (!format) return E_POINTER;
    const _qzwaveformat& w = format->format.wave;
    // Rate and channel count are fixed because the channel map, the length in frames and the
    // resampler's ratio depend on them. Only the sample type can change, as it matters just in the
    // final conversion from float.
    if (format->type != QZSTREAM_AUDIO || w.sampleRate != format_.sampleRate || w.channels != format_.channels ||
        w.sampleType == QZSAMPLE_NONE)
      return QZ_E_UNKNOWNFORMAT;
    // A caller that leaves the channel mask at zero keeps the one the stream had.
    const uint32_t mask = format_.channelMask;
    format_ = w;
    if (!format_.channelMask) format_.channelMask = mask;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ReadSamples(int64_t position, _qzmemorytoken buffer, int32_t frames,
                                        int32_t* read) override {
    if (read) *read = 0;
    if (position < 0 || frames < 0) return E_INVALIDARG;
    if (position >= frames_) return S_FALSE;
    const AudioEngine_RenderCallbacks* engine = AudioEngine_GetRenderCallbacks();
    if (!engine || !engine->render) return E_NOTIMPL;
    // A read across the end is shortened: with 1000 frames in the stream, 200 asked from 900 give
    // 100. The buffer test below uses the shortened count, so the last read needs no room for the
    // full request.
    frames = int32_t(std::min<int64_t>(frames, frames_ - position));
    CMappingOfQzMemoryToken map(buffer, QZTOKEN_ACCESS_WRITE);
    uint8_t* out = static_cast<uint8_t*>(map.Pointer());
    if (!out || buffer.size < uint32_t(frames) * format_.blockAlign) return E_INVALIDARG;
    const QzSampleType type = QzSampleType(format_.sampleType);
    try {
      mix_.resize(size_t(kMixBlockFrames) * format_.channels);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    // A mix rate of 0 means the project's formats could not be had; the stream then reads as if
    // the engine ran at the output rate.
    HRESULT hr = mixRate_ && mixRate_ != format_.sampleRate ? ReadResampled(engine, position, out, frames, type)
                                                            : ReadAtMixRate(engine, position, out, frames, type);
    if (FAILED(hr)) return hr;
    if (read) *read = frames;
    return S_OK;
  }

 private:
  int64_t StreamFrames() const override { return frames_; }
  uint32_t StreamRate() const override { return format_.sampleRate; }
  int32_t StreamBlockAlign() const override { return format_.blockAlign; }
  ~MixdownStream() override {
    const AudioEngine_RenderCallbacks* engine = AudioEngine_GetRenderCallbacks();
    // Called once for each stream destroyed, even one that was never read; the callback is
    // optional.
    if (engine && engine->finished) engine->finished(project_);
    if (resampler_) QzAudio_Resample2Close(resampler_);
    MixdownGroup_Release(group_);
  }
  // The engine's mix of a source's bus of `n` frames from mix frame `at` (0
  // or later) at its map's channels.
  HRESULT EngineMix(const AudioEngine_RenderCallbacks* engine, const Source& source, int64_t at, float* mix,
                    int32_t n) {
    if (group_ && source.slot >= 0) return group_->Read(engine, source.slot, at, mix, n);
    // Zeroed first, so that frames the engine leaves untouched are silence and not remains of an
    // earlier read.
    std::fill(mix, mix + size_t(n) * source.map.engineChannels, 0.0f);
    return engine->render(nullptr, project_, source.busId, at, mix, n, source.map.engineChannels);
  }
  // The pass's channels of `n` frames from mix frame `at` (may be negative:
  // silence before the timeline) into `mix`, at the format's channels.
  HRESULT Mix(const AudioEngine_RenderCallbacks* engine, int64_t at, float* mix, int32_t n) {
    const int32_t channels = format_.channels;
    std::fill(mix, mix + size_t(n) * channels, 0.0f);
    // A span wholly before frame 0 returns silence without reaching the engine or the group, so it
    // cannot set the group's origin.
    if (at + n <= 0) return S_OK;
    // With at = -100 and n = 256, the first 100 frames stay silent and 156 are mixed from frame 0.
    const int32_t skip = at < 0 ? int32_t(-at) : 0;
    const int32_t count = n - skip;
    for (const Source& source : sources_) {
      try {
        engineMix_.resize(size_t(count) * source.map.engineChannels);
      } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
      }
      const HRESULT hr = EngineMix(engine, source, at + skip, engineMix_.data(), count);
      if (FAILED(hr)) return hr;
      // The last route may ask for more channels than are left in the stream; the surplus is cut
      // here so that it does not run into the next frame.
      const int32_t width = std::min(source.channels, channels - source.firstChannel);
      for (int32_t f = 0; f < count; ++f) {
        const float* from = engineMix_.data() + size_t(f) * source.map.engineChannels;
        float* to = mix + size_t(skip + f) * channels + source.firstChannel;
        // A pick of -1 is an output channel without a speaker and stays silent.
        for (int32_t c = 0; c < width; ++c) to[c] = source.map.picks[c] >= 0 ? from[source.map.picks[c]] : 0.0f;
      }
    }
    return S_OK;
  }
  HRESULT ReadAtMixRate(const AudioEngine_RenderCallbacks* engine, int64_t position, uint8_t* out, int32_t frames,
                        QzSampleType type) {
    for (int32_t done = 0; done < frames;) {
      const int32_t n = std::min(kMixBlockFrames, frames - done);
      HRESULT hr = Mix(engine, first_ + position + done, mix_.data(), n);
      if (SUCCEEDED(hr))
        hr = QzAudio_Copy(out + size_t(done) * format_.blockAlign, type, mix_.data(), QZSAMPLE_FLOAT32, uint32_t(n),
                          format_.channels, 1.0f);
      if (FAILED(hr)) return hr;
      done += n;
    }
    return S_OK;
  }
  // The resampler set for output frame `position`: its history is the mix
  // just before the input time of that frame, its origin the time's fraction.
  HRESULT SeekResampler(const AudioEngine_RenderCallbacks* engine, int64_t position) {
    // Output frames per input frame, the inverse of the step through the mix: 44,100 from 48,000
    // Hz gives 0.91875.
    const double ratio = double(format_.sampleRate) / double(mixRate_);
    HRESULT hr = resampler_ ? QzAudio_Resample2ResetEx(resampler_, QZSAMPLE_FLOAT32, format_.channels, ratio,
                                                       QZRESAMPLE_QUALITY_BEST)
                            : QzAudio_Resample2OpenEx(QZSAMPLE_FLOAT32, format_.channels, ratio,
                                                      QZRESAMPLE_QUALITY_BEST, &resampler_);
    if (FAILED(hr)) return hr;
    // Exact in whole numbers: output frame f lies at mix frame f * mixRate / outputRate.
    const int64_t output = first_ + position;
    // For output frame 100 at 44,100 Hz from a 48,000 Hz mix: 4,800,000 / 44,100 is 108, remainder
    // 37,200, so reading starts at mix frame 108 with origin 0.8435. Whole numbers keep the
    // position from drifting late in a long project.
    const int64_t scaled = output * int64_t(mixRate_);
    const int64_t whole = scaled / int64_t(format_.sampleRate);
    const double origin = double(scaled % int64_t(format_.sampleRate)) / double(format_.sampleRate);
    const uint32_t history = QzAudio_Resample2GetHistoryFrames(resampler_);
    std::vector<float> past;
    try {
      past.resize(size_t(history) * format_.channels);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    for (uint32_t done = 0; SUCCEEDED(hr) && done < history;) {
      const int32_t n = int32_t(std::min<uint32_t>(uint32_t(kMixBlockFrames), history - done));
      // Near the start of the timeline this position is negative, and Mix supplies silence for the
      // missing past.
      hr = Mix(engine, whole - int64_t(history) + done, past.data() + size_t(done) * format_.channels, n);
      done += uint32_t(n);
    }
    if (SUCCEEDED(hr) && history) hr = QzAudio_Resample2SetHistory(resampler_, past.data(), history);
    if (SUCCEEDED(hr)) hr = QzAudio_Resample2SetOrigin(resampler_, origin);
    mixAt_ = whole;
    nextOutput_ = position;
    return hr;
  }
  HRESULT ReadResampled(const AudioEngine_RenderCallbacks* engine, int64_t position, uint8_t* out, int32_t frames,
                        QzSampleType type) {
    // A read that starts where the last one ended keeps the filter's state, so there is no seam
    // between the two. Any other position, and the first read, need a seek.
    if (!resampler_ || position != nextOutput_) {
      const HRESULT hr = SeekResampler(engine, position);
      if (FAILED(hr)) return hr;
    }
    try {
      resampled_.resize(size_t(frames) * format_.channels);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    for (int32_t made = 0; made < frames;) {
      const int64_t need = QzAudio_Resample2GetSrcFromDst(resampler_, frames - made);
      // At least one frame is fed, so that the loop still moves on when the resampler reports that
      // it needs none; at most as many as mix_ holds. A large request therefore takes several
      // rounds, each asking anew for what is still to be made.
      const int32_t n = int32_t(std::clamp<int64_t>(need, 1, kMixBlockFrames));
      HRESULT hr = Mix(engine, mixAt_, mix_.data(), n);
      if (FAILED(hr)) return hr;
      // All the frames handed over count as taken, even when the resampler gives back none in this
      // round.
      mixAt_ += n;
      const int32_t got = QzAudio_Resample2Process(resampler_, mix_.data(), uint32_t(n),
                                                   resampled_.data() + size_t(made) * format_.channels,
                                                   uint32_t(frames - made));
      if (got < 0) return E_FAIL;
      made += got;
    }
    nextOutput_ = position + frames;
    return QzAudio_Copy(out, type, resampled_.data(), QZSAMPLE_FLOAT32, uint32_t(frames), format_.channels, 1.0f);
  }

  QZPROJECT* project_;
  _qzwaveformat format_;
  // Counted at the stream's rate, not the project's; SeekResampler converts it to mix frames
  // together with the read position.
  int64_t first_;
  int64_t frames_;
  uint32_t mixRate_;  // the project's; another output rate is resampled to
  std::vector<Source> sources_;
  MixdownGroup* group_;
  std::vector<float> mix_;
  std::vector<float> engineMix_;
  QZRESAMPLE2 resampler_ = nullptr;
  std::vector<float> resampled_;
  int64_t mixAt_ = 0;        // the next mix frame the resampler takes
  int64_t nextOutput_ = -1;  // the output frame that follows without a seek
};

int32_t PopCount(uint32_t v) {
  int32_t n = 0;
  // Each pass clears the lowest set bit, so binary 1011 takes three passes and 0 takes none.
  for (; v; v &= v - 1) ++n;
  return n;
}

}  // namespace

HRESULT MixdownGroup_Create(QZPROJECT* project, MixdownGroup** group) {
  if (!group) return E_POINTER;
  *group = project ? new (std::nothrow) MixdownGroup(project) : nullptr;
  // The new group carries one reference, which belongs to the caller. A null project leaves the
  // result null and is told apart from lack of memory by the code returned.
  return *group ? S_OK : project ? E_OUTOFMEMORY : E_INVALIDARG;
}

void MixdownGroup_AddRef(MixdownGroup* group) {
  if (group) group->AddRef();
}

void MixdownGroup_Release(MixdownGroup* group) {
  if (group) group->Release();
}

// Decides whether the engine folds the mix to the output's channels or gives its full width for
// single speakers to be taken from it. Entries of picks that stay -1 are silent outputs.
MixdownChannelMap Mixdown_MapChannels(bool surroundMaster, uint32_t channelMask, int32_t outputChannels) {
  MixdownChannelMap map{};
  std::fill(std::begin(map.picks), std::end(map.picks), -1);
  outputChannels = std::clamp(outputChannels, 1, int32_t(sizeof(map.picks) / sizeof(map.picks[0])));
  const uint32_t speakers = channelMask & RENDER_CHANNELS_SPEAKERS;
  // Speakers are picked only if the mask names speakers and nothing else, the mix has them (a bus
  // that is not a surround master has just the stereo pair), and the output has a channel for
  // each. Failing one of these, the mix is folded.
  const bool pick = speakers && channelMask == speakers &&
                    (surroundMaster || (speakers & ~RENDER_CHANNELS_STEREO) == 0) && PopCount(speakers) <= outputChannels;
  if (!pick) {
    // The engine folds the mix to the format's channels (the 5.1 master to
    // stereo or mono, a stereo mix to mono).
    map.engineChannels = outputChannels;
    for (int32_t c = 0; c < outputChannels; ++c) map.picks[c] = c;
    return map;
  }
  map.engineChannels = surroundMaster ? kSurroundChannels : kStereo;
  int32_t next = 0;
  // Picks are packed in bit order: speaker bits 2 and 3 of a surround master become outputs 0 and
  // 1, with picks 2 and 3 out of six engine channels.
  for (int32_t bit = 0; bit < kSurroundChannels; ++bit)
    if (speakers & (1u << bit)) map.picks[next++] = bit;
  return map;
}

HRESULT MixdownStream_CreateForBus(QZPROJECT* project, const WAVEFORMATEX& format, int64_t firstSample, int64_t frames,
                                   int32_t bus, uint32_t channelMask, MixdownGroup* group,
                                   IQzReadAudioStream** stream) {
  if (!stream) return E_POINTER;
  *stream = nullptr;
  if (!project || frames < 0 || bus < 0) return E_INVALIDARG;
  _qzwaveformat qz{};
  // The extra bytes after the structure count except for plain PCM, where cbSize carries no
  // meaning. An extensible format with cbSize 22 gives 18 + 22 = 40 bytes, which must really
  // follow the reference passed in.
  HRESULT hr = qz.InitAsWfx(&format, sizeof(WAVEFORMATEX) + (format.wFormatTag == WAVE_FORMAT_PCM ? 0 : format.cbSize));
  if (FAILED(hr)) return hr;
  WAVEFORMATEX mix{}, file{};
  const uint32_t mixRate = SUCCEEDED(Project_GetAudioFormats(project, &mix, &file)) ? mix.nSamplesPerSec : 0;
  const bool surroundMaster = bus == 0 && Project_GetMasterBusMode(project) == kMasterModeSurround;
  const MixdownChannelMap map = Mixdown_MapChannels(surroundMaster, channelMask, qz.channels);
  int slot = -1;
  // The slot takes the engine's width, not the stream's, because the picks index into the full
  // mix.
  if (group && (slot = group->AddSlot(bus, map.engineChannels)) < 0) return E_OUTOFMEMORY;
  std::vector<MixdownStream::Source> sources;
  try {
    sources.push_back(MixdownStream::Source{EngineBusId(bus), map, slot, 0, int32_t(qz.channels)});
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  *stream = new (std::nothrow) MixdownStream(project, qz, firstSample, frames, mixRate, std::move(sources),
                                            slot >= 0 ? group : nullptr);
  return *stream ? S_OK : E_OUTOFMEMORY;
}

// Lays several buses side by side in one stream, each route taking the next free channels. A
// private group keeps the buses in step. Channels that no route reaches stay silent.
HRESULT MixdownStream_CreateRouted(QZPROJECT* project, const WAVEFORMATEX& format, int64_t firstSample,
                                   int64_t frames, const MixdownRoute* routes, int32_t count,
                                   IQzReadAudioStream** stream) {
  if (!stream) return E_POINTER;
  *stream = nullptr;
  if (!project || frames < 0 || !routes || count <= 0) return E_INVALIDARG;
  _qzwaveformat qz{};
  HRESULT hr = qz.InitAsWfx(&format, sizeof(WAVEFORMATEX) + (format.wFormatTag == WAVE_FORMAT_PCM ? 0 : format.cbSize));
  if (FAILED(hr)) return hr;
  WAVEFORMATEX mix{}, file{};
  const uint32_t mixRate = SUCCEEDED(Project_GetAudioFormats(project, &mix, &file)) ? mix.nSamplesPerSec : 0;
  MixdownGroup* group = nullptr;
  hr = MixdownGroup_Create(project, &group);
  if (FAILED(hr)) return hr;
  std::vector<MixdownStream::Source> sources;
  int32_t next = 0;
  // Ends once the channels are used up, so further routes are neither checked nor mixed. For four
  // channels, routes of 2, 1 and 2 start at 0, 2 and 3, and Mix cuts the third to one channel.
  for (int32_t i = 0; SUCCEEDED(hr) && i < count && next < int32_t(qz.channels); ++i) {
    const MixdownRoute& route = routes[i];
    if (route.bus < 0 || route.channels <= 0) {
      hr = E_INVALIDARG;
      break;
    }
    const bool surroundMaster = route.bus == 0 && Project_GetMasterBusMode(project) == kMasterModeSurround;
    // The bus's whole mix at the route's channels: the engine folds the 5.1
    // master to a stereo or mono route, a stereo bus to a mono one.
    const MixdownChannelMap map = Mixdown_MapChannels(surroundMaster, RENDER_CHANNELS_ALL, route.channels);
    const int slot = group->AddSlot(route.bus, map.engineChannels);
    if (slot < 0) {
      hr = E_OUTOFMEMORY;
      break;
    }
    try {
      sources.push_back(MixdownStream::Source{EngineBusId(route.bus), map, slot, next, route.channels});
    } catch (const std::bad_alloc&) {
      hr = E_OUTOFMEMORY;
    }
    next += route.channels;
  }
  if (SUCCEEDED(hr)) {
    *stream = new (std::nothrow) MixdownStream(project, qz, firstSample, frames, mixRate, std::move(sources), group);
    if (!*stream) hr = E_OUTOFMEMORY;
  }
  // Gives up the creator's reference on every path. A stream that was made holds its own, so the
  // group lives on with it; otherwise this frees the group.
  MixdownGroup_Release(group);
  return hr;
}

HRESULT MixdownStream_Create(QZPROJECT* project, const WAVEFORMATEX& format, int64_t firstSample, int64_t frames,
                             IQzReadAudioStream** stream) {
  // Bus 0 is the master. Without a group its mix comes straight from the engine at each read.
  return MixdownStream_CreateForBus(project, format, firstSample, frames, 0, RENDER_CHANNELS_ALL, nullptr, stream);
}
