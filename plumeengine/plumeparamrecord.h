// The fields of an OpenFX parameter that its property set reads and writes:
// kind, flags, texts and the per-kind value block. The parameter objects
// (definition, cloning, values and animation) build on this record.
#pragma once

#include <cstdint>
#include <vector>

enum PlumeParamKind : int32_t {
  kPlumeParamPage = 1,
  kPlumeParamGroup = 2,
  kPlumeParamPushButton = 3,
  kPlumeParamBoolean = 4,
  kPlumeParamChoice = 5,
  kPlumeParamRGB = 6,
  kPlumeParamRGBA = 7,
  kPlumeParamInteger = 8,
  kPlumeParamInteger2D = 9,
  kPlumeParamInteger3D = 10,
  kPlumeParamDouble = 11,
  kPlumeParamDouble2D = 12,
  kPlumeParamDouble3D = 13,
  kPlumeParamString = 14,
  kPlumeParamCustom = 15,
};

// Parameter flag bits.
enum : uint32_t {
  kPlumeParamEnabled = 0x01,
  kPlumeParamSecret = 0x02,
  kPlumeParamValueChanged = 0x08,
  kPlumeParamAnimates = 0x10,
  kPlumeParamPersistent = 0x20,
  kPlumeParamEvaluateOnChange = 0x40,
};

enum PlumeStringMode : int32_t {
  kPlumeStringSingleLine = 0,
  kPlumeStringMultiLine = 1,
  kPlumeStringFilePath = 2,
  kPlumeStringDirectoryPath = 3,
  kPlumeStringLabel = 4,
};

struct PlumeParamRecord;

struct PlumeChoiceOption {
  PlumeParamRecord* owner;
  int32_t index;
  wchar_t* text;
};

struct PlumePageChild {
  PlumeParamRecord* page;
  int32_t index;
  PlumeParamRecord* child;
};

struct PlumeParamRecord {
  int32_t kind = kPlumeParamDouble;
  uint32_t flags = kPlumeParamEnabled | kPlumeParamAnimates | kPlumeParamPersistent;
  bool instance = false;
  bool animated = false;  // the parameter has keys
  wchar_t* name = nullptr;
  wchar_t* label = nullptr;
  wchar_t* hint = nullptr;
  wchar_t* parent = nullptr;
  // The five limits of the numeric kinds, one value per dimension (colours use all four defaults).
  int32_t int_default[3] = {}, int_min[3] = {}, int_max[3] = {}, int_display_min[3] = {}, int_display_max[3] = {};
  double double_default[4] = {}, double_min[3] = {}, double_max[3] = {}, double_display_min[3] = {},
         double_display_max[3] = {};
  double increment = 0.0;
  int32_t digits = 0;
  uint32_t double_type = 0;
  wchar_t* dimension_labels[3] = {};
  std::vector<PlumeChoiceOption> options;
  wchar_t* default_text = nullptr;
  int32_t string_mode = kPlumeStringSingleLine;
  bool file_path_exists = false;
  std::vector<PlumePageChild>* children = nullptr;  // pages only; null: no list
  int32_t group_open = 0;
  // Finds a parameter of the same plug-in by name (exact comparison).
  PlumeParamRecord* (*find)(void* context, const wchar_t* name) = nullptr;
  void* find_context = nullptr;
};
