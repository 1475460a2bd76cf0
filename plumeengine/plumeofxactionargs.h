// The argument property sets of OpenFX actions: in-arguments the host fills
// and the plug-in reads, out-arguments the plug-in writes and the host reads
// back, made for one action call and destroyed when it returns; and the
// property set of an instance's window interact. Each answers only its own
// properties; everything else is kOfxStatErrValue.
#pragma once

#include <windows.h>

#include <cstdint>

#include "plumeengine/plumeofxpropertysuite2.h"

class CPlumePlugIn;
struct PlumeClip;

enum PlumeChangeReason : int32_t { kPlumeChangeUserEdited = 0, kPlumeChangePluginEdited = 1, kPlumeChangeTime = 2 };
enum PlumeChangedType : int32_t { kPlumeChangedClip = 0, kPlumeChangedParameter = 1 };
enum PlumeFieldToRender : int32_t { kPlumeFieldNone = 0, kPlumeFieldBoth = 1, kPlumeFieldLower = 2, kPlumeFieldUpper = 3 };

class CPlumePropertySetInstanceChangedInArg : public CPlumePropertySetBase {
 public:
  explicit CPlumePropertySetInstanceChangedInArg(const wchar_t* name = nullptr);
  ~CPlumePropertySetInstanceChangedInArg() override;
  void SetName(const wchar_t* name);
  OfxStatus GetString(const char* name, int index, char** value) override;
  OfxStatus GetDouble(const char* name, int index, double* value) override;
  OfxStatus GetDimension(const char* name, int* count) override;
  const char* Label() override { return "InstanceChangedInArgs"; }

  char* changed_name = nullptr;
  double time = 0.0;
  double render_scale[2] = {1.0, 1.0};
  int32_t reason = kPlumeChangeUserEdited;
  int32_t type = kPlumeChangedParameter;
};

// The clip-preferences out-arguments: every preference the standard names,
// filled with the host's defaults. The answers this host can honour (the
// Output clip's field order and premultiplication, frame varying, continuous
// samples) go into the plug-in object; components, depths, pixel aspects and
// the frame rate stay the project's (the host declares them not settable) and
// are taken and read back without effect.
class CPlumePropertySetClipPreferencesOutArg : public CPlumePropertySetBase {
 public:
  explicit CPlumePropertySetClipPreferencesOutArg(CPlumePlugIn* record) : record_(record) {}
  OfxStatus SetInt(const char* name, int index, int value) override;
  OfxStatus GetInt(const char* name, int index, int* value) override;
  OfxStatus SetString(const char* name, int index, const char* value) override;
  OfxStatus GetString(const char* name, int index, char** value) override;
  OfxStatus SetDouble(const char* name, int index, double value) override;
  OfxStatus GetDouble(const char* name, int index, double* value) override;
  OfxStatus GetDimension(const char* name, int* count) override;
  const char* Label() override { return "SetClipPreferencesOutArgs"; }

 private:
  // The clip a per-clip property ("<prefix><clip name>") names, or null.
  PlumeClip* ClipNamed(const char* name, const char* prefix) const;
  CPlumePlugIn* record_;
};

// The region-of-definition action's arguments: in, the time and render scale;
// out, the Output's region in canonical coordinates, filled with the default.
class CPlumePropertySetRegionOfDefinitionArg : public CPlumePropertySetBase {
 public:
  CPlumePropertySetRegionOfDefinitionArg(double frame, const double region[4]);
  OfxStatus SetDouble(const char* name, int index, double value) override;
  OfxStatus GetDouble(const char* name, int index, double* value) override;
  OfxStatus GetDimension(const char* name, int* count) override;
  const char* Label() override { return "RegionOfDefinitionArgs"; }

  double time;
  double render_scale[2] = {1.0, 1.0};
  double region[4];
};

// The regions-of-interest action's arguments: in, the time, render scale and
// the region to be rendered; out, per input clip ("OfxImageClipPropRoI_"
// and its name) the region it needs, filled with the region to be rendered.
class CPlumePropertySetRegionsOfInterestArg : public CPlumePropertySetBase {
 public:
  CPlumePropertySetRegionsOfInterestArg(CPlumePlugIn* record, double frame, const double region[4]);
  OfxStatus SetDouble(const char* name, int index, double value) override;
  OfxStatus GetDouble(const char* name, int index, double* value) override;
  OfxStatus GetDimension(const char* name, int* count) override;
  const char* Label() override { return "RegionsOfInterestArgs"; }
  // The region the plug-in asked of an input clip (the default when it said nothing).
  const double* RegionOf(const PlumeClip* clip) const;

  double time;
  double render_scale[2] = {1.0, 1.0};
  double region[4];

 private:
  static constexpr int kMaxInputs = 20;
  int Slot(const char* name) const;
  CPlumePlugIn* record_;
  double regions_[kMaxInputs][4] = {};
};

// What the is-identity and render arguments share.
class CPlumePropertySetRenderInArg : public CPlumePropertySetBase {
 public:
  CPlumePropertySetRenderInArg(double frame, int x, int y, int width, int height, int32_t field);
  OfxStatus SetDouble(const char* name, int index, double value) override;
  OfxStatus GetString(const char* name, int index, char** value) override;
  OfxStatus GetDouble(const char* name, int index, double* value) override;
  OfxStatus GetInt(const char* name, int index, int* value) override;
  OfxStatus GetDimension(const char* name, int* count) override;
  const char* Label() override { return "RenderInArgs"; }

  double time;
  double render_scale[2] = {1.0, 1.0};
  int render_window[4];
  int32_t field;
  int32_t views_to_render = 1;
  int32_t render_view = 0;

 protected:
  virtual bool IsIdentity() const { return false; }
};

class CPlumePropertySetIsIdentityInOutArg : public CPlumePropertySetRenderInArg {
 public:
  using CPlumePropertySetRenderInArg::CPlumePropertySetRenderInArg;
  ~CPlumePropertySetIsIdentityInOutArg() override;
  OfxStatus SetString(const char* name, int index, const char* value) override;
  OfxStatus GetString(const char* name, int index, char** value) override;
  OfxStatus GetDimension(const char* name, int* count) override;
  const char* Label() override { return "IsIdentityInOutArgs"; }

  wchar_t* clip_name = nullptr;  // what the plug-in named as the identity clip

 protected:
  bool IsIdentity() const override { return true; }

 private:
  char* name_cache_ = nullptr;
};

class CPlumePropertySetBeginEndSequenceRenderInArg : public CPlumePropertySetBase {
 public:
  OfxStatus GetDouble(const char* name, int index, double* value) override;
  OfxStatus GetInt(const char* name, int index, int* value) override;
  OfxStatus GetDimension(const char* name, int* count) override;
  const char* Label() override { return "BeginEndSequenceRenderInArgs"; }

  double frame_range[2] = {0.0, 1000.0};
  double frame_step = 1.0;
  int32_t interactive = 1;
  double render_scale[2] = {1.0, 1.0};
};

// One keyframe of an older effect offered for uplift.
struct PlumeUpliftKeyframe {
  const void* data;
  int32_t length;
  double time;
};

class CPlumePropertySetUpliftInArg : public CPlumePropertySetBase {
 public:
  CPlumePropertySetUpliftInArg(REFGUID older, const PlumeUpliftKeyframe* keyframes, int keyframe_count, const void* data,
                               int32_t length);
  OfxStatus GetPointer(const char* name, int index, void** value) override;
  OfxStatus GetString(const char* name, int index, char** value) override;
  OfxStatus GetDouble(const char* name, int index, double* value) override;
  OfxStatus GetInt(const char* name, int index, int* value) override;
  OfxStatus GetDimension(const char* name, int* count) override;
  const char* Label() override { return "TavroUpliftInArgs"; }

  char identifier[40] = {};

 private:
  const PlumeUpliftKeyframe* keyframes_;
  int keyframe_count_;
  const void* data_;
  int32_t length_;
};

class CPlumePropertySetHWndInteractCreateInOutArg : public CPlumePropertySetBase {
 public:
  explicit CPlumePropertySetHWndInteractCreateInOutArg(HWND parent) : parent_(parent) {}
  OfxStatus SetInt(const char* name, int index, int value) override;
  OfxStatus GetPointer(const char* name, int index, void** value) override;
  OfxStatus GetInt(const char* name, int index, int* value) override;
  OfxStatus GetDimension(const char* name, int* count) override;
  const char* Label() override { return "HWndInteractCreateInOutArgs"; }

  int min_size[2] = {};
  int preferred_size[2] = {};

 private:
  HWND parent_;
};

class CPlumePropertySetHWndInteractMoveInArg : public CPlumePropertySetBase {
 public:
  explicit CPlumePropertySetHWndInteractMoveInArg(const RECT& rect)
      : location{rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top} {}
  OfxStatus GetInt(const char* name, int index, int* value) override;
  OfxStatus GetDimension(const char* name, int* count) override;
  const char* Label() override { return "HWndInteractMoveInOutArgs"; }

  int location[4];
};

class CPlumePropertySetHWndInteract : public CPlumePropertySetBase {
 public:
  explicit CPlumePropertySetHWndInteract(void* effect_instance) : effect_instance_(effect_instance) {}
  OfxStatus SetPointer(const char* name, int index, void* value) override;
  OfxStatus GetPointer(const char* name, int index, void** value) override;
  OfxStatus GetDimension(const char* name, int* count) override;
  const char* Label() override { return "HWndInteract"; }

  void* instance_data = nullptr;

 private:
  void* effect_instance_;
};
