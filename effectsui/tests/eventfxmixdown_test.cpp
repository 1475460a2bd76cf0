// An audio event's own chain as the engine plays it: a plug-in added to the
// event through the chain window, its parameter moved on the window's page
// and its bypass clicked on the strip, each followed by a mixdown of the
// project that is checked, frame by frame, against the effect computed here
// over the file's samples; and presets picked from the window's preset row.
#include <cmath>
#include <cstdint>
#include <vector>

#include "audio/engine/tests/projectmixdown.h"
#include "effectsui/chains/fxviewcontext.h"
#include "effectsui/chains/audioeventfx.h"
#include "effectsui/chainwindow/audioparampage.h"
#include "effectsui/fxchainwindows.h"
#include "effectsui/tests/fxchainfixture.h"
#include "model/core/take.h"
#include "model/edit/takeedit.h"

namespace fx_test {
namespace {

const CLSID kShaper = {0x7c100021, 0x21, 0x21, {1, 2, 3, 4, 5, 6, 7, 8}};

constexpr uint32_t kRate = 48000;
constexpr int64_t kMediaFrames = 24000;
constexpr int64_t kEventFrame = 4800;  // where the event starts on the timeline
constexpr int64_t kFrames = kEventFrame + kMediaFrames + 2000;
constexpr int32_t kBlock = 1000;
constexpr uint32_t kSeed = 20261219;

// The plain form of the plug-in's effect: a soft clip whose drive is its one parameter.
float Shape(float x, float drive) { return x * (1.0f + drive) / (1.0f + drive * std::fabs(x)); }

void ShaperProcess(const float* params, float* data, uint32_t frames, uint32_t channels, uint32_t) {
  for (uint32_t i = 0; i < frames * channels; ++i) data[i] = Shape(data[i], params[0]);
}

// Noise over a slow sine, up to nine tenths of full scale, from the seed.
std::vector<int16_t> Signal(uint32_t seed) {
  std::vector<int16_t> samples(static_cast<size_t>(kMediaFrames));
  uint32_t state = seed;
  for (int64_t f = 0; f < kMediaFrames; ++f) {
    state = state * 1664525u + 1013904223u;
    const double noise = (double(state >> 8) / double(1u << 24)) * 2.0 - 1.0;
    const double value = 0.6 * std::sin(double(f) * 0.013) + 0.3 * noise;
    samples[size_t(f)] = int16_t(std::lround(value * 32767.0));
  }
  return samples;
}

HWND FindDescendant(HWND parent, int id) {
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (GetDlgCtrlID(child) == id) return child;
    if (HWND deeper = FindDescendant(child, id)) return deeper;
  }
  return nullptr;
}

class EventFxMixdownTest : public FxChainTest {
 protected:
  void SetUp() override {
    savedPrefs_ = g_appPrefs;
    g_appPrefs.audioQuickFadeOn = 0;  // no edge fades: the event's frames are the file's
    ASSERT_EQ(QzPlugIn_RegisterClass(kShaper, L"Shaper", 1, FALSE, &ShaperProcess), S_OK);
    FxChainTest::SetUp();
    if (FAILED(QzFileIOMgr_GetInstance(&previous_))) previous_ = nullptr;
    ASSERT_EQ(QzFileIOMgr_Create(0, &manager_), S_OK);
    QzFileIOMgr_SetInstance(manager_);
    ASSERT_NE(project->audioProps, nullptr);
    project->audioProps->sampleRate = kRate;
    EngineMixdown_Reset();

    samples_ = Signal(kSeed);
    const std::vector<uint8_t> wav =
        ProjectMixdown_Wav(kRate, 1, kMediaFrames, [this](int64_t f, int) { return samples_[size_t(f)]; });
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    path_ = std::wstring(folder) + L"tavro_eventfx_" + std::to_wstring(GetCurrentProcessId()) + L".wav";
    HANDLE file = CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, wav.data(), DWORD(wav.size()), &written, nullptr);
    CloseHandle(file);
    ASSERT_EQ(written, wav.size());

    QZMEDIA* media = nullptr;
    int added = 0;
    ASSERT_EQ(project->mediaList.FindOrCreate(path_.c_str(), nullptr, &media, 0, &added, 0), S_OK);
    ASSERT_EQ(Track_AddEvent(&event, project, track, Time(kEventFrame), Time(kMediaFrames)), S_OK);
    QZTAKE pattern{};
    pattern.length = Time(kMediaFrames);
    ASSERT_EQ(Event_AddTake(project, event, media, &pattern, TRUE, TRUE), S_OK);
  }
  void TearDown() override {
    EngineMixdown_Reset();
    FxChainTest::TearDown();
    MediaList_GetGlobal()->Clear();
    QzFileIOMgr_SetInstance(previous_);
    if (previous_) previous_->Release();
    if (manager_) {
      manager_->Shutdown();
      manager_->Release();
    }
    DeleteFileW(path_.c_str());
    EngineMixdown_SetWorkerCount(0);
    QzPlugIn_UnregisterClass(kShaper);
    g_appPrefs = savedPrefs_;
  }

  static int64_t Time(int64_t frames) { return frames * 10000000 / kRate; }

  // The master's first kFrames frames, stereo, rendered block by block as a render does.
  std::vector<float> Mixdown() {
    EngineMixdown_SetWorkerCount(1);
    std::vector<float> out(size_t(kFrames) * 2, 9.0f);
    for (int64_t at = 0; at < kFrames; at += kBlock)
      EXPECT_EQ(EngineMixdown_Callbacks()->render(nullptr, project, -1, at, out.data() + 2 * at,
                                                  int32_t(std::min<int64_t>(kBlock, kFrames - at)), 2),
                S_OK)
          << at;
    EngineMixdown_Callbacks()->finished(project);
    return out;
  }

  // Whether the mix is `gain` times the effect (or the file's samples with
  // `drive` below 0) over the event and silence elsewhere; the first frame
  // that is not is reported with the seed.
  ::testing::AssertionResult Follows(const std::vector<float>& mix, float drive) {
    for (int64_t n = 0; n < kFrames; ++n) {
      const int64_t f = n - kEventFrame;
      float want = 0.0f;
      if (f >= 0 && f < kMediaFrames) {
        const float x = float(samples_[size_t(f)]) / 32768.0f;
        want = gain_ * (drive < 0 ? x : Shape(x, drive));
      }
      for (int c = 0; c < 2; ++c)
        if (std::fabs(mix[size_t(2 * n + c)] - want) > 2e-6f)
          return ::testing::AssertionFailure() << "seed " << kSeed << ", frame " << n << " channel " << c << ": "
                                               << mix[size_t(2 * n + c)] << ", want " << want;
    }
    return ::testing::AssertionSuccess();
  }

  QZEVENT* event = nullptr;
  float gain_ = 0.0f;  // what the track's pan and the master make of a full-scale sample

 private:
  AppPrefs savedPrefs_;
  IQzFileIOMgrForApp* manager_ = nullptr;
  IQzFileIOMgrForApp* previous_ = nullptr;
  std::wstring path_;
  std::vector<int16_t> samples_;

 protected:
  float Sample(int64_t f) const { return float(samples_[size_t(f)]) / 32768.0f; }
};

TEST_F(EventFxMixdownTest, TheEventPlaysThroughThePlugInsTheWindowGivesIt) {
  // Dry: the track passes the event on at one gain, found from its loudest frame.
  const std::vector<float> dry = Mixdown();
  int64_t loudest = 0;
  for (int64_t f = 1; f < kMediaFrames; ++f)
    if (std::fabs(Sample(f)) > std::fabs(Sample(loudest))) loudest = f;
  gain_ = dry[size_t(2 * (kEventFrame + loudest))] / Sample(loudest);
  ASSERT_GT(gain_, 0.1f);
  ASSERT_TRUE(Follows(dry, -1));

  // The plug-in added through the chooser of the event's chain window plays at its default drive.
  chooser.picks = {kShaper};
  ASSERT_EQ(FxChainWindows_ShowEvent(nullptr, event, nullptr, 0, 0, 1, 1, -1), S_OK);
  Pump();
  ASSERT_EQ(AudioEvent_PlugInCount(&event->audio), 1);
  float drive = 0;
  IQzAudioFilter* plugin = nullptr;
  ASSERT_EQ(AudioEvent_GetPlugIn(&event->audio, 0, &plugin), S_OK);
  IMediaParams* params = nullptr;
  ASSERT_EQ(plugin->QueryInterface(__uuidof(IMediaParams), reinterpret_cast<void**>(&params)), S_OK);
  plugin->Release();
  ASSERT_EQ(params->GetParam(0, &drive), S_OK);
  params->Release();
  EXPECT_TRUE(Follows(Mixdown(), drive));

  // End on the page's slider drives it fully.
  HWND slider = FindDescendant(GetDlgItem(State().client, kFxIdPageHost), kParamPageFirstSlider);
  ASSERT_NE(slider, nullptr);
  PostMessageW(slider, WM_KEYDOWN, VK_END, 1);
  PostMessageW(slider, WM_KEYUP, VK_END, 0xC0000001);
  Pump();
  EXPECT_EQ(NewestStep(), L"Shaper Change");
  EXPECT_EQ(NewestStepOf().first, kUndoOpEventFxChange) << "a parameter change is named as such, not as a bypass";
  const std::vector<float> full = Mixdown();
  EXPECT_TRUE(Follows(full, 1.0f));

  // Bypassed on the strip, the event plays dry; undo brings the drive back.
  ClickStrip(CheckPoint(0));
  EXPECT_EQ(NewestStep(), L"Bypass Shaper");
  EXPECT_TRUE(Follows(Mixdown(), -1));
  Undo();
  EXPECT_TRUE(Follows(Mixdown(), 1.0f));
  Undo();
  EXPECT_TRUE(Follows(Mixdown(), drive));
}

TEST_F(EventFxMixdownTest, APresetPickedFromThePresetRowIsWhatTheEventPlaysThrough) {
  constexpr wchar_t kPresetRoot[] = L"Software\\Tavro\\Audio Plug-In Presets";
  RegDeleteTreeW(HKEY_CURRENT_USER, kPresetRoot);
  const std::vector<float> dry = Mixdown();
  int64_t loudest = 0;
  for (int64_t f = 1; f < kMediaFrames; ++f)
    if (std::fabs(Sample(f)) > std::fabs(Sample(loudest))) loudest = f;
  gain_ = dry[size_t(2 * (kEventFrame + loudest))] / Sample(loudest);
  ASSERT_GT(gain_, 0.1f);

  chooser.picks = {kShaper};
  ASSERT_EQ(FxChainWindows_ShowEvent(nullptr, event, nullptr, 0, 0, 1, 1, -1), S_OK);
  Pump();
  ASSERT_EQ(AudioEvent_PlugInCount(&event->audio), 1);
  // Full drive on the page, saved under a name typed into the preset box.
  HWND slider = FindDescendant(GetDlgItem(State().client, kFxIdPageHost), kParamPageFirstSlider);
  ASSERT_NE(slider, nullptr);
  PostMessageW(slider, WM_KEYDOWN, VK_END, 1);
  PostMessageW(slider, WM_KEYUP, VK_END, 0xC0000001);
  Pump();
  HWND combo = GetDlgItem(State().client, kFxIdPresets);
  HWND edit = FindWindowExW(combo, nullptr, L"Edit", nullptr);
  ASSERT_NE(edit, nullptr);
  Send(edit, WM_LBUTTONDOWN, MK_LBUTTON, POINT{4, 4});
  Send(edit, WM_LBUTTONUP, 0, POINT{4, 4});
  PostMessageW(edit, WM_KEYDOWN, VK_END, 1);
  for (int i = 0; i < 20; ++i) PostMessageW(edit, WM_CHAR, VK_BACK, 1);
  for (wchar_t c : std::wstring(L"Hot")) PostMessageW(edit, WM_CHAR, c, 1);
  Pump();
  ClickButton(kFxIdSavePreset);
  ASSERT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 2);
  EXPECT_TRUE(Follows(Mixdown(), 1.0f));

  // Up in the box picks the default preset: the event plays at the neutral drive again.
  PostMessageW(edit, WM_KEYDOWN, VK_UP, 1);
  PostMessageW(edit, WM_KEYUP, VK_UP, 0xC0000001);
  Pump();
  EXPECT_EQ(NewestStep(), L"Shaper Preset");
  EXPECT_TRUE(Follows(Mixdown(), 0.5f));
  // Down picks the saved one.
  PostMessageW(edit, WM_KEYDOWN, VK_DOWN, 1);
  PostMessageW(edit, WM_KEYUP, VK_DOWN, 0xC0000001);
  Pump();
  EXPECT_TRUE(Follows(Mixdown(), 1.0f));
  Undo();
  EXPECT_TRUE(Follows(Mixdown(), 0.5f));
  RegDeleteTreeW(HKEY_CURRENT_USER, kPresetRoot);
}

}  // namespace
}  // namespace fx_test
