/*
 * Makes and renders the cooked state of an OpenFX effect, either on a copy of the plug-in that the
 * state owns or on the instance's own object. Creation turns the time into a position in frames.
 * Each render first takes the lock if the object is shared, writes this state's rate and duration
 * into the plug-in, lends it the frame source and then calls the render action. The hash and the
 * digest walk the parameters and add their values at the render time.
 */
#include "plumeengine/cookedplume.h"

#include <cstring>
#include <cwchar>
#include <new>

#include "framework/crc32.h"
#include "kernel/dib/qzdibops.h"
#include "plumeengine/plumeofxactions.h"
#include "plumeengine/plumeparameter.h"
#include "plumeengine/plumeparamrecord.h"
#include "plumeengine/plumeplugin.h"
#include "plumeengine/videoplugininstanceplume.h"

namespace {

constexpr DWORD kCookedPlumeBypassCopyMode = 3;
constexpr int32_t kLastParameterKind = kPlumeParamCustom;
// Must be at least the largest count that IntComponents and DoubleComponents return, which is 4
// for RGBA, because it sizes the value buffers.
constexpr int kMaxComponents = 4;
constexpr wchar_t kNullText = L'\0';

uint32_t CookedPlumeDigest(uint32_t v, const void* bytes, size_t length) { return v + Crc32_Update(v, bytes, length); }

// The field modes the plug-in renders: 0, 2, 3 and 4 stay, others are whole frames.
int32_t PluginFieldMode(int fieldMode) {
  return (fieldMode == 0 || fieldMode == 2 || fieldMode == 3 || fieldMode == 4) ? fieldMode
                                                                                  : kPlumeFieldModeProgressive;
}

PlumeFrameImage FrameOf(const VideoFxImage& image) {
  PlumeFrameImage frame;
  frame.header = image.header;
  frame.pixels = image.pixels;
  frame.stride = image.stride;
  frame.extension = image.extension;
  frame.time = image.time;
  return frame;
}

// Zero means the kind does not hold integers, which sends ForEachValue on to its next test.
int IntComponents(int32_t kind) {
  switch (kind) {
    case kPlumeParamBoolean:
    case kPlumeParamChoice:
    case kPlumeParamInteger: return 1;
    case kPlumeParamInteger2D: return 2;
    case kPlumeParamInteger3D: return 3;
    default: return 0;
  }
}

int DoubleComponents(int32_t kind) {
  switch (kind) {
    case kPlumeParamDouble: return 1;
    case kPlumeParamDouble2D: return 2;
    case kPlumeParamDouble3D:
    case kPlumeParamRGB: return 3;
    case kPlumeParamRGBA: return 4;
    default: return 0;
  }
}

// The engine's frame set is the plug-in's current frame source for one
// render call only.
class FrameSourceDuringRender {
 public:
  FrameSourceDuringRender(CPlumePlugIn* plugin, IUnknown* source) : plugin_(plugin) { plugin_->frame_source = source; }
  ~FrameSourceDuringRender() { plugin_->frame_source = nullptr; }
  FrameSourceDuringRender(const FrameSourceDuringRender&) = delete;
  FrameSourceDuringRender& operator=(const FrameSourceDuringRender&) = delete;

 private:
  CPlumePlugIn* plugin_;
};

}  // namespace

CVideoPluginCookedPlume::~CVideoPluginCookedPlume() {
  // A shared plug-in belongs to the instance and must survive the state.
  if (ownsPlugin) delete plugin;
}

// Position 1 at 30 frames a second gives 10,000,000 / 30 = 333,333 after truncation. A zero rate
// gives time 0 instead of a division by zero.
int64_t CVideoPluginCookedPlume::RenderTime() const {
  const double rate = frameRate;
  return rate != 0.0 ? static_cast<int64_t>(position * kPlumeTimeUnitsPerSecond / rate) : 0;
}

// Needs a non-null plugin. Rate and duration are written before every render because states
// sharing the object may carry different ones. The caller has to keep the returned lock until its
// render is over; dropping it early lets another state change them midway.
std::unique_lock<std::mutex> CVideoPluginCookedPlume::PrepareRender() const {
  std::unique_lock<std::mutex> hold;
  if (!ownsPlugin && instance) hold = std::unique_lock<std::mutex>(instance->RenderLock());
  plugin->frame_rate = frameRate;
  plugin->duration = duration;
  return hold;
}

template <typename Feed>
void CVideoPluginCookedPlume::ForEachValue(Feed&& feed) const {
  if (!plugin) return;
  const int64_t time = RenderTime();
  for (int i = 0; i < plugin->ParameterCount(); ++i) {
    CPlumePlugInParameter* param = plugin->ParameterAt(i);
    if (!param) continue;
    const int32_t kind = param->kind;
    // A kind outside the known range ends the whole walk, not just this parameter.
    if (kind < kPlumeParamPage || kind > kLastParameterKind) return;
    if (const int n = IntComponents(kind)) {
      // Zeroed so that the bytes fed are defined even for a component the call does not fill.
      int32_t values[kMaxComponents] = {};
      param->GetIntsAt(kind, time, values, n);
      for (int c = 0; c < n; ++c) feed(&values[c], sizeof(values[c]));
    } else if (const int m = DoubleComponents(kind)) {
      double values[kMaxComponents] = {};
      param->GetDoublesAt(kind, time, values, m);
      for (int c = 0; c < m; ++c) feed(&values[c], sizeof(values[c]));
    } else if (kind == kPlumeParamString) {
      const wchar_t* text = param->TextAt(kind, time, true);
      // The terminator is fed as well, so "ab" followed by "c" differs from "a" followed by "bc".
      // A missing text feeds a lone terminator, the same bytes as an empty one.
      if (text)
        feed(text, (std::wcslen(text) + 1) * sizeof(wchar_t));
      else
        feed(&kNullText, sizeof(kNullText));
    }
  }
}

// The position is left out, so two times at which the parameters have equal values give the same
// key.
void CVideoPluginCookedPlume::HashInto(IVideoFxKeyInput* key) const {
  if (!key) return;
  key->AddBytes(&chainId, sizeof(chainId));
  for (const int32_t word : bypass) key->AddBytes(&word, sizeof(word));
  ForEachValue([key](const void* bytes, size_t length) { key->AddBytes(bytes, static_cast<uint32_t>(length)); });
}

uint32_t CVideoPluginCookedPlume::AddToDigest(uint32_t v) const {
  v = CookedPlumeDigest(v, &position, sizeof(position));
  for (const int32_t word : bypass) v = CookedPlumeDigest(v, &word, sizeof(word));
  ForEachValue([&v](const void* bytes, size_t length) { v = CookedPlumeDigest(v, bytes, length); });
  return v;
}

HRESULT CVideoPluginCookedPlume::ApplyFilter(const VideoFxImage& output, const VideoFxImage& input, BOOL,
                                             IUnknown* frameSource, int view, int viewCount, int fieldMode, double,
                                             DWORD, DWORD) {
  if (!plugin) return E_UNEXPECTED;
  // Bypass words apply only to renders of more than one view. The range test protects the index,
  // and the copy needs neither the plug-in nor its lock.
  if (viewCount > 1 && view >= 0 && view < kVideoFxViewCount && bypass[view]) {
    QzDibCopy(output.header, output.pixels, output.rect, output.stride, input.header, input.pixels, input.rect,
              input.stride, kCookedPlumeBypassCopyMode, 0.0, 0.0);
    return S_OK;
  }
  const PlumeFrameImage out = FrameOf(output);
  const PlumeFrameImage in = FrameOf(input);
  const std::unique_lock<std::mutex> hold = PrepareRender();
  // Declared after the lock, so it is destroyed first: the plug-in's frame source is cleared while
  // the lock is still held.
  const FrameSourceDuringRender source(plugin, frameSource);
  // A null input tells the action that the output is rendered in place.
  return PlumeActions_RenderFilter(plugin, out, input.header ? &in : nullptr, PluginFieldMode(fieldMode), view,
                                   viewCount);
}

HRESULT CVideoPluginCookedPlume::ApplyTransition(const VideoFxImage& output, const VideoFxImage& from, BOOL,
                                                 const VideoFxImage& to, BOOL, IUnknown* frameSource, int view,
                                                 int viewCount, int fieldMode, double, DWORD) {
  if (!plugin) return E_UNEXPECTED;
  const std::unique_lock<std::mutex> hold = PrepareRender();
  const FrameSourceDuringRender source(plugin, frameSource);
  // The progress is read at render time, so a value the renderer stored after cooking is the one
  // used.
  return PlumeActions_RenderTransition(plugin, FrameOf(output), FrameOf(from), FrameOf(to),
                                       PluginFieldMode(fieldMode), view, viewCount, progress);
}

HRESULT VideoPluginCookedPlume_Create(const CVideoPluginInstancePlume& instance, CPlumePlugIn* plugin,
                                      BOOL privateCopy, int64_t time, int64_t start, int64_t length,
                                      double frameRate, CVideoPluginCookedInfo** cooked) {
  if (!cooked) return E_POINTER;
  *cooked = nullptr;
  if (!plugin) return E_UNEXPECTED;
  auto* state = new (std::nothrow) CVideoPluginCookedPlume();
  if (!state) return E_OUTOFMEMORY;
  state->ownerRef.Copy(instance.ownerRef);
  if (privateCopy) {
    HRESULT hr = S_OK;
    CPlumePlugIn* copy = CPlumePlugIn::CreateInstance(plugin, &hr, true);
    if (!copy || FAILED(hr)) {
      // A copy can come back together with a failure code, so it is deleted as well; no copy with
      // a success code is reported as out of memory.
      delete copy;
      delete state;
      return FAILED(hr) ? hr : E_OUTOFMEMORY;
    }
    state->plugin = copy;
    state->ownsPlugin = true;
  } else {
    state->plugin = plugin;
  }
  // The state never keeps a zero rate, which would turn every position and render time into 0.
  const double rate = frameRate != 0.0 ? frameRate : kPlumeDefaultFrameRate;
  int64_t duration = length;
  // -1 stands for the owner's full duration, and progress then stays 0. Otherwise progress is the
  // elapsed share: 30 into a length of 120 is 0.25.
  if (length == -1) {
    state->progress = 0.0;
    duration = instance.ownerRef.GetDuration();
  } else {
    state->progress = length != 0 ? static_cast<double>(time - start) / static_cast<double>(length) : 0.0;
  }
  state->frameRate = rate;
  state->duration = duration;
  // Has to be set before PrepareRender, which reaches the shared object's lock through it.
  state->instance = &instance;
  {
    // Sets the plug-in's rate and duration already at cooking; the lock is let go at the end of
    // this block.
    const std::unique_lock<std::mutex> hold = state->PrepareRender();
  }
  // Two seconds after the start at 25 frames a second is position 50.0. Fractions are kept, so a
  // time between two frames is not rounded.
  state->position = static_cast<double>(time - start) / kPlumeTimeUnitsPerSecond * rate;
  state->floatFlag = (instance.Flags() & kVideoFxFlagFloatPixels) ? 1 : 0;
  state->instance = &instance;
  for (int v = 0; v < kVideoFxViewCount; ++v) state->bypass[v] = instance.IsBypassedFor(v) ? 1 : 0;
  state->chainId = instance.ownerRef.chainId;
  *cooked = state;
  return S_OK;
}
