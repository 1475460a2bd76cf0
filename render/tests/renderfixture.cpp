/*
 * Builds a small project of three video clips, one audio clip, markers and summary text, and
 * returns the engine's frames and audio mix as plain arrays. SetUp installs the media, audio and
 * video services before it builds the project, because the clips and the render calls work through
 * them. EngineFrame, Mixdown and BusMix then read the shared project_, and AsComputerRgb converts
 * the levels of a pixel array. TearDown runs even when SetUp stopped early, so it relies on
 * members that record how far SetUp got.
 */
#include "render/tests/renderfixture.h"

#include <cstring>

#include "dv/filecodecservice.h"
#include "kernel/audio/qzaudiosamples.h"
#include "kernel/dib/qzvideolevels.h"
#include "kernel/base/qzlist.h"
#include "kernel/fileio/dvcodecservice.h"
#include "kernel/fileio/qzsummary.h"
#include "media/medialist.h"
#include "model/core/event.h"
#include "model/core/eventmodes.h"
#include "model/core/markers.h"
#include "model/core/playbacksegments.h"
#include "model/core/compositing.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/projectlength.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/mixer/audioproperties.h"
#include "model/services/audioengine.h"
#include "model/video/videocontext.h"
#include "model/edit/takeedit.h"
#include "shell/startup/programservices.h"
#include "video/frames/frameentry.h"
#include "video/compositing/framescenebuilder.h"
#include "video/buffers/imagebuffer.h"
#include "video/buffers/imagebufferpool.h"
#include "video/frames/renderservices.h"

namespace rendertest {

std::wstring MediaFolder() {
  wchar_t buffer[MAX_PATH] = {};
  const DWORD n = GetEnvironmentVariableW(L"TAVRO_RENDER_MEDIA", buffer, MAX_PATH);
  // The call returns 0 when the variable is unset, and the needed size, including the terminator,
  // when the value doesn't fit. A value of 260 characters gives n = 261, so both cases end as an
  // empty string rather than a cut path.
  return n > 0 && n < MAX_PATH ? std::wstring(buffer) : std::wstring();
}

// With no media folder this still gives a path, a backslash and the name, so an empty folder has
// to be caught before the result is used.
std::wstring InFolder(const std::wstring& name) { return MediaFolder() + L"\\" + name; }

// googletest appends this to the test's name, so the two strings must differ and hold no spaces or
// punctuation.
std::string EventPlacementName(const ::testing::TestParamInfo<bool>& info) {
  return info.param ? "AspectKept" : "Stretched";
}

namespace {

constexpr int32_t kPixelType24Bit = 27;  // the engine's 24-bit BGR

// The take gets the same length as its event, and its other fields start at zero. A failed ASSERT
// returns from this helper alone; SetUp carries on with its next statement.
void AddClip(QZPROJECT* project, QZTRACK* track, const std::wstring& path, int64_t at, int64_t length) {
  QZMEDIA* media = nullptr;
  int added = 0;
  ASSERT_EQ(project->mediaList.FindOrCreate(path.c_str(), nullptr, &media, 0, &added, 0), S_OK) << "media";
  QZEVENT* event = nullptr;
  ASSERT_EQ(Track_AddEvent(&event, project, track, at, length), S_OK);
  QZTAKE pattern{};
  pattern.length = length;
  ASSERT_EQ(Event_AddTake(project, event, media, &pattern, TRUE, TRUE), S_OK);
}

void AddMarker(tQZLIST* list, int64_t position, int64_t length, uint16_t flags, const wchar_t* name,
               const wchar_t* comment) {
  _qzmarker* marker = nullptr;
  ASSERT_EQ(Marker_Create(&marker, position, length, flags, name, comment), S_OK);
  // Inserting at index count appends, so markers stay in the order of the calls. The list takes an
  // array of pointers, here an array of one.
  ASSERT_EQ(QzList_InsertList(list, list->count, &marker, 1), S_OK);
}

}  // namespace

void RenderProject::SetUp() {
  // Saved before anything can leave SetUp early, since TearDown writes this value back in every
  // case.
  savedSwitchDefault_ = g_appPrefs.videoEventSwitchDefault;
  REQUIRE_RENDER_MEDIA();
  // New events keep their media's aspect or are stretched to the frame as
  // the fixture's parameter asks (the preference new events take).
  g_appPrefs.videoEventSwitchDefault = keepAspect_ ? QZVIDEOSW_MAINTAIN_ASPECT : 0;
  com_ = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  QzFio_InstallDVCodec(DV_FileCodecService());
  ASSERT_EQ(QzFileIOMgr_Create(0, &manager_), S_OK);
  QzFileIOMgr_SetInstance(manager_);
  ProgramServices_InstallAudioServices();
  FrameSceneBuilder_Install(true);
  ASSERT_EQ(VideoServices_Start(), S_OK);
  // Set only after the start succeeded, so TearDown doesn't stop services that never ran.
  videoStarted_ = true;
  project_ = Project_Create(TRUE, 0);
  ASSERT_NE(project_, nullptr);
  project_->audioProps->sampleRate = int32_t(kSampleRate);
  if (QZVIDEOCONTEXT* vc = Project_LockVideoContext(project_, 0, QZVCLOCK_CHANGE)) {
    // Works on a copy, so settings not named below keep the values the project was created with.
    QZVIDEOCONTEXTSETTINGS s = vc->settings;
    s.width = kWidth;
    s.height = kHeight;
    s.format.size = sizeof(tQZVIDEOEXTENSION);
    s.format.frameRate = kRate;
    s.format.pixelAspect = kPixelAspect;
    s.format.fieldWord = QZFIELDWORD_LOWER_FIRST;
    s.scaleX = s.scaleY = 1;
    s.idleQuality = s.playbackQuality = s.effectiveQuality = 3;
    Project_RecomputeVideoContext(project_, &s, 0);
    Project_UnlockVideoContext(project_, vc, QZVCLOCK_CHANGE, TRUE);
  }
  QZTRACK* video = nullptr;
  QZTRACK* audio = nullptr;
  ASSERT_EQ(Project_AddTrack(&video, project_, QZTRACK_VIDEO, -1, L"Pictures", FALSE), S_OK);
  ASSERT_EQ(Project_AddTrack(&audio, project_, QZTRACK_AUDIO, -1, L"Noise", FALSE), S_OK);
  // The three clips lie end to end: 0 to 0.8 s, 0.8 to 1.6 s and 1.6 to 2.0 s. Multiplying before
  // dividing matters, as 8 / 10 alone is 0 in integers.
  AddClip(project_, video, InFolder(L"source_dv.avi"), 0, 8 * kSecond / 10);
  AddClip(project_, video, InFolder(L"source_h264.mp4"), 8 * kSecond / 10, 8 * kSecond / 10);
  AddClip(project_, video, InFolder(L"source_still.png"), 16 * kSecond / 10, 4 * kSecond / 10);
  AddClip(project_, audio, InFolder(L"source_noise.wav"), 0, kProjectLength);
  ASSERT_EQ(Track_RebuildPlaybackSegments(video, FALSE, FALSE), S_OK);
  Project_UpdateCompositingHierarchy(project_);
  Project_UpdateLength(project_, TRUE, TRUE);
  ASSERT_EQ(Project_GetLength(project_), kProjectLength);
  AddMarker(project_->markers, kSecond / 2, 0, 0, L"Half a second", nullptr);
  // A region has a length as well as the flag; this one runs from 1.0 to 1.25 s.
  AddMarker(project_->markers, kSecond, kSecond / 4, QZMARKER_F_REGION, L"The middle", nullptr);
  AddMarker(project_->commandMarkers, kSecond / 5, 0, 0, nullptr, L"URL: https://example.org/");
  ASSERT_EQ(QzSummary_SetItem(project_->summary, QzSummaryCode("INAM"), L"Render test"), S_OK);
  ASSERT_EQ(QzSummary_SetItem(project_->summary, QzSummaryCode("IART"), L"Tavro"), S_OK);
}

// Goes roughly backwards through SetUp: the project is destroyed while the services and the file
// manager still exist.
void RenderProject::TearDown() {
  g_appPrefs.videoEventSwitchDefault = savedSwitchDefault_;
  if (project_) Project_Destroy(project_, TRUE, TRUE);
  project_ = nullptr;
  MediaList_GetGlobal()->Clear();
  if (videoStarted_) VideoServices_Stop();
  FrameSceneBuilder_Install(false);
  if (manager_) {
    ProgramServices_UninstallAudioServices();
    // The global instance is cleared before the release, so it never points at a manager that is
    // gone.
    QzFileIOMgr_SetInstance(nullptr);
    manager_->Shutdown();
    manager_->Release();
    manager_ = nullptr;
  }
  QzFio_InstallDVCodec(nullptr);
  // S_FALSE, returned when COM was already initialised on this thread, also counts as success and
  // needs its matching CoUninitialize.
  if (SUCCEEDED(com_)) CoUninitialize();
}

// Returns kHeight rows of kWidth packed 3-byte pixels, without padding between rows. EXPECT is
// used because googletest's ASSERT macros don't compile in a function that returns a value.
std::vector<uint8_t> RenderProject::EngineFrame(int64_t frame) {
  VideoFrameContextRef context{project_, 0};
  BITMAPINFOHEADER header{};
  CImageBuffer* buffer = nullptr;
  const HRESULT hr = VideoFrame_Get(frame, &context, &header, nullptr, nullptr, nullptr, nullptr, &buffer, nullptr,
                                    nullptr, 0, nullptr, 1, kSecondPassNone, nullptr, 0, 0, 0, 0, 1, 0, nullptr);
  std::vector<uint8_t> rows(size_t(kWidth) * kHeight * 3, 0);
  EXPECT_TRUE(hr == S_OK || hr == kVideoFrameNone) << "frame " << frame << " " << std::hex << hr;
  // A frame without a picture comes back as all zero bytes, and there is no buffer to release.
  if (!buffer) return rows;
  const bool bgr = buffer->GetPixelType() == kPixelType24Bit;
  const uint8_t* top = buffer->GetData(1);
  const int stride = buffer->GetStride(1);
  EXPECT_EQ(buffer->GetWidth(), kWidth);
  // As an output without alpha shows it: over the engine's studio black
  // (transparent where no event covers the frame, as in the bars of a
  // picture kept at its aspect).
  for (int y = 0; top && y < kHeight && y < std::abs(buffer->GetHeight()); ++y) {
    // Rows are stepped by the buffer's own stride but written at kWidth * 3 bytes. If the buffer
    // has fewer rows than kHeight, the remaining ones stay zero.
    uint8_t* row = &rows[size_t(y) * kWidth * 3];
    if (bgr)
      std::memcpy(row, top + ptrdiff_t(y) * stride, size_t(kWidth) * 3);
    else
      QzLevels_OverStudioBlack(top + ptrdiff_t(y) * stride, 0, row, 0, kWidth, 1);
  }
  // Must follow the loop, because top points into the buffer's memory.
  ImageBuffer_ReleaseCallback(nullptr, nullptr, nullptr, buffer);
  return rows;
}

// Takes the array by value, so an lvalue passed in stays unchanged. The pixels are handled as one
// long row, for example 12 bytes as 4 pixels, which works for any picture size.
std::vector<uint8_t> RenderProject::AsComputerRgb(std::vector<uint8_t> bgr) {
  QzLevels_StudioToFull(bgr.data(), 0, int(bgr.size() / 3), 1, 3);
  return bgr;
}

// Renders interleaved stereo floats and converts the whole mix to the requested type once at the
// end. Without a render callback the result is empty.
std::vector<uint8_t> RenderProject::Mixdown(int64_t first, int64_t frames, QzSampleType type) {
  const AudioEngine_RenderCallbacks* engine = AudioEngine_GetRenderCallbacks();
  std::vector<float> mix(size_t(frames) * 2, 0.0f);
  EXPECT_TRUE(engine && engine->render);
  if (!engine || !engine->render) return {};
  constexpr int64_t kBlock = 4096;
  for (int64_t at = 0; at < frames; at += kBlock) {
    // The last block is cut to what is left: 10000 frames go as 4096, 4096 and 1808, the second
    // block starting at float 8192 of mix.
    const int32_t n = int32_t(std::min(kBlock, frames - at));
    EXPECT_EQ(engine->render(nullptr, project_, -1, first + at, &mix[size_t(at) * 2], n, 2), S_OK);
  }
  if (engine->finished) engine->finished(project_);
  std::vector<uint8_t> out(size_t(frames) * 2 * QzSampleType_Bytes(type));
  EXPECT_EQ(QzAudio_Copy(out.data(), type, mix.data(), QZSAMPLE_FLOAT32, uint32_t(frames), 2, 1.0f), S_OK);
  return out;
}

// Like Mixdown, but for a chosen bus and channel count, in blocks of 2048 and left as floats.
// Without a render callback it returns silence of the full length, not an empty array.
std::vector<float> RenderProject::BusMix(int32_t busId, int64_t first, int64_t frames, int32_t channels) {
  const AudioEngine_RenderCallbacks* engine = AudioEngine_GetRenderCallbacks();
  std::vector<float> mix(size_t(frames) * channels, 0.0f);
  EXPECT_TRUE(engine && engine->render);
  if (!engine || !engine->render) return mix;
  constexpr int64_t kBlock = 2048;
  for (int64_t at = 0; at < frames; at += kBlock) {
    const int32_t n = int32_t(std::min(kBlock, frames - at));
    EXPECT_EQ(engine->render(nullptr, project_, busId, first + at, &mix[size_t(at) * channels], n, channels), S_OK);
  }
  // Called once after the last block, not per block, and only if the engine supplies it.
  if (engine->finished) engine->finished(project_);
  return mix;
}

}  // namespace rendertest
