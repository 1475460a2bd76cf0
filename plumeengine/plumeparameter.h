// CPlumePlugInParameter: one OpenFX parameter of a plug-in object. A
// descriptor's parameters carry the definition the plug-in wrote through the
// parameter suite; every instance owns clones that also carry the values,
// optionally animated by a PlumeParamCurve. Typed access reads and writes the
// static value (plain forms) or the curve at a time in 100-ns units (At
// forms); sets clamp to the parameter's limits. A persistent parameter has a
// state record: its static value followed by its key list.
#pragma once

#include <windows.h>
#include <objidl.h>
#include <oleauto.h>

#include <cstdint>

#include "plumeengine/plumeparamcurve.h"
#include "plumeengine/plumeparamrecord.h"

class CPlumePlugIn;
class CPlumePropertySetParam;

// Set by the key operations of the suite; the effect windows refresh their key view and clear it.
inline constexpr uint32_t kPlumeParamKeysChanged = 0x80;
inline constexpr uint32_t kPlumeParamInitialFlags = 0x79;
inline constexpr uint32_t kPlumeParamInitialFlagsNoState = 0x59;  // pages and push buttons
inline constexpr int kPlumeParamNameChars = 259;
inline constexpr double kPlumeTimeUnitsPerSecond = 10000000.0;

// The kind an OpenFX type name selects; 0 for a name outside the table.
int32_t PlumeParamKind_FromTypeName(const char* type_name);

class CPlumePlugInParameter : public PlumeParamRecord {
 public:
  static CPlumePlugInParameter* Create(CPlumePlugIn* owner, int32_t kind, const wchar_t* name, HRESULT* status);
  static CPlumePlugInParameter* CloneForInstance(const CPlumePlugInParameter* source, bool reset_values, HRESULT* status);
  // Removes the parameter from its owner's list and frees it.
  void Destroy();

  // Property reads by name (ANSI conversion of the name, status mapped to an HRESULT).
  virtual HRESULT GetStringProperty(const wchar_t* name, int index, BSTR* value);
  virtual HRESULT GetDoubleProperty(const wchar_t* name, int index, double* value);
  virtual HRESULT GetIntProperty(const wchar_t* name, int index, int32_t* value);
  virtual HRESULT GetPropertyDimension(const wchar_t* name, int32_t* count);

  // Typed values. Times are 100-ns units.
  HRESULT GetBoolean(int32_t* value);
  HRESULT GetBooleanAt(int64_t time, int32_t* value);
  HRESULT SetBoolean(int32_t value);
  HRESULT SetBooleanAt(int64_t time, int32_t value);
  HRESULT GetChoice(int32_t* value);
  HRESULT GetChoiceAt(int64_t time, int32_t* value);
  HRESULT SetChoice(int32_t value);
  HRESULT SetChoiceAt(int64_t time, int32_t value);
  HRESULT GetRgb(double* r, double* g, double* b);
  HRESULT GetRgbAt(int64_t time, double* r, double* g, double* b);
  HRESULT SetRgb(double r, double g, double b);
  HRESULT SetRgbAt(int64_t time, double r, double g, double b);
  HRESULT GetRgba(double* r, double* g, double* b, double* a);
  HRESULT GetRgbaAt(int64_t time, double* r, double* g, double* b, double* a);
  HRESULT SetRgba(double r, double g, double b, double a);
  HRESULT SetRgbaAt(int64_t time, double r, double g, double b, double a);
  HRESULT GetInteger(int32_t* value);
  HRESULT GetIntegerAt(int64_t time, int32_t* value);
  HRESULT SetInteger(int32_t value);
  HRESULT SetIntegerAt(int64_t time, int32_t value);
  HRESULT GetInteger2D(int32_t* x, int32_t* y);
  HRESULT GetInteger2DAt(int64_t time, int32_t* x, int32_t* y);
  HRESULT SetInteger2D(int32_t x, int32_t y);
  HRESULT SetInteger2DAt(int64_t time, int32_t x, int32_t y);
  HRESULT GetInteger3D(int32_t* x, int32_t* y, int32_t* z);
  HRESULT GetInteger3DAt(int64_t time, int32_t* x, int32_t* y, int32_t* z);
  HRESULT SetInteger3D(int32_t x, int32_t y, int32_t z);
  HRESULT SetInteger3DAt(int64_t time, int32_t x, int32_t y, int32_t z);
  HRESULT GetDouble(double* value);
  HRESULT GetDoubleAt(int64_t time, double* value);
  HRESULT SetDouble(double value);
  HRESULT SetDoubleAt(int64_t time, double value);
  HRESULT GetDouble2D(double* x, double* y);
  HRESULT GetDouble2DAt(int64_t time, double* x, double* y);
  HRESULT SetDouble2D(double x, double y);
  HRESULT SetDouble2DAt(int64_t time, double x, double y);
  HRESULT GetDouble3D(double* x, double* y, double* z);
  HRESULT GetDouble3DAt(int64_t time, double* x, double* y, double* z);
  HRESULT SetDouble3D(double x, double y, double z);
  HRESULT SetDouble3DAt(int64_t time, double x, double y, double z);
  HRESULT GetString(wchar_t* buffer, int size);
  HRESULT GetStringAt(int64_t time, wchar_t* buffer, int size);
  const wchar_t* GetStringText();
  const wchar_t* GetStringTextAt(int64_t time);
  HRESULT SetString(const wchar_t* text);
  HRESULT SetStringAt(int64_t time, const wchar_t* text);
  HRESULT GetCustom(wchar_t* buffer, int size);
  HRESULT GetCustomAt(int64_t time, wchar_t* buffer, int size);
  const wchar_t* GetCustomText();
  const wchar_t* GetCustomTextAt(int64_t time);
  HRESULT SetCustom(const wchar_t* text);
  HRESULT SetCustomAt(int64_t time, const wchar_t* text);

  // Generic forms the typed ones and the suite share: `count` components of
  // the kind's shape (ints for Boolean, Choice and the integer kinds, doubles
  // for the colours and the double kinds).
  HRESULT GetInts(int32_t kind_wanted, int32_t* values, int count);
  HRESULT GetIntsAt(int32_t kind_wanted, int64_t time, int32_t* values, int count);
  HRESULT SetInts(int32_t kind_wanted, const int32_t* values, int count);
  HRESULT SetIntsAt(int32_t kind_wanted, int64_t time, const int32_t* values, int count);
  HRESULT GetDoubles(int32_t kind_wanted, double* values, int count);
  HRESULT GetDoublesAt(int32_t kind_wanted, int64_t time, double* values, int count);
  HRESULT SetDoubles(int32_t kind_wanted, const double* values, int count);
  HRESULT SetDoublesAt(int32_t kind_wanted, int64_t time, const double* values, int count);
  HRESULT SetText(int32_t kind_wanted, const wchar_t* text);
  HRESULT SetTextAt(int32_t kind_wanted, int64_t time, const wchar_t* text);
  const wchar_t* TextAt(int32_t kind_wanted, int64_t time, bool at);

  void ResetToDefault();
  void SetKeyAtTime(int64_t time);
  void DeleteAnimation();
  void GetRecordSize(uint32_t* bytes) const;
  HRESULT WriteRecord(IStream* stream) const;
  HRESULT ReadRecord(IStream* stream);
  void SetLabel(const wchar_t* text);
  void SetHint(const wchar_t* text);
  void SetChoiceOptionLabel(int index, const wchar_t* text);

  // 100-ns units to a frame time of the owner and back (truncated toward zero).
  double FrameTime(int64_t time) const;
  int64_t UnitsFromFrameTime(double frame_time) const;
  // The ANSI copy last handed to the plug-in (replaced on each call).
  const char* HandOutAnsi(const wchar_t* text);

  CPlumePlugIn* owner = nullptr;
  CPlumePropertySetParam* property_set = nullptr;
  PlumeParamCurve* curve = nullptr;
  int32_t int_value[3] = {};
  double double_value[4] = {};
  wchar_t* text_value = nullptr;
  char* ansi_copy = nullptr;

 protected:
  CPlumePlugInParameter() = default;
  virtual ~CPlumePlugInParameter();

 private:
  bool Accepts(int32_t kind_wanted) const { return kind == kind_wanted && instance; }
  void ClampInts(const int32_t* in, int32_t* out, int count) const;
  void ClampDoubles(const double* in, double* out, int count) const;
  uint32_t ValuePartSize() const;
  void EnsureCurve();
};

// Private-heap copies in the system code page.
wchar_t* PlumeDupAnsiToWide(const char* text);
char* PlumeDupWideToAnsi(const wchar_t* text);
