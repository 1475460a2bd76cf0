// The MPEG parameter record through which a caller describes an MPEG-2
// render template (a disc's video stream): 72 bytes, laid out as the
// file-format classes take it, and the function that sets a template from
// it. Only the words named here carry meaning; the others stay 0.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kernel/fileio/qzrenderinterfaces.h"

#pragma pack(push, 4)
struct _qzmpeg_generic_template_params {
  uint32_t size;           // 72
  uint8_t signature[4];    // 's', 'g', 'm', 'p'
  uint32_t system;         // kQzMpegParamsDvd: a DVD's stream
  uint32_t flags;          // kQzMpegParamsFlags, | 1 widescreen, | 2 progressive
  uint32_t width;
  uint32_t height;
  double frameRate;
  uint32_t reserved32[2];
  uint32_t bitRate;         // bits per second
  uint32_t maxBitRate;
  uint32_t reserved48[2];
  uint32_t groupLength;     // frames per group of pictures
  uint32_t word60;          // 3
  uint32_t fieldCode;       // 0 progressive, 2 interlaced
  uint32_t reserved68;
};
#pragma pack(pop)
static_assert(sizeof(_qzmpeg_generic_template_params) == 72, "the classes' record");
static_assert(offsetof(_qzmpeg_generic_template_params, frameRate) == 24, "the classes' record");
static_assert(offsetof(_qzmpeg_generic_template_params, bitRate) == 40, "the classes' record");
static_assert(offsetof(_qzmpeg_generic_template_params, groupLength) == 56, "the classes' record");
static_assert(offsetof(_qzmpeg_generic_template_params, fieldCode) == 64, "the classes' record");

constexpr uint32_t kQzMpegParamsBytes = 72;
constexpr uint32_t kQzMpegParamsDvd = 0x44564400;  // "DVD" in the top three bytes
constexpr uint32_t kQzMpegParamsFlags = 0xB690;
constexpr uint32_t kQzMpegParamsWidescreen = 0x1, kQzMpegParamsProgressive = 0x2;
constexpr uint32_t kQzMpegParamsWord60 = 3;
constexpr uint32_t kQzMpegFieldCodeProgressive = 0, kQzMpegFieldCodeInterlaced = 2;

// Sets the template's picture size, rate, field order and the container
// (QZCONTAINER_DVD for a DVD's record) from the record; a template without
// a pixel aspect gets the one that shows the record's 16:9 or 4:3. The
// record's bit rates and group length are the writer's own for a DVD's
// picture size (kernel/fileio/writers/mpeg2writer.h). E_INVALIDARG for a
// record of another size or signature, or no size or rate.
HRESULT QzFio_MCTemplate_SetTemplateFromMPEGParams(QZTEMPLATE* format, const _qzmpeg_generic_template_params* params);
