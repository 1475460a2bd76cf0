// Clip and image property sets on clip records of a descriptor and an
// instance, through the property suite.
#include <gtest/gtest.h>

#include <cstdlib>

#include "plumeengine/plumeofxclipprops.h"
#include "plumeengine/tests/ofxtestsets.h"

namespace {

using ofxtest::PrivateHeapTest;

// Puts property sets over two clip records, one of a descriptor and one marked as an instance, and
// over an image record. The sets read the records at each call, so a test can change a clip, image
// or header member and see the new state through the same set. The instance flag decides the
// direction: the descriptor's clip takes descriptive writes and refuses state such as the frame
// rate, while the instance's clip refuses the label and answers its state.
class ClipPropsTest : public PrivateHeapTest {
 protected:
  void SetUp() override {
    // The base class must go first, because the clip name is duplicated on the heap it sets up.
    PrivateHeapTest::SetUp();
    descriptor_clip_.name = PlumeHeap_DuplicateString(L"Source");
    // Both clips share one text, so neither may free it alone.
    instance_clip_.name = descriptor_clip_.name;
    instance_clip_.instance = true;
    instance_clip_.frame_rate = 29.97;
    instance_clip_.frame_range[1] = 300.0;
    header_.biSize = sizeof(header_);
    header_.biWidth = 720;
    header_.biHeight = 576;
    header_.biBitCount = 32;
    image_.header = &header_;
    image_.width = 720;
    image_.height = 576;
    // 32 bits are 4 bytes per pixel, so a row takes 720 * 4 = 2880 bytes.
    image_.row_bytes = 720 * 4;
    descriptor_set_ = new CPlumePropertySetClip(&descriptor_clip_);
    instance_set_ = new CPlumePropertySetClip(&instance_clip_);
  }
  // The sets are deleted while the heap and the clip records still exist.
  void TearDown() override {
    delete descriptor_set_;
    delete instance_set_;
    PrivateHeapTest::TearDown();  // the clip texts go with the heap
  }
  const OfxPropertySuiteV1& s = *PlumeOfx_PropertySuite();
  PlumeClip descriptor_clip_;
  PlumeClip instance_clip_;
  BITMAPINFOHEADER header_ = {};
  PlumeClipImage image_;
  CPlumePropertySetClip* descriptor_set_ = nullptr;
  CPlumePropertySetClip* instance_set_ = nullptr;
};

TEST_F(ClipPropsTest, TheDescriptorsClipTakesTheDescription) {
  const OfxPropertySetHandle h = descriptor_set_->Handle();
  EXPECT_EQ(s.propSetString(h, kOfxPropLabel, 0, "Input"), kOfxStatOK);
  EXPECT_STREQ(descriptor_clip_.label, L"Input");
  // Both writes use index 0, yet the second does not replace the first: each adds its bit to
  // component_mask, and the dimension then counts 2.
  EXPECT_EQ(s.propSetString(h, kOfxImageEffectPropSupportedComponents, 0, kOfxImageComponentRGBA), kOfxStatOK);
  EXPECT_EQ(s.propSetString(h, kOfxImageEffectPropSupportedComponents, 0, kOfxImageComponentAlpha), kOfxStatOK);
  EXPECT_EQ(descriptor_clip_.component_mask, kPlumeComponentRGBA | kPlumeComponentAlpha);
  int count = 0;
  EXPECT_EQ(s.propGetDimension(h, kOfxImageEffectPropSupportedComponents, &count), kOfxStatOK);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(s.propSetString(h, kOfxImageClipPropFieldExtraction, 0, kOfxFieldDoubled), kOfxStatOK);
  EXPECT_EQ(descriptor_clip_.field_extraction, kPlumeExtractDoubled);
  // An unknown text is reported as an error here, unlike an unknown image field, which reads as
  // kOfxStatOK further down.
  EXPECT_EQ(s.propSetString(h, kOfxImageClipPropFieldExtraction, 0, "OfxFieldTriple"), kOfxStatErrValue);
  EXPECT_EQ(s.propSetInt(h, kOfxImageClipPropOptional, 0, 1), kOfxStatOK);
  // A 3 ends up as the single tiles bit, so flags holds exactly the two bits named below.
  EXPECT_EQ(s.propSetInt(h, kOfxImageEffectPropSupportsTiles, 0, 3), kOfxStatOK);
  EXPECT_EQ(descriptor_clip_.flags, kPlumeClipOptional | kPlumeClipSupportsTiles);
  double rate = 0;
  EXPECT_EQ(s.propGetDouble(h, kOfxImageEffectPropFrameRate, 0, &rate), kOfxStatErrValue);
  char* text = nullptr;
  EXPECT_EQ(s.propGetString(h, kOfxImageClipPropUnmappedPixelDepth, 0, &text), kOfxStatErrValue);
  EXPECT_STREQ(descriptor_set_->Label(), "ClipSource");
}

TEST_F(ClipPropsTest, TheInstancesClipRefusesSettersAndAnswersItsState) {
  const OfxPropertySetHandle h = instance_set_->Handle();
  EXPECT_EQ(s.propSetString(h, kOfxPropLabel, 0, "Other"), kOfxStatErrValue);
  // The refused write must leave the record as it was, with no label.
  EXPECT_EQ(instance_clip_.label, nullptr);
  char* text = nullptr;
  // Without an image the unmapped depth still succeeds and says none, while the plain pixel depth
  // is refused.
  ASSERT_EQ(s.propGetString(h, kOfxImageClipPropUnmappedPixelDepth, 0, &text), kOfxStatOK);
  EXPECT_STREQ(text, kOfxBitDepthNone);
  EXPECT_EQ(s.propGetString(h, kOfxImageEffectPropPixelDepth, 0, &text), kOfxStatErrValue);
  int connected = -1;
  ASSERT_EQ(s.propGetInt(h, kOfxImageClipPropConnected, 0, &connected), kOfxStatOK);
  EXPECT_EQ(connected, 0);
  double range[2] = {};
  ASSERT_EQ(s.propGetDoubleN(h, kOfxImageEffectPropFrameRange, 2, range), kOfxStatOK);
  EXPECT_EQ(range[1], 300.0);

  // Setting this pointer is all it takes to connect the clip; depth and pixel order now follow
  // from the image's 32-bit header.
  instance_clip_.connected = &image_;
  ASSERT_EQ(s.propGetString(h, kOfxImageEffectPropPixelDepth, 0, &text), kOfxStatOK);
  EXPECT_STREQ(text, kOfxBitDepthByte);
  ASSERT_EQ(s.propGetString(h, kOfxImageEffectPropPixelOrder, 0, &text), kOfxStatOK);
  EXPECT_STREQ(text, kOfxImagePixelOrderBGRA);
  double aspect = 0;
  ASSERT_EQ(s.propGetDouble(h, kOfxImagePropPixelAspectRatio, 0, &aspect), kOfxStatOK);
  EXPECT_EQ(aspect, 1.0);  // no video extension
  tQZVIDEOEXTENSION extension = {};
  // The aspect ratio comes from the extension when there is one and is 1.0 otherwise.
  extension.pixelAspect = 1.0925;
  image_.extension = &extension;
  ASSERT_EQ(s.propGetDouble(h, kOfxImagePropPixelAspectRatio, 0, &aspect), kOfxStatOK);
  EXPECT_EQ(aspect, 1.0925);
  // 128 bits per pixel are four channels of 32 bits, which reads as float. The header is shared by
  // pointer, so the change shows at once.
  header_.biBitCount = 128;
  ASSERT_EQ(s.propGetString(h, kOfxImageClipPropUnmappedPixelDepth, 0, &text), kOfxStatOK);
  EXPECT_STREQ(text, kOfxBitDepthFloat);
  int count = 0;
  ASSERT_EQ(s.propGetDimension(h, kOfxImageEffectPropPixelOrder, &count), kOfxStatOK);
  EXPECT_EQ(count, 1);
}

TEST_F(ClipPropsTest, AnImageSetAnswersItsBoundsAndIdentifier) {
  CPlumePropertySetImage first(&image_);
  CPlumePropertySetImage second(&image_);
  // Each new set takes the next number, even for the same image. Only the difference is compared,
  // because sets made earlier in the process may have moved the counter.
  EXPECT_EQ(strtoul(second.Identifier(), nullptr, 10), strtoul(first.Identifier(), nullptr, 10) + 1);
  int bounds[4] = {-1, -1, -1, -1};
  ASSERT_EQ(s.propGetIntN(first.Handle(), kOfxImagePropBounds, 4, bounds), kOfxStatOK);
  EXPECT_EQ(bounds[0], 0);
  EXPECT_EQ(bounds[2], 720);
  EXPECT_EQ(bounds[3], 576);
  int value = 0;
  // The four bounds have the indices 0 to 3, so 4 is refused.
  EXPECT_EQ(s.propGetInt(first.Handle(), kOfxImagePropBounds, 4, &value), kOfxStatErrValue);
  ASSERT_EQ(s.propGetInt(first.Handle(), kOfxImagePropRowBytes, 0, &value), kOfxStatOK);
  EXPECT_EQ(value, 2880);
  char* text = nullptr;
  image_.field = kPlumeImageFieldUpper;
  ASSERT_EQ(s.propGetString(first.Handle(), kOfxImagePropField, 0, &text), kOfxStatOK);
  EXPECT_STREQ(text, kOfxFieldUpper);
  // No field text belongs to 9. The read still returns kOfxStatOK and leaves the caller's pointer
  // alone, so the status does not prove that a text was delivered.
  image_.field = 9;
  // The cast only fits the literal to the suite's char** parameter; the characters are not
  // written.
  char* untouched = const_cast<char*>("kept");
  EXPECT_EQ(s.propGetString(first.Handle(), kOfxImagePropField, 0, &untouched), kOfxStatOK);
  EXPECT_STREQ(untouched, "kept");
  EXPECT_EQ(s.propSetInt(first.Handle(), kOfxImagePropRowBytes, 0, 1), kOfxStatErrValue);
}

}  // namespace
