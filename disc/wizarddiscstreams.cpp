/*
 * Makes the file class and template for a disc's video or sound through one object without state
 * of its own. Video goes from a row number through the disc video table to a video renderer; sound
 * goes straight from its channel layout and bit rate to an AC-3 one. Both end in Made, which takes
 * the class and the template from that renderer.
 */
#include "disc/wizarddiscstreams.h"

#include "disc/discformats.h"
#include "disc/filerender.h"
#include "kernel/vocabulary/results.h"
#include "render/makemovie/discstreamformats.h"

namespace {

// The renderer's class and a template it makes: QZ_E_NOCODEC without the
// class, S_FALSE with the class alone.
HRESULT Made(CQzFileRender& render, IQzRenderFileClass** renderClass, QZTEMPLATE** format) {
  if (!renderClass || !format) return E_POINTER;
  *renderClass = render.GetRenderFileClass();
  *format = nullptr;
  if (!*renderClass) return QZ_E_NOCODEC;
  *format = render.MakeTemplate();
  return *format ? S_OK : S_FALSE;
}

class WizardDiscStreams final : public IDiscStreamFormats {
 public:
  int VideoRow(double frameRate, bool widescreen) override { return DiscVideoFormats_RowFor(frameRate, widescreen); }
  HRESULT MakeVideoStream(int row, IQzRenderFileClass** renderClass, QZTEMPLATE** format) override {
    // Both results are cleared before the table is built, so a failed build or a refused row
    // leaves them null.
    if (!renderClass || !format) return E_POINTER;
    *renderClass = nullptr;
    *format = nullptr;
    DiscVideoFormats table;
    DiscVideoFormat made{};
    HRESULT hr = DiscVideoFormats_Build(&table);
    if (SUCCEEDED(hr)) hr = DiscVideoFormats_Get(table, row, &made);
    if (FAILED(hr)) return hr;
    CQzVideoFileRender render(made);
    return Made(render, renderClass, format);
  }
  HRESULT MakeAudioStream(bool surround, uint32_t bitRate, IQzRenderFileClass** renderClass,
                          QZTEMPLATE** format) override {
    const DiscAudioFormat row{0, surround ? kDiscAudioAc3Surround : kDiscAudioAc3Stereo, bitRate, 0, 0};
    CQzAudioFileRender render(row);
    // No pointer check is needed above: Made refuses null results before it writes to them.
    return Made(render, renderClass, format);
  }
  uint64_t EstimateStreamBytes(int64_t length, int64_t bitsPerSecond) override {
    return Disc_EstimateStreamBytes(length, bitsPerSecond);
  }
};
WizardDiscStreams g_streams;

}  // namespace

IDiscStreamFormats* Disc_WizardStreamFormats() { return &g_streams; }
