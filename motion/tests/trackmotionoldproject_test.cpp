// A project file of the older form, whose video track keeps its placement and
// shadow as a video-motion record: opened, the track gets its own motion with
// exactly the old keyframes; saved, opened and saved again it gives the same
// file byte for byte.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "kernel/fileio/qzriff64.h"
#include "model/core/motiondata.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/services/motiondata.h"
#include "model/services/trackmotion.h"
#include "model/storage/eventstream.h"
#include "motion/masks/pancropquad.h"
#include "motion/pancrop/pancropmodelservice.h"
#include "motion/trackmotion/trackmotiondata.h"
#include "motion/trackmotion/trackmotionpersist.h"
#include "motion/trackmotion/videomotion.h"
#include "motion/trackmotionmodelservice.h"
#include "persistence/markerstreamsmodelservice.h"
#include "persistence/projectchunks.h"
#include "persistence/projectfile.h"
#include "persistence/projectsave.h"
#include "persistence/tests/projectfixture.h"

namespace {

using projectfixture::kSecond;
// The expected values in the tests follow from this frame: half-extents of 360 x 288 pixels and a
// width-to-height ratio of 1.25.
constexpr int kWidth = 720, kHeight = 576;

// The whole file in memory. A file that can't be opened gives an empty vector, just as an empty
// file does, so callers have to check the content they rely on.
std::vector<uint8_t> FileBytes(const std::wstring& path) {
  std::vector<uint8_t> bytes;
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return bytes;
  LARGE_INTEGER size{};
  GetFileSizeEx(h, &size);
  bytes.resize(static_cast<size_t>(size.QuadPart));
  DWORD got = 0;
  if (!bytes.empty()) ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
  CloseHandle(h);
  return bytes;
}

// Replaces the file's whole content (CREATE_ALWAYS drops the old bytes). A short write counts as a
// failure too, or a truncated project would be taken for the file under test.
bool WriteBytes(const std::wstring& path, const std::vector<uint8_t>& bytes) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD put = 0;
  BOOL ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
  CloseHandle(h);
  return ok && put == bytes.size();
}

void Append(std::vector<uint8_t>& out, const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  out.insert(out.end(), p, p + size);
}

// Puts `bytes` into the chunked file at `at`, growing the file header and
// every list that holds the position.
void InsertInto(std::vector<uint8_t>& file, size_t at, const std::vector<uint8_t>& bytes) {
  // Goes through the sibling chunks in [pos, end) and into the lists that enclose `at`, adding the
  // inserted length to the size of each of them. Positions are those of the file before the
  // insertion.
  std::function<void(size_t, size_t)> walk = [&](size_t pos, size_t end) {
    while (pos + kRiff64HeaderSize <= end) {
      GUID guid;
      uint64_t size = 0;
      std::memcpy(&guid, &file[pos], sizeof(guid));
      // The size follows the 16-byte GUID and counts the chunk's own header, so pos + size is the
      // chunk's end before padding.
      std::memcpy(&size, &file[pos + 16], sizeof(size));
      // A size smaller than the header can't be a chunk. With a size of 0 the walk would stay at
      // the same position for ever.
      if (size < static_cast<uint64_t>(kRiff64HeaderSize)) return;
      // Taken before `size` grows below: the bytes are not inserted yet, so the next sibling still
      // stands at its old place.
      const size_t next = pos + static_cast<size_t>(Riff64_Padded(static_cast<int64_t>(size)));
      // Both comparisons are strict. A list that begins exactly at `at` is pushed back whole by
      // the insertion and keeps its size; only lists that begin before it and end after it grow.
      if (guid == kRiff64ListGuid && pos < at && at < pos + size) {
        walk(pos + kRiff64HeaderSize + kRiff64ListTypeSize, pos + size);
        size += bytes.size();
        std::memcpy(&file[pos + 16], &size, sizeof(size));
      }
      pos = next;
    }
  };
  // The file header is no ordinary chunk to this walk, so the walk starts behind it and the
  // header's total, at byte 16, is raised separately.
  walk(kRiff64FileHeaderSize, file.size());
  uint64_t whole = 0;
  std::memcpy(&whole, &file[16], sizeof(whole));
  whole += bytes.size();
  std::memcpy(&file[16], &whole, sizeof(whole));
  // Comes last, since every position used above is an offset into the file without the new bytes.
  file.insert(file.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin(), bytes.end());
}

// Where the first video track's data list begins (inside its track list).
size_t VideoTrackDataList(const std::vector<uint8_t>& file) {
  // Steps through the file by the chunk alignment rather than by chunk sizes, so it finds the list
  // at whatever depth it is nested. The bound keeps both compared GUIDs inside the file.
  for (size_t pos = 0; pos + kRiff64HeaderSize + kRiff64ListTypeSize <= file.size(); pos += kRiff64Alignment) {
    if (std::memcmp(&file[pos], &kRiff64ListGuid, 16) == 0 &&
        std::memcmp(&file[pos + kRiff64HeaderSize], &kListVideoTrackData, 16) == 0)
      return pos;
  }
  // 0 stands for "not found"; WriteOlderFile checks for it before it inserts anything.
  return 0;
}

// The older track list: one video-motion chunk holding the record.
std::vector<uint8_t> OldMotionList(const std::vector<uint8_t>& record) {
  // The chunk's size leaves out its padding, while the list's size below includes it, because the
  // padding lies inside the list.
  const uint64_t chunk = kRiff64HeaderSize + record.size();
  const uint64_t list = kRiff64HeaderSize + kRiff64ListTypeSize + Riff64_Padded(static_cast<int64_t>(chunk));
  std::vector<uint8_t> out;
  Append(out, &kRiff64ListGuid, 16);
  Append(out, &list, 8);
  Append(out, &kListTrackOldMotion, 16);
  Append(out, &kChunkVideoMotion, 16);
  Append(out, &chunk, 8);
  Append(out, record.data(), record.size());
  // Fills the gap between the record's end and the padded end with zeros, so that the bytes
  // written match the size the list states.
  out.resize(static_cast<size_t>(list), 0);
  return out;
}

// An older record built in memory: row 0 takes the placements, row 1 the shadow keyframes, and row
// 2 stays empty. It owns its lists, and Stored gives the bytes that go into the file.
class OlderTrackMotion {
 public:
  OlderTrackMotion() {
    record.flags = kVideoMotionValid | kVideoMotionOfTrack | kVideoMotionGlowOff;
    record.pixelAspect = 1.0;
    const PanCropQuad frame = VideoMotion_FrameQuad(kWidth, kHeight);
    std::memcpy(record.sourceRect, &frame, sizeof(frame));
    // The outer list holds pointers to the row lists, not the rows themselves; that is why the
    // destructor has to destroy each row before this list.
    QzList_CreateExZ(&record.rows, sizeof(tQZLIST*), -1, -1, 0, nullptr, nullptr, nullptr);
    for (int row = 0; row < 3; ++row) {
      tQZLIST* list = nullptr;
      // Row 0 has a keyframe size of its own; the two effect rows share the other one. The Add
      // methods must insert items of exactly the size their row was made with.
      QzList_CreateExZ(&list, row ? kVideoMotionEffectKeyframeSize : kVideoMotionKeyframeSize, -1, -1, 0, nullptr,
                       nullptr, nullptr);
      QzList_InsertList(record.rows, -1, &list, 1);
    }
  }
  ~OlderTrackMotion() {
    for (int row = 0; row < record.rows->count; ++row) QzList_Destroy(*QzList_Item<tQZLIST*>(record.rows, row));
    QzList_Destroy(record.rows);
  }
  // The frame halved about (cx, cy) in pixels, turned by angle.
  void AddPlacement(int64_t time, float cx, float cy, double angle) {
    VideoMotionKeyframe k{};
    k.size = kVideoMotionKeyframeSize;
    k.time = time;
    k.curveType = 2;
    k.smoothness = 0.25f;
    // Half of the halved frame: 180 x 144 pixels, so the box is 360 x 288. The corners run from
    // (cx - hw, cy - hh) along the smaller y and then back along the larger one.
    const float hw = kWidth / 4.0f, hh = kHeight / 4.0f;
    const float xs[4] = {cx - hw, cx + hw, cx + hw, cx - hw}, ys[4] = {cy - hh, cy - hh, cy + hh, cy + hh};
    PanCropQuad q{};
    for (int i = 0; i < 4; ++i) q.corner[i] = PanCropPoint{xs[i], ys[i], 0, 1};
    q.centre = PanCropPoint{cx, cy, 0, 1};
    // The upright quad is turned only here; its centre stays (cx, cy), which the test reads back
    // as the position, and the angle as rotation.z.
    PanCropQuad_Rotate(&k.placement, &q, angle, nullptr);
    QzList_InsertList(*QzList_Item<tQZLIST*>(record.rows, 0), -1, &k, 1);
  }
  // The keyframe is laid out byte by byte: size at 0, time at 4, parameters at 76. The 8-byte time
  // is not aligned at offset 4, so it is copied with memcpy and not assigned through a pointer.
  void AddShadow(int64_t time, float ox, float oy) {
    uint8_t k[kVideoMotionEffectKeyframeSize] = {};
    const uint32_t size = kVideoMotionEffectKeyframeSize;
    std::memcpy(k, &size, 4);
    std::memcpy(k + 4, &time, 8);
    // The first two values are the shadow's offset, which the test follows through the conversion.
    const float params[10] = {ox, oy, 1.1f, 0.9f, 0.2f, 0.5f, 0.25f, 0.125f, 1.0f, 0.3f};
    std::memcpy(k + 76, params, sizeof(params));  // the shadow block
    QzList_InsertList(*QzList_Item<tQZLIST*>(record.rows, 1), -1, k, 1);
  }
  std::vector<uint8_t> Stored() {
    return projectfixture::Record([&](IStream* s) { return VideoMotionData_Persist(&record, s); });
  }
  VideoMotionRecord record{};
};

// `project` is the one saved to make the file and `loaded` the one opened from it; both use the
// same path, so each save replaces what the last one wrote.
class TrackMotionOlderProjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ModelServices_SetTrackMotion(TrackMotion_ModelService());
    ModelServices_SetMotionData(PanCrop_MotionDataService());
    ModelServices_SetMarkerStreams(MarkerStreams_ModelService());
    ModelServices_SetFolderSummary(FolderSummary_ModelService());
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // The process id keeps test processes that run at the same time from writing to each other's
    // file.
    path = std::wstring(temp) + L"tavro-oldmotion-" + std::to_wstring(GetCurrentProcessId()) + L".tav";
    project = Project_Create(TRUE, 0);
    ASSERT_NE(project, nullptr);
  }
  // The projects go first, while the services are still installed, and the services are cleared
  // afterwards. Either project may be null when a set-up or an open has failed.
  void TearDown() override {
    if (project) Project_Destroy(project, TRUE, TRUE);
    if (loaded) Project_Destroy(loaded, TRUE, TRUE);
    DeleteFileW(path.c_str());
    ModelServices_SetFolderSummary(nullptr);
    ModelServices_SetMarkerStreams(nullptr);
    ModelServices_SetMotionData(nullptr);
    ModelServices_SetTrackMotion(nullptr);
  }
  // Saves the project and puts the older motion list into its video track.
  void WriteOlderFile(OlderTrackMotion& old) {
    // A failed ASSERT returns from this helper only, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    ASSERT_EQ(Project_SaveToPath(project, path.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
    std::vector<uint8_t> file = FileBytes(path);
    const size_t at = VideoTrackDataList(file);
    ASSERT_NE(at, 0u);
    const std::vector<uint8_t> stored = old.Stored();
    ASSERT_FALSE(stored.empty());
    // The old list goes directly in front of the track's data list and so becomes its sibling
    // inside the track's list.
    InsertInto(file, at, OldMotionList(stored));
    ASSERT_TRUE(WriteBytes(path, file));
  }
  // Opens the file afresh and returns the track at index 1. The previous `loaded` is destroyed
  // first, so any track or motion pointer taken from it is dead after this call.
  QZTRACK* OpenVideo() {
    if (loaded) Project_Destroy(loaded, TRUE, TRUE);
    // Cleared before opening, so that a failed open can't leave a destroyed project for TearDown
    // to destroy again.
    loaded = nullptr;
    EXPECT_TRUE(SUCCEEDED(Project_OpenFromPath(path.c_str(), &loaded, FALSE)));
    if (!loaded) return nullptr;
    return *QzList_Item<QZTRACK*>(loaded->tracks, 1);
  }
  std::wstring path;
  QZPROJECT* project = nullptr;
  QZPROJECT* loaded = nullptr;
};

// Points into the row's own storage and checks no index; the test asserts the row's count before
// it uses this.
const TrackMotionKeyframe* Position(const TrackMotionData* set, int i) {
  return QzList_Item<TrackMotionKeyframe>(set->rows[0], i);
}

TEST_F(TrackMotionOlderProjectTest, OlderTrackMotionBecomesTheOwnSetWithTheOldKeyframes) {
  // A first keyframe at 0 s and at 2 s: the row holds exactly the old ones
  // (the default keyframe at 0 s goes in the second case).
  for (int64_t first : {int64_t{0}, 2 * kSecond}) {
    SCOPED_TRACE(first);
    // Each round needs a project without the previous round's content, so the one from SetUp or
    // from the last round is replaced.
    if (project) Project_Destroy(project, TRUE, TRUE);
    project = Project_Create(TRUE, 0);
    projectfixture::Decorate(project, 2, 1);
    ASSERT_EQ((*QzList_Item<QZTRACK*>(project->tracks, 1))->type, QZTRACK_VIDEO);
    OlderTrackMotion old;
    old.AddPlacement(first, kWidth / 2.0f, kHeight / 2.0f, 0.0);
    old.AddPlacement(5 * kSecond, kWidth * 0.75f, kHeight * 0.25f, 0.5);
    old.AddShadow(kSecond, 0.1f, -0.05f);
    ASSERT_NO_FATAL_FAILURE(WriteOlderFile(old));

    QZTRACK* video = OpenVideo();
    ASSERT_NE(video, nullptr);
    const auto* set = static_cast<const TrackMotionData*>(video->video.blocks[0].motion);
    ASSERT_NE(set, nullptr);
    EXPECT_TRUE(TrackMotion_IsPresent(set));
    EXPECT_EQ(set->track, video);
    EXPECT_EQ(video->video.blocks[1].motion, nullptr);
    ASSERT_EQ(set->rows[0]->count, 2);
    EXPECT_EQ(Position(set, 0)->time, first);
    EXPECT_EQ(Position(set, 1)->time, 5 * kSecond);
    EXPECT_EQ(Position(set, 1)->curve, 2);
    EXPECT_DOUBLE_EQ(Position(set, 1)->smoothness, 0.25);
    // The first box's centre, pixel (360, 288), is the frame's centre and so becomes 0.
    EXPECT_NEAR(Position(set, 0)->box.position.x, 0.0, 1e-6);
    // 360 of the frame's 720 pixels: half the width.
    EXPECT_NEAR(Position(set, 0)->box.size.x, 0.5, 1e-6);
    // Centre (540, 144): right and up by half of the half-extents, turned.
    EXPECT_NEAR(Position(set, 1)->box.position.x, 0.5, 1e-5);
    // Pixel rows count downwards and the box's y upwards: (288 - 144) / 288 = 0.5.
    EXPECT_NEAR(Position(set, 1)->box.position.y, 0.5, 1e-5);
    EXPECT_NEAR(Position(set, 1)->box.rotation.z, 0.5, 1e-6);
    ASSERT_EQ(set->rows[1]->count, 1);
    const auto* shadow = QzList_Item<TrackMotionFxKeyframe>(set->rows[1], 0);
    EXPECT_EQ(shadow->time, kSecond);
    // The shadow offset scales by 2 w / h (pixel aspect 1).
    EXPECT_NEAR(shadow->box.position.x, 2 * 0.1 * kWidth / kHeight, 1e-5);
    // The stored offset of -0.05 comes out positive, as y changes direction: 2 x 0.05 x 720 / 576
    // = 0.125.
    EXPECT_NEAR(shadow->box.position.y, 2 * 0.05 * kWidth / kHeight, 1e-5);
    EXPECT_NE(set->flags & kTrackMotionShadowOn, 0u);
    EXPECT_EQ(set->flags & kTrackMotionGlowOn, 0u);

    // The converted project stores track motion: saved, opened and saved
    // again byte for byte.
    ASSERT_EQ(Project_SaveToPath(loaded, path.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
    // Kept in memory because the second save writes to the same path. From the next line on,
    // `video`, `set` and `shadow` point into a destroyed project.
    const std::vector<uint8_t> converted = FileBytes(path);
    QZTRACK* again = OpenVideo();
    ASSERT_NE(again, nullptr);
    ASSERT_NE(again->video.blocks[0].motion, nullptr);
    // Still two: opening the converted file neither adds a default keyframe nor converts a second
    // time.
    EXPECT_EQ(static_cast<const TrackMotionData*>(again->video.blocks[0].motion)->rows[0]->count, 2);
    ASSERT_EQ(Project_SaveToPath(loaded, path.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
    EXPECT_EQ(projectfixture::Difference(converted, FileBytes(path)), "");
  }
}

// The record does get a placement, but its valid flag is off; that alone must leave the track
// without its own motion, while the project still opens.
TEST_F(TrackMotionOlderProjectTest, ARecordWithoutRowsLeavesTheTrackWithoutMotion) {
  projectfixture::Decorate(project, 2, 1);
  OlderTrackMotion old;
  old.record.flags &= ~static_cast<uint32_t>(kVideoMotionValid);
  old.AddPlacement(0, kWidth / 2.0f, kHeight / 2.0f, 0.0);
  ASSERT_NO_FATAL_FAILURE(WriteOlderFile(old));
  QZTRACK* video = OpenVideo();
  ASSERT_NE(video, nullptr);
  EXPECT_EQ(video->video.blocks[0].motion, nullptr);
}

}  // namespace
