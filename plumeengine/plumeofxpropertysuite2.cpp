/*
 * Carries a plug-in's property calls from the C function table to the virtual methods of the set
 * behind the handle, tracing them on the way. Each table function turns the handle back into a
 * set, refuses a null one, and passes the arguments on unchanged. The base class refuses every
 * single operation and builds the N operations by looping over the single ones, so a subclass
 * overrides just the calls it supports. Setters write their trace before the call, getters after
 * it, because a getter's result is known only then. A set whose log is null is not traced.
 */
#include "plumeengine/plumeofxpropertysuite2.h"

#include <cstring>

#include "plumeengine/plumelog.h"
#include "plumeengine/plumeofxstatus.h"

// A null name matches nothing, so a subclass's chain of comparisons runs through to its refusal.
// The property argument is not checked and must not be null.
bool PlumeProp_Is(const char* name, const char* property) {
  return name != nullptr && strcmp(name, property) == 0;
}

// These defaults make refusal the starting point: a subclass that overrides only GetInt still
// answers kOfxStatErrValue to the other single calls. The getters leave their output untouched, so
// a caller must look at the status before reading it.
OfxStatus CPlumePropertySetBase::SetPointer(const char*, int, void*) { return kOfxStatErrValue; }
OfxStatus CPlumePropertySetBase::SetString(const char*, int, const char*) { return kOfxStatErrValue; }
OfxStatus CPlumePropertySetBase::SetDouble(const char*, int, double) { return kOfxStatErrValue; }
OfxStatus CPlumePropertySetBase::SetInt(const char*, int, int) { return kOfxStatErrValue; }
OfxStatus CPlumePropertySetBase::GetPointer(const char*, int, void**) { return kOfxStatErrValue; }
OfxStatus CPlumePropertySetBase::GetString(const char*, int, char**) { return kOfxStatErrValue; }
OfxStatus CPlumePropertySetBase::GetDouble(const char*, int, double*) { return kOfxStatErrValue; }
OfxStatus CPlumePropertySetBase::GetInt(const char*, int, int*) { return kOfxStatErrValue; }
OfxStatus CPlumePropertySetBase::Reset(const char*) { return kOfxStatErrValue; }
OfxStatus CPlumePropertySetBase::GetDimension(const char*, int*) { return kOfxStatErrValue; }
// Stands in the trace lines of a subclass that gives no label of its own.
const char* CPlumePropertySetBase::Label() { return "Unknown"; }

namespace {

// Runs one single operation per index, stopping at the first status that is not OK.
template <typename Op>
OfxStatus EachIndex(int count, Op op) {
  // A count of zero or less is an error rather than an empty success, and the operation is not
  // called at all.
  if (count <= 0) {
    return kOfxStatErrValue;
  }
  for (int i = 0; i < count; ++i) {
    // Nothing is rolled back on a failure. With a count of 4 and index 2 refused, elements 0 and 1
    // keep their effect, 3 is never tried, and the caller gets the status of index 2.
    const OfxStatus status = op(i);
    if (status != kOfxStatOK) {
      return status;
    }
  }
  return kOfxStatOK;
}

}  // namespace

// The single call inside the lambda is virtual, so it reaches the subclass's own SetPointer and an
// override of that one is enough to make the N form work. The array must hold at least count
// elements; its length cannot be checked here. The other N setters follow the same pattern.
OfxStatus CPlumePropertySetBase::SetPointerN(const char* name, int count, void* const* values) {
  return EachIndex(count, [&](int i) { return SetPointer(name, i, values[i]); });
}
OfxStatus CPlumePropertySetBase::SetStringN(const char* name, int count, const char* const* values) {
  return EachIndex(count, [&](int i) { return SetString(name, i, values[i]); });
}
OfxStatus CPlumePropertySetBase::SetDoubleN(const char* name, int count, const double* values) {
  return EachIndex(count, [&](int i) { return SetDouble(name, i, values[i]); });
}
OfxStatus CPlumePropertySetBase::SetIntN(const char* name, int count, const int* values) {
  return EachIndex(count, [&](int i) { return SetInt(name, i, values[i]); });
}
// Each element's address is handed to the single getter, which writes straight into the caller's
// array. After a failure the array may therefore be partly filled: the elements before the failing
// index are written, those after it are not.
OfxStatus CPlumePropertySetBase::GetPointerN(const char* name, int count, void** values) {
  return EachIndex(count, [&](int i) { return GetPointer(name, i, &values[i]); });
}
OfxStatus CPlumePropertySetBase::GetStringN(const char* name, int count, char** values) {
  return EachIndex(count, [&](int i) { return GetString(name, i, &values[i]); });
}
OfxStatus CPlumePropertySetBase::GetDoubleN(const char* name, int count, double* values) {
  return EachIndex(count, [&](int i) { return GetDouble(name, i, &values[i]); });
}
OfxStatus CPlumePropertySetBase::GetIntN(const char* name, int count, int* values) {
  return EachIndex(count, [&](int i) { return GetInt(name, i, &values[i]); });
}

namespace {

// The handle is the address of the CPlumePropertySetBase part of the object, so it must come from
// Handle(). Nothing but null can be recognised as bad; a handle to a destroyed set would be used
// as if it were alive.
CPlumePropertySetBase* SetOf(OfxPropertySetHandle handle) { return CPlumePropertySetBase::FromHandle(handle); }

// A string for a log line: the output of a failed getter may hold anything.
const char* Shown(const char* text, OfxStatus status) {
  // Text is passed on only for an OK status, and a null string that came with an OK status is
  // shown as empty too.
  return (status == kOfxStatOK && text != nullptr) ? text : "";
}

OfxStatus PropSetPointer(OfxPropertySetHandle handle, const char* name, int index, void* value) {
  CPlumePropertySetBase* set = SetOf(handle);
  if (set == nullptr) return kOfxStatErrBadHandle;
  // The format is wide while labels and property names are narrow, which is why they need %hs; a
  // plain %s would read them as wide text. The trace shows what the plug-in asked for, whether or
  // not the set then accepts it, since the setter's status is not logged.
  if (set->log) set->log->Write(kPlumeLogCallTrace, L"    %-27hs PropSetPointer %-25hs[%d] <- 0x%p", set->Label(), name, index, value);
  return set->SetPointer(name, index, value);
}

OfxStatus PropSetString(OfxPropertySetHandle handle, const char* name, int index, const char* value) {
  CPlumePropertySetBase* set = SetOf(handle);
  if (set == nullptr) return kOfxStatErrBadHandle;
  // Only the trace replaces a null string with an empty one. The set itself receives the null and
  // decides what it means.
  if (set->log) set->log->Write(kPlumeLogCallTrace, L"    %-27hs PropSetString  %-25hs[%d] <- %hs", set->Label(), name, index, value ? value : "");
  return set->SetString(name, index, value);
}

OfxStatus PropSetDouble(OfxPropertySetHandle handle, const char* name, int index, double value) {
  CPlumePropertySetBase* set = SetOf(handle);
  if (set == nullptr) return kOfxStatErrBadHandle;
  if (set->log) set->log->Write(kPlumeLogCallTrace, L"    %-27hs PropSetDouble  %-25hs[%d] <- %f", set->Label(), name, index, value);
  return set->SetDouble(name, index, value);
}

OfxStatus PropSetInt(OfxPropertySetHandle handle, const char* name, int index, int value) {
  CPlumePropertySetBase* set = SetOf(handle);
  if (set == nullptr) return kOfxStatErrBadHandle;
  if (set->log) set->log->Write(kPlumeLogCallTrace, L"    %-27hs PropSetInt     %-25hs[%d] <- %d", set->Label(), name, index, value);
  return set->SetInt(name, index, value);
}

OfxStatus PropSetPointerN(OfxPropertySetHandle handle, const char* name, int count, void* const* values) {
  CPlumePropertySetBase* set = SetOf(handle);
  if (set == nullptr) return kOfxStatErrBadHandle;
  // The elements are read for the trace only while a log is attached. A count of zero or less
  // prints the heading line alone, and SetPointerN then refuses it.
  if (set->log) {
    set->log->Write(kPlumeLogCallTrace, L"    %-27hs PropSetPointerN %-25hs[0..%d]", set->Label(), name, count);
    for (int i = 0; i < count; ++i) set->log->Write(kPlumeLogCallTrace, L"                        [%d] <- 0x%p", i, values[i]);
  }
  return set->SetPointerN(name, count, values);
}

OfxStatus PropSetStringN(OfxPropertySetHandle handle, const char* name, int count, const char* const* values) {
  CPlumePropertySetBase* set = SetOf(handle);
  if (set == nullptr) return kOfxStatErrBadHandle;
  if (set->log) {
    set->log->Write(kPlumeLogCallTrace, L"    %-27hs PropSetStringN  %-25hs[0..%d]", set->Label(), name, count);
    // Single elements may be null, so each is tested before it goes to %hs.
    for (int i = 0; i < count; ++i) set->log->Write(kPlumeLogCallTrace, L"                        [%d] <- %hs", i, values[i] ? values[i] : "");
  }
  return set->SetStringN(name, count, values);
}

OfxStatus PropSetDoubleN(OfxPropertySetHandle handle, const char* name, int count, const double* values) {
  CPlumePropertySetBase* set = SetOf(handle);
  if (set == nullptr) return kOfxStatErrBadHandle;
  if (set->log) {
    set->log->Write(kPlumeLogCallTrace, L"    %-27hs PropSetDoubleN  %-25hs[0..%d]", set->Label(), name, count);
    for (int i = 0; i < count; ++i) set->log->Write(kPlumeLogCallTrace, L"                        [%d] <- %f", i, values[i]);
  }
  return set->SetDoubleN(name, count, values);
}

OfxStatus PropSetIntN(OfxPropertySetHandle handle, const char* name, int count, const int* values) {
  CPlumePropertySetBase* set = SetOf(handle);
  // A null handle is answered before the log is looked at, because the log pointer belongs to the
  // set; such a call leaves no trace line.
  if (set == nullptr) return kOfxStatErrBadHandle;
  if (set->log) {
    set->log->Write(kPlumeLogCallTrace, L"    %-27hs PropSetIntN     %-25hs[0..%d]", set->Label(), name, count);
    for (int i = 0; i < count; ++i) set->log->Write(kPlumeLogCallTrace, L"                        [%d] <- %d", i, values[i]);
  }
  return set->SetIntN(name, count, values);
}

OfxStatus PropGetPointer(OfxPropertySetHandle handle, const char* name, int index, void** value) {
  CPlumePropertySetBase* set = SetOf(handle);
  if (set == nullptr) return kOfxStatErrBadHandle;
  const OfxStatus status = set->GetPointer(name, index, value);
  // The output is dereferenced only after an OK status. On a refusal the plug-in's variable may
  // never have been initialised, so the line shows a null pointer and the status name instead.
  if (set->log) set->log->Write(kPlumeLogCallTrace, L"    %-27hs PropGetPointer %-25hs[%d] -> 0x%p %hs", set->Label(), name, index, status == kOfxStatOK ? *value : nullptr, PlumeStatus_Name(status));
  return status;
}

OfxStatus PropGetString(OfxPropertySetHandle handle, const char* name, int index, char** value) {
  CPlumePropertySetBase* set = SetOf(handle);
  if (set == nullptr) return kOfxStatErrBadHandle;
  const OfxStatus status = set->GetString(name, index, value);
  // The test here keeps *value from being read after a failure, since arguments are evaluated
  // before Shown runs; Shown then turns the null into empty text.
  if (set->log) set->log->Write(kPlumeLogCallTrace, L"    %-27hs PropGetString  %-25hs[%d] -> %hs %hs", set->Label(), name, index, Shown(status == kOfxStatOK ? *value : nullptr, status), PlumeStatus_Name(status));
  return status;
}

OfxStatus PropGetDouble(OfxPropertySetHandle handle, const char* name, int index, double* value) {
  CPlumePropertySetBase* set = SetOf(handle);
  if (set == nullptr) return kOfxStatErrBadHandle;
  const OfxStatus status = set->GetDouble(name, index, value);
  // A failed read is traced as 0.0, so only the status name at the end tells it from a property
  // that really is zero.
  if (set->log) set->log->Write(kPlumeLogCallTrace, L"    %-27hs PropGetDouble  %-25hs[%d] -> %f %hs", set->Label(), name, index, status == kOfxStatOK ? *value : 0.0, PlumeStatus_Name(status));
  return status;
}

OfxStatus PropGetInt(OfxPropertySetHandle handle, const char* name, int index, int* value) {
  CPlumePropertySetBase* set = SetOf(handle);
  if (set == nullptr) return kOfxStatErrBadHandle;
  const OfxStatus status = set->GetInt(name, index, value);
  if (set->log) set->log->Write(kPlumeLogCallTrace, L"    %-27hs PropGetInt     %-25hs[%d] -> %d %hs", set->Label(), name, index, status == kOfxStatOK ? *value : 0, PlumeStatus_Name(status));
  return status;
}

// Elements after a failing one were never written: the log shows only those that were.
int ShownCount(int count, OfxStatus status) { return status == kOfxStatOK ? count : 0; }

OfxStatus PropGetPointerN(OfxPropertySetHandle handle, const char* name, int count, void** values) {
  CPlumePropertySetBase* set = SetOf(handle);
  if (set == nullptr) return kOfxStatErrBadHandle;
  const OfxStatus status = set->GetPointerN(name, count, values);
  // The heading is written for failures too, with the status name, so a refused call is still
  // visible in the trace. The element lines follow only when the whole array was filled.
  if (set->log) {
    set->log->Write(kPlumeLogCallTrace, L"    %-27hs PropGetPointerN %-25hs[0..%d] -> %hs", set->Label(), name, count, PlumeStatus_Name(status));
    for (int i = 0; i < ShownCount(count, status); ++i) set->log->Write(kPlumeLogCallTrace, L"                          [%d] -> 0x%p", i, values[i]);
  }
  return status;
}

OfxStatus PropGetStringN(OfxPropertySetHandle handle, const char* name, int count, char** values) {
  CPlumePropertySetBase* set = SetOf(handle);
  if (set == nullptr) return kOfxStatErrBadHandle;
  const OfxStatus status = set->GetStringN(name, count, values);
  if (set->log) {
    set->log->Write(kPlumeLogCallTrace, L"    %-27hs PropGetStringN  %-25hs[0..%d] -> %hs", set->Label(), name, count, PlumeStatus_Name(status));
    // A string element can be null although the call succeeded, and Shown covers that case.
    for (int i = 0; i < ShownCount(count, status); ++i) set->log->Write(kPlumeLogCallTrace, L"                          [%d] -> %hs", i, Shown(values[i], status));
  }
  return status;
}

OfxStatus PropGetDoubleN(OfxPropertySetHandle handle, const char* name, int count, double* values) {
  CPlumePropertySetBase* set = SetOf(handle);
  if (set == nullptr) return kOfxStatErrBadHandle;
  const OfxStatus status = set->GetDoubleN(name, count, values);
  if (set->log) {
    set->log->Write(kPlumeLogCallTrace, L"    %-27hs PropGetDoubleN %-25hs[0..%d] -> %hs", set->Label(), name, count, PlumeStatus_Name(status));
    for (int i = 0; i < ShownCount(count, status); ++i) set->log->Write(kPlumeLogCallTrace, L"                          [%d] -> %f", i, values[i]);
  }
  return status;
}

OfxStatus PropGetIntN(OfxPropertySetHandle handle, const char* name, int count, int* values) {
  CPlumePropertySetBase* set = SetOf(handle);
  if (set == nullptr) return kOfxStatErrBadHandle;
  const OfxStatus status = set->GetIntN(name, count, values);
  if (set->log) {
    set->log->Write(kPlumeLogCallTrace, L"    %-27hs PropGetIntN    %-25hs[0..%d] -> %hs", set->Label(), name, count, PlumeStatus_Name(status));
    for (int i = 0; i < ShownCount(count, status); ++i) set->log->Write(kPlumeLogCallTrace, L"                          [%d] -> %d", i, values[i]);
  }
  return status;
}

OfxStatus PropReset(OfxPropertySetHandle handle, const char* name) {
  CPlumePropertySetBase* set = SetOf(handle);
  if (set == nullptr) return kOfxStatErrBadHandle;
  const OfxStatus status = set->Reset(name);
  if (set->log) set->log->Write(kPlumeLogCallTrace, L"    %-27hs PropReset -> %hs", set->Label(), PlumeStatus_Name(status));
  return status;
}

// The count follows the same rule as the getters' values: it is read for the trace only after an
// OK status and shown as 0 otherwise.
OfxStatus PropGetDimension(OfxPropertySetHandle handle, const char* name, int* count) {
  CPlumePropertySetBase* set = SetOf(handle);
  if (set == nullptr) return kOfxStatErrBadHandle;
  const OfxStatus status = set->GetDimension(name, count);
  if (set->log) set->log->Write(kPlumeLogCallTrace, L"    %-27hs PropGetDimension %hs -> %d %hs", set->Label(), name, status == kOfxStatOK ? *count : 0, PlumeStatus_Name(status));
  return status;
}

// The entries are matched to the struct's members by position, so their order must follow
// OfxPropertySuiteV1. The compiler catches some mix-ups but not all: PropGetPointer and
// PropGetPointerN, for example, have the same signature, and swapping them would build without an
// error.
const OfxPropertySuiteV1 kPropertySuite = {
    PropSetPointer, PropSetString,   PropSetDouble,   PropSetInt,     PropSetPointerN, PropSetStringN,
    PropSetDoubleN, PropSetIntN,     PropGetPointer,  PropGetString,  PropGetDouble,   PropGetInt,
    PropGetPointerN, PropGetStringN, PropGetDoubleN,  PropGetIntN,    PropReset,       PropGetDimension,
};

}  // namespace

// The table is constant and static, so the pointer stays valid as long as the module is loaded and
// the caller must not free it.
const OfxPropertySuiteV1* PlumeOfx_PropertySuite() { return &kPropertySuite; }
