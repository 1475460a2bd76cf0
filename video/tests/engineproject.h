// What the engine's end-to-end tests share: the video services started for
// the test (with the program's sub-frame builder) and a project made in the
// test from real media files, with its timeline context set to an output
// format, tracks of events on that media, track levels and fades.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/appprefs.h"
#include "media/medialist.h"
#include "media/mediarecord.h"
#include "model/automation/automation.h"
#include "model/automation/videobusautomation.h"
#include "model/core/compositing.h"
#include "model/core/event.h"
#include "model/core/playbacksegments.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/edit/takeedit.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/video/videocontext.h"
#include "video/compositing/framescenebuilder.h"
#include "video/frames/renderservices.h"
#include "video/tests/framefixtures.h"

namespace enginetest {

constexpr int64_t kSecond = 10000000;
constexpr int32_t kBgra = 28;

// The global services for the test's life, with `threads` render threads.
class ServicesScope {
 public:
  explicit ServicesScope(int threads) {
    FrameSceneBuilder_Install(true);
    EXPECT_EQ(CreateVideoServices(), S_OK);
    EXPECT_EQ(GetVideoServices()->Init(), S_OK);
    GetVideoServices()->SetThreadCount(threads);
  }
  ~ServicesScope() {
    VideoServices_Stop();
    FrameSceneBuilder_Install(false);
  }
  ServicesScope(const ServicesScope&) = delete;
  ServicesScope& operator=(const ServicesScope&) = delete;
};

struct OutputFormat {
  int32_t width, height;
  double pixelAspect;
  int32_t fieldOrder;  // 0 progressive, 1 upper field first, 2 lower field first
};

class EngineProject {
 public:
  explicit EngineProject(IQzFileIOMgrForApp* manager) : manager_(manager) {
    saved_ = g_appPrefs;
    g_appPrefs.audioQuickFadeOn = 0;
    g_appPrefs.videoQuickFadeOn = 0;
    g_appPrefs.defaultFadeCurveVideo = kCurveLinear;
    project_ = Project_Create(TRUE, 0);
  }
  ~EngineProject() {
    if (project_) Project_Destroy(project_, TRUE, TRUE);
    for (IQzReadVideoStream* s : streams_) s->Release();
    g_appPrefs = saved_;
  }
  EngineProject(const EngineProject&) = delete;
  EngineProject& operator=(const EngineProject&) = delete;

  QZPROJECT* get() const { return project_; }

  void SetOutput(const OutputFormat& f) {
    tQZVIDEOEXTENSION ext{};
    ext.size = sizeof(ext);
    ext.frameRate = 25.0;
    ext.pixelAspect = f.pixelAspect;
    ext.fieldWord = f.fieldOrder;
    const int32_t size[2] = {f.width, f.height};
    const int32_t zero = 0;
    ASSERT_EQ(Project_SetVideoFormat(project_, 0, kBgra, &ext, size, &zero, &zero, nullptr, 25.0), S_OK);
    ASSERT_TRUE(SUCCEEDED(Project_SetPreviewQuality(project_, 0, 3, TRUE)));
  }

  // A media record of the fixture file with its opened video stream.
  QZMEDIA* AddMedia(const std::wstring& name, int32_t width, int32_t height, double pixelAspect, int64_t frames) {
    const std::wstring path = frametest::Fixture(name);
    IQzReadVideoStream* stream = frametest::OpenVideo(manager_, path);
    EXPECT_NE(stream, nullptr) << "cannot open " << std::string(name.begin(), name.end());
    if (!stream) return nullptr;
    streams_.push_back(stream);
    QZMEDIA* media = nullptr;
    EXPECT_EQ(project_->mediaList.FindOrCreateByPath(path.c_str(), &media), S_OK);
    if (!media) return nullptr;
    MediaStream* s = media->AddStream(3, frames * kSecond / 25);
    s->hasVideoFormat = 1;
    s->width = width;
    s->height = height;
    s->pixelFormat = kBgra;
    s->SetFrameRate(25.0);
    s->videoExtension.size = sizeof(tQZVIDEOEXTENSION);
    s->videoExtension.frameRate = 25.0;
    s->videoExtension.pixelAspect = pixelAspect;
    // The field order the reader finds in the file, as an opened media's stream takes it.
    _QZFILESTREAMFORMATINFOv2 format{};
    format.size = QZFILESTREAMFORMATINFO_SIZE;
    if (SUCCEEDED(stream->GetFormat(&format)) && format.extension.video.size == sizeof(tQZVIDEOEXTENSION))
      s->videoExtension.fieldWord = std::max(0, format.extension.video.fieldWord);
    s->fieldOrder = s->videoExtension.fieldWord;
    s->firstFrame = 0;
    s->endFrame = frames;
    stream->AddRef();
    s->typedInterface = stream;
    return media;
  }

  // A video track at the top of the list (so tracks are added back to front
  // when each new one goes first... here each new track goes last: the first is the front one).
  QZTRACK* AddTrack(float level) {
    QZTRACK* track = nullptr;
    EXPECT_EQ(Project_AddTrack(&track, project_, QZTRACK_VIDEO, -1, nullptr, FALSE), S_OK);
    if (!track) return nullptr;
    track->video.blocks[0].level = 1.0f;
    track->video.blocks[0].mode = 0;
    StoreTrackValue(track, kParamCompositeLevel, level);
    tracks_.push_back(track);
    return track;
  }
  static void StoreTrackValue(QZTRACK* track, int32_t type, float value) {
    if (track->automation)
      track->automation->StoreValue(type, 0, 0, value);
    else if (type == kParamCompositeLevel)
      track->automationValues.compositeLevel = value;
    else
      track->automationValues.fadeToColor = value;
  }
  // The track fades to `colour` (B, G, R, A) by `amount`.
  static void SetTrackFade(QZTRACK* track, float amount, const QZCOLOR4& colour) {
    StoreTrackValue(track, kParamFadeToColor, amount);
    track->video.colors[1] = colour;
  }
  // The output fades to `colour` by `amount`.
  void SetOutputFade(float amount, const QZCOLOR4& colour) {
    CVideoBusAutomationInterface* bus = Project_GetVideoBusAutomation(project_);
    ASSERT_NE(bus, nullptr);
    ASSERT_NE(project_->videoBusTrack, nullptr);
    bus->StoreValue(kParamFadeToColor, 0, 0, amount);
    project_->videoBusTrack->video.colors[1] = colour;
  }

  QZEVENT* AddEvent(QZTRACK* track, QZMEDIA* media, int64_t start, int64_t length, int64_t offset) {
    QZEVENT* event = nullptr;
    EXPECT_EQ(Track_AddEvent(&event, project_, track, start, length), S_OK);
    if (!event) return nullptr;
    QZTAKE pattern{};
    pattern.offset = offset;
    pattern.length = length;
    EXPECT_EQ(Event_AddTake(project_, event, media, &pattern, TRUE, TRUE), S_OK);
    return event;
  }

  // Playback segments and the compositing tree after the edits.
  void Finish() {
    for (QZTRACK* t : tracks_) EXPECT_EQ(Track_RebuildPlaybackSegments(t, FALSE, FALSE), S_OK);
    Project_UpdateCompositingHierarchy(project_);
  }
  const std::vector<QZTRACK*>& tracks() const { return tracks_; }

 private:
  IQzFileIOMgrForApp* manager_;
  AppPrefs saved_{};
  QZPROJECT* project_ = nullptr;
  std::vector<IQzReadVideoStream*> streams_;
  std::vector<QZTRACK*> tracks_;
};

}  // namespace enginetest
