/*
 * Guards access to a project's video contexts, derives their preview size, rate and quality, and
 * announces preview buffers to the video services. Getters copy values out through ReadContext.
 * Setters hand a small function to ChangeContext, which opens a change; closing the outermost
 * change withdraws the buffers, recomputes the derived fields and announces again. Announcements
 * concern only the context of index 0 in a project whose detachedLevel is 0. Each context's
 * critical section covers its settings, except that the GUI thread reads without entering it.
 */
#include "model/video/videocontext.h"
#include "model/video/videocontextrender.h"

#include <cstring>

#include "kernel/vocabulary/refreshflags.h"
#include "model/core/project.h"
#include "model/services/videoengine.h"
#include "model/services/trimmer.h"

namespace {

// While App_GuiThreadId is still 0 no thread counts as the GUI thread, so reads take the section.
bool OnGuiThread() { return App_GuiThreadId != 0 && GetCurrentThreadId() == App_GuiThreadId; }

// Limits a value to 1..0x7FFFFFFF. Besides sizes it guards divisors, so a stored scale or rate
// divisor of 0 acts as 1 instead of dividing by zero.
int32_t AtLeastOne(int64_t value) {
  if (value < 1) return 1;
  return value > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(value);
}

// Bytes for the announcement, 0 when caching is off or the size is not positive. The cast comes
// before the multiplication because 2048 MiB is already 2147483648, one more than 32 bits signed
// can hold.
int64_t PreviewMemoryBudget() {
  const AppVideoPrefs& prefs = g_appPrefs.video;
  if (!prefs.enableDynamicVideoCaching || prefs.maxVideoRamBufferMiB <= 0) return 0;
  return static_cast<int64_t>(prefs.maxVideoRamBufferMiB) * 1048576;
}

// Withdraws with the size and format stored at the announcement, not the current settings, which
// may have changed since. Clearing them afterwards makes a second call withdraw nothing. The
// caller holds the context's section.
void ReleaseBuffers(QZPROJECT* project, QZVIDEOCONTEXT* context) {
  if (context->index != 0 || project->detachedLevel != 0) return;
  if (context->announced && context->announcedWidth && context->announcedHeight)
    VideoServices_WithdrawPreviewBuffers(context->announcedWidth, context->announcedHeight,
                                         context->announcedPixelFormat);
  context->announcedWidth = 0;
  context->announcedHeight = 0;
  context->announcedPixelFormat = 0;
  context->announced = 0;
}

// Rebuilds the derived fields and, where it applies, the buffer announcement; the caller holds the
// section. A non-null `source` replaces the settings as a whole first, while null recomputes from
// those in place.
HRESULT Recompute(QZPROJECT* project, const QZVIDEOCONTEXTSETTINGS* source, QZVIDEOCONTEXT* context) {
  QZVIDEOCONTEXTSETTINGS& s = context->settings;
  if (source && source != &s) s = *source;
  s.effectiveQuality = s.usePlaybackQuality ? s.playbackQuality : s.idleQuality;
  // Quality 1 halves each side on top of the scale: width 1920 with scaleX 2 gives 1920 / (2 * 2)
  // = 480. Without playback quality the preview keeps the full size and the scale is ignored.
  const int64_t factor = s.effectiveQuality == 1 ? 2 : 1;
  if (s.usePlaybackQuality) {
    s.previewWidth = AtLeastOne(s.width / (AtLeastOne(s.scaleX) * factor));
    s.previewHeight = AtLeastOne(s.height / (AtLeastOne(s.scaleY) * factor));
  } else {
    s.previewWidth = AtLeastOne(s.width);
    s.previewHeight = AtLeastOne(s.height);
  }
  s.previewFrameRate = s.format.frameRate / AtLeastOne(s.rateDivisor);

  // Other contexts and detached projects get their derived fields but announce nothing.
  if (context->index != 0 || project->detachedLevel != 0) return S_OK;
  // An announcement still held is taken back first so that each one is matched.
  if (context->announced) ReleaseBuffers(project, context);
  int32_t size[2] = {s.previewWidth, s.previewHeight};
  // Only this local pair is rotated; previewWidth and previewHeight stay in the unrotated
  // orientation of the settings.
  ApplyRotationToFrameSize(s.rotation, size, nullptr);
  context->announcedWidth = size[0];
  context->announcedHeight = size[1];
  context->announcedPixelFormat = s.pixelFormat;
  // Set before the call whose result is returned, so a failed announcement is still withdrawn by
  // the next ReleaseBuffers.
  context->announced = 1;
  return VideoServices_AnnouncePreviewBuffers(size[0], size[1], s.pixelFormat, PreviewMemoryBudget());
}

// Closes one level of a change; the outermost close recomputes when asked.
void CloseChange(QZPROJECT* project, QZVIDEOCONTEXT* context, BOOL recompute) {
  // With two nested changes the inner close only takes the count from 2 to 1. The outermost close
  // decides: its `recompute` counts, and an inner TRUE has no effect by itself.
  if (context->pendingChanges > 0) --context->pendingChanges;
  if (context->pendingChanges != 0 || !recompute) return;
  // Read before Recompute overwrites it, so the change word is raised only when the quality in
  // effect really moved.
  const int32_t quality = context->settings.effectiveQuality;
  ReleaseBuffers(project, context);
  Recompute(project, nullptr, context);
  if (context->settings.effectiveQuality != quality) Project_SetChanged(project, QZCHANGE_PREVIEW_QUALITY);
}

// Runs `change` on the settings inside a change closed with a recompute; ORs
// `bits` into the change word after the close.
template <typename Change>
HRESULT ChangeContext(QZPROJECT* project, int index, uint32_t bits, Change change) {
  // Setting the bits after the unlock means they are raised once the recompute is done and this
  // call has left the section. `change` must not unlock the context itself.
  QZVIDEOCONTEXT* context = Project_LockVideoContext(project, index, QZVCLOCK_CHANGE);
  if (!context) return E_INVALIDARG;
  change(context->settings);
  Project_UnlockVideoContext(project, context, QZVCLOCK_CHANGE, TRUE);
  if (bits) Project_SetChanged(project, bits);
  return S_OK;
}

// Runs `read` on the settings under a read lock; false for no context.
template <typename Read>
bool ReadContext(QZPROJECT* project, int index, Read read) {
  QZVIDEOCONTEXT* context = Project_LockVideoContext(project, index, QZVCLOCK_READ);
  if (!context) return false;
  // The reference is covered by the lock only during this call, so `read` must copy what it needs
  // and not keep a pointer into the settings.
  read(context->settings);
  Project_UnlockVideoContext(project, context, QZVCLOCK_READ, FALSE);
  return true;
}

// A mode out of range becomes 0, not the nearest valid mode.
int32_t ClampStereoMode(int32_t mode) { return mode >= 0 && mode < kStereoModeCount ? mode : 0; }

// Takes the rate from the application's current project, which need not be the one the caller
// asked about, and from the preferences when there is none or its rate is not positive.
double ProgramFrameRate() {
  const QZPROJECT* current = App_CurrentProject;
  if (current && current->time.frameRate > 0) return current->time.frameRate;
  return g_appPrefs.defaultTime.frameRate;
}

}  // namespace

// The result indexes the settings' `quads`, so callers must test for -1 before using it.
int VideoContext_QuadSlot(int32_t kind) {
  switch (kind) {
    case QZVIDEOQUAD_PROPERTIES: return 0;
    case QZVIDEOQUAD_PROPERTIES_EXTRA: return 1;
    case QZVIDEOQUAD_BUS_A: return 2;
    case QZVIDEOQUAD_BUS_B: return 3;
    default: return -1;
  }
}

// Takes no lock. The list stores pointers, hence the extra dereference of the item.
QZVIDEOCONTEXT* Project_GetVideoContext(const QZPROJECT* project, int index) {
  if (!project || !project->videoContexts || index < 0 || index >= project->videoContexts->count) return nullptr;
  return *QzList_Item<QZVIDEOCONTEXT*>(project->videoContexts, index);
}

// QZVCLOCK_READ skips the section on the GUI thread, so reading there does not wait for another
// thread's change. The other modes enter it on every thread, and a critical section lets its owner
// enter again, so nested locks on one thread work. A non-null result needs an unlock with the same
// mode on the same thread.
QZVIDEOCONTEXT* Project_LockVideoContext(QZPROJECT* project, int index, int mode) {
  QZVIDEOCONTEXT* context = Project_GetVideoContext(project, index);
  if (!context) return nullptr;
  if (mode == QZVCLOCK_READ) {
    if (!OnGuiThread()) EnterCriticalSection(&context->section);
    return context;
  }
  EnterCriticalSection(&context->section);
  if (mode == QZVCLOCK_CHANGE) {
    // Opens one change level, which CloseChange takes back; changeCount only grows here.
    ++context->pendingChanges;
    ++context->changeCount;
  }
  return context;
}

// A null context is accepted, so a failed lock may be passed straight on.
void Project_UnlockVideoContext(QZPROJECT* project, QZVIDEOCONTEXT* context, int mode, BOOL recompute) {
  if (!context) return;
  if (mode == QZVCLOCK_READ && OnGuiThread()) return;
  // Closing comes before leaving the section, so other threads that enter it do not see new
  // settings beside old derived fields.
  if (mode == QZVCLOCK_CHANGE) CloseChange(project, context, recompute);
  LeaveCriticalSection(&context->section);
}

// Uses the plain enter mode, so it recomputes at once even inside an open change and leaves
// pendingChanges and changeCount alone.
HRESULT Project_RecomputeVideoContext(QZPROJECT* project, const QZVIDEOCONTEXTSETTINGS* source, int index) {
  QZVIDEOCONTEXT* context = Project_LockVideoContext(project, index, QZVCLOCK_ENTER);
  if (!context) return E_INVALIDARG;
  HRESULT hr = Recompute(project, source, context);
  Project_UnlockVideoContext(project, context, QZVCLOCK_ENTER, FALSE);
  return hr;
}

HRESULT Project_ReleaseVideoContextBuffers(QZPROJECT* project, int index) {
  QZVIDEOCONTEXT* context = Project_LockVideoContext(project, index, QZVCLOCK_ENTER);
  if (!context) return E_INVALIDARG;
  ReleaseBuffers(project, context);
  Project_UnlockVideoContext(project, context, QZVCLOCK_ENTER, FALSE);
  return S_OK;
}

HRESULT Project_RecomputeVideoContexts(QZPROJECT* project) {
  if (!project) return E_POINTER;
  const int count = Project_GetVideoContextCount(project, FALSE);
  const int active = Project_GetActiveVideoContext(project, FALSE);
  const bool trimmerShown = Shell_IsTrimmerVideoInPreview() != FALSE;
  for (int i = 0; i < count; ++i) {
    QZVIDEOCONTEXT* context = Project_LockVideoContext(project, i, QZVCLOCK_CHANGE);
    if (!context) continue;
    ReleaseBuffers(project, context);
    // Contexts that are neither active nor needed by the trimmer stay released. With context 1
    // active and no trimmer shown, context 0 has withdrawn its buffers and does not announce them
    // again.
    if (i == active || trimmerShown) Recompute(project, nullptr, context);
    // FALSE because the work is done above; TRUE would recompute the skipped contexts too.
    Project_UnlockVideoContext(project, context, QZVCLOCK_CHANGE, FALSE);
  }
  return S_OK;
}

double Project_GetVideoFormat(QZPROJECT* project, int index, int32_t* pixelFormat, tQZVIDEOEXTENSION* format,
                              int32_t* size, int32_t* rotation, int32_t* stereoMode,
                              QZSTEREOSETTINGS* stereoSettings) {
  QZVIDEOCONTEXTSETTINGS s;
  // Copies all settings under the lock and works on the copy afterwards. Without a context the
  // result is 0.0 and no output is written.
  if (!ReadContext(project, index, [&](const QZVIDEOCONTEXTSETTINGS& from) { s = from; })) return 0.0;
  tQZVIDEOEXTENSION block = s.format;
  if (s.pixelFormat != kQzPixelFormatFloat) VideoExtension_SetGamma(block, 0.0);
  int32_t frame[2] = {s.width, s.height};
  // A caller that does not ask for the rotation gets size and pixel aspect with it already
  // applied; one that asks gets the unrotated values and must apply it.
  if (!rotation) ApplyRotationToFrameSize(s.rotation, frame, &block.pixelAspect);
  if (pixelFormat) *pixelFormat = s.pixelFormat;
  if (format) *format = block;
  if (size) {
    size[0] = frame[0];
    size[1] = frame[1];
  }
  if (rotation) *rotation = s.rotation;
  if (stereoMode) *stereoMode = s.stereoMode;
  if (stereoSettings) std::memcpy(stereoSettings, s.stereo, sizeof(s.stereo));
  return s.format.frameRate;
}

// A preview rate that is not positive falls back to the program's rate, but a missing context
// gives 0.0 without that fallback.
double Project_GetVideoFrameRate(QZPROJECT* project, int index) {
  double rate = 0.0;
  if (!ReadContext(project, index, [&](const QZVIDEOCONTEXTSETTINGS& s) { rate = s.previewFrameRate; })) return 0.0;
  return rate > 0.0 ? rate : ProgramFrameRate();
}

// A quarter turn swaps the sides and inverts the pixel aspect: 1920 x 1080 with square pixels
// gives 1080 / 1920 = 0.5625. A zero divisor side or a missing context gives 0.0.
double Project_GetDisplayAspect(QZPROJECT* project, int index) {
  double aspect = 0.0;
  ReadContext(project, index, [&](const QZVIDEOCONTEXTSETTINGS& s) {
    const double pixelAspect = s.format.pixelAspect;
    if (IsQuarterTurnRotation(s.rotation)) {
      if (s.width > 0) aspect = (pixelAspect != 0.0 ? 1.0 / pixelAspect : 0.0) * s.height / s.width;
    } else if (s.height > 0) {
      aspect = pixelAspect * s.width / s.height;
    }
  });
  return aspect;
}

int32_t Project_GetActiveRotation(QZPROJECT* project) {
  int32_t rotation = 0;
  ReadContext(project, Project_GetActiveVideoContext(project, FALSE),
              [&](const QZVIDEOCONTEXTSETTINGS& s) { rotation = s.rotation; });
  return rotation;
}

int32_t Project_GetPreviewQuality(QZPROJECT* project, int index, BOOL idle) {
  int32_t quality = 0;
  ReadContext(project, index,
              [&](const QZVIDEOCONTEXTSETTINGS& s) { quality = idle ? s.idleQuality : s.effectiveQuality; });
  return quality;
}

HRESULT Project_GetPreviewScale(QZPROJECT* project, int index, int32_t* scale, int32_t* playbackQuality,
                                int32_t* usePlaybackQuality) {
  bool found = ReadContext(project, index, [&](const QZVIDEOCONTEXTSETTINGS& s) {
    // Reports the divisor with the quality factor included: scaleX 2 at playback quality 1 gives
    // 4. Project_SetPreviewScale takes the divisor without that factor, so passing 4 back would
    // read as 8 next time.
    const int32_t factor = s.playbackQuality == 1 ? 2 : 1;
    if (scale) {
      scale[0] = s.scaleX * factor;
      scale[1] = s.scaleY * factor;
    }
    if (playbackQuality) *playbackQuality = s.playbackQuality;
    if (usePlaybackQuality) *usePlaybackQuality = s.usePlaybackQuality;
  });
  return found ? S_OK : E_INVALIDARG;
}

HRESULT Project_GetPreviewFrameInfo(QZPROJECT* project, int index, int32_t* size, double* rate,
                                    int32_t* pixelFormat, double* gamma, int32_t* effectiveQuality) {
  bool found = ReadContext(project, index, [&](const QZVIDEOCONTEXTSETTINGS& s) {
    if (size) {
      size[0] = s.previewWidth;
      size[1] = s.previewHeight;
    }
    if (rate) *rate = s.previewFrameRate;
    if (pixelFormat) *pixelFormat = s.pixelFormat;
    // Gamma has meaning here for the float pixel format only; other formats report 0.0, as
    // Project_GetVideoFormat also does.
    if (gamma) *gamma = s.pixelFormat == kQzPixelFormatFloat ? VideoExtension_GetGamma(s.format) : 0.0;
    if (effectiveQuality) *effectiveQuality = s.effectiveQuality;
  });
  return found ? S_OK : E_INVALIDARG;
}

HRESULT Project_GetMotionBlurSettings(QZPROJECT* project, int index, int32_t* value, double* amount,
                                      int32_t* type) {
  bool found = ReadContext(project, index, [&](const QZVIDEOCONTEXTSETTINGS& s) {
    if (value) *value = s.motionBlurValue;
    if (amount) *amount = s.motionBlurAmount;
    if (type) *type = s.motionBlurType;
  });
  return found ? S_OK : E_INVALIDARG;
}

int32_t Project_GetDeinterlaceMethod(QZPROJECT* project, int index) {
  int32_t method = 0;
  ReadContext(project, index, [&](const QZVIDEOCONTEXTSETTINGS& s) { method = s.deinterlaceMethod; });
  return method;
}

int32_t Project_GetAdaptSourceMedia(QZPROJECT* project, int index) {
  int32_t on = 0;
  ReadContext(project, index, [&](const QZVIDEOCONTEXTSETTINGS& s) { on = s.adaptSourceMedia; });
  return on;
}

BOOL Project_GetVideoBusSwitch(QZPROJECT* project, int index) {
  BOOL on = FALSE;
  ReadContext(project, index,
              [&](const QZVIDEOCONTEXTSETTINGS& s) { on = (s.flagWord & QZVIDEOCONTEXT_F_BUS_SWITCH) != 0; });
  return on;
}

BOOL Project_IsVideoBusMuted(QZPROJECT* project, int index) {
  BOOL on = FALSE;
  ReadContext(project, index,
              [&](const QZVIDEOCONTEXTSETTINGS& s) { on = (s.flagWord & QZVIDEOCONTEXT_F_BUS_MUTED) != 0; });
  return on;
}

HRESULT Project_SetVideoFormat(QZPROJECT* project, int index, int32_t pixelFormat, const tQZVIDEOEXTENSION* format,
                               const int32_t* size, const int32_t* rotation, const int32_t* stereoMode,
                               const QZSTEREOSETTINGS* stereoSettings, double frameRate) {
  // Null pointers, pixel format 0 and a rate that is not positive leave their setting alone. The
  // same function serves the live and the kept settings.
  const auto change = [&](QZVIDEOCONTEXTSETTINGS& s) {
    if (pixelFormat) s.pixelFormat = pixelFormat;
    if (format) {
      s.format = *format;
      if (s.format.size == 0) s.format.size = sizeof(tQZVIDEOEXTENSION);
    }
    if (size) {
      s.width = AtLeastOne(size[0]);
      s.height = AtLeastOne(size[1]);
    }
    if (rotation) s.rotation = *rotation;
    if (stereoMode) s.stereoMode = ClampStereoMode(*stereoMode);
    if (stereoSettings) std::memcpy(s.stereo, stereoSettings, sizeof(s.stereo));
    // Comes after the format copy, so an explicit rate wins over the one inside `format`.
    if (frameRate > 0.0) s.format.frameRate = frameRate;
  };
  // While a render holds the context the change goes to the project's own
  // format, which the render's end brings back.
  if (Project_RenderKeptVideoSettings(project, index)) {
    QZVIDEOCONTEXT* context = Project_LockVideoContext(project, index, QZVCLOCK_ENTER);
    if (QZVIDEOCONTEXTSETTINGS* kept = Project_RenderKeptVideoSettings(project, index)) change(*kept);
    // No recompute on this path, because the context's live settings were not touched; the change
    // word is still raised.
    Project_UnlockVideoContext(project, context, QZVCLOCK_ENTER, FALSE);
    Project_SetChanged(project, QZCHANGE_VIDEO_FORMAT);
    return S_OK;
  }
  return ChangeContext(project, index, QZCHANGE_VIDEO_FORMAT, change);
}

// A missing context or an invalid stored value both read as kRenderQualityGood, so callers get a
// usable quality.
int32_t Project_GetRenderQuality(QZPROJECT* project, int index) {
  QZVIDEOCONTEXTSETTINGS s{};
  if (!Project_GetOwnVideoContextSettings(project, index, &s) || !RenderQuality_IsValid(s.renderQuality))
    return kRenderQualityGood;
  return s.renderQuality;
}

HRESULT Project_SetRenderQuality(QZPROJECT* project, int index, int32_t quality) {
  if (!RenderQuality_IsValid(quality)) return E_INVALIDARG;
  // A render's hold keeps the project's own settings aside: they take it too.
  if (QZVIDEOCONTEXTSETTINGS* kept = Project_RenderKeptVideoSettings(project, index)) kept->renderQuality = quality;
  return ChangeContext(project, index, 0, [&](QZVIDEOCONTEXTSETTINGS& s) { s.renderQuality = quality; });
}

HRESULT Project_SetPreviewQuality(QZPROJECT* project, int index, int32_t value, BOOL idle) {
  HRESULT hr = ChangeContext(project, index, 0, [&](QZVIDEOCONTEXTSETTINGS& s) {
    (idle ? s.idleQuality : s.playbackQuality) = value;
  });
  // Success is S_FALSE, so callers must test with SUCCEEDED or FAILED and not compare with S_OK.
  // No bits are passed above, since CloseChange raises the quality change itself when the
  // effective value moves.
  return FAILED(hr) ? hr : S_FALSE;
}

HRESULT Project_SetPreviewScale(QZPROJECT* project, int index, const int32_t* divisors, int32_t playbackQuality,
                                int32_t usePlaybackQuality) {
  return ChangeContext(project, index, 0, [&](QZVIDEOCONTEXTSETTINGS& s) {
    if (divisors) {
      s.scaleX = AtLeastOne(divisors[0]);
      s.scaleY = AtLeastOne(divisors[1]);
    }
    // Both fields feed the recompute at the close, which picks the effective quality and the new
    // preview size from them.
    s.playbackQuality = playbackQuality;
    s.usePlaybackQuality = usePlaybackQuality ? 1 : 0;
  });
}

HRESULT Project_SetMotionBlurSettings(QZPROJECT* project, int index, int32_t value, double amount, int32_t type) {
  return ChangeContext(project, index, QZCHANGE_VIDEO_FORMAT, [&](QZVIDEOCONTEXTSETTINGS& s) {
    s.motionBlurValue = value;
    s.motionBlurAmount = amount;
    s.motionBlurType = type;
  });
}

// An unknown kind returns S_FALSE before `value` is looked at. For a known kind `value` must point
// to at least one whole slot, as that many bytes are copied.
HRESULT Project_SetVideoContextQuad(QZPROJECT* project, int index, int32_t kind, const void* value) {
  const int slot = VideoContext_QuadSlot(kind);
  if (slot < 0) return S_FALSE;
  if (!value) return E_POINTER;
  return ChangeContext(project, index, QZCHANGE_VIDEO_FORMAT,
                       [&](QZVIDEOCONTEXTSETTINGS& s) { std::memcpy(s.quads[slot], value, sizeof(s.quads[slot])); });
}

// Raises no change word, though the close still recomputes and announces the buffers again.
HRESULT Project_SetDeinterlaceMethod(QZPROJECT* project, int index, int32_t method) {
  return ChangeContext(project, index, 0, [&](QZVIDEOCONTEXTSETTINGS& s) { s.deinterlaceMethod = method; });
}

HRESULT Project_SetAdaptSourceMedia(QZPROJECT* project, int index, int32_t on) {
  return ChangeContext(project, index, 0, [&](QZVIDEOCONTEXTSETTINGS& s) { s.adaptSourceMedia = on; });
}

HRESULT Project_SetVideoBusSwitch(QZPROJECT* project, int index, BOOL on) {
  return ChangeContext(project, index, QZCHANGE_MUTE_SOLO, [&](QZVIDEOCONTEXTSETTINGS& s) {
    // Only this bit changes, so the muted bit in the same word keeps its state.
    s.flagWord = on ? s.flagWord | QZVIDEOCONTEXT_F_BUS_SWITCH : s.flagWord & ~QZVIDEOCONTEXT_F_BUS_SWITCH;
  });
}

HRESULT Project_SetVideoBusMuted(QZPROJECT* project, int index, BOOL on) {
  HRESULT hr = ChangeContext(project, index, 0, [&](QZVIDEOCONTEXTSETTINGS& s) {
    s.flagWord = on ? s.flagWord | QZVIDEOCONTEXT_F_BUS_MUTED : s.flagWord & ~QZVIDEOCONTEXT_F_BUS_MUTED;
  });
  // Refreshes the UI in place of a project change word, and only when a context was found and
  // changed.
  if (SUCCEEDED(hr)) RefreshFlags_Or(REFRESH_WORD_UI, 0x10000);
  return hr;
}
