/*
 * Tests a template step by step and returns at the first misfit, so the order of the tests decides
 * which code a template with several misfits gets. Version comes first, then stream count, video
 * and channels. A template whose wave format is null skips the channel tests altogether.
 */
#include "render/multichanneltemplatecheck.h"

#include <windows.h>
#include <mmreg.h>

#include "kernel/fileio/qzrenderinterfaces.h"
#include "kernel/fileio/writers/renderformat.h"

namespace {
constexpr WORD kFitStereoChannels = 2;
constexpr DWORD kFitSurroundMask = 63;  // front left, right, centre, LFE, back left, right
constexpr uint32_t kFitNewestVersionByte = 2;
constexpr int kFitVersionShift = 24;

// The extension must hold the 22 bytes that follow WAVEFORMATEX (40 - 18), or the cast would read
// past the format.
const WAVEFORMATEXTENSIBLE* FitExtensible(const WAVEFORMATEX* w) {
  if (w->wFormatTag != WAVE_FORMAT_EXTENSIBLE || w->cbSize < sizeof(WAVEFORMATEXTENSIBLE) - sizeof(WAVEFORMATEX))
    return nullptr;
  return reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(w);
}

// The speaker positions the format names for its channels (0: none).
DWORD FitChannelMask(const WAVEFORMATEX* w) {
  const WAVEFORMATEXTENSIBLE* x = FitExtensible(w);
  return x ? x->dwChannelMask : 0;
}
}  // namespace

int32_t RenderTemplate_Check(const QZTEMPLATE* format, const RenderTemplateFit& fit) {
  if (!format) return RENDER_TEMPLATE_FITS;
  // The version's top byte decides: 0x03000000 >> 24 is 3, above 2, and is turned away.
  if ((format->version >> kFitVersionShift) > kFitNewestVersionByte) return RENDER_TEMPLATE_NEWER_VERSION;
  const WAVEFORMATEX* w = format->audioStreams ? QzFio_TemplateWaveFormat(format) : nullptr;
  // A file for each part of the mix is one stream in each file.
  const uint32_t streams = format->audioStreams == QZTEMPLATE_AUDIO_PER_PART ? 1 : format->audioStreams;
  if (streams >= 2 && !fit.severalStreams) return RENDER_TEMPLATE_STREAMS_REFUSED;
  // Several streams without a wave format fail here too.
  if (streams > 1 && (!w || w->nChannels != 1)) return RENDER_TEMPLATE_STREAMS_NOT_MONO;
  if (format->videoStreams && !fit.projectHasVideo) return RENDER_TEMPLATE_VIDEO_WITHOUT_VIDEO;
  if (!w) return RENDER_TEMPLATE_FITS;
  const bool manyChannels = w->nChannels > kFitStereoChannels;
  if (fit.routing) {
    if (fit.busesChosen <= 0) return RENDER_TEMPLATE_ROUTING_MISFIT;
    // A mask of 0 names no speakers, so its channels can carry buses even in a stereo project.
    if (manyChannels && !fit.surroundProject && FitChannelMask(w)) return RENDER_TEMPLATE_ROUTING_MISFIT;
    return RENDER_TEMPLATE_FITS;
  }
  if (manyChannels && !fit.surroundProject) return RENDER_TEMPLATE_CHANNELS_OVER_STEREO;
  if (manyChannels && FitChannelMask(w) != kFitSurroundMask) return RENDER_TEMPLATE_CHANNELS_NOT_SURROUND;
  return RENDER_TEMPLATE_FITS;
}
