// What the render tests share: the media folder the set-up script filled, a
// file-I/O manager with the DV codec, the audio and video services, and a
// project of real media: a video track playing the DV clip, the H.264 clip
// and the still one after another, and an audio track playing the WAV, two
// seconds at 720 x 576, 25 frames a second, 48 kHz; a marker, a region, a
// command marker and summary items. Events are stretched to the frame, or
// kept at their media's aspect between bars where a test asks for it.
#pragma once

#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/dib/qzvideoextension.h"
#include "kernel/fileio/qzfileiomgr.h"
#include "kernel/fileio/qzrenderinterfaces.h"

struct QZPROJECT;
struct QZMEDIA;
struct QZTRACK;

namespace rendertest {

constexpr int64_t kSecond = 10000000;
constexpr int kWidth = 720, kHeight = 576;
constexpr double kRate = 25.0;
// The PAL DV pixel, as the reader, the presets and the templates give it.
constexpr double kPixelAspect = kQzPixelAspect625;
constexpr uint32_t kSampleRate = 48000;
constexpr int64_t kProjectLength = 2 * kSecond;

std::wstring MediaFolder();
std::wstring InFolder(const std::wstring& name);

#define REQUIRE_RENDER_MEDIA()                                                                           \
  do {                                                                                                   \
    if (rendertest::MediaFolder().empty()) GTEST_SKIP() << "TAVRO_RENDER_MEDIA is not set (ctest sets it)"; \
  } while (0)

class RenderProject : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The engine's frame `frame` of the project as bgr24 rows, top first.
  std::vector<uint8_t> EngineFrame(int64_t frame);
  // Frames of the engine's studio RGB as an RGB, JPEG or PNG file holds them:
  // computer RGB (DV files hold them as they are).
  static std::vector<uint8_t> AsComputerRgb(std::vector<uint8_t> bgr);
  // The project's mix of `frames` sample frames from `first` on, in the sample type.
  std::vector<uint8_t> Mixdown(int64_t first, int64_t frames, QzSampleType type);
  // The engine's mix of a bus (-1 the master, n bus n) at `channels` channels, as float.
  std::vector<float> BusMix(int32_t busId, int64_t first, int64_t frames, int32_t channels);

  HRESULT com_ = E_FAIL;
  IQzFileIOMgrForApp* manager_ = nullptr;
  QZPROJECT* project_ = nullptr;
  bool videoStarted_ = false;
  // New events keep their media's aspect between bars (the preference's
  // default) or are stretched to the frame (the default here); set before SetUp.
  bool keepAspect_ = false;
  int32_t savedSwitchDefault_ = 0;
};

// The names of a test run with stretched and with aspect-kept events.
std::string EventPlacementName(const ::testing::TestParamInfo<bool>& info);

}  // namespace rendertest
