// Effect parameters: every kind's initial values and limits, typed access
// (plain and at a time) with its clamping and refusals, clones for
// instances, resets and keys, property reads by name, and the state
// records and the plug-in object's state block written and read byte for byte.
#include <gtest/gtest.h>
#include <objbase.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <vector>

#include "plumeengine/plumeheap.h"
#include "plumeengine/plumeparameter.h"
#include "plumeengine/plumeplugin.h"
#include "plumeengine/tests/ofxtestsets.h"

namespace {

// Puts parameters on one bare plug-in object and checks what their setters, getters, curves and
// stored records do. Timed calls take times counted in kSecond units, and the object's frame rate
// turns them into frame numbers for the keys. Add places a parameter in the object's list, where
// lookup by name, the state block and ApplyAnimationAt find it. The record and state tests write
// to a memory stream, look at its raw bytes with Bytes, which rewinds, and can then read the same
// stream back.
constexpr int64_t kSecond = 10000000;

class ParameterTest : public ofxtest::PrivateHeapTest {
 protected:
  void SetUp() override {
    // The base set-up runs before the object is created and its tear-down after the object is
    // deleted, so all that the object allocates lies within the base fixture's lifetime.
    PrivateHeapTest::SetUp();
    HRESULT hr = S_OK;
    plugin_ = new CPlumePlugIn(nullptr, 0, nullptr, nullptr, kPlumeContextFilter, nullptr, &hr);
    // At 30 frames per second a key set at 2 * kSecond lands on frame 60; the key times expected
    // below depend on this rate.
    plugin_->frame_rate = 30.0;
  }
  void TearDown() override {
    delete plugin_;
    PrivateHeapTest::TearDown();
  }
  // A parameter of the object; an instance parameter unless asked otherwise.
  CPlumePlugInParameter* Add(int32_t kind, const wchar_t* name, bool instance = true) {
    HRESULT hr = E_FAIL;
    CPlumePlugInParameter* p = CPlumePlugInParameter::Create(plugin_, kind, name, &hr);
    EXPECT_EQ(hr, S_OK);
    // Value access goes by this flag: with it false, the RGBA getter and setters return E_FAIL, so
    // a test that stores values needs it true.
    p->instance = instance;
    plugin_->parameters.push_back(p);
    return p;
  }
  CPlumePlugIn* plugin_ = nullptr;
};

TEST_F(ParameterTest, InitialValuesOfEveryKind) {
  // Each parameter is named "p" and its kind's number, which is how p11, p8 and p14 are found
  // below as the double, integer and string ones.
  for (int32_t kind = kPlumeParamPage; kind <= kPlumeParamCustom; ++kind) {
    SCOPED_TRACE(kind);
    CPlumePlugInParameter* p = Add(kind, (L"p" + std::to_wstring(kind)).c_str());
    const bool stateless = kind == kPlumeParamPage || kind == kPlumeParamPushButton;
    // The two values differ in one bit, 0x20, which pages and push buttons lack.
    EXPECT_EQ(p->flags, stateless ? 0x59u : 0x79u);
    EXPECT_EQ(p->curve, nullptr);
    EXPECT_NE(p->property_set, nullptr);
    EXPECT_EQ(p->children != nullptr, kind == kPlumeParamPage);
  }
  CPlumePlugInParameter* d = plugin_->FindParameter(L"p11");
  EXPECT_EQ(d->increment, 0.1);
  EXPECT_EQ(d->digits, 2);
  // The limits start at the full range, so no finite value is clamped until a limit is set. The
  // display range is separate and does not clamp: a later test keeps a key of 3.0 although the
  // display maximum starts at 1.0.
  EXPECT_EQ(d->double_min[0], -DBL_MAX);
  EXPECT_EQ(d->double_max[2], DBL_MAX);
  EXPECT_EQ(d->double_display_max[1], 1.0);
  CPlumePlugInParameter* i = plugin_->FindParameter(L"p8");
  EXPECT_EQ(i->int_min[0], INT_MIN);
  EXPECT_EQ(i->int_max[0], INT_MAX);
  EXPECT_EQ(i->int_display_min[0], 0);
  EXPECT_EQ(i->int_display_max[0], 100);
  CPlumePlugInParameter* s = plugin_->FindParameter(L"p14");
  EXPECT_EQ(s->string_mode, kPlumeStringSingleLine);
  EXPECT_TRUE(s->file_path_exists);
  EXPECT_EQ(PlumeParamKind_FromTypeName("OfxParamTypeRGBA"), kPlumeParamRGBA);
  // The type name is matched with its case, and an unknown name gives 0.
  EXPECT_EQ(PlumeParamKind_FromTypeName("OfxParamTypeRgba"), 0);
}

TEST_F(ParameterTest, SetsClampToTheLimits) {
  CPlumePlugInParameter* i = Add(kPlumeParamInteger, L"i");
  i->int_max[0] = 100;
  i->int_min[0] = -5;
  int32_t v = 0;
  EXPECT_EQ(i->SetInteger(150), S_OK);
  i->GetInteger(&v);
  EXPECT_EQ(v, 100);
  i->SetInteger(-50);
  i->GetInteger(&v);
  EXPECT_EQ(v, -5);

  CPlumePlugInParameter* d = Add(kPlumeParamDouble, L"d");
  d->double_min[0] = 0.0;
  d->double_max[0] = 1.0;
  double x = 0;
  // A NaN must come back as a NaN, not as a limit. It compares false with both limits, so a clamp
  // rewritten with negated comparisons would change this result.
  d->SetDouble(NAN);
  d->GetDouble(&x);
  EXPECT_TRUE(std::isnan(x));
  d->SetDouble(7.0);
  d->GetDouble(&x);
  EXPECT_EQ(x, 1.0);

  CPlumePlugInParameter* c = Add(kPlumeParamChoice, L"c");
  int32_t choice = 0;
  // The highest choice is the option count minus one, which is -1 while the list is empty. With
  // the three options added below, 7 becomes 2 and -4 becomes 0.
  c->SetChoice(1);
  c->GetChoice(&choice);
  EXPECT_EQ(choice, -1);  // no options
  for (int n = 0; n < 3; ++n) c->options.push_back({c, n, PlumeHeap_DuplicateString(L"option")});
  const int32_t wanted[][2] = {{7, 2}, {-4, 0}, {1, 1}};
  for (const auto& w : wanted) {
    c->SetChoice(w[0]);
    c->GetChoice(&choice);
    EXPECT_EQ(choice, w[1]) << w[0];
  }

  CPlumePlugInParameter* rgb = Add(kPlumeParamRGB, L"rgb");
  double r, g, b;
  // Colours are held to 0 to 1 without the test setting a limit.
  rgb->SetRgb(1.5, -0.2, 0.5);
  rgb->GetRgb(&r, &g, &b);
  EXPECT_EQ(r, 1.0);
  EXPECT_EQ(g, 0.0);
  EXPECT_EQ(b, 0.5);

  CPlumePlugInParameter* i3 = Add(kPlumeParamInteger3D, L"i3");
  // Each dimension has its own limits. The first keeps its full range, so 50, 50, 0 is stored as
  // 50, 10, 4.
  i3->int_max[1] = 10;
  i3->int_min[2] = 4;
  int32_t a3[3];
  i3->SetInteger3D(50, 50, 0);
  i3->GetInteger3D(&a3[0], &a3[1], &a3[2]);
  EXPECT_EQ(a3[0], 50);
  EXPECT_EQ(a3[1], 10);
  EXPECT_EQ(a3[2], 4);
}

TEST_F(ParameterTest, WrongKindsAndDescriptorsAreRefusedWithPresetOutputs) {
  CPlumePlugInParameter* d = Add(kPlumeParamDouble, L"d");
  CPlumePlugInParameter* descriptor = Add(kPlumeParamRGBA, L"rgba", false);
  // The outputs start at 5 so that the presets show: a refused getter still overwrites them, with
  // 1, 0, 0 for the colour and 1 for alpha.
  double r = 5, g = 5, b = 5, a = 5;
  EXPECT_EQ(d->GetRgb(&r, &g, &b), E_FAIL);
  EXPECT_EQ(r, 1.0);
  EXPECT_EQ(g, 0.0);
  EXPECT_EQ(b, 0.0);
  EXPECT_EQ(descriptor->GetRgba(&r, &g, &b, &a), E_FAIL);
  EXPECT_EQ(a, 1.0);
  EXPECT_EQ(descriptor->SetRgba(0.5, 0.5, 0.5, 0.5), E_FAIL);
  // The refusal comes before anything is stored: the value stays 0.0, and the refused timed set
  // below creates no curve.
  EXPECT_EQ(descriptor->double_value[0], 0.0);
  EXPECT_EQ(descriptor->SetRgbaAt(kSecond, 0.5, 0.5, 0.5, 0.5), E_FAIL);
  EXPECT_EQ(descriptor->curve, nullptr);
  int32_t v = 9;
  EXPECT_EQ(d->GetIntegerAt(0, &v), E_FAIL);
  EXPECT_EQ(v, 0);
  wchar_t text[8] = L"xxx";
  EXPECT_EQ(d->GetString(text, 8), E_FAIL);
  EXPECT_STREQ(text, L"");
  // The text getter gives an empty string for the wrong kind, not null, so its result can be read
  // without a check.
  EXPECT_STREQ(d->GetCustomText(), L"");
}

TEST_F(ParameterTest, AtFormsUseTheCurveAndLeaveTheStaticValue) {
  CPlumePlugInParameter* d = Add(kPlumeParamDouble, L"d");
  d->SetDouble(0.25);
  double v = 0;
  EXPECT_EQ(d->GetDoubleAt(5 * kSecond, &v), S_OK);
  EXPECT_EQ(v, 0.25);  // no curve: the static value
  d->SetDoubleAt(0, 1.0);
  d->SetDoubleAt(2 * kSecond, 3.0);  // frame 60
  ASSERT_NE(d->curve, nullptr);
  EXPECT_EQ(d->curve->KeyCount(), 2);
  EXPECT_EQ(d->curve->GetKeyTime(1), 60.0);
  // One second is frame 30, halfway between the key of 1.0 at frame 0 and the key of 3.0 at frame
  // 60, hence 2.0.
  d->GetDoubleAt(kSecond, &v);
  EXPECT_DOUBLE_EQ(v, 2.0);
  d->GetDouble(&v);
  EXPECT_EQ(v, 0.25);

  CPlumePlugInParameter* b = Add(kPlumeParamBoolean, L"b");
  // E_NOTIMPL does not mean that nothing happened here: the value is taken and the getter delivers
  // it along with the same status. A caller that drops the result on a failed status would lose
  // it.
  EXPECT_EQ(b->SetBooleanAt(kSecond, 1), E_NOTIMPL);
  int32_t on = 0;
  EXPECT_EQ(b->GetBooleanAt(2 * kSecond, &on), E_NOTIMPL);
  EXPECT_EQ(on, 1);
  CPlumePlugInParameter* c = Add(kPlumeParamChoice, L"c");
  c->options.push_back({c, 0, PlumeHeap_DuplicateString(L"a")});
  // With a single option, 3 is clamped to 0. The variable still holds 1 from the boolean, so
  // reading 0 shows that the getter wrote it.
  EXPECT_EQ(c->SetChoiceAt(0, 3), S_OK);
  EXPECT_EQ(c->GetChoiceAt(0, &on), E_NOTIMPL);
  EXPECT_EQ(on, 0);

  CPlumePlugInParameter* s = Add(kPlumeParamString, L"s");
  // A null text is reported as E_OUTOFMEMORY, not as a bad argument.
  EXPECT_EQ(s->SetString(nullptr), E_OUTOFMEMORY);
  s->SetString(L"still");
  s->SetStringAt(kSecond, L"later");
  EXPECT_STREQ(s->GetStringText(), L"still");
  EXPECT_STREQ(s->GetStringTextAt(3 * kSecond), L"later");
  EXPECT_STREQ(s->GetStringTextAt(0), L"later");  // before the first key: that key

  // Key at the static value, through the At set.
  CPlumePlugInParameter* i2 = Add(kPlumeParamInteger2D, L"i2");
  i2->SetInteger2D(4, 5);
  i2->SetKeyAtTime(kSecond);
  int32_t x = 0, y = 0;
  // The static value is zeroed after the key is made, so the 4 and 5 read back can come only from
  // the key.
  i2->SetInteger2D(0, 0);
  i2->GetInteger2DAt(kSecond, &x, &y);
  EXPECT_EQ(x, 4);
  EXPECT_EQ(y, 5);
  i2->DeleteAnimation();
  EXPECT_EQ(i2->curve, nullptr);
}

TEST_F(ParameterTest, ClonesCarryDefinitionsAndOptionallyValues) {
  CPlumePlugInParameter* source = Add(kPlumeParamDouble2D, L"pos", false);
  source->double_default[0] = 0.5;
  source->double_default[1] = 0.75;
  source->double_max[0] = 2.0;
  source->dimension_labels[0] = PlumeHeap_DuplicateString(L"X");
  source->SetLabel(L"Position");
  source->flags |= kPlumeParamSecret;
  // The source has the changed flag cleared and the secret flag set. The clone must have both, so
  // the first is set anew while the second is copied.
  source->flags &= ~kPlumeParamValueChanged;
  HRESULT hr = E_FAIL;
  // With true the clone starts from the defaults, 0.5 and 0.75; with false, further down, it takes
  // over the keys as well.
  CPlumePlugInParameter* clone = CPlumePlugInParameter::CloneForInstance(source, true, &hr);
  ASSERT_EQ(hr, S_OK);
  EXPECT_TRUE(clone->instance);
  EXPECT_EQ(clone->flags & (kPlumeParamSecret | kPlumeParamValueChanged), kPlumeParamSecret | kPlumeParamValueChanged);
  EXPECT_STREQ(clone->label, L"Position");
  // The label text must be a separate copy, since source and clone are destroyed independently.
  EXPECT_NE(clone->dimension_labels[0], source->dimension_labels[0]);
  EXPECT_STREQ(clone->dimension_labels[0], L"X");
  double x = 0, y = 0;
  clone->GetDouble2D(&x, &y);
  EXPECT_EQ(x, 0.5);
  EXPECT_EQ(y, 0.75);
  clone->SetDouble2DAt(0, 5.0, 1.0);
  clone->GetDouble2DAt(0, &x, &y);
  EXPECT_EQ(x, 2.0);  // clamped by the copied limit
  // A copy with values keeps an independent copy of the keys.
  HRESULT hr2 = E_FAIL;
  CPlumePlugInParameter* copy = CPlumePlugInParameter::CloneForInstance(clone, false, &hr2);
  ASSERT_EQ(hr2, S_OK);
  ASSERT_NE(copy->curve, nullptr);
  EXPECT_NE(copy->curve, clone->curve);
  EXPECT_EQ(copy->curve->KeyCount(), 1);
  // Clones are not in the object's list, so the test destroys them itself.
  copy->Destroy();
  clone->Destroy();
}

TEST_F(ParameterTest, PropertyReadsByName) {
  CPlumePlugInParameter* d = Add(kPlumeParamDouble, L"amount");
  // The property read below must return the field's present value, not one kept from creation.
  d->double_max[0] = 4.5;
  double max = 0;
  EXPECT_EQ(d->GetDoubleProperty(L"OfxParamPropMax", 0, &max), S_OK);
  EXPECT_EQ(max, 4.5);
  BSTR name = nullptr;
  EXPECT_EQ(d->GetStringProperty(L"OfxPropName", 0, &name), S_OK);
  EXPECT_STREQ(name, L"amount");
  // The caller owns the returned BSTR and must free it.
  SysFreeString(name);
  int32_t count = 0;
  EXPECT_EQ(d->GetPropertyDimension(L"OfxParamPropDefault", &count), S_OK);
  EXPECT_EQ(count, 1);
  int32_t digits = 0;
  EXPECT_EQ(d->GetIntProperty(L"OfxParamPropDigits", 0, &digits), S_OK);
  EXPECT_EQ(digits, 2);
  EXPECT_TRUE(FAILED(d->GetIntProperty(L"OfxParamPropNoSuch", 0, &digits)));
}

IStream* NewStream() {
  IStream* stream = nullptr;
  // TRUE makes the stream free its memory on the last Release, so callers only release it.
  EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  return stream;
}

// The size comes from the stream itself and both seeks go to the start, so it works from any
// position and leaves the stream ready to be read.
std::vector<unsigned char> Bytes(IStream* stream) {
  STATSTG stat = {};
  stream->Stat(&stat, STATFLAG_NONAME);
  std::vector<unsigned char> bytes(static_cast<size_t>(stat.cbSize.QuadPart));
  LARGE_INTEGER zero = {};
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  ULONG got = 0;
  if (!bytes.empty()) stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &got);
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  return bytes;
}

TEST_F(ParameterTest, RecordsOfEveryKind) {
  const struct {
    int32_t kind;
    // This counts the value alone; the check adds 4 bytes for the key count. A double thus takes 8
    // + 4 = 12 bytes, and the string "hi" takes 4 for its length, 6 for three wide characters with
    // the terminator, and 4 more, 14 in all.
    uint32_t value_bytes;
  } cases[] = {{kPlumeParamGroup, 4},   {kPlumeParamPushButton, 0}, {kPlumeParamBoolean, 4}, {kPlumeParamChoice, 4},
               {kPlumeParamInteger, 4}, {kPlumeParamRGB, 24},       {kPlumeParamRGBA, 32},   {kPlumeParamInteger2D, 8},
               {kPlumeParamInteger3D, 12}, {kPlumeParamDouble, 8}, {kPlumeParamDouble2D, 16}, {kPlumeParamDouble3D, 24},
               {kPlumeParamString, 4 + 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    CPlumePlugInParameter* p = Add(c.kind, L"r");
    if (c.kind == kPlumeParamString) p->SetString(L"hi");
    uint32_t bytes = 0;
    // The announced size must equal what WriteRecord really writes, as checked below for each kind
    // in the table.
    p->GetRecordSize(&bytes);
    // A push button writes nothing at all: it has no state.
    EXPECT_EQ(bytes, c.kind == kPlumeParamPushButton ? 0u : c.value_bytes + 4);
    IStream* stream = NewStream();
    ASSERT_EQ(p->WriteRecord(stream), S_OK);
    EXPECT_EQ(Bytes(stream).size(), bytes);
    stream->Release();
    p->Destroy();
  }
}

TEST_F(ParameterTest, AShortDoubleValueKeepsTheValueAndReadsTheKeysAfterIt) {
  CPlumePlugInParameter* d = Add(kPlumeParamDouble, L"d");
  d->SetDouble(0.5);
  // 4 bytes of value, then a key list of count 1 would be misread: here the
  // whole stream is the 4 bytes and a count of 0 behind them.
  const unsigned char record[] = {1, 2, 3, 4, 0, 0, 0, 0};
  IStream* stream = NewStream();
  ULONG written = 0;
  // Four of the array's bytes go in, so the stream ends halfway through an 8-byte double. Reading
  // still returns S_OK, keeps 0.5 and makes no curve.
  stream->Write(record, 4, &written);
  LARGE_INTEGER zero = {};
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  EXPECT_EQ(d->ReadRecord(stream), S_OK);
  double v = 0;
  d->GetDouble(&v);
  EXPECT_EQ(v, 0.5);
  EXPECT_EQ(d->curve, nullptr);
  stream->Release();
}

TEST_F(ParameterTest, StateBlockRoundTripsByteForByteAndSkipsUnknownParameters) {
  CPlumePlugInParameter* mix = Add(kPlumeParamDouble, L"mix");
  CPlumePlugInParameter* colour = Add(kPlumeParamRGBA, L"colour");
  CPlumePlugInParameter* label = Add(kPlumeParamString, L"label");
  Add(kPlumeParamPushButton, L"reset");
  CPlumePlugInParameter* count = Add(kPlumeParamInteger, L"count");
  mix->SetDouble(0.3);
  mix->SetDoubleAt(0, 0.0);
  mix->SetDoubleAt(kSecond, 1.0);
  // The interpolation is set explicitly so that the round trip covers it besides key times and
  // values.
  mix->curve->SetKeyInterpolation(0, kPlumeKeyManual);
  colour->SetRgba(0.1, 0.2, 0.3, 0.4);
  label->SetStringAt(kSecond / 2, L"titled");
  count->SetInteger(42);
  IStream* stream = NewStream();
  ASSERT_EQ(plugin_->WriteState(stream), S_OK);
  const std::vector<unsigned char> written = Bytes(stream);
  EXPECT_EQ(written.size(), plugin_->StateSize());
  // Into a second object whose "colour" no longer exists: the rest reads.
  HRESULT hr = S_OK;
  CPlumePlugIn other(nullptr, 0, nullptr, nullptr, kPlumeContextFilter, nullptr, &hr);
  other.frame_rate = 30.0;
  // The second object lists its parameters in another order and without the colour, so records
  // must be matched by name and the colour's stepped over to reach those behind it.
  for (const wchar_t* name : {L"count", L"label", L"mix"}) {
    CPlumePlugInParameter* p = CPlumePlugInParameter::Create(&other, plugin_->FindParameter(name)->kind, name, &hr);
    p->instance = true;
    other.parameters.push_back(p);
  }
  ASSERT_EQ(other.ReadState(stream), S_OK);
  int32_t n = 0;
  other.FindParameter(L"count")->GetInteger(&n);
  EXPECT_EQ(n, 42);
  EXPECT_STREQ(other.FindParameter(L"label")->GetStringTextAt(kSecond), L"titled");
  double v = 0;
  other.FindParameter(L"mix")->GetDouble(&v);
  EXPECT_EQ(v, 0.3);
  ASSERT_NE(other.FindParameter(L"mix")->curve, nullptr);
  EXPECT_EQ(other.FindParameter(L"mix")->curve->GetKeyInterpolation(0), kPlumeKeyManual);
  // Read back into the same layout: written again, the same bytes.
  IStream* replay = NewStream();
  ULONG put = 0;
  replay->Write(written.data(), static_cast<ULONG>(written.size()), &put);
  LARGE_INTEGER zero = {};
  replay->Seek(zero, STREAM_SEEK_SET, nullptr);
  // The keys and the static value are wiped first; otherwise the final comparison would pass even
  // if ReadState restored nothing of them.
  mix->DeleteAnimation();
  mix->SetDouble(0.0);
  ASSERT_EQ(plugin_->ReadState(replay), S_OK);
  IStream* again = NewStream();
  plugin_->WriteState(again);
  EXPECT_EQ(Bytes(again), written);
  again->Release();
  replay->Release();
  stream->Release();
}

TEST_F(ParameterTest, AnEmptyStateBlockIsEightBytes) {
  Add(kPlumeParamPushButton, L"button");
  IStream* stream = NewStream();
  plugin_->WriteState(stream);
  const std::vector<unsigned char> bytes = Bytes(stream);
  // A push button has no record, so an object holding only one writes the same eight zero bytes as
  // an empty state.
  EXPECT_EQ(bytes, std::vector<unsigned char>(8, 0));
  stream->Release();
}

TEST_F(ParameterTest, ApplyAnimationSetsTheStaticValues) {
  CPlumePlugInParameter* d = Add(kPlumeParamDouble, L"d");
  CPlumePlugInParameter* still = Add(kPlumeParamInteger, L"still");
  still->SetInteger(3);
  d->SetDoubleAt(0, 0.0);
  d->SetDoubleAt(kSecond, 30.0);
  // Half a second is frame 15 between 0.0 at frame 0 and 30.0 at frame 30, so the static value
  // becomes 15.0. Unlike GetDoubleAt, this call overwrites the static value, but the parameter
  // without a curve keeps its 3.
  EXPECT_EQ(plugin_->ApplyAnimationAt(kSecond / 2), 1);
  double v = 0;
  d->GetDouble(&v);
  EXPECT_DOUBLE_EQ(v, 15.0);
  int32_t n = 0;
  still->GetInteger(&n);
  EXPECT_EQ(n, 3);
}

}  // namespace
