/*
 * Keeps the installed disc formats behind one service object and falls back to a quiet
 * implementation, so callers always get an object and see a lack of formats as a result code.
 */
#include "render/makemovie/discstreamformats.h"

#include "kernel/base/qzservice.h"
#include "kernel/vocabulary/results.h"

namespace {

// Without the disc library: no class, row 0, no estimate.
struct QuietDiscFormats final : IDiscStreamFormats {
  int VideoRow(double, bool) override { return 0; }
  HRESULT MakeVideoStream(int, IQzRenderFileClass** renderClass, QZTEMPLATE** format) override {
    return Nothing(renderClass, format);
  }
  HRESULT MakeAudioStream(bool, uint32_t, IQzRenderFileClass** renderClass, QZTEMPLATE** format) override {
    return Nothing(renderClass, format);
  }
  uint64_t EstimateStreamBytes(int64_t, int64_t) override { return 0; }

 private:
  static HRESULT Nothing(IQzRenderFileClass** renderClass, QZTEMPLATE** format) {
    // Both outputs are cleared before the error goes back, so a caller that looks at them after
    // QZ_E_NOCODEC finds null and not leftovers.
    if (!renderClass || !format) return E_POINTER;
    *renderClass = nullptr;
    *format = nullptr;
    return QZ_E_NOCODEC;
  }
};

QzService<IDiscStreamFormats, QuietDiscFormats> g_formats;

}  // namespace

IDiscStreamFormats* MakeMovie_InstallDiscFormats(IDiscStreamFormats* formats) { return g_formats.Install(formats); }

IDiscStreamFormats& MakeMovie_DiscFormats() { return g_formats.Get(); }
