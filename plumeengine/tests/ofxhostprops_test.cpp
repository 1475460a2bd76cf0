// The host property set as plug-ins read it through the property suite.
#include <gtest/gtest.h>

#include <string>

#include "plumeengine/plumeofxhostprops.h"
#include "plumeengine/plumepluginmanager.h"

namespace {

// Reads the host description that a plug-in manager supplies, mostly from tables of property,
// index and expected result. The set takes its label and version from the manager, so SetUp names
// the host before making the set. Plug-ins may only read it: writes and resets are refused, and so
// is a getter of the wrong type.
class HostPropsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HRESULT hr = E_FAIL;
    manager_ = new CPlumePlugInManager(&hr);
    ASSERT_EQ(hr, S_OK);
    // The name becomes the label, while kOfxPropName stays the fixed kPlumeHostIdentifier. The
    // numbers 10 and 469 are read back as kOfxPropVersion at index 0 and 1.
    manager_->SetHostName(L"Tavro Test Host", 10, 469);
    set_ = new CPlumePropertySetHost(manager_);
  }
  void TearDown() override {
    // The set was built on the manager, so it is deleted first.
    delete set_;
    delete manager_;
  }
  const OfxPropertySuiteV1& s = *PlumeOfx_PropertySuite();
  CPlumePlugInManager* manager_ = nullptr;
  CPlumePropertySetHost* set_ = nullptr;
};

TEST_F(HostPropsTest, StringPropertiesAndTheirLists) {
  // The rows probe the ends of the lists: with six contexts, index 5 is the last one answered, and
  // 6 and -1 are refused. The last row differs from a real property only in the case of its first
  // letter and must be refused too.
  const struct {
    const char* name;
    int index;
    const char* value;  // null: refused
  } rows[] = {
      {kOfxPropType, 0, "OfxTypeImageEffectHost"},
      {kOfxPropType, 7, "OfxTypeImageEffectHost"},  // single values ignore the index
      {kOfxPropName, 0, kPlumeHostIdentifier},
      {kOfxPropLabel, 0, "Tavro Test Host"},
      {kOfxImageEffectPropSupportedComponents, 1, "OfxImageComponentRGBA"},
      {kOfxImageEffectPropSupportedComponents, 3, nullptr},
      {kOfxImageEffectPropSupportedContexts, 0, "OfxImageEffectContextGeneral"},
      {kOfxImageEffectPropSupportedContexts, 5, "OfxImageEffectContextPaint"},
      {kOfxImageEffectPropSupportedContexts, 6, nullptr},
      {kOfxImageEffectPropSupportedContexts, -1, nullptr},
      {kOfxImageEffectPropSupportedPixelDepths, 1, "OfxBitDepthFloat"},
      {kOfxImageEffectPropSupportedPixelDepths, 2, nullptr},
      {"ofxPropType", 0, nullptr},
  };
  for (const auto& row : rows) {
    // The rows share the checks below, so the trace tells which property and index failed.
    SCOPED_TRACE(std::string(row.name) + "[" + std::to_string(row.index) + "]");
    char* value = nullptr;
    const OfxStatus status = s.propGetString(set_->Handle(), row.name, row.index, &value);
    if (row.value == nullptr) {
      EXPECT_EQ(status, kOfxStatErrValue);
    } else {
      // This has to be an ASSERT, because after a failure value may still be null and must not be
      // compared as a text.
      ASSERT_EQ(status, kOfxStatOK);
      EXPECT_STREQ(value, row.value);
    }
  }
}

TEST_F(HostPropsTest, IntegerPropertiesAndVersions) {
  const struct {
    const char* name;
    int index;
    int value;
  } rows[] = {
      {kOfxImageEffectHostPropIsBackground, 0, 0},   {kOfxImageEffectPropTemporalClipAccess, 0, 1},
      {kOfxParamHostPropMaxParameters, 0, 1000},     {kOfxParamHostPropPageRowColumnCount, 1, 0},
      {kOfxParamHostPropSupportsStringAnimation, 0, 1}, {kOfxParamHostPropSupportsCustomAnimation, 0, 0},
      {kOfxPropVersion, 0, 10},                      {kOfxPropVersion, 1, 469},
      {kOfxPropAPIVersion, 0, 1},                    {kOfxPropAPIVersion, 1, 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // No row expects -1, so a getter that wrote nothing would be noticed.
    int value = -1;
    ASSERT_EQ(s.propGetInt(set_->Handle(), row.name, row.index, &value), kOfxStatOK);
    EXPECT_EQ(value, row.value);
  }
  // An index past the version pair is not refused as it is in the text lists: the call returns
  // kOfxStatOK and leaves the caller's value alone.
  int untouched = -5;
  EXPECT_EQ(s.propGetInt(set_->Handle(), kOfxPropAPIVersion, 5, &untouched), kOfxStatOK);
  EXPECT_EQ(untouched, -5);
  int version[2] = {};
  EXPECT_EQ(s.propGetIntN(set_->Handle(), kOfxPropVersion, 2, version), kOfxStatOK);
  EXPECT_EQ(version[1], 469);
}

TEST_F(HostPropsTest, DimensionsAndRefusals) {
  // The list sizes match the string table: three components, contexts up to index 5 and depths up
  // to index 1.
  const struct {
    const char* name;
    int dimension;
  } rows[] = {{kOfxPropType, 1}, {kOfxPropName, 1}, {kOfxPropLabel, 1}, {kOfxImageEffectPropSupportedComponents, 3},
              {kOfxImageEffectPropSupportedContexts, 6}, {kOfxImageEffectPropSupportedPixelDepths, 2},
              {kOfxPropVersion, 2}, {kOfxPropAPIVersion, 2}, {kOfxParamHostPropPageRowColumnCount, 2},
              {kOfxParamHostPropMaxParameters, 1}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    int count = 0;
    ASSERT_EQ(s.propGetDimension(set_->Handle(), row.name, &count), kOfxStatOK);
    EXPECT_EQ(count, row.dimension);
  }
  EXPECT_EQ(s.propSetInt(set_->Handle(), kOfxParamHostPropMaxParameters, 0, 5), kOfxStatErrValue);
  // The refused write must not have replaced the limit of 1000.
  int max = 0;
  s.propGetInt(set_->Handle(), kOfxParamHostPropMaxParameters, 0, &max);
  EXPECT_EQ(max, 1000);
  EXPECT_EQ(s.propSetString(set_->Handle(), kOfxPropLabel, 0, "x"), kOfxStatErrValue);
  EXPECT_EQ(s.propReset(set_->Handle(), kOfxPropLabel), kOfxStatErrValue);
  double d = 0;
  void* p = nullptr;
  // Values are not converted between types: the version exists only as integers and the type only
  // as a text.
  EXPECT_EQ(s.propGetDouble(set_->Handle(), kOfxPropVersion, 0, &d), kOfxStatErrValue);
  EXPECT_EQ(s.propGetPointer(set_->Handle(), kOfxPropType, 0, &p), kOfxStatErrValue);
}

}  // namespace
