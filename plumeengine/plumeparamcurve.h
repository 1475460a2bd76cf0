// PlumeParamCurve: the keys of one animated OpenFX parameter. Keys are kept
// in time order; each carries a frame time, the interpolation of the segment
// that starts at it and a value of the parameter's kind (with in and out
// handles per component for the double kinds). The curve evaluates values,
// derivatives and integrals at frame times, edits keys and reads and writes
// the key list of a parameter's state record and the one-key clipboard
// record. All times here are frame times (seconds × the owner's frame rate).
#pragma once

#include <windows.h>
#include <objidl.h>

#include <cstdint>
#include <vector>

#include "plumeengine/plumeparamrecord.h"

class CPlumePlugIn;
class CPlumePlugInParameter;

enum PlumeKeyInterpolation : int32_t {
  kPlumeKeyNone = 0,
  kPlumeKeyLinear = 1,
  kPlumeKeyFast = 2,
  kPlumeKeySlow = 3,
  kPlumeKeySmooth = 4,
  kPlumeKeySharp = 5,
  kPlumeKeyHold = 6,
  kPlumeKeyManual = 7,
  kPlumeKeySplit = 8,
};

enum PlumeKeyHandleSide : int32_t { kPlumeHandleIn = 1, kPlumeHandleOut = 2 };

// Two keys closer than this are the same key.
inline constexpr double kPlumeKeyTolerance = 0.0001;
// The step by which a pasted key is moved off a key already there.
inline constexpr double kPlumeKeyNudge = 0.0002;
// The byte count of a key record's header: time and interpolation.
inline constexpr uint32_t kPlumeKeyHeaderBytes = 12;

struct PlumeParamKey {
  int32_t id = 0;
  double time = 0.0;
  int32_t interpolation = kPlumeKeyNone;
  int32_t ints[3] = {};
  double values[4] = {};
  double in_time[3] = {};
  double in_value[3] = {};
  double out_time[3] = {};
  double out_value[3] = {};
  wchar_t* text = nullptr;  // String and Custom; private heap, owned
};

// The number of value components a kind's keys carry (texts and the kinds without values: 0).
int PlumeParamKind_Components(int32_t kind);
bool PlumeParamKind_IsDouble(int32_t kind);   // Double, Double2D, Double3D
bool PlumeParamKind_IsColour(int32_t kind);   // Rgb, Rgba
bool PlumeParamKind_IsText(int32_t kind);     // String, Custom

class PlumeParamCurve {
 public:
  static PlumeParamCurve* Create(int32_t kind);
  ~PlumeParamCurve();
  PlumeParamCurve(const PlumeParamCurve&) = delete;
  PlumeParamCurve& operator=(const PlumeParamCurve&) = delete;

  PlumeParamCurve* Clone() const;
  int32_t Kind() const { return kind_; }
  int KeyCount() const { return static_cast<int>(keys_.size()); }
  PlumeParamKey* KeyAt(int index) const { return keys_[static_cast<size_t>(index)]; }
  int FindKeyIndexById(int32_t id) const;
  // direction > 0: first key after; < 0: last key before; 0: a key within the tolerance.
  HRESULT FindKey(double time, int direction, int* index) const;
  int InsertIndexFor(double time) const;
  double FreeTimeNear(double time) const;
  PlumeParamKey* CreateKey(double time);
  PlumeParamKey* GetOrCreateKey(double time);
  void DeleteKey(int index);
  HRESULT DeleteKeyAt(double time);
  HRESULT MoveKey(int index, double time);
  HRESULT CopyKeyTo(int index, double time);
  // Every key's time (and its handles' times) multiplied by `factor` (> 0):
  // the keys of one frame rate placed at another, their order kept.
  void ScaleKeyTimes(double factor);
  PlumeParamKey* CopyKey(const PlumeParamKey* key);
  void SetKeyHandle(int index, int side, int component, double handle_time, double handle_value);
  double GetKeyTime(int index) const { return KeyAt(index)->time; }
  int32_t GetKeyInterpolation(int index) const { return KeyAt(index)->interpolation; }
  void SetKeyInterpolation(int index, int32_t interpolation);
  // The segment holding the time: left key, right key (null after the last
  // key or before the first) and the fraction of the way from left to right.
  void FindSegment(double time, const PlumeParamKey** left, const PlumeParamKey** right, double* u) const;

  // Values at a time: E_FAIL without keys (nothing written). The integer
  // form serves Boolean, Choice and Integer (count 1) and the 2-D and 3-D
  // integer kinds; the double form serves Rgb, Rgba and the double kinds.
  HRESULT EvaluateInts(double time, int32_t* values, int count) const;
  HRESULT EvaluateDoubles(double time, double* values, int count) const;
  HRESULT EvaluateText(double time, wchar_t* buffer, int size) const;
  HRESULT EvaluateTextPointer(double time, const wchar_t** text) const;
  // Rgb, Rgba and Double: the derivative per frame and the integral over frames.
  void DerivativeAt(double time, double* values, int count) const;
  void IntegralBetween(double a, double b, double* values, int count) const;

  void SetIntsAt(double time, const int32_t* values, int count);
  void SetDoublesAt(double time, const double* values, int count);
  HRESULT SetTextAt(double time, const wchar_t* text);

  static uint32_t KeyRecordSize(int32_t kind, const PlumeParamKey* key);
  // 4 plus every key record; 4 for a null curve.
  static uint32_t ListSize(const PlumeParamCurve* curve, int32_t kind);
  // The key list: count, then the records (count 0 for a null curve).
  static HRESULT WriteKeys(const PlumeParamCurve* curve, int32_t kind, IStream* stream);
  // Replaces *curve (freed first) by what the stream holds; null for count 0.
  static HRESULT ReadKeys(int32_t kind, IStream* stream, PlumeParamCurve** curve);
  static HRESULT WriteKey(int32_t kind, const PlumeParamKey* key, IStream* stream);
  // A new key (not inserted); *key null when the header came short.
  HRESULT ReadKey(IStream* stream, double offset, PlumeParamKey** key);
  static HRESULT WriteClipboardKey(const CPlumePlugInParameter* param, int index, IStream* stream);
  static HRESULT ReadClipboardKey(CPlumePlugIn* plugin, double offset, IStream* stream);

  // Inserts a key made elsewhere by the insertion rule; the curve takes it.
  void InsertKey(PlumeParamKey* key);

 private:
  explicit PlumeParamCurve(int32_t kind) : kind_(kind) {}
  PlumeParamKey* NewKey();
  static void FreeKey(PlumeParamKey* key);
  void Take(PlumeParamKey* key);

  std::vector<PlumeParamKey*> keys_;
  volatile LONG next_id_ = 0;
  int32_t kind_;
};

// Stream helpers shared by the parameter and curve records: the byte count
// read is checked; a short read answers S_FALSE.
HRESULT PlumeStream_Write(IStream* stream, const void* data, uint32_t bytes);
HRESULT PlumeStream_Read(IStream* stream, void* data, uint32_t bytes);
// A text field: int32 byte count (0 for no text), then UTF-16 with its terminator.
uint32_t PlumeStream_TextFieldSize(const wchar_t* text);
HRESULT PlumeStream_WriteText(IStream* stream, const wchar_t* text);
// *text gets a private-heap copy, null for count 0; S_FALSE when the field came short.
HRESULT PlumeStream_ReadText(IStream* stream, wchar_t** text);
