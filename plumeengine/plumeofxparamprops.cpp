/*
 * Answers a plug-in's reads and writes of parameter properties by name, turning each into an
 * access to the shared PlumeParamRecord or to text kept in the set object. A call enters at the
 * class chosen for the record's kind, which tests its own names first and passes the others down,
 * until the base class answers or returns kOfxStatErrValue. The record holds text as wide strings,
 * and the plug-in gets ANSI copies that the set object owns. GetDimension repeats the name and
 * kind tests of the getters, so a property added to one has to be added to the other. The record
 * must outlive every use of the set, which keeps only a pointer to it.
 */
#include "plumeengine/plumeofxparamprops.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "plumeengine/plumeheap.h"

namespace {

OfxStatus PlumeOfxParamPropsAnswer(int* count, int n) {
  *count = n;
  return kOfxStatOK;
}

// The const is cast away only to fit the suite's char** out-parameter; the text may be a string
// literal, so the receiver must not write through it.
OfxStatus PlumeOfxParamPropsGive(char** value, const char* text) {
  *value = const_cast<char*>(text);
  return kOfxStatOK;
}

// The table is indexed directly by the kind value, so its order has to follow the kPlumeParam
// constants. The range test keeps any other value from reading outside it.
const char* KindName(int32_t kind) {
  static const char* const kNames[] = {
      nullptr,           "OfxParamTypePage",     "OfxParamTypeGroup",     "OfxParamTypePushButton",
      "OfxParamTypeBoolean", "OfxParamTypeChoice", "OfxParamTypeRGB",     "OfxParamTypeRGBA",
      "OfxParamTypeInteger", "OfxParamTypeInteger2D", "OfxParamTypeInteger3D", "OfxParamTypeDouble",
      "OfxParamTypeDouble2D", "OfxParamTypeDouble3D", "OfxParamTypeString", "OfxParamTypeCustom",
  };
  return (kind >= kPlumeParamPage && kind <= kPlumeParamCustom) ? kNames[kind] : nullptr;
}

// A text's position here is the number stored in string_mode: "OfxParamStringIsFilePath" is mode
// 2. The string class tests against a literal 5, which has to change with the length of this
// table.
const char* const kStringModes[] = {"OfxParamStringIsSingleLine", "OfxParamStringIsMultiLine", "OfxParamStringIsFilePath",
                                    "OfxParamStringIsDirectoryPath", "OfxParamStringIsLabel"};

// Pairs a double type's OpenFX name with the bit that SetString adds to the record's double_type.
struct DoubleTypeBit {
  const char* text;
  uint32_t bit;
};

// The two tables number their bits independently: 4 is the scale type for a Double but the
// normalised XY type for a Double2D. A stored double_type can therefore be read only together with
// the kind.
const DoubleTypeBit kDouble1DTypes[] = {
    {"OfxParamDoubleTypePlain", 1},          {"OfxParamDoubleTypeAngle", 2},
    {"OfxParamDoubleTypeScale", 4},          {"OfxParamDoubleTypeTime", 8},
    {"OfxParamDoubleTypeAbsoluteTime", 16},  {"OfxParamDoubleTypeNormalisedX", 32},
    {"OfxParamDoubleTypeNormalisedXAbsolute", 64}, {"OfxParamDoubleTypeNormalisedY", 128},
    {"OfxParamDoubleTypeNormalisedYAbsolute", 256},
};
const DoubleTypeBit kDouble2DTypes[] = {
    {"OfxParamDoubleTypePlain", 1},
    {"OfxParamDoubleTypeScale", 2},
    {"OfxParamDoubleTypeNormalisedXY", 4},
    {"OfxParamDoubleTypeNormalisedXYAbsolute", 8},
};

// Dimension of the integer and double kinds; 0 for other kinds.
int IntDimension(int32_t kind) {
  // Callers also use a nonzero result as the test that the kind is an integer one.
  return kind == kPlumeParamInteger ? 1 : kind == kPlumeParamInteger2D ? 2 : kind == kPlumeParamInteger3D ? 3 : 0;
}
int DoubleDimension(int32_t kind) {
  return kind == kPlumeParamDouble ? 1 : kind == kPlumeParamDouble2D ? 2 : kind == kPlumeParamDouble3D ? 3 : 0;
}

// Maps a limit's name to the start of its array in the record, or null for other names, so that
// the setter, the getter and GetDimension share one list of names. The caller checks the kind
// first, because the name alone does not tell integer limits from double ones.
int32_t* IntLimit(PlumeParamRecord* p, const char* name) {
  if (PlumeProp_Is(name, kOfxParamPropDefault)) return p->int_default;
  if (PlumeProp_Is(name, kOfxParamPropMin)) return p->int_min;
  if (PlumeProp_Is(name, kOfxParamPropMax)) return p->int_max;
  if (PlumeProp_Is(name, kOfxParamPropDisplayMin)) return p->int_display_min;
  if (PlumeProp_Is(name, kOfxParamPropDisplayMax)) return p->int_display_max;
  return nullptr;
}

// Colour kinds never get here: DoubleDimension is 0 for them, and their default is handled
// separately although it lives in the same double_default array.
double* DoubleLimit(PlumeParamRecord* p, const char* name) {
  if (PlumeProp_Is(name, kOfxParamPropDefault)) return p->double_default;
  if (PlumeProp_Is(name, kOfxParamPropMin)) return p->double_min;
  if (PlumeProp_Is(name, kOfxParamPropMax)) return p->double_max;
  if (PlumeProp_Is(name, kOfxParamPropDisplayMin)) return p->double_display_min;
  if (PlumeProp_Is(name, kOfxParamPropDisplayMax)) return p->double_display_max;
  return nullptr;
}

// The slot of component `index` of a limit with `dimension` values: a
// one-value property ignores the index; null when it is out of range.
template <typename T>
T* Component(T* values, int dimension, int index) {
  // For a Double, index 5 still gives the only slot; for a Double2D, index 1 gives the second slot
  // and index 2 gives null.
  if (dimension == 1) return values;
  return (index >= 0 && index < dimension) ? &values[index] : nullptr;
}

bool IsColour(int32_t kind) { return kind == kPlumeParamRGB || kind == kPlumeParamRGBA; }

// Any nonzero value sets the bit, so 1 and -1 act alike, and the record's other flags keep their
// state.
void SetFlag(PlumeParamRecord* p, uint32_t bit, int value) {
  p->flags = value != 0 ? (p->flags | bit) : (p->flags & ~bit);
}

}  // namespace

// Common rows.

CPlumePropertySetParam::~CPlumePropertySetParam() {
  // Only the ANSI texts owned by this object are released; the wide strings they were made from
  // stay with the record.
  for (char** text : {&name_cache_, &label_cache_, &short_label_, &long_label_, &hint_cache_, &parent_cache_}) {
    PlumeHeap_FreeAnsi(text);
  }
}

// Rebuilds the text in the member buffer on each call, so the pointer stays good but its contents
// follow the record's current name. A name that cannot be converted leaves just the prefix, and
// snprintf cuts a long one to fit.
const char* CPlumePropertySetParam::Label() {
  char* name = PlumeHeap_WideToAnsi(param_->name, 255);
  snprintf(label_, sizeof(label_), "Parameter %s", name != nullptr ? name : "");
  PlumeHeap_Free(name);
  return label_;
}

// Makes a fresh copy on each read, so a change to the record is seen at once, but the pointer from
// the previous read of the same property is dead afterwards. Each property has its own cache so
// that reading the label does not end the life of a name already handed out. A null copy is given
// out as an empty string.
OfxStatus CPlumePropertySetParam::HandOut(char** cache, const wchar_t* text, char** value) {
  PlumeHeap_FreeAnsi(cache);
  *cache = PlumeHeap_WideToAnsi(text);
  return PlumeOfxParamPropsGive(value, *cache != nullptr ? *cache : "");
}

OfxStatus CPlumePropertySetParam::SetPointer(const char* name, int, void* value) {
  // The data pointer is kept in this object, not in the record, and is returned by GetPointer as
  // it was given. Storing it does not mark the parameter changed.
  if (!PlumeProp_Is(name, kOfxParamPropDataPtr)) return kOfxStatErrValue;
  data_pointer_ = value;
  return kOfxStatOK;
}

// In each row the comma operator runs the replacement first and then yields kOfxStatOK. Name,
// label, hint and parent go to the record as wide text; the short and long labels stay in this
// object as ANSI, so other users of the record do not see them.
OfxStatus CPlumePropertySetParam::SetStringCommon(const char* name, const char* value) {
  if (PlumeProp_Is(name, kOfxPropName)) return PlumeHeap_ReplaceWideFromAnsi(&param_->name, value), kOfxStatOK;
  if (PlumeProp_Is(name, kOfxPropLabel)) return PlumeHeap_ReplaceWideFromAnsi(&param_->label, value), kOfxStatOK;
  if (PlumeProp_Is(name, kOfxPropShortLabel)) return PlumeHeap_ReplaceAnsi(&short_label_, value), kOfxStatOK;
  if (PlumeProp_Is(name, kOfxPropLongLabel)) return PlumeHeap_ReplaceAnsi(&long_label_, value), kOfxStatOK;
  if (PlumeProp_Is(name, kOfxParamPropHint)) return PlumeHeap_ReplaceWideFromAnsi(&param_->hint, value), kOfxStatOK;
  if (PlumeProp_Is(name, kOfxParamPropParent)) return PlumeHeap_ReplaceWideFromAnsi(&param_->parent, value), kOfxStatOK;
  return kOfxStatErrValue;
}

OfxStatus CPlumePropertySetParam::SetString(const char* name, int, const char* value) {
  // Marking comes before the name test, so even a refused name leaves the changed bit set.
  MarkChanged();
  return SetStringCommon(name, value);
}

// No common property holds a double; the value class overrides this for the kinds that have some.
OfxStatus CPlumePropertySetParam::SetDouble(const char*, int, double) {
  MarkChanged();
  return kOfxStatErrValue;
}

OfxStatus CPlumePropertySetParam::SetIntCommon(const char* name, int value) {
  if (PlumeProp_Is(name, kOfxParamPropSecret)) return SetFlag(param_, kPlumeParamSecret, value), kOfxStatOK;
  // Accepted without being stored; GetInt answers 0 for it whatever was written.
  if (PlumeProp_Is(name, kOfxParamPropCanUndo)) return kOfxStatOK;
  if (PlumeProp_Is(name, kOfxParamPropEnabled)) return SetFlag(param_, kPlumeParamEnabled, value), kOfxStatOK;
  return kOfxStatErrValue;
}

OfxStatus CPlumePropertySetParam::SetInt(const char* name, int, int value) {
  MarkChanged();
  return SetIntCommon(name, value);
}

OfxStatus CPlumePropertySetParam::GetPointer(const char* name, int, void** value) {
  if (!PlumeProp_Is(name, kOfxParamPropDataPtr)) return kOfxStatErrValue;
  *value = data_pointer_;
  return kOfxStatOK;
}

// Constant texts and the two labels already held as ANSI are returned directly. The record's wide
// texts go through HandOut, each with its own cache.
OfxStatus CPlumePropertySetParam::GetString(const char* name, int, char** value) {
  if (PlumeProp_Is(name, kOfxPropType)) return PlumeOfxParamPropsGive(value, kOfxTypeParameter);
  if (PlumeProp_Is(name, kOfxPropName)) return HandOut(&name_cache_, param_->name, value);
  if (PlumeProp_Is(name, kOfxPropLabel)) return HandOut(&label_cache_, param_->label, value);
  if (PlumeProp_Is(name, kOfxPropShortLabel)) return PlumeOfxParamPropsGive(value, short_label_ != nullptr ? short_label_ : "");
  if (PlumeProp_Is(name, kOfxPropLongLabel)) return PlumeOfxParamPropsGive(value, long_label_ != nullptr ? long_label_ : "");
  if (PlumeProp_Is(name, kOfxParamPropHint)) return HandOut(&hint_cache_, param_->hint, value);
  if (PlumeProp_Is(name, kOfxParamPropParent)) return HandOut(&parent_cache_, param_->parent, value);
  if (PlumeProp_Is(name, kOfxParamPropType)) {
    const char* kind = KindName(param_->kind);
    // A kind outside the name table gives an error instead of a null text.
    return kind != nullptr ? PlumeOfxParamPropsGive(value, kind) : kOfxStatErrValue;
  }
  return kOfxStatErrValue;
}

OfxStatus CPlumePropertySetParam::GetInt(const char* name, int, int* value) {
  if (PlumeProp_Is(name, kOfxParamPropSecret)) return *value = (param_->flags & kPlumeParamSecret) ? 1 : 0, kOfxStatOK;
  if (PlumeProp_Is(name, kOfxParamPropCanUndo)) return *value = 0, kOfxStatOK;
  if (PlumeProp_Is(name, kOfxParamPropEnabled)) return *value = (param_->flags & kPlumeParamEnabled) ? 1 : 0, kOfxStatOK;
  return kOfxStatErrValue;
}

OfxStatus CPlumePropertySetParam::GetDimension(const char* name, int* count) {
  // Each common property holds one value. Derived classes test their own names before they fall
  // back to this list.
  for (const char* common : {kOfxPropType, kOfxParamPropDataPtr, kOfxPropName, kOfxPropLabel, kOfxPropShortLabel,
                             kOfxPropLongLabel, kOfxParamPropHint, kOfxParamPropParent, kOfxParamPropType,
                             kOfxParamPropSecret, kOfxParamPropCanUndo, kOfxParamPropEnabled}) {
    if (PlumeProp_Is(name, common)) return PlumeOfxParamPropsAnswer(count, 1);
  }
  return kOfxStatErrValue;
}

// Page and group.

OfxStatus CPlumePropertySetParamPage::SetString(const char* name, int index, const char* value) {
  if (!PlumeProp_Is(name, kOfxParamPropPageChild)) return CPlumePropertySetParam::SetString(name, index, value);
  MarkChanged();
  // A record without a child list accepts the property and drops it.
  if (param_->children == nullptr) return kOfxStatOK;
  wchar_t* wide = PlumeHeap_AnsiToWide(value, 259);
  // The child is found by name through the record's callback, so it has to be known there before
  // the page refers to it. A name that is not found is skipped, and the plug-in still gets
  // kOfxStatOK.
  PlumeParamRecord* child = (wide != nullptr && param_->find != nullptr) ? param_->find(param_->find_context, wide) : nullptr;
  PlumeHeap_Free(wide);
  // Each write appends, and the index is only stored with the entry. Writing the same child twice
  // therefore gives two entries.
  if (child != nullptr) param_->children->push_back({param_, index, child});
  return kOfxStatOK;
}

OfxStatus CPlumePropertySetParamPage::GetDimension(const char* name, int* count) {
  // The count is 0 however many children were added, in step with the page having no GetString row
  // for this name.
  if (PlumeProp_Is(name, kOfxParamPropPageChild)) return PlumeOfxParamPropsAnswer(count, 0);
  return CPlumePropertySetParam::GetDimension(name, count);
}

// The open state is the one property a group adds. Other names go to the base class, which does
// its own marking.
OfxStatus CPlumePropertySetParamGroup::SetInt(const char* name, int index, int value) {
  if (!PlumeProp_Is(name, kOfxParamPropGroupOpen)) return CPlumePropertySetParam::SetInt(name, index, value);
  MarkChanged();
  param_->group_open = value;
  return kOfxStatOK;
}

OfxStatus CPlumePropertySetParamGroup::GetInt(const char* name, int index, int* value) {
  if (!PlumeProp_Is(name, kOfxParamPropGroupOpen)) return CPlumePropertySetParam::GetInt(name, index, value);
  *value = param_->group_open;
  return kOfxStatOK;
}

OfxStatus CPlumePropertySetParamGroup::GetDimension(const char* name, int* count) {
  if (PlumeProp_Is(name, kOfxParamPropGroupOpen)) return PlumeOfxParamPropsAnswer(count, 1);
  return CPlumePropertySetParam::GetDimension(name, count);
}

// Value-carrying kinds.

OfxStatus CPlumePropertySetParamValue::SetString(const char* name, int index, const char* value) {
  MarkChanged();
  const int32_t kind = param_->kind;
  // Double3D has no table of types, so for that kind the name falls through to the common rows and
  // is refused there.
  if (PlumeProp_Is(name, kOfxParamPropDoubleType) && (kind == kPlumeParamDouble || kind == kPlumeParamDouble2D)) {
    const DoubleTypeBit* table = kind == kPlumeParamDouble ? kDouble1DTypes : kDouble2DTypes;
    const size_t n = kind == kPlumeParamDouble ? std::size(kDouble1DTypes) : std::size(kDouble2DTypes);
    for (size_t i = 0; i < n; ++i) {
      // Types accumulate instead of replacing each other: starting from 0, writing the plain and
      // then the angle type to a Double leaves 1 | 2 = 3. A null or unlisted text leaves the bits
      // as they are, and the status is still kOfxStatOK.
      if (value != nullptr && strcmp(value, table[i].text) == 0) param_->double_type |= table[i].bit;
    }
    return kOfxStatOK;
  }
  if (PlumeProp_Is(name, kOfxParamPropDimensionLabel) && (kind == kPlumeParamDouble2D || kind == kPlumeParamDouble3D)) {
    // A Double2D takes labels 0 and 1; a label for any other index is dropped without an error,
    // unlike a limit, whose bad index is refused in SetDouble.
    if (index >= 0 && index < DoubleDimension(kind)) PlumeHeap_ReplaceWideFromAnsi(&param_->dimension_labels[index], value);
    return kOfxStatOK;
  }
  // The common rows are called directly because the change was already marked at the top.
  return SetStringCommon(name, value);
}

OfxStatus CPlumePropertySetParamValue::SetDouble(const char* name, int index, double value) {
  MarkChanged();
  const int32_t kind = param_->kind;
  // Colour defaults must be handled before the dimension test below, which would refuse them. RGB
  // uses components 0 to 2 and RGBA 0 to 3.
  if (IsColour(kind) && PlumeProp_Is(name, kOfxParamPropDefault)) {
    if (index >= 0 && index < (kind == kPlumeParamRGB ? 3 : 4)) param_->double_default[index] = value;
    return kOfxStatOK;
  }
  const int dimension = DoubleDimension(kind);
  if (dimension == 0) return kOfxStatErrValue;
  // One increment serves all dimensions, so the index is ignored.
  if (PlumeProp_Is(name, kOfxParamPropIncrement)) return param_->increment = value, kOfxStatOK;
  // DoubleLimit decides whether the name is a limit and Component whether the index fits; both
  // failures give the plug-in the same kOfxStatErrValue.
  if (double* limit = DoubleLimit(param_, name)) {
    double* slot = Component(limit, dimension, index);
    if (slot == nullptr) return kOfxStatErrValue;
    *slot = value;
    return kOfxStatOK;
  }
  return kOfxStatErrValue;
}

OfxStatus CPlumePropertySetParamValue::SetInt(const char* name, int index, int value) {
  MarkChanged();
  if (PlumeProp_Is(name, kOfxParamPropEvaluateOnChange)) return SetFlag(param_, kPlumeParamEvaluateOnChange, value), kOfxStatOK;
  // Accepted without being stored; GetInt answers 0 for it.
  if (PlumeProp_Is(name, kOfxParamPropPluginMayWrite)) return kOfxStatOK;
  // Animates and persistent can be written only while the record is not an instance. On an
  // instance the names fall through to SetIntCommon and come back as kOfxStatErrValue, although
  // GetInt still reports them.
  if (!param_->instance) {
    if (PlumeProp_Is(name, kOfxParamPropAnimates)) return SetFlag(param_, kPlumeParamAnimates, value), kOfxStatOK;
    if (PlumeProp_Is(name, kOfxParamPropPersistant)) return SetFlag(param_, kPlumeParamPersistent, value), kOfxStatOK;
  }
  const int32_t kind = param_->kind;
  // IntDimension is 0 for these two kinds, so their single default needs its own row. The value is
  // stored as given: a Boolean default of 2 is not reduced to 1.
  if ((kind == kPlumeParamBoolean || kind == kPlumeParamChoice) && PlumeProp_Is(name, kOfxParamPropDefault)) {
    param_->int_default[0] = value;
    return kOfxStatOK;
  }
  if (const int dimension = IntDimension(kind)) {
    // A name that is no limit leaves this block without an error, so that common properties such
    // as secret still work on an integer parameter.
    if (int32_t* limit = IntLimit(param_, name)) {
      int32_t* slot = Component(limit, dimension, index);
      if (slot == nullptr) return kOfxStatErrValue;
      *slot = value;
      return kOfxStatOK;
    }
  }
  if (DoubleDimension(kind) != 0 && PlumeProp_Is(name, kOfxParamPropDigits)) return param_->digits = value, kOfxStatOK;
  return SetIntCommon(name, value);
}

OfxStatus CPlumePropertySetParamValue::GetDouble(const char* name, int index, double* value) {
  const int32_t kind = param_->kind;
  // The tests run in the same order as in SetDouble, colours first, because the dimension test
  // below refuses them.
  if (IsColour(kind) && PlumeProp_Is(name, kOfxParamPropDefault)) {
    if (index >= 0 && index < (kind == kPlumeParamRGB ? 3 : 4)) *value = param_->double_default[index];
    return kOfxStatOK;
  }
  const int dimension = DoubleDimension(kind);
  if (dimension == 0) return kOfxStatErrValue;
  if (PlumeProp_Is(name, kOfxParamPropIncrement)) return *value = param_->increment, kOfxStatOK;
  if (double* limit = DoubleLimit(param_, name)) {
    double* slot = Component(limit, dimension, index);
    if (slot == nullptr) return kOfxStatErrValue;
    *value = *slot;
    return kOfxStatOK;
  }
  return kOfxStatErrValue;
}

OfxStatus CPlumePropertySetParamValue::GetInt(const char* name, int index, int* value) {
  // Unlike SetInt, this answers animates and persistent for instances too.
  const uint32_t flags = param_->flags;
  if (PlumeProp_Is(name, kOfxParamPropEvaluateOnChange)) return *value = (flags & kPlumeParamEvaluateOnChange) ? 1 : 0, kOfxStatOK;
  if (PlumeProp_Is(name, kOfxParamPropPluginMayWrite)) return *value = 0, kOfxStatOK;
  if (PlumeProp_Is(name, kOfxParamPropAnimates)) return *value = (flags & kPlumeParamAnimates) ? 1 : 0, kOfxStatOK;
  if (PlumeProp_Is(name, kOfxParamPropPersistant)) return *value = (flags & kPlumeParamPersistent) ? 1 : 0, kOfxStatOK;
  // Read-only for the plug-in: SetInt has no row for this name, so only the record's owner can
  // change the answer.
  if (PlumeProp_Is(name, kOfxParamPropIsAnimating)) return *value = param_->animated ? 1 : 0, kOfxStatOK;
  if (PlumeProp_Is(name, kOfxParamPropIsAutoKeying)) return *value = 0, kOfxStatOK;
  const int32_t kind = param_->kind;
  if ((kind == kPlumeParamBoolean || kind == kPlumeParamChoice) && PlumeProp_Is(name, kOfxParamPropDefault)) {
    *value = param_->int_default[0];
    return kOfxStatOK;
  }
  if (const int dimension = IntDimension(kind)) {
    if (int32_t* limit = IntLimit(param_, name)) {
      int32_t* slot = Component(limit, dimension, index);
      if (slot == nullptr) return kOfxStatErrValue;
      *value = *slot;
      return kOfxStatOK;
    }
  }
  if (DoubleDimension(kind) != 0 && PlumeProp_Is(name, kOfxParamPropDigits)) return *value = param_->digits, kOfxStatOK;
  return CPlumePropertySetParam::GetInt(name, index, value);
}

OfxStatus CPlumePropertySetParamValue::GetDimension(const char* name, int* count) {
  for (const char* single : {kOfxParamPropEvaluateOnChange, kOfxParamPropPluginMayWrite, kOfxParamPropAnimates,
                             kOfxParamPropPersistant, kOfxParamPropIsAnimating, kOfxParamPropIsAutoKeying}) {
    if (PlumeProp_Is(name, single)) return PlumeOfxParamPropsAnswer(count, 1);
  }
  const int32_t kind = param_->kind;
  // Boolean, choice and colour defaults are answered first, because the dimension helpers return 0
  // for these kinds and the name would otherwise end in the base class as unknown.
  if (PlumeProp_Is(name, kOfxParamPropDefault)) {
    if (kind == kPlumeParamBoolean || kind == kPlumeParamChoice) return PlumeOfxParamPropsAnswer(count, 1);
    if (IsColour(kind)) return PlumeOfxParamPropsAnswer(count, kind == kPlumeParamRGB ? 3 : 4);
  }
  const int ints = IntDimension(kind);
  // IntLimit serves only as a name test here; nothing is read through the pointer. The minimum of
  // an Integer2D answers 2.
  if (ints != 0 && IntLimit(param_, name) != nullptr) return PlumeOfxParamPropsAnswer(count, ints);
  const int doubles = DoubleDimension(kind);
  if (doubles != 0) {
    if (DoubleLimit(param_, name) != nullptr) return PlumeOfxParamPropsAnswer(count, doubles);
    if (PlumeProp_Is(name, kOfxParamPropIncrement) || PlumeProp_Is(name, kOfxParamPropDigits)) return PlumeOfxParamPropsAnswer(count, 1);
    // Labels exist only where there is more than one dimension, which matches the kinds SetString
    // accepts: a Double3D answers 3, a plain Double gets an error from the base class.
    if (doubles > 1 && PlumeProp_Is(name, kOfxParamPropDimensionLabel)) return PlumeOfxParamPropsAnswer(count, doubles);
  }
  return CPlumePropertySetParam::GetDimension(name, count);
}

// Choice.

void PlumeParamRecord_ClearOptions(PlumeParamRecord* param) {
  // The texts have to be freed before clear(), which discards the records holding the pointers to
  // them.
  for (PlumeChoiceOption& option : param->options) PlumeHeap_FreeString(&option.text);
  param->options.clear();
}

CPlumePropertySetParamChoice::~CPlumePropertySetParamChoice() {
  // The ANSI copies belong to this object; the options themselves belong to the record and are
  // left alone.
  for (char*& copy : option_copies_) PlumeHeap_FreeAnsi(&copy);
}

OfxStatus CPlumePropertySetParamChoice::SetString(const char* name, int index, const char* value) {
  if (!PlumeProp_Is(name, kOfxParamPropChoiceOption)) return CPlumePropertySetParamValue::SetString(name, index, value);
  // Negative indices are refused before the cast, since -1 as a size_t would be a huge number and
  // be taken for an append.
  if (index < 0) return kOfxStatErrBadIndex;
  // An index within the list replaces that option's text in place. Any higher index appends
  // exactly one entry: with two options, index 7 creates the third, stored at position 2 with 7
  // kept beside its text. Later reads and writes go by position.
  if (static_cast<size_t>(index) < param_->options.size()) {
    PlumeHeap_ReplaceWideFromAnsi(&param_->options[static_cast<size_t>(index)].text, value);
    // The cached copy shows the old text, so a pointer the plug-in got for this option earlier
    // ends its life here.
    if (static_cast<size_t>(index) < option_copies_.size()) PlumeHeap_FreeAnsi(&option_copies_[static_cast<size_t>(index)]);
    return kOfxStatOK;
  }
  param_->options.push_back({param_, index, PlumeHeap_AnsiToWide(value)});
  MarkChanged();
  return kOfxStatOK;
}

OfxStatus CPlumePropertySetParamChoice::GetString(const char* name, int index, char** value) {
  if (!PlumeProp_Is(name, kOfxParamPropChoiceOption)) return CPlumePropertySetParam::GetString(name, index, value);
  if (index < 0 || static_cast<size_t>(index) >= param_->options.size()) return kOfxStatErrBadIndex;
  // Growing the vector moves only the pointers, not the texts, so strings already handed out for
  // other options stay valid. The new slots start as null, which HandOut takes as nothing cached
  // yet.
  if (option_copies_.size() < param_->options.size()) option_copies_.resize(param_->options.size(), nullptr);
  return HandOut(&option_copies_[static_cast<size_t>(index)], param_->options[static_cast<size_t>(index)].text, value);
}

OfxStatus CPlumePropertySetParamChoice::Reset(const char* name) {
  if (!PlumeProp_Is(name, kOfxParamPropChoiceOption)) return kOfxStatErrValue;
  PlumeParamRecord_ClearOptions(param_);
  // The copies are parallel to the options by position, so both lists are emptied together.
  // Strings read before the reset are dead afterwards.
  for (char*& copy : option_copies_) PlumeHeap_FreeAnsi(&copy);
  option_copies_.clear();
  return kOfxStatOK;
}

OfxStatus CPlumePropertySetParamChoice::GetDimension(const char* name, int* count) {
  if (PlumeProp_Is(name, kOfxParamPropChoiceOption)) return PlumeOfxParamPropsAnswer(count, static_cast<int>(param_->options.size()));
  return CPlumePropertySetParamValue::GetDimension(name, count);
}

// String and custom.

CPlumePropertySetParamString::~CPlumePropertySetParamString() { PlumeHeap_FreeAnsi(&default_cache_); }

OfxStatus CPlumePropertySetParamString::SetString(const char* name, int index, const char* value) {
  // The text default is tested before falling back, because the value class knows only numeric
  // defaults. Marking happens inside each branch, since the fallback marks for itself.
  if (PlumeProp_Is(name, kOfxParamPropDefault)) {
    MarkChanged();
    PlumeHeap_ReplaceWideFromAnsi(&param_->default_text, value);
    return kOfxStatOK;
  }
  if (param_->kind == kPlumeParamString && PlumeProp_Is(name, kOfxParamPropStringMode)) {
    MarkChanged();
    for (int mode = 0; mode < 5; ++mode) {
      // The position of the matching text becomes the mode, so "OfxParamStringIsMultiLine" stores
      // 1. Null or an unlisted text keeps the previous mode and still answers kOfxStatOK.
      if (value != nullptr && strcmp(value, kStringModes[mode]) == 0) param_->string_mode = mode;
    }
    return kOfxStatOK;
  }
  return CPlumePropertySetParamValue::SetString(name, index, value);
}

OfxStatus CPlumePropertySetParamString::SetInt(const char* name, int index, int value) {
  // The kind test keeps this row from custom parameters, for which the name runs through to the
  // common rows and is refused.
  if (param_->kind == kPlumeParamString && PlumeProp_Is(name, kOfxParamPropStringFilePathExists)) {
    MarkChanged();
    param_->file_path_exists = value != 0;
    return kOfxStatOK;
  }
  return CPlumePropertySetParamValue::SetInt(name, index, value);
}

OfxStatus CPlumePropertySetParamString::GetString(const char* name, int index, char** value) {
  if (PlumeProp_Is(name, kOfxParamPropDefault)) return HandOut(&default_cache_, param_->default_text, value);
  if (param_->kind == kPlumeParamString && PlumeProp_Is(name, kOfxParamPropStringMode)) {
    const int32_t mode = param_->string_mode;
    // SetString stores only 0 to 4; the range test covers a mode that reached the record some
    // other way.
    return PlumeOfxParamPropsGive(value, (mode >= 0 && mode < 5) ? kStringModes[mode] : "Unknown");
  }
  // The value class adds no GetString of its own, so this goes straight to the common rows.
  return CPlumePropertySetParam::GetString(name, index, value);
}

OfxStatus CPlumePropertySetParamString::GetInt(const char* name, int index, int* value) {
  if (param_->kind == kPlumeParamString && PlumeProp_Is(name, kOfxParamPropStringFilePathExists)) {
    *value = param_->file_path_exists ? 1 : 0;
    return kOfxStatOK;
  }
  return CPlumePropertySetParamValue::GetInt(name, index, value);
}

OfxStatus CPlumePropertySetParamString::GetDimension(const char* name, int* count) {
  if (PlumeProp_Is(name, kOfxParamPropDefault)) return PlumeOfxParamPropsAnswer(count, 1);
  if (param_->kind == kPlumeParamString &&
      (PlumeProp_Is(name, kOfxParamPropStringMode) || PlumeProp_Is(name, kOfxParamPropStringFilePathExists))) {
    return PlumeOfxParamPropsAnswer(count, 1);
  }
  return CPlumePropertySetParamValue::GetDimension(name, count);
}

CPlumePropertySetParam* PlumePropertySetParam_Create(PlumeParamRecord* param) {
  switch (param->kind) {
    case kPlumeParamPage: return new CPlumePropertySetParamPage(param);
    case kPlumeParamGroup: return new CPlumePropertySetParamGroup(param);
    // A push button carries no value, so the base class is enough, and value properties such as
    // animates are refused for it.
    case kPlumeParamPushButton: return new CPlumePropertySetParam(param);
    case kPlumeParamChoice: return new CPlumePropertySetParamChoice(param);
    case kPlumeParamString:
    case kPlumeParamCustom: return new CPlumePropertySetParamString(param);
    // Takes the Boolean, colour, integer and double kinds, which one class tells apart at run time
    // by the record's kind. An unknown kind lands here too, and then only the common and flag rows
    // answer.
    default: return new CPlumePropertySetParamValue(param);
  }
}
