// Cooked render states of DirectX Transform instances over our own transform
// server: what they render at a time, their keys, view bypass, private and
// shared objects under render threads, and the guard that bypasses a
// misbehaving plug-in for one frame.
#include "plumeengine/cookeddxt.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "kernel/dib/qzpixeltype.h"
#include "kernel/videofx/qzvideofiltercache.h"
#include "model/core/videoeffectchain.h"
#include "model/tests/fakevideoeffects.h"
#include "plumeengine/chainframe.h"
#include "plumeengine/fxrenderguard.h"
#include "plumeengine/tests/plugintables.h"
#include "plumeengine/tests/transformserver.h"
#include "plumeengine/tests/testtransform/testtransform.h"
#include "plumeengine/videoeffectsmodelservice.h"
#include "plumeengine/videoplugininstancedxt.h"
#include "plumeengine/videopluginlist.h"

namespace {

using namespace plume_test;
using CookedStateTest = TransformServerTest;

// The instance has one keyframe at time 0 and one at kSecondKey. Between them the expected picture
// mixes the two separately rendered pictures, not a picture rendered at a strength in between.
TEST_F(CookedStateTest, AFilterRendersTheKeyframeStatesAroundItsTimeMixedByThePosition) {
  CVideoPluginInstance* instance = NewInstance(40, kStrongKey);
  const Frame input(7);
  const auto low = Scaled(input.Bytes(), 40), high = Scaled(input.Bytes(), kStrongKey);
  // Position is the fraction of the way to the second keyframe: 250 gives 0.25, so that keyframe
  // is at 1000. At and after it the position is 0 again, because the last keyframe's state is then
  // rendered alone.
  struct Case {
    int64_t time;
    double position;
  } cases[] = {{0, 0.0}, {250, 0.25}, {500, 0.5}, {kSecondKey, 0.0}, {kSecondKey + 300, 0.0}};
  for (BOOL privateCopy : {FALSE, TRUE}) {
    for (const Case& c : cases) {
      CookedPtr cooked = Cook(instance, privateCopy, c.time);
      ASSERT_NE(cooked, nullptr);
      // Position 0 occurs at both ends, so the time decides which picture is expected.
      const auto expected = c.time >= kSecondKey ? high : Mixed(low, high, c.position);
      EXPECT_EQ(Render(cooked.get(), input), expected) << "time " << c.time << " private " << privateCopy;
      EXPECT_DOUBLE_EQ(cooked->position, c.position);
    }
  }
}

TEST_F(CookedStateTest, TheFirstKeyframesCurveShapesThePositionAndAHoldCurveKeepsItsState) {
  CVideoPluginInstance* instance = NewInstance(40, kStrongKey);
  const Frame input(9);
  const auto low = Scaled(input.Bytes(), 40), high = Scaled(input.Bytes(), kStrongKey);
  // The curve reshapes the linear fraction t = 0.25: fast is 1 - 0.75 * 0.75 = 0.4375, slow is
  // 0.25 * 0.25 = 0.0625, and smooth is 3t² - 2t³ = 0.1875 - 0.03125 = 0.15625. Hold, and the
  // values 6 and 7, stay at 0.
  struct Case {
    int32_t curve;
    double position;  // at a quarter of the way
  } cases[] = {{kQzKeyCurveLinear, 0.25},   {kQzKeyCurveFast, 0.4375},  {kQzKeyCurveSlow, 0.0625},
               {kQzKeyCurveSmooth, 0.15625}, {kQzKeyCurveSharp, 0.0625}, {kQzKeyCurveHold, 0.0},
               {6, 0.0},                     {7, 0.0}};
  for (const Case& c : cases) {
    // The keyframe that begins the span is the one whose curve counts, so only keyframe 0 is
    // changed.
    ASSERT_EQ(instance->SetKeyframeCurve(0, c.curve), S_OK);
    CookedPtr cooked = Cook(instance, FALSE, kSecondKey / 4);
    auto* dxt = static_cast<CVideoPluginCookedDXT*>(cooked.get());
    EXPECT_DOUBLE_EQ(dxt->position, c.position) << "curve " << c.curve;
    // A second state block is kept only when it has a share in the mix; at position 0 its size is
    // 0 and the first state renders alone.
    EXPECT_EQ(dxt->size2 == 0, c.position == 0.0) << "curve " << c.curve;
    EXPECT_EQ(Render(cooked.get(), input), c.position == 0.0 ? low : Mixed(low, high, c.position))
        << "curve " << c.curve;
  }
}

TEST_F(CookedStateTest, APrivateStateOwnsAnObjectOfItsOwnAndASharedOneTheCachesFilter) {
  CVideoPluginInstance* instance = NewInstance(30);
  // Counted after the instance is made, so the filter in its cache is already part of the
  // baseline.
  const LONG before = live_();
  CookedPtr shared = Cook(instance, FALSE, 0);
  EXPECT_FALSE(shared->OwnsPrivateObject());
  // A shared state uses the very filter object in the instance's cache, which is why cooking it
  // adds no live object.
  EXPECT_EQ(static_cast<CVideoPluginCookedDXT*>(shared.get())->transform, instance->GetFilterCache()->filter);
  EXPECT_EQ(live_(), before);
  CookedPtr own = Cook(instance, TRUE, 0);
  EXPECT_TRUE(own->OwnsPrivateObject());
  EXPECT_EQ(live_(), before + 1);
  own.reset();
  EXPECT_EQ(live_(), before) << "the private object goes with its state";
}

TEST_F(CookedStateTest, APrivateCopyThatCannotBeMadeHandsOutNoState) {
  CVideoPluginInstance* instance = NewInstance(30);
  const CLSID kept = instance->GetFilterCache()->clsid;
  // The private copy is created from the cache's class id, so an id without a server makes that
  // step fail while the instance keeps its working filter.
  instance->GetFilterCache()->clsid = plume_test::TestClsid(99);  // no server for it
  // Starts as a non-null dummy, so the null check below proves that a failing call clears the out
  // pointer. It must not be dereferenced.
  CVideoPluginCookedInfo* cooked = reinterpret_cast<CVideoPluginCookedInfo*>(1);
  EXPECT_TRUE(FAILED(instance->CreateCooked(&cooked, TRUE, 0, 0, -1, 30.0)));
  EXPECT_EQ(cooked, nullptr);
  // The real class id goes back before the instance is used again or torn down.
  instance->GetFilterCache()->clsid = kept;
  EXPECT_EQ(instance->CreateCooked(nullptr, TRUE, 0, 0, -1, 30.0), E_POINTER);
}

TEST_F(CookedStateTest, KeysLeaveThePositionOutWhenTheBlocksAreEqual) {
  // The flat instance has the same state at both keyframes, so any mix of the two gives one
  // picture. The ramp goes from 20 to 80, so there the position matters.
  CVideoPluginInstance* flat = NewInstance(60, 60);
  CVideoPluginInstance* ramp = NewInstance(20, 80);
  auto keyOf = [](CVideoPluginCookedInfo* c) {
    KeyBytes key;
    c->HashInto(&key);
    return key.bytes;
  };
  // These times are positions 0.1 and 0.7, yet with equal blocks the digest and the key must not
  // change, so one rendered frame can stand for both.
  CookedPtr flatA = Cook(flat, FALSE, 100), flatB = Cook(flat, FALSE, 700);
  EXPECT_EQ(flatA->AddToDigest(0), flatB->AddToDigest(0));
  EXPECT_EQ(keyOf(flatA.get()), keyOf(flatB.get()));
  CookedPtr rampA = Cook(ramp, FALSE, 100), rampB = Cook(ramp, FALSE, 700);
  EXPECT_NE(rampA->AddToDigest(0), rampB->AddToDigest(0));
  EXPECT_NE(keyOf(rampA.get()), keyOf(rampB.get()));
  EXPECT_NE(flatA->AddToDigest(0), rampA->AddToDigest(0));
  // Bypass words are part of both.
  CookedPtr before = Cook(ramp, FALSE, 100);
  // The earlier state was cooked before this call and keeps the bypass words it captured, so the
  // two differ although time and filter state are the same.
  ramp->SetBypassFor(TRUE, 1);
  CookedPtr after = Cook(ramp, FALSE, 100);
  EXPECT_NE(before->AddToDigest(0), after->AddToDigest(0));
  EXPECT_NE(keyOf(before.get()), keyOf(after.get()));
}

TEST_F(CookedStateTest, AViewBypassCopiesTheSourceOnlyForThatViewOfAStereoscopicRender) {
  CVideoPluginInstance* instance = NewInstance(25);
  // Set before cooking, because a state takes the bypass words as they are when it is made.
  instance->SetBypassFor(TRUE, 1);
  CookedPtr cooked = Cook(instance, TRUE, 0);
  const Frame input(3);
  const auto rendered = Scaled(input.Bytes(), 25);
  // View 1 of 2 is the bypassed one, so its source comes through untouched.
  EXPECT_EQ(Render(cooked.get(), input, 1, 2), input.Bytes());
  EXPECT_EQ(Render(cooked.get(), input, 0, 2), rendered);
  EXPECT_EQ(Render(cooked.get(), input, 1, 1), rendered) << "mono renders ignore the view words";
}

TEST_F(CookedStateTest, AnInPlaceFilterRendersTheOutputItself) {
  CVideoPluginInstance* instance = NewInstance(40, kStrongKey);
  CookedPtr cooked = Cook(instance, FALSE, 500);
  Frame frame(11);
  // Worked out before the render, which overwrites the frame's pixels. Time 500 is halfway to the
  // second keyframe, so the two strengths count equally.
  const auto expected = Mixed(Scaled(frame.Bytes(), 40), Scaled(frame.Bytes(), kStrongKey), 0.5);
  // An empty source image tells the filter to take the output's own pixels as its input.
  const VideoFxImage none = {};
  ASSERT_EQ(cooked->ApplyFilter(frame.Image(), none, TRUE, nullptr, 0, 1, 0, 0.0, 0, 0), S_OK);
  EXPECT_EQ(frame.Bytes(), expected);
}

TEST_F(CookedStateTest, ATransitionMixesFromAndToByItsProgress) {
  CVideoPluginInstance* instance = NewInstance(50);
  const Frame from(1), to(2);
  // With a length of 1000 these times are progress 0, 0.25 and 1: the first picture alone, a mix,
  // and the second picture alone.
  for (int64_t time : {0, 250, 1000}) {
    CookedPtr cooked = Cook(instance, TRUE, time, 1000);
    Frame output;
    ASSERT_EQ(cooked->ApplyTransition(output.Image(), from.Image(), TRUE, to.Image(), TRUE, nullptr, 0, 1, 0, 0.0, 0),
              S_OK);
    // The mix below narrows this to float before rounding to a byte. At 0.25, a byte going from
    // 100 to 200 becomes 100 + 100 * 0.25 = 125.
    const double p = time / 1000.0;
    std::vector<BYTE> expected(from.Bytes().size());
    const auto a = from.Bytes(), b = to.Bytes();
    for (size_t i = 0; i < a.size(); ++i)
      expected[i] = static_cast<BYTE>(std::lround(a[i] + (b[i] - a[i]) * static_cast<double>(static_cast<float>(p))));
    EXPECT_EQ(output.Bytes(), expected) << "time " << time;
  }
}

TEST_F(CookedStateTest, UncookedRendersAndTheFiltersOwnInterfacesReachTheFilter) {
  CVideoPluginInstance* instance = NewInstance(40, kStrongKey);
  const Frame input(5);
  Frame output;
  // Without a cooked state the time is given directly: 250 again lies a quarter of the way between
  // the keyframes.
  ASSERT_EQ(instance->ApplyFilter(output.Image(), input.Image(), 250.0, nullptr), S_OK);
  EXPECT_EQ(output.Bytes(), Mixed(Scaled(input.Bytes(), 40), Scaled(input.Bytes(), kStrongKey), 0.25));
  const Frame to(6);
  // Here the number is the progress, not a time, and 1.0 shows the second picture alone.
  ASSERT_EQ(instance->ApplyTransition(output.Image(), input.Image(), to.Image(), 1.0, nullptr), S_OK);
  EXPECT_EQ(output.Bytes(), to.Bytes());

  // These calls go through the instance to the filter's own interfaces. The setting interface of
  // the same filter object is then read to show that the values arrived.
  EXPECT_EQ(instance->SetOutputSize(320, 240), S_OK);
  EXPECT_EQ(instance->SetRenderDuration(12345, 0, 0), S_OK);
  EXPECT_EQ(instance->CallFilterOption(77, 0), S_OK);
  // Setting hands out a reference that this test must release, as it does at the end.
  ITestTransformSetting* setting = Setting(instance->GetFilterCache()->filter);
  ASSERT_NE(setting, nullptr);
  EXPECT_EQ(setting->OutputSize().cx, 320);
  EXPECT_EQ(setting->OutputSize().cy, 240);
  EXPECT_EQ(setting->Duration(), 12345);
  EXPECT_EQ(setting->Option(), 77);
  const VideoFxFormat format = {640, 480, 25.0, 1.0};
  // One call carries both the duration and the format, so both are read back.
  EXPECT_EQ(instance->SetTimeContext(1000, &format), S_OK);
  EXPECT_EQ(setting->ContextDuration(), 1000);
  EXPECT_EQ(setting->ContextWidth(), 640);
  EXPECT_EQ(instance->SetVideoFormat(&format), S_OK);
  EXPECT_EQ(setting->FormatWidth(), 640);
  // A null format is accepted and resets the filter's format width to 0.
  EXPECT_EQ(instance->SetVideoFormat(nullptr), S_OK);
  EXPECT_EQ(setting->FormatWidth(), 0) << "no format";
  setting->Release();
}

// The render log's lines, in order.
std::vector<std::string> LogLines(const std::wstring& path) {
  // Narrows the path one character at a time, which suits only ASCII paths. A file that cannot be
  // opened gives no lines, and the callers' count checks then fail.
  std::ifstream file(std::string(path.begin(), path.end()));
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

// The filter's own interfaces run under the fault guard: a filter that
// faults or throws when it is told its time context (the first call the
// video FX window makes of its current plug-in) comes back with the fault's
// code, is named once in the render log, and is called through those
// interfaces no more; the program goes on and the filter still renders.
struct TellFaultCase {
  int32_t strength;
  HRESULT first;       // what the first call returns
  const char* text;    // what the render log says (null: nothing)
};
// Two filters that misbehave in different ways, then a sound one as a control that must be called
// normally and leave nothing in the log.
constexpr TellFaultCase kTellFaultCases[] = {
    {kTestTransformFaultsWhenTold, HRESULT_FROM_NT(EXCEPTION_ACCESS_VIOLATION), "an access violation"},
    {kTestTransformThrowsWhenTold, E_UNEXPECTED, "threw an exception"},
    {60, S_OK, nullptr}};

TEST_F(CookedStateTest, AFilterThatFaultsWhenToldIsSurvivedLoggedOnceAndCalledNoMore) {
  const std::wstring logPath = folder_ + L"cookedstate_tell.log";
  // Starts without a file, so the lines read back at the end come from this run.
  DeleteFileW(logPath.c_str());
  ASSERT_EQ(VideoFx_RenderLog().Open(logPath.c_str()), S_OK);
  const VideoFxFormat format = {640, 480, 25.0, 1.0};
  for (const TellFaultCase& c : kTellFaultCases) {
    CVideoPluginInstance* instance = NewInstance(c.strength);
    EXPECT_EQ(instance->SetTimeContext(1000, &format), c.first) << "strength " << c.strength;
    // Once a filter has faulted, later calls return E_UNEXPECTED whatever the first fault was. An
    // access violation's own code is therefore seen only once.
    const HRESULT later = c.first == S_OK ? S_OK : E_UNEXPECTED;
    EXPECT_EQ(instance->SetVideoFormat(&format), later) << "strength " << c.strength;
    EXPECT_EQ(instance->SetOutputSize(320, 240), later) << "strength " << c.strength;
    EXPECT_EQ(instance->SetRenderDuration(5, 0, 0), later) << "strength " << c.strength;
    EXPECT_EQ(instance->CallFilterOption(7, 0), later) << "strength " << c.strength;
    ITestTransformSetting* setting = Setting(instance->GetFilterCache()->filter);
    ASSERT_NE(setting, nullptr);
    // The width is still 0 after SetVideoFormat, which shows that the call was stopped before it
    // reached the filter rather than failing inside it.
    EXPECT_EQ(setting->FormatWidth(), c.first == S_OK ? 640 : 0) << "strength " << c.strength << ": not called again";
    setting->Release();
    const Frame input(9);
    Frame output;
    // The block covers only the calls that tell the filter something; rendering through the same
    // filter goes on.
    ASSERT_EQ(instance->ApplyFilter(output.Image(), input.Image(), 0.0, nullptr), S_OK) << "strength " << c.strength;
    // Strengths below 0 are expected to draw as strength 0.
    EXPECT_EQ(output.Bytes(), Scaled(input.Bytes(), c.strength < 0 ? 0 : c.strength)) << "strength " << c.strength;
  }
  // The log is closed before it is read back.
  VideoFx_RenderLog().Close();
  const std::vector<std::string> lines = LogLines(logPath);
  // Walks the log beside the table: a row with a text uses up one line, the sound row none. Five
  // calls are made on a faulty filter, yet it gets one line, so the table gives two in all.
  size_t line = 0;
  for (const TellFaultCase& c : kTellFaultCases) {
    if (!c.text) continue;
    ASSERT_LT(line, lines.size()) << "strength " << c.strength;
    EXPECT_NE(lines[line].find("\"Test Dimmer\" failed in SetTimeContext"), std::string::npos) << lines[line];
    EXPECT_NE(lines[line].find(c.text), std::string::npos) << lines[line];
    ++line;
  }
  // Catches extra lines as well, which the loop above would not notice.
  EXPECT_EQ(lines.size(), line) << "one line a filter";
}

// Render threads: several instances, half rendering through private objects
// and half through their shared filter, over many frames; 1 and 16 threads
// give the same pixels, and those of the reference.
struct StressJob {
  // Plain pointers without ownership: the states and frames have to live until the threads are
  // joined.
  CVideoPluginCookedInfo* cooked;
  const Frame* input;
  Frame* output;
};

// Spreads the jobs over the threads through a shared counter, so the number of threads changes who
// renders a job and when, but not which jobs are done.
void RunJobs(std::vector<StressJob>& jobs, int threads) {
  std::atomic<size_t> next{0};
  // Workers only count their failures; the check is made on the calling thread once they have
  // finished.
  std::atomic<int> failures{0};
  auto work = [&] {
    // fetch_add gives an index to one thread only, so no job runs twice. A thread stops at its
    // first index past the end: 72 jobs and 16 threads leave the counter at 88.
    for (size_t i; (i = next.fetch_add(1)) < jobs.size();) {
      StressJob& job = jobs[i];
      // Two jobs may use the same shared filter object at the same moment, but an output belongs
      // to one job.
      if (job.cooked->ApplyFilter(job.output->Image(), job.input->Image(), TRUE, nullptr, 0, 1, 0, 0.0, 0, 0) != S_OK)
        failures.fetch_add(1);
    }
  };
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) pool.emplace_back(work);
  // The worker refers to this function's locals, so the threads must be joined before it returns.
  for (std::thread& t : pool) t.join();
  EXPECT_EQ(failures.load(), 0);
}

TEST_F(CookedStateTest, RenderThreadsGiveTheSamePixelsWithOneAndSixteenThreads) {
  constexpr int kInstances = 6;
  constexpr int kFrames = 12;
  for (uint32_t seed : {1u, 2u, 3u, 4u}) {
    // A new chain for a seed drops the instances of the seed before.
    chain = std::make_unique<CVideoEffectChain>();
    // A fixed seed repeats the same strengths and times on a later run, so a failure can be
    // reproduced from the seed in its message.
    std::mt19937 random(seed);
    struct Effect {
      CVideoPluginInstance* instance;
      int first, second;
      BOOL privateCopy;
    };
    std::vector<Effect> effects;
    for (int i = 0; i < kInstances; ++i) {
      // Strengths run from 0 to 100. The first is drawn before the second, which keeps the
      // sequence fixed.
      const int first = static_cast<int>(random() % 101), second = static_cast<int>(random() % 101);
      // Odd instances use private copies and even ones their shared filter, three of each.
      effects.push_back({NewInstance(first, second), first, second, i % 2 ? TRUE : FALSE});
    }
    std::vector<std::unique_ptr<Frame>> inputs;
    for (int f = 0; f < kFrames; ++f) inputs.push_back(std::make_unique<Frame>(seed * 100 + f));
    // Every instance on every frame at a time of the frame's own.
    std::vector<CookedPtr> cooked;
    std::vector<std::vector<BYTE>> expected;
    // Jobs are laid out effect by effect, so job j belongs to effect j / 12 and frame j % 12: job
    // 29 is effect 2 on frame 5. The runs below find a job's input by that rule.
    for (const Effect& e : effects) {
      for (int f = 0; f < kFrames; ++f) {
        // Reaches up to 199 past the second keyframe, so times after the last keyframe are covered
        // too.
        const int64_t time = static_cast<int64_t>(random() % (kSecondKey + 200));
        cooked.push_back(Cook(e.instance, e.privateCopy, time));
        const double p = time >= kSecondKey ? 1.0 : static_cast<double>(time) / kSecondKey;
        const auto a = Scaled(inputs[f]->Bytes(), e.first), b = Scaled(inputs[f]->Bytes(), e.second);
        // Past the second keyframe its picture stands alone, and equal strengths need no mix;
        // otherwise the two pictures are mixed by the position.
        expected.push_back(p >= 1.0 ? b : (e.first == e.second ? a : Mixed(a, b, p)));
      }
    }
    std::vector<std::vector<BYTE>> results[2];
    const int threadCounts[2] = {1, 16};
    // Both runs use the same cooked states but fresh outputs, so a difference between them can
    // only come from threading.
    for (int run = 0; run < 2; ++run) {
      std::vector<std::unique_ptr<Frame>> outputs;
      std::vector<StressJob> jobs;
      for (size_t j = 0; j < cooked.size(); ++j) {
        // Frames are allocated one by one because the jobs point at them; frames held directly in
        // the vector would move as it grows.
        outputs.push_back(std::make_unique<Frame>());
        jobs.push_back({cooked[j].get(), inputs[j % kFrames].get(), outputs.back().get()});
      }
      RunJobs(jobs, threadCounts[run]);
      // Copied out now, as the output frames go away at the end of the run.
      for (const auto& o : outputs) results[run].push_back(o->Bytes());
    }
    ASSERT_EQ(results[0].size(), expected.size());
    for (size_t j = 0; j < expected.size(); ++j) {
      // The run with one thread is checked against the reference first, so a wrong picture can be
      // told from one that only goes wrong with 16 threads.
      EXPECT_EQ(results[0][j], expected[j]) << "seed " << seed << " job " << j;
      EXPECT_EQ(results[1][j], results[0][j]) << "seed " << seed << " job " << j << " with 16 threads";
    }
    // The states go while the chain whose instances they were cooked from is still there.
    cooked.clear();
  }
}

// The test transform at strengths that make it fail, hand back no image or
// lift every colour above its alpha, then at a good strength; `text` is what
// the render log says of a failure (none for the two that render).
struct RenderFaultCase {
  // One way of misbehaving: the strength that triggers it, the fault the guard reports and the
  // words expected in the log. A null text also marks the rows that count as rendered.
  int32_t strength;
  VideoFxRenderFault fault;
  const char* text;
};
constexpr RenderFaultCase kRenderFaultCases[] = {{kTestTransformFails, kVideoFxRenderError, "returned a failure"},
                                                 {kTestTransformNoImage, kVideoFxRenderNoImage, "returned no image"},
                                                 {kTestTransformOutOfRange, kVideoFxRenderFine, nullptr},
                                                 {70, kVideoFxRenderFine, nullptr}};

// A misbehaving plug-in is bypassed for the frame, logged by name, and the
// frame still renders. One that lifts colours above their alpha (here every
// pixel's, to white over alpha 0) keeps its picture with the colours brought
// down to the alpha: transparent black, not logged.
TEST_F(CookedStateTest, AFailingPluginIsBypassedForTheFrameAndLoggedByName) {
  const std::wstring logPath = folder_ + L"cookedstate_render.log";
  DeleteFileW(logPath.c_str());
  ASSERT_EQ(VideoFx_RenderLog().Open(logPath.c_str()), S_OK);
  const VideoFxImage none = {};
  // Two failing rows, not in place and in place, make 4 bypasses; with the transition further down
  // the log must hold 5 lines.
  int bypassed = 0;
  for (const RenderFaultCase& c : kRenderFaultCases) {
    // In place, the output starts with the input's pixels and the source is empty. Otherwise the
    // output starts with other pixels, so a bypass has to copy the source into it.
    for (bool inPlace : {false, true}) {
      CVideoPluginInstance* instance = NewInstance(c.strength);
      CookedPtr cooked = Cook(instance, TRUE, 0);
      const Frame input(21);
      Frame output(inPlace ? 21 : 0);
      VideoFxRenderFault fault = kVideoFxRenderFine;
      // The 12 given to both images is the time, which the log check looks for as "at 12;".
      const HRESULT hr = VideoFx_ApplyFilterGuarded(cooked.get(), L"Test Dimmer", output.Image(12),
                                                    inPlace ? none : input.Image(12), TRUE, nullptr, 0, 1, 0, 0.0, 0,
                                                    &fault);
      EXPECT_EQ(fault, c.fault) << "strength " << c.strength << " in place " << inPlace;
      // This strength also reports a fine render, so it has to be tested before the general case.
      if (c.strength == kTestTransformOutOfRange) {
        EXPECT_EQ(hr, S_OK);
        EXPECT_EQ(output.Bytes(), std::vector<BYTE>(input.Bytes().size(), 0)) << "colours at their alpha, 0";
      } else if (c.fault == kVideoFxRenderFine) {
        EXPECT_EQ(hr, S_OK);
        EXPECT_EQ(output.Bytes(), Scaled(input.Bytes(), 70));
      } else {
        ++bypassed;
        // S_FALSE says that the effect was left out, while the output still holds a usable
        // picture.
        EXPECT_EQ(hr, S_FALSE);
        // In place there is no source to copy from, so the guard has to leave the output with the
        // pixels it had before the filter ran.
        EXPECT_EQ(output.Bytes(), input.Bytes()) << "the frame renders without the effect";
      }
    }
  }
  // A failing transition shows the to picture.
  CVideoPluginInstance* transition = NewInstance(kTestTransformFails);
  // Progress is 0 here, where a working transition would show the first picture. Getting the
  // second one therefore comes from the bypass and not from the mix.
  CookedPtr cooked = Cook(transition, FALSE, 0, 100);
  const Frame from(1), to(2);
  Frame output;
  // The final null shows that a caller may do without the fault code.
  EXPECT_EQ(VideoFx_ApplyTransitionGuarded(cooked.get(), L"Test Wipe", output.Image(), from.Image(), to.Image(),
                                           nullptr, 0, 1, 0, 0.0, 0, nullptr),
            S_FALSE);
  EXPECT_EQ(output.Bytes(), to.Bytes());
  VideoFx_RenderLog().Close();

  const std::vector<std::string> lines = LogLines(logPath);
  ASSERT_EQ(static_cast<int>(lines.size()), bypassed + 1);
  int line = 0;
  for (const RenderFaultCase& c : kRenderFaultCases) {
    if (!c.text) continue;
    // A failing row logs twice, once for the separate output and once for the render in place, in
    // the order of the loops above.
    for (int twice = 0; twice < 2; ++twice, ++line) {
      EXPECT_NE(lines[line].find("\"Test Dimmer\""), std::string::npos) << lines[line];
      EXPECT_NE(lines[line].find(c.text), std::string::npos) << lines[line];
      EXPECT_NE(lines[line].find("at 12;"), std::string::npos) << lines[line];
    }
  }
  // The transition was rendered last, so its line closes the log.
  EXPECT_NE(lines.back().find("\"Test Wipe\""), std::string::npos);
  DeleteFileW(logPath.c_str());
}

// A generator's picture (a generated medium's frame): one that fails leaves
// the picture empty, named in the render log, and one with colours above
// their alpha keeps them as drawn (white over alpha 0 stays white).
TEST_F(CookedStateTest, AFailingGeneratorLeavesItsPictureEmptyAndAGoodOneKeepsItsColours) {
  const std::wstring logPath = folder_ + L"cookedstate_generator.log";
  DeleteFileW(logPath.c_str());
  ASSERT_EQ(VideoFx_RenderLog().Open(logPath.c_str()), S_OK);
  for (const RenderFaultCase& c : kRenderFaultCases) {
    SCOPED_TRACE(c.strength);
    CVideoPluginInstance* instance = NewInstance(c.strength);
    CookedPtr cooked = Cook(instance, TRUE, 0);
    // The same seed as the output, to keep a copy of the pixels that the filter starts from.
    const Frame before(33);
    Frame output(33);
    VideoFxRenderFault fault = kVideoFxRenderFine;
    // A generator has no source picture: the transform draws over what the output holds, so a good
    // one gives those pixels at strength 70.
    const HRESULT hr = VideoFx_RenderGeneratorGuarded(cooked.get(), L"Test Generator", output.Image(9), &fault);
    EXPECT_EQ(fault, c.fault);
    EXPECT_EQ(hr, c.text ? S_FALSE : S_OK);
    // Zeros are the expectation for the failing rows: with no source to fall back on, the picture
    // is emptied rather than left as it was.
    std::vector<BYTE> expected(before.Bytes().size(), 0);
    if (c.strength == kTestTransformOutOfRange) {
      // Byte 3 of a pixel is its alpha, 0 here, and the colours stay 255. A filter's output would
      // have been limited to transparent black.
      for (size_t i = 0; i < expected.size(); ++i) expected[i] = i % 4 == 3 ? 0 : 255;
    } else if (!c.text) {
      expected = Scaled(before.Bytes(), 70);
    }
    EXPECT_EQ(output.Bytes(), expected);
  }
  // A null state is refused with E_POINTER and not logged, so the count of two lines below still
  // holds.
  EXPECT_EQ(VideoFx_RenderGeneratorGuarded(nullptr, L"Test Generator", Frame().Image(), nullptr), E_POINTER);
  VideoFx_RenderLog().Close();
  const std::vector<std::string> lines = LogLines(logPath);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("\"Test Generator\" returned a failure"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("at 9;"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("returned no image"), std::string::npos) << lines[1];
  DeleteFileW(logPath.c_str());
}

}  // namespace

namespace {

using namespace plume_test;
using ChainFrameTest = TransformServerTest;

// A chain whose middle effect misbehaves: the frame comes out with the other
// effects applied, and the one line of the log names the plug-in.
TEST_F(ChainFrameTest, AMisbehavingEffectIsLeftOutOfTheFrameAndTheOthersRender) {
  const std::wstring logPath = folder_ + L"chainframe_render.log";
  const VideoFxFrameRequest request = {250, 0, -1, 30.0, 0, 1, 0};
  for (int32_t bad : {kTestTransformFails, kTestTransformNoImage}) {
    // A fresh chain, so the second case does not also render the effects of the first.
    chain = std::make_unique<CVideoEffectChain>();
    DeleteFileW(logPath.c_str());
    ASSERT_EQ(VideoFx_RenderLog().Open(logPath.c_str()), S_OK);
    NewInstance(50);
    NewInstance(bad)->GetFilterCache()->flags |= kVideoFxFlagThreadSafe;  // cooked with a private copy
    NewInstance(80);
    // An effect switched off by the user: it must not dim the frame, and it does not count among
    // the bypassed ones, of which 1 is expected.
    NewInstance(10)->SetBypass(TRUE);
    Frame frame(31);
    // Taken before the render overwrites the frame: strength 50 and then 80, with the failing
    // effect between them passing its input on unchanged.
    const auto expected = Scaled(Scaled(frame.Bytes(), 50), 80);
    // Starts at -1, so the check for 1 proves that the count was written.
    int bypassed = -1;
    ASSERT_EQ(VideoFxChain_RenderFrameInPlace(chain.get(), frame.Image(250), &request, &bypassed), S_OK);
    VideoFx_RenderLog().Close();
    EXPECT_EQ(frame.Bytes(), expected) << "strength " << bad;
    EXPECT_EQ(bypassed, 1);
    const auto lines = LogLines(logPath);
    ASSERT_EQ(lines.size(), 1u) << "strength " << bad;
    EXPECT_NE(lines[0].find("\"Test Dimmer\""), std::string::npos) << lines[0];
  }
  DeleteFileW(logPath.c_str());
}

}  // namespace

namespace {

// An 8-bit BGRA and a float picture of the size, for the range tests.
struct RangePictures {
  RangePictures(int width, int height) {
    // Fatal assertions cannot be used in a constructor, so a failed allocation is only reported
    // here; tests ask Ok before they touch the pixels.
    EXPECT_EQ(QzDibAlloc(QZPIXEL_BGRA32, width, height, nullptr, 0, &bgra), S_OK);
    EXPECT_EQ(QzDibAlloc(QZPIXEL_RGBAFLOAT, width, height, nullptr, 0, &floats), S_OK);
    // Points into the bitmap's own memory, so it is valid only as long as the bitmap is and is
    // never freed by itself.
    bytes = bgra ? QzDib_PackedBits(bgra) : nullptr;
    values = floats ? reinterpret_cast<float*>(QzDib_PackedBits(floats)) : nullptr;
    byteImage = {bgra, bytes, nullptr, 0, nullptr, 0};
    floatImage = {floats, values, nullptr, 0, nullptr, 0};
  }
  ~RangePictures() {
    if (bgra) QzDibFree(bgra, 0);
    if (floats) QzDibFree(floats, 0);
  }
  // The destructor frees both bitmaps, so a copy would free them a second time.
  RangePictures(const RangePictures&) = delete;
  RangePictures& operator=(const RangePictures&) = delete;
  bool Ok() const { return bytes && values; }
  BITMAPINFOHEADER* bgra = nullptr;
  BITMAPINFOHEADER* floats = nullptr;
  BYTE* bytes = nullptr;
  float* values = nullptr;
  VideoFxImage byteImage{}, floatImage{};
};

// The range test of the guard on 8-bit and float pictures, one bad pixel at a time.
TEST(VideoFxPixelRange, OneBadPixelPutsAPictureOutOfRange) {
  RangePictures pictures(3, 2);
  ASSERT_TRUE(pictures.Ok());
  // Freshly allocated pictures are in range, so a failure below comes from the pixel written
  // there.
  EXPECT_TRUE(VideoFx_PixelsInRange(pictures.byteImage));
  EXPECT_TRUE(VideoFx_PixelsInRange(pictures.floatImage));
  // A colour may equal its alpha but not exceed it: 30 over 30 is in range, 31 over 30 is not, and
  // neither is 1 over alpha 0.
  struct ByteCase {
    BYTE pixel[4];
    bool inRange;
  } byteCases[] = {{{10, 20, 30, 30}, true}, {{31, 20, 30, 30}, false}, {{0, 0, 1, 0}, false}, {{255, 255, 255, 255}, true}};
  for (const ByteCase& c : byteCases) {
    // Pixel 5 is the last of the six, so the test has to scan to the end of the picture. The rows
    // overwrite the same pixel, so no bad one is left behind.
    std::memcpy(pictures.bytes + 5 * 4, c.pixel, 4);
    EXPECT_EQ(VideoFx_PixelsInRange(pictures.byteImage), c.inRange) << int(c.pixel[0]) << " " << int(c.pixel[3]);
  }
  // Floats can break more rules: besides a colour above its alpha, an alpha above 1, a negative
  // colour, a NaN and an infinity are out of range. Exactly 1 is still in.
  struct FloatCase {
    float pixel[4];
    bool inRange;
  } floatCases[] = {{{0.2f, 0.3f, 0.4f, 0.5f}, true},        {{0.6f, 0.3f, 0.4f, 0.5f}, false},
                    {{0.f, 0.f, 0.f, 1.5f}, false},           {{-0.5f, 0.f, 0.f, 1.f}, false},
                    {{NAN, 0.f, 0.f, 1.f}, false},            {{0.f, 0.f, 0.f, INFINITY}, false},
                    {{1.f, 1.f, 1.f, 1.f}, true}};
  for (const FloatCase& c : floatCases) {
    std::memcpy(pictures.values + 4 * 4, c.pixel, sizeof(c.pixel));
    EXPECT_EQ(VideoFx_PixelsInRange(pictures.floatImage), c.inRange) << c.pixel[0] << " " << c.pixel[3];
  }
}

// Colours above their alpha brought down to it, pixel by pixel; alpha, the
// colours within it and a float pixel that is not finite left as they are.
TEST(VideoFxPixelRange, ColoursAboveTheirAlphaAreBroughtDownToIt) {
  RangePictures pictures(1, 1);
  ASSERT_TRUE(pictures.Ok());
  // A colour is cut to the alpha by itself, not scaled along with the others: 200, 40, 90 over 128
  // becomes 128, 40, 90.
  struct ByteCase {
    BYTE pixel[4], limited[4];
  } byteCases[] = {{{10, 20, 30, 30}, {10, 20, 30, 30}},
                   {{255, 255, 255, 0}, {0, 0, 0, 0}},
                   {{200, 40, 90, 128}, {128, 40, 90, 128}},
                   {{255, 255, 255, 255}, {255, 255, 255, 255}}};
  for (const ByteCase& c : byteCases) {
    std::memcpy(pictures.bytes, c.pixel, 4);
    VideoFx_LimitColoursToAlpha(pictures.byteImage);
    EXPECT_EQ(std::memcmp(pictures.bytes, c.limited, 4), 0) << int(c.pixel[0]) << " over alpha " << int(c.pixel[3]);
    EXPECT_TRUE(VideoFx_PixelsInRange(pictures.byteImage));
  }
  // With a negative alpha the colours stop at 0 instead of following it down to -0.25, and the
  // alpha itself is left alone.
  struct FloatCase {
    float pixel[4], limited[4];
  } floatCases[] = {{{0.2f, 0.3f, 0.4f, 0.5f}, {0.2f, 0.3f, 0.4f, 0.5f}},
                    {{1.0f, 1.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}},
                    {{0.9f, 0.1f, 0.3f, 0.5f}, {0.5f, 0.1f, 0.3f, 0.5f}},
                    {{0.5f, 0.5f, 0.5f, -0.25f}, {0.0f, 0.0f, 0.0f, -0.25f}}};
  for (const FloatCase& c : floatCases) {
    std::memcpy(pictures.values, c.pixel, sizeof(c.pixel));
    VideoFx_LimitColoursToAlpha(pictures.floatImage);
    // Exact comparison works because a limited colour takes the alpha's value or 0, and the others
    // are not touched.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(pictures.values[i], c.limited[i]) << c.pixel[0] << " over alpha " << c.pixel[3];
  }
  // One pixel with both problems: the 2.0 above alpha 0.5 is cut to 0.5, while the NaN beside it
  // has to survive.
  const float notFinite[4] = {NAN, 2.0f, 0.0f, 0.5f};
  std::memcpy(pictures.values, notFinite, sizeof(notFinite));
  VideoFx_LimitColoursToAlpha(pictures.floatImage);
  EXPECT_EQ(pictures.values[1], 0.5f) << "the finite colour is limited";
  EXPECT_TRUE(std::isnan(pictures.values[0]));
  // Limiting must not turn a NaN into a valid colour, since the range test would then no longer
  // report the broken pixel.
  EXPECT_FALSE(VideoFx_PixelsInRange(pictures.floatImage)) << "a value that is not finite stays a fault";
}

}  // namespace
