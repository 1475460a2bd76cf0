/*
 * Renders a project through the kernel mixer, either one bus or several bus outputs side by side.
 * Both render calls get a referenced mixer interface from the host mixer, hand the engine's
 * `render` callback to the kernel, release the interface and then run the `finished` callback if
 * one is set. The stream form becomes a render of the master when it has no layout entries. The
 * routing calls pass straight to the host mixer.
 */
#include "model/mixer/mixdownrender.h"

#include "model/services/audioengine.h"
#include "model/services/hostmixer.h"
#include "kernel/mixer/qzmixerrender.h"
#include "model/mixer/mixdown.h"
#include "model/core/project.h"
#include "framework/appprefs.h"

namespace {

// Only adds bits: a caller that already set one of them keeps it while the preference is off.
uint32_t RenderOptions(uint32_t options) {
  if (g_appPrefs.useThreadedRenderingMixer) options |= kMixdownThreaded;
  if (g_appPrefs.useHighPriorityRenderThread) options |= kMixdownHighPriority;
  return options;
}

HRESULT GetRenderInterface(QzMixerEngine** engine) {
  *engine = nullptr;
  return HostMixer_QueryInterface(IID_IQzKernelMixer, reinterpret_cast<void**>(engine));
}

// Lets the engine free what it kept for the render.
void EndOfRender(QZPROJECT* project) {
  if (const auto finished = AudioEngine_GetRenderCallbacks()->finished) finished(project);
}

}  // namespace

HRESULT Project_BeginMixdownRouting(QZPROJECT* project, const WAVEFORMATEX* format, int64_t start, int64_t length,
                                    int32_t mask, BOOL restore) {
  return HostMixer_BeginMixdownRouting(project, format, start, length, mask, restore);
}

HRESULT Project_EndMixdownRouting(QZPROJECT* project, int32_t mask, BOOL restore) {
  return HostMixer_EndMixdownRouting(project, mask, restore);
}

HRESULT Project_RenderMixdown(QZPROJECT* project, IStream* target, int32_t bus, uint32_t options,
                              const wchar_t* file, int64_t start, int64_t length, int32_t channels, void* context,
                              uint32_t /*ignored*/, int32_t /*value1*/, int32_t /*value2*/) {
  if (!project) return E_POINTER;
  QzMixerEngine* engine = nullptr;
  HRESULT hr = GetRenderInterface(&engine);
  if (FAILED(hr)) return hr;
  hr = QzMixerEngine_Mixdown(engine, target, bus, RenderOptions(options), file, start, length, channels,
                             AudioEngine_GetRenderCallbacks()->render, context, project);
  engine->Release();
  // Runs after a failed render as well, and only once the interface is released. The returns above
  // skip it, since no render was started there.
  EndOfRender(project);
  return hr;
}

HRESULT Project_RenderMixdownToStreams(QZPROJECT* project, IStream* target, uint32_t options, const wchar_t* file,
                                       int64_t start, int64_t length, int32_t channels, int32_t value1,
                                       int32_t value2, void* context, uint32_t ignored, BOOL multiStream) {
  if (!project) return E_POINTER;
  BusRenderEntry layout[64];
  int32_t count = 0;
  if (multiStream) {
    // Goes in as the room in `layout`; afterwards it is read as the number of entries filled.
    count = 64;
    const HRESULT hr = Project_BuildBusRenderLayout(project, &count, layout);
    if (FAILED(hr)) return hr;
  }
  if (count < 1)
    return Project_RenderMixdown(project, target, -1, options, file, start, length, channels, context, ignored,
                                 value1, value2);
  QzMixdownStream streams[64];
  // Each stream brings its own first channel and width, so `channels` counts only in the fallback
  // to the master above.
  for (int32_t i = 0; i < count; ++i) {
    const BusRenderEntry& e = layout[i];
    streams[i] = {e.busId, e.busKind, e.reserved, e.firstChannel, e.width, e.flags, e.surroundCallback,
                  e.callbackProject};
  }
  QzMixerEngine* engine = nullptr;
  HRESULT hr = GetRenderInterface(&engine);
  if (FAILED(hr)) return hr;
  hr = QzMixerEngine_MixdownStreams(engine, target, context, RenderOptions(options), streams, count, file, start,
                                    length, AudioEngine_GetRenderCallbacks()->render, project);
  engine->Release();
  EndOfRender(project);
  return hr;
}

// A null project gives FALSE, just as a non-zero state word does.
BOOL Project_IsMixerFlagClear(const QZPROJECT* project) { return project && project->mixerStateWord == 0; }
