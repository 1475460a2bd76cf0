// Creation defaults of the video contexts and the choice of the active one.
#include <cstring>

#include "model/core/project.h"
#include "model/video/videocontext.h"
#include "model/services/trimmer.h"

// Writes over the block in place: the bits of previewFlags and flagWord not touched below keep
// their earlier values, so the block must already be initialised.
void Project_ResetVideoContextSettings(QZVIDEOCONTEXTSETTINGS* settings) {
  if (!settings) return;
  const AppVideoPrefs& prefs = g_appPrefs.video;
  QZVIDEOCONTEXTSETTINGS& s = *settings;
  s.pixelFormat = prefs.pixelFormat;
  s.width = prefs.width;
  s.height = prefs.height;
  s.rotation = prefs.rotation;
  s.idleQuality = prefs.idleQuality;
  s.playbackQuality = prefs.playbackQuality;
  std::memcpy(s.quads, prefs.quads, sizeof(s.quads));
  s.motionBlurValue = prefs.motionBlurValue;
  s.motionBlurAmount = prefs.motionBlurAmount;
  s.motionBlurType = prefs.motionBlurType;
  s.deinterlaceMethod = prefs.deinterlaceMethod;
  s.adaptSourceMedia = prefs.adaptSourceMedia;
  // A stored mode outside 0 to kStereoModeCount - 1 falls back to 0, stereo off.
  s.stereoMode = prefs.stereoMode >= 0 && prefs.stereoMode < kStereoModeCount ? prefs.stereoMode : 0;
  std::memcpy(s.stereo, prefs.stereo, sizeof(s.stereo));

  VideoExtension_Init(&s.format, prefs.frameRate, prefs.fieldWord, prefs.pixelAspect);
  s.format.reserved2 = prefs.extensionWord;
  VideoExtension_SetGamma(s.format, prefs.compositingGamma);

  // With the divisors at 1 the derived preview size and rate equal the frame's own, so they are
  // filled in here and hold even for a context closed without a recompute.
  s.scaleX = 1;
  s.scaleY = 1;
  s.previewWidth = s.width;
  s.previewHeight = s.height;
  s.rateDivisor = 1;
  s.previewFrameRate = prefs.frameRate;

  // Bit 0 is cleared and bits 1 to 4 follow previewSwitches[0] to [3]: on, off, off, on gives 0x12
  // in the low five bits.
  s.previewFlags &= ~1u;
  for (int bit = 1; bit <= 4; ++bit) {
    const uint32_t mask = 1u << bit;
    s.previewFlags = prefs.previewSwitches[bit - 1] ? s.previewFlags | mask : s.previewFlags & ~mask;
  }
  s.flagWord &= ~1u;

  s.effectiveQuality = s.idleQuality;
  s.usePlaybackQuality = 0;
  s.renderQuality = RenderQuality_IsValid(prefs.renderQuality) ? prefs.renderQuality : kRenderQualityGood;
  s.reservedAfterQuality = 0;
}

HRESULT Project_ResetAllVideoContexts(QZPROJECT* project) {
  if (!project) return E_POINTER;
  const int count = Project_GetVideoContextCount(project, FALSE);
  for (int i = 0; i < count; ++i) {
    QZVIDEOCONTEXT* context = Project_LockVideoContext(project, i, QZVCLOCK_CHANGE);
    if (!context) continue;
    Project_ResetVideoContextSettings(&context->settings);
    // Only context 0 asks for a recompute on closing; another context relies on the derived values
    // the reset has just filled in.
    Project_UnlockVideoContext(project, context, QZVCLOCK_CHANGE, i == 0);
  }
  return S_OK;
}

int Project_GetVideoContextCount(const QZPROJECT* project, BOOL alternate) {
  if (alternate || !project || !project->videoContexts) return 0;
  return project->videoContexts->count;
}

int Project_GetActiveVideoContext(const QZPROJECT* project, BOOL alternate) {
  if (!project) return -1;
  if (alternate) return project->previewContextIndex;
  // The stored index stays 1; only the reported one becomes 0.
  if (project->activeContextIndex == 1 && Shell_IsTrimmerVideoInPreview()) return 0;
  return project->activeContextIndex;
}

int Project_SetActiveVideoContext(QZPROJECT* project, int index, BOOL alternate) {
  if (!project) return -1;
  if (!alternate && Project_GetVideoContext(project, project->activeContextIndex) &&
      !Shell_IsTrimmerVideoInPreview())
    Project_ReleaseVideoContextBuffers(project, index);
  const int count = Project_GetVideoContextCount(project, alternate);
  // With two contexts an index of 5 becomes 1 and -3 becomes -1, which stands for no active
  // context.
  if (index > count - 1) index = count - 1;
  if (index < -1) index = -1;
  if (alternate) {
    project->previewContextIndex = index;
    return index;
  }
  project->activeContextIndex = index;
  // A null source recomputes from the context's own settings. The result is read back through the
  // getter, so asking for 1 can return 0.
  if (index >= 0) Project_RecomputeVideoContext(project, nullptr, index);
  return Project_GetActiveVideoContext(project, FALSE);
}

HRESULT Project_GetVideoContextFormat(const QZPROJECT* project, int index, int32_t kind, void* out) {
  // The kind is checked before the index, so an unknown kind gives S_FALSE even when the index has
  // no context.
  const int slot = VideoContext_QuadSlot(kind);
  if (slot < 0) return S_FALSE;
  const QZVIDEOCONTEXT* context = Project_GetVideoContext(project, index);
  if (!context) return E_INVALIDARG;
  if (!out) return E_POINTER;
  std::memcpy(out, context->settings.quads[slot], sizeof(context->settings.quads[slot]));
  return S_OK;
}
