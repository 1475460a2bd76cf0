// The property set of a plug-in object: the "Effect" set of a descriptor,
// into which the plug-in writes its description during describe and
// describe-in-context, and the "EffectInstance" set of an instance, which
// answers the instance's project values and carries the plug-in's instance
// data. The mode is taken from the plug-in object on every call.
#pragma once

#include "plumeengine/plumeofxpropertysuite2.h"

class CPlumePlugIn;

inline constexpr int kPlumeMaxListedNames = 10;

class CPlumePropertySetEffectDescriptor : public CPlumePropertySetBase {
 public:
  explicit CPlumePropertySetEffectDescriptor(CPlumePlugIn* record);
  ~CPlumePropertySetEffectDescriptor() override;

  OfxStatus SetPointer(const char* name, int index, void* value) override;
  OfxStatus SetString(const char* name, int index, const char* value) override;
  OfxStatus SetDouble(const char* name, int index, double value) override;
  OfxStatus SetInt(const char* name, int index, int value) override;
  OfxStatus GetPointer(const char* name, int index, void** value) override;
  OfxStatus GetString(const char* name, int index, char** value) override;
  OfxStatus GetDouble(const char* name, int index, double* value) override;
  OfxStatus GetInt(const char* name, int index, int* value) override;
  OfxStatus GetDimension(const char* name, int* count) override;
  const char* Label() override;

  // Project values of an instance, written when it prepares a render.
  double project_size[2] = {};
  double project_offset[2] = {};
  double project_extent[2] = {};
  double pixel_aspect_ratio = 0.0;
  double effect_duration = 0.0;
  double frame_rate = 0.0;
  int interactive = 0;

  int PixelDepthCount() const { return depth_count_; }

 private:
  bool InstanceMode() const;
  OfxStatus HandOut(char** cache, const wchar_t* text, char** value);

  CPlumePlugIn* record_;
  char* path_cache_ = nullptr;
  char* label_cache_ = nullptr;
  char* short_label_cache_ = nullptr;
  char* long_label_cache_ = nullptr;
  char* grouping_cache_ = nullptr;
  char* description_cache_ = nullptr;
  char* help_file_cache_ = nullptr;
  char* contexts_[kPlumeMaxListedNames] = {};
  char* depths_[kPlumeMaxListedNames] = {};
  int depth_count_ = 0;
  char* uplifts_[kPlumeMaxListedNames] = {};
};
