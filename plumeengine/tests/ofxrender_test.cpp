// The test plug-ins rendered through the host's full action path: a filter,
// a transition and a generator, on 8-bit and float frames, with static and
// animated parameters, the identity short-cut, and the parameter suite as
// the plug-ins use it. Every picture is checked against a plain reference
// computation of the same effect written here (bit for bit at 8 bits).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "plumeengine/fxframesource.h"
#include "plumeengine/plumeclipfetch.h"
#include "plumeengine/plumeclipfields.h"
#include "plumeengine/plumeclips.h"
#include "plumeengine/plumeofximageeffectsuite.h"
#include "plumeengine/plumeofxactions.h"
#include "plumeengine/plumeofxparamsuite.h"
#include "plumeengine/plumeparameter.h"
#include "plumeengine/plumeplugin.h"
#include "plumeengine/plumepluginmanager.h"

namespace {

// Times are counted in 100 ns units, so one second is 10,000,000. The tests give instances a frame
// rate of 30, which puts frame 60 at 2 * kSecond and frame 15 at kSecond / 2.
constexpr int64_t kSecond = 10000000;

// A null module handle asks Windows for the path of the running executable, here the test program.
// The buffer starts zeroed, so a failed call yields an empty string. SetUp hands the result to
// ScanAll, and the tests then look up their plug-ins among what that scan registered.
std::wstring OfxRenderExePath() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return path;
}

// A frame as the render engine keeps it: a DIB header and bottom-up rows.
struct Frame {
  BITMAPINFOHEADER header = {};
  std::vector<unsigned char> pixels;
  int stride = 0;

  // A positive biHeight marks a bottom-up DIB, so row 0 in memory is the bottom row. Both pixel
  // sizes, 4 and 16 bytes, are multiples of four, so rows need no padding and the stride is
  // exactly width times pixel size. Pixels start at zero, which lets a test tell a rendered frame
  // from an untouched one.
  Frame(int width, int height, bool float_pixels) {
    header.biSize = sizeof(header);
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = float_pixels ? 128 : 32;
    stride = width * (float_pixels ? 16 : 4);
    pixels.assign(static_cast<size_t>(stride) * height, 0);
  }
  bool IsFloat() const { return header.biBitCount == 128; }
  // Here y counts rows in memory, from the bottom of the picture, and a pixel is blue, green, red,
  // alpha. This accessor fits 8-bit frames only, since it steps 4 bytes per pixel.
  unsigned char* Byte(int x, int y) { return pixels.data() + static_cast<size_t>(y) * stride + x * 4; }
  // The row offset is added in bytes before the cast, and the column offset after it in floats, so
  // x * 4 moves 16 bytes per pixel. Swapping the two would scale the stride by four and run out of
  // the buffer.
  float* Float(int x, int y) { return reinterpret_cast<float*>(pixels.data() + static_cast<size_t>(y) * stride) + x * 4; }
  // The image only borrows this frame's header and pixels. The Frame has to outlive each use of
  // the returned image and must not be reassigned or moved in the meantime.
  PlumeFrameImage Image(int64_t time) {
    PlumeFrameImage image;
    image.header = &header;
    image.pixels = pixels.data();
    image.stride = stride;
    image.time = time;
    return image;
  }
  // A picture that differs in every pixel and channel, from a seed.
  void Fill(unsigned seed) {
    // The added 1 keeps seed 0 from starting at state 0. Unsigned arithmetic wraps by definition,
    // so a seed gives the same picture on each run, and SeededFrameSet relies on that to reproduce
    // a frame it has served.
    unsigned state = seed * 2654435761u + 1;
    // A float frame is stepped one 4-byte channel at a time, an 8-bit frame one byte at a time.
    // Both branches take their value from higher bits of the state, because the lowest bits of
    // such a generator repeat after very few steps.
    for (size_t i = 0; i < pixels.size(); i += IsFloat() ? 4 : 1) {
      state = state * 1103515245u + 12345u;
      if (IsFloat()) {
        // Sixteen bits divided by 65535 give a float from 0.0 to 1.0 inclusive, so random bits
        // never form a NaN, which would compare unequal to itself in later arithmetic checks.
        const float value = static_cast<float>((state >> 8) & 0xFFFF) / 65535.0f;
        memcpy(&pixels[i], &value, sizeof(value));
      } else {
        pixels[i] = static_cast<unsigned char>(state >> 16);
      }
    }
  }
};

// ---- Reference computations of the three effects ----

void ReferenceInvert(Frame& source, Frame& out, double mix) {
  for (int y = 0; y < out.header.biHeight; ++y) {
    for (int x = 0; x < out.header.biWidth; ++x) {
      if (out.IsFloat()) {
        const float* s = source.Float(x, y);
        float* o = out.Float(x, y);
        // This blends between s and 1 - s: a mix of 0 leaves s, a mix of 1 inverts it. With s =
        // 0.25 and mix = 0.5 the result is 0.25 + 0.5 * 0.5 = 0.5. The sum is formed in double and
        // narrowed once at the end; the tests compare float frames byte for byte, so another order
        // of rounding could fail them.
        for (int c = 0; c < 3; ++c) o[c] = static_cast<float>(s[c] + mix * (1.0 - 2.0 * s[c]));
        o[3] = s[3];
      } else {
        const unsigned char* s = source.Byte(x, y);
        unsigned char* o = out.Byte(x, y);
        // The same blend on a 0 to 255 scale, rounded half up. For s = 10 and mix = 0.25 it is 10
        // + 0.25 * 235 = 68.75, stored as 69. While mix lies in 0 to 1 the result lies between s
        // and 255 - s, so the cast cannot overflow. Alpha is copied, not inverted.
        for (int c = 0; c < 3; ++c) o[c] = static_cast<unsigned char>(std::floor(s[c] + mix * (255 - 2 * s[c]) + 0.5));
        o[3] = s[3];
      }
    }
  }
}

// Columns left of the cut come from the incoming frame, the others from the outgoing one. The cut
// is truncated: at width 40 a progress of 0.25 gives 10 columns, 0.0 gives none and 1.0 gives all
// 40. The three frames must share size and depth, because the loops and the pixel size are taken
// from the output alone.
void ReferenceWipe(Frame& from, Frame& to, Frame& out, double progress) {
  const int cut = static_cast<int>(progress * out.header.biWidth);
  const int bytes = out.IsFloat() ? 16 : 4;
  for (int y = 0; y < out.header.biHeight; ++y) {
    for (int x = 0; x < out.header.biWidth; ++x) {
      Frame& pick = x < cut ? to : from;
      memcpy(out.pixels.data() + static_cast<size_t>(y) * out.stride + x * bytes,
             pick.pixels.data() + static_cast<size_t>(y) * pick.stride + x * bytes, static_cast<size_t>(bytes));
    }
  }
}

void ReferenceColour(Frame& out, const double rgba[4]) {
  // Parameters hold colour as red, green, blue, alpha, while frames store blue first, so the first
  // and third components change places here.
  const double bgra[4] = {rgba[2], rgba[1], rgba[0], rgba[3]};
  for (int y = 0; y < out.header.biHeight; ++y) {
    for (int x = 0; x < out.header.biWidth; ++x) {
      for (int c = 0; c < 4; ++c) {
        if (out.IsFloat()) {
          out.Float(x, y)[c] = static_cast<float>(bgra[c]);
        } else {
          // Rounds half up: 0.5 becomes floor(127.5 + 0.5) = 128 and 0.2 becomes 51. Inputs must
          // lie in 0 to 1 for the result to fit a byte.
          out.Byte(x, y)[c] = static_cast<unsigned char>(std::floor(bgra[c] * 255.0 + 0.5));
        }
      }
    }
  }
}

class OfxRenderTest : public ::testing::Test {
 protected:
  // The plug-in path variable is removed from this process before the scan, so that a setting on
  // the machine running the tests cannot add plug-ins to the list. When an assertion here fails,
  // gtest skips the test body but still runs TearDown, which copes with whatever was built so far.
  void SetUp() override {
    SetEnvironmentVariableW(L"OFX_PLUGIN_PATH", nullptr);
    HRESULT hr = E_FAIL;
    manager_ = new CPlumePlugInManager(&hr);
    ASSERT_EQ(hr, S_OK);
    manager_->SetHostName(L"Tavro", 10, 469);
    ASSERT_EQ(manager_->ScanAll(OfxRenderExePath().c_str()), S_OK);
  }
  // Instances go first, since they were created from descriptors that the manager lists. Frame
  // sources and images that a test attached are local to that test and already gone by now, which
  // is why the tests detach them before they return.
  void TearDown() override {
    for (CPlumePlugIn* instance : instances_) delete instance;
    delete manager_;
  }
  // The lookup needs both identifier and context, because the manager lists a plug-in by the
  // context it is described for. The result belongs to the manager and must not be deleted; it is
  // null when nothing matches.
  CPlumePlugIn* Descriptor(const wchar_t* identifier, PlumeContext context) {
    for (int i = 0; i < manager_->Count(); ++i) {
      CPlumePlugIn* plugin = manager_->At(i);
      if (wcscmp(manager_->Identifier(plugin), identifier) == 0 && manager_->Context(plugin) == context) return plugin;
    }
    return nullptr;
  }
  // Creates an instance and hands its ownership to the fixture, so tests use the pointer but never
  // delete it. A missing descriptor is recorded as a failure and answered with null: the fatal
  // ASSERT macros cannot be used in a function that returns a value, so callers assert on the
  // result themselves.
  CPlumePlugIn* Instance(const wchar_t* identifier, PlumeContext context) {
    CPlumePlugIn* descriptor = Descriptor(identifier, context);
    EXPECT_NE(descriptor, nullptr) << identifier;
    if (descriptor == nullptr) return nullptr;
    HRESULT hr = E_FAIL;
    CPlumePlugIn* instance = CPlumePlugIn::CreateInstance(descriptor, &hr, false);
    EXPECT_EQ(hr, S_OK);
    // The parameter suite and the clips count time in frames, while the render calls use 100 ns
    // units. This rate links the two, and the expected values for keys and fetched frames in the
    // tests below are worked out from 30.
    instance->frame_rate = 30.0;
    instances_.push_back(instance);
    return instance;
  }
  CPlumePlugInManager* manager_ = nullptr;
  std::vector<CPlumePlugIn*> instances_;
};

TEST_F(OfxRenderTest, TheDescriptorsCarryWhatThePlugInsDefined) {
  CPlumePlugIn* invert = Descriptor(L"net.tavro.test.invert", kPlumeContextFilter);
  ASSERT_NE(invert, nullptr);
  ASSERT_NE(invert->FindClip(L"Source"), nullptr);
  ASSERT_NE(invert->FindClip(L"Output"), nullptr);
  // Source and Output are both found above, yet the count is 1: the output clip is not counted as
  // an input.
  EXPECT_EQ(invert->input_clip_count, 1);
  CPlumePlugInParameter* mix = invert->FindParameter(L"mix");
  ASSERT_NE(mix, nullptr);
  EXPECT_EQ(mix->kind, kPlumeParamDouble);
  EXPECT_FALSE(mix->instance);
  EXPECT_EQ(mix->double_default[0], 1.0);
  // The upper limit matters again in the parameter suite test, where a value of 3.0 is expected to
  // be clamped to it.
  EXPECT_EQ(mix->double_max[0], 1.0);
  EXPECT_STREQ(mix->label, L"mix");
  // The transition got the hidden, secret "Transition" parameter.
  CPlumePlugIn* wipe = Descriptor(L"net.tavro.test.wipe", kPlumeContextTransition);
  CPlumePlugInParameter* transition = wipe->FindParameter(L"Transition");
  ASSERT_NE(transition, nullptr);
  EXPECT_TRUE(transition->flags & kPlumeParamSecret);
  // An instance's parameters are clones at their defaults.
  CPlumePlugIn* instance = Instance(L"net.tavro.test.invert", kPlumeContextFilter);
  CPlumePlugInParameter* own = instance->FindParameter(L"mix");
  ASSERT_NE(own, nullptr);
  // The instance has a parameter object of its own, so a value set on one instance is not written
  // into the descriptor's parameter.
  EXPECT_NE(own, mix);
  EXPECT_TRUE(own->instance);
  double value = 0;
  EXPECT_EQ(own->GetDouble(&value), S_OK);
  EXPECT_EQ(value, 1.0);
  EXPECT_TRUE(instance->FindClip(L"Source")->instance);
}

TEST_F(OfxRenderTest, TheFilterMatchesItsReferenceAtEveryMixAndDepth) {
  CPlumePlugIn* instance = Instance(L"net.tavro.test.invert", kPlumeContextFilter);
  ASSERT_NE(instance, nullptr);
  CPlumePlugInParameter* mix = instance->FindParameter(L"mix");
  for (bool float_pixels : {false, true}) {
    // The values cover full inversion, partial blends and no change. At 0.5 each 8-bit colour
    // channel lands on 127.5 and so tests rounding: the reference gives 128 for any source byte.
    for (double amount : {1.0, 0.5, 0.25, 0.0, 0.8}) {
      SCOPED_TRACE(testing::Message() << "float " << float_pixels << " mix " << amount);
      Frame source(37, 21, float_pixels), out(37, 21, float_pixels), expected(37, 21, float_pixels);
      // The seed varies with both loops, for example 25 for an 8-bit frame at mix 0.25 and 26 for
      // the float one, so a picture left over from the previous case would not match.
      source.Fill(static_cast<unsigned>(amount * 100) + float_pixels);
      mix->SetDouble(amount);
      PlumeFrameImage src_image = source.Image(kSecond);
      ASSERT_EQ(PlumeActions_RenderFilter(instance, out.Image(kSecond), &src_image, kPlumeFieldModeProgressive, 0, 1), S_OK);
      ReferenceInvert(source, expected, amount);
      EXPECT_EQ(out.pixels, expected.pixels);
      // No image stays attached to a clip after the render.
      EXPECT_EQ(instance->FindClip(L"Output")->connected, nullptr);
    }
  }
}

TEST_F(OfxRenderTest, AnAnimatedMixIsReadAtTheFramesTime) {
  CPlumePlugIn* instance = Instance(L"net.tavro.test.invert", kPlumeContextFilter);
  CPlumePlugInParameter* mix = instance->FindParameter(L"mix");
  // Two keys make a ramp over two seconds. The values between them are interpolated linearly: 0.5
  // s gives 0.25 and 1 s gives 0.5. At 3 s, beyond the last key, the value of that key holds,
  // hence 1.0.
  mix->SetDoubleAt(0, 0.0);
  mix->SetDoubleAt(2 * kSecond, 1.0);  // frame 60
  const struct {
    int64_t time;
    double mix;
  } cases[] = {{kSecond / 2, 0.25}, {kSecond, 0.5}, {3 * kSecond, 1.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.time);
    Frame source(16, 9, false), out(16, 9, false), expected(16, 9, false);
    source.Fill(7);
    PlumeFrameImage src_image = source.Image(c.time);
    ASSERT_EQ(PlumeActions_RenderFilter(instance, out.Image(c.time), &src_image, kPlumeFieldModeProgressive, 0, 1), S_OK);
    ReferenceInvert(source, expected, c.mix);
    EXPECT_EQ(out.pixels, expected.pixels);
  }
}

TEST_F(OfxRenderTest, AnIdentityAnswerCopiesTheSource) {
  CPlumePlugIn* instance = Instance(L"net.tavro.test.invert", kPlumeContextFilter);
  instance->FindParameter(L"mix")->SetDouble(0.0);
  // The output begins all zero and the source is filled from a seed, so the comparison with the
  // source at the end can only succeed if the render wrote the pixels.
  Frame source(8, 8, false), out(8, 8, false);
  source.Fill(3);
  PlumeFrameImage src_image = source.Image(0);
  ASSERT_EQ(PlumeActions_RenderFilter(instance, out.Image(0), &src_image, kPlumeFieldModeProgressive, 0, 1), S_OK);
  EXPECT_EQ(out.pixels, source.pixels);
}

TEST_F(OfxRenderTest, TheTransitionWipesByItsProgress) {
  CPlumePlugIn* instance = Instance(L"net.tavro.test.wipe", kPlumeContextTransition);
  ASSERT_NE(instance, nullptr);
  instance->duration = 2 * kSecond;
  for (bool float_pixels : {false, true}) {
    for (double progress : {0.0, 0.25, 0.5, 0.9, 1.0}) {
      SCOPED_TRACE(testing::Message() << "float " << float_pixels << " progress " << progress);
      Frame from(40, 10, float_pixels), to(40, 10, float_pixels), out(40, 10, float_pixels), expected(40, 10, float_pixels);
      from.Fill(1);
      to.Fill(2);
      ASSERT_EQ(PlumeActions_RenderTransition(instance, out.Image(0), from.Image(0), to.Image(0),
                                              kPlumeFieldModeProgressive, 0, 1, progress),
                S_OK);
      ReferenceWipe(from, to, expected, progress);
      EXPECT_EQ(out.pixels, expected.pixels);
      // Starts outside the range of a progress, so a GetDouble that wrote nothing would be
      // noticed. The render puts the progress into the hidden parameter, where it stays readable
      // afterwards, exactly equal to the number passed in.
      double held = -1;
      instance->FindParameter(L"Transition")->GetDouble(&held);
      EXPECT_EQ(held, progress);
    }
  }
}

TEST_F(OfxRenderTest, TheGeneratorFillsWithItsColour) {
  // A generator goes through the same render call as a filter, with a null source pointer in place
  // of an input image.
  CPlumePlugIn* instance = Instance(L"net.tavro.test.colour", kPlumeContextGenerator);
  ASSERT_NE(instance, nullptr);
  CPlumePlugInParameter* colour = instance->FindParameter(L"colour");
  ASSERT_NE(colour, nullptr);
  // The second colour has four different components, so swapped channels show up: its bytes in
  // memory are 153, 102, 51, 204. The third has zero alpha with grey colour, and the expected
  // bytes are 128, 128, 128, 0, meaning that colour is not multiplied by alpha.
  const double cases[][4] = {{1.0, 0.0, 0.0, 1.0}, {0.2, 0.4, 0.6, 0.8}, {0.5, 0.5, 0.5, 0.0}};
  for (bool float_pixels : {false, true}) {
    for (const auto& rgba : cases) {
      Frame out(12, 7, float_pixels), expected(12, 7, float_pixels);
      colour->SetRgba(rgba[0], rgba[1], rgba[2], rgba[3]);
      ASSERT_EQ(PlumeActions_RenderFilter(instance, out.Image(0), nullptr, kPlumeFieldModeProgressive, 0, 1), S_OK);
      ReferenceColour(expected, rgba);
      EXPECT_EQ(out.pixels, expected.pixels) << rgba[0] << " " << rgba[1] << " " << rgba[2];
    }
  }
}

// The kind of render has to fit the instance. Handing the generator a source image is an error,
// although the same call with a null source succeeds in the test above, and a filter instance
// cannot be rendered as a transition.
TEST_F(OfxRenderTest, RenderingWithoutTheClipsItNeedsFails) {
  CPlumePlugIn* colour = Instance(L"net.tavro.test.colour", kPlumeContextGenerator);
  Frame out(4, 4, false), source(4, 4, false);
  PlumeFrameImage src_image = source.Image(0);
  EXPECT_EQ(PlumeActions_RenderFilter(colour, out.Image(0), &src_image, kPlumeFieldModeProgressive, 0, 1), E_FAIL);
  CPlumePlugIn* invert = Instance(L"net.tavro.test.invert", kPlumeContextFilter);
  EXPECT_EQ(PlumeActions_RenderTransition(invert, out.Image(0), source.Image(0), source.Image(0), 1, 0, 1, 0.5), E_FAIL);
}

// ---- The parameter suite on the plug-ins' own objects ----

TEST_F(OfxRenderTest, TheParameterSuiteDefinesReadsWritesAndKeys) {
  const OfxParameterSuiteV1& s = *PlumeOfx_ParameterSuite();
  CPlumePlugIn* descriptor = Descriptor(L"net.tavro.test.invert", kPlumeContextFilter);
  OfxParamSetHandle set = reinterpret_cast<OfxParamSetHandle>(descriptor);
  // The handle starts as a non-null dummy, so finding null after the failed define shows that the
  // suite cleared it. The parameter handle below is prepared in the same way. Neither dummy is
  // ever dereferenced.
  OfxPropertySetHandle props = reinterpret_cast<OfxPropertySetHandle>(1);
  // The plug-in already defined "mix" when it was described, so a second definition under that
  // name is refused. Clips behave differently: defining one again returns the existing clip.
  EXPECT_EQ(s.paramDefine(set, kOfxParamTypeDouble, "mix", &props), kOfxStatErrExists);
  EXPECT_EQ(props, nullptr);
  EXPECT_EQ(s.paramDefine(set, "OfxParamTypeNoSuch", "x", &props), kOfxStatErrUnknown);
  EXPECT_EQ(s.paramDefine(nullptr, kOfxParamTypeDouble, "x", &props), kOfxStatErrBadHandle);
  OfxParamHandle param = reinterpret_cast<OfxParamHandle>(1);
  EXPECT_EQ(s.paramGetHandle(set, "missing", &param, nullptr), kOfxStatErrUnknown);
  EXPECT_EQ(param, nullptr);
  EXPECT_EQ(s.paramCopy(nullptr, nullptr, 0, nullptr), kOfxStatErrUnknown);

  CPlumePlugIn* instance = Instance(L"net.tavro.test.invert", kPlumeContextFilter);
  OfxParamSetHandle own = reinterpret_cast<OfxParamSetHandle>(instance);
  ASSERT_EQ(s.paramGetHandle(own, "mix", &param, &props), kOfxStatOK);
  CPlumePlugInParameter* mix = instance->FindParameter(L"mix");
  EXPECT_EQ(reinterpret_cast<CPlumePlugInParameter*>(param), mix);
  // Static value: clamped by the plain set; marks changed.
  mix->flags &= ~kPlumeParamValueChanged;
  // The setters take variable arguments, so the literal's type matters: 3.0 passes a double as
  // this parameter kind expects, whereas a plain 3 would pass an int and be read wrongly. The
  // changed flag was cleared just before, so only this call can have set it, and the read below
  // yields the limit 1.0.
  EXPECT_EQ(s.paramSetValue(param, 3.0), kOfxStatOK);
  EXPECT_TRUE(mix->flags & kPlumeParamValueChanged);
  double value = 0;
  EXPECT_EQ(s.paramGetValue(param, &value), kOfxStatOK);
  EXPECT_EQ(value, 1.0);
  // Integral of an unanimated value; no derivative without keys.
  s.paramSetValue(param, 0.3);
  // Suite times are in frames, so a constant 0.3 over the 10 frames from 10 to 20 integrates to
  // 3.0. The derivative of a value without keys is 0 and the call still reports success.
  EXPECT_EQ(s.paramGetIntegral(param, 10.0, 20.0, &value), kOfxStatOK);
  EXPECT_DOUBLE_EQ(value, 3.0);
  EXPECT_EQ(s.paramGetDerivative(param, 5.0, &value), kOfxStatOK);
  EXPECT_EQ(value, 0.0);
  // Keys.
  unsigned count = 9;
  EXPECT_EQ(s.paramGetNumKeys(param, &count), kOfxStatOK);
  EXPECT_EQ(count, 0u);
  int index = 0;
  // With no keys, a search by time answers "failed", while a request by index answers "bad index".
  // The two calls keep distinct statuses for what looks like the same lack of keys.
  EXPECT_EQ(s.paramGetKeyIndex(param, 0.0, 0, &index), kOfxStatFailed);
  OfxTime time = 0;
  EXPECT_EQ(s.paramGetKeyTime(param, 0, &time), kOfxStatErrBadIndex);
  // These keys lie at 0.5 s and 1.5 s at 30 frames per second. They form a ramp that rises by 0.6
  // over 30 frames, from which the value, slope and area below are worked out.
  EXPECT_EQ(s.paramSetValueAtTime(param, 15.0, 0.2), kOfxStatOK);
  EXPECT_EQ(s.paramSetValueAtTime(param, 45.0, 0.8), kOfxStatOK);
  // Adding a key sets both flags: the set of keys changed, and so did the value.
  EXPECT_EQ(mix->flags & (kPlumeParamKeysChanged | kPlumeParamValueChanged), kPlumeParamKeysChanged | kPlumeParamValueChanged);
  EXPECT_EQ(s.paramGetNumKeys(param, &count), kOfxStatOK);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(s.paramGetKeyTime(param, 1, &time), kOfxStatOK);
  EXPECT_EQ(time, 45.0);
  EXPECT_EQ(s.paramGetKeyTime(param, 2, &time), kOfxStatErrBadIndex);
  // A direction of 1 asks for the next key after frame 30, which is the one at 45, index 1. A
  // direction of 0, as used earlier, asks for a key at exactly the given time.
  EXPECT_EQ(s.paramGetKeyIndex(param, 30.0, 1, &index), kOfxStatOK);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(s.paramGetValueAtTime(param, 30.0, &value), kOfxStatOK);
  EXPECT_DOUBLE_EQ(value, 0.5);
  // The slope is per frame, not per second: 0.6 / 30 = 0.02. The integral below is likewise over
  // frames: the mean value 0.5 times 30 frames gives 15.
  EXPECT_EQ(s.paramGetDerivative(param, 30.0, &value), kOfxStatOK);
  EXPECT_DOUBLE_EQ(value, 0.6 / 30.0);
  EXPECT_EQ(s.paramGetIntegral(param, 15.0, 45.0, &value), kOfxStatOK);
  EXPECT_DOUBLE_EQ(value, 15.0);
  // Deleting needs a key at the exact time. There is none at frame 20, so the call is refused and
  // both keys remain for the next line, which removes the one at 15.
  EXPECT_EQ(s.paramDeleteKey(param, 20.0), kOfxStatErrBadIndex);
  EXPECT_EQ(s.paramDeleteKey(param, 15.0), kOfxStatOK);
  mix->flags &= ~kPlumeParamKeysChanged;
  // The flag was cleared first, so its return shows that this call reports the change. One key was
  // still left; with it goes the whole curve, and the pointer becomes null. Deleting again with no
  // curve present still succeeds.
  EXPECT_EQ(s.paramDeleteAllKeys(param), kOfxStatOK);
  EXPECT_EQ(mix->curve, nullptr);
  EXPECT_TRUE(mix->flags & kPlumeParamKeysChanged);
  EXPECT_EQ(s.paramDeleteAllKeys(param), kOfxStatOK);
  EXPECT_EQ(s.paramGetValue(nullptr, &value), kOfxStatErrBadHandle);
}

TEST_F(OfxRenderTest, SuiteEntriesByKind) {
  const OfxParameterSuiteV1& s = *PlumeOfx_ParameterSuite();
  CPlumePlugIn* instance = Instance(L"net.tavro.test.colour", kPlumeContextGenerator);
  HRESULT hr = S_OK;
  // Adds a parameter of a chosen kind straight to the instance, by-passing the plug-in's own
  // description, so that kinds none of the test plug-ins define can be exercised. Setting
  // `instance` makes it count as an instance's parameter and not a descriptor's. The suite handle
  // is simply the object's address.
  auto add = [&](int32_t kind, const wchar_t* name) {
    CPlumePlugInParameter* p = CPlumePlugInParameter::Create(instance, kind, name, &hr);
    p->instance = true;
    instance->parameters.push_back(p);
    return reinterpret_cast<OfxParamHandle>(p);
  };
  OfxParamHandle button = add(kPlumeParamPushButton, L"button");
  CPlumePlugInParameter* button_param = reinterpret_cast<CPlumePlugInParameter*>(button);
  button_param->flags &= ~kPlumeParamValueChanged;
  // A push button holds no value, so setting it is reported as unsupported, yet the call still
  // marks it as changed. Reading it is unsupported too, but reading it at a time answers
  // "unknown"; the statuses are deliberately checked one by one because they differ.
  EXPECT_EQ(s.paramSetValue(button, 1), kOfxStatErrUnsupported);
  EXPECT_TRUE(button_param->flags & kPlumeParamValueChanged);
  int on = 0;
  EXPECT_EQ(s.paramGetValue(button, &on), kOfxStatErrUnsupported);
  EXPECT_EQ(s.paramGetValueAtTime(button, 0.0, &on), kOfxStatErrUnknown);
  OfxParamHandle text = add(kPlumeParamString, L"text");
  EXPECT_EQ(s.paramSetValue(text, "hello"), kOfxStatOK);
  const char* got = nullptr;
  // The suite returns a pointer to text that it keeps itself, so the caller does not free it. The
  // next read of the parameter fetches the pointer anew and does not reuse this one.
  EXPECT_EQ(s.paramGetValue(text, &got), kOfxStatOK);
  EXPECT_STREQ(got, "hello");
  s.paramSetValueAtTime(text, 10.0, "later");
  // Strings cannot be interpolated: the text keyed at frame 10 is what a read at frame 12 returns.
  EXPECT_EQ(s.paramGetValueAtTime(text, 12.0, &got), kOfxStatOK);
  EXPECT_STREQ(got, "later");
  OfxParamHandle pos = add(kPlumeParamDouble2D, L"pos");
  double x = 0, y = 0;
  // Multi-dimensional kinds take one argument per component when set and one pointer per component
  // when read. Derivatives are not offered for this kind, as the status below shows.
  EXPECT_EQ(s.paramSetValue(pos, 1.5, -2.5), kOfxStatOK);
  EXPECT_EQ(s.paramGetValue(pos, &x, &y), kOfxStatOK);
  EXPECT_EQ(x, 1.5);
  EXPECT_EQ(y, -2.5);
  EXPECT_EQ(s.paramGetDerivative(pos, 0.0, &x, &y), kOfxStatErrUnknown);
  OfxParamHandle size = add(kPlumeParamInteger3D, L"size");
  int a = 0, b = 0, c = 0;
  EXPECT_EQ(s.paramSetValueAtTime(size, 5.0, 1, 2, 3), kOfxStatOK);
  EXPECT_EQ(s.paramGetValueAtTime(size, 6.0, &a, &b, &c), kOfxStatOK);
  // One sum checks all three components and their order: 1 + 2 * 10 + 3 * 100 = 321, and any two
  // swapped would give another number.
  EXPECT_EQ(a + b * 10 + c * 100, 321);
}

// ---- Frames of other times ----

// A frame set of seeded 8-bit frames of one size, that notes the times it is
// asked for; it fails every request when told to.
class SeededFrameSet final : public IQzFrameSetRead, public IQzFrameSurface {
 public:
  SeededFrameSet(int width, int height) : frame_(width, height, false) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    // The class inherits IUnknown through two interfaces, so each cast has to name the one meant.
    // IUnknown is answered through the same base as the frame set interface, which keeps the
    // object's COM identity a single pointer.
    if (iid == IID_IUnknown || iid == IID_IQzFrameSetRead) *out = static_cast<IQzFrameSetRead*>(this);
    else if (iid == IID_IQzFrameSurface) *out = static_cast<IQzFrameSurface*>(this);
    else return (*out = nullptr), E_NOINTERFACE;
    return S_OK;
  }
  // The counts are constants because the tests keep this object on the stack. No Release may
  // delete it, so the test must keep it alive for as long as an instance points to it.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  // The object serves as its own surface and has a single pixel buffer, so each new request
  // overwrites the frame handed out before. The time is noted ahead of the failure check, so
  // refused requests are listed too.
  HRESULT STDMETHODCALLTYPE GetFrame(int32_t, int64_t time, IQzFrameSurface** surface) override {
    asked.push_back(time);
    *surface = nullptr;
    if (fail) return E_FAIL;
    // The picture depends only on the time. Frame 9 at 30 frames per second is time 3,000,000 and
    // therefore seed 3000. Times that share the same value after the division by 1000 give the
    // same picture.
    frame_.Fill(static_cast<unsigned>(time / 1000));
    *surface = this;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetNativeFormat(uint32_t* format) override { return (*format = kSurfaceFormatArgb32), S_OK; }
  HRESULT STDMETHODCALLTYPE GetBounds(RECT* bounds) override {
    *bounds = RECT{0, 0, frame_.header.biWidth, frame_.header.biHeight};
    return S_OK;
  }
  // A surface is read from the top row down, but the buffer is stored bottom row first. So the
  // pointer starts at the last row in memory and the stride is negative. For 12 x 8 pixels the
  // stride is 48 and the start lies at byte 7 * 48 = 336.
  HRESULT STDMETHODCALLTYPE LockRead(BYTE** top, int32_t* stride, int32_t* rows) override {
    *top = frame_.pixels.data() + static_cast<size_t>(frame_.header.biHeight - 1) * frame_.stride;
    *stride = -frame_.stride;
    *rows = frame_.header.biHeight;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE UnlockRead() override { return S_OK; }
  // The served frame for `time`, bottom row first as the image holds it.
  Frame Served(int64_t time) {
    // Refilling with the seed of that time recreates what GetFrame delivered. The return is a
    // copy, so later requests leave the caller's picture as it is.
    frame_.Fill(static_cast<unsigned>(time / 1000));
    return frame_;
  }
  // Requested times in 100 ns units, oldest first. A test that reuses one set for several cases
  // looks at the last entry.
  std::vector<int64_t> asked;
  bool fail = false;

 private:
  Frame frame_;
};

// Clips are defined on descriptors only, under a name that is not empty, 20
// at most; a name defined again is the same clip. A look-up matches the name
// exactly, case and all.
TEST_F(OfxRenderTest, ClipsAreDefinedAndFoundByTheirExactNames) {
  const OfxImageEffectSuiteV1& suite = *PlumeOfx_ImageEffectSuite();
  CPlumePlugIn* descriptor = Descriptor(L"net.tavro.test.invert", kPlumeContextFilter);
  ASSERT_NE(descriptor, nullptr);
  CPlumePlugIn* instance = Instance(L"net.tavro.test.invert", kPlumeContextFilter);
  ASSERT_NE(instance, nullptr);
  auto effect = reinterpret_cast<OfxImageEffectHandle>(descriptor);
  OfxPropertySetHandle props = nullptr;
  const struct {
    const char* name;
    bool on_instance;
    OfxStatus status;
  } defines[] = {
      {nullptr, false, kOfxStatErrBadHandle},
      {"", false, kOfxStatErrBadHandle},
      {"Matte", true, kOfxStatErrBadHandle},
  };
  // The refused definitions must leave the number of clips as it was, and the same count then
  // tells the loop below how many are needed to reach the limit. The descriptor belongs to this
  // test's own manager, so the added clips do not reach other tests.
  const size_t before = descriptor->clips.size();
  for (const auto& c : defines) {
    SCOPED_TRACE(c.name != nullptr ? c.name : "(null)");
    auto target = reinterpret_cast<OfxImageEffectHandle>(c.on_instance ? instance : descriptor);
    EXPECT_EQ(suite.clipDefine(target, c.name, &props), c.status);
    EXPECT_EQ(props, nullptr);
  }
  EXPECT_EQ(descriptor->clips.size(), before);
  // Defined again, "Source" is the clip already there.
  ASSERT_EQ(suite.clipDefine(effect, "Source", &props), kOfxStatOK);
  // Getting the same property set back shows that no second clip was made; the unchanged count
  // confirms it.
  EXPECT_EQ(props, descriptor->FindClip(L"Source")->property_set->Handle());
  EXPECT_EQ(descriptor->clips.size(), before);
  for (size_t i = before; i < static_cast<size_t>(kPlumeMaxClips); ++i) {
    const std::string name = "Matte" + std::to_string(i);
    ASSERT_EQ(suite.clipDefine(effect, name.c_str(), &props), kOfxStatOK) << name;
  }
  EXPECT_EQ(suite.clipDefine(effect, "OneTooMany", &props), kOfxStatErrBadHandle);
  EXPECT_EQ(props, nullptr);
  EXPECT_EQ(descriptor->clips.size(), static_cast<size_t>(kPlumeMaxClips));

  // Two kinds of refusal are told apart: a usable name that matches no clip is a bad value, while
  // an empty or null name is a bad handle. "Sourc" makes sure that a mere prefix does not match.
  const struct {
    const char* name;
    OfxStatus status;
  } lookups[] = {
      {"Source", kOfxStatOK},
      {"Output", kOfxStatOK},
      {"source", kOfxStatErrValue},
      {"Sourc", kOfxStatErrValue},
      {"", kOfxStatErrBadHandle},
      {nullptr, kOfxStatErrBadHandle},
  };
  for (const auto& c : lookups) {
    SCOPED_TRACE(c.name != nullptr ? c.name : "(null)");
    OfxImageClipHandle clip = reinterpret_cast<OfxImageClipHandle>(&props);  // not left as it was
    props = reinterpret_cast<OfxPropertySetHandle>(&clip);
    EXPECT_EQ(suite.clipGetHandle(effect, c.name, &clip, &props), c.status);
    EXPECT_EQ(clip != nullptr, c.status == kOfxStatOK);
    EXPECT_EQ(props != nullptr, c.status == kOfxStatOK);
  }
}

// A block of image memory is made zeroed at its first lock and kept, through
// any locks and unlocks, until the record is freed; no bytes lock to null;
// a freed record is a bad handle.
TEST_F(OfxRenderTest, ImageMemoryKeepsOneBlockFromItsFirstLockToItsFree) {
  const OfxImageEffectSuiteV1& suite = *PlumeOfx_ImageEffectSuite();
  CPlumePlugIn* instance = Instance(L"net.tavro.test.invert", kPlumeContextFilter);
  ASSERT_NE(instance, nullptr);
  auto effect = reinterpret_cast<OfxImageEffectHandle>(instance);
  constexpr size_t kBytes = 256;
  OfxImageMemoryHandle memory = nullptr;
  ASSERT_EQ(suite.imageMemoryAlloc(effect, kBytes, &memory), kOfxStatOK);
  void* first = nullptr;
  ASSERT_EQ(suite.imageMemoryLock(memory, &first), kOfxStatOK);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(std::vector<unsigned char>(static_cast<unsigned char*>(first), static_cast<unsigned char*>(first) + kBytes),
            std::vector<unsigned char>(kBytes, 0));
  // The pattern marks the block, so that the last lock below can show that the contents, and not
  // just the address, survive once both locks have been undone.
  memset(first, 0x5A, kBytes);
  void* again = nullptr;
  EXPECT_EQ(suite.imageMemoryLock(memory, &again), kOfxStatOK);
  EXPECT_EQ(again, first);
  EXPECT_EQ(suite.imageMemoryUnlock(memory), kOfxStatOK);
  EXPECT_EQ(suite.imageMemoryUnlock(memory), kOfxStatOK);
  EXPECT_EQ(suite.imageMemoryLock(memory, &again), kOfxStatOK);
  EXPECT_EQ(again, first);
  EXPECT_EQ(static_cast<unsigned char*>(again)[kBytes - 1], 0x5A);
  EXPECT_EQ(suite.imageMemoryFree(memory), kOfxStatOK);
  // A record freed is a bad handle: a second free, a lock or an unlock of it
  // touches nothing.
  EXPECT_EQ(suite.imageMemoryFree(memory), kOfxStatErrBadHandle);
  void* stale = &memory;
  EXPECT_EQ(suite.imageMemoryLock(memory, &stale), kOfxStatErrBadHandle);
  EXPECT_EQ(stale, nullptr);
  EXPECT_EQ(suite.imageMemoryUnlock(memory), kOfxStatErrBadHandle);

  OfxImageMemoryHandle empty = nullptr;
  // Zero bytes is a valid request. Its lock succeeds and returns null, so a caller has to go by
  // the status and cannot take a null pointer as failure.
  ASSERT_EQ(suite.imageMemoryAlloc(effect, 0, &empty), kOfxStatOK);
  void* nothing = &empty;
  EXPECT_EQ(suite.imageMemoryLock(empty, &nothing), kOfxStatOK);
  EXPECT_EQ(nothing, nullptr);
  EXPECT_EQ(suite.imageMemoryFree(empty), kOfxStatOK);
  EXPECT_EQ(suite.imageMemoryLock(nullptr, &nothing), kOfxStatErrBadHandle);
}

TEST_F(OfxRenderTest, AClipHandsOutFramesOfOtherTimesThroughTheRendersFrameSource) {
  const OfxImageEffectSuiteV1& suite = *PlumeOfx_ImageEffectSuite();
  CPlumePlugIn* instance = Instance(L"net.tavro.test.invert", kPlumeContextFilter);
  ASSERT_NE(instance, nullptr);
  PlumeClip* clip = instance->FindClip(L"Source");
  ASSERT_NE(clip, nullptr);
  auto handle = reinterpret_cast<OfxImageClipHandle>(clip);
  constexpr int kW = 12, kH = 8;
  Frame current(kW, kH, false);
  current.Fill(3);
  // The current image is frame 10. A request for 10.3 still means that frame and needs no source,
  // whereas 10.5 is already a different one and is fetched. In the last case the set's frames are
  // 18 pixels wide, and the result is cut back to the 12 of the current image.
  const struct {
    const char* name;
    bool source;       // a frame source is set
    bool fail;         // it fails the request
    int servedWidth;   // the set's frames (the current image is kW x kH)
    double asked;      // frames
    OfxStatus status;
    bool isCurrent;    // the current image comes back
  } cases[] = {
      {"WithinTheCurrentFrame", false, false, kW, 10.3, kOfxStatOK, true},
      {"NoRenderRunning", false, false, kW, 9.0, kOfxStatFailed, false},
      {"AFrameEarlier", true, false, kW, 9.0, kOfxStatOK, false},
      {"HalfAFrameLater", true, false, kW, 10.5, kOfxStatOK, false},
      {"TheSourceFails", true, true, kW, 12.0, kOfxStatFailed, false},
      {"AWiderFrameIsCutAroundItsCentre", true, false, kW + 6, 4.0, kOfxStatOK, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SeededFrameSet frames(c.servedWidth, kH);
    frames.fail = c.fail;
    // The test does by hand what a render does: it wraps the current pixels in an image, gives it
    // its time in frames and attaches it to the clip. The image refers to `current`, which
    // therefore lives outside the loop.
    PlumeClipImage* image = PlumeClipImage_Create(&current.header, current.pixels.data(), current.stride);
    ASSERT_NE(image, nullptr);
    image->frame_time = 10.0;
    clip->connected = image;
    instance->frame_source = c.source ? static_cast<IQzFrameSetRead*>(&frames) : nullptr;
    OfxPropertySetHandle got = nullptr;
    EXPECT_EQ(suite.clipGetImage(handle, c.asked, nullptr, &got), c.status);
    if (c.status == kOfxStatOK) {
      ASSERT_NE(got, nullptr);
      EXPECT_EQ(got == image->property_set->Handle(), c.isCurrent);
    }
    if (c.status == kOfxStatOK && !c.isCurrent) {
      // Asked at the effect time of that frame, in 100 ns, truncated.
      const auto time = static_cast<int64_t>(c.asked * kSecond / instance->frame_rate);
      ASSERT_EQ(frames.asked, std::vector<int64_t>{time});
      ASSERT_NE(clip->fetched, nullptr);
      PlumeClipImage* fetched = clip->fetched;
      EXPECT_EQ(fetched->width, kW);
      EXPECT_EQ(fetched->height, kH);
      EXPECT_EQ(fetched->frame_time, c.asked);
      const Frame served = frames.Served(time);
      // Half the extra width is skipped on the left: (18 - 12) / 2 = 3 pixels, or 12 bytes. For
      // sets of equal width this is 0 and whole rows are compared.
      const int skip = (c.servedWidth - kW) / 2;
      for (int y = 0; y < kH; ++y) {
        ASSERT_EQ(memcmp(static_cast<const unsigned char*>(fetched->data) + static_cast<ptrdiff_t>(y) * fetched->row_bytes,
                         served.pixels.data() + static_cast<size_t>(y) * served.stride + skip * 4, kW * 4),
                  0)
            << "row " << y;
      }
      // Released by the plug-in, it is gone; the current image is not.
      EXPECT_EQ(suite.clipReleaseImage(got), kOfxStatOK);
      EXPECT_EQ(clip->fetched, nullptr);
    }
    EXPECT_EQ(clip->connected, image);
    // The frame set dies with this pass of the loop and the image is destroyed below, so both are
    // detached from the instance first. The instance lives on until TearDown and would otherwise
    // hold dangling pointers.
    instance->frame_source = nullptr;
    clip->connected = nullptr;
    PlumeClipImage_Destroy(image);
  }
}

// A plug-in named for logging logs through its instances' clips and the
// images they hand out as through its descriptor's; another plug-in logs
// nothing.
TEST_F(OfxRenderTest, ALoggedPlugInsInstanceClipsAndImagesWriteToItsLog) {
  // The fixture's manager was built without the logging variable, so it is replaced before any
  // instance exists. The new pointer goes into manager_, and TearDown deletes it as usual.
  delete manager_;
  SetEnvironmentVariableW(kPlumeLoggedPlugInsVariable, L"net.tavro.test.invert");
  HRESULT hr = E_FAIL;
  manager_ = new CPlumePlugInManager(&hr);
  // The variable is cleared as soon as the manager is constructed and before the scan. The logging
  // expected below therefore rests on what the constructor read, and later tests in this process
  // do not inherit the setting.
  SetEnvironmentVariableW(kPlumeLoggedPlugInsVariable, nullptr);
  ASSERT_EQ(hr, S_OK);
  manager_->SetHostName(L"Tavro", 10, 469);
  ASSERT_EQ(manager_->ScanAll(OfxRenderExePath().c_str()), S_OK);
  const struct {
    const wchar_t* identifier;
    PlumeContext context;
    const wchar_t* clip;
    bool logged;
  } cases[] = {{L"net.tavro.test.invert", kPlumeContextFilter, L"Source", true},
               {L"net.tavro.test.wipe", kPlumeContextTransition, L"SourceTo", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.identifier);
    CPlumePlugIn* instance = Instance(c.identifier, c.context);
    ASSERT_NE(instance, nullptr);
    PlumeClip* clip = instance->FindClip(c.clip);
    ASSERT_NE(clip, nullptr);
    // The instance has a log object whether or not its plug-in is named. What differs is the link
    // from the property sets: the clip's set points to the log for the named plug-in and stays
    // null for the other.
    ASSERT_NE(instance->plugin_log, nullptr);
    EXPECT_EQ(clip->property_set->log, c.logged ? instance->plugin_log : nullptr);
    Frame current(8, 4, false);
    PlumeClipImage* image = PlumeClipImage_Create(&current.header, current.pixels.data(), current.stride);
    ASSERT_NE(image, nullptr);
    image->frame_time = 10.0;
    clip->connected = image;
    SeededFrameSet frames(8, 4);
    instance->frame_source = static_cast<IQzFrameSetRead*>(&frames);
    OfxPropertySetHandle got = nullptr;
    // The current image is frame 10, so asking for 9.0 forces a fetch and yields a new image,
    // whose property set must carry the same log link as its clip.
    ASSERT_EQ(PlumeOfx_ImageEffectSuite()->clipGetImage(reinterpret_cast<OfxImageClipHandle>(clip), 9.0, nullptr, &got),
              kOfxStatOK);
    ASSERT_NE(clip->fetched, nullptr);
    EXPECT_EQ(clip->fetched->property_set->log, c.logged ? instance->plugin_log : nullptr);
    EXPECT_EQ(PlumeOfx_ImageEffectSuite()->clipReleaseImage(got), kOfxStatOK);
    instance->frame_source = nullptr;
    clip->connected = nullptr;
    PlumeClipImage_Destroy(image);
  }
}

// While a render hands a clip one field of its frame, a frame of another
// time comes as the field its time falls on (the second field from 0.4 to
// 0.6 into a frame), presented as the clip's extraction asks; a render of
// whole frames gets whole frames.
TEST_F(OfxRenderTest, FramesOfOtherTimesComeAsTheFieldTheirTimeFallsOn) {
  const OfxImageEffectSuiteV1& suite = *PlumeOfx_ImageEffectSuite();
  CPlumePlugIn* instance = Instance(L"net.tavro.test.invert", kPlumeContextFilter);
  ASSERT_NE(instance, nullptr);
  PlumeClip* clip = instance->FindClip(L"Source");
  ASSERT_NE(clip, nullptr);
  auto handle = reinterpret_cast<OfxImageClipHandle>(clip);
  constexpr int kW = 4, kH = 6;
  SeededFrameSet frames(kW, kH);
  instance->frame_source = static_cast<IQzFrameSetRead*>(&frames);
  const int32_t keptExtraction = clip->field_extraction;
  // Rows are counted from the bottom, so parity 0 is the lower field and parity 1 the upper. With
  // the lower field first, 9.0 shows the lower and 9.5 the upper one. 7.45 is still within the
  // span of the second field, while 7.7 is past it and gives the first field again.
  const struct {
    const char* name;
    int32_t extraction;
    int32_t currentField;  // the field the render hands over (kPlumeImageFieldBoth: whole frames)
    int32_t order;         // the frame's first field
    double asked;          // frames
    int32_t field;         // the fetched image's
    int height;
    int parity;            // the frame's rows it shows: those of this parity (-1: every row)
  } cases[] = {
      {"SingleFirstField", kPlumeExtractSingle, kPlumeImageFieldLower, kPlumeImageFieldLower, 9.0, kPlumeImageFieldLower,
       kH / 2, 0},
      {"SingleSecondField", kPlumeExtractSingle, kPlumeImageFieldUpper, kPlumeImageFieldLower, 9.5,
       kPlumeImageFieldUpper, kH / 2, 1},
      {"SingleUpperFirst", kPlumeExtractSingle, kPlumeImageFieldUpper, kPlumeImageFieldUpper, 3.2,
       kPlumeImageFieldUpper, kH / 2, 1},
      {"DoubledSecondField", kPlumeExtractDoubled, kPlumeImageFieldUpper, kPlumeImageFieldLower, 7.45,
       kPlumeImageFieldUpper, kH, 1},
      {"DoubledPastTheSecondField", kPlumeExtractDoubled, kPlumeImageFieldUpper, kPlumeImageFieldLower, 7.7,
       kPlumeImageFieldLower, kH, 0},
      {"WholeFramesStayWhole", kPlumeExtractSingle, kPlumeImageFieldBoth, kPlumeImageFieldLower, 9.5,
       kPlumeImageFieldBoth, kH, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clip->field_extraction = c.extraction;
    Frame current(kW, kH, false);
    PlumeClipImage* image = PlumeClipImage_Create(&current.header, current.pixels.data(), current.stride);
    ASSERT_NE(image, nullptr);
    image->field_order = c.order;
    image->field = kPlumeImageFieldBoth;
    // Presenting one field turns the attached image into what a field render would hand over. When
    // it is left out, the image stays whole, and the fetch is expected to return every row even at
    // 9.5.
    if (c.currentField != kPlumeImageFieldBoth)
      ASSERT_TRUE(PlumeClipImage_PresentField(image, c.extraction, c.currentField, true));
    clip->connected = image;
    OfxPropertySetHandle got = nullptr;
    ASSERT_EQ(suite.clipGetImage(handle, c.asked, nullptr, &got), kOfxStatOK);
    PlumeClipImage* fetched = clip->fetched;
    ASSERT_NE(fetched, nullptr);
    EXPECT_EQ(fetched->field, c.field);
    ASSERT_EQ(fetched->height, c.height);
    // The time is taken from the last request and not computed here, because the set is shared by
    // all cases and its list keeps growing.
    const Frame served = frames.Served(frames.asked.back());
    for (int y = 0; y < c.height; ++y) {
      // Maps a row of the fetched image to its row in the frame. A single field takes every second
      // row: y = 2 with parity 1 is row 5. A doubled field shows each of its rows twice: y = 2 and
      // y = 3 with parity 1 both come from row 3. A whole frame maps each row to itself.
      const int from = c.parity < 0 ? y : (c.extraction == kPlumeExtractSingle ? 2 * y : (y & ~1)) + c.parity;
      ASSERT_EQ(memcmp(static_cast<const unsigned char*>(fetched->data) + static_cast<ptrdiff_t>(y) * fetched->row_bytes,
                       served.pixels.data() + static_cast<size_t>(from) * served.stride, kW * 4),
                0)
          << "row " << y;
    }
    EXPECT_EQ(suite.clipReleaseImage(got), kOfxStatOK);
    clip->connected = nullptr;
    PlumeClipImage_Destroy(image);
  }
  clip->field_extraction = keptExtraction;
  instance->frame_source = nullptr;
}

TEST_F(OfxRenderTest, FramesOfOtherTimesComeInTheCurrentImagesDepthAndOrderAndGoWithTheClip) {
  const OfxImageEffectSuiteV1& suite = *PlumeOfx_ImageEffectSuite();
  CPlumePlugIn* instance = Instance(L"net.tavro.test.invert", kPlumeContextFilter);
  ASSERT_NE(instance, nullptr);
  PlumeClip* clip = instance->FindClip(L"Source");
  auto handle = reinterpret_cast<OfxImageClipHandle>(clip);
  constexpr int kW = 5, kH = 3;
  SeededFrameSet frames(kW, kH);
  instance->frame_source = static_cast<IQzFrameSetRead*>(&frames);
  // The frame set delivers 8-bit, blue-first pixels in both cases, so each one needs a conversion
  // to match the current image: to floats in the first, to red-first bytes in the second.
  const struct {
    const char* name;
    bool floatCurrent;
    bool redFirst;
  } cases[] = {{"Floats", true, false}, {"RedFirstBytes", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Frame current(kW, kH, c.floatCurrent);
    PlumeClipImage* image = PlumeClipImage_Create(&current.header, current.pixels.data(), current.stride);
    ASSERT_NE(image, nullptr);
    image->bgra_order = !c.redFirst;
    clip->connected = image;
    OfxPropertySetHandle got = nullptr;
    ASSERT_EQ(suite.clipGetImage(handle, 2.0, nullptr, &got), kOfxStatOK);
    PlumeClipImage* fetched = clip->fetched;
    ASSERT_NE(fetched, nullptr);
    Frame served = frames.Served(frames.asked.back());
    // Pixel 1 of row 2 is compared, away from the origin, so a wrong row stride or pixel size in
    // the fetched image would pick up other values.
    const unsigned char* bgra = served.Byte(1, 2);
    if (c.floatCurrent) {
      EXPECT_EQ(fetched->header->biBitCount, 128);
      const float* pixel = reinterpret_cast<const float*>(static_cast<const unsigned char*>(fetched->data) +
                                                          2 * fetched->row_bytes) + 4;
      // Blue first, as the current image is.
      EXPECT_TRUE(fetched->bgra_order);
      // The bytes become floats by division by 255. The comparison allows a tiny difference, since
      // the conversion may round in another way than the division written here.
      EXPECT_NEAR(pixel[0], bgra[0] / 255.0f, 1e-6);
      EXPECT_NEAR(pixel[2], bgra[2] / 255.0f, 1e-6);
    } else {
      EXPECT_EQ(fetched->header->biBitCount, 32);
      EXPECT_FALSE(fetched->bgra_order);
      const unsigned char* pixel = static_cast<const unsigned char*>(fetched->data) + 2 * fetched->row_bytes + 4;
      // Red and blue have changed places: the first byte of the fetched pixel is the served red
      // and the third is the served blue.
      EXPECT_EQ(pixel[0], bgra[2]);
      EXPECT_EQ(pixel[2], bgra[0]);
    }
    // Not released by the plug-in: the clip frees it when it goes (the
    // instance's destruction at the end of the test), or here, now.
    if (c.floatCurrent) PlumeClip_FreeFetched(clip);
    // The float image has just been freed explicitly. The red-first one is left attached on
    // purpose, so that deleting the instance in TearDown has a fetched image to free.
    EXPECT_EQ(clip->fetched == nullptr, c.floatCurrent);
    clip->connected = nullptr;
    PlumeClipImage_Destroy(image);
  }
  // A stereoscopic request for the view not being rendered is refused.
  OfxPropertySetHandle other = nullptr;
  const OfxTavroStereoscopicImageEffectSuiteV1& stereo = *PlumeOfx_StereoscopicImageEffectSuite();
  EXPECT_EQ(stereo.clipGetStereoscopicImage(handle, 2.0, 1, nullptr, &other), kOfxStatFailed);
  EXPECT_EQ(other, nullptr);
  // `frames` ends with this function while the instance lives until TearDown, so the instance must
  // let go of it here.
  instance->frame_source = nullptr;
}

}  // namespace
