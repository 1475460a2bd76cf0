/*
 * Checks an MPEG parameter record, then copies its picture size, frame rate, field order and
 * container into the caller's template, which is left untouched when the record is refused.
 */
#include "kernel/fileio/writers/mpegtemplateparams.h"

#include <cstring>

namespace {

constexpr uint8_t kSignature[4] = {'s', 'g', 'm', 'p'};
constexpr double kWideDisplay = 16.0 / 9.0, kNarrowDisplay = 4.0 / 3.0;

}  // namespace

HRESULT QzFio_MCTemplate_SetTemplateFromMPEGParams(QZTEMPLATE* format, const _qzmpeg_generic_template_params* params) {
  if (!format || !params) return E_POINTER;
  // The negated comparison also refuses a frame rate that is not a number.
  if (params->size != kQzMpegParamsBytes || std::memcmp(params->signature, kSignature, sizeof kSignature) != 0 ||
      params->width == 0 || params->height == 0 || !(params->frameRate > 0))
    return E_INVALIDARG;
  format->videoStreams = format->videoStreams ? format->videoStreams : 1;
  format->width = int32_t(params->width);
  format->height = int32_t(params->height);
  format->videoExtension.frameRate = params->frameRate;
  const bool progressive = params->fieldCode == kQzMpegFieldCodeProgressive;
  // A DVD's interlaced pictures are bottom field first.
  format->videoExtension.fieldWord = progressive ? QZFIELDWORD_PROGRESSIVE : QZFIELDWORD_LOWER_FIRST;
  if (!(format->videoExtension.pixelAspect > 0)) {
    // Pixel aspect is display aspect times height over width: a widescreen 720 x 480 record gives
    // 16/9 * 480/720, about 1.185, and a narrow one about 0.889.
    const double display = params->flags & kQzMpegParamsWidescreen ? kWideDisplay : kNarrowDisplay;
    format->videoExtension.pixelAspect = display * double(params->height) / double(params->width);
  }
  if (params->system == kQzMpegParamsDvd) format->container = QZCONTAINER_DVD;
  return S_OK;
}
