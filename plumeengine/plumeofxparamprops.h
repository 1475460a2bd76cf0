// The property sets of OpenFX parameters. CPlumePropertySetParam answers
// what every parameter has (type, data pointer, names, hint, parent,
// secret, enabled); CPlumePropertySetParamValue adds what every
// value-carrying kind has (evaluate on change, animates, persistent) and the
// numeric kinds' own rows (defaults, limits, increments, digits, double
// types, dimension labels, colour defaults) by the record's kind; the page,
// group, choice and string/custom kinds have their own classes. Every
// setter marks the parameter changed before it looks at the name.
#pragma once

#include "plumeengine/plumeofxpropertysuite2.h"
#include "plumeengine/plumeparamrecord.h"

class CPlumePropertySetParam : public CPlumePropertySetBase {
 public:
  explicit CPlumePropertySetParam(PlumeParamRecord* param) : param_(param) {}
  ~CPlumePropertySetParam() override;

  OfxStatus SetPointer(const char* name, int index, void* value) override;
  OfxStatus SetString(const char* name, int index, const char* value) override;
  OfxStatus SetDouble(const char* name, int index, double value) override;
  OfxStatus SetInt(const char* name, int index, int value) override;
  OfxStatus GetPointer(const char* name, int index, void** value) override;
  OfxStatus GetString(const char* name, int index, char** value) override;
  OfxStatus GetInt(const char* name, int index, int* value) override;
  OfxStatus GetDimension(const char* name, int* count) override;
  const char* Label() override;

 protected:
  void MarkChanged() { param_->flags |= kPlumeParamValueChanged; }
  // The common rows, without the changed marking.
  OfxStatus SetStringCommon(const char* name, const char* value);
  OfxStatus SetIntCommon(const char* name, int value);
  OfxStatus HandOut(char** cache, const wchar_t* text, char** value);

  PlumeParamRecord* param_;

 private:
  void* data_pointer_ = nullptr;
  char* name_cache_ = nullptr;
  char* label_cache_ = nullptr;
  char* short_label_ = nullptr;
  char* long_label_ = nullptr;
  char* hint_cache_ = nullptr;
  char* parent_cache_ = nullptr;
  char label_[256] = {};
};

class CPlumePropertySetParamPage : public CPlumePropertySetParam {
 public:
  using CPlumePropertySetParam::CPlumePropertySetParam;
  OfxStatus SetString(const char* name, int index, const char* value) override;
  OfxStatus GetDimension(const char* name, int* count) override;
};

class CPlumePropertySetParamGroup : public CPlumePropertySetParam {
 public:
  using CPlumePropertySetParam::CPlumePropertySetParam;
  OfxStatus SetInt(const char* name, int index, int value) override;
  OfxStatus GetInt(const char* name, int index, int* value) override;
  OfxStatus GetDimension(const char* name, int* count) override;
};

class CPlumePropertySetParamValue : public CPlumePropertySetParam {
 public:
  using CPlumePropertySetParam::CPlumePropertySetParam;
  OfxStatus SetString(const char* name, int index, const char* value) override;
  OfxStatus SetDouble(const char* name, int index, double value) override;
  OfxStatus SetInt(const char* name, int index, int value) override;
  OfxStatus GetDouble(const char* name, int index, double* value) override;
  OfxStatus GetInt(const char* name, int index, int* value) override;
  OfxStatus GetDimension(const char* name, int* count) override;
};

class CPlumePropertySetParamChoice : public CPlumePropertySetParamValue {
 public:
  using CPlumePropertySetParamValue::CPlumePropertySetParamValue;
  ~CPlumePropertySetParamChoice() override;
  OfxStatus SetString(const char* name, int index, const char* value) override;
  OfxStatus GetString(const char* name, int index, char** value) override;
  OfxStatus Reset(const char* name) override;
  OfxStatus GetDimension(const char* name, int* count) override;

 private:
  std::vector<char*> option_copies_;
};

// The string and custom kinds: a default text (and, for strings, the mode
// and the file-path-exists flag).
class CPlumePropertySetParamString : public CPlumePropertySetParamValue {
 public:
  using CPlumePropertySetParamValue::CPlumePropertySetParamValue;
  ~CPlumePropertySetParamString() override;
  OfxStatus SetString(const char* name, int index, const char* value) override;
  OfxStatus SetInt(const char* name, int index, int value) override;
  OfxStatus GetString(const char* name, int index, char** value) override;
  OfxStatus GetInt(const char* name, int index, int* value) override;
  OfxStatus GetDimension(const char* name, int* count) override;

 private:
  char* default_cache_ = nullptr;
};

// The set class for the parameter's kind; the caller owns it.
CPlumePropertySetParam* PlumePropertySetParam_Create(PlumeParamRecord* param);
// Frees the option texts and records of a choice parameter.
void PlumeParamRecord_ClearOptions(PlumeParamRecord* param);
