// Whether a template fits the project it would render: its version, its
// audio streams, its video, and its channels against the project's master
// bus and multichannel bus routing. With the routing on, a file of a
// many-channel format is the chosen buses side by side, so there must be
// buses chosen, and a template that places more than two channels at
// speakers does not fit a stereo project. With the routing off the channels
// must fit the master bus: two in a stereo project, two or fewer or the 5.1
// layout in a 5.1 project.
#pragma once

#include <cstdint>

#include "kernel/fileio/qzrenderinterfaces.h"

enum : int32_t {
  RENDER_TEMPLATE_FITS = 0,
  RENDER_TEMPLATE_STREAMS_REFUSED = 5,         // two or more audio streams where one is taken
  RENDER_TEMPLATE_STREAMS_NOT_MONO = 6,        // several audio streams that are not one channel each
  RENDER_TEMPLATE_VIDEO_WITHOUT_VIDEO = 7,     // a video template for a project without video
  RENDER_TEMPLATE_CHANNELS_OVER_STEREO = 8,    // routing off: more than two channels in a stereo project
  RENDER_TEMPLATE_ROUTING_MISFIT = 9,          // routing on: no buses chosen, or speaker channels in a stereo project
  RENDER_TEMPLATE_CHANNELS_NOT_SURROUND = 10,  // routing off: more than two channels, not the 5.1 layout, in a 5.1 project
  RENDER_TEMPLATE_NEWER_VERSION = 11,          // written by a later version of the program
};

// What the template is checked against.
struct RenderTemplateFit {
  bool routing = false;           // multichannel bus routing is on
  int32_t busesChosen = 0;        // buses chosen for it (Channel Mapping)
  bool surroundProject = false;   // the master bus is 5.1
  bool projectHasVideo = false;
  bool severalStreams = true;     // the dialog takes templates of two or more audio streams
};

int32_t RenderTemplate_Check(const QZTEMPLATE* format, const RenderTemplateFit& fit);
