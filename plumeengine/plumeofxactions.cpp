#include "plumeengine/plumeofxactions.h"

#include <cstring>
#include <cwchar>

#include "plumeengine/plumeclips.h"
#include "plumeengine/plumeofxactionargs.h"
#include "plumeengine/plumeofxeffectprops.h"
#include "plumeengine/plumeofxmodule.h"
#include "plumeengine/plumeofxstatus.h"
#include "plumeengine/plumeparameter.h"
#include "plumeengine/plumeplugin.h"

namespace {

constexpr int64_t kHalfFrameUnits = 5000000;

PlumeClip* Clip(const CPlumePlugIn* p, const wchar_t* name) { return p->FindClip(name); }

bool ExtractsFields(const CPlumePlugIn* p) {
  const PlumeClip* output = Clip(p, L"Output");
  return output != nullptr && output->field_extraction != kPlumeExtractBoth;
}

double RateOf(const CPlumePlugIn* p) { return p->frame_rate != 0.0 ? p->frame_rate : kPlumeDefaultFrameRate; }

// Attaches a frame to a clip as its current image; false when out of memory.
bool Attach(PlumeClip* clip, const PlumeFrameImage& frame, double rate, int32_t field_mode) {
  const int32_t height = frame.header->biHeight < 0 ? -frame.header->biHeight : frame.header->biHeight;
  unsigned char* first = static_cast<unsigned char*>(frame.pixels);
  int32_t row_bytes = frame.stride;
  if (frame.header->biHeight < 0) {
    // Top-down rows: the image starts at the stored last row and walks back.
    first += static_cast<ptrdiff_t>(height - 1) * frame.stride;
    row_bytes = -frame.stride;
  }
  PlumeClipImage* image = PlumeClipImage_Create(frame.header, first, row_bytes);
  if (image == nullptr) return false;
  image->extension = frame.extension;
  image->pixel_aspect_ratio = frame.extension != nullptr && frame.extension->pixelAspect > 0.0 ? frame.extension->pixelAspect : 1.0;
  image->field = field_mode == kPlumeFieldModeProgressive ? kPlumeImageFieldNone : kPlumeImageFieldBoth;
  if (field_mode == kPlumeFieldModeInterlaced && frame.extension != nullptr && frame.extension->fieldWord == 2) {
    image->field = kPlumeImageFieldUpper;
  }
  clip->frame_rate = rate;
  clip->connected = image;
  return true;
}

void Release(PlumeClip* clip) {
  if (clip == nullptr) return;
  PlumeClipImage_Destroy(clip->connected);
  clip->connected = nullptr;
}

void SetProjectFormat(CPlumePlugIn* p, int width, int height, double rate, double aspect) {
  CPlumePropertySetEffectDescriptor* props = p->property_set;
  if (props == nullptr) return;
  props->project_size[0] = props->project_extent[0] = width;
  props->project_size[1] = props->project_extent[1] = height;
  props->project_offset[0] = props->project_offset[1] = 0.0;
  props->frame_rate = rate;
  props->pixel_aspect_ratio = aspect;
  props->effect_duration = static_cast<double>(p->duration) * rate / kPlumeTimeUnitsPerSecond;
}

int32_t HeightOf(const BITMAPINFOHEADER* header) { return header->biHeight < 0 ? -header->biHeight : header->biHeight; }

void CopyFrame(const PlumeFrameImage& to, const PlumeFrameImage& from) {
  const int32_t height = HeightOf(to.header);
  const size_t row = static_cast<size_t>(to.header->biWidth) * (to.header->biBitCount / 8);
  for (int32_t y = 0; y < height; ++y) {
    memcpy(static_cast<unsigned char*>(to.pixels) + static_cast<ptrdiff_t>(y) * to.stride,
           static_cast<const unsigned char*>(from.pixels) + static_cast<ptrdiff_t>(y) * from.stride, row);
  }
}

// The identity answer: the clip it names, or null when the plug-in renders.
const wchar_t* IdentityClip(CPlumePlugIn* p, double t, int width, int height, int32_t field_mode,
                            CPlumePropertySetIsIdentityInOutArg* args) {
  (void)width;
  (void)height;
  (void)field_mode;
  const OfxStatus status = p->binding->CallAction(kOfxImageEffectActionIsIdentity, p, args->Handle(), args->Handle(), p->plugin_log);
  if (status != kOfxStatOK || args->time != t || args->clip_name == nullptr) return nullptr;
  return args->clip_name;
}

// Steps shared by both renders once the images are attached.
HRESULT RenderSequence(CPlumePlugIn* p, double t, int width, int height, int32_t field_mode, int32_t view,
                       int32_t view_count, PlumeClip* const* inputs, const PlumeFrameImage* const* frames, int count,
                       PlumeClip* output, const PlumeFrameImage& out, double rate) {
  CPlumePropertySetBeginEndSequenceRenderInArg sequence;
  sequence.frame_step = PlumeActions_FrameStep(field_mode, p);
  sequence.frame_range[0] = t;
  sequence.frame_range[1] = t;
  p->binding->CallAction(kOfxImageEffectActionBeginSequenceRender, p, sequence.Handle(), nullptr, p->plugin_log);
  const bool fields = field_mode == kPlumeFieldModeInterlaced && ExtractsFields(p);
  CPlumePropertySetRenderInArg render(t, 0, 0, width, fields ? height / 2 : height, PlumeActions_FieldToRender(field_mode, p));
  render.views_to_render = view_count;
  render.render_view = view;
  // A render that fails is the sequence's failure (the first one), whatever
  // the end of the sequence answers.
  OfxStatus rendered = p->binding->CallAction(kOfxImageEffectActionRender, p, render.Handle(), nullptr, p->plugin_log);
  if (fields) {
    const int64_t shift = static_cast<int64_t>(kHalfFrameUnits / rate);
    for (int i = 0; i < count; ++i) {
      Release(inputs[i]);
      PlumeFrameImage moved = *frames[i];
      moved.time += shift;
      Attach(inputs[i], moved, rate, kPlumeFieldModeInterlaced);
    }
    Release(output);
    PlumeFrameImage moved = out;
    moved.time += shift;
    Attach(output, moved, rate, kPlumeFieldModeInterlaced);
    render.time = t + 0.5;
    render.field = PlumeActions_FieldToRender(field_mode, p);
    const OfxStatus second = p->binding->CallAction(kOfxImageEffectActionRender, p, render.Handle(), nullptr, p->plugin_log);
    if (rendered == kOfxStatOK || rendered == kOfxStatReplyDefault) rendered = second;
  }
  const OfxStatus end = p->binding->CallAction(kOfxImageEffectActionEndSequenceRender, p, sequence.Handle(), nullptr, p->plugin_log);
  for (int i = 0; i < count; ++i) Release(inputs[i]);
  Release(output);
  if (rendered != kOfxStatOK && rendered != kOfxStatReplyDefault) return PlumeStatus_ToHResult(rendered);
  return PlumeStatus_ToHResult(end == kOfxStatReplyDefault ? kOfxStatOK : end);
}

}  // namespace

int32_t PlumeActions_FieldToRender(int32_t field_mode, const CPlumePlugIn* p) {
  if (field_mode == kPlumeFieldModeInterlaced) {
    if (!ExtractsFields(p)) return kPlumeFieldBoth;
    const PlumeClip* output = Clip(p, L"Output");
    return (output->connected != nullptr && output->connected->field == kPlumeImageFieldUpper) ? kPlumeFieldUpper
                                                                                                : kPlumeFieldLower;
  }
  if (field_mode == kPlumeFieldModeProgressive) return kPlumeFieldNone;
  return kPlumeFieldBoth;
}

double PlumeActions_FrameStep(int32_t field_mode, const CPlumePlugIn* p) {
  if (field_mode == kPlumeFieldModeInterlaced) return ExtractsFields(p) ? 0.5 : 1.0;
  if (field_mode == 2 || field_mode == 3) return 0.5;
  return 1.0;
}

HRESULT PlumeActions_RenderFilter(CPlumePlugIn* p, const PlumeFrameImage& out, const PlumeFrameImage* source,
                                  int32_t field_mode, int32_t view, int32_t view_count) {
  if (p == nullptr || p->binding == nullptr) return E_FAIL;
  PlumeClip* source_clip = Clip(p, L"Source");
  PlumeClip* output = Clip(p, L"Output");
  if ((source != nullptr && source_clip == nullptr) || output == nullptr || out.header == nullptr) return E_FAIL;
  const double rate = RateOf(p);
  const double aspect = out.extension != nullptr && out.extension->pixelAspect > 0.0 ? out.extension->pixelAspect : 1.0;
  const double t = static_cast<double>(out.time) / kPlumeTimeUnitsPerSecond * rate;
  const int width = out.header->biWidth;
  const int height = HeightOf(out.header);
  PlumeClip* inputs[1] = {nullptr};
  const PlumeFrameImage* frames[1] = {source};
  int count = 0;
  if (p->context != kPlumeContextGenerator && source != nullptr) {
    CPlumePropertySetIsIdentityInOutArg identity(t, 0, 0, width, height,
                                                 field_mode == kPlumeFieldModeProgressive ? kPlumeFieldNone : kPlumeFieldBoth);
    const wchar_t* named = IdentityClip(p, t, width, height, field_mode, &identity);
    if (named != nullptr && wcscmp(named, source_clip->name) == 0) {
      CopyFrame(out, *source);
      return S_OK;
    }
    if (!Attach(source_clip, *source, rate, field_mode)) return E_OUTOFMEMORY;
    inputs[0] = source_clip;
    count = 1;
  }
  if (!Attach(output, out, rate, field_mode)) {
    Release(source_clip);
    return E_OUTOFMEMORY;
  }
  SetProjectFormat(p, width, height, rate, aspect);
  return RenderSequence(p, t, width, height, field_mode, view, view_count, inputs, frames, count, output, out, rate);
}

HRESULT PlumeActions_RenderTransition(CPlumePlugIn* p, const PlumeFrameImage& out, const PlumeFrameImage& first,
                                      const PlumeFrameImage& second, int32_t field_mode, int32_t view,
                                      int32_t view_count, double progress) {
  if (p == nullptr || p->binding == nullptr || out.header == nullptr) return E_FAIL;
  const bool compositor = p->context == kPlumeContextCompositor;
  PlumeClip* a = Clip(p, compositor ? L"Background" : L"SourceFrom");
  PlumeClip* b = Clip(p, compositor ? L"Foreground" : L"SourceTo");
  PlumeClip* output = Clip(p, L"Output");
  if (a == nullptr || b == nullptr || output == nullptr) return E_FAIL;
  const double instance_rate = RateOf(p);
  const double rate = out.extension != nullptr && out.extension->frameRate > 0.0 ? out.extension->frameRate : instance_rate;
  const double aspect = out.extension != nullptr && out.extension->pixelAspect > 0.0 ? out.extension->pixelAspect : 1.0;
  const double t = compositor ? static_cast<double>(out.time) / kPlumeTimeUnitsPerSecond * instance_rate
                              : static_cast<double>(p->duration) * instance_rate / kPlumeTimeUnitsPerSecond * progress;
  if (CPlumePlugInParameter* transition = p->FindParameter(L"Transition")) transition->double_value[0] = progress;
  const int width = out.header->biWidth;
  const int height = HeightOf(out.header);
  {
    CPlumePropertySetIsIdentityInOutArg identity(t, 0, 0, width, height,
                                                 field_mode == kPlumeFieldModeProgressive ? kPlumeFieldNone : kPlumeFieldBoth);
    const wchar_t* named = IdentityClip(p, t, width, height, field_mode, &identity);
    if (named != nullptr && wcscmp(named, a->name) == 0) {
      CopyFrame(out, first);
      return S_OK;
    }
    if (named != nullptr && wcscmp(named, b->name) == 0) {
      CopyFrame(out, second);
      return S_OK;
    }
  }
  if (!Attach(a, first, rate, field_mode) || !Attach(b, second, rate, field_mode) || !Attach(output, out, rate, field_mode)) {
    Release(a);
    Release(b);
    Release(output);
    return E_OUTOFMEMORY;
  }
  SetProjectFormat(p, width, height, rate, aspect);
  PlumeClip* inputs[2] = {a, b};
  const PlumeFrameImage* frames[2] = {&first, &second};
  return RenderSequence(p, t, width, height, field_mode, view, view_count, inputs, frames, 2, output, out, rate);
}

HRESULT PlumeActions_GetClipPreferences(CPlumePlugIn* p) {
  if (p == nullptr || p->binding == nullptr) return E_FAIL;
  CPlumePropertySetClipPreferencesOutArg out(p);
  const OfxStatus status = p->binding->CallAction(kOfxImageEffectActionGetClipPreferences, p, nullptr, out.Handle(), p->plugin_log);
  return status == kOfxStatReplyDefault ? S_OK : PlumeStatus_ToHResult(status);
}

HRESULT PlumeActions_UpliftKeyframes(CPlumePlugIn* p, REFGUID older, const void* data, int32_t length,
                                     const PlumeUpliftKeyframe* keyframes, int keyframe_count) {
  if (p == nullptr || p->binding == nullptr || p->IsDescriptor()) return E_FAIL;
  CPlumePropertySetUpliftInArg args(older, keyframes, keyframe_count, data, length);
  return p->binding->Action(kOfxImageEffectActionTavroKeyframeUplift, p, args.Handle(), nullptr, p->plugin_log);
}

HRESULT PlumeActions_NotifyParameterChanged(CPlumePlugIn* p, const wchar_t* name) {
  if (p == nullptr || p->binding == nullptr) return E_FAIL;
  CPlumePlugInParameter* param = p->FindParameter(name);
  if (param == nullptr || (param->flags & kPlumeParamEvaluateOnChange) == 0) return S_OK;
  CPlumePropertySetInstanceChangedInArg args(name);
  args.time = static_cast<double>(p->current_time) / kPlumeTimeUnitsPerSecond * RateOf(p);
  p->binding->CallAction(kOfxActionBeginInstanceChanged, p, args.Handle(), nullptr, p->plugin_log);
  p->binding->CallAction(kOfxActionInstanceChanged, p, args.Handle(), nullptr, p->plugin_log);
  const OfxStatus end = p->binding->CallAction(kOfxActionEndInstanceChanged, p, args.Handle(), nullptr, p->plugin_log);
  PlumeActions_GetClipPreferences(p);
  return PlumeStatus_ToHResult(end == kOfxStatReplyDefault ? kOfxStatOK : end);
}

HRESULT PlumeActions_NotifyAllChanged(CPlumePlugIn* p) {
  if (p == nullptr || p->binding == nullptr) return E_FAIL;
  CPlumePropertySetInstanceChangedInArg args;
  p->binding->CallAction(kOfxActionBeginInstanceChanged, p, args.Handle(), nullptr, p->plugin_log);
  for (CPlumePlugInParameter* param : p->parameters) {
    constexpr uint32_t kBoth = kPlumeParamEvaluateOnChange | kPlumeParamPersistent;
    if ((param->flags & kBoth) != kBoth || param->kind <= kPlumeParamPushButton) continue;
    args.SetName(param->name);
    p->binding->CallAction(kOfxActionInstanceChanged, p, args.Handle(), nullptr, p->plugin_log);
  }
  const OfxStatus end = p->binding->CallAction(kOfxActionEndInstanceChanged, p, args.Handle(), nullptr, p->plugin_log);
  PlumeActions_GetClipPreferences(p);
  return PlumeStatus_ToHResult(end == kOfxStatReplyDefault ? kOfxStatOK : end);
}
