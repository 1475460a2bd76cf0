// Prerendered segments over a project of real media: the engine serves the
// frames of a segment's range from its file, an edit in the range makes the
// segment stale (the timeline is composed again), undo brings it back, and
// deleting stale segments deletes their files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "model/core/event.h"
#include "model/core/motiondata.h"
#include "model/core/prerendered.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/core/take.h"
#include "model/video/videocontext.h"
#include "model/services/prerenderedfiles.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "persistence/undocommands.h"
#include "model/lifecycle/projectlifecycle.h"
#include "media/medialist.h"
#include "motion/pancrop/pancropkeyframes.h"
#include "motion/pancrop/pancropmodelservice.h"
#include "persistence/undorecordermodelservice.h"
#include "render/prerenderedfiles.h"
#include "render/prerenderedmodelservice.h"
#include "render/tests/renderfixture.h"
#include "video/layers/subframelist.h"

namespace {

using rendertest::kSecond;
constexpr int64_t kFrame = kSecond / 25;

class PrerenderedTest : public rendertest::RenderProject {
 protected:
  void SetUp() override {
    RenderProject::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ModelServices_SetUndoRecorder(UndoBuffer_ModelService());
    ModelServices_SetPrerenderedFiles(PrerenderedFiles_ModelService());
    ASSERT_TRUE(SUCCEEDED(UndoBuffer_Create(project_, nullptr)));
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    file = std::wstring(temp) + L"tavro prerender " + std::to_wstring(GetCurrentProcessId()) + L".avi";
    ASSERT_TRUE(CopyFileW(rendertest::InFolder(L"source_dv.avi").c_str(), file.c_str(), FALSE));
    // Companions a prerender leaves beside its file.
    for (const wchar_t* suffix : {L".qzk", L".qzl"}) {
      HANDLE h = CreateFileW((file + suffix).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
      CloseHandle(h);
    }
  }
  void TearDown() override {
    if (project_) {
      Project_Destroy(project_, TRUE, TRUE);
      project_ = nullptr;
    }
    ModelServices_SetPrerenderedFiles(nullptr);
    ModelServices_SetUndoRecorder(nullptr);
    ModelServices_SetMotionData(nullptr);
    MediaList_GetGlobal()->ReleaseAllReaders();
    MediaList_GetGlobal()->Clear();
    for (const wchar_t* suffix : {L"", L".qzk", L".qzl"}) DeleteFileW((file + suffix).c_str());
    RenderProject::TearDown();
  }
  QZEVENT* FirstVideoEvent() {
    for (int i = 0; i < project_->tracks->count; ++i) {
      QZTRACK* t = *QzList_Item<QZTRACK*>(project_->tracks, i);
      if (t->type == QZTRACK_VIDEO) return *QzList_Item<QZEVENT*>(t->events, 0);
    }
    return nullptr;
  }
  bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
  std::wstring file;
};

TEST_F(PrerenderedTest, TheEngineServesTheRangeFromTheFileUntilAnEditChangesIt) {
  REQUIRE_RENDER_MEDIA();
  auto diff = [](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    double sum = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
    return a.empty() ? 0.0 : sum / a.size();
  };
  const std::vector<uint8_t> frame2 = EngineFrame(2), frame6 = EngineFrame(6), frame10 = EngineFrame(10),
                             frame20 = EngineFrame(20);
  ASSERT_NE(frame6, frame10);
  // The file holds the clip from its start, laid over [4 frames, 14 frames).
  PrerenderedSegment* segment = nullptr;
  ASSERT_EQ(PrerenderedFiles_AddFromRender(project_, file.c_str(), 4 * kFrame, 10 * kFrame, 2, &segment), S_OK);
  ASSERT_NE(segment, nullptr);
  EXPECT_EQ(segment->length, 10 * kFrame - 2) << "a segment never reaches the next range";
  EXPECT_EQ(PrerenderedVideo_FindSegmentAt(project_, 14 * kFrame), nullptr);
  ASSERT_NE(PrerenderedVideo_FindSegmentAt(project_, 10 * kFrame), nullptr);

  // The file's frames as they are, the timeline's composed from the clip:
  // the same pictures but for the composing's rounding.
  const std::vector<uint8_t> served10 = EngineFrame(10);
  EXPECT_LT(diff(served10, frame6), 1.5) << "frame 10 is the file's frame 6";
  EXPECT_GT(diff(served10, frame10), 4.0) << "and not the timeline's frame 10";
  EXPECT_LT(diff(EngineFrame(6), frame2), 1.5);
  EXPECT_EQ(EngineFrame(20), frame20) << "outside the range the timeline is composed";

  // The instant is one record served from the file, keyed by it.
  QZVIDEOCONTEXTSETTINGS context = Project_GetVideoContext(project_, 0)->settings;
  tQZLIST* list = nullptr;
  ASSERT_EQ(QzList_CreateEx(&list, sizeof(SubFrameRecord), 0, 16, 0x40000004), S_OK);
  ASSERT_EQ(SubFrameList_Fill(project_, &context, 10, list, nullptr, nullptr, 1, 1, nullptr), S_OK);
  ASSERT_EQ(list->count, 1);
  const SubFrameRecord* record = QzList_Item<SubFrameRecord>(list, 0);
  EXPECT_TRUE(record->flags & kSubFrameDirect);
  EXPECT_EQ(record->direct.frameIndex, 6);
  EXPECT_EQ(record->serial, static_cast<uint64_t>(segment->id));
  for (int i = 0; i < list->count; ++i) SubFrameBuilder_Get().Release(QzList_Item<SubFrameRecord>(list, i));
  QzList_Destroy(list);

  // An edit of the event in the range: composed again, the segment stale.
  QZEVENT* event = FirstVideoEvent();
  ASSERT_NE(event, nullptr);
  ASSERT_EQ(UndoBegin(project_, 1, L"Mute"), S_OK);
  UndoRecordEvent(project_, event, kUndoKindEvent, 0);
  event->flags |= QZEVENT_F_MUTE;
  UndoMarkModified(project_);
  ASSERT_EQ(UndoEnd(project_, FALSE), S_OK);
  EXPECT_EQ(PrerenderedVideo_FindSegmentAt(project_, 10 * kFrame), nullptr);
  EXPECT_EQ(project_->prerendered[1]->count, 1);
  EXPECT_NE(EngineFrame(10), served10);

  // Undone: the same picture again, the segment back.
  ASSERT_EQ(Undo_RunSteps(project_, kCmdEditUndo, 1, nullptr), S_OK);
  ASSERT_NE(PrerenderedVideo_FindSegmentAt(project_, 10 * kFrame), nullptr);
  EXPECT_EQ(project_->prerendered[1]->count, 0);
  EXPECT_EQ(EngineFrame(10), served10);

  // Redone and cleaned up: the stale segment goes with its files.
  ASSERT_EQ(Undo_RunSteps(project_, kCmdEditRedo, 1, nullptr), S_OK);
  ASSERT_EQ(project_->prerendered[1]->count, 1);
  ASSERT_EQ(PrerenderedFiles_DeleteStale(project_), S_OK);
  EXPECT_EQ(project_->prerendered[1]->count, 0);
  for (const wchar_t* suffix : {L"", L".qzk", L".qzl"}) EXPECT_FALSE(Exists(file + suffix)) << suffix;
}

// After a save the file refers to the valid segments; a file changed on disk
// is dropped without being deleted.
TEST_F(PrerenderedTest, SavedSegmentsAreMarkedAndAChangedFileIsDroppedButKept) {
  REQUIRE_RENDER_MEDIA();
  PrerenderedSegment* segment = nullptr;
  ASSERT_EQ(PrerenderedFiles_AddFromRender(project_, file.c_str(), 0, 10 * kFrame, 2, &segment), S_OK);
  ASSERT_EQ(PrerenderedFiles_RevalidateOnLoad(project_), S_OK);
  EXPECT_TRUE(segment->flags & kPrerenderedSavedFlag);
  // Another date on the file: someone else wrote it.
  HANDLE h = CreateFileW(file.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  FILETIME later{};
  GetSystemTimeAsFileTime(&later);
  reinterpret_cast<ULARGE_INTEGER*>(&later)->QuadPart += 3600ull * kSecond;
  SetFileTime(h, nullptr, nullptr, &later);
  CloseHandle(h);
  PrerenderedVideo_Invalidate(project_, nullptr, kPrerenderedCheckFiles);
  EXPECT_EQ(project_->prerendered[0]->count, 0);
  EXPECT_EQ(project_->prerendered[1]->count, 0);
  EXPECT_TRUE(Exists(file)) << "a file another program changed is never deleted";
}

// The marker bar's Delete: one valid segment goes with its files; asked
// again, it is no longer listed.
TEST_F(PrerenderedTest, DeletingASegmentTakesItAndItsFilesAway) {
  REQUIRE_RENDER_MEDIA();
  PrerenderedSegment* segment = nullptr;
  ASSERT_EQ(PrerenderedFiles_AddFromRender(project_, file.c_str(), 0, 10 * kFrame, 2, &segment), S_OK);
  EXPECT_EQ(PrerenderedVideo_DeleteSegment(project_, nullptr), E_INVALIDARG);
  EXPECT_EQ(PrerenderedVideo_DeleteSegment(nullptr, segment), E_INVALIDARG);
  ASSERT_EQ(PrerenderedVideo_DeleteSegment(project_, segment), S_OK);
  EXPECT_EQ(project_->prerendered[0]->count, 0);
  EXPECT_EQ(project_->prerendered[1]->count, 0);
  EXPECT_EQ(PrerenderedVideo_FindSegmentAt(project_, 5 * kFrame), nullptr);
  for (const wchar_t* suffix : {L"", L".qzk", L".qzl"}) EXPECT_FALSE(Exists(file + suffix)) << suffix;
  EXPECT_EQ(PrerenderedVideo_DeleteSegment(project_, segment), kPrerenderedNotListed);
}

// A change that gives the range another picture while its events keep their
// times and media makes the segment over it stale, and the value put back
// brings the segment back; a change of a window's view of it only keeps it.
TEST_F(PrerenderedTest, PanCropAndCompositingChangesMakeTheSegmentStaleAndViewChangesDoNot) {
  REQUIRE_RENDER_MEDIA();
  ModelServices_SetMotionData(PanCrop_MotionDataService());
  QZEVENT* event = FirstVideoEvent();
  ASSERT_NE(event, nullptr);
  PanCropData& panCrop = event->video.panCrop;
  ASSERT_EQ(PanCropData_Init(&panCrop, event, FALSE), S_OK);
  ASSERT_TRUE(panCrop.positionKeyframes && panCrop.positionKeyframes->count > 0);
  PanCropPositionKeyframe* key = QzList_Item<PanCropPositionKeyframe>(panCrop.positionKeyframes, 0);
  QZCOMPOSITINGBLOCK& block = event->track->video.blocks[0];
  ASSERT_EQ(PrerenderedFiles_AddFromRender(project_, file.c_str(), 0, 10 * kFrame, 2, nullptr), S_OK);

  const double width = key->width, rotation = key->rotation, zoom = panCrop.zoom;
  const uint32_t panCropFlags = panCrop.flags, eventFlags = event->flags;
  const int32_t mode = block.mode;
  const float level = block.level;
  struct Case {
    const char* change;
    std::function<void()> apply, restore;
    bool stale;
  };
  const Case cases[] = {
      {"the pan/crop frame made smaller", [&] { key->width = width / 2; }, [&] { key->width = width; }, true},
      {"the pan/crop frame turned", [&] { key->rotation = rotation + 0.5; }, [&] { key->rotation = rotation; }, true},
      {"the mask row switched on", [&] { panCrop.flags |= kPanCropMaskRowEnabled; }, [&] { panCrop.flags = panCropFlags; },
       true},
      {"the track's compositing mode", [&] { block.mode = mode + 1; }, [&] { block.mode = mode; }, true},
      {"the track's compositing level", [&] { block.level = level / 2; }, [&] { block.level = level; }, true},
      {"the pan/crop window zoomed", [&] { panCrop.zoom = zoom * 2 + 1; }, [&] { panCrop.zoom = zoom; }, false},
      {"the event selected", [&] { event->flags |= QZEVENT_F_SELECTED; }, [&] { event->flags = eventFlags; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    c.apply();
    PrerenderedVideo_Invalidate(project_, event->track, 0);
    EXPECT_EQ(PrerenderedVideo_FindSegmentAt(project_, 5 * kFrame) == nullptr, c.stale);
    c.restore();
    PrerenderedVideo_Invalidate(project_, nullptr, kPrerenderedCheckFiles);
    EXPECT_NE(PrerenderedVideo_FindSegmentAt(project_, 5 * kFrame), nullptr) << "put back, the segment is served again";
  }
}

}  // namespace
