// A property set of the tests: one property of each OpenFX type, each with
// its own dimension and index checks, strings kept as wide texts on the
// private heap and handed out as fresh ANSI copies per index, as the host's
// own sets do.
#pragma once

#include <gtest/gtest.h>

#include "plumeengine/plumeheap.h"
#include "plumeengine/plumeofxpropertysuite2.h"

namespace ofxtest {

inline constexpr char kPointerProp[] = "TestPointer";  // 2 pointers
inline constexpr char kStringProp[] = "TestString";    // 2 strings
inline constexpr char kDoubleProp[] = "TestDouble";    // 3 doubles
inline constexpr char kIntProp[] = "TestInt";          // 2 integers, Reset sets them to 0

// Each accessor accepts a single property name, so a known name used with the wrong type fails
// with the same kOfxStatErrValue as an unknown one. The fields are public, so a test can look at
// the stored value without going through a getter.
class TypedSet : public CPlumePropertySetBase {
 public:
  ~TypedSet() override {
    for (int i = 0; i < 2; ++i) {
      // Both kinds of text go back to the private heap, so a set has to be destroyed before
      // PrivateHeapTest::TearDown destroys that heap.
      PlumeHeap_FreeString(&strings[i]);
      PlumeHeap_FreeAnsi(&handed_out[i]);
    }
  }
  OfxStatus SetPointer(const char* name, int index, void* value) override {
    if (!PlumeProp_Is(name, kPointerProp)) return kOfxStatErrValue;
    if (index < 0 || index >= 2) return kOfxStatErrValue;
    pointers[index] = value;
    return kOfxStatOK;
  }
  OfxStatus SetString(const char* name, int index, const char* value) override {
    if (!PlumeProp_Is(name, kStringProp)) return kOfxStatErrValue;
    if (index < 0 || index >= 2) return kOfxStatErrValue;
    PlumeHeap_ReplaceWideFromAnsi(&strings[index], value);
    return kOfxStatOK;
  }
  OfxStatus SetDouble(const char* name, int index, double value) override {
    if (!PlumeProp_Is(name, kDoubleProp)) return kOfxStatErrValue;
    if (index < 0 || index >= 3) return kOfxStatErrValue;
    doubles[index] = value;
    return kOfxStatOK;
  }
  OfxStatus SetInt(const char* name, int index, int value) override {
    if (!PlumeProp_Is(name, kIntProp)) return kOfxStatErrValue;
    if (index < 0 || index >= 2) return kOfxStatErrValue;
    ints[index] = value;
    return kOfxStatOK;
  }
  OfxStatus GetPointer(const char* name, int index, void** value) override {
    // On a bad name or index the getters return before writing, so the caller's variable keeps
    // what it held.
    if (!PlumeProp_Is(name, kPointerProp) || index < 0 || index >= 2) return kOfxStatErrValue;
    *value = pointers[index];
    return kOfxStatOK;
  }
  OfxStatus GetString(const char* name, int index, char** value) override {
    if (!PlumeProp_Is(name, kStringProp) || index < 0 || index >= 2) return kOfxStatErrValue;
    // The earlier copy for this index is freed first: a pointer from a previous GetString of the
    // same index is dead after this call, while the other index's copy stays valid.
    PlumeHeap_FreeAnsi(&handed_out[index]);
    // An index that was never set holds null, which is converted as empty text.
    handed_out[index] = PlumeHeap_WideToAnsi(strings[index] != nullptr ? strings[index] : L"");
    *value = handed_out[index];
    return kOfxStatOK;
  }
  OfxStatus GetDouble(const char* name, int index, double* value) override {
    if (!PlumeProp_Is(name, kDoubleProp) || index < 0 || index >= 3) return kOfxStatErrValue;
    *value = doubles[index];
    return kOfxStatOK;
  }
  OfxStatus GetInt(const char* name, int index, int* value) override {
    if (!PlumeProp_Is(name, kIntProp) || index < 0 || index >= 2) return kOfxStatErrValue;
    *value = ints[index];
    return kOfxStatOK;
  }
  OfxStatus Reset(const char* name) override {
    if (!PlumeProp_Is(name, kIntProp)) return kOfxStatErrValue;
    // Zeros, not the initial 7 and 8, so a reset can be told from a set that was left alone.
    ints[0] = ints[1] = 0;
    return kOfxStatOK;
  }
  OfxStatus GetDimension(const char* name, int* count) override {
    if (PlumeProp_Is(name, kPointerProp) || PlumeProp_Is(name, kStringProp) || PlumeProp_Is(name, kIntProp)) {
      *count = 2;
      return kOfxStatOK;
    }
    // The counts given here have to agree with the index limits in the setters and getters: 3
    // means indices 0 to 2.
    if (PlumeProp_Is(name, kDoubleProp)) {
      *count = 3;
      return kOfxStatOK;
    }
    return kOfxStatErrValue;
  }
  const char* Label() override { return "TestSet"; }

  void* pointers[2] = {};
  wchar_t* strings[2] = {};
  // Owned by the set; a caller must not free what GetString returned.
  char* handed_out[2] = {};
  double doubles[3] = {};
  int ints[2] = {7, 8};
};

// The private heap for tests that make sets without a plug-in manager.
class PrivateHeapTest : public ::testing::Test {
 protected:
  // A failed assertion here makes the framework skip the test body, so no test runs without its
  // heap.
  void SetUp() override { ASSERT_TRUE(PlumeHeap_Create()); }
  void TearDown() override { PlumeHeap_Destroy(); }
};

}  // namespace ofxtest
