// The effect property set of descriptors and instances, written and read
// through the property suite on plug-in objects made without a module.
#include <gtest/gtest.h>

#include "plumeengine/plumeofxeffectprops.h"
#include "plumeengine/plumeplugin.h"
#include "plumeengine/tests/ofxtestsets.h"

namespace {

using ofxtest::PrivateHeapTest;

// Makes a descriptor record without a module, gives it an effect property set and checks that
// suite writes change the record's members and that reads are answered from them. Contexts and
// uplift identifiers are appended by each accepted write, whatever its index, while switches are
// kept as capability bits. The last test derives instances from the descriptor; they refuse
// description, carry instance data and stay in the descriptor's list until they are deleted, so
// they must go before TearDown deletes the record.
class EffectPropsTest : public PrivateHeapTest {
 protected:
  void SetUp() override {
    PrivateHeapTest::SetUp();
    HRESULT hr = E_FAIL;
    // Without a loaded module the object is a bare descriptor; give it its set.
    record_ = new CPlumePlugIn(nullptr, 0, nullptr, nullptr, kPlumeContextFilter, nullptr, &hr);
    // A failure here skips the test body, but TearDown still runs.
    ASSERT_EQ(hr, S_OK);
    // The set is handed over to the record; TearDown deletes the record alone, and h_ must not be
    // used after that.
    record_->property_set = new CPlumePropertySetEffectDescriptor(record_);
    h_ = record_->property_set->Handle();
  }
  void TearDown() override {
    delete record_;
    PrivateHeapTest::TearDown();
  }
  const OfxPropertySuiteV1& s = *PlumeOfx_PropertySuite();
  CPlumePlugIn* record_ = nullptr;
  OfxPropertySetHandle h_ = nullptr;
};

TEST_F(EffectPropsTest, ContextsAppendWhateverTheIndexAndStopListingAtTen) {
  // Duplicates are kept: writing the same context three times at index 0 gives three entries.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(s.propSetString(h_, kOfxImageEffectPropSupportedContexts, 0, kOfxImageEffectContextTransition), kOfxStatOK);
  EXPECT_EQ(record_->context_count, 3);
  // Three entries plus eight more make eleven writes, one above the limit of ten, so the list
  // holds three transitions and seven filters.
  for (int i = 0; i < 8; ++i) s.propSetString(h_, kOfxImageEffectPropSupportedContexts, 0, kOfxImageEffectContextFilter);
  EXPECT_EQ(record_->context_count, 10);  // the eleventh is not listed...
  EXPECT_EQ(record_->supported_contexts, kPlumeSupportsTransition | kPlumeSupportsFilter);  // ...but its bit is set
  char* name = nullptr;
  // Index 9 is the last entry and a filter; index 10 is past the end and refused.
  EXPECT_EQ(s.propGetString(h_, kOfxImageEffectPropSupportedContexts, 9, &name), kOfxStatOK);
  EXPECT_STREQ(name, kOfxImageEffectContextFilter);
  EXPECT_EQ(s.propGetString(h_, kOfxImageEffectPropSupportedContexts, 10, &name), kOfxStatErrValue);
  // The comparison is case-sensitive, so the small f matches no context and no bit is added.
  s.propSetString(h_, kOfxImageEffectPropSupportedContexts, 0, "OfxImageEffectContextfilter");
  EXPECT_EQ(record_->supported_contexts, kPlumeSupportsTransition | kPlumeSupportsFilter);
}

TEST_F(EffectPropsTest, PixelDepthsSetTheirBitsAndNoneIsIgnored) {
  // The list mixes two real depths with none and an unknown text. The call as a whole still
  // succeeds, and only the two real depths set bits.
  const char* depths[] = {kOfxBitDepthNone, kOfxBitDepthByte, kOfxBitDepthFloatBGR, "OfxBitDepthHalf"};
  EXPECT_EQ(s.propSetStringN(h_, kOfxImageEffectPropSupportedPixelDepths, 4, depths), kOfxStatOK);
  EXPECT_EQ(record_->supported_pixel_depths, kPlumeDepthByte | kPlumeDepthFloatBGR);
  int count = 0;
  EXPECT_EQ(s.propGetDimension(h_, kOfxImageEffectPropSupportedPixelDepths, &count), kOfxStatOK);
  // The dimension is 3 although two depths are set in the mask, so it must not be taken for the
  // number of set bits.
  EXPECT_EQ(count, 3);
}

TEST_F(EffectPropsTest, UpliftIdentifiersCountOnlyWhenTheyParse) {
  EXPECT_EQ(s.propSetString(h_, kOfxImageEffectPropTavroUpliftGUID, 0, "{00000000-0000-0000-C000-000000000046}"), kOfxStatOK);
  // A text that does not parse also returns kOfxStatOK; only the dimension shows that it was not
  // kept.
  EXPECT_EQ(s.propSetString(h_, kOfxImageEffectPropTavroUpliftGUID, 0, "no guid"), kOfxStatOK);
  int count = 0;
  s.propGetDimension(h_, kOfxImageEffectPropTavroUpliftGUID, &count);
  EXPECT_EQ(count, 1);
  // The index is 0 again, but the identifier is appended behind the first and is read back at
  // index 1.
  EXPECT_EQ(s.propSetString(h_, kOfxImageEffectPropTavroUpliftGUID, 0, "{6BF52A52-394A-11D3-B153-00C04F79FAA6}"), kOfxStatOK);
  char* text = nullptr;
  EXPECT_EQ(s.propGetString(h_, kOfxImageEffectPropTavroUpliftGUID, 1, &text), kOfxStatOK);
  EXPECT_STREQ(text, "{6BF52A52-394A-11D3-B153-00C04F79FAA6}");
  EXPECT_EQ(s.propGetString(h_, kOfxImageEffectPropTavroUpliftGUID, 2, &text), kOfxStatErrValue);
  // This is the first identifier in binary form, which shows that the text was parsed into the
  // right bytes.
  const GUID unknown = {0, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  EXPECT_TRUE(record_->HasUpliftGuid(unknown));
}

TEST_F(EffectPropsTest, FlagsTakeTheLowestBitAndThreadSafetyTakesItsThreeTexts) {
  EXPECT_EQ(record_->capabilities, static_cast<uint32_t>(kPlumeCapDefaults));
  // Only the lowest bit counts: 2 is binary 10, so the tiles flag ends up clear although the value
  // is not zero.
  EXPECT_EQ(s.propSetInt(h_, kOfxImageEffectPropSupportsTiles, 0, 2), kOfxStatOK);
  EXPECT_EQ(record_->capabilities & kPlumeCapTiles, 0u);
  // 3 is binary 11, so the flag is set, and it reads back as 1 rather than 3.
  EXPECT_EQ(s.propSetInt(h_, kOfxImageEffectPluginPropSingleInstance, 0, 3), kOfxStatOK);
  int flag = 0;
  EXPECT_EQ(s.propGetInt(h_, kOfxImageEffectPluginPropSingleInstance, 0, &flag), kOfxStatOK);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(s.propSetString(h_, kOfxImageEffectPluginRenderThreadSafety, 0, kOfxImageEffectRenderInstanceSafe), kOfxStatOK);
  EXPECT_EQ(record_->render_thread_safety, kPlumeRenderInstanceSafe);
  // A refused text must not disturb the setting made before it.
  EXPECT_EQ(s.propSetString(h_, kOfxImageEffectPluginRenderThreadSafety, 0, "OfxImageEffectRenderSafe"), kOfxStatErrValue);
  EXPECT_EQ(record_->render_thread_safety, kPlumeRenderInstanceSafe);
}

TEST_F(EffectPropsTest, TextsAreStoredWideAndHandedOutAsAnsi) {
  EXPECT_EQ(s.propSetString(h_, kOfxPropLabel, 0, "Label"), kOfxStatOK);
  EXPECT_STREQ(record_->label, L"Label");
  char* text = nullptr;
  EXPECT_EQ(s.propGetString(h_, kOfxPropLabel, 0, &text), kOfxStatOK);
  EXPECT_STREQ(text, "Label");
  // The short label was never written and reads as an empty text, not as an error.
  EXPECT_EQ(s.propGetString(h_, kOfxPropShortLabel, 0, &text), kOfxStatOK);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(s.propGetString(h_, kOfxImageEffectPropContext, 0, &text), kOfxStatOK);
  EXPECT_STREQ(text, kOfxImageEffectContextFilter);
  // The compositor context has no text of its own here and is reported as the general one. The
  // getter looks at the member at each call, so the change takes effect at once.
  record_->context = kPlumeContextCompositor;
  EXPECT_EQ(s.propGetString(h_, kOfxImageEffectPropContext, 0, &text), kOfxStatOK);
  EXPECT_STREQ(text, kOfxImageEffectContextGeneral);
  double rate = 0;
  EXPECT_EQ(s.propGetDouble(h_, kOfxImageEffectPropFrameRate, 0, &rate), kOfxStatErrValue);  // descriptor
  EXPECT_STREQ(record_->property_set->Label(), "Effect");
}

TEST_F(EffectPropsTest, AnInstanceRefusesDescriptionButKeepsItsInstanceData) {
  HRESULT hr = S_OK;
  // The object comes back even though hr reports a failure, so a caller has to look at both and
  // still delete the object.
  CPlumePlugIn* instance = CPlumePlugIn::CreateInstance(record_, &hr, false);
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(hr, E_FAIL);  // no binding: nothing to create the plug-in's instance with
  const OfxPropertySetHandle ih = instance->property_set->Handle();
  EXPECT_STREQ(instance->property_set->Label(), "EffectInstance");
  EXPECT_EQ(s.propSetString(ih, kOfxPropLabel, 0, "Other"), kOfxStatErrValue);
  char* text = nullptr;
  // Only writing the label is refused on an instance; reading it still works.
  EXPECT_EQ(s.propGetString(ih, kOfxPropLabel, 0, &text), kOfxStatOK);
  int value = 0;
  EXPECT_EQ(s.propSetInt(ih, kOfxImageEffectPropSupportsTiles, 0, 1), kOfxStatErrValue);
  // Instance data is the one write accepted here, and the pointer comes back unchanged. The
  // descriptor refuses even to read it.
  EXPECT_EQ(s.propSetPointer(ih, kOfxPropInstanceData, 0, &value), kOfxStatOK);
  void* back = nullptr;
  EXPECT_EQ(s.propGetPointer(ih, kOfxPropInstanceData, 0, &back), kOfxStatOK);
  EXPECT_EQ(back, &value);
  EXPECT_EQ(s.propGetPointer(h_, kOfxPropInstanceData, 0, &back), kOfxStatErrValue);  // descriptor
  // The frame rate is a member of the property set, not of the plug-in object, and only an
  // instance's set answers it.
  instance->property_set->frame_rate = 25.0;
  double rate = 0;
  EXPECT_EQ(s.propGetDouble(ih, kOfxImageEffectPropFrameRate, 0, &rate), kOfxStatOK);
  EXPECT_EQ(rate, 25.0);
  int count = 0;
  EXPECT_EQ(s.propGetDimension(ih, kOfxImageEffectPropContext, &count), kOfxStatOK);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(s.propGetDimension(ih, kOfxPropIsInteractive, &count), kOfxStatOK);
  EXPECT_EQ(count, 1);
  // The project size is a pair, unlike the two single values before it.
  EXPECT_EQ(s.propGetDimension(ih, kOfxImageEffectPropProjectSize, &count), kOfxStatOK);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(s.propGetInt(ih, kOfxPropIsInteractive, 0, &value), kOfxStatOK);
  EXPECT_EQ(value, 0);
  // Creating the instance entered it in the descriptor's list, and deleting it takes it out again.
  ASSERT_EQ(record_->instances.size(), 1u);
  delete instance;
  EXPECT_TRUE(record_->instances.empty());
  // An instance cannot be the source of another instance.
  CPlumePlugIn* again = CPlumePlugIn::CreateInstance(record_, &hr, false);
  ASSERT_NE(again, nullptr);
  // The source here is itself an instance, so this time no object is returned at all.
  CPlumePlugIn* nested = CPlumePlugIn::CreateInstance(again, &hr, false);
  EXPECT_EQ(nested, nullptr);
  EXPECT_EQ(hr, E_FAIL);
  delete again;
}

}  // namespace
