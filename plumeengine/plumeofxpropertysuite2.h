// Property sets as OpenFX plug-ins see them, and the property suite.
//
// Every host object a plug-in sees is a CPlumePropertySetBase subclass; the
// handle the plug-in gets is the object's address. There is no generic store:
// each subclass answers its own fixed list of property names (exact,
// case-sensitive comparison) and refuses anything else, as a rule with
// kOfxStatErrValue. The N operations always run through the single ones in
// index order.
#pragma once

#include "plumeengine/plumeofxapi.h"

class CPlumeLog;

class CPlumePropertySetBase {
 public:
  CPlumePropertySetBase() = default;
  virtual ~CPlumePropertySetBase() = default;
  CPlumePropertySetBase(const CPlumePropertySetBase&) = delete;
  CPlumePropertySetBase& operator=(const CPlumePropertySetBase&) = delete;

  virtual OfxStatus SetPointer(const char* name, int index, void* value);
  virtual OfxStatus SetString(const char* name, int index, const char* value);
  virtual OfxStatus SetDouble(const char* name, int index, double value);
  virtual OfxStatus SetInt(const char* name, int index, int value);
  virtual OfxStatus SetPointerN(const char* name, int count, void* const* values);
  virtual OfxStatus SetStringN(const char* name, int count, const char* const* values);
  virtual OfxStatus SetDoubleN(const char* name, int count, const double* values);
  virtual OfxStatus SetIntN(const char* name, int count, const int* values);
  virtual OfxStatus GetPointer(const char* name, int index, void** value);
  virtual OfxStatus GetString(const char* name, int index, char** value);
  virtual OfxStatus GetDouble(const char* name, int index, double* value);
  virtual OfxStatus GetInt(const char* name, int index, int* value);
  virtual OfxStatus GetPointerN(const char* name, int count, void** values);
  virtual OfxStatus GetStringN(const char* name, int count, char** values);
  virtual OfxStatus GetDoubleN(const char* name, int count, double* values);
  virtual OfxStatus GetIntN(const char* name, int count, int* values);
  virtual OfxStatus Reset(const char* name);
  virtual OfxStatus GetDimension(const char* name, int* count);
  // The name of the set in log lines.
  virtual const char* Label();

  // While set, every suite call on the set writes its trace lines here.
  CPlumeLog* log = nullptr;

  OfxPropertySetHandle Handle() { return reinterpret_cast<OfxPropertySetHandle>(this); }
  static CPlumePropertySetBase* FromHandle(OfxPropertySetHandle handle) {
    return reinterpret_cast<CPlumePropertySetBase*>(handle);
  }
};

// Exact, case-sensitive comparison of property names.
bool PlumeProp_Is(const char* name, const char* property);

// The property suite, version 1: 18 functions in the OpenFX order.
const OfxPropertySuiteV1* PlumeOfx_PropertySuite();
