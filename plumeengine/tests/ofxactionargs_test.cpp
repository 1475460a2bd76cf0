// The argument sets of actions, read and written as plug-ins do through the
// property suite.
#include <gtest/gtest.h>

#include "plumeengine/plumeofxactionargs.h"
#include "plumeengine/plumeplugin.h"
#include "plumeengine/tests/ofxtestsets.h"

namespace {

using ofxtest::PrivateHeapTest;

// Builds the argument sets directly, with no module or action call behind them, and goes through
// each set's Handle() with the suite functions in s. The tests check both directions: values from
// constructors and public members come back as OFX properties, and suite writes land in members
// such as time and clip_name or in a plug-in record. Refusals are part of the contract, so in-only
// properties and names a set does not have must answer kOfxStatErrValue.
class ActionArgsTest : public PrivateHeapTest {
 protected:
  // Bound while the fixture is being constructed, which happens before SetUp, so the suite pointer
  // must already be valid then.
  const OfxPropertySuiteV1& s = *PlumeOfx_PropertySuite();
};

TEST_F(ActionArgsTest, AFreshInstanceChangedSetReadsItsDefaults) {
  CPlumePropertySetInstanceChangedInArg set;
  char* text = nullptr;
  ASSERT_EQ(s.propGetString(set.Handle(), kOfxPropType, 0, &text), kOfxStatOK);
  EXPECT_STREQ(text, kOfxTypeParameter);
  ASSERT_EQ(s.propGetString(set.Handle(), kOfxPropChangeReason, 0, &text), kOfxStatOK);
  EXPECT_STREQ(text, kOfxChangeUserEdited);
  ASSERT_EQ(s.propGetString(set.Handle(), kOfxPropName, 0, &text), kOfxStatOK);
  // A name that was never set reads as an empty text with kOfxStatOK, not as an error.
  EXPECT_STREQ(text, "");
  double values[2] = {};
  ASSERT_EQ(s.propGetDoubleN(set.Handle(), kOfxImageEffectPropRenderScale, 2, values), kOfxStatOK);
  EXPECT_EQ(values[0], 1.0);
  EXPECT_EQ(values[1], 1.0);
  ASSERT_EQ(s.propGetDouble(set.Handle(), kOfxPropTime, 0, &values[0]), kOfxStatOK);
  EXPECT_EQ(values[0], 0.0);
  // The set answers from its current members, so these changes after the first reads must show in
  // the next ones.
  set.SetName(L"mix");
  set.type = kPlumeChangedClip;
  // No reason text belongs to 3, so the read below fails instead of falling back to the default.
  set.reason = 3;
  ASSERT_EQ(s.propGetString(set.Handle(), kOfxPropName, 0, &text), kOfxStatOK);
  EXPECT_STREQ(text, "mix");
  ASSERT_EQ(s.propGetString(set.Handle(), kOfxPropType, 0, &text), kOfxStatOK);
  EXPECT_STREQ(text, kOfxTypeClip);
  EXPECT_EQ(s.propGetString(set.Handle(), kOfxPropChangeReason, 0, &text), kOfxStatErrValue);
  EXPECT_EQ(s.propSetDouble(set.Handle(), kOfxPropTime, 0, 2.0), kOfxStatErrValue);  // in-only
}

TEST_F(ActionArgsTest, ClipPreferencesGoIntoTheRecordsCapabilityBits) {
  HRESULT hr = S_OK;
  CPlumePlugIn record(nullptr, 0, nullptr, nullptr, kPlumeContextFilter, nullptr, &hr);
  // The set works on the record it is given: the flags written through the suite are checked in
  // record.capabilities.
  CPlumePropertySetClipPreferencesOutArg set(&record);
  // The flag is kept as one bit, so the 5 itself is lost and the read below gives 1.
  EXPECT_EQ(s.propSetInt(set.Handle(), kOfxImageEffectFrameVarying, 0, 5), kOfxStatOK);
  EXPECT_TRUE(record.capabilities & kPlumeCapFrameVarying);
  int value = 0;
  EXPECT_EQ(s.propGetInt(set.Handle(), kOfxImageEffectFrameVarying, 0, &value), kOfxStatOK);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(s.propSetInt(set.Handle(), kOfxImageClipPropContinuousSamples, 0, 1), kOfxStatOK);
  EXPECT_TRUE(record.capabilities & kPlumeCapContinuousSamples);
  // The value is a valid component text; it is the property that this set does not take.
  EXPECT_EQ(s.propSetString(set.Handle(), "OfxImageClipPropComponents", 0, kOfxImageComponentRGBA), kOfxStatErrValue);
  EXPECT_EQ(s.propGetDimension(set.Handle(), kOfxPropType, &value), kOfxStatOK);
  EXPECT_EQ(value, 1);
}

TEST_F(ActionArgsTest, RenderAndIsIdentitySets) {
  CPlumePropertySetRenderInArg render(12.0, 0, 0, 720, 480, kPlumeFieldLower);
  int window[4] = {};
  // With an origin of 0, 0 this window cannot show whether its last two values are a size or the
  // far edges; the identity set below can.
  ASSERT_EQ(s.propGetIntN(render.Handle(), kOfxImageEffectPropRenderWindow, 4, window), kOfxStatOK);
  EXPECT_EQ(window[2], 720);
  EXPECT_EQ(window[3], 480);
  char* text = nullptr;
  ASSERT_EQ(s.propGetString(render.Handle(), kOfxImageEffectPropFieldToRender, 0, &text), kOfxStatOK);
  EXPECT_STREQ(text, kOfxFieldLower);
  EXPECT_EQ(s.propSetDouble(render.Handle(), kOfxPropTime, 0, 3.0), kOfxStatErrValue);  // render: in-only
  // The render set has no name property, while the identity set takes one.
  EXPECT_EQ(s.propGetString(render.Handle(), kOfxPropName, 0, &text), kOfxStatErrValue);
  int views = 0;
  ASSERT_EQ(s.propGetInt(render.Handle(), kOfxImageEffectPropViewsToRender, 0, &views), kOfxStatOK);
  EXPECT_EQ(views, 1);

  // The constructor takes an origin and a size, but the property holds edges: window[3] is 20 + 50
  // = 70.
  CPlumePropertySetIsIdentityInOutArg identity(4.0, 10, 20, 100, 50, kPlumeFieldNone);
  ASSERT_EQ(s.propGetIntN(identity.Handle(), kOfxImageEffectPropRenderWindow, 4, window), kOfxStatOK);
  EXPECT_EQ(window[0], 10);
  EXPECT_EQ(window[3], 70);
  // This set is also the plug-in's answer: the narrow text is stored wide in clip_name, and the
  // time write refused by the render set is accepted here.
  EXPECT_EQ(s.propSetString(identity.Handle(), kOfxPropName, 0, "Source"), kOfxStatOK);
  EXPECT_STREQ(identity.clip_name, L"Source");
  EXPECT_EQ(s.propSetDouble(identity.Handle(), kOfxPropTime, 0, 3.0), kOfxStatOK);
  EXPECT_EQ(identity.time, 3.0);
  EXPECT_STREQ(identity.Label(), "IsIdentityInOutArgs");
}

TEST_F(ActionArgsTest, SequenceUpliftAndWindowSets) {
  CPlumePropertySetBeginEndSequenceRenderInArg sequence;
  double range[2] = {};
  double step = 0;
  int interactive = 0;
  ASSERT_EQ(s.propGetDoubleN(sequence.Handle(), kOfxImageEffectPropFrameRange, 2, range), kOfxStatOK);
  EXPECT_EQ(range[1], 1000.0);
  ASSERT_EQ(s.propGetDouble(sequence.Handle(), kOfxImageEffectPropFrameStep, 0, &step), kOfxStatOK);
  EXPECT_EQ(step, 1.0);
  ASSERT_EQ(s.propGetInt(sequence.Handle(), kOfxPropIsInteractive, 0, &interactive), kOfxStatOK);
  EXPECT_EQ(interactive, 1);

  // In the text form the first two bytes of the last array make the group B153 and the other six
  // make 00C04F79FAA6.
  const GUID older = {0x6BF52A52, 0x394A, 0x11D3, {0xB1, 0x53, 0x00, 0xC0, 0x4F, 0x79, 0xFA, 0xA6}};
  const char state[] = "state";
  // The key pointer is null although the count says 3. The pointer decides: the dimension is 0 and
  // even index 0 is refused.
  CPlumePropertySetUpliftInArg empty(older, nullptr, 3, state, 5);
  char* text = nullptr;
  ASSERT_EQ(s.propGetString(empty.Handle(), kOfxImageEffectPropTavroUpliftGUID, 0, &text), kOfxStatOK);
  EXPECT_STREQ(text, "{6BF52A52-394A-11D3-B153-00C04F79FAA6}");
  // Starting at -1 proves that the 0 was written by the call.
  int count = -1;
  ASSERT_EQ(s.propGetDimension(empty.Handle(), kOfxPropTavroUpliftKeyframeTime, &count), kOfxStatOK);
  EXPECT_EQ(count, 0);
  double time = 0;
  EXPECT_EQ(s.propGetDouble(empty.Handle(), kOfxPropTavroUpliftKeyframeTime, 0, &time), kOfxStatErrValue);
  // The second key points into the middle of state and covers the three bytes "ate".
  const PlumeUpliftKeyframe keys[2] = {{state, 2, 0.5}, {state + 2, 3, 1.5}};
  CPlumePropertySetUpliftInArg keyed(older, keys, 2, state, 5);
  ASSERT_EQ(s.propGetDouble(keyed.Handle(), kOfxPropTavroUpliftKeyframeTime, 1, &time), kOfxStatOK);
  EXPECT_EQ(time, 1.5);
  int length = 0;
  ASSERT_EQ(s.propGetInt(keyed.Handle(), kOfxPropTavroUpliftKeyframeDataLength, 1, &length), kOfxStatOK);
  EXPECT_EQ(length, 3);
  // Two keys give the indices 0 and 1, so 2 is the first one refused.
  EXPECT_EQ(s.propGetInt(keyed.Handle(), kOfxPropTavroUpliftKeyframeDataLength, 2, &length), kOfxStatErrValue);

  // Here edges go in and a size comes out: 110 - 10 = 100 wide and 70 - 20 = 50 high, the reverse
  // of the identity window.
  CPlumePropertySetHWndInteractMoveInArg move(RECT{10, 20, 110, 70});
  int location[4] = {};
  ASSERT_EQ(s.propGetIntN(move.Handle(), kOfxHWndInteractPropLocation, 4, location), kOfxStatOK);
  EXPECT_EQ(location[0], 10);
  EXPECT_EQ(location[1], 20);
  EXPECT_EQ(location[2], 100);
  EXPECT_EQ(location[3], 50);

  // The handle is only compared, so any number will do and no window is needed.
  CPlumePropertySetHWndInteractCreateInOutArg create(reinterpret_cast<HWND>(0x1234));
  const int sizes[2] = {320, 200};
  ASSERT_EQ(s.propSetIntN(create.Handle(), kOfxHWndInteractPropPrefferedSize, 2, sizes), kOfxStatOK);
  EXPECT_EQ(create.preferred_size[1], 200);
  void* parent = nullptr;
  ASSERT_EQ(s.propGetPointer(create.Handle(), kOfxHWndInteractPropParent, 0, &parent), kOfxStatOK);
  EXPECT_EQ(parent, reinterpret_cast<void*>(0x1234));

  int effect = 0;
  // The addresses of effect and length serve as opaque pointers. Instance data can be written, but
  // the effect instance is fixed by the constructor.
  CPlumePropertySetHWndInteract window(&effect);
  EXPECT_EQ(s.propSetPointer(window.Handle(), kOfxPropInstanceData, 0, &length), kOfxStatOK);
  void* back = nullptr;
  ASSERT_EQ(s.propGetPointer(window.Handle(), kOfxPropEffectInstance, 0, &back), kOfxStatOK);
  EXPECT_EQ(back, &effect);
  EXPECT_EQ(s.propSetPointer(window.Handle(), kOfxPropEffectInstance, 0, &length), kOfxStatErrValue);
}

}  // namespace
