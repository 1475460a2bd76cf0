// Parameter property sets of every kind through the property suite.
#include <gtest/gtest.h>

#include <memory>

#include "plumeengine/plumeofxparamprops.h"
#include "plumeengine/tests/ofxtestsets.h"

namespace {

using ofxtest::PrivateHeapTest;

// Creates parameter records of different kinds, wraps each in the property set made for its kind
// and compares suite calls with the record's members. Rows common to all kinds are checked in a
// loop; the other tests cover what depends on the kind or on the instance flag. The handling of
// bad input differs by property: some calls return an error, while others return kOfxStatOK and
// change nothing, so the tests look at the record as well as the status.
class ParamPropsTest : public PrivateHeapTest {
 protected:
  // The kind and name go into the record first, because the record is all that the factory gets.
  // The set keeps working on that record, so a test must declare the record before the set; the
  // set is then destroyed first, and both are gone before TearDown.
  std::unique_ptr<CPlumePropertySetParam> Make(PlumeParamRecord& record, int32_t kind, const wchar_t* name = L"p") {
    record.kind = kind;
    record.name = PlumeHeap_DuplicateString(name);
    return std::unique_ptr<CPlumePropertySetParam>(PlumePropertySetParam_Create(&record));
  }
  const OfxPropertySuiteV1& s = *PlumeOfx_PropertySuite();
};

TEST_F(ParamPropsTest, CommonRowsOfEveryKind) {
  // The loop relies on the kinds being numbered without gaps from page to custom.
  for (int32_t kind = kPlumeParamPage; kind <= kPlumeParamCustom; ++kind) {
    SCOPED_TRACE(kind);
    // A new record for each kind keeps flags and texts from carrying over.
    PlumeParamRecord record;
    auto set = Make(record, kind, L"amount");
    const OfxPropertySetHandle h = set->Handle();
    char* text = nullptr;
    ASSERT_EQ(s.propGetString(h, kOfxPropType, 0, &text), kOfxStatOK);
    EXPECT_STREQ(text, kOfxTypeParameter);
    ASSERT_EQ(s.propGetString(h, kOfxParamPropType, 0, &text), kOfxStatOK);
    // Only the 12 characters of the common prefix are compared, because the rest of the text
    // depends on the kind.
    EXPECT_EQ(strncmp(text, "OfxParamType", 12), 0);
    ASSERT_EQ(s.propGetString(h, kOfxPropName, 0, &text), kOfxStatOK);
    EXPECT_STREQ(text, "amount");
    ASSERT_EQ(s.propGetString(h, kOfxPropShortLabel, 0, &text), kOfxStatOK);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(s.propSetString(h, kOfxParamPropHint, 0, "How much"), kOfxStatOK);
    EXPECT_STREQ(record.hint, L"How much");
    EXPECT_EQ(s.propSetInt(h, kOfxParamPropSecret, 0, 7), kOfxStatOK);
    EXPECT_TRUE(record.flags & kPlumeParamSecret);
    int data = 0;
    void* back = nullptr;
    EXPECT_EQ(s.propSetPointer(h, kOfxParamPropDataPtr, 0, &data), kOfxStatOK);
    EXPECT_EQ(s.propGetPointer(h, kOfxParamPropDataPtr, 0, &back), kOfxStatOK);
    EXPECT_EQ(back, &data);
    // The bit is cleared first, so that the check below can only see what the refused write did.
    record.flags &= ~kPlumeParamValueChanged;
    // A name no kind knows is refused but still marks the parameter changed.
    EXPECT_EQ(s.propSetInt(h, "OfxParamPropNoSuch", 0, 1), kOfxStatErrValue);
    EXPECT_TRUE(record.flags & kPlumeParamValueChanged);
    EXPECT_STREQ(set->Label(), "Parameter amount");
  }
}

TEST_F(ParamPropsTest, ValueRowsAndInstanceRefusals) {
  PlumeParamRecord button;
  auto push = Make(button, kPlumeParamPushButton);
  int value = -1;
  // A push button has no value to animate, so even reading the property is refused.
  EXPECT_EQ(s.propGetInt(push->Handle(), kOfxParamPropAnimates, 0, &value), kOfxStatErrValue);

  PlumeParamRecord integer;
  // The record is marked as an instance before its set is made.
  integer.instance = true;
  auto set = Make(integer, kPlumeParamInteger);
  EXPECT_EQ(s.propSetInt(set->Handle(), kOfxParamPropAnimates, 0, 0), kOfxStatErrValue);
  // The refused write of 0 must leave the animates flag set.
  EXPECT_TRUE(integer.flags & kPlumeParamAnimates);
  // An instance does not refuse everything: evaluate-on-change and the maximum can still be
  // written.
  EXPECT_EQ(s.propSetInt(set->Handle(), kOfxParamPropEvaluateOnChange, 0, 1), kOfxStatOK);
  EXPECT_TRUE(integer.flags & kPlumeParamEvaluateOnChange);
  int count = 0;
  EXPECT_EQ(s.propGetDimension(set->Handle(), kOfxParamPropAnimates, &count), kOfxStatOK);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(s.propSetInt(set->Handle(), kOfxParamPropMax, 0, 99), kOfxStatOK);
  EXPECT_EQ(integer.int_max[0], 99);
  double d = 0;
  // The maximum of an integer parameter is not available as a double.
  EXPECT_EQ(s.propGetDouble(set->Handle(), kOfxParamPropMax, 0, &d), kOfxStatErrValue);  // no double rows
}

TEST_F(ParamPropsTest, NumericKindsByDimension) {
  PlumeParamRecord d3;
  auto set = Make(d3, kPlumeParamDouble3D);
  const double values[3] = {1.0, 2.0, 3.0};
  EXPECT_EQ(s.propSetDoubleN(set->Handle(), kOfxParamPropDisplayMax, 3, values), kOfxStatOK);
  EXPECT_EQ(d3.double_display_max[2], 3.0);
  // Three dimensions have the indices 0 to 2, so 3 is refused here, whereas the colour below
  // ignores an index that is too high.
  EXPECT_EQ(s.propSetDouble(set->Handle(), kOfxParamPropMin, 3, 1.0), kOfxStatErrValue);
  EXPECT_EQ(s.propSetString(set->Handle(), kOfxParamPropDimensionLabel, 2, "z"), kOfxStatOK);
  EXPECT_STREQ(d3.dimension_labels[2], L"z");
  // The text itself is valid, as the one-dimensional parameter below shows; the three-dimensional
  // kind does not have this property.
  EXPECT_EQ(s.propSetString(set->Handle(), kOfxParamPropDoubleType, 0, "OfxParamDoubleTypePlain"), kOfxStatErrValue);

  PlumeParamRecord d1;
  auto one = Make(d1, kPlumeParamDouble);
  EXPECT_EQ(s.propSetString(one->Handle(), kOfxParamPropDoubleType, 0, "OfxParamDoubleTypeAngle"), kOfxStatOK);
  EXPECT_EQ(s.propSetString(one->Handle(), kOfxParamPropDoubleType, 0, "OfxParamDoubleTypePlain"), kOfxStatOK);
  EXPECT_EQ(s.propSetString(one->Handle(), kOfxParamPropDoubleType, 0, "OfxParamDoubleTypeNone"), kOfxStatOK);
  // Each accepted text replaces the one before, so only the last write counts.
  EXPECT_EQ(d1.double_type, 3u);
  EXPECT_EQ(s.propSetInt(one->Handle(), kOfxParamPropDigits, 0, 3), kOfxStatOK);
  EXPECT_EQ(d1.digits, 3);

  PlumeParamRecord rgba;
  auto colour = Make(rgba, kPlumeParamRGBA);
  EXPECT_EQ(s.propSetDouble(colour->Handle(), kOfxParamPropDefault, 3, 0.5), kOfxStatOK);
  EXPECT_EQ(rgba.double_default[3], 0.5);
  // Four channels end at index 3. Writing index 4 reports success but stores nothing, and reading
  // it reports success but leaves out at -1.
  EXPECT_EQ(s.propSetDouble(colour->Handle(), kOfxParamPropDefault, 4, 9.0), kOfxStatOK);  // ignored
  double out = -1;
  EXPECT_EQ(s.propGetDouble(colour->Handle(), kOfxParamPropDefault, 4, &out), kOfxStatOK);
  EXPECT_EQ(out, -1);
  int count = 0;
  EXPECT_EQ(s.propGetDimension(colour->Handle(), kOfxParamPropDefault, &count), kOfxStatOK);
  EXPECT_EQ(count, 4);
}

TEST_F(ParamPropsTest, ChoiceOptions) {
  PlumeParamRecord choice;
  auto set = Make(choice, kPlumeParamChoice);
  const OfxPropertySetHandle h = set->Handle();
  // Cleared so that the next two checks show which write marks the parameter as changed.
  choice.flags &= ~kPlumeParamValueChanged;
  // A negative index is turned down before the change mark is set, unlike an unknown property
  // name, which leaves the mark behind.
  EXPECT_EQ(s.propSetString(h, kOfxParamPropChoiceOption, -1, "bad"), kOfxStatErrBadIndex);
  EXPECT_FALSE(choice.flags & kPlumeParamValueChanged);
  // An index past the end appends without leaving a gap, so this option lands at index 0 and the
  // dimension is 1.
  EXPECT_EQ(s.propSetString(h, kOfxParamPropChoiceOption, 5, "first"), kOfxStatOK);
  EXPECT_TRUE(choice.flags & kPlumeParamValueChanged);
  int count = 0;
  EXPECT_EQ(s.propGetDimension(h, kOfxParamPropChoiceOption, &count), kOfxStatOK);
  EXPECT_EQ(count, 1);
  char* text = nullptr;
  // Reading is strict where writing is not: index 5 was good for the write but is a bad index
  // here.
  EXPECT_EQ(s.propGetString(h, kOfxParamPropChoiceOption, 5, &text), kOfxStatErrBadIndex);
  ASSERT_EQ(s.propGetString(h, kOfxParamPropChoiceOption, 0, &text), kOfxStatOK);
  EXPECT_STREQ(text, "first");
  // An index that exists replaces its option instead of adding one.
  EXPECT_EQ(s.propSetString(h, kOfxParamPropChoiceOption, 0, "renamed"), kOfxStatOK);
  ASSERT_EQ(s.propGetString(h, kOfxParamPropChoiceOption, 0, &text), kOfxStatOK);
  EXPECT_STREQ(text, "renamed");
  EXPECT_EQ(s.propGetDimension(h, kOfxParamPropDefault, &count), kOfxStatOK);
  EXPECT_EQ(count, 1);
  // Resetting removes all options; the default value of the same parameter cannot be reset.
  EXPECT_EQ(s.propReset(h, kOfxParamPropChoiceOption), kOfxStatOK);
  EXPECT_TRUE(choice.options.empty());
  EXPECT_EQ(s.propReset(h, kOfxParamPropDefault), kOfxStatErrValue);
}

TEST_F(ParamPropsTest, StringModesAndPageChildren) {
  PlumeParamRecord text_param;
  auto set = Make(text_param, kPlumeParamString);
  EXPECT_EQ(s.propSetString(set->Handle(), kOfxParamPropStringMode, 0, "OfxParamStringIsFilePath"), kOfxStatOK);
  EXPECT_EQ(text_param.string_mode, kPlumeStringFilePath);
  // An unknown mode is accepted without an error but ignored, so the file path mode stays.
  EXPECT_EQ(s.propSetString(set->Handle(), kOfxParamPropStringMode, 0, "OfxParamStringIsPoem"), kOfxStatOK);
  EXPECT_EQ(text_param.string_mode, kPlumeStringFilePath);
  EXPECT_EQ(s.propSetString(set->Handle(), kOfxParamPropDefault, 0, "hello"), kOfxStatOK);
  char* text = nullptr;
  ASSERT_EQ(s.propGetString(set->Handle(), kOfxParamPropDefault, 0, &text), kOfxStatOK);
  EXPECT_STREQ(text, "hello");

  PlumeParamRecord child;
  // The child needs no property set of its own; the lookup below uses just its name.
  child.name = PlumeHeap_DuplicateString(L"mix");
  std::vector<PlumePageChild> children;
  PlumeParamRecord page;
  // The page does not own its children: it gets a list to fill and a function that turns a name
  // into a record. All of this must be in place before the first child is written.
  page.children = &children;
  page.find_context = &child;
  // A lambda without captures converts to a plain function pointer, so the record to search has to
  // come in through find_context.
  page.find = [](void* context, const wchar_t* name) -> PlumeParamRecord* {
    auto* only = static_cast<PlumeParamRecord*>(context);
    return wcscmp(only->name, name) == 0 ? only : nullptr;
  };
  auto pages = Make(page, kPlumeParamPage);
  EXPECT_EQ(s.propSetString(pages->Handle(), kOfxParamPropPageChild, 0, "mix"), kOfxStatOK);
  // A name that the lookup does not find still returns kOfxStatOK but adds nothing, so the list
  // keeps one entry.
  EXPECT_EQ(s.propSetString(pages->Handle(), kOfxParamPropPageChild, 1, "nothing"), kOfxStatOK);
  ASSERT_EQ(children.size(), 1u);
  EXPECT_EQ(children[0].child, &child);
  int count = -1;
  EXPECT_EQ(s.propGetDimension(pages->Handle(), kOfxParamPropPageChild, &count), kOfxStatOK);
  // The suite reports 0 children although one is stored, so the page's content has to be taken
  // from the record's list.
  EXPECT_EQ(count, 0);
}

}  // namespace
