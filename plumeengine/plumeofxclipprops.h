// The property sets of OpenFX clips and of the images fetched from them.
// A descriptor's clip takes the plug-in's description (labels, field
// extraction, components, flags); an instance's clip answers its frame rate,
// range, depth and connection. An image set answers the image's data,
// bounds, row bytes, depth and field and has no setters.
#pragma once

#include "plumeengine/plumeclip.h"
#include "plumeengine/plumeofxpropertysuite2.h"

class CPlumePropertySetClip : public CPlumePropertySetBase {
 public:
  explicit CPlumePropertySetClip(PlumeClip* clip) : clip_(clip) {}
  ~CPlumePropertySetClip() override;

  OfxStatus SetString(const char* name, int index, const char* value) override;
  OfxStatus SetInt(const char* name, int index, int value) override;
  OfxStatus GetString(const char* name, int index, char** value) override;
  OfxStatus GetDouble(const char* name, int index, double* value) override;
  OfxStatus GetInt(const char* name, int index, int* value) override;
  OfxStatus GetDimension(const char* name, int* count) override;
  const char* Label() override;

  int ComponentCount() const { return component_count_; }

 private:
  PlumeClip* clip_;
  char* name_cache_ = nullptr;
  char* label_cache_ = nullptr;
  char* short_label_cache_ = nullptr;
  char* long_label_cache_ = nullptr;
  char* components_[10] = {};
  int component_count_ = 0;
  char label_[256] = {};
};

class CPlumePropertySetImage : public CPlumePropertySetBase {
 public:
  explicit CPlumePropertySetImage(PlumeClipImage* image);

  OfxStatus GetPointer(const char* name, int index, void** value) override;
  OfxStatus GetString(const char* name, int index, char** value) override;
  OfxStatus GetDouble(const char* name, int index, double* value) override;
  OfxStatus GetInt(const char* name, int index, int* value) override;
  OfxStatus GetDimension(const char* name, int* count) override;
  const char* Label() override { return "Image"; }

  const char* Identifier() const { return identifier_; }
  PlumeClipImage* Image() const { return image_; }

 private:
  PlumeClipImage* image_;
  char identifier_[30] = {};
};
