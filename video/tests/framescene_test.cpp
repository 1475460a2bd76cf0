// The frame of a small project made here, end to end: two video tracks of
// real DV media (the front one at opacity 0.5 with a fade to colour, the
// back one opaque), its compositing tree built from the project and
// composited, against a plain reference compositor over the same media
// frames read directly, composited on their own and rendered through the
// renderer from the sub-frame list. PSNR of at least 40 dB at a table of times.
#include "video/compositing/framescene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "framework/appprefs.h"
#include "media/medialist.h"
#include "model/automation/automation.h"
#include "media/mediarecord.h"
#include "model/core/compositenode.h"
#include "model/core/compositing.h"
#include "model/core/playbacksegments.h"
#include "model/core/projectaccessors.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/core/tracklist.h"
#include "model/edit/takeedit.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/video/videocontext.h"
#include "video/layers/compositingnode.h"
#include "video/compositing/framekeys.h"
#include "video/compositing/framescenebuilder.h"
#include "video/buffers/framesurface.h"
#include "video/buffers/imagebuffer.h"
#include "video/buffers/imagebufferpool.h"
#include "video/sources/mediaframeread.h"
#include "video/compositing/renderer.h"
#include "video/compositing/takegrid.h"
#include "video/compositing/rendererrecords.h"
#include "video/compositing/subframecomposite.h"
#include "video/tests/framefixtures.h"
#include "video/layers/trackframe.h"

namespace {

constexpr int kWidth = 720, kHeight = 576;
constexpr int32_t kBgra = 28;
constexpr double kDvAspect = 1.0926;
constexpr int64_t kSecond = 10000000;
// Times are in units of 100 ns, so one frame at 25 per second lasts 400000.
constexpr int64_t kFrame = kSecond / 25;
// The front track reads the media 10 frames later than the back one, so swapped tracks or a lost
// take offset would compare against different pictures.
constexpr int64_t kFrontOffsetFrames = 10;
constexpr float kFrontLevel = 0.5f;
constexpr float kFrontFade = 0.25f;
const float kFadeColour[4] = {0.0f, 0.0f, 1.0f, 1.0f};  // B, G, R, A: red
// The same red in the engine's studio RGB: 16 + 224 x the channel - 5 x its
// luma (0.299), over 255.
const double kStudioFadeColour[4] = {(16 - 5 * 0.299) / 255, (16 - 5 * 0.299) / 255, (16 + 224 - 5 * 0.299) / 255,
                                     1.0};

// Builds a project with two one-second events over the same media, both starting at time 0, and
// keeps a direct reader on that media for the reference. The key and label tests derive from it
// and use the same project.
class ProjectFrames : public ::testing::TestWithParam<int64_t> {
 protected:
  void SetUp() override {
    REQUIRE_FRAME_FIXTURES();
    stream_ = frametest::OpenVideo(manager_.get(), frametest::Fixture(L"dv625.avi"));
    ASSERT_NE(stream_, nullptr);
    pool_ = CImageBufferPool::Create();
    // The preferences are global to the program, so they are saved before the first change and put
    // back in TearDown.
    saved_ = g_appPrefs;
    g_appPrefs.audioQuickFadeOn = 0;
    project_ = Project_Create(TRUE, 0);
    ASSERT_NE(project_, nullptr);
    QZMEDIA* media = nullptr;
    // The path serves to identify the media in the project; the pictures come from the reader
    // attached to its stream below.
    ASSERT_EQ(project_->mediaList.FindOrCreateByPath(L"C:\\m\\dv625.avi", &media), S_OK);
    MediaStream* s = media->AddStream(3, 2 * kSecond);
    ASSERT_NE(s, nullptr);
    s->hasVideoFormat = 1;
    s->width = kWidth;
    s->height = kHeight;
    s->pixelFormat = kBgra;
    s->SetFrameRate(25.0);
    s->videoExtension.size = sizeof(tQZVIDEOEXTENSION);
    s->videoExtension.frameRate = 25.0;
    s->videoExtension.pixelAspect = kDvAspect;
    s->firstFrame = 0;
    // Two seconds at 25 frames per second, matching the stream length given above.
    s->endFrame = 50;
    // The media stream's pointer gets a reference of its own, separate from the one the fixture
    // gives up in TearDown.
    stream_->AddRef();
    s->typedInterface = stream_;
    // The track added first ends up on top: the tests find it as child 0 of the compositing tree.
    front_ = AddTrack();
    back_ = AddTrack();
    ASSERT_NE(front_, nullptr);
    ASSERT_NE(back_, nullptr);
    StoreTrackValue(front_, kParamCompositeLevel, kFrontLevel);
    StoreTrackValue(front_, kParamFadeToColor, kFrontFade);
    front_->video.colors[1] = QZCOLOR4{{kFadeColour[0], kFadeColour[1], kFadeColour[2], kFadeColour[3]}};
    AddEvent(front_, media, kFrontOffsetFrames * kFrame);
    AddEvent(back_, media, 0);
    // Order matters from here: events and takes first, then the playback segments derived from
    // them, then the compositing hierarchy, which has to be up to date before the tree is fetched.
    for (QZTRACK* t : {front_, back_}) ASSERT_EQ(Track_RebuildPlaybackSegments(t, FALSE, FALSE), S_OK);
    Project_UpdateCompositingHierarchy(project_);
    const CompositeNode* tree = Project_GetCompositingTree(project_);
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->children ? tree->children->count : 0, 2);
    // The output has the size, pixel format, frame rate and pixel aspect of the media, so the
    // reference can compare pixel with pixel and needs no scaling.
    context_.width = kWidth;
    context_.height = kHeight;
    context_.pixelFormat = kBgra;
    context_.format.size = sizeof(tQZVIDEOEXTENSION);
    context_.format.frameRate = 25.0;
    context_.format.pixelAspect = kDvAspect;
    context_.effectiveQuality = 3;
  }
  void TearDown() override {
    // TearDown also runs when an assertion ended SetUp early, hence the null checks. The project
    // goes first, while the pool and the reader it may refer to still exist.
    if (project_) Project_Destroy(project_, TRUE, TRUE);
    g_appPrefs = saved_;
    delete pool_;
    if (stream_) stream_->Release();
  }
  // Uses EXPECT because a fatal assertion cannot return from a function that yields a value; a
  // failure comes back as null and SetUp stops on it.
  QZTRACK* AddTrack() {
    QZTRACK* track = nullptr;
    EXPECT_EQ(Project_AddTrack(&track, project_, QZTRACK_VIDEO, -1, nullptr, FALSE), S_OK);
    if (track) {
      track->video.blocks[0].level = 1.0f;
      track->video.blocks[0].mode = 0;
      StoreTrackValue(track, kParamCompositeLevel, 1.0f);
    }
    return track;
  }
 public:
  // The track's stored value of an automation parameter (no envelope).
  static void StoreTrackValue(QZTRACK* track, int32_t type, float value) {
    if (track->automation)
      track->automation->StoreValue(type, 0, 0, value);
    else if (type == kParamCompositeLevel)
      track->automationValues.compositeLevel = value;
    else
      track->automationValues.fadeToColor = value;
  }

 protected:
  void AddEvent(QZTRACK* track, QZMEDIA* media, int64_t offset) {
    QZEVENT* event = nullptr;
    ASSERT_EQ(Track_AddEvent(&event, project_, track, 0, kSecond), S_OK);
    // The take's offset shifts the media under the event: at project frame 3 a take offset by 10
    // frames shows media frame 13.
    QZTAKE pattern{};
    pattern.offset = offset;
    pattern.length = kSecond;
    ASSERT_EQ(Event_AddTake(project_, event, media, &pattern, TRUE, TRUE), S_OK);
    events_.push_back(event);
  }
  // Reads a media frame straight from the reader, past the project and compositor, as channel
  // values from 0 to 1. Rows are stepped by the buffer's stride, which may exceed the row's pixel
  // bytes. The result is empty if no frame was delivered.
  std::vector<double> Frame(int64_t n) {
    CImageBuffer* frame = nullptr;
    EXPECT_EQ(MediaStream_ReadFrame(stream_, pool_, kBgra, 0.0, 0, nullptr, 3, &frame, nullptr, n, 0, nullptr), S_OK);
    std::vector<double> v;
    if (!frame) return v;
    for (int y = 0; y < kHeight; ++y) {
      const uint8_t* r = frame->GetData(1) + ptrdiff_t(y) * frame->GetStride(1);
      for (int x = 0; x < kWidth * 4; ++x) v.push_back(r[x] / 255.0);
    }
    pool_->Release(frame);
    return v;
  }

  // The reference: the front frame faded to red, over the opaque back frame at half level.
  double PsnrAgainstReference(CImageBuffer* out, int64_t n) {
    const std::vector<double> f = Frame(n + kFrontOffsetFrames);
    const std::vector<double> b = Frame(n);
    EXPECT_EQ(f.size(), size_t(kWidth) * kHeight * 4);
    // A missing frame scores 0 dB, so the caller's 40 dB check fails too and no empty vector is
    // indexed.
    if (f.size() != size_t(kWidth) * kHeight * 4 || b.size() != f.size()) return 0.0;
    double sum = 0.0;
    for (int y = 0; y < kHeight; ++y) {
      const uint8_t* row = out->GetData(1) + ptrdiff_t(y) * out->GetStride(1);
      for (int x = 0; x < kWidth; ++x) {
        const size_t p = (size_t(y) * kWidth + x) * 4;
        const double fa = 1.0;  // DV frames are opaque
        for (int i = 0; i < 4; ++i) {
          // Fade first, then blend. With red at 0.2 in front and 0.6 behind, and a fade target of
          // about 0.935: 0.2 + 0.735 x 0.25 = 0.384, then 0.384 x 0.5 + 0.6 x 0.5 = 0.492, or
          // about 125.4 on the byte scale.
          const double fi = (i == 3 ? fa : f[p + i]) + (kStudioFadeColour[i] - (i == 3 ? fa : f[p + i])) * kFrontFade;
          const double bi = i == 3 ? 1.0 : b[p + i];
          const double expected = fi * kFrontLevel + bi * (1.0 - fa * kFrontLevel);
          const double e = row[4 * x + i] - expected * 255.0;
          sum += e * e;
        }
      }
    }
    const double mse = sum / (double(kWidth) * kHeight * 4.0);
    // 40 dB corresponds to a mean squared error of about 6.5, an average deviation near 2.5 byte
    // steps. Identical pictures would divide by zero, so they get a fixed 99.
    return mse == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
  }

  // The reader is opened through this manager, which as a member outlives TearDown and so the
  // release of the reader.
  frametest::ManagerScope manager_;
  IQzReadVideoStream* stream_ = nullptr;
  CImageBufferPool* pool_ = nullptr;
  AppPrefs saved_{};
  QZPROJECT* project_ = nullptr;
  QZTRACK* front_ = nullptr;
  QZTRACK* back_ = nullptr;
  QZVIDEOCONTEXTSETTINGS context_{};
  std::vector<QZEVENT*> events_;  // front, back
};

TEST_P(ProjectFrames, MatchTheReferenceCompositor) {
  const int64_t n = GetParam();
  const int64_t time = n * kFrame;
  SubFrameRecord record;
  ASSERT_EQ(FrameScene_Build(&record, project_, &context_, time, time, 1), S_OK);
  ASSERT_NE(record.root, nullptr);
  ASSERT_EQ(record.root->children->count, 2) << "both tracks stay: the front one is not opaque";
  const CompositingNode* front = CompositingNode_Child(record.root, 0);
  ASSERT_EQ(front->trackId, front_->id);
  ASSERT_EQ(front->record->sourceCount, 1);
  // Checks the scene before any pixel is compared, so a wrong source frame is reported as such and
  // not merely as a poor PSNR.
  EXPECT_EQ(front->record->sources[0]->sourceFrame, n + kFrontOffsetFrames);
  EXPECT_FLOAT_EQ(front->record->own.level, kFrontLevel);

  // Zeroed memory gives the context empty accumulators and null for whatever is not set here. The
  // accumulators are freed one by one before the block that contains them.
  auto* context = static_cast<FrameRenderContext*>(std::calloc(1, sizeof(FrameRenderContext)));
  context->pool = pool_;
  context->pixelType = kBgra;
  CImageBuffer* out = nullptr;
  ASSERT_EQ(SubFrame_Composite2D(&record, context, FrameSurface_Factory(), EffectPassValues{1, 0, 1, 0}, &out), S_OK);
  ASSERT_NE(out, nullptr);
  const double psnr = PsnrAgainstReference(out, n);
  EXPECT_GE(psnr, 40.0) << "frame " << n;
  std::printf("frame %lld: PSNR %.2f dB composited\n", static_cast<long long>(n), psnr);
  pool_->Release(out);
  for (FrameAccumulator& acc : context->accumulators) FrameAccumulator_Free(&acc);
  std::free(context);
  SubFrame_Release(&record);
}


// The same frames through the renderer: the sub-frame list filled by the
// program's builder from the project, rendered and keyed by the renderer.
TEST_P(ProjectFrames, RenderThroughTheRenderer) {
  const int64_t n = GetParam();
  // The builder is installed program-wide, so the destructor takes it out again even when a failed
  // assertion leaves the test early; other tests then do not run with it.
  struct Installed {
    Installed() { FrameSceneBuilder_Install(true); }
    ~Installed() { FrameSceneBuilder_Install(false); }
  } installed;
  // The renderer receives the address of this local table, so the renderer has to be deleted
  // before the function ends, as happens below.
  const RendererSubFrameOps ops = RendererOps_ForSubFrameRecords(SubFrame_RenderForRenderer, nullptr, nullptr);
  CRenderer* renderer = new CRenderer(pool_, nullptr, &ops);
  RendererSettings settings{};
  settings.pixelType = kBgra;
  settings.width = kWidth;
  settings.height = kHeight;
  settings.scaleX = settings.scaleY = 1;
  settings.quality = 3;
  settings.extension.frameRate = 25.0;
  settings.extension.pixelAspect = kDvAspect;
  renderer->SetSettings(settings);
  tQZLIST* list = renderer->GetSubFrameList(0);
  // The list is filled by frame number, whereas the direct build above takes a time. One
  // progressive frame is expected to give exactly one sub-frame.
  ASSERT_EQ(SubFrameList_Fill(project_, &context_, n, list, nullptr, nullptr, 0, 1, nullptr), S_OK);
  ASSERT_EQ(list->count, 1);
  VideoFrameRequest request{};
  request.viewCount = 1;
  CImageBuffer* out = nullptr;
  ASSERT_EQ(renderer->RenderFrame(&out, request, 0), S_OK);
  ASSERT_NE(out, nullptr);
  const double psnr = PsnrAgainstReference(out, n);
  EXPECT_GE(psnr, 40.0) << "frame " << n;
  std::printf("frame %lld: PSNR %.2f dB rendered\n", static_cast<long long>(n), psnr);
  // The output belongs to the fixture's pool, not to the renderer, and is returned there before
  // the renderer is deleted.
  pool_->Release(out);
  delete renderer;
}

// The events last 25 frames, so 0 and 24 are their first and last. At 24 the front track reads
// media frame 34, still inside the 50 available.
INSTANTIATE_TEST_SUITE_P(Times, ProjectFrames, ::testing::Values(0, 3, 12, 24));

// Frame keys over project edits, applied one after another: an edit that
// changes the picture changes the key of the sub-frame, one that does not
// leaves it. Muting the track comes last (it hides every later edit).
struct KeyEdit {
  const char* name;
  void (*apply)(QZPROJECT* project, QZTRACK* front, QZEVENT* frontEvent);
  bool changes;
};

// Inherits a parameterised fixture but is run with TEST_F, which supplies no parameter; the shared
// SetUp and the code here therefore must not call GetParam.
class FrameKeyEdits : public ProjectFrames {
 protected:
  // Builds a new record for each call, so no stored key can hide an edit of the project. The
  // digest is copied before the record is released, and stays empty if there is no key.
  std::vector<uint8_t> KeyAt(int64_t time) {
    SubFrameRecord record;
    EXPECT_EQ(FrameScene_Build(&record, project_, &context_, time, time, 1), S_OK);
    IHash* key = SubFrame_GetKey(&record);
    std::vector<uint8_t> digest;
    if (key) {
      uint32_t length = 0;
      const BYTE* bytes = key->GetDigest(&length);
      digest.assign(bytes, bytes + length);
    }
    SubFrame_Release(&record);
    return digest;
  }
};

const KeyEdit kKeyEdits[] = {
    {"nothing", [](QZPROJECT*, QZTRACK*, QZEVENT*) {}, false},
    {"moveEvent",
     [](QZPROJECT*, QZTRACK* front, QZEVENT* e) {
       // The playback segments are derived from event times, so a new start has no effect until
       // they are rebuilt. At project frame 5 the front track then shows media frame 14 in place
       // of 15.
       e->start += kFrame;
       Track_RebuildPlaybackSegments(front, FALSE, FALSE);
     },
     true},
    {"opacity", [](QZPROJECT*, QZTRACK* front, QZEVENT*) { ProjectFrames::StoreTrackValue(front, kParamCompositeLevel, 0.75f); }, true},
    {"fade", [](QZPROJECT*, QZTRACK* front, QZEVENT*) { ProjectFrames::StoreTrackValue(front, kParamFadeToColor, 0.5f); }, true},
    {"selectEvent", [](QZPROJECT*, QZTRACK*, QZEVENT* e) { e->flags |= QZEVENT_F_SELECTED; }, false},
    {"selectTrack", [](QZPROJECT*, QZTRACK* front, QZEVENT*) { front->flags |= QZTRACK_F_SELECTED; }, false},
    {"muteEvent", [](QZPROJECT*, QZTRACK*, QZEVENT* e) { e->flags |= QZEVENT_F_MUTE; }, true},
    {"unmuteEvent", [](QZPROJECT*, QZTRACK*, QZEVENT* e) { e->flags &= ~QZEVENT_F_MUTE; }, true},
    {"muteTrack",
     [](QZPROJECT* project, QZTRACK* front, QZEVENT*) {
       // The flag alone is not enough: the effective mute state is derived from the flags and has
       // to be updated after the change.
       front->flags |= QZTRACK_F_MUTE;
       Project_UpdateEffectiveMute(project);
     },
     true},
};

TEST_F(FrameKeyEdits, ChangeExactlyWhenThePictureChanges) {
  // Frame 5 stays inside the front event even after the edit that moves its start to frame 1.
  const int64_t time = 5 * kFrame;
  for (const KeyEdit& edit : kKeyEdits) {
    const std::vector<uint8_t> before = KeyAt(time);
    // A SHA-1 digest has 20 bytes. The check also rejects the empty result of a missing key, since
    // two empty vectors would compare equal.
    ASSERT_EQ(before.size(), 20u) << edit.name;
    // Two separate builds must agree before an edit; otherwise a difference after it would prove
    // nothing.
    EXPECT_EQ(KeyAt(time), before) << edit.name << ": the same request twice";
    edit.apply(project_, front_, events_[0]);
    const std::vector<uint8_t> after = KeyAt(time);
    EXPECT_EQ(after != before, edit.changes) << edit.name;
  }
}

// The take grid's cells carry their takes' labels as the Video preferences
// ask (the name only for a named take, the number its place + 1); the
// timeline's own frame carries none; a name renamed after the grid was built
// leaves the built label as it was.
class TakeGridLabels : public ProjectFrames {};

struct TakeGridLabelCase {
  const char* name;
  int32_t showNames, showNumbers;
};

TEST_F(TakeGridLabels, FollowThePreferences) {
  QZEVENT* front = events_[0];
  QZTAKE pattern{};
  // The second take shows the same media at the same offset as the first, so the name and the
  // number are what tell the two cells apart.
  pattern.offset = kFrontOffsetFrames * kFrame;
  pattern.length = kSecond;
  ASSERT_EQ(Event_AddTake(project_, front, front->activeTake->media, &pattern, FALSE, TRUE), S_OK);
  ASSERT_EQ(Event_GetTakeCount(front), 2);
  ASSERT_EQ(Take_SetName(Event_GetTake(front, 1), L"Cam 2"), S_OK);
  const TakeGridLabelCase cases[] = {{"both", 1, 1}, {"names", 1, 0}, {"numbers", 0, 1}, {"neither", 0, 0}};
  for (const TakeGridLabelCase& c : cases) {
    // The preferences have to be set before the grid is built, because the labels are filled in at
    // that point.
    g_appPrefs.editing.multicamShowTakeNames = c.showNames;
    g_appPrefs.editing.multicamShowTakeNumbers = c.showNumbers;
    SubFrameRecord record;
    ASSERT_EQ(FrameScene_BuildTakeGrid(&record, project_, &context_, kFrame, 1), S_OK) << c.name;
    ASSERT_EQ(record.root->children->count, 2) << c.name;
    for (int i = 0; i < 2; ++i) {
      const EventLayerRecord* layer = CompositingNode_Child(record.root, i)->record->sources[0];
      // Cell i shows take i, and take 1 alone has been named. With names on and numbers off, cell
      // 0 therefore has no label at all, while cell 1 has its text and a number of 0.
      const bool named = i == 1 && c.showNames;
      EXPECT_EQ(layer->labelEnabled, named || c.showNumbers ? 1 : 0) << c.name << " cell " << i;
      EXPECT_EQ(layer->labelNumber, c.showNumbers ? i + 1 : 0) << c.name << " cell " << i;
      if (named)
        EXPECT_STREQ(layer->labelText, L"Cam 2") << c.name;
      else
        EXPECT_EQ(layer->labelText, nullptr) << c.name << " cell " << i;
    }
    if (c.showNames) {
      // The label must hold its own copy of the text, or renaming the take would change it or
      // leave it dangling. The old name is restored because the next cases expect it.
      ASSERT_EQ(Take_SetName(Event_GetTake(front, 1), L"Renamed"), S_OK);
      EXPECT_STREQ(CompositingNode_Child(record.root, 1)->record->sources[0]->labelText, L"Cam 2") << c.name;
      ASSERT_EQ(Take_SetName(Event_GetTake(front, 1), L"Cam 2"), S_OK);
    }
    SubFrame_Release(&record);
  }
  // Both preferences are switched on, so a missing label below is due to the timeline frame itself
  // and not to settings left by the last case.
  g_appPrefs.editing.multicamShowTakeNames = 1;
  g_appPrefs.editing.multicamShowTakeNumbers = 1;
  SubFrameRecord timeline;
  ASSERT_EQ(FrameScene_Build(&timeline, project_, &context_, kFrame, kFrame, 1), S_OK);
  const EventLayerRecord* shown = CompositingNode_Child(timeline.root, 0)->record->sources[0];
  EXPECT_EQ(shown->labelEnabled, 0);
  EXPECT_EQ(shown->labelText, nullptr);
  SubFrame_Release(&timeline);
}

}  // namespace
