#include "audio/mixdownrouting.h"

#include <cstddef>

#include "audio/hostmixerengine.h"
#include "audio/transportengine.h"
#include "framework/appprefs.h"
#include "framework/engineprefs.h"
#include "kernel/base/qzservice.h"
#include "model/core/project.h"
#include "model/mixer/audioproperties.h"

namespace {

// The sub-formats of an extensible target that a mixdown file can take.
constexpr GUID kSubFormatPcm = {0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
constexpr GUID kSubFormatFloat = {0x00000003, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
constexpr WORD kExtensibleExtraBytes = sizeof(WAVEFORMATEXTENSIBLE) - sizeof(WAVEFORMATEX);
constexpr WORD kMixdownChannels = 2;
constexpr uint32_t kBothChannels = 3;
// The loop record's "loop active" word, cleared for the pass.
static_assert(offsetof(QzTransportLoop, active) == 36, "loop record layout");

HRESULT RenderSilence(void*, void*, int32_t, int64_t, float*, int32_t, int32_t) { return S_OK; }

const AudioEngine_RenderCallbacks kDefaultCallbacks = {RenderSilence, RenderSilence, nullptr, nullptr};
QzService<const AudioEngine_RenderCallbacks> g_callbacks;  // none: silence
HostMixerMixdownState g_mixdown = {};
QzMixdownMixer* g_mixdownMixer = nullptr;  // flag 0x2 of the host: set exactly while it is open

QzMixerEngine* KernelMixer() {
  QzMixerEngine* engine = nullptr;
  if (FAILED(HostMixerEngine_QueryInterface(IID_IQzKernelMixer, reinterpret_cast<void**>(&engine)))) return nullptr;
  engine->Release();  // the host mixer keeps it
  return engine;
}

void Derive(WAVEFORMATEX* f, WORD tag, DWORD rate, WORD bits) {
  *f = WAVEFORMATEX{};
  f->wFormatTag = tag;
  f->nChannels = kMixdownChannels;
  f->nSamplesPerSec = rate;
  f->wBitsPerSample = bits;
  f->nBlockAlign = static_cast<WORD>(bits / 8 * kMixdownChannels);
  f->nAvgBytesPerSec = f->nBlockAlign * rate;
}

// A bus whose routing entry sends it into a bus or the master (not a hardware port).
bool RoutedIntoMix(const QZAUDIOPROPS& b, int32_t bus) { return (b.busOutputs[bus] & kMixerRouteToBus) != 0; }

int32_t BusCount(const QZPROJECT* project) {
  if (!project || !project->audioProps) return 0;
  const int32_t count = project->audioProps->busCount;
  return count < 0 ? 0 : count > kMixerMaxBuses ? kMixerMaxBuses : count;
}

bool Selected(int32_t mask, int32_t bus) { return bus + 1 < 32 && (static_cast<uint32_t>(mask) >> (bus + 1)) & 1u; }

// Gives each selected bus routed into the mix the output `word` (0 the mixdown, else its own entry).
void AssignSelectedBuses(QzMixerEngine* engine, const QZPROJECT* project, int32_t mask, bool ownEntry) {
  const QZAUDIOPROPS* b = project ? project->audioProps : nullptr;
  for (int32_t bus = 0; b && bus < BusCount(project); ++bus) {
    if (!Selected(mask, bus) || !RoutedIntoMix(*b, bus)) continue;
    MixerChannel* channel = nullptr;
    if (FAILED(engine->GetChannel(kMixerBus, bus, &channel))) continue;
    channel->SetOutput(ownEntry ? b->busOutputs[bus] : 0u, kBothChannels);
    channel->Release();
  }
}

// The master and every bus routed into the mix.
int32_t MaskOfEveryMixedBus(const QZPROJECT* project) {
  int32_t mask = kMixdownMaskMaster;
  for (int32_t bus = 0; bus < BusCount(project) && bus + 1 < 32; ++bus)
    if (RoutedIntoMix(*project->audioProps, bus)) mask |= static_cast<int32_t>(1u << (bus + 1));
  return mask;
}

// The transport's loop record, or an empty one without a transport.
QzTransportLoop CurrentLoopPoint() {
  QzTransportLoop loop = {-1, -1, -1, -1, -1, 0, 0, 0, QZTF_TIME, 0};
  TransportClient* client = TransportClient_Get();
  if (client && client->transport) client->transport->GetLoop(&loop);
  return loop;
}

void CloseMixdownMixer() {
  delete g_mixdownMixer;
  g_mixdownMixer = nullptr;
}

}  // namespace

const AudioEngine_RenderCallbacks* AudioEngineCore_GetRenderCallbacks() {
  const AudioEngine_RenderCallbacks* installed = g_callbacks.Installed();
  return installed ? installed : &kDefaultCallbacks;
}

const AudioEngine_RenderCallbacks* AudioEngine_InstallRenderCallbacks(const AudioEngine_RenderCallbacks* callbacks) {
  return g_callbacks.Install(callbacks);
}

void Mixdown_BuildFormats(const WAVEFORMATEX& target, WAVEFORMATEX* mix, WAVEFORMATEX* file) {
  Derive(mix, static_cast<WORD>(g_enginePrefs.mixFormatTag), target.nSamplesPerSec,
         static_cast<WORD>(g_enginePrefs.mixBitDepth));
  WORD tag = target.wFormatTag;
  if (tag == WAVE_FORMAT_EXTENSIBLE) {
    // Only a record long enough to hold its sub-format is read as one.
    const auto& extensible = reinterpret_cast<const WAVEFORMATEXTENSIBLE&>(target);
    tag = 0;
    if (target.cbSize >= kExtensibleExtraBytes && IsEqualGUID(extensible.SubFormat, kSubFormatPcm)) tag = WAVE_FORMAT_PCM;
    if (target.cbSize >= kExtensibleExtraBytes && IsEqualGUID(extensible.SubFormat, kSubFormatFloat))
      tag = WAVE_FORMAT_IEEE_FLOAT;
    if (tag == 0) {
      *file = WAVEFORMATEX{};
      return;
    }
  }
  Derive(file, tag, target.nSamplesPerSec, target.wBitsPerSample);
}

HRESULT HostMixerEngine_BeginMixdownRouting(QZPROJECT* project, const WAVEFORMATEX* format, int64_t start,
                                            int64_t length, int32_t mask, BOOL restore) {
  QzMixerEngine* engine = KernelMixer();
  if (!engine) return E_UNEXPECTED;
  if (!format) return E_POINTER;
  if (start < 0 || length < 0) return E_INVALIDARG;
  if (g_mixdown.active || g_mixdownMixer) return HRESULT_FROM_WIN32(ERROR_BUSY);
  HRESULT hr = engine->Reset();  // the pass starts from a clean live graph
  if (SUCCEEDED(hr)) hr = HostMixerEngine_SetGraphLive(FALSE, 0, 0);
  if (FAILED(hr)) return hr;

  // The buses that feed the mix go into the mixdown; buses on hardware ports stay out.
  if (mask == kMixdownMaskAll) mask = MaskOfEveryMixedBus(project);
  else AssignSelectedBuses(engine, project, mask, false);

  QzMixdownOpenRecord record = {};
  record.size = sizeof record;
  record.window = TransportClient_GetFrameWindow();
  Mixdown_BuildFormats(*format, &record.mixFormat, &record.fileFormat);
  record.renderCallback = reinterpret_cast<void*>(AudioEngineCore_GetRenderCallbacks()->render);
  record.renderContext = project;
  hr = QzMixdownMixer::Open(engine, &record, mask, &g_mixdownMixer);
  if (SUCCEEDED(hr)) {
    // The pass renders the range once: the loop stays off.
    QzTransportLoop loop = CurrentLoopPoint();
    loop.active = 0;
    hr = g_mixdownMixer->SetPlayRange(-1, -1, 1, &loop);
  }
  if (SUCCEEDED(hr)) hr = g_mixdownMixer->SetRenderRange(start, start + length);
  if (FAILED(hr)) {
    HostMixerEngine_EndMixdownRouting(project, mask, restore);
    return hr;
  }
  g_mixdown = {TRUE, project, *format, start, length, mask};
  g_mixdown.format.cbSize = 0;
  return S_OK;
}

HRESULT HostMixerEngine_EndMixdownRouting(QZPROJECT* project, int32_t mask, BOOL restore) {
  QzMixerEngine* engine = KernelMixer();
  if (!engine) return E_UNEXPECTED;
  if (g_mixdownMixer) {
    g_mixdownMixer->Stop();
    if (g_mixdownMixer->GetState() != kMixdownStateClosed) g_mixdownMixer->Stop();
    CloseMixdownMixer();
  }
  // Buses taken into the mixdown by an explicit mask get their own routing back.
  if (mask != kMixdownMaskAll) AssignSelectedBuses(engine, project, mask, true);
  g_mixdown = {};
  if (restore) HostMixerEngine_SetGraphLive(TRUE, 0, 0);
  return S_OK;
}

HostMixerMixdownState HostMixer_GetMixdownState() { return g_mixdown; }
const QzMixdownMixer* HostMixer_GetMixdownMixer() { return g_mixdownMixer; }
