/*
 * Checks how a project record is written to and read from a stream: a 136-byte header, the texts
 * whose byte lengths it gives, then a 704-byte record for each video context. Decorate gives a
 * project telling values for the layout and round-trip tests, while CurrentHeader and
 * ContextRecord build streams by hand, cut to older sizes where needed. Fields that an older
 * record lacks are expected from g_appPrefs or fixed defaults, so those tests set the preferences
 * to values the records do not hold. Refused streams are judged by persisting the project before
 * and after, as its bytes must not change.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <random>
#include <vector>

#include "kernel/vocabulary/results.h"
#include "kernel/text/qzerrortext.h"
#include "model/core/folderpaths.h"
#include "model/core/project.h"
#include "model/storage/projectstream.h"
#include "model/storage/records/projectrecords.h"
#include "model/tests/model_fixture.h"
#include "model/tests/streamtestutil.h"
#include "model/video/videocontext.h"
#include "model/lifecycle/projectlifecycle.h"

namespace {

// Copies the bytes, so the offset need not be aligned for a 32-bit read. The caller keeps offset +
// 4 within the vector.
uint32_t U32At(const std::vector<uint8_t>& bytes, size_t offset) {
  uint32_t v = 0;
  std::memcpy(&v, bytes.data() + offset, 4);
  return v;
}

// Taking fewer bytes than the structure has gives the leading part, which is how the older and
// shorter records are made. The size must not exceed the object.
std::vector<uint8_t> Cut(const void* record, size_t size) {
  const auto* p = static_cast<const uint8_t*>(record);
  return std::vector<uint8_t>(p, p + size);
}

void Append(std::vector<uint8_t>& to, const std::vector<uint8_t>& more) { to.insert(to.end(), more.begin(), more.end()); }

// Counts the terminator, as the stored lengths do: L"abc" gives 8 bytes with the platform's
// two-byte characters.
std::vector<uint8_t> Text(const wchar_t* text) {
  return Cut(text, (lstrlenW(text) + 1) * sizeof(wchar_t));
}

class ProjectStreamTest : public ModelTest {
 protected:
  // Also serves as a snapshot: two equal results mean that the stored state is the same.
  std::vector<uint8_t> Persist(QZPROJECT* p) {
    MemoryStream stream;
    EXPECT_EQ(Project_PersistRecord(p, stream.get()), S_OK);
    return stream.Bytes();
  }
  // Builds a new stream for each call, so a load starts at the first byte. The version pointer is
  // optional.
  HRESULT Load(const std::vector<uint8_t>& bytes, QZPROJECT* p, DWORD* version = nullptr) {
    MemoryStream stream(bytes);
    return Project_LoadRecord(stream.get(), p, version);
  }
  // A project with a distinct value in every stored field.
  void Decorate(QZPROJECT* p) {
    p->time.sampleRate = 96000;
    p->time.frameRate = 25.0;
    p->time.tempo = 97.5;
    p->time.rulerOffset = 123456789;
    // Needs more than 32 bits, so the layout test sees both halves: 0x3456789A at byte 72 and 0x12
    // at byte 76.
    p->eventIdentityCounter = 0x123456789ALL;
    p->prerenderedCounter = 77;
    p->audioEngineSetting = 5;
    p->useCounter = 9;
    p->optionBits = 1;
    p->outputFilterSettings[0] = 11;
    p->outputFilterSettings[1] = 12;
    p->outputFilterSettings[2] = 13;
    lstrcpynW(p->cdLayoutText, L"CD layout", 260);
    p->cdFirstTrack = 3;
    lstrcpynW(p->path, L"C:\\shows\\show.tav", 260);
    // The two folders are set by kind and later come back in loadedFolderKind5 and
    // loadedFolderKind4, not directly as the copy's folders.
    Project_SetFolderPath(L"C:\\rec", p, QZFOLDER_RECORD);
    Project_SetFolderPath(L"C:\\pre", p, QZFOLDER_PRERENDER);
    p->previewAdjustment = 1;
    p->previewAdjustmentRate = 12.5;
    p->videoBusRow = {1, 1, 0, 90};
    // The two contexts get different values, such as widths 1280 and 1180, rotations 2 and 0, and
    // stereo modes 4 and 5, so records stored in the wrong order would be noticed.
    for (int i = 0; i < 2; ++i) {
      const int32_t size[2] = {1280 - 100 * i, 720};
      const int32_t rotation = i ? 0 : 2;
      const int32_t stereoMode = 4 + i;
      QZSTEREOSETTINGS stereo[kStereoModeCount] = {};
      stereo[4] = {1, 0.5f, 1};
      tQZVIDEOEXTENSION format{};
      VideoExtension_Init(&format, 50.0 - i, 2, 1.25);
      VideoExtension_SetGamma(format, 1.0);
      Project_SetVideoFormat(p, i, 32, &format, size, &rotation, &stereoMode, stereo, 0.0);
      float quad[4] = {0.1f * i, 0.2f, 0.3f, 0.4f};
      for (int32_t kind : {0, 3, 4, 5}) {
        // The last element carries the kind itself, which identifies each quad in the written
        // bytes.
        quad[3] = static_cast<float>(kind);
        Project_SetVideoContextQuad(p, i, kind, quad);
      }
      Project_SetMotionBlurSettings(p, i, 7 + i, 0.75, 4);
      Project_SetDeinterlaceMethod(p, i, 1 + i);
      Project_SetAdaptSourceMedia(p, i, 1);
      Project_SetVideoBusSwitch(p, i, i == 0);
      Project_SetVideoBusMuted(p, i, i == 1);
      Project_SetPreviewQuality(p, i, 2 + i, TRUE);
      Project_SetRenderQuality(p, i, 1 + i);
    }
    // The active and the preview context differ on purpose of the checks: index 1 against index 0
    // shows if the two were exchanged.
    Project_SetActiveVideoContext(p, 1, FALSE);
    p->previewContextIndex = 0;
  }
};

TEST_F(ProjectStreamTest, WrittenBytesFollowTheStoredLayout) {
  Decorate(project);
  const std::vector<uint8_t> bytes = Persist(project);
  // The size of a wide literal includes its terminator: 36 + 14 + 14 + 20 = 84 bytes. The whole
  // stream is then 136 + 84 + 1408 = 1628 bytes, and the first context starts at 220.
  const size_t texts = sizeof(L"C:\\shows\\show.tav") + sizeof(L"C:\\rec") + sizeof(L"C:\\pre") + sizeof(L"CD layout");
  ASSERT_EQ(bytes.size(), 136 + texts + 2 * 704);
  const size_t context0 = 136 + texts;
  // Offsets count from the start of the stream. Those of a context record are added to context0,
  // and a further 704 reaches the second context.
  struct Field {
    size_t offset;
    uint32_t value;
  } const fields[] = {
      {0, 136}, {4, 0x000A0100}, {12, 96000}, {48, 0}, {52, 0}, {56, 2},
      {60, sizeof(L"C:\\shows\\show.tav")}, {64, sizeof(L"C:\\rec")}, {68, sizeof(L"C:\\pre")},
      {72, 0x3456789A}, {76, 0x12}, {80, 77}, {88, 0}, {96, 5}, {100, 9}, {104, 1},
      {108, sizeof(L"CD layout")}, {112, 3}, {116, 11}, {120, 12}, {124, 13}, {128, 0}, {132, 0},
      // The first video-context record.
      {context0 + 0, 704}, {context0 + 4, 1280}, {context0 + 8, 720}, {context0 + 12, 32},
      {context0 + 16, 1}, {context0 + 20, 3}, {context0 + 24, 3}, {context0 + 28, 2}, {context0 + 32, 3},
      {context0 + 36, 0}, {context0 + 40, 64}, {context0 + 104, 0}, {context0 + 108, 1},
      {context0 + 208, 1}, {context0 + 224, 7}, {context0 + 240, 4}, {context0 + 244, 1},
      {context0 + 252, 1}, {context0 + 256, 1}, {context0 + 260, 90}, {context0 + 264, 1}, {context0 + 268, 0},
      {context0 + 304, 2}, {context0 + 308, 1}, {context0 + 312, 4},
      {context0 + 316 + 4 * 12, 1},  // stereoscopic setting of mode 4
      {context0 + 704 + 268, 1},     // the second context is muted
  };
  for (const Field& f : fields) EXPECT_EQ(U32At(bytes, f.offset), f.value) << "offset " << f.offset;
  EXPECT_EQ(std::memcmp(bytes.data() + 136, L"C:\\shows\\show.tav", sizeof(L"C:\\shows\\show.tav")), 0);
  // The last 208 bytes of the context record are written as zeros.
  for (size_t offset = context0 + 496; offset < context0 + 704; offset += 4) ASSERT_EQ(U32At(bytes, offset), 0u);
  float kind3[4];
  // The quad of kind 3 lies 160 bytes into the record, and its last element must be the 3 that
  // Decorate put there.
  std::memcpy(kind3, bytes.data() + context0 + 160, 16);
  EXPECT_EQ(kind3[3], 3.0f);
}

TEST_F(ProjectStreamTest, RoundTripRestoresTheProjectAndRecomputesOnlyTheActiveContext) {
  Decorate(project);
  const std::vector<uint8_t> bytes = Persist(project);
  QZPROJECT* copy = Project_Create(TRUE, 1);
  ASSERT_NE(copy, nullptr);
  // A marker in a value that loading computes rather than reads. After the load it survives in
  // context 0, while the active context 1 gets 1180, its own width.
  for (int i = 0; i < 2; ++i) Project_GetVideoContext(copy, i)->settings.previewWidth = -7;
  DWORD version = 0;
  ASSERT_EQ(Load(bytes, copy, &version), S_OK);
  EXPECT_EQ(version, 0x000A0100u);
  EXPECT_EQ(std::memcmp(&copy->time, &project->time, sizeof(project->time)), 0);
  EXPECT_EQ(copy->eventIdentityCounter, project->eventIdentityCounter);
  EXPECT_EQ(copy->prerenderedCounter, 77);
  EXPECT_EQ(copy->audioEngineSetting, 5);
  EXPECT_EQ(copy->useCounter, 9);
  EXPECT_EQ(copy->optionBits, 1u);
  EXPECT_EQ(copy->outputFilterSettings[2], 13);
  EXPECT_EQ(copy->cdFirstTrack, 3);
  EXPECT_STREQ(copy->cdLayoutText, L"CD layout");
  EXPECT_STREQ(copy->path, L"C:\\shows\\show.tav");
  EXPECT_STREQ(copy->loadedFolderKind5, L"C:\\rec");
  EXPECT_STREQ(copy->loadedFolderKind4, L"C:\\pre");
  EXPECT_EQ(copy->activeContextIndex, 1);
  EXPECT_EQ(copy->previewContextIndex, 0);
  EXPECT_EQ(copy->previewAdjustmentRate, 12.5);
  EXPECT_EQ(copy->videoBusRow.height, 90);
  EXPECT_EQ(copy->videoBusRow.collapsed, 1);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const QZVIDEOCONTEXTSETTINGS& a = Project_GetVideoContext(project, i)->settings;
    const QZVIDEOCONTEXTSETTINGS& b = Project_GetVideoContext(copy, i)->settings;
    EXPECT_EQ(b.width, a.width);
    EXPECT_EQ(b.pixelFormat, 32);
    EXPECT_EQ(std::memcmp(&b.format, &a.format, sizeof(a.format)), 0);
    EXPECT_EQ(std::memcmp(b.quads, a.quads, sizeof(a.quads)), 0);
    EXPECT_EQ(b.motionBlurValue, a.motionBlurValue);
    EXPECT_EQ(b.motionBlurAmount, 0.75);
    EXPECT_EQ(b.deinterlaceMethod, a.deinterlaceMethod);
    // Only these two bits are compared; the rest of the word may differ between the projects.
    EXPECT_EQ(b.flagWord & 6u, a.flagWord & 6u);
    EXPECT_EQ(b.rotation, a.rotation);
    EXPECT_EQ(b.adaptSourceMedia, 1);
    EXPECT_EQ(b.stereoMode, a.stereoMode);
    EXPECT_EQ(std::memcmp(b.stereo, a.stereo, sizeof(a.stereo)), 0);
    EXPECT_EQ(b.idleQuality, a.idleQuality);
    // Playback quality comes from the preferences, not from the stream.
    EXPECT_EQ(b.playbackQuality, g_appPrefs.video.playbackQuality);
    EXPECT_EQ(b.usePlaybackQuality, 1);
  }
  EXPECT_EQ(Project_GetVideoContext(copy, 0)->settings.previewWidth, -7);  // not recomputed
  EXPECT_EQ(Project_GetVideoContext(copy, 1)->settings.previewWidth, 1180);
  // Once the loaded folders are handed on, writing the copy gives the same bytes.
  Project_SetFolderPath(copy->loadedFolderKind5, copy, QZFOLDER_RECORD);
  Project_SetFolderPath(copy->loadedFolderKind4, copy, QZFOLDER_PRERENDER);
  // The folder texts come from the folder settings, so without the hand-over just above, the
  // copy's bytes would lack the loaded folders.
  EXPECT_EQ(Persist(copy), bytes);
  Project_Destroy(copy, TRUE, FALSE);
}

// A current header of the given size holding the decorated values; smaller
// sizes keep only their leading part.
std::vector<uint8_t> CurrentHeader(uint32_t size, uint32_t contexts, uint32_t version = 0x000A0100) {
  // The size is both written into the header and used for the cut, so the two agree. Text lengths
  // stay 0, which means that context records follow the header directly.
  ProjectRecordHeader h{};
  h.size = size;
  h.version = version;
  h.time = {2, 44100, 30.0, 140.0, 5, 3, 4, 0};
  // Must match the number of current-form records the caller appends; a count of 1 with nothing
  // behind it is refused as a short record.
  h.contextCount = contexts;
  h.eventIdentityCounter = 500;
  h.prerenderedCounter = 600;
  h.audioEngineSetting = 21;
  h.useCounter = 22;
  h.optionBits = 1;
  h.cdFirstTrack = 7;
  h.outputFilterSettings[0] = 31;
  h.outputFilterSettings[1] = 32;
  h.outputFilterSettings[2] = 33;
  return Cut(&h, size);
}

// A smaller size drops the later fields from the bytes even though they are set here. Row height
// 77 and stereo mode 6 differ from the preferences used with them, which shows where a loaded
// value came from.
std::vector<uint8_t> ContextRecord(uint32_t size, int32_t width, int32_t pixelFormat = 28, int32_t active = 0) {
  VideoContextRecord r{};
  r.size = size;
  r.width = width;
  r.height = 576;
  r.pixelFormat = pixelFormat;
  r.idleQuality = 2;
  VideoExtension_Init(&r.format, 25.0, 0, 1.0);
  r.activeContextIndex = active;
  r.quadKind3[0] = 9.0f;
  r.busRowHeight = 77;
  r.busSwitch = 1;
  r.automationState = 1;
  r.rotation = 2;
  r.stereoMode = 6;
  return Cut(&r, size);
}

TEST_F(ProjectStreamTest, OlderHeadersFillTheirMissingFieldsWithDefaults) {
  // Distinct from the 21 and 31 to 33 in the header, so a value taken from the preferences cannot
  // pass for a stored one.
  g_appPrefs.audioEngineSetting = 41;
  g_appPrefs.outputFilterSettings[0] = 51;
  g_appPrefs.outputFilterSettings[1] = 52;
  g_appPrefs.outputFilterSettings[2] = 53;
  // Each shorter size loses the fields past its end. At 112 bytes the first track (byte 112) and
  // filters (from 116) are gone, giving 1 and 51. At 104 the option word goes too, giving 0. At 88
  // the engine setting and use counter follow, giving 41 and 0.
  struct Case {
    uint32_t size;
    int32_t audioEngine, useCounter, firstTrack, filter0;
    uint32_t option;
  } const cases[] = {
      {136, 21, 22, 7, 31, 1}, {120, 21, 22, 7, 31, 1}, {112, 21, 22, 1, 51, 1},
      {104, 21, 22, 1, 51, 0}, {88, 41, 0, 1, 51, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    QZPROJECT* p = Project_Create(TRUE, 1);
    ASSERT_NE(p, nullptr);
    DWORD version = 0;
    ASSERT_EQ(Load(CurrentHeader(c.size, 0), p, &version), S_OK);
    EXPECT_EQ(version, 0x000A0100u);
    // These fields lie before byte 88, so they come from the stream at each of the sizes.
    EXPECT_EQ(p->time.sampleRate, 44100);
    EXPECT_EQ(p->eventIdentityCounter, 500);
    EXPECT_EQ(p->prerenderedCounter, 600);
    EXPECT_EQ(p->audioEngineSetting, c.audioEngine);
    EXPECT_EQ(p->useCounter, c.useCounter);
    EXPECT_EQ(p->cdFirstTrack, c.firstTrack);
    EXPECT_EQ(p->outputFilterSettings[0], c.filter0);
    EXPECT_EQ(p->optionBits, c.option);
    Project_Destroy(p, TRUE, FALSE);
  }
}

TEST_F(ProjectStreamTest, OldestHeaders) {
  // 96 bytes: the fields sit further on.
  {
    // This form has a structure of its own, because cutting the current one would put the later
    // fields at the wrong offsets.
    ProjectRecordHeader96 h{};
    h.size = 96;
    h.version = 0x00090000;
    h.time.sampleRate = 22050;
    h.contextCount = 1;
    // The lengths announce the texts appended below, in the same order. The prerender folder's
    // length stays 0, so that folder loads as an empty text.
    h.pathBytes = sizeof(L"A:\\old.tav");
    h.recordFolderBytes = sizeof(L"A:\\rec");
    h.eventIdentityCounter = 1234;
    h.prerenderedCounter = 99;
    std::vector<uint8_t> bytes = Cut(&h, 96);
    Append(bytes, Text(L"A:\\old.tav"));
    Append(bytes, Text(L"A:\\rec"));
    Append(bytes, ContextRecord(704, 640));
    DWORD version = 0;
    ASSERT_EQ(Load(bytes, project, &version), S_OK);
    EXPECT_EQ(version, 0x00090000u);
    EXPECT_EQ(project->version, 0x00090000u);
    EXPECT_EQ(project->time.sampleRate, 22050);
    EXPECT_STREQ(project->path, L"A:\\old.tav");
    EXPECT_STREQ(project->loadedFolderKind5, L"A:\\rec");
    EXPECT_STREQ(project->loadedFolderKind4, L"");
    EXPECT_EQ(project->eventIdentityCounter, 1234);
    EXPECT_EQ(project->prerenderedCounter, 99);
    EXPECT_EQ(Project_GetVideoContext(project, 0)->settings.width, 640);
  }
  // 80 bytes: no version, a flag for one context.
  {
    ProjectRecordHeader80 h{};
    h.size = 80;
    h.time.sampleRate = 32000;
    h.hasContext = 1;
    std::vector<uint8_t> bytes = Cut(&h, 80);
    Append(bytes, ContextRecord(248, 320));
    // Starts at 77 to show that the load writes 0 for a header without a version instead of
    // leaving the variable alone.
    DWORD version = 77;
    ASSERT_EQ(Load(bytes, project, &version), S_OK);
    EXPECT_EQ(version, 0u);
    EXPECT_EQ(project->time.sampleRate, 32000);
    // The same project was loaded with width 640 just before, so 320 shows that the second load
    // replaced it.
    EXPECT_EQ(Project_GetVideoContext(project, 0)->settings.width, 320);
  }
}

TEST_F(ProjectStreamTest, OlderContextRecordsKeepDefaultsPastTheirEnd) {
  // Stored as a whole number, while the record holds the float 9.0. That is why the check below
  // reads the quad in two ways.
  g_appPrefs.video.quads[VideoContext_QuadSlot(3)][0] = 0x11;
  g_appPrefs.video.stereoMode = 2;
  g_appPrefs.defaultVideoTrackHeight = 55;
  // Not just a matter of which bytes are present: the kind 3 quad lies at byte 160, yet at sizes
  // 256 and 248 it is still taken from the preferences. Rotation needs 312 bytes, the stereo mode
  // more than that, and the row height 264.
  struct Case {
    uint32_t size;
    bool busQuadsFromRecord;
    int32_t rotation, stereoMode, rowHeight;
  } const cases[] = {
      {704, true, 2, 6, 77}, {312, true, 2, 2, 77}, {304, true, 0, 2, 77}, {288, true, 0, 2, 77},
      {272, true, 0, 2, 77}, {264, true, 0, 2, 77}, {256, false, 0, 2, 55}, {248, false, 0, 2, 55},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    QZPROJECT* p = Project_Create(TRUE, 1);
    ASSERT_NE(p, nullptr);
    std::vector<uint8_t> bytes = CurrentHeader(136, 1);
    Append(bytes, ContextRecord(c.size, 800));
    ASSERT_EQ(Load(bytes, p), S_OK);
    const QZVIDEOCONTEXTSETTINGS& s = Project_GetVideoContext(p, 0)->settings;
    EXPECT_EQ(s.width, 800);
    EXPECT_EQ(s.height, 576);
    EXPECT_EQ(s.rotation, c.rotation);
    EXPECT_EQ(s.stereoMode, c.stereoMode);
    EXPECT_EQ(p->videoBusRow.height, c.rowHeight);
    float busA[4];
    std::memcpy(busA, s.quads[VideoContext_QuadSlot(3)], 16);
    if (c.busQuadsFromRecord) {
      EXPECT_EQ(busA[0], 9.0f);
    } else {
      EXPECT_EQ(s.quads[VideoContext_QuadSlot(3)][0], 0x11);
    }
    // The switch is stored at byte 264, so a 264-byte record ends just before it and the flag
    // stays off; from 272 on it is read.
    EXPECT_EQ((s.flagWord & QZVIDEOCONTEXT_F_BUS_SWITCH) != 0, c.size > 264);
    Project_Destroy(p, TRUE, FALSE);
  }
}

TEST_F(ProjectStreamTest, OldestContextRecordNamesItsContext) {
  // This form is placed by its own activeContextIndex and not by its position. The header gives
  // two contexts, but the single record goes to context 1 and becomes the active one, while
  // context 0 does not get its width.
  VideoContextRecord184 r{};
  r.size = 184;
  r.width = 352;
  r.height = 288;
  r.pixelFormat = 32;
  r.idleQuality = 4;
  VideoExtension_Init(&r.format, 25.0, 0, 1.0);
  r.activeContextIndex = 1;
  r.quadKind5[0] = 0x42;
  r.previewAdjustment = 1;
  r.previewAdjustmentRate = 6.25;
  std::vector<uint8_t> bytes = CurrentHeader(136, 2);
  Append(bytes, Cut(&r, 184));
  ASSERT_EQ(Load(bytes, project), S_OK);
  const QZVIDEOCONTEXTSETTINGS& s = Project_GetVideoContext(project, 1)->settings;
  EXPECT_EQ(s.width, 352);
  EXPECT_EQ(s.pixelFormat, 32);
  EXPECT_EQ(s.idleQuality, 4);
  // The test sets no blur type in the record, yet the loaded context has 2.
  EXPECT_EQ(s.motionBlurType, 2);
  EXPECT_EQ(s.rotation, 0);
  EXPECT_EQ(s.quads[VideoContext_QuadSlot(5)][0], 0x42);
  EXPECT_EQ(project->activeContextIndex, 1);
  EXPECT_EQ(project->previewAdjustmentRate, 6.25);
  EXPECT_EQ(s.previewWidth, 352);  // the active context is recomputed
  EXPECT_NE(Project_GetVideoContext(project, 0)->settings.width, 352);
}

TEST_F(ProjectStreamTest, FrameSizeAndPixelFormatAreKeptInRange) {
  // Widths are held to 8 through 4096, so 5 and -3 become 8 and 10000 becomes 4096. Pixel formats
  // 28 and 32 are kept, while 24 and 0 become 28.
  struct Case {
    int32_t width, pixelFormat;
    int32_t loadedWidth, loadedFormat;
  } const cases[] = {{5, 24, 8, 28}, {10000, 32, 4096, 32}, {-3, 0, 8, 28}, {720, 28, 720, 28}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    std::vector<uint8_t> bytes = CurrentHeader(136, 1);
    Append(bytes, ContextRecord(704, c.width, c.pixelFormat));
    ASSERT_EQ(Load(bytes, project), S_OK);
    EXPECT_EQ(Project_GetVideoContext(project, 0)->settings.width, c.loadedWidth);
    EXPECT_EQ(Project_GetVideoContext(project, 0)->settings.pixelFormat, c.loadedFormat);
  }
  // Records for contexts the project lacks are read and passed over.
  std::vector<uint8_t> bytes = CurrentHeader(136, 3);
  // Widths 1000, 1001 and 1002 tell the records apart. The project has two contexts, so the third
  // record is consumed without being stored, and context 1 must hold 1001.
  for (int i = 0; i < 3; ++i) Append(bytes, ContextRecord(704, 1000 + i));
  ASSERT_EQ(Load(bytes, project), S_OK);
  EXPECT_EQ(Project_GetVideoContext(project, 1)->settings.width, 1001);
}

// The rendering quality word: a file written before it held one holds 3
// there (good); words outside draft to best read as good.
TEST_F(ProjectStreamTest, TheRenderingQualityIsReadBackAndHeldToDraftToBest) {
  // Pairs of stored word and expected quality. Out-of-range words are not moved to the nearest
  // end: 5 becomes 3, not 4.
  const int32_t cases[][2] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {0, 3}, {5, 3}, {-1, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0]);
    std::vector<uint8_t> bytes = CurrentHeader(136, 1);
    std::vector<uint8_t> record = ContextRecord(704, 720);
    // Patched into the finished bytes, because ContextRecord has no argument for this field.
    std::memcpy(record.data() + offsetof(VideoContextRecord, renderQuality), &c[0], 4);
    Append(bytes, record);
    ASSERT_EQ(Load(bytes, project), S_OK);
    EXPECT_EQ(Project_GetRenderQuality(project, 0), c[1]);
  }
  // Setting is stricter than loading: 0 and 5 are refused here, though in a stream they read as 3.
  // The 3 checked afterwards is left from the last case loaded.
  EXPECT_EQ(Project_SetRenderQuality(project, 0, 0), E_INVALIDARG);
  EXPECT_EQ(Project_SetRenderQuality(project, 0, 5), E_INVALIDARG);
  EXPECT_EQ(Project_GetRenderQuality(project, 0), 3) << "a refused quality changes nothing";
}

TEST_F(ProjectStreamTest, BadRecordsAreRefusedAndLeaveTheProjectUnchanged) {
  Decorate(project);
  const std::vector<uint8_t> before = Persist(project);
  // Writes the path length at byte 60 apart from the text itself, so a case can announce more,
  // fewer or badly ended bytes.
  auto withText = [](uint32_t bytesField, const std::vector<uint8_t>& text) {
    std::vector<uint8_t> bytes = CurrentHeader(136, 0);
    std::memcpy(bytes.data() + 60, &bytesField, 4);
    Append(bytes, text);
    return bytes;
  };
  // The last two bytes form a proper terminator, so the length alone is at fault: 600 bytes are
  // 300 characters.
  std::vector<uint8_t> longText(600, 'a');
  longText[598] = longText[599] = 0;
  std::vector<uint8_t> unterminated = Text(L"abc");
  // Bytes 6 and 7 are the terminator of L"abc"; changing one of them leaves a text of the right
  // length with no end.
  unterminated[6] = 'x';
  // Complete as it stands. One case below removes its final byte, so the second record falls short
  // after a whole first one.
  std::vector<uint8_t> validWithContext = CurrentHeader(136, 2);
  Append(validWithContext, ContextRecord(704, 640));
  Append(validWithContext, ContextRecord(704, 640));
  std::vector<uint8_t> badContextSize = CurrentHeader(136, 1);
  Append(badContextSize, ContextRecord(500, 640));
  // The first record is good and the second has an unknown size. Width 640 must not reach the
  // project, so a load may not apply contexts as it goes.
  std::vector<uint8_t> secondContextBad = CurrentHeader(136, 2);
  Append(secondContextBad, ContextRecord(704, 640));
  Append(secondContextBad, ContextRecord(300, 640));
  std::vector<uint8_t> metadata = CurrentHeader(136, 0);
  uint32_t one = 1;
  // The word at byte 132 announces one metadata item. With version 99 its header is refused; with
  // version 100 it is accepted, but the 10 data bytes it promises are missing.
  std::memcpy(metadata.data() + 132, &one, 4);
  MetadataItemHeader item{28, 99, {}, 0};
  std::vector<uint8_t> badItem = metadata;
  Append(badItem, Cut(&item, sizeof(item)));
  item.version = 100;
  item.dataBytes = 10;
  std::vector<uint8_t> shortItem = metadata;
  Append(shortItem, Cut(&item, sizeof(item)));
  const std::vector<uint8_t> header = CurrentHeader(136, 0);
  std::vector<uint8_t> unknown = CurrentHeader(136, 0);
  // The size 136 fits in its lowest byte, so this one change makes it 100, which is not a known
  // header size.
  unknown[0] = 100;

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    HRESULT expected;
  } const cases[] = {
      {"newer version", CurrentHeader(136, 0, 0x000A0101), QZ_E_NEWERVERSION},
      {"obsolete pre-release", CurrentHeader(136, 0, 0x00020000), QZ_E_OBSOLETE},
      {"unknown header size", unknown, QZ_E_UNKNOWNSIZE},
      {"empty stream", {}, QZ_E_UNKNOWNSIZE},
      {"short header", Cut(header.data(), 2), QZ_E_UNKNOWNSIZE},
      {"header cut", Cut(header.data(), 100), QZ_E_SHORTRECORD},
      {"text missing", withText(20, {}), QZ_E_SHORTRECORD},
      {"text too long", withText(600, longText), QZ_E_MALFORMED},
      {"odd text length", withText(7, Text(L"abc")), QZ_E_MALFORMED},
      {"text without terminator", withText(8, unterminated), QZ_E_MALFORMED},
      {"context missing", CurrentHeader(136, 1), QZ_E_SHORTRECORD},
      {"context size unknown", badContextSize, QZ_E_SHORTRECORD},
      {"second context bad", secondContextBad, QZ_E_SHORTRECORD},
      {"context cut", std::vector<uint8_t>(validWithContext.begin(), validWithContext.end() - 1), QZ_E_SHORTRECORD},
      {"metadata header bad", badItem, QZ_E_METADATA_HEADER},
      {"metadata short", shortItem, QZ_E_METADATA_SHORT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Emptied for each case, so the count checked at the end of the round belongs to this load
    // alone.
    QzErrorHandler_DetailsInit();
    DWORD version = 0;
    EXPECT_EQ(Load(c.bytes, project, &version), c.expected);
    EXPECT_EQ(Persist(project), before);
    // The loaded folder text is checked on its own, since persisting writes the folders that were
    // set and would not show it.
    EXPECT_EQ(project->version, 0x000A0100u);
    EXPECT_STREQ(project->loadedFolderKind5, L"");
    if (c.expected == QZ_E_NEWERVERSION) {
      // The version is reported even though the load is refused, so a caller can tell which
      // version the stream has.
      EXPECT_EQ(version, 0x000A0101u);
    }
    // Of these failures, only the obsolete version adds a detail entry.
    EXPECT_EQ(QzErrorHandler_DetailsCount(), c.expected == QZ_E_OBSOLETE ? 1 : 0);
  }
  QzErrorHandler_DetailsInit();
  EXPECT_EQ(Project_LoadRecord(nullptr, project, nullptr), E_POINTER);
  EXPECT_EQ(Project_PersistRecord(project, nullptr), E_POINTER);
}

TEST_F(ProjectStreamTest, EveryTruncationAndBoundedMutationsAreSafe) {
  Decorate(project);
  const std::vector<uint8_t> bytes = Persist(project);
  const std::vector<uint8_t> before = bytes;
  // Starts at length 0 and stops one byte short of the whole, so no shorter prefix may pass as a
  // complete record. One comparison after the loop is enough, because a change made by any of
  // these loads would still be there.
  for (size_t length = 0; length < bytes.size(); ++length) {
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + length);
    ASSERT_TRUE(FAILED(Load(cut, project))) << length;
  }
  EXPECT_EQ(Persist(project), before);

  // The fixed seed repeats the same mutations on each run, so a round number in a failure message
  // can be reproduced.
  std::mt19937 random(20261215);
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> mutated = bytes;
    const int flips = 1 + static_cast<int>(random() % 4);
    // Changes one to four bytes. The new value may equal the old one, so a mutated stream can
    // still load, and success is allowed.
    for (int i = 0; i < flips; ++i) mutated[random() % mutated.size()] = static_cast<uint8_t>(random());
    QZPROJECT* target = Project_Create(TRUE, 1);
    ASSERT_NE(target, nullptr);
    // Each round has a new project and its own snapshot, so a failed load is compared with the
    // state just before it.
    const std::vector<uint8_t> fresh = Persist(target);
    const HRESULT hr = Load(mutated, target);
    if (FAILED(hr)) {
      EXPECT_EQ(Persist(target), fresh) << round;
    }
    // Holds whether the load failed or succeeded: a positive width, a stereo mode usable as an
    // index, and an active context of -1, 0 or 1.
    for (int i = 0; i < 2; ++i) {
      const QZVIDEOCONTEXTSETTINGS& s = Project_GetVideoContext(target, i)->settings;
      EXPECT_TRUE(s.width >= 1 && s.stereoMode >= 0 && s.stereoMode < kStereoModeCount);
    }
    EXPECT_GE(target->activeContextIndex, -1);
    EXPECT_LT(target->activeContextIndex, 2);
    Project_Destroy(target, TRUE, FALSE);
  }
}

}  // namespace
