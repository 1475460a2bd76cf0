// An event's picture for the tool windows: the frame of its take drawn from
// a real DV file, its own colour without a take, the video error colour of
// the preferences where nothing can be read (a negative position, media
// whose file is gone), and nothing drawn for a mode or flag word the drawing
// does not take.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "framework/appprefs.h"
#include "model/edit/takeedit.h"
#include "video/sources/eventpicture.h"
#include "video/tests/engineproject.h"

namespace {

using enginetest::EngineProject;
using enginetest::kSecond;

constexpr int kWidth = 180, kHeight = 144;
constexpr double kDvAspect = 1.0926;
constexpr int64_t kFrames = 50;
constexpr uint32_t kUntouched = 0xCDCDCDCDu;
// The preferences' error colour and the event's colour, chosen to fill whole bytes.
constexpr float kErrorRgb[3] = {0.2f, 0.4f, 0.6f};
constexpr uint32_t kErrorPixel = 0x00336699u;  // alpha 0
constexpr float kEventRgba[4] = {0.6f, 0.2f, 0.4f, 1.0f};
constexpr uint32_t kEventPixel = 0xFF993366u;

enum class Take { kNone, kReadable, kGone };

struct Case {
  const char* name;
  Take take;
  int64_t position;
  int32_t mode, flags;
  HRESULT result;
  uint32_t every;  // the one value of every pixel, or 0 for a picture of the media
};

const Case kCases[] = {
    {"frame of the take", Take::kReadable, 5, kEventPictureModeDefault, 0, S_OK, 0},
    {"no take: the event's colour", Take::kNone, 5, kEventPictureModeDefault, 0, S_OK, kEventPixel},
    {"file gone: the error colour", Take::kGone, 5, kEventPictureModeDefault, 0, S_FALSE, kErrorPixel},
    {"negative position: the error colour", Take::kReadable, -1, kEventPictureModeDefault, 0, S_FALSE, kErrorPixel},
    {"another mode draws nothing", Take::kReadable, 5, 0, 0, E_NOTIMPL, kUntouched},
    {"a flag word draws nothing", Take::kNone, 5, kEventPictureModeDefault, 1, E_NOTIMPL, kUntouched},
};

// A media record of a file that is not there, with a video stream.
QZMEDIA* GoneMedia(QZPROJECT* project) {
  QZMEDIA* media = nullptr;
  EXPECT_EQ(project->mediaList.FindOrCreateByPath(L"Z:\\no such folder\\gone.avi", &media), S_OK);
  if (!media) return nullptr;
  MediaStream* s = media->AddStream(3, kFrames * kSecond / 25);
  s->hasVideoFormat = 1;
  s->width = kWidth, s->height = kHeight;
  s->SetFrameRate(25.0);
  return media;
}

TEST(EventPicture, DrawsTheTakesFrameTheEventsColourOrTheErrorColour) {
  REQUIRE_FRAME_FIXTURES();
  frametest::ManagerScope manager;
  enginetest::ServicesScope services(0);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EngineProject project(manager.get());
    ASSERT_NE(project.get(), nullptr);
    std::memcpy(g_appPrefs.video.errorColour, kErrorRgb, sizeof(kErrorRgb));
    QZTRACK* track = project.AddTrack(1.0f);
    ASSERT_NE(track, nullptr);
    QZEVENT* event = nullptr;
    if (c.take == Take::kNone) {
      ASSERT_EQ(Track_AddEvent(&event, project.get(), track, 0, kSecond), S_OK);
    } else {
      QZMEDIA* media = c.take == Take::kGone ? GoneMedia(project.get())
                                             : project.AddMedia(L"dvA.avi", 720, 576, kDvAspect, kFrames);
      ASSERT_NE(media, nullptr);
      event = project.AddEvent(track, media, 0, kSecond, 0);
    }
    ASSERT_NE(event, nullptr);
    std::memcpy(&event->video.colors[0], kEventRgba, sizeof(kEventRgba));

    BITMAPINFOHEADER header{};
    header.biSize = sizeof(header);
    header.biWidth = kWidth;
    header.biHeight = kHeight;
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = BI_RGB;
    std::vector<uint32_t> pixels(size_t(kWidth) * kHeight, kUntouched);
    const EventPictureScale scale{kDvAspect};
    EXPECT_EQ(VideoEvent_DrawFrame(project.get(), event, c.position, &header, pixels.data(), nullptr, &scale, c.mode,
                                   3, c.flags),
              c.result);
    size_t matching = 0, untouched = 0;
    for (uint32_t p : pixels) matching += p == c.every, untouched += p == kUntouched;
    if (c.every) {
      EXPECT_EQ(matching, pixels.size()) << std::hex << "first pixel " << pixels[0];
    } else {
      // The DV's picture: drawn everywhere, neither fill, with light and dark in it.
      EXPECT_EQ(untouched, 0u);
      size_t filled = 0, dark = 0, light = 0;
      for (uint32_t p : pixels) {
        filled += p == kErrorPixel || p == kEventPixel;
        const uint32_t green = (p >> 8) & 0xFF;
        dark += green < 64, light += green > 160;
      }
      EXPECT_EQ(filled, 0u);
      EXPECT_GT(dark, 0u);
      EXPECT_GT(light, 0u);
    }
  }
}

TEST(EventPicture, WithoutAnEventOrHeaderNothingIsDrawn) {
  std::vector<uint32_t> pixels(4, kUntouched);
  BITMAPINFOHEADER header{};
  EXPECT_EQ(VideoEvent_DrawFrame(nullptr, nullptr, 0, &header, pixels.data(), nullptr, nullptr,
                                 kEventPictureModeDefault, 3, 0),
            E_POINTER);
  for (uint32_t p : pixels) EXPECT_EQ(p, kUntouched);
}

}  // namespace
