/*
 * Keeps the keys of one animated parameter, evaluates them at a time, and stores them in streams.
 * The curve owns its keys as pointers sorted by time, and FindSegment and the inserting methods
 * rely on that order. Reading a value picks the keys on both sides of the time, builds a cubic per
 * component from the left key's interpolation, and evaluates it at the fraction u between them;
 * ints and text are held from the left key instead. Key records carry no kind, so writer and
 * reader must agree on it; clipboard records put the parameter's name and kind in front.
 */
#include "plumeengine/plumeparamcurve.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/recordrepairs.h"
#include "plumeengine/plumeheap.h"
#include "plumeengine/plumeparameter.h"
#include "plumeengine/plumeplugin.h"

namespace {

constexpr double kLoneKeyHandleGap = 0.5;
// Stands for "no neighbour on this side" in SetKeyInterpolation, which tests for exactly this
// value; it is large so that std::min prefers the side that has a neighbour.
constexpr double kNoNeighbourGap = 1000.0;
constexpr double kNewHandleOffset = 0.1;

bool IsManual(int32_t interpolation) { return interpolation == kPlumeKeyManual || interpolation == kPlumeKeySplit; }

// A segment's value as a cubic in u: c0 + c1·u + c2·u² + c3·u³.
struct Cubic {
  double c[4];
  double Value(double u) const { return c[0] + c[1] * u + c[2] * u * u + c[3] * u * u * u; }
  // This is the change per unit of u, not per unit of time; DerivativeAt divides it by the
  // segment's width.
  double Slope(double u) const { return c[1] + 2.0 * c[2] * u + 3.0 * c[3] * u * u; }
  // The integral from 0 to u, also in units of u, so IntegralBetween multiplies it by the width.
  double Area(double u) const {
    return c[0] * u + c[1] * u * u / 2.0 + c[2] * u * u * u / 3.0 + c[3] * u * u * u * u / 4.0;
  }
};

// m0 and m1 are end slopes as multiples of the rise y1 - y0. From 0 to 10 with m0 = 2 and m1 =
// 0.25 the coefficients are 0, 20, -12.5 and 2.5, which add up to 10 at u = 1.
Cubic Hermite(double y0, double y1, double m0, double m1) {
  const double d = y1 - y0;
  return {{y0, d * m0, d * (3.0 - 2.0 * m0 - m1), d * (m0 + m1 - 2.0)}};
}

// False for an interpolation outside the table.
bool SegmentCubic(int32_t interpolation, double y0, double y1, double m0, double m1, Cubic* out) {
  switch (interpolation) {
    case kPlumeKeyLinear: *out = {{y0, y1 - y0, 0.0, 0.0}}; return true;
    case kPlumeKeyFast: *out = Hermite(y0, y1, 2.0, 0.25); return true;
    case kPlumeKeySlow: *out = Hermite(y0, y1, 0.25, 2.0); return true;
    case kPlumeKeySmooth: *out = Hermite(y0, y1, 0.25, 0.25); return true;
    case kPlumeKeySharp: *out = Hermite(y0, y1, 2.0, 2.0); return true;
    case kPlumeKeyHold: *out = {{y0, 0.0, 0.0, 0.0}}; return true;
    // Here m0 and m1 are slopes in their own right, not multiples of the rise, so the curve can
    // bend even between two equal values.
    case kPlumeKeyManual:
    case kPlumeKeySplit:
      *out = {{y0, m0, 3.0 * (y1 - y0) - 2.0 * m0 - m1, 2.0 * (y0 - y1) + m0 + m1}};
      return true;
    // The cubic is still filled in, holding the left value, so a caller that ignores the result
    // gets a usable constant.
    default: *out = {{y0, 0.0, 0.0, 0.0}}; return false;
  }
}

// The cubic of component c of the segment from left to right.
bool ComponentCubic(int32_t kind, const PlumeParamKey* left, const PlumeParamKey* right, int c, Cubic* out) {
  const double y0 = left->values[c];
  const double y1 = right->values[c];
  double m0 = 1.0, m1 = 1.0;
  // The segment's shape is the left key's choice alone: its out handle and the right key's in
  // handle give the slopes, whatever interpolation the right key has.
  if (PlumeParamKind_IsDouble(kind) && IsManual(left->interpolation)) {
    m0 = (left->out_value[c] - y0) / (left->out_time[c] - left->time);
    m1 = (y1 - right->in_value[c]) / (right->time - right->in_time[c]);
  }
  return SegmentCubic(left->interpolation, y0, y1, m0, m1, out);
}

// Handle times are absolute, so they have to travel with their key. Callers pass the new time
// minus the old one, and so must call this before they overwrite key->time. Other interpolations
// are skipped because their handles are not read and are made afresh on a switch to manual.
void ShiftHandles(int32_t kind, PlumeParamKey* key, double by) {
  if (!PlumeParamKind_IsDouble(kind) || !IsManual(key->interpolation)) return;
  for (int c = 0; c < 3; ++c) {
    key->in_time[c] += by;
    key->out_time[c] += by;
  }
}

// Must match what WriteKey writes after the header. A double kind stores five blocks of eight-byte
// numbers (value, in time, in value, out time, out value), so three components take 5 * 3 * 8 =
// 120 bytes. Text gives 0 here because KeyRecordSize measures it separately.
uint32_t ValueBytes(int32_t kind) {
  switch (kind) {
    case kPlumeParamBoolean:
    case kPlumeParamChoice:
    case kPlumeParamInteger: return 4;
    case kPlumeParamInteger2D: return 8;
    case kPlumeParamInteger3D: return 12;
    case kPlumeParamRGB: return 24;
    case kPlumeParamRGBA: return 32;
    case kPlumeParamDouble: return 40;
    case kPlumeParamDouble2D: return 80;
    case kPlumeParamDouble3D: return 120;
    default: return 0;
  }
}

// Whether every number of a read key is one: its time, and its values and
// handles as its kind holds them.
bool KeyHoldsNumbers(const PlumeParamKey& key, int32_t kind) {
  // A NaN time compares false with everything, so it would break both the sorting and the search
  // for a segment.
  if (!std::isfinite(key.time)) return false;
  const int n = PlumeParamKind_Components(kind);
  auto finite = [n](const double* block, int size) {
    for (int c = 0; c < std::min(n, size); ++c)
      if (!std::isfinite(block[c])) return false;
    return true;
  };
  if (PlumeParamKind_IsDouble(kind))
    return finite(key.values, 3) && finite(key.in_time, 3) && finite(key.in_value, 3) && finite(key.out_time, 3) &&
           finite(key.out_value, 3);
  if (PlumeParamKind_IsColour(kind)) return finite(key.values, 4);
  // Every bit pattern of an int is a number, and text has none to test.
  return true;
}

}  // namespace

int PlumeParamKind_Components(int32_t kind) {
  switch (kind) {
    case kPlumeParamBoolean:
    case kPlumeParamChoice:
    case kPlumeParamInteger:
    case kPlumeParamDouble: return 1;
    case kPlumeParamInteger2D:
    case kPlumeParamDouble2D: return 2;
    case kPlumeParamInteger3D:
    case kPlumeParamDouble3D:
    case kPlumeParamRGB: return 3;
    case kPlumeParamRGBA: return 4;
    default: return 0;
  }
}

bool PlumeParamKind_IsDouble(int32_t kind) {
  return kind == kPlumeParamDouble || kind == kPlumeParamDouble2D || kind == kPlumeParamDouble3D;
}
bool PlumeParamKind_IsColour(int32_t kind) { return kind == kPlumeParamRGB || kind == kPlumeParamRGBA; }
bool PlumeParamKind_IsText(int32_t kind) { return kind == kPlumeParamString || kind == kPlumeParamCustom; }

// ---- Streams ----

HRESULT PlumeStream_Write(IStream* stream, const void* data, uint32_t bytes) {
  // A partial write is turned into a failure, so S_OK means that all the bytes went out.
  if (stream == nullptr) return E_POINTER;
  if (bytes == 0) return S_OK;
  ULONG written = 0;
  const HRESULT hr = stream->Write(data, bytes, &written);
  if (FAILED(hr)) return hr;
  return written == bytes ? S_OK : STG_E_MEDIUMFULL;
}

// A short read gives S_FALSE, a success code, which lets callers tell a stream that ended early
// from one that failed. They must compare with S_OK before using the data.
HRESULT PlumeStream_Read(IStream* stream, void* data, uint32_t bytes) {
  if (stream == nullptr) return E_POINTER;
  if (bytes == 0) return S_OK;
  ULONG got = 0;
  const HRESULT hr = stream->Read(data, bytes, &got);
  if (FAILED(hr)) return hr;
  return got == bytes ? S_OK : S_FALSE;
}

// A four-byte length, then the text with its terminator: "ab" takes 4 + 3 * 2 = 10 bytes. Null
// text takes 4 and empty text 6, so the two stay distinct when read back.
uint32_t PlumeStream_TextFieldSize(const wchar_t* text) {
  return 4 + (text != nullptr ? static_cast<uint32_t>((wcslen(text) + 1) * sizeof(wchar_t)) : 0);
}

HRESULT PlumeStream_WriteText(IStream* stream, const wchar_t* text) {
  const int32_t bytes = text != nullptr ? static_cast<int32_t>((wcslen(text) + 1) * sizeof(wchar_t)) : 0;
  HRESULT hr = PlumeStream_Write(stream, &bytes, sizeof(bytes));
  if (hr == S_OK) hr = PlumeStream_Write(stream, text, static_cast<uint32_t>(bytes));
  return hr;
}

// The caller owns the returned text and frees it with PlumeHeap_FreeString. S_FALSE can still come
// with text, namely the part that was read.
HRESULT PlumeStream_ReadText(IStream* stream, wchar_t** text) {
  *text = nullptr;
  int32_t bytes = 0;
  HRESULT hr = PlumeStream_Read(stream, &bytes, sizeof(bytes));
  if (hr != S_OK) return hr;
  // A zero or negative length means null text, not an error.
  if (bytes <= 0) return S_OK;
  // Rounds an odd byte count up and adds one character, so the zeroed buffer ends in a terminator
  // even if the stored text has none: 5 bytes give 6 / 2 + 1 = 4 characters.
  const size_t chars = (static_cast<size_t>(bytes) + 1) / sizeof(wchar_t) + 1;
  auto* buffer = static_cast<wchar_t*>(PlumeHeap_Alloc(chars * sizeof(wchar_t)));
  if (buffer == nullptr) return E_OUTOFMEMORY;
  memset(buffer, 0, chars * sizeof(wchar_t));
  ULONG got = 0;
  hr = stream->Read(buffer, static_cast<ULONG>(bytes), &got);
  if (FAILED(hr)) {
    PlumeHeap_Free(buffer);
    return hr;
  }
  *text = buffer;
  return got == static_cast<ULONG>(bytes) ? S_OK : S_FALSE;
}

// ---- Keys ----

PlumeParamCurve* PlumeParamCurve::Create(int32_t kind) { return new (std::nothrow) PlumeParamCurve(kind); }

PlumeParamCurve::~PlumeParamCurve() {
  for (PlumeParamKey* key : keys_) FreeKey(key);
}

void PlumeParamCurve::FreeKey(PlumeParamKey* key) {
  if (key == nullptr) return;
  PlumeHeap_FreeString(&key->text);
  delete key;
}

// The key belongs to the caller until InsertKey puts it in the list. Ids come from an interlocked
// counter, so threads making keys at once do not draw the same one.
PlumeParamKey* PlumeParamCurve::NewKey() {
  auto* key = new (std::nothrow) PlumeParamKey();
  if (key != nullptr) key->id = InterlockedIncrement(&next_id_);
  return key;
}

// The copied keys get ids of their own, so an id taken from this curve does not find its key in
// the copy. If one key cannot be copied, the whole copy is dropped.
PlumeParamCurve* PlumeParamCurve::Clone() const {
  PlumeParamCurve* copy = Create(kind_);
  if (copy == nullptr) return nullptr;
  for (const PlumeParamKey* key : keys_) {
    PlumeParamKey* made = copy->CopyKey(key);
    if (made == nullptr) {
      delete copy;
      return nullptr;
    }
    copy->keys_.push_back(made);
  }
  return copy;
}

// An index goes stale when keys are inserted, moved or deleted, while the id stays with its key
// through a move.
int PlumeParamCurve::FindKeyIndexById(int32_t id) const {
  for (size_t i = 0; i < keys_.size(); ++i) {
    if (keys_[i]->id == id) return static_cast<int>(i);
  }
  return -1;
}

// A positive direction finds the next key strictly after the time, a negative one the last key
// strictly before it, and zero a key within the tolerance. On failure *index is left as it was.
HRESULT PlumeParamCurve::FindKey(double time, int direction, int* index) const {
  const int count = KeyCount();
  if (direction > 0) {
    for (int i = 0; i < count; ++i) {
      if (keys_[static_cast<size_t>(i)]->time > time) return *index = i, S_OK;
    }
  } else if (direction < 0) {
    for (int i = count - 1; i >= 0; --i) {
      if (keys_[static_cast<size_t>(i)]->time < time) return *index = i, S_OK;
    }
  } else {
    for (int i = 0; i < count; ++i) {
      const double t = keys_[static_cast<size_t>(i)]->time;
      if (t > time - kPlumeKeyTolerance && t < time + kPlumeKeyTolerance) return *index = i, S_OK;
    }
  }
  return E_FAIL;
}

// With keys at 0, 10 and 20, time 10 gives 1, in front of its equal, and 25 gives 3. Time 0 also
// gives 1, since a tie with the first key goes behind it.
int PlumeParamCurve::InsertIndexFor(double time) const {
  if (keys_.empty() || time < keys_[0]->time) return 0;
  for (size_t i = 1; i < keys_.size(); ++i) {
    if (keys_[i]->time >= time) return static_cast<int>(i);
  }
  return KeyCount();
}

// One pass in time order, each key that is too close pushing the time on by one nudge: with keys
// at t and t + kPlumeKeyNudge, t ends at t + 2 * kPlumeKeyNudge.
double PlumeParamCurve::FreeTimeNear(double time) const {
  double r = time;
  for (const PlumeParamKey* key : keys_) {
    if (key->time > r - kPlumeKeyNudge && key->time < r + kPlumeKeyNudge) r += kPlumeKeyNudge;
  }
  return r;
}

// Sorts by key->time, so that must be set before the call. The curve owns the key afterwards.
void PlumeParamCurve::InsertKey(PlumeParamKey* key) {
  keys_.insert(keys_.begin() + InsertIndexFor(key->time), key);
}

PlumeParamKey* PlumeParamCurve::CreateKey(double time) {
  PlumeParamKey* key = NewKey();
  if (key == nullptr) return nullptr;
  key->time = time;
  if (PlumeParamKind_IsDouble(kind_)) {
    key->interpolation = kPlumeKeyLinear;
    for (int c = 0; c < 3; ++c) {
      key->in_time[c] = time - kNewHandleOffset;
      key->out_time[c] = time + kNewHandleOffset;
    }
  }
  InsertKey(key);
  return key;
}

PlumeParamKey* PlumeParamCurve::GetOrCreateKey(double time) {
  int index = 0;
  // The tolerance makes a set at nearly a key's time change that key, instead of adding a second
  // one beside it. The key keeps its own time.
  if (FindKey(time, 0, &index) == S_OK) return KeyAt(index);
  return CreateKey(time);
}

void PlumeParamCurve::DeleteKey(int index) {
  FreeKey(KeyAt(index));
  keys_.erase(keys_.begin() + index);
}

HRESULT PlumeParamCurve::DeleteKeyAt(double time) {
  int index = 0;
  if (FindKey(time, 0, &index) != S_OK) return E_FAIL;
  DeleteKey(index);
  return S_OK;
}

// Removes the key from the list without freeing it; the caller owns it from here.
void PlumeParamCurve::Take(PlumeParamKey* key) {
  for (auto it = keys_.begin(); it != keys_.end(); ++it) {
    if (*it == key) {
      keys_.erase(it);
      return;
    }
  }
}

// The key is taken out before its time changes, so the list never holds it out of order. Its index
// may change: with keys at 0, 10 and 20, moving index 0 to 15 leaves it at index 1.
HRESULT PlumeParamCurve::MoveKey(int index, double time) {
  PlumeParamKey* key = KeyAt(index);
  Take(key);
  ShiftHandles(kind_, key, time - key->time);
  key->time = time;
  InsertKey(key);
  return S_OK;
}

void PlumeParamCurve::ScaleKeyTimes(double factor) {
  // Written as a negation so that NaN is refused too. A positive factor keeps the order, so no
  // sorting is needed; a negative one would reverse it.
  if (!(factor > 0.0)) return;
  for (PlumeParamKey* key : keys_) {
    key->time *= factor;
    for (int c = 0; c < 3; ++c) {
      key->in_time[c] *= factor;
      key->out_time[c] *= factor;
    }
  }
}

HRESULT PlumeParamCurve::CopyKeyTo(int index, double time) {
  PlumeParamKey* key = CopyKey(KeyAt(index));
  if (key == nullptr) return E_OUTOFMEMORY;
  ShiftHandles(kind_, key, time - key->time);
  key->time = time;
  InsertKey(key);
  return S_OK;
}

PlumeParamKey* PlumeParamCurve::CopyKey(const PlumeParamKey* source) {
  PlumeParamKey* key = NewKey();
  if (key == nullptr) return nullptr;
  // The assignment below overwrites the new id and copies the source's text pointer. The id is put
  // back and the pointer cleared at once, because two keys holding one string would both free it.
  const int32_t id = key->id;
  *key = *source;
  key->id = id;
  key->text = nullptr;
  if (source->text != nullptr) {
    key->text = PlumeHeap_DuplicateString(source->text);
    if (key->text == nullptr) {
      delete key;
      return nullptr;
    }
  }
  return key;
}

void PlumeParamCurve::SetKeyHandle(int index, int side, int component, double handle_time, double handle_value) {
  PlumeParamKey* key = KeyAt(index);
  if (!PlumeParamKind_IsDouble(kind_) || !IsManual(key->interpolation)) return;
  // A one-component double has only slot 0, so the caller's component is ignored for it.
  const int c = kind_ == kPlumeParamDouble ? 0 : component;
  if (c < 0 || c >= PlumeParamKind_Components(kind_)) return;
  double* times = side == kPlumeHandleIn ? key->in_time : key->out_time;
  double* values = side == kPlumeHandleIn ? key->in_value : key->out_value;
  double* other_times = side == kPlumeHandleIn ? key->out_time : key->in_time;
  double* other_values = side == kPlumeHandleIn ? key->out_value : key->in_value;
  // The choices above treat any other side as out, so this test has to come before the first
  // write.
  if (side != kPlumeHandleIn && side != kPlumeHandleOut) return;
  times[c] = handle_time;
  values[c] = handle_value;
  // Manual keeps both handles on one line through the key: with the key at time 10 and value 5, an
  // out handle at (12, 8) puts the in handle at (8, 2). Split leaves the other side alone.
  if (key->interpolation == kPlumeKeyManual) {
    other_times[c] = 2.0 * key->time - handle_time;
    other_values[c] = 2.0 * key->values[c] - handle_value;
  }
}

void PlumeParamCurve::SetKeyInterpolation(int index, int32_t interpolation) {
  PlumeParamKey* key = KeyAt(index);
  // Only entering manual or split from another interpolation makes new handles; switching between
  // the two keeps those already set.
  if (PlumeParamKind_IsDouble(kind_) && IsManual(interpolation) && !IsManual(key->interpolation)) {
    // Handles reach a third of the way to the nearer neighbour on both sides. With keys at 0, 3
    // and 9, the middle one gets d = min(1, 2) = 1 and handles at 2 and 4. A lone key uses
    // kLoneKeyHandleGap.
    const double before = index == 0 ? kNoNeighbourGap : (key->time - KeyAt(index - 1)->time) / 3.0;
    const double after = index == KeyCount() - 1 ? kNoNeighbourGap : (KeyAt(index + 1)->time - key->time) / 3.0;
    double d = std::min(before, after);
    if (before == kNoNeighbourGap && after == kNoNeighbourGap) d = kLoneKeyHandleGap;
    for (int c = 0; c < 3; ++c) {
      key->in_time[c] = key->time - d;
      key->out_time[c] = key->time + d;
      key->in_value[c] = key->values[c];
      key->out_value[c] = key->values[c];
    }
  }
  key->interpolation = interpolation;
}

// A null right key means "hold the left key": before the first key left is the first, from the
// last key on it is the last. With no keys left is null too, so callers test for an empty curve
// first.
void PlumeParamCurve::FindSegment(double time, const PlumeParamKey** left, const PlumeParamKey** right,
                                  double* u) const {
  *left = keys_.empty() ? nullptr : keys_[0];
  *right = nullptr;
  *u = 0.0;
  if (keys_.empty() || time < keys_[0]->time) return;
  for (size_t i = 1; i < keys_.size(); ++i) {
    // The strict comparison makes a time exactly on a key start that key's own segment with u = 0.
    // It also keeps the division below from meeting a zero width when two keys share a time.
    if (keys_[i]->time > time) {
      *right = keys_[i];
      *u = (time - (*left)->time) / ((*right)->time - (*left)->time);
      return;
    }
    *left = keys_[i];
  }
}

// ---- Evaluation ----

namespace {

// A value read at a time within a key's tolerance before it is the key's: a
// frame's time made from its number and a key's made from a timeline time
// differ in their last bits (30 against 1.001 s at 30000/1001).
double AtKeyWithin(const std::vector<PlumeParamKey*>& keys, double time) {
  // Matters most for held values, where a read slightly early would still return the previous
  // key's. A time slightly late already falls in the right segment.
  for (const PlumeParamKey* key : keys)
    if (key->time > time && key->time < time + kPlumeKeyTolerance) return key->time;
  return time;
}

}  // namespace

// Ints are not interpolated: the left key's numbers hold until the next key. At most three are
// written, and entries beyond that stay as the caller left them.
HRESULT PlumeParamCurve::EvaluateInts(double time, int32_t* values, int count) const {
  if (keys_.empty()) return E_FAIL;
  const PlumeParamKey *left, *right;
  double u;
  FindSegment(AtKeyWithin(keys_, time), &left, &right, &u);
  for (int c = 0; c < count && c < 3; ++c) values[c] = left->ints[c];
  return S_OK;
}

// For a linear segment from 0 at time 0 to 10 at time 4, time 1 gives u = 0.25 and the value 2.5.
HRESULT PlumeParamCurve::EvaluateDoubles(double time, double* values, int count) const {
  if (keys_.empty()) return E_FAIL;
  const PlumeParamKey *left, *right;
  double u;
  FindSegment(AtKeyWithin(keys_, time), &left, &right, &u);
  const bool colour = PlumeParamKind_IsColour(kind_);
  for (int c = 0; c < count && c < 4; ++c) {
    if (right == nullptr) {
      values[c] = left->values[c];
      continue;
    }
    Cubic cubic;
    const bool known = ComponentCubic(kind_, left, right, c, &cubic);
    // Between keys a colour is clamped to 0 to 1, whatever the cubic gives. With an unknown
    // interpolation a colour takes the left key's value, while a double leaves the caller's entry
    // untouched.
    if (colour) {
      values[c] = std::min(1.0, std::max(0.0, cubic.Value(u)));
    } else if (known) {
      values[c] = cubic.Value(u);
    }
  }
  return S_OK;
}

HRESULT PlumeParamCurve::EvaluateText(double time, wchar_t* buffer, int size) const {
  const wchar_t* text = nullptr;
  const HRESULT hr = EvaluateTextPointer(time, &text);
  if (hr != S_OK) return hr;
  // Text that is too long is cut to size - 1 characters and still terminated, and the result stays
  // S_OK.
  if (buffer != nullptr && size > 0) {
    wcsncpy(buffer, text, static_cast<size_t>(size - 1));
    buffer[size - 1] = L'\0';
  }
  return S_OK;
}

// The text is lent, not copied: it lasts only until that key's text is replaced or the key is
// freed. Null text reads as an empty string.
HRESULT PlumeParamCurve::EvaluateTextPointer(double time, const wchar_t** text) const {
  if (keys_.empty()) return E_FAIL;
  const PlumeParamKey *left, *right;
  double u;
  FindSegment(AtKeyWithin(keys_, time), &left, &right, &u);
  *text = left->text != nullptr ? left->text : L"";
  return S_OK;
}

// The slope per unit of time, for example 2.5 for a linear rise of 10 over 4. It is 0 wherever the
// curve holds a value: before the first key, from the last key on, and with fewer than two keys.
void PlumeParamCurve::DerivativeAt(double time, double* values, int count) const {
  for (int c = 0; c < count; ++c) values[c] = 0.0;
  if (keys_.size() < 2) return;
  const PlumeParamKey *left, *right;
  double u;
  FindSegment(time, &left, &right, &u);
  if (right == nullptr || time < keys_[0]->time) return;
  for (int c = 0; c < count && c < 4; ++c) {
    Cubic cubic;
    if (ComponentCubic(kind_, left, right, c, &cubic)) values[c] = cubic.Slope(u) / (right->time - left->time);
  }
}

// Outside the keys the end values are held. With a linear segment from 2 at time 0 to 4 at time
// 10, the integral from -5 to 20 is 5 * 2 + 10 * 3 + 10 * 4 = 80. Swapped limits give the
// negative.
void PlumeParamCurve::IntegralBetween(double a, double b, double* values, int count) const {
  for (int c = 0; c < count; ++c) values[c] = 0.0;
  if (keys_.empty()) return;
  double sign = 1.0;
  if (b < a) {
    std::swap(a, b);
    sign = -1.0;
  }
  const PlumeParamKey* first = keys_.front();
  const PlumeParamKey* last = keys_.back();
  for (int c = 0; c < count && c < 4; ++c) {
    double sum = 0.0;
    if (keys_.size() == 1) {
      sum = (b - a) * first->values[c];
    } else {
      if (a < first->time) sum += (std::min(first->time, b) - a) * first->values[c];
      if (b > last->time) sum += (b - std::max(a, last->time)) * last->values[c];
      for (size_t i = 1; i < keys_.size(); ++i) {
        const PlumeParamKey* k0 = keys_[i - 1];
        const PlumeParamKey* k1 = keys_[i];
        const double width = k1->time - k0->time;
        const double lo = std::max(a, k0->time);
        const double hi = std::min(b, k1->time);
        // Skips segments outside the range, and those of zero width, which would divide by zero
        // below.
        if (width <= 0.0 || hi <= lo) continue;
        Cubic cubic;
        ComponentCubic(kind_, k0, k1, c, &cubic);
        sum += width * (cubic.Area((hi - k0->time) / width) - cubic.Area((lo - k0->time) / width));
      }
    }
    values[c] = sign * sum;
  }
}

// ---- Setting values ----

void PlumeParamCurve::SetIntsAt(double time, const int32_t* values, int count) {
  PlumeParamKey* key = GetOrCreateKey(time);
  if (key == nullptr) return;
  for (int c = 0; c < count && c < 3; ++c) key->ints[c] = values[c];
}

void PlumeParamCurve::SetDoublesAt(double time, const double* values, int count) {
  PlumeParamKey* key = GetOrCreateKey(time);
  if (key == nullptr) return;
  if (PlumeParamKind_IsColour(kind_)) {
    for (int c = 0; c < count && c < 4; ++c) key->values[c] = values[c];
    key->interpolation = kPlumeKeyLinear;
    return;
  }
  for (int c = 0; c < count && c < 3; ++c) {
    // The handles' values move by the same amount as the key's, which keeps the curve's shape
    // around it: raising a value from 5 to 8 takes an in handle from 3 to 6.
    const double difference = values[c] - key->values[c];
    key->values[c] = values[c];
    key->in_value[c] += difference;
    key->out_value[c] += difference;
  }
}

HRESULT PlumeParamCurve::SetTextAt(double time, const wchar_t* text) {
  PlumeParamKey* key = GetOrCreateKey(time);
  if (key == nullptr) return E_OUTOFMEMORY;
  // The copy is made before the old text is freed, so passing the key's own text is fine, and a
  // failed copy leaves the old text in place.
  wchar_t* copy = PlumeHeap_DuplicateString(text);
  if (copy == nullptr && text != nullptr) return E_OUTOFMEMORY;
  PlumeHeap_FreeString(&key->text);
  key->text = copy;
  return S_OK;
}

// ---- Records ----

uint32_t PlumeParamCurve::KeyRecordSize(int32_t kind, const PlumeParamKey* key) {
  if (PlumeParamKind_IsText(kind)) return kPlumeKeyHeaderBytes + PlumeStream_TextFieldSize(key->text);
  return kPlumeKeyHeaderBytes + ValueBytes(kind);
}

// Counts the bytes WriteKeys will write for the same curve. A null curve takes 4, the size of its
// zero count.
uint32_t PlumeParamCurve::ListSize(const PlumeParamCurve* curve, int32_t kind) {
  uint32_t bytes = 4;
  if (curve != nullptr) {
    for (const PlumeParamKey* key : curve->keys_) bytes += KeyRecordSize(kind, key);
  }
  return bytes;
}

HRESULT PlumeParamCurve::WriteKeys(const PlumeParamCurve* curve, int32_t kind, IStream* stream) {
  const int32_t count = curve != nullptr ? curve->KeyCount() : 0;
  HRESULT hr = PlumeStream_Write(stream, &count, sizeof(count));
  for (int i = 0; hr == S_OK && i < count; ++i) hr = WriteKey(kind, curve->KeyAt(i), stream);
  return hr;
}

HRESULT PlumeParamCurve::WriteKey(int32_t kind, const PlumeParamKey* key, IStream* stream) {
  HRESULT hr = PlumeStream_Write(stream, &key->time, sizeof(key->time));
  if (hr == S_OK) hr = PlumeStream_Write(stream, &key->interpolation, sizeof(key->interpolation));
  if (hr != S_OK) return hr;
  const int n = PlumeParamKind_Components(kind);
  if (PlumeParamKind_IsText(kind)) return PlumeStream_WriteText(stream, key->text);
  if (kind == kPlumeParamBoolean || kind == kPlumeParamChoice || kind == kPlumeParamInteger ||
      kind == kPlumeParamInteger2D || kind == kPlumeParamInteger3D) {
    return PlumeStream_Write(stream, key->ints, static_cast<uint32_t>(n * sizeof(int32_t)));
  }
  if (PlumeParamKind_IsColour(kind)) return PlumeStream_Write(stream, key->values, static_cast<uint32_t>(n * sizeof(double)));
  if (PlumeParamKind_IsDouble(kind)) {
    const uint32_t bytes = static_cast<uint32_t>(n * sizeof(double));
    // ReadKey reads the blocks in this same order, so the two lists must change together.
    for (const double* block : {key->values, key->in_time, key->in_value, key->out_time, key->out_value}) {
      hr = PlumeStream_Write(stream, block, bytes);
      if (hr != S_OK) return hr;
    }
  }
  return S_OK;
}

// Has three outcomes besides S_OK: a failure with no key, S_FALSE with no key when the header came
// short, and S_FALSE with a zeroed key when only the values did. The offset moves the key's time
// and its handles alike. The caller owns the key.
HRESULT PlumeParamCurve::ReadKey(IStream* stream, double offset, PlumeParamKey** out) {
  *out = nullptr;
  unsigned char header[kPlumeKeyHeaderBytes];
  HRESULT hr = PlumeStream_Read(stream, header, sizeof(header));
  if (hr != S_OK) return hr;
  PlumeParamKey* key = NewKey();
  if (key == nullptr) return E_OUTOFMEMORY;
  memcpy(&key->time, header, sizeof(double));
  memcpy(&key->interpolation, header + sizeof(double), sizeof(int32_t));
  key->time += offset;
  const int n = PlumeParamKind_Components(kind_);
  if (PlumeParamKind_IsText(kind_)) {
    hr = PlumeStream_ReadText(stream, &key->text);
  } else if (PlumeParamKind_IsDouble(kind_)) {
    const uint32_t bytes = static_cast<uint32_t>(n * sizeof(double));
    for (double* block : {key->values, key->in_time, key->in_value, key->out_time, key->out_value}) {
      double read[3] = {};
      hr = PlumeStream_Read(stream, read, bytes);
      if (hr != S_OK) break;
      memcpy(block, read, bytes);
    }
    if (hr == S_OK) {
      for (int c = 0; c < n; ++c) {
        key->in_time[c] += offset;
        key->out_time[c] += offset;
      }
    }
  } else if (PlumeParamKind_IsColour(kind_)) {
    hr = PlumeStream_Read(stream, key->values, static_cast<uint32_t>(n * sizeof(double)));
  } else if (n > 0) {
    hr = PlumeStream_Read(stream, key->ints, static_cast<uint32_t>(n * sizeof(int32_t)));
  }
  if (FAILED(hr)) {
    FreeKey(key);
    return hr;
  }
  if (hr == S_FALSE) {
    // A value block that came short leaves zeros.
    const int32_t id = key->id;
    const double time = key->time;
    const int32_t interpolation = key->interpolation;
    // The text must be freed before the reset, which would otherwise lose its pointer.
    PlumeHeap_FreeString(&key->text);
    *key = PlumeParamKey();
    key->id = id;
    key->time = time;
    key->interpolation = interpolation;
  }
  *out = key;
  return hr;
}

HRESULT PlumeParamCurve::ReadKeys(int32_t kind, IStream* stream, PlumeParamCurve** curve) {
  // The old curve goes first, so after a failure *curve is null rather than out of date.
  delete *curve;
  *curve = nullptr;
  int32_t count = 0;
  HRESULT hr = PlumeStream_Read(stream, &count, sizeof(count));
  if (FAILED(hr)) return hr;
  // A missing or non-positive count is an empty list, not an error, and leaves the curve null.
  if (hr != S_OK || count <= 0) return S_OK;
  PlumeParamCurve* made = Create(kind);
  if (made == nullptr) return E_OUTOFMEMORY;
  for (int32_t i = 0; i < count; ++i) {
    PlumeParamKey* key = nullptr;
    hr = made->ReadKey(stream, 0.0, &key);
    if (FAILED(hr)) {
      delete made;
      return hr;
    }
    if (key == nullptr) break;  // the header came short: the list ends here
    // A key no edit could make (a time or number that is none, a time
    // before the key ahead of it) is damage: it is left out.
    if (!KeyHoldsNumbers(*key, kind) || (!made->keys_.empty() && key->time < made->keys_.back()->time)) {
      // With stored times 0, 10, 5 and 12, only 5 is dropped, since 12 is compared with the last
      // key kept. Equal times stay.
      FreeKey(key);
      RecordRepairs_Note();
    } else {
      made->keys_.push_back(key);
    }
    // The shortened key itself is kept if it passed the test above; nothing can follow it in the
    // stream.
    if (hr == S_FALSE) break;
  }
  *curve = made;
  return S_OK;
}

HRESULT PlumeParamCurve::WriteClipboardKey(const CPlumePlugInParameter* param, int index, IStream* stream) {
  if (param == nullptr || param->curve == nullptr || index < 0 || index >= param->curve->KeyCount()) return E_INVALIDARG;
  HRESULT hr = PlumeStream_WriteText(stream, param->name);
  const int32_t kind = param->kind;
  if (hr == S_OK) hr = PlumeStream_Write(stream, &kind, sizeof(kind));
  if (hr == S_OK) hr = WriteKey(kind, param->curve->KeyAt(index), stream);
  return hr;
}

// S_OK means a key was added, and S_FALSE that the record was read past because the plug-in has no
// such parameter or it is of another kind. The stream is then at the next record.
HRESULT PlumeParamCurve::ReadClipboardKey(CPlumePlugIn* plugin, double offset, IStream* stream) {
  wchar_t* name = nullptr;
  HRESULT hr = PlumeStream_ReadText(stream, &name);
  int32_t kind = 0;
  if (hr == S_OK) hr = PlumeStream_Read(stream, &kind, sizeof(kind));
  CPlumePlugInParameter* param = (hr == S_OK && plugin != nullptr && name != nullptr) ? plugin->FindParameter(name) : nullptr;
  PlumeHeap_FreeString(&name);
  if (hr != S_OK) return FAILED(hr) ? hr : E_FAIL;
  if (param == nullptr || param->kind != kind) {
    // Read the record to its end and drop it.
    PlumeParamCurve* scratch = Create(kind);
    if (scratch == nullptr) return E_OUTOFMEMORY;
    PlumeParamKey* key = nullptr;
    hr = scratch->ReadKey(stream, offset, &key);
    // The key was never inserted, so deleting the scratch curve would not free it.
    FreeKey(key);
    delete scratch;
    return FAILED(hr) ? hr : S_FALSE;
  }
  if (param->curve == nullptr) {
    param->curve = Create(kind);
    if (param->curve == nullptr) return E_OUTOFMEMORY;
    param->animated = true;
  }
  PlumeParamKey* key = nullptr;
  hr = param->curve->ReadKey(stream, offset, &key);
  // A record whose values came short still yields a key, and that key is pasted with S_OK.
  if (key == nullptr) return FAILED(hr) ? hr : E_FAIL;
  // Keeps the pasted key from landing on an existing one; the time must be final before InsertKey
  // sorts by it.
  key->time = param->curve->FreeTimeNear(key->time);
  param->curve->InsertKey(key);
  return S_OK;
}
