#include "plumeengine/plumeofxactions.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>

#include "plumeengine/plumeclipdepths.h"
#include "plumeengine/plumeclipfields.h"
#include "plumeengine/plumeclips.h"
#include "plumeengine/plumeofxactionargs.h"
#include "plumeengine/plumeofxclipprops.h"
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

// Whether a render in this field mode hands over fields to clips that
// extract them: each field of an interlaced frame in turn, or the field of an
// engine's field pass.
bool RendersFields(int32_t field_mode) {
  return field_mode == kPlumeFieldModeInterlaced || field_mode == kPlumeFieldModeUpperPass ||
         field_mode == kPlumeFieldModeLowerPass;
}

double RateOf(const CPlumePlugIn* p) { return p->frame_rate != 0.0 ? p->frame_rate : kPlumeDefaultFrameRate; }

// The pixel depth (bits a pixel) the plug-in is handed a frame of this
// header in: the one its clip preferences asked for, else the frame's own
// when the plug-in takes it, else the other depth it takes (a plug-in of
// floats only gets floats in an 8-bit project).
int32_t DepthFor(const CPlumePlugIn* p, const BITMAPINFOHEADER* header) {
  if (p->preferred_depth_bits != 0) return p->preferred_depth_bits;
  constexpr uint32_t kBytes = kPlumeDepthByte | kPlumeDepthByteBGR, kFloats = kPlumeDepthFloat | kPlumeDepthFloatBGR;
  const bool floats = header->biBitCount == kPlumeFloatPixelBits;
  const uint32_t own = floats ? kFloats : kBytes, other = floats ? kBytes : kFloats;
  if ((p->supported_pixel_depths & own) != 0 || (p->supported_pixel_depths & other) == 0) return header->biBitCount;
  return floats ? kPlumeBytePixelBits : kPlumeFloatPixelBits;
}

// Whether the plug-in takes pixels of that depth blue first.
bool TakesBlueFirstAt(const CPlumePlugIn* p, int32_t bits) {
  return (p->supported_pixel_depths & (bits == kPlumeFloatPixelBits ? kPlumeDepthFloatBGR : kPlumeDepthByteBGR)) != 0;
}

// The field that comes first in a frame of this extension's field word.
int32_t FirstField(const tQZVIDEOEXTENSION* extension) {
  if (extension == nullptr) return kPlumeImageFieldNone;
  if (extension->fieldWord == kPlumeFieldWordUpperFirst) return kPlumeImageFieldUpper;
  if (extension->fieldWord == kPlumeFieldWordLowerFirst) return kPlumeImageFieldLower;
  return kPlumeImageFieldNone;
}

// How one frame is attached to a clip for a render pass.
struct Attachment {
  double rate = kPlumeDefaultFrameRate;
  int32_t field_mode = kPlumeFieldModeProgressive;
  double frame_time = 0.0;  // the render action's time
  bool fields = false;      // the Output clip extracts fields: one pass per field
  int pass = 0;             // 0 the first field in time, 1 the second
  bool input = true;        // inputs are copied for a red-first plug-in, the output is swapped in place
};

// Attaches a frame to a clip as its current image; false when out of memory.
bool Attach(const CPlumePlugIn* p, PlumeClip* clip, const PlumeFrameImage& frame, const Attachment& how) {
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
  image->property_set->log = clip->property_set->log;
  image->extension = frame.extension;
  image->pixel_aspect_ratio = frame.extension != nullptr && frame.extension->pixelAspect > 0.0 ? frame.extension->pixelAspect : 1.0;
  image->frame_time = how.frame_time;
  // A progressive render hands over unfielded frames; an interlaced one whole
  // frames that hold both fields, or one field per pass for an Output clip
  // that extracts fields, each clip's image as its own extraction asks.
  if (how.field_mode == kPlumeFieldModeProgressive) {
    image->field = kPlumeImageFieldNone;
  } else {
    image->field_order = FirstField(frame.extension);
    image->field = kPlumeImageFieldBoth;
    if (how.fields) {
      const bool lower_first = image->field_order == kPlumeImageFieldLower;
      int32_t field = (how.pass == 0) == lower_first ? kPlumeImageFieldLower : kPlumeImageFieldUpper;
      if (how.field_mode == kPlumeFieldModeUpperPass) field = kPlumeImageFieldUpper;
      if (how.field_mode == kPlumeFieldModeLowerPass) field = kPlumeImageFieldLower;
      if (!PlumeClipImage_PresentField(image, clip->field_extraction, field, how.input)) {
        PlumeClipImage_Destroy(image);
        return false;
      }
    }
  }
  // A plug-in that does not take the frame's depth gets a copy in the one it takes.
  const int32_t depth = DepthFor(p, frame.header);
  if (depth != frame.header->biBitCount &&
      !PlumeClipImage_PresentDepth(image, depth, TakesBlueFirstAt(p, depth), how.input)) {
    PlumeClipImage_Destroy(image);
    return false;
  }
  // A doubled field's copy is the image's own: its colours are swapped there.
  const bool own_copy = image->field_copy != nullptr;
  if (!TakesBlueFirstAt(p, depth) && !PlumeClipImage_PresentRedFirst(image, !how.input || own_copy)) {
    PlumeClipImage_Destroy(image);
    return false;
  }
  if (own_copy && how.input) image->swapped_in_place = false;  // the copy is dropped, not handed back
  clip->frame_rate = how.rate;
  clip->connected = image;
  return true;
}

void Release(PlumeClip* clip) {
  if (clip == nullptr) return;
  PlumeClipImage_Destroy(clip->connected);
  clip->connected = nullptr;
}

// The field mode a frame is rendered in: an interlaced render of a frame
// that holds no fields (a progressive picture) is a progressive one.
int32_t FieldModeOf(int32_t field_mode, const PlumeFrameImage& out) {
  if (field_mode == kPlumeFieldModeInterlaced && FirstField(out.extension) == kPlumeImageFieldNone)
    return kPlumeFieldModeProgressive;
  return field_mode;
}

Attachment FirstPass(const CPlumePlugIn* p, double rate, int32_t field_mode, double t, bool input) {
  Attachment how;
  how.rate = rate;
  how.field_mode = field_mode;
  how.frame_time = t;
  how.fields = RendersFields(field_mode) && ExtractsFields(p);
  how.input = input;
  return how;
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

// The output's region of definition, in canonical coordinates (x scaled by
// the pixel aspect), as the plug-in answers it; its default is the first
// input's whole frame, or the project's extent for a generator.
void RegionOfDefinition(CPlumePlugIn* p, double t, int width, int height, double aspect, double rod[4]) {
  rod[0] = 0.0;
  rod[1] = 0.0;
  rod[2] = width * aspect;
  rod[3] = height;
  CPlumePropertySetRegionOfDefinitionArg args(t, rod);
  const OfxStatus status = p->binding->CallAction(kOfxImageEffectActionGetRegionOfDefinition, p, args.Handle(),
                                                  args.Handle(), p->plugin_log);
  if (status == kOfxStatOK) {
    for (int i = 0; i < 4; ++i) rod[i] = args.region[i];
  }
}

// The render window: the frame (or field) cut to the region of definition,
// in pixels (rounded outward); false when nothing of the frame is in it.
bool RenderWindow(CPlumePlugIn* p, double t, int width, int height, int rows, const PlumeClip* first_input, int window[4]) {
  const PlumeClipImage* image = first_input != nullptr ? first_input->connected : nullptr;
  const double aspect = image != nullptr && image->pixel_aspect_ratio > 0.0 ? image->pixel_aspect_ratio : 1.0;
  double rod[4];
  RegionOfDefinition(p, t, width, height, aspect, rod);
  const double row_scale = static_cast<double>(rows) / (height > 0 ? height : 1);
  const int cut[4] = {static_cast<int>(std::floor(rod[0] / aspect)), static_cast<int>(std::floor(rod[1] * row_scale)),
                      static_cast<int>(std::ceil(rod[2] / aspect)), static_cast<int>(std::ceil(rod[3] * row_scale))};
  window[0] = std::max(0, cut[0]);
  window[1] = std::max(0, cut[1]);
  window[2] = std::min(width, cut[2]);
  window[3] = std::min(rows, cut[3]);
  if (window[2] <= window[0] || window[3] <= window[1]) {
    window[0] = window[1] = window[2] = window[3] = 0;
    return false;
  }
  return true;
}

// Asks which part of each input the render window needs. Every input is
// handed over as its whole frame, which holds any region inside the frame,
// so no answer asks for more than is given; the action is sent so that the
// plug-in sees the sequence the standard gives it.
void AskRegionsOfInterest(CPlumePlugIn* p, double t, const int window[4], PlumeClip* const* inputs, int count) {
  if (count == 0) return;
  const PlumeClipImage* image = inputs[0]->connected;
  const double aspect = image != nullptr && image->pixel_aspect_ratio > 0.0 ? image->pixel_aspect_ratio : 1.0;
  const double region[4] = {window[0] * aspect, static_cast<double>(window[1]), window[2] * aspect, static_cast<double>(window[3])};
  CPlumePropertySetRegionsOfInterestArg args(p, t, region);
  p->binding->CallAction(kOfxImageEffectActionGetRegionsOfInterest, p, args.Handle(), args.Handle(), p->plugin_log);
}

// Outside its region of definition an image is transparent black: what the
// render window left out of the output is cleared.
void ClearOutside(PlumeClipImage* image, const int window[4]) {
  if (image == nullptr || image->header == nullptr) return;
  const size_t pixel = static_cast<size_t>(image->header->biBitCount / 8);
  auto* row = static_cast<unsigned char*>(image->data);
  for (int y = 0; y < image->height; ++y, row += image->row_bytes) {
    if (y < window[1] || y >= window[3]) {
      memset(row, 0, pixel * static_cast<size_t>(image->width));
      continue;
    }
    memset(row, 0, pixel * static_cast<size_t>(window[0]));
    memset(row + pixel * static_cast<size_t>(window[2]), 0, pixel * static_cast<size_t>(image->width - window[2]));
  }
}

// The engine's frames are premultiplied: an Output the plug-in declared
// unpremultiplied is premultiplied by its alpha, one it declared opaque made
// opaque, once the render is done.
void PremultiplyAsDeclared(const CPlumePlugIn* p, const PlumeFrameImage& out) {
  const char* declared = p->preferred_premultiplication;
  if (declared == nullptr || out.header == nullptr) return;
  const bool opaque = strcmp(declared, kOfxImageOpaque) == 0;
  if (!opaque && strcmp(declared, kOfxImageUnPreMultiplied) != 0) return;
  const bool floats = out.header->biBitCount == kPlumeFloatPixelBits;
  const int32_t height = HeightOf(out.header);
  constexpr int kAlpha = 3;
  constexpr int kByteMax = 255;
  for (int32_t y = 0; y < height; ++y) {
    unsigned char* row = static_cast<unsigned char*>(out.pixels) + static_cast<ptrdiff_t>(y) * out.stride;
    for (int32_t x = 0; x < out.header->biWidth; ++x) {
      if (floats) {
        float* px = reinterpret_cast<float*>(row) + static_cast<ptrdiff_t>(x) * 4;
        if (opaque) px[kAlpha] = 1.0f;
        else for (int c = 0; c < kAlpha; ++c) px[c] *= px[kAlpha];
      } else {
        unsigned char* px = row + static_cast<ptrdiff_t>(x) * 4;
        if (opaque) px[kAlpha] = kByteMax;
        else for (int c = 0; c < kAlpha; ++c) px[c] = static_cast<unsigned char>((px[c] * px[kAlpha] + kByteMax / 2) / kByteMax);
      }
    }
  }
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
  // Both fields in turn (an interlaced frame), or the one of a field pass.
  const bool fields = field_mode == kPlumeFieldModeInterlaced && ExtractsFields(p);
  const bool one_field = RendersFields(field_mode) && ExtractsFields(p);
  // The render window is in the Output image's rows: half the frame's for a
  // single field, all of them for a doubled one.
  const int rows = one_field && Clip(p, L"Output")->field_extraction == kPlumeExtractSingle ? height / 2 : height;
  int window[4] = {0, 0, width, rows};
  const bool anything = RenderWindow(p, t, width, height, rows, count > 0 ? inputs[0] : nullptr, window);
  CPlumePropertySetRenderInArg render(t, window[0], window[1], window[2] - window[0], window[3] - window[1],
                                      PlumeActions_FieldToRender(field_mode, p));
  render.views_to_render = view_count;
  render.render_view = view;
  p->rendering_view = view;
  // A render that fails is the sequence's failure (the first one), whatever
  // the end of the sequence answers.
  OfxStatus rendered = kOfxStatOK;
  if (anything) {
    AskRegionsOfInterest(p, t, window, inputs, count);
    rendered = p->binding->CallAction(kOfxImageEffectActionRender, p, render.Handle(), nullptr, p->plugin_log);
  }
  ClearOutside(output->connected, window);
  if (fields) {
    const int64_t shift = static_cast<int64_t>(kHalfFrameUnits / rate);
    Attachment second;
    second.rate = rate;
    second.field_mode = kPlumeFieldModeInterlaced;
    second.frame_time = t + 0.5;
    second.fields = true;
    second.pass = 1;
    for (int i = 0; i < count; ++i) {
      Release(inputs[i]);
      PlumeFrameImage moved = *frames[i];
      moved.time += shift;
      Attach(p, inputs[i], moved, second);
    }
    Release(output);
    PlumeFrameImage moved = out;
    moved.time += shift;
    second.input = false;
    Attach(p, output, moved, second);
    render.time = t + 0.5;
    render.field = PlumeActions_FieldToRender(field_mode, p);
    int second_window[4] = {0, 0, width, rows};
    if (RenderWindow(p, render.time, width, height, rows, count > 0 ? inputs[0] : nullptr, second_window)) {
      for (int i = 0; i < 4; ++i) render.render_window[i] = second_window[i];
      AskRegionsOfInterest(p, render.time, second_window, inputs, count);
      const OfxStatus second_rendered =
          p->binding->CallAction(kOfxImageEffectActionRender, p, render.Handle(), nullptr, p->plugin_log);
      if (rendered == kOfxStatOK || rendered == kOfxStatReplyDefault) rendered = second_rendered;
    }
    ClearOutside(output->connected, second_window);
  }
  const OfxStatus end = p->binding->CallAction(kOfxImageEffectActionEndSequenceRender, p, sequence.Handle(), nullptr, p->plugin_log);
  for (int i = 0; i < count; ++i) Release(inputs[i]);
  Release(output);
  if (rendered != kOfxStatOK && rendered != kOfxStatReplyDefault) return PlumeStatus_ToHResult(rendered);
  PremultiplyAsDeclared(p, out);
  return PlumeStatus_ToHResult(end == kOfxStatReplyDefault ? kOfxStatOK : end);
}

}  // namespace

int32_t PlumeActions_FieldToRender(int32_t field_mode, const CPlumePlugIn* p) {
  if (RendersFields(field_mode)) {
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
  if (field_mode == kPlumeFieldModeUpperPass || field_mode == kPlumeFieldModeLowerPass) return 0.5;
  return 1.0;
}

HRESULT PlumeActions_RenderFilter(CPlumePlugIn* p, const PlumeFrameImage& out, const PlumeFrameImage* source,
                                  int32_t field_mode, int32_t view, int32_t view_count) {
  if (p == nullptr || p->binding == nullptr) return E_FAIL;
  PlumeClip* source_clip = Clip(p, L"Source");
  PlumeClip* output = Clip(p, L"Output");
  if ((source != nullptr && source_clip == nullptr) || output == nullptr || out.header == nullptr) return E_FAIL;
  field_mode = FieldModeOf(field_mode, out);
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
    if (!Attach(p, source_clip, *source, FirstPass(p, rate, field_mode, t, true))) return E_OUTOFMEMORY;
    inputs[0] = source_clip;
    count = 1;
  }
  if (!Attach(p, output, out, FirstPass(p, rate, field_mode, t, false))) {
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
  PlumeClip* a = compositor ? p->CompositorClip(false) : Clip(p, L"SourceFrom");
  PlumeClip* b = compositor ? p->CompositorClip(true) : Clip(p, L"SourceTo");
  PlumeClip* output = Clip(p, L"Output");
  if (a == nullptr || b == nullptr || output == nullptr) return E_FAIL;
  field_mode = FieldModeOf(field_mode, out);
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
  if (!Attach(p, a, first, FirstPass(p, rate, field_mode, t, true)) || !Attach(p, b, second, FirstPass(p, rate, field_mode, t, true)) ||
      !Attach(p, output, out, FirstPass(p, rate, field_mode, t, false))) {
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
  p->preferred_depth_bits = 0;  // each answer stands for itself
  const OfxStatus status = p->binding->CallAction(kOfxImageEffectActionGetClipPreferences, p, nullptr, out.Handle(), p->plugin_log);
  return status == kOfxStatReplyDefault ? S_OK : PlumeStatus_ToHResult(status);
}

HRESULT PlumeActions_UpliftKeyframes(CPlumePlugIn* p, REFGUID older, const void* data, int32_t length,
                                     const PlumeUpliftKeyframe* keyframes, int keyframe_count) {
  if (p == nullptr || p->binding == nullptr || p->IsDescriptor()) return E_FAIL;
  CPlumePropertySetUpliftInArg args(older, keyframes, keyframe_count, data, length);
  return p->binding->Action(kOfxImageEffectActionTavroKeyframeUplift, p, args.Handle(), nullptr, p->plugin_log);
}

namespace {

HRESULT InvokeOwn(CPlumePlugIn* p, const char* action) {
  if (p == nullptr || p->binding == nullptr) return E_FAIL;
  return p->binding->CallAction(action, p, nullptr, nullptr, p->plugin_log) == kOfxStatOK ? S_OK : E_FAIL;
}

}  // namespace

HRESULT PlumeActions_InvokeHelp(CPlumePlugIn* p) { return InvokeOwn(p, kOfxImageEffectActionInvokeHelp); }
HRESULT PlumeActions_InvokeAbout(CPlumePlugIn* p) { return InvokeOwn(p, kOfxImageEffectActionInvokeAbout); }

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
