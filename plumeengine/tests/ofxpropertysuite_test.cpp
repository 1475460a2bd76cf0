// The property suite: each of the 18 functions on its main path and its
// errors (null handle, unknown or wrongly cased name, bad index, wrong type,
// count of 0), the N functions' index order and stop at the first failure,
// the trace lines, and strings crossing as ANSI in the system code page.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "plumeengine/plumelog.h"
#include "plumeengine/plumeofxpropertysuite2.h"
#include "plumeengine/tests/ofxtestsets.h"

namespace {

using namespace ofxtest;

// The suite is a table of function pointers, so the tests call its entries through the same struct
// a plug-in is given.
const OfxPropertySuiteV1& Suite() { return *PlumeOfx_PropertySuite(); }

// One call on a property set, with the status and state it must leave. The handle is a parameter
// so that the same rows can run twice: on a real set, where `expected` and `check` apply, and on a
// null handle, where both are ignored.
struct SuiteCase {
  const char* what;
  std::function<OfxStatus(OfxPropertySetHandle)> call;
  OfxStatus expected;
  // Runs after refused calls as well, so a row also shows whether a failing call wrote anything
  // before it gave up.
  std::function<void(const TypedSet&)> check;  // the set after the call
};

// Only the addresses of these two are used, never their values; having two distinct ones shows a
// pointer that lands at the wrong index.
int g_pointee[2];
void* g_pointers_in[2] = {&g_pointee[0], &g_pointee[1]};
const char* const g_strings_in[2] = {"first", "second"};
// All three are exactly representable as doubles, so the checks can compare with EXPECT_EQ and
// need no tolerance.
const double g_doubles_in[3] = {0.25, -1.5, 1e6};
// One value more than the int property holds. With a count of 2 the property becomes -3, 4; with a
// count of 3 the 5 has nowhere to go and the call fails.
const int g_ints_in[3] = {-3, 4, 5};

// The state a new TypedSet starts in, expected after a call that was refused outright. The ints
// start at 7 and 8 rather than 0, so a stray reset would show too. If the starting values of
// TypedSet change, these must change with them.
void Unchanged(const TypedSet& set) {
  EXPECT_EQ(set.pointers[0], nullptr);
  EXPECT_EQ(set.strings[0], nullptr);
  EXPECT_EQ(set.doubles[0], 0.0);
  EXPECT_EQ(set.ints[0], 7);
  EXPECT_EQ(set.ints[1], 8);
}

std::vector<SuiteCase> Cases() {
  // This must stay a reference. The lambdas capture it by reference and run after this function
  // has returned; a local copy of the table would be gone by then.
  const auto& s = Suite();
  // The lambdas take `auto h` and std::function settles its type as OfxPropertySetHandle. Rows are
  // independent of each other, so a new one can go anywhere in the list.
  return {
      {"PropSetPointer", [&](auto h) { return s.propSetPointer(h, kPointerProp, 1, &g_pointee[1]); }, kOfxStatOK,
       [](const TypedSet& t) { EXPECT_EQ(t.pointers[1], &g_pointee[1]); }},
      {"PropSetPointer wrong type", [&](auto h) { return s.propSetPointer(h, kIntProp, 0, nullptr); }, kOfxStatErrValue, Unchanged},
      {"PropSetPointer bad index", [&](auto h) { return s.propSetPointer(h, kPointerProp, 2, &g_pointee[0]); }, kOfxStatErrValue, Unchanged},
      {"PropSetString", [&](auto h) { return s.propSetString(h, kStringProp, 0, "abc"); }, kOfxStatOK,
       [](const TypedSet& t) { EXPECT_STREQ(t.strings[0], L"abc"); }},
      {"PropSetString wrong case", [&](auto h) { return s.propSetString(h, "teststring", 0, "abc"); }, kOfxStatErrValue, Unchanged},
      {"PropSetString negative index", [&](auto h) { return s.propSetString(h, kStringProp, -1, "abc"); }, kOfxStatErrValue, Unchanged},
      {"PropSetDouble", [&](auto h) { return s.propSetDouble(h, kDoubleProp, 2, 2.5); }, kOfxStatOK,
       [](const TypedSet& t) { EXPECT_EQ(t.doubles[2], 2.5); }},
      {"PropSetDouble wrong type", [&](auto h) { return s.propSetDouble(h, kIntProp, 0, 1.0); }, kOfxStatErrValue, Unchanged},
      {"PropSetInt", [&](auto h) { return s.propSetInt(h, kIntProp, 0, 42); }, kOfxStatOK,
       [](const TypedSet& t) { EXPECT_EQ(t.ints[0], 42); }},
      {"PropSetInt unknown name", [&](auto h) { return s.propSetInt(h, "NoSuchProp", 0, 42); }, kOfxStatErrValue, Unchanged},
      {"PropSetPointerN", [&](auto h) { return s.propSetPointerN(h, kPointerProp, 2, g_pointers_in); }, kOfxStatOK,
       [](const TypedSet& t) { EXPECT_EQ(t.pointers[0], &g_pointee[0]); EXPECT_EQ(t.pointers[1], &g_pointee[1]); }},
      {"PropSetPointerN count 0", [&](auto h) { return s.propSetPointerN(h, kPointerProp, 0, g_pointers_in); }, kOfxStatErrValue, Unchanged},
      {"PropSetStringN", [&](auto h) { return s.propSetStringN(h, kStringProp, 2, g_strings_in); }, kOfxStatOK,
       [](const TypedSet& t) { EXPECT_STREQ(t.strings[0], L"first"); EXPECT_STREQ(t.strings[1], L"second"); }},
      {"PropSetStringN wrong type", [&](auto h) { return s.propSetStringN(h, kDoubleProp, 2, g_strings_in); }, kOfxStatErrValue, Unchanged},
      {"PropSetDoubleN", [&](auto h) { return s.propSetDoubleN(h, kDoubleProp, 3, g_doubles_in); }, kOfxStatOK,
       [](const TypedSet& t) { EXPECT_EQ(t.doubles[0], 0.25); EXPECT_EQ(t.doubles[1], -1.5); EXPECT_EQ(t.doubles[2], 1e6); }},
      {"PropSetDoubleN negative count", [&](auto h) { return s.propSetDoubleN(h, kDoubleProp, -2, g_doubles_in); }, kOfxStatErrValue, Unchanged},
      {"PropSetIntN", [&](auto h) { return s.propSetIntN(h, kIntProp, 2, g_ints_in); }, kOfxStatOK,
       [](const TypedSet& t) { EXPECT_EQ(t.ints[0], -3); EXPECT_EQ(t.ints[1], 4); }},
      // Three values into a two-value property: the first two are set, then the bad index stops it.
      {"PropSetIntN past the dimension", [&](auto h) { return s.propSetIntN(h, kIntProp, 3, g_ints_in); }, kOfxStatErrValue,
       [](const TypedSet& t) { EXPECT_EQ(t.ints[0], -3); EXPECT_EQ(t.ints[1], 4); }},
      {"PropSetIntN count 0", [&](auto h) { return s.propSetIntN(h, kIntProp, 0, g_ints_in); }, kOfxStatErrValue, Unchanged},
      {"PropReset", [&](auto h) { return s.propReset(h, kIntProp); }, kOfxStatOK,
       [](const TypedSet& t) { EXPECT_EQ(t.ints[0], 0); EXPECT_EQ(t.ints[1], 0); }},
      {"PropReset of a property without reset", [&](auto h) { return s.propReset(h, kDoubleProp); }, kOfxStatErrValue, Unchanged},
  };
}

class PropertySuiteTest : public PrivateHeapTest {};

TEST_F(PropertySuiteTest, SettersAndResetRunTheirMainPathAndErrors) {
  for (const SuiteCase& row : Cases()) {
    SCOPED_TRACE(row.what);
    // A new set for each row: the 42 that the PropSetInt row writes would otherwise fail the next
    // row, which expects to find 7.
    TypedSet set;
    EXPECT_EQ(row.call(set.Handle()), row.expected);
    row.check(set);
  }
}

// The handle is judged before the name, the type, the index and the count. A count of 0, for
// example, gives kOfxStatErrValue on a real set but kOfxStatErrBadHandle here.
TEST_F(PropertySuiteTest, EveryFunctionRefusesANullHandleWithoutCallingTheSet) {
  for (const SuiteCase& row : Cases()) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(row.call(nullptr), kOfxStatErrBadHandle);
  }
  // The table holds the eight setters and the reset. The eight getters and the dimension query
  // need somewhere to put their answer, so they are called one by one, which makes up the 18.
  const auto& s = Suite();
  void* p = nullptr;
  char* text = nullptr;
  double d = 0;
  int i = 0;
  void* ps[2];
  char* texts[2];
  double ds[2];
  int is[2];
  EXPECT_EQ(s.propGetPointer(nullptr, kPointerProp, 0, &p), kOfxStatErrBadHandle);
  EXPECT_EQ(s.propGetString(nullptr, kStringProp, 0, &text), kOfxStatErrBadHandle);
  EXPECT_EQ(s.propGetDouble(nullptr, kDoubleProp, 0, &d), kOfxStatErrBadHandle);
  EXPECT_EQ(s.propGetInt(nullptr, kIntProp, 0, &i), kOfxStatErrBadHandle);
  EXPECT_EQ(s.propGetPointerN(nullptr, kPointerProp, 2, ps), kOfxStatErrBadHandle);
  EXPECT_EQ(s.propGetStringN(nullptr, kStringProp, 2, texts), kOfxStatErrBadHandle);
  EXPECT_EQ(s.propGetDoubleN(nullptr, kDoubleProp, 2, ds), kOfxStatErrBadHandle);
  EXPECT_EQ(s.propGetIntN(nullptr, kIntProp, 2, is), kOfxStatErrBadHandle);
  EXPECT_EQ(s.propGetDimension(nullptr, kIntProp, &i), kOfxStatErrBadHandle);
}

TEST_F(PropertySuiteTest, GettersReadEachTypeByNameAndIndex) {
  const auto& s = Suite();
  TypedSet set;
  // Index 0 is left null on purpose; the read of both pointers further down relies on the two
  // being different.
  set.pointers[1] = &g_pointee[0];
  // Strings go in through the suite because the set keeps wide text while the suite's callers pass
  // narrow text. The reads below depend on this having worked, hence the ASSERT.
  ASSERT_EQ(s.propSetStringN(set.Handle(), kStringProp, 2, g_strings_in), kOfxStatOK);
  set.doubles[0] = 1.25;
  set.doubles[1] = 2.5;
  set.doubles[2] = 3.75;
  const OfxPropertySetHandle h = set.Handle();

  void* p = nullptr;
  EXPECT_EQ(s.propGetPointer(h, kPointerProp, 1, &p), kOfxStatOK);
  EXPECT_EQ(p, &g_pointee[0]);
  char* text = nullptr;
  EXPECT_EQ(s.propGetString(h, kStringProp, 1, &text), kOfxStatOK);
  EXPECT_STREQ(text, "second");
  double d = 0;
  EXPECT_EQ(s.propGetDouble(h, kDoubleProp, 2, &d), kOfxStatOK);
  EXPECT_EQ(d, 3.75);
  int i = 0;
  EXPECT_EQ(s.propGetInt(h, kIntProp, 1, &i), kOfxStatOK);
  EXPECT_EQ(i, 8);

  char* texts[2] = {};
  EXPECT_EQ(s.propGetStringN(h, kStringProp, 2, texts), kOfxStatOK);
  EXPECT_STREQ(texts[0], "first");
  EXPECT_STREQ(texts[1], "second");
  double ds[3] = {};
  EXPECT_EQ(s.propGetDoubleN(h, kDoubleProp, 3, ds), kOfxStatOK);
  EXPECT_EQ(ds[1], 2.5);
  int is[2] = {};
  EXPECT_EQ(s.propGetIntN(h, kIntProp, 2, is), kOfxStatOK);
  EXPECT_EQ(is[0], 7);
  // Both slots start non-null, so the null expected in the first can only have been written by the
  // call.
  void* ps[2] = {&g_pointee[0], &g_pointee[0]};
  EXPECT_EQ(s.propGetPointerN(h, kPointerProp, 2, ps), kOfxStatOK);
  EXPECT_EQ(ps[0], nullptr);
  EXPECT_EQ(ps[1], &g_pointee[0]);
  // Three tells the double property from the int and pointer properties, which hold two values
  // each.
  int count = 0;
  EXPECT_EQ(s.propGetDimension(h, kDoubleProp, &count), kOfxStatOK);
  EXPECT_EQ(count, 3);
}

TEST_F(PropertySuiteTest, GettersRefuseUnknownNamesWrongTypesAndBadIndices) {
  const auto& s = Suite();
  TypedSet set;
  const OfxPropertySetHandle h = set.Handle();
  // Values no property here holds: a getter that fails must leave the caller's variable as it was,
  // and these show whether it did.
  int i = -99;
  double d = -99;
  char* text = nullptr;
  void* p = &g_pointee[0];
  EXPECT_EQ(s.propGetInt(h, "testint", 0, &i), kOfxStatErrValue);  // names are case-sensitive
  EXPECT_EQ(s.propGetInt(h, kDoubleProp, 0, &i), kOfxStatErrValue);  // wrong type
  EXPECT_EQ(s.propGetInt(h, kIntProp, 2, &i), kOfxStatErrValue);     // bad index
  EXPECT_EQ(s.propGetInt(h, kIntProp, -1, &i), kOfxStatErrValue);
  // One check covers the four refused reads above, since any of them writing to `i` would have
  // replaced the -99.
  EXPECT_EQ(i, -99);
  EXPECT_EQ(s.propGetDouble(h, kIntProp, 0, &d), kOfxStatErrValue);
  EXPECT_EQ(s.propGetString(h, kPointerProp, 0, &text), kOfxStatErrValue);
  EXPECT_EQ(s.propGetPointer(h, kStringProp, 0, &p), kOfxStatErrValue);
  EXPECT_EQ(p, &g_pointee[0]);
  int count = -1;
  EXPECT_EQ(s.propGetDimension(h, "TestINT", &count), kOfxStatErrValue);
  EXPECT_EQ(count, -1);

  // Three doubles asked of... a two-value property stops at index 2 with the first two filled.
  int is[3] = {0, 0, 55};
  EXPECT_EQ(s.propGetIntN(h, kIntProp, 3, is), kOfxStatErrValue);
  EXPECT_EQ(is[0], 7);
  EXPECT_EQ(is[1], 8);
  // The slot at the failing index keeps its 55, so the caller can't take it for a value that was
  // read.
  EXPECT_EQ(is[2], 55);
  // Asking for no values is an error, not an empty success, just as it is for the setters.
  EXPECT_EQ(s.propGetIntN(h, kIntProp, 0, is), kOfxStatErrValue);
}

TEST_F(PropertySuiteTest, ASecondReadOfAStringHandsOutAFreshCopy) {
  const auto& s = Suite();
  TypedSet set;
  ASSERT_EQ(s.propSetString(set.Handle(), kStringProp, 0, "copy"), kOfxStatOK);
  char* first = nullptr;
  char* second = nullptr;
  ASSERT_EQ(s.propGetString(set.Handle(), kStringProp, 0, &first), kOfxStatOK);
  // Measured after the first read, so that only what the second read allocates can raise the
  // figure.
  const uint64_t before = PlumeHeap_BytesAllocated();
  ASSERT_EQ(s.propGetString(set.Handle(), kStringProp, 0, &second), kOfxStatOK);
  EXPECT_STREQ(second, "copy");
  // The set's record for index 0 now points at the latest copy, not at the first one.
  EXPECT_EQ(set.handed_out[0], second);
  EXPECT_GT(PlumeHeap_BytesAllocated(), before);  // a new allocation on the private heap
}

TEST_F(PropertySuiteTest, StringsCrossInTheAnsiCodePage) {
  const auto& s = Suite();
  TypedSet set;
  // Every byte above 0x7F that the system code page maps, through the set and back.
  std::string ansi;
  // The counter is an int because a char could not step past 0xFF to end the loop. The string gets
  // 96 bytes, 0xA0 to 0xFF, none of them zero, so it can be passed as a C string.
  for (int c = 0xA0; c <= 0xFF; ++c) ansi.push_back(static_cast<char>(c));
  wchar_t reference[128] = {};
  // Windows' own conversion serves as the reference. Given an explicit length it neither writes
  // nor counts a terminator, which is why the comparison below passes `length` along.
  const int length = MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, ansi.c_str(), static_cast<int>(ansi.size()), reference, 128);
  ASSERT_GT(length, 0);
  ASSERT_EQ(s.propSetString(set.Handle(), kStringProp, 0, ansi.c_str()), kOfxStatOK);
  EXPECT_EQ(std::wstring(set.strings[0]), std::wstring(reference, static_cast<size_t>(length)));
  // The letter is checked only under code page 1252, since other pages map the byte differently.
  // The string starts at 0xA0, so byte 0xC4 sits at index 0xC4 - 0xA0 = 0x24.
  if (GetACP() == 1252) {
    EXPECT_EQ(set.strings[0][0x24], L'\u00C4');
  }  // 0xC4 is A with diaeresis
  char* back = nullptr;
  ASSERT_EQ(s.propGetString(set.Handle(), kStringProp, 0, &back), kOfxStatOK);
  // The narrow copy must match byte for byte and in length, so a character lost or replaced on
  // either crossing fails here.
  EXPECT_EQ(std::string(back), ansi);
}

TEST_F(PropertySuiteTest, TraceLinesFollowTheCallsWhenTheSetHasALog) {
  const auto& s = Suite();
  TypedSet set;
  CPlumeLog log;
  // Calls are traced only while the set points at a log.
  set.log = &log;
  const int values[3] = {1, 2, 3};
  set.ints[0] = 0;
  EXPECT_EQ(s.propSetIntN(set.Handle(), kIntProp, 2, values), kOfxStatOK);
  int out = 0;
  EXPECT_EQ(s.propGetInt(set.Handle(), "NoSuch", 0, &out), kOfxStatErrValue);
  EXPECT_EQ(s.propReset(set.Handle(), kIntProp), kOfxStatOK);
  int count = 0;
  EXPECT_EQ(s.propGetDimension(set.Handle(), kDoubleProp, &count), kOfxStatOK);
  // The whole text is compared, so spacing and line order count. The range prints the count as its
  // upper end: two values at indices 0 and 1 appear as [0..2], followed by a line for each. The
  // refused read is logged too, with its status.
  EXPECT_EQ(log.Text(),
            L"    TestSet                     PropSetIntN     TestInt                  [0..2]\n"
            L"                        [0] <- 1\n"
            L"                        [1] <- 2\n"
            L"    TestSet                     PropGetInt     NoSuch                   [0] -> 0 kOfxStatErrValue\n"
            L"    TestSet                     PropReset -> kOfxStatOK\n"
            L"    TestSet                     PropGetDimension TestDouble -> 3 kOfxStatOK\n");
  // With the log detached, the same kind of call must add nothing to it. The log is also destroyed
  // before the set, being declared after it, so from here on the set holds no pointer to it.
  set.log = nullptr;
  log.Clear();
  EXPECT_EQ(s.propSetInt(set.Handle(), kIntProp, 0, 5), kOfxStatOK);
  EXPECT_TRUE(log.Text().empty());
}

// A valid handle to a set without properties gives kOfxStatErrValue for every name, not
// kOfxStatErrBadHandle, which is kept for the null handle.
TEST_F(PropertySuiteTest, TheBaseSetAnswersNothing) {
  const auto& s = Suite();
  CPlumePropertySetBase base;
  int i = 0;
  double d = 0;
  char* text = nullptr;
  void* p = nullptr;
  EXPECT_EQ(s.propSetInt(base.Handle(), kIntProp, 0, 1), kOfxStatErrValue);
  EXPECT_EQ(s.propGetInt(base.Handle(), kIntProp, 0, &i), kOfxStatErrValue);
  EXPECT_EQ(s.propGetDouble(base.Handle(), kDoubleProp, 0, &d), kOfxStatErrValue);
  EXPECT_EQ(s.propGetString(base.Handle(), kStringProp, 0, &text), kOfxStatErrValue);
  EXPECT_EQ(s.propGetPointer(base.Handle(), kPointerProp, 0, &p), kOfxStatErrValue);
  EXPECT_EQ(s.propReset(base.Handle(), kIntProp), kOfxStatErrValue);
  EXPECT_EQ(s.propGetDimension(base.Handle(), kIntProp, &i), kOfxStatErrValue);
  EXPECT_STREQ(base.Label(), "Unknown");
}

}  // namespace
