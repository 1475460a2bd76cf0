// Whether a template fits the project's multichannel bus routing: with the
// routing on, a file of a many-channel format is the chosen buses side by
// side, so there must be buses chosen, and a template that places more than
// two channels at speakers does not fit a stereo project.
#pragma once

#include <cstdint>

#include "kernel/fileio/qzrenderinterfaces.h"

enum : int32_t {
  RENDER_TEMPLATE_FITS = 0,
  RENDER_TEMPLATE_ROUTING_MISFIT = 9,  // routing on: no buses chosen, or speaker channels in a stereo project
};

int32_t RenderTemplate_CheckRouting(const QZTEMPLATE* format, bool routing, int32_t busesChosen, bool surroundProject);
