/*
 * Follows a project's settings through the properties sheet's working copy, which is filled from a
 * project or from a new-project record and then saved as the defaults or applied back to the
 * record. The first test runs each table row through store, fill, save and the creation of a
 * second project, and compares the two ends. The record tests rely on the page-dirty flags and on
 * g_appPrefs.useProjectFolderPrefs, which decides whether folder texts are taken over. A filled
 * working copy has to be freed before it is reset or dropped. The preset-name test stands apart
 * and uses no fixture.
 */
#include <cstring>

#include "model/mixer/audiopropscompare.h"
#include "model/edit/projectproperties.h"
#include "model/tests/model_fixture.h"
#include "model/core/folderpaths.h"
#include "model/video/videocontext.h"
#include "model/lifecycle/projectlifecycle.h"

namespace {

// What a project's settings are made of, as far as the sheet moves them.
struct SettingsRow {
  // Shown by SCOPED_TRACE, so a failed check tells which row it came from.
  const char* name;
  int32_t lfeCutoff, lfeQuality, resample;  // as stored in the project
  int32_t wantCutoff, wantQuality;          // as the sheet shows them
  // The bus count is stored as given, and wantBusCount is what a project made from the defaults
  // ends up with: 40 comes back as 26.
  int32_t masterMode, sampleRate, bitDepth, busCount, wantBusCount;
  // An excessive tempo is not simply cut to the nearest limit: 200.5 passes unchanged, while 500.0
  // comes back as 160.0.
  double tempo, wantTempo;
  uint16_t beats, note;
  int32_t timeFormat;
  int32_t width, height, pixelFormat;
  double frameRate, pixelAspect, gamma;
  int32_t stereoMode;
  const wchar_t* title;
};

// The low-frequency cutoff is held to 20 through 240 (10 becomes 20, 300 becomes 240) and a
// quality of 7 becomes 2. Values without a separate wanted column must come through unchanged.
const SettingsRow kRows[] = {
    {"defaults", 120, 1, 0, 120, 1, 1, 44100, 16, 0, 0, 120.0, 120.0, 4, 4, 0, 720, 480, 28, 29.97, 0.9091, 2.222, 0,
     L"Song"},
    {"lfe below range", 10, 0, 1, 20, 0, 2, 48000, 24, 3, 3, 90.0, 90.0, 3, 4, 6, 1920, 1080, 32, 25.0, 1.0, 1.0, 3,
     L""},
    {"lfe above range", 300, 7, 2, 240, 2, 1, 96000, 32, 2, 2, 200.5, 200.5, 7, 8, 9, 1280, 720, 32, 59.94, 1.0, 2.5, 5,
     L"Title with \x00e9"},
    {"bus count and tempo beyond limits", 240, 2, 1, 240, 2, 2, 22050, 8, 40, 26, 500.0, 160.0, 12, 16, 18, 640, 360, 28,
     23.976, 1.2121, 0.0, 14, L"Long"},
};

class ProjectPropertiesTest : public ModelTest {
 protected:
  // The fixture's own objects go first, then the base class cleans up. The second project is still
  // set here only if a test stopped between creating and destroying it.
  void TearDown() override {
    ProjectProperties_FreeWorkingCopy(&work);
    QzSummary_Destroy(record.summary);
    if (other) Project_Destroy(other, TRUE, FALSE);
    ModelTest::TearDown();
  }

  // Writes the row straight into the project's fields, past the sheet, so out-of-range values
  // really reach the fill step.
  static void Store(QZPROJECT* target, const SettingsRow& row) {
    target->outputFilterSettings[0] = 1;
    target->outputFilterSettings[1] = row.lfeCutoff;
    target->outputFilterSettings[2] = row.lfeQuality;
    target->audioEngineSetting = row.resample;
    QZAUDIOPROPS* audio = target->audioProps;
    audio->masterBusMode = row.masterMode;
    // Mode 2 goes with six output channels and the other mode in the table with two; the
    // round-trip test expects the same pairing in the new project.
    audio->outputChannelCount = row.masterMode == 2 ? 6 : 2;
    audio->sampleRate = row.sampleRate;
    audio->bitDepth = static_cast<uint32_t>(row.bitDepth);
    audio->busCount = row.busCount;
    target->time.tempo = row.tempo;
    target->time.beatsPerMeasure = row.beats;
    target->time.beatNoteValue = row.note;
    target->time.timeFormat = row.timeFormat;
    target->time.rulerOffset = -12345;
    // The context is changed between a lock and an unlock for change, and the pointer is used only
    // inside that span.
    QZVIDEOCONTEXT* context = Project_LockVideoContext(target, Project_GetActiveVideoContext(target, FALSE),
                                                       QZVCLOCK_CHANGE);
    ASSERT_NE(context, nullptr);
    QZVIDEOCONTEXTSETTINGS& s = context->settings;
    s.width = row.width;
    s.height = row.height;
    s.pixelFormat = row.pixelFormat;
    s.format.frameRate = row.frameRate;
    s.format.pixelAspect = row.pixelAspect;
    VideoExtension_SetGamma(s.format, row.gamma);
    s.stereoMode = row.stereoMode;
    // Marks just the entry of the row's own mode, so a copy that mixes up modes shows in the
    // memory comparison. The row's mode is used as an index and must lie within the array.
    s.stereo[row.stereoMode].crosstalkCancellation = 0.25f;
    s.idleQuality = 2;
    Project_UnlockVideoContext(target, context, QZVCLOCK_CHANGE, TRUE);
    // Two summary items are set and the artist code IART is left out, which lets the test check
    // that an absent item stays absent.
    QzSummary_SetItem(target->summary, QzSummaryCode("INAM"), row.title);
    QzSummary_SetItem(target->summary, QzSummaryCode("ICMT"), L"Notes");
  }

  static const QZVIDEOCONTEXTSETTINGS& Video(QZPROJECT* target) {
    return Project_GetVideoContext(target, Project_GetActiveVideoContext(target, FALSE))->settings;
  }

  ProjectPropertiesWorkingCopy work{};
  // Holds a summary apart from the working copy's, which is why TearDown destroys it separately.
  NewProjectSettings record{};
  QZPROJECT* other = nullptr;
};

TEST_F(ProjectPropertiesTest, SettingsRoundTripThroughTheSheetAndTheDefaults) {
  for (const SettingsRow& row : kRows) {
    SCOPED_TRACE(row.name);
    Store(project, row);
    // Plain assignment frees nothing, so the previous round's copy must already have been freed,
    // as happens right after the save below.
    work = {};
    work.project = project;
    // Success is 1 here, not S_OK; a missing argument gives a failure code.
    ASSERT_EQ(ProjectProperties_FillFromProject(&work), 1);
    EXPECT_EQ(work.surround.lfeCutoff, row.wantCutoff);
    EXPECT_EQ(work.surround.lfeQuality, row.wantQuality);
    EXPECT_EQ(work.surround.resampleQuality, row.resample);
    EXPECT_STREQ(work.title, L"Project Properties");
    // The fill keeps a second, identical copy of the audio settings as they were when the sheet
    // opened.
    EXPECT_EQ(std::memcmp(&work.audio, &work.audioAtOpen, sizeof(QZAUDIOPROPS)), 0);
    ASSERT_EQ(ProjectProperties_SaveAsDefaults(&work), 1);
    ProjectProperties_FreeWorkingCopy(&work);

    // A new project starts from the saved defaults.
    other = Project_Create(TRUE, 1);
    ASSERT_NE(other, nullptr);
    // The defaults received what the sheet showed, not what the project held: a stored cutoff of
    // 10 arrives as 20.
    EXPECT_EQ(other->outputFilterSettings[1], row.wantCutoff);
    EXPECT_EQ(other->outputFilterSettings[2], row.wantQuality);
    EXPECT_EQ(other->audioEngineSetting, row.resample);
    EXPECT_EQ(other->audioProps->masterBusMode, row.masterMode);
    EXPECT_EQ(other->audioProps->outputChannelCount, row.masterMode == 2 ? 6u : 2u);
    EXPECT_EQ(other->audioProps->sampleRate, row.sampleRate);
    EXPECT_EQ(other->audioProps->bitDepth, static_cast<uint32_t>(row.bitDepth));
    EXPECT_EQ(other->audioProps->busCount, row.wantBusCount);
    EXPECT_DOUBLE_EQ(other->time.tempo, row.wantTempo);
    EXPECT_EQ(other->time.beatsPerMeasure, row.beats);
    EXPECT_EQ(other->time.beatNoteValue, row.note);
    EXPECT_EQ(other->time.timeFormat, row.timeFormat);
    EXPECT_EQ(other->time.rulerOffset, -12345);
    // Video settings are compared between the two projects rather than with the row, so an
    // adjustment made when the row was stored would not count as a loss.
    const QZVIDEOCONTEXTSETTINGS& a = Video(project);
    const QZVIDEOCONTEXTSETTINGS& b = Video(other);
    EXPECT_EQ(b.width, a.width);
    EXPECT_EQ(b.height, a.height);
    EXPECT_EQ(b.pixelFormat, a.pixelFormat);
    EXPECT_DOUBLE_EQ(b.format.frameRate, a.format.frameRate);
    EXPECT_DOUBLE_EQ(b.format.pixelAspect, a.format.pixelAspect);
    EXPECT_DOUBLE_EQ(VideoExtension_GetGamma(b.format), row.gamma);
    EXPECT_EQ(b.stereoMode, row.stereoMode);
    EXPECT_EQ(std::memcmp(b.stereo, a.stereo, sizeof(a.stereo)), 0);
    EXPECT_EQ(b.idleQuality, 2);
    const wchar_t* title = QzSummary_GetItem(other->summary, QzSummaryCode("INAM"));
    // A missing title and an empty one count as equal, which the row with an empty title needs.
    EXPECT_STREQ(title ? title : L"", row.title);
    EXPECT_STREQ(QzSummary_GetItem(other->summary, QzSummaryCode("ICMT")), L"Notes");
    EXPECT_EQ(QzSummary_GetItem(other->summary, QzSummaryCode("IART")), nullptr);
    Project_Destroy(other, TRUE, FALSE);
    // Cleared so that TearDown does not destroy the project a second time.
    other = nullptr;
  }
}

TEST_F(ProjectPropertiesTest, SettingsRoundTripThroughTheNewProjectRecord) {
  // With this off the folder texts would not be carried over, and the recordPath checks below
  // would fail.
  g_appPrefs.useProjectFolderPrefs = 1;
  lstrcpyW(project->folderSlots[FolderKind_ProjectSlot(5)], L"C:\\Takes");
  Store(project, kRows[2]);
  lstrcpyW(project->cdLayoutText, L"0123456789012");
  project->cdFirstTrack = 0;  // shown as 1
  work.project = project;
  work.newProject = &record;
  ASSERT_EQ(ProjectProperties_FillFromProject(&work), 1);
  EXPECT_EQ(work.cdFirstTrack, 1);
  EXPECT_STREQ(work.recordPath, L"C:\\Takes");
  // Marks each page and then takes one back, so five are left to apply.
  for (int& dirty : work.pageDirty) dirty = 1;
  work.pageDirty[kPropsPageOther] = 0;
  int applied = 0;
  while (ProjectProperties_ApplyToDefaults(&work) == 1) ++applied;
  EXPECT_EQ(applied, 5);
  EXPECT_EQ(work.changed, 1);
  // The comparison is with the working copy, since that is what the pages were applied from.
  EXPECT_FALSE(AudioProps_Differ(&record.audio, &work.audio));
  EXPECT_EQ(record.surround.resampleQuality, 2);
  EXPECT_EQ(std::memcmp(&record.time, &project->time, sizeof(QZTIMESETTINGS)), 0);
  EXPECT_EQ(QzSummary_Compare(record.summary, project->summary), 0);
  EXPECT_EQ(std::memcmp(&record.video, &work.video, sizeof(ProjectPropsVideo)), 0);
  EXPECT_STREQ(record.recordPath, L"C:\\Takes");
  EXPECT_EQ(record.recordFolderChosen, 1);
  EXPECT_STREQ(record.cdText, L"0123456789012");
  EXPECT_EQ(record.cdFirstTrack, 1);

  // And back from the record into a fresh working copy.
  ProjectProperties_FreeWorkingCopy(&work);
  // The first copy has been freed by now, so the summary found through the record must be the
  // record's own.
  ProjectPropertiesWorkingCopy again{};
  again.newProject = &record;
  ASSERT_EQ(ProjectProperties_FillFromDefaults(&again), 1);
  EXPECT_EQ(record.beingEdited, 1);
  EXPECT_STREQ(again.title, L"New Project");
  EXPECT_EQ(again.changed, 1);
  EXPECT_EQ(QzSummary_Compare(again.summary, project->summary), 0);
  EXPECT_EQ(std::memcmp(&again.time, &project->time, sizeof(QZTIMESETTINGS)), 0);
  EXPECT_STREQ(again.recordPath, L"C:\\Takes");
  // With no page dirty the call returns 0, and it also ends the editing state that the fill had
  // set on the record.
  EXPECT_EQ(ProjectProperties_ApplyToDefaults(&again), 0);  // nothing dirty
  EXPECT_EQ(record.beingEdited, 0);
  ProjectProperties_FreeWorkingCopy(&again);
}

TEST_F(ProjectPropertiesTest, ApplyingToTheDefaultsTakesOnePageAndItsChecks) {
  g_appPrefs.useProjectFolderPrefs = 1;
  work.newProject = &record;
  // Each pair of folders differs only in letter case, so the outcome tells which kind of
  // comparison a page uses.
  lstrcpyW(record.recordPath, L"C:\\Rec");
  lstrcpyW(work.recordPath, L"c:\\REC");
  lstrcpyW(record.prerenderPath, L"C:\\Pre");
  lstrcpyW(work.prerenderPath, L"c:\\pre");
  work.pending = 1;

  // Time code unchanged: the page is done, nothing is marked.
  work.pageDirty[kPropsPageTimeCode] = 1;
  work.pageDirty[kPropsPageNaming] = 1;
  // A result of 0 does not mean that no page is waiting. The time code page was used up without a
  // change, while the naming page stays dirty for a later call.
  EXPECT_EQ(ProjectProperties_ApplyToDefaults(&work), 0);
  EXPECT_EQ(work.pageDirty[kPropsPageTimeCode], 0);
  EXPECT_EQ(work.pageDirty[kPropsPageNaming], 1);
  EXPECT_EQ(work.changed, 0);
  EXPECT_EQ(work.pending, 1);

  // The audio page compares the recorded-files folder without regard to case.
  work.pageDirty[kPropsPageAudio] = 1;
  work.surround.resampleQuality = 2;
  work.surround.lfeCutoff = 80;  // only the first surround setting moves
  EXPECT_EQ(ProjectProperties_ApplyToDefaults(&work), 1);
  EXPECT_STREQ(record.recordPath, L"C:\\Rec");
  EXPECT_EQ(record.recordFolderChosen, 0);
  EXPECT_EQ(record.surround.resampleQuality, 2);
  // The cutoff of 80 reached the working copy but not the record, whose value is still the 0 it
  // started with.
  EXPECT_EQ(record.surround.lfeCutoff, 0);
  EXPECT_EQ(work.changed, 1);
  EXPECT_EQ(work.pending, 0);

  // The render page compares its folder with regard to case.
  work.pageDirty[kPropsPageRender] = 1;
  EXPECT_EQ(ProjectProperties_ApplyToDefaults(&work), 1);
  EXPECT_STREQ(record.prerenderPath, L"c:\\pre");

  // Without separate folders the folder texts stay.
  g_appPrefs.useProjectFolderPrefs = 0;
  lstrcpyW(work.recordPath, L"D:\\Other");
  work.pageDirty[kPropsPageAudio] = 1;
  // The page still reports 1 although the new folder text was not taken over.
  EXPECT_EQ(ProjectProperties_ApplyToDefaults(&work), 1);
  EXPECT_STREQ(record.recordPath, L"C:\\Rec");

  EXPECT_EQ(ProjectProperties_ApplyToDefaults(&work), 1);  // the naming page still waited
  EXPECT_EQ(ProjectProperties_ApplyToDefaults(&work), 0);
}

TEST_F(ProjectPropertiesTest, BadArgumentsAreRefused) {
  EXPECT_EQ(ProjectProperties_FillFromProject(nullptr), E_POINTER);
  // The working copy is still zeroed, with neither a project nor a record, so each call below
  // lacks the one it needs.
  EXPECT_EQ(ProjectProperties_FillFromProject(&work), E_POINTER);  // no project
  EXPECT_EQ(ProjectProperties_FillFromDefaults(&work), E_POINTER);  // no record
  EXPECT_EQ(ProjectProperties_ApplyToDefaults(&work), E_POINTER);
  EXPECT_EQ(ProjectProperties_ApplyToDefaults(nullptr), E_POINTER);
  EXPECT_EQ(ProjectProperties_SaveAsDefaults(nullptr), E_POINTER);
  ProjectProperties_FreeWorkingCopy(nullptr);
  // A project without audio properties leaves the working copy as it was.
  QZAUDIOPROPS* props = project->audioProps;
  // The pointer is put back at the end because TearDown still has to destroy a complete project.
  project->audioProps = nullptr;
  work.project = project;
  // A marker value: if the fill wrote anything to this field before checking its input, 42 would
  // be gone.
  work.cdFirstTrack = 42;
  EXPECT_EQ(ProjectProperties_FillFromProject(&work), E_POINTER);
  EXPECT_EQ(work.cdFirstTrack, 42);
  project->audioProps = props;
}

TEST(VideoPreset, NameShowsSizeAndRateAndIsCutToFit) {
  QZVIDEOPRESET preset{17158, 720, 480, 29.97};
  wchar_t text[64];
  int length = VideoPreset_FormatName(text, ARRAYSIZE(text), &preset);
  EXPECT_STREQ(text, L"NTSC DV (720x480, 29.970 fps)");
  EXPECT_EQ(length, lstrlenW(text));
  // Room for seven characters and the terminator, which is exactly "NTSC DV". The returned length
  // is that of the cut text, not of the full name.
  wchar_t small[8];
  EXPECT_EQ(VideoPreset_FormatName(small, ARRAYSIZE(small), &preset), 7);
  EXPECT_STREQ(small, L"NTSC DV");
  EXPECT_EQ(VideoPreset_FormatName(small, 0, &preset), 0);
  // A null preset empties the buffer, so the text from the earlier call does not linger.
  EXPECT_EQ(VideoPreset_FormatName(small, ARRAYSIZE(small), nullptr), 0);
  EXPECT_STREQ(small, L"");
}

}  // namespace
