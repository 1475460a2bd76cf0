#include "render/multichanneltemplatecheck.h"

#include <windows.h>
#include <mmreg.h>

#include "kernel/fileio/qzrenderinterfaces.h"
#include "kernel/fileio/writers/renderformat.h"

namespace {
constexpr WORD kStereoChannels = 2;

// A format that names speaker positions for its channels.
bool HasChannelMask(const WAVEFORMATEX* w) {
  if (w->wFormatTag != WAVE_FORMAT_EXTENSIBLE || w->cbSize < sizeof(WAVEFORMATEXTENSIBLE) - sizeof(WAVEFORMATEX))
    return false;
  return reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(w)->dwChannelMask != 0;
}
}  // namespace

int32_t RenderTemplate_CheckRouting(const QZTEMPLATE* format, bool routing, int32_t busesChosen, bool surroundProject) {
  if (!routing || !format || !format->audioStreams) return RENDER_TEMPLATE_FITS;
  if (busesChosen <= 0) return RENDER_TEMPLATE_ROUTING_MISFIT;
  const WAVEFORMATEX* w = QzFio_TemplateWaveFormat(format);
  if (w && !surroundProject && w->nChannels > kStereoChannels && HasChannelMask(w)) return RENDER_TEMPLATE_ROUTING_MISFIT;
  return RENDER_TEMPLATE_FITS;
}
