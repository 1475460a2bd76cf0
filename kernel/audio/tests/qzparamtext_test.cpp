// The texts of plug-in parameters are in the plug-in's own units: a DirectX
// gain of 0 to 2 at its middle reads "1.000 x", not the kept 0.5.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "kernel/audio/qzaudiofx.h"
#include "kernel/audio/qzdmoscan.h"
#include "kernel/audio/qzparamtext.h"
#include "kernel/audio/tests/testgaindmo.h"

namespace {

// One row of the table: a shown range written as bottom, top, whole-number flag and unit, the kept
// value, and the exact text expected. The name becomes the test's own name, so it has to be unique
// and hold only letters, digits or underscores.
struct ShownCase {
  const char* name;
  QZPARAMSHOWN shown;
  float value;
  const wchar_t* text;
};

class ParamShownTexts : public ::testing::TestWithParam<ShownCase> {};

TEST_P(ParamShownTexts, AreInTheParameterOwnRangeAndUnit) {
  const ShownCase& c = GetParam();
  // Starts as "?" so that a call that succeeds without writing anything still fails the
  // comparison.
  wchar_t text[64] = L"?";
  ASSERT_EQ(QzParamShown_Format(c.shown, c.value, text, 64), S_OK);
  EXPECT_STREQ(text, c.text);
}

// The kept value runs from 0 to 1 across the range: 0.25 of 0 to 2 is 0.5, and 0 of -60 to 12 is
// -60. With the whole-number flag, 0.26 of 0 to 10 is 2.6 and reads as 3. Values outside 0 to 1
// stop at the nearer end, and a NaN, which compares false with everything, has to land on the
// bottom.
INSTANTIATE_TEST_SUITE_P(
    Table, ParamShownTexts,
    ::testing::Values(ShownCase{"GainMiddle", {0.0f, 2.0f, 0, L"x"}, 0.5f, L"1.000 x"},
                      ShownCase{"GainQuarter", {0.0f, 2.0f, 0, L"x"}, 0.25f, L"0.500 x"},
                      ShownCase{"GainTop", {0.0f, 2.0f, 0, L"x"}, 1.0f, L"2.000 x"},
                      ShownCase{"NegativeRange", {-60.0f, 12.0f, 0, L"dB"}, 0.0f, L"-60.000 dB"},
                      ShownCase{"NoUnit", {0.0f, 1.0f, 0, L""}, 0.5f, L"0.500"},
                      ShownCase{"WholeRounds", {0.0f, 10.0f, 1, L"taps"}, 0.26f, L"3 taps"},
                      ShownCase{"BelowClamps", {0.0f, 2.0f, 0, L"x"}, -1.0f, L"0.000 x"},
                      ShownCase{"AboveClamps", {0.0f, 2.0f, 0, L"x"}, 7.0f, L"2.000 x"},
                      ShownCase{"NotANumberIsTheBottom", {1.0f, 3.0f, 0, L""}, std::nanf(""), L"1.000"}),
    [](const ::testing::TestParamInfo<ShownCase>& info) { return std::string(info.param.name); });

TEST(ParamShownTexts, CutToTheBufferAndRefuseNoBuffer) {
  const QZPARAMSHOWN gain{0.0f, 2.0f, 0, L"x"};
  wchar_t text[4] = L"???";
  // Four characters leave room for three and the terminator, so "1.000 x" is cut to "1.0" and the
  // call still succeeds.
  ASSERT_EQ(QzParamShown_Format(gain, 0.5f, text, 4), S_OK);
  EXPECT_STREQ(text, L"1.0");
  EXPECT_EQ(QzParamShown_Format(gain, 0.5f, nullptr, 4), E_POINTER);
  EXPECT_EQ(QzParamShown_Format(gain, 0.5f, text, 1), E_INVALIDARG);
}

const CLSID kDescribedClass = {0x3c9a1f20, 0x6e4b, 0x4d8a, {0xb2, 0x51, 0x0f, 0x7e, 0x93, 0x4a, 0x6c, 0x18}};
const CLSID kPlainClass = {0x3c9a1f21, 0x6e4b, 0x4d8a, {0xb2, 0x51, 0x0f, 0x7e, 0x93, 0x4a, 0x6c, 0x18}};

// Makes no processor at all: the instance's text has to come out right from the registered class
// alone.
HRESULT MakeNothing(const CLSID&, CQzAudioProcessor** out) {
  *out = nullptr;
  return E_NOTIMPL;
}

// Puts one instance of the class in a graph of its own and formats its parameter there. The result
// keeps the first code that was not a success; the text is empty unless every step worked.
std::wstring TextOf(const CLSID& id, DWORD index, float value, HRESULT* result) {
  CQzAudioGraph* graph = nullptr;
  std::wstring out;
  *result = QzAudio_CreateGraphObject(&graph);
  if (FAILED(*result)) return out;
  *result = graph->AddByClassId(id, nullptr, -1);
  IQzAudioFilter* filter = nullptr;
  CQzAudioFilterEnum* walk = nullptr;
  if (SUCCEEDED(*result)) *result = graph->EnumFilters(&walk);
  if (SUCCEEDED(*result)) *result = walk->Next(1, &filter, nullptr);
  wchar_t text[64] = L"";
  // Compared with S_OK, not SUCCEEDED, because an enumerator with nothing left answers S_FALSE,
  // which counts as success but hands out no filter.
  if (*result == S_OK && filter) *result = QzPlugIn_FormatParamValue(filter, index, value, text, 64);
  out = text;
  if (filter) filter->Release();
  if (walk) walk->Release();
  graph->Release();
  return out;
}

// An instance's text comes from its class: the DirectX object's range and
// unit as the scan described it, the plain value for a class of ours.
TEST(PlugInParamText, AnInstanceTextIsInItsClassUnits) {
  auto* object = new testgain::Object();
  QZDMOCLASSINFO info{};
  ASSERT_EQ(QzDmo_DescribeObject(object, &info), S_OK);
  // The description is used after the object is gone, so nothing in it may point into the object.
  object->Release();
  EXPECT_STREQ(info.params[0].unit, L"x");
  ASSERT_EQ(QzPlugIn_RegisterProcessorClass(kDescribedClass, L"Described", 1, info.params, &MakeNothing), S_OK);
  ASSERT_EQ(QzPlugIn_RegisterClass(kPlainClass, L"Plain", 2), S_OK);
  HRESULT hr = E_FAIL;
  EXPECT_EQ(TextOf(kDescribedClass, 0, 0.5f, &hr), L"1.000 x");
  EXPECT_EQ(hr, S_OK);
  EXPECT_EQ(TextOf(kPlainClass, 1, 0.5f, &hr), L"0.500");
  EXPECT_EQ(hr, S_OK);
  // The described class was registered with one parameter, so index 1 is the first one out of
  // range; the plain class has two, and there the same index is valid.
  TextOf(kDescribedClass, 1, 0.5f, &hr);
  EXPECT_EQ(hr, E_INVALIDARG);
  QZPARAMSHOWN shown{};
  EXPECT_EQ(QzPlugIn_GetParamShown(nullptr, 0, &shown), E_POINTER);
  QzPlugIn_UnregisterClass(kDescribedClass);
  QzPlugIn_UnregisterClass(kPlainClass);
}

}  // namespace
