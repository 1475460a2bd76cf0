/*
 * Reads size, pixel aspect and frame rate from a project's active video context, or from the
 * default context settings when there is none, and writes them into an instance's effect
 * properties.
 */
#include "plumeengine/plumeprojectformat.h"

#include "framework/appprefs.h"
#include "model/video/videocontext.h"
#include "plumeengine/plumeofxeffectprops.h"
#include "plumeengine/plumeplugin.h"

PlumeProjectFormat PlumeProjectFormat_Of(QZPROJECT* project) {
  if (project == nullptr) project = App_CurrentProject;
  PlumeProjectFormat format;
  tQZVIDEOEXTENSION extension = {};
  int32_t size[2] = {};
  // A result of 0 or less counts as no format and leads to the default settings.
  if (project != nullptr &&
      Project_GetVideoFormat(project, Project_GetActiveVideoContext(project, FALSE), nullptr, &extension, size, nullptr,
                             nullptr, nullptr) > 0.0) {
    format.width = size[0];
    format.height = size[1];
  } else {
    QZVIDEOCONTEXTSETTINGS settings = {};
    Project_ResetVideoContextSettings(&settings);
    format.width = settings.width;
    format.height = settings.height;
    extension = settings.format;
  }
  // An aspect of 0 becomes 1, but a frame rate of 0 passes through, and PlumeProjectFormat_Apply
  // then leaves the instance's rate alone.
  format.pixel_aspect = extension.pixelAspect > 0.0 ? extension.pixelAspect : 1.0;
  format.frame_rate = extension.frameRate;
  return format;
}

void PlumeProjectFormat_Apply(CPlumePlugIn* instance, const PlumeProjectFormat& format) {
  if (instance == nullptr || instance->property_set == nullptr) return;
  CPlumePropertySetEffectDescriptor* props = instance->property_set;
  props->project_size[0] = props->project_extent[0] = format.width;
  props->project_size[1] = props->project_extent[1] = format.height;
  props->project_offset[0] = props->project_offset[1] = 0.0;
  props->pixel_aspect_ratio = format.pixel_aspect;
  if (format.frame_rate > 0.0) props->frame_rate = format.frame_rate;
}
