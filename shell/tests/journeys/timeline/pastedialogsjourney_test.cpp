// The timeline's paste and insert dialogs in tavro.exe as a user meets them.
// Ctrl+V of an event that plays generated media asks whether the copies get
// generators of their own: the answer, given with the arrow keys or the
// mouse, decides whether the saved project's two events share one medium,
// Escape pastes nothing, and the next start offers the answer given last
// (metric 11214). Ctrl+B's Paste Repeat, its count and spacing typed, the
// spaced button clicked and the unit chosen from its list, lays the copies
// that far apart and offers those choices again at the next start (metrics
// 10247-10250). Insert > Time typed from the menu's keys moves the event,
// the marker and, while envelopes are locked to events (metric 10386), the
// envelope points after the cursor; opened again in the same run it offers
// the length confirmed before, a new start offers none. The track's own
// motion keyframes follow inserted time and a rippled Delete as its
// envelope points do.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "kernel/base/qzlist.h"
#include "model/core/envelope.h"
#include "model/core/event.h"
#include "model/core/markers.h"
#include "model/core/project.h"
#include "model/core/take.h"
#include "model/edit/eventedit.h"
#include "model/edit/eventplacement.h"
#include "model/edit/trackcopy.h"
#include "model/core/track.h"
#include "model/edit/takeedit.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/media/generatedmedia.h"
#include "model/services/motiondata.h"
#include "model/services/trackmotion.h"
#include "motion/pancrop/pancropmodelservice.h"
#include "motion/trackmotion/trackmotiondata.h"
#include "motion/trackmotionmodelservice.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/journeyplugins.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/poolwindow.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace {

#define PASTE_DIALOGS_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kPasteDialogsTrackView[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kPasteDialogsColourGenerator[] = L"{Plume:net.tavro.test.colour}";
constexpr wchar_t kPasteDialogsOpenLastProject[] = L"10004";
constexpr wchar_t kPasteDialogsNewGenerators[] = L"11214";
constexpr wchar_t kPasteDialogsRepeatEvenSpacing[] = L"10247";
constexpr wchar_t kPasteDialogsRepeatUnit[] = L"10248";
constexpr wchar_t kPasteDialogsRepeatCount[] = L"10249";
constexpr wchar_t kPasteDialogsLockEnvelopes[] = L"10386";
constexpr wchar_t kPasteDialogsAutoRipple[] = L"10626";
constexpr int64_t kPasteDialogsSecond = 10000000;
constexpr int64_t kPasteDialogsFrame = kPasteDialogsSecond / 24;  // longer than a frame of any rate
// The dialogs' controls.
constexpr int kPasteDialogsNewInstancesButton = 1021, kPasteDialogsShareButton = 1022;
constexpr int kPasteDialogsCountEdit = 1001, kPasteDialogsSpacedButton = 1003;
constexpr int kPasteDialogsSpacingEdit = 1004, kPasteDialogsUnitCombo = 1005;
constexpr int kPasteDialogsLengthEdit = 1011;


POINT PasteDialogsMiddle(HWND control) {
  RECT r{};
  GetClientRect(control, &r);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

std::wstring PasteDialogsText(HWND control) {
  wchar_t text[256] = {};
  SendMessageW(control, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text));
  return text;
}

bool PasteDialogsChecked(HWND dialog, int id) {
  return SendMessageW(GetDlgItem(dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// The event's take media, per event, in track then time order.
std::vector<const QZMEDIA*> PasteDialogsEventMedia(const std::wstring& path, std::vector<int64_t>* starts) {
  std::vector<const QZMEDIA*> media;
  const JourneyPlugIns plugIns;  // the generator's chain in a generated medium's record
  QZPROJECT* project = nullptr;
  const HRESULT opened = Project_OpenFromPath(path.c_str(), &project, FALSE);
  EXPECT_TRUE(SUCCEEDED(opened) && project) << std::hex << opened << " opening " << Narrow(path);
  if (FAILED(opened) || !project) return media;
  for (int32_t t = 0; project->tracks && t < project->tracks->count; ++t) {
    QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, t);
    for (int32_t i = 0; track->events && i < track->events->count; ++i) {
      const QZEVENT* e = *QzList_Item<QZEVENT*>(track->events, i);
      media.push_back(e->activeTake ? e->activeTake->media : nullptr);
      starts->push_back(e->start);
    }
  }
  Project_Destroy(project, TRUE, FALSE);
  return media;
}

// The colour generator where the program looks for OpenFX plug-ins, for the
// programs started while it lives.
struct PasteDialogsPlugIns {
  PasteDialogsPlugIns() {
    const std::wstring programFolder = ProgramPath().substr(0, ProgramPath().find_last_of(L'\\') + 1);
    SetEnvironmentVariableW(L"OFX_PLUGIN_PATH",
                            (programFolder + L"..\\plumeengine\\OFX Video Plug-Ins\\Generators").c_str());
  }
  ~PasteDialogsPlugIns() { SetEnvironmentVariableW(L"OFX_PLUGIN_PATH", nullptr); }
};

// An empty project saved by the program, then a second of the generated
// colour on a video track, its event selected, saved as `path`.
void PasteDialogsMakeGeneratedProject(const std::wstring& work, const std::wstring& path) {
  const std::wstring made = work + L"made.tav";
  {
    RunningProgram maker;
    ASSERT_TRUE(maker.Start(L"-SAVEAS:" + Quoted(made) + L" -EXIT")) << maker.Failure();
    ASSERT_EQ(maker.WaitForExit(), 0u) << maker.Failure();
  }
  QZPROJECT* project = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(made.c_str(), &project, FALSE)));
  QZMEDIA* media = nullptr;
  ASSERT_EQ(Project_CreateGeneratedMedia(project, kPasteDialogsColourGenerator, kPasteDialogsSecond, &media, -1), S_OK);
  QZTRACK* track = nullptr;
  ASSERT_EQ(Project_AddTrack(&track, project, QZTRACK_VIDEO, -1, nullptr, FALSE), S_OK);
  QZEVENT* event = nullptr;
  ASSERT_EQ(Track_AddEvent(&event, project, track, 0, kPasteDialogsSecond), S_OK);
  QZTAKE pattern{};
  pattern.length = kPasteDialogsSecond;
  ASSERT_EQ(Event_AddTake(project, event, media, &pattern, TRUE, TRUE), S_OK);
  event->flags |= QZEVENT_F_SELECTED;
  ASSERT_EQ(Project_SaveToPath(project, path.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  Project_Destroy(project, TRUE, FALSE);
}

// Starts the program on the project with the timeline's strip focused.
void PasteDialogsStart(RunningProgram& program, const std::wstring& project) {
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.Start(Quoted(project))) << program.Failure();
  PASTE_DIALOGS_STEP(program.WaitForStatus(L"Idle"), program);
  HWND strip = program.FindChild(kPasteDialogsTrackView);
  ASSERT_NE(strip, nullptr);
  program.PressKeys({VK_MENU, '0'});
  PASTE_DIALOGS_STEP(program.WaitUntil([&] { return program.FocusWindow() == strip; }), program);
}

// Waits for the program's dialog that holds the control.
HWND PasteDialogsWaitForDialog(RunningProgram& program, int id) {
  HWND dialog = nullptr;
  program.WaitUntil([&] {
    dialog = program.OpenBox();
    return dialog && GetDlgItem(dialog, id);
  });
  return dialog && GetDlgItem(dialog, id) ? dialog : nullptr;
}

void PasteDialogsSaveAndClose(RunningProgram& program, const std::wstring& saved) {
  DeleteFileW(saved.c_str());
  PASTE_DIALOGS_STEP(program.HandOverAndWait(L"-SAVEAS:" + Quoted(saved)), program);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

TEST(PasteOptionsJourney, TheGeneratedMediaAnswerDecidesTheCopiesMediaAndIsOfferedAgain) {
  const StoreSnapshot store;
  const PasteDialogsPlugIns plugIns;
  const std::wstring work = WorkFolder(L"PasteOptionsJourney");
  const std::wstring project = work + L"generated.tav", saved = work + L"pasted.tav";
  ASSERT_NO_FATAL_FAILURE(PasteDialogsMakeGeneratedProject(work, project));
  StoreNumber(kPasteDialogsOpenLastProject, 0);
  DeleteStored(kPasteDialogsNewGenerators);
  enum Answer { kArrowToShare, kClickNewInstances, kEscape };
  struct Case {
    const char* what;
    Answer answer;
    bool offersNewInstances;  // the button checked when the dialog opens
    size_t events;            // in the saved project
    bool ownMedium;           // the copy plays a medium of its own
    int stored;               // the kept answer after the close
  };
  const Case cases[] = {
      {"first start: new instances offered, Down and Enter share", kArrowToShare, true, 2, false, 0},
      {"the shared answer offered again, a click on new instances", kClickNewInstances, false, 2, true, 1},
      {"Escape pastes nothing and keeps the answer", kEscape, true, 1, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunningProgram program;
    ASSERT_NO_FATAL_FAILURE(PasteDialogsStart(program, project));
    program.PressKeys({VK_CONTROL, 'C'});
    program.PressKeys({VK_END});
    program.AllowBoxes(true);
    program.PressKeys({VK_CONTROL, 'V'});
    HWND dialog = PasteDialogsWaitForDialog(program, kPasteDialogsShareButton);
    ASSERT_NE(dialog, nullptr) << "Ctrl+V asked nothing of the generated media: " << program.Failure();
    EXPECT_EQ(PasteDialogsChecked(dialog, kPasteDialogsNewInstancesButton), c.offersNewInstances);
    EXPECT_EQ(PasteDialogsChecked(dialog, kPasteDialogsShareButton), !c.offersNewInstances);
    if (c.answer == kArrowToShare) {
      program.PressKeysHere({VK_DOWN});
      PASTE_DIALOGS_STEP(program.WaitUntil([&] { return PasteDialogsChecked(dialog, kPasteDialogsShareButton); }),
                         program);
      program.PressKeysHere({VK_RETURN});
    } else if (c.answer == kClickNewInstances) {
      HWND button = GetDlgItem(dialog, kPasteDialogsNewInstancesButton);
      program.Click(button, PasteDialogsMiddle(button));
      PASTE_DIALOGS_STEP(
          program.WaitUntil([&] { return PasteDialogsChecked(dialog, kPasteDialogsNewInstancesButton); }), program);
      program.ClickBoxButton(dialog, IDOK);
    } else {
      program.PressKeysHere({VK_ESCAPE});
    }
    PASTE_DIALOGS_STEP(program.WaitUntil([&] { return !IsWindow(dialog); }), program);
    program.AllowBoxes(false);
    ASSERT_NO_FATAL_FAILURE(PasteDialogsSaveAndClose(program, saved));
    std::vector<int64_t> starts;
    const std::vector<const QZMEDIA*> media = PasteDialogsEventMedia(saved, &starts);
    ASSERT_EQ(media.size(), c.events);
    if (c.events == 2) {
      EXPECT_GE(starts[1], starts[0] + kPasteDialogsSecond) << "the copy lands at the cursor, after the event";
      ASSERT_NE(media[0], nullptr);
      ASSERT_NE(media[1], nullptr);
      EXPECT_EQ(media[0] != media[1], c.ownMedium);
    }
    // The default (new instances) may be kept as no stored value.
    EXPECT_EQ(StoredNumber(kPasteDialogsNewGenerators) != 0, c.stored != 0);
  }
}

// The tone's project with its event selected.
void PasteDialogsMakeToneProject(const std::wstring& work, const std::wstring& path) {
  const std::wstring tone = work + L"tone.wav";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"tone.wav").c_str(), tone.c_str(), FALSE));
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(tone), path));
}

TEST(PasteRepeatJourney, TheTypedCountAndSpacingPlaceTheCopiesAndAreOfferedAtTheNextStart) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const StoreSnapshot store;
  const std::wstring work = WorkFolder(L"PasteRepeatJourney");
  const std::wstring project = work + L"tone.tav", saved = work + L"repeated.tav";
  ASSERT_NO_FATAL_FAILURE(PasteDialogsMakeToneProject(work, project));
  StoreNumber(kPasteDialogsOpenLastProject, 0);
  constexpr int64_t kSpacing = kPasteDialogsSecond * 5 / 2;  // typed in milliseconds
  {
    RunningProgram program;
    ASSERT_NO_FATAL_FAILURE(PasteDialogsStart(program, project));
    program.PressKeys({VK_HOME});
    program.PressKeys({VK_CONTROL, 'A'});
    program.PressKeys({VK_CONTROL, 'C'});
    program.PressKeys({VK_END});
    program.AllowBoxes(true);
    program.PressKeys({VK_CONTROL, 'B'});
    HWND dialog = PasteDialogsWaitForDialog(program, kPasteDialogsCountEdit);
    ASSERT_NE(dialog, nullptr) << "Ctrl+B showed no Paste Repeat: " << program.Failure();
    HWND count = GetDlgItem(dialog, kPasteDialogsCountEdit);
    program.Click(count, PasteDialogsMiddle(count));
    PASTE_DIALOGS_STEP(program.WaitUntil([&] { return program.FocusWindow() == count; }), program);
    TypeOverField(L"3");
    PASTE_DIALOGS_STEP(program.WaitUntil([&] { return PasteDialogsText(count) == L"3"; }), program);
    HWND spaced = GetDlgItem(dialog, kPasteDialogsSpacedButton);
    program.Click(spaced, PasteDialogsMiddle(spaced));
    HWND spacing = GetDlgItem(dialog, kPasteDialogsSpacingEdit);
    PASTE_DIALOGS_STEP(program.WaitUntil([&] { return PasteDialogsChecked(dialog, kPasteDialogsSpacedButton) &&
                                                      IsWindowEnabled(spacing); }),
                       program);
    program.Click(spacing, PasteDialogsMiddle(spacing));
    PASTE_DIALOGS_STEP(program.WaitUntil([&] { return program.FocusWindow() == spacing; }), program);
    TypeOverField(L"2500");
    PASTE_DIALOGS_STEP(program.WaitUntil([&] { return PasteDialogsText(spacing) == L"2500"; }), program);
    ASSERT_TRUE(ChooseListItemWithKeys(program, GetDlgItem(dialog, kPasteDialogsUnitCombo), L"Milliseconds"));
    program.PressKeysHere({VK_RETURN});
    PASTE_DIALOGS_STEP(program.WaitUntil([&] { return !IsWindow(dialog); }), program);
    program.AllowBoxes(false);
    ASSERT_NO_FATAL_FAILURE(PasteDialogsSaveAndClose(program, saved));
  }
  std::vector<int64_t> starts;
  ASSERT_EQ(PasteDialogsEventMedia(saved, &starts).size(), 4u) << "the event and three copies";
  EXPECT_EQ(starts[0], 0);
  EXPECT_GE(starts[1], 2 * kPasteDialogsSecond - kPasteDialogsFrame) << "the first copy lands at the cursor";
  EXPECT_EQ(starts[2] - starts[1], kSpacing);
  EXPECT_EQ(starts[3] - starts[2], kSpacing);
  EXPECT_EQ(StoredNumber(kPasteDialogsRepeatCount), 3);
  EXPECT_EQ(StoredNumber(kPasteDialogsRepeatEvenSpacing), 0) << "spaced, not end to end";
  EXPECT_EQ(StoredNumber(kPasteDialogsRepeatUnit), 2) << "milliseconds";
  {
    // The next start offers the same choices; Escape pastes nothing.
    RunningProgram program;
    ASSERT_NO_FATAL_FAILURE(PasteDialogsStart(program, saved));
    program.PressKeys({VK_HOME});
    program.PressKeys({VK_CONTROL, 'A'});
    program.PressKeys({VK_CONTROL, 'C'});
    program.AllowBoxes(true);
    program.PressKeys({VK_CONTROL, 'B'});
    HWND dialog = PasteDialogsWaitForDialog(program, kPasteDialogsCountEdit);
    ASSERT_NE(dialog, nullptr) << program.Failure();
    EXPECT_EQ(PasteDialogsText(GetDlgItem(dialog, kPasteDialogsCountEdit)), L"3");
    EXPECT_TRUE(PasteDialogsChecked(dialog, kPasteDialogsSpacedButton));
    EXPECT_EQ(PasteDialogsText(GetDlgItem(dialog, kPasteDialogsSpacingEdit)), L"2500.000");
    HWND unit = GetDlgItem(dialog, kPasteDialogsUnitCombo);
    EXPECT_EQ(ComboItem(unit, static_cast<int>(SendMessageW(unit, CB_GETCURSEL, 0, 0))), L"Milliseconds");
    program.PressKeysHere({VK_ESCAPE});
    PASTE_DIALOGS_STEP(program.WaitUntil([&] { return !IsWindow(dialog); }), program);
    program.AllowBoxes(false);
    const std::wstring again = work + L"cancelled.tav";
    ASSERT_NO_FATAL_FAILURE(PasteDialogsSaveAndClose(program, again));
    std::vector<int64_t> unchanged;
    PasteDialogsEventMedia(again, &unchanged);
    EXPECT_EQ(unchanged, starts) << "a cancelled Paste Repeat pastes nothing";
  }
}

// The tone's project, nothing selected, with a marker at 1.5 s and volume
// points at 0, 0.5 s and 1.5 s (values 0.5, 0.75 and 1).
void PasteDialogsMakeMarkedProject(const std::wstring& work, const std::wstring& path) {
  const std::wstring made = work + L"made.tav";
  ASSERT_NO_FATAL_FAILURE(PasteDialogsMakeToneProject(work, made));
  QZPROJECT* project = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(made.c_str(), &project, FALSE)));
  QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, 0);
  for (int32_t i = 0; track->events && i < track->events->count; ++i)
    (*QzList_Item<QZEVENT*>(track->events, i))->flags &= ~QZEVENT_F_SELECTED;
  _qzmarker* marker = nullptr;
  ASSERT_EQ(Marker_Create(&marker, kPasteDialogsSecond * 3 / 2, 0, 0, L"m", nullptr), S_OK);
  ASSERT_EQ(QzList_InsertList(project->markers, project->markers->count, &marker, 1), S_OK);
  EnvelopeList_Clear(&track->envelopes);
  const int64_t half = kPasteDialogsSecond / 2;
  tQZENVELOPE_PT points[] = {{0, 0.5f, kCurveLinear}, {half, 0.75f, kCurveLinear}, {3 * half, 1.0f, kCurveLinear}};
  ASSERT_EQ(EnvelopeList_Add(&track->envelopes, 0, kEnvelopeEndless, 0, 2, 1, kEnvVolume, 3, points), S_OK);
  ASSERT_EQ(Project_SaveToPath(project, path.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  Project_Destroy(project, TRUE, FALSE);
}

// Insert > Time from the menu's keys; the dialog's length field, or null.
HWND PasteDialogsOpenInsertTime(RunningProgram& program, HWND* dialog) {
  program.PressKeys({VK_MENU, 'I'});
  program.PressKeysHere({'T'});
  *dialog = PasteDialogsWaitForDialog(program, kPasteDialogsLengthEdit);
  return *dialog ? GetDlgItem(*dialog, kPasteDialogsLengthEdit) : nullptr;
}

TEST(InsertTimeJourney, TheTypedLengthMovesWhatFollowsAndIsOfferedAgainInTheSameRun) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const StoreSnapshot store;
  const std::wstring work = WorkFolder(L"InsertTimeJourney");
  const std::wstring project = work + L"marked.tav", saved = work + L"inserted.tav";
  ASSERT_NO_FATAL_FAILURE(PasteDialogsMakeMarkedProject(work, project));
  StoreNumber(kPasteDialogsOpenLastProject, 0);
  const struct Case {
    const char* what;
    DWORD lock;  // envelopes locked to events
  } cases[] = {{"envelopes locked to events follow", 1}, {"envelopes not locked stay", 0}};
  std::wstring offeredAtStart;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StoreNumber(kPasteDialogsLockEnvelopes, c.lock);
    RunningProgram program;
    ASSERT_NO_FATAL_FAILURE(PasteDialogsStart(program, project));
    program.PressKeys({VK_HOME});
    program.AllowBoxes(true);
    HWND dialog = nullptr;
    HWND length = PasteDialogsOpenInsertTime(program, &dialog);
    ASSERT_NE(length, nullptr) << "Insert > Time showed no dialog: " << program.Failure();
    // Every start offers the same (no) length first.
    if (offeredAtStart.empty()) offeredAtStart = PasteDialogsText(length);
    EXPECT_EQ(PasteDialogsText(length), offeredAtStart);
    program.Click(length, PasteDialogsMiddle(length));
    PASTE_DIALOGS_STEP(program.WaitUntil([&] { return program.FocusWindow() == length; }), program);
    TypeOverField(L"00:00:01:00");
    PASTE_DIALOGS_STEP(program.WaitUntil([&] { return PasteDialogsText(length) == L"00:00:01:00"; }), program);
    program.PressKeysHere({VK_RETURN});
    PASTE_DIALOGS_STEP(program.WaitUntil([&] { return !IsWindow(dialog); }), program);
    // Opened again, it offers the second; Escape inserts nothing more.
    length = PasteDialogsOpenInsertTime(program, &dialog);
    ASSERT_NE(length, nullptr) << program.Failure();
    EXPECT_EQ(PasteDialogsText(length), L"00:00:01:00");
    program.PressKeysHere({VK_ESCAPE});
    PASTE_DIALOGS_STEP(program.WaitUntil([&] { return !IsWindow(dialog); }), program);
    program.AllowBoxes(false);
    ASSERT_NO_FATAL_FAILURE(PasteDialogsSaveAndClose(program, saved));
    const ProjectSeen seen = ReadProject(saved);
    ASSERT_EQ(seen.events.size(), 1u);
    const int64_t inserted = seen.events[0].start;
    ASSERT_GE(inserted, kPasteDialogsSecond) << "no time was inserted";
    ASSERT_LT(inserted, kPasteDialogsSecond + kPasteDialogsFrame) << "more than a second was inserted";
    ASSERT_EQ(seen.markers.size(), 1u);
    EXPECT_EQ(seen.markers[0], kPasteDialogsSecond * 3 / 2 + inserted);
    ASSERT_EQ(seen.tracks.size(), 1u);
    const int64_t moved = c.lock ? inserted : 0;
    int found = 0;
    for (const PointSeen& p : seen.tracks[0].volumePoints) {
      const int64_t at = p.value == 0.75f ? kPasteDialogsSecond / 2 : p.value == 1.0f ? kPasteDialogsSecond * 3 / 2 : -1;
      if (at < 0) continue;
      EXPECT_EQ(p.time, at + moved) << "the point of " << p.value;
      ++found;
    }
    EXPECT_EQ(found, 2) << "the volume points after the cursor are kept";
    // The default (locked) may be kept as no stored value.
    EXPECT_EQ(StoredNumber(kPasteDialogsLockEnvelopes) != 0, c.lock != 0);
  }
}


// The motion services the program installs, for the time this process
// reads or writes a project's track motion.
class PasteDialogsMotionServices {
 public:
  PasteDialogsMotionServices() {
    ModelServices_SetMotionData(PanCrop_MotionDataService());
    ModelServices_SetTrackMotion(TrackMotion_ModelService());
  }
  ~PasteDialogsMotionServices() {
    ModelServices_SetTrackMotion(nullptr);
    ModelServices_SetMotionData(nullptr);
  }
};

constexpr int64_t kPasteDialogsSecondClipAt = 3 * kPasteDialogsSecond;
constexpr int64_t kPasteDialogsKeyframeUnderTheClip = kPasteDialogsSecond / 2;
constexpr int64_t kPasteDialogsKeyframeAfter = 4 * kPasteDialogsSecond;

QZTRACK* PasteDialogsVideoTrack(QZPROJECT* project) {
  for (int i = 0; project->tracks && i < project->tracks->count; ++i) {
    QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, i);
    if (track->type == QZTRACK_VIDEO) return track;
  }
  return nullptr;
}

// The DV clip at 0 and again at 3 s, the first selected or none, and the
// video track's own motion with Position keyframes at 0.5 s (under the first
// clip) and 4 s (under the second).
void PasteDialogsMakeMotionProject(const std::wstring& work, const std::wstring& path, bool selectFirst) {
  const std::wstring clip = work + L"clip.dv";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"clip.dv").c_str(), clip.c_str(), FALSE));
  const std::wstring made = work + L"made.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(clip), made));
  const PasteDialogsMotionServices services;
  QZPROJECT* project = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(made.c_str(), &project, FALSE)));
  QZTRACK* track = PasteDialogsVideoTrack(project);
  ASSERT_NE(track, nullptr);
  ASSERT_TRUE(track->events && track->events->count == 1);
  QZEVENT* first = *QzList_Item<QZEVENT*>(track->events, 0);
  QZEVENT* again = nullptr;
  ASSERT_EQ(Event_CopyToTrack(project, track, first, &again), S_OK);
  ASSERT_EQ(Event_Move(project, again, kPasteDialogsSecondClipAt, nullptr, FALSE), S_OK);
  // With none selected inserted time goes into every track; the clip's
  // sound on the audio track is selected with its picture or not at all.
  for (int t = 0; project->tracks && t < project->tracks->count; ++t) {
    QZTRACK* each = *QzList_Item<QZTRACK*>(project->tracks, t);
    for (int i = 0; each->events && i < each->events->count; ++i) {
      QZEVENT* e = *QzList_Item<QZEVENT*>(each->events, i);
      if (selectFirst && e->start == 0) e->flags |= QZEVENT_F_SELECTED;
      else e->flags &= ~QZEVENT_F_SELECTED;
    }
  }
  auto* set = new TrackMotionData{};
  ASSERT_EQ(TrackMotion_Init(set, track, TrackMotion_ProjectAspect(project), FALSE, TRUE), S_OK);
  track->video.blocks[0].motion = set;
  tBOUNDINGEDITBOX box;
  TrackMotion_DefaultBox(&box, kTrackMotionRowPosition, FALSE, project);
  box.size.x /= 2, box.size.y /= 2;
  for (int64_t time : {kPasteDialogsKeyframeUnderTheClip, kPasteDialogsKeyframeAfter})
    ASSERT_GE(TrackMotion_SetKeyframeBox(set, kTrackMotionRowPosition, time, &box, FALSE), 0);
  ASSERT_EQ(Project_SaveToPath(project, path.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  Project_Destroy(project, TRUE, FALSE);
}

// The times of the video track's Position keyframes and its events' starts.
std::vector<int64_t> PasteDialogsKeyframeTimes(const std::wstring& path, std::vector<int64_t>* starts) {
  const PasteDialogsMotionServices services;
  std::vector<int64_t> times;
  QZPROJECT* project = nullptr;
  const HRESULT opened = Project_OpenFromPath(path.c_str(), &project, FALSE);
  EXPECT_TRUE(SUCCEEDED(opened) && project) << std::hex << opened << " opening " << Narrow(path);
  if (FAILED(opened) || !project) return times;
  QZTRACK* track = PasteDialogsVideoTrack(project);
  const auto* set = track ? static_cast<const TrackMotionData*>(track->video.blocks[0].motion) : nullptr;
  const tQZLIST* row = set ? set->rows[kTrackMotionRowPosition] : nullptr;
  for (int i = 0; row && i < row->count; ++i) times.push_back(QzList_Item<TrackMotionKeyframe>(row, i)->time);
  for (int i = 0; track && track->events && i < track->events->count; ++i)
    starts->push_back((*QzList_Item<QZEVENT*>(track->events, i))->start);
  Project_Destroy(project, TRUE, FALSE);
  return times;
}

// Insert > Time at the start and a rippled Delete of the first clip take
// the track's motion keyframes along while envelopes are locked to events:
// inserted time moves every one by the length, the ripple drops those under
// the deleted clip and moves the later ones back by the closed gap.
TEST(TrackMotionRangeEditJourney, InsertedTimeAndARippledDeleteMoveTheTracksMotionKeyframes) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const StoreSnapshot store;
  const std::wstring work = WorkFolder(L"TrackMotionRangeEditJourney");
  const std::wstring unselected = work + L"motion.tav", selected = work + L"selected.tav";
  const std::wstring saved = work + L"edited.tav";
  ASSERT_NO_FATAL_FAILURE(PasteDialogsMakeMotionProject(work, unselected, false));
  ASSERT_NO_FATAL_FAILURE(PasteDialogsMakeMotionProject(work, selected, true));
  std::vector<int64_t> madeStarts;
  const std::vector<int64_t> made = PasteDialogsKeyframeTimes(unselected, &madeStarts);
  ASSERT_FALSE(made.empty());
  StoreNumber(kPasteDialogsOpenLastProject, 0);
  const struct Case {
    const char* what;
    bool insert;  // else the rippled delete
    DWORD lock;
  } cases[] = {{"insert time, locked", true, 1}, {"insert time, not locked", true, 0}, {"rippled delete, locked", false, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StoreNumber(kPasteDialogsLockEnvelopes, c.lock);
    StoreNumber(kPasteDialogsAutoRipple, c.insert ? 0 : 1);
    RunningProgram program;
    ASSERT_NO_FATAL_FAILURE(PasteDialogsStart(program, c.insert ? unselected : selected));
    program.PressKeys({VK_HOME});
    if (c.insert) {
      program.AllowBoxes(true);
      HWND dialog = nullptr;
      HWND length = PasteDialogsOpenInsertTime(program, &dialog);
      ASSERT_NE(length, nullptr) << "Insert > Time showed no dialog: " << program.Failure();
      program.Click(length, PasteDialogsMiddle(length));
      PASTE_DIALOGS_STEP(program.WaitUntil([&] { return program.FocusWindow() == length; }), program);
      TypeOverField(L"00:00:01:00");
      PASTE_DIALOGS_STEP(program.WaitUntil([&] { return PasteDialogsText(length) == L"00:00:01:00"; }), program);
      program.PressKeysHere({VK_RETURN});
      PASTE_DIALOGS_STEP(program.WaitUntil([&] { return !IsWindow(dialog); }), program);
      program.AllowBoxes(false);
    } else {
      // The line handed over below is posted to the program, and a posted
      // message is taken before a key still in its input queue: Ctrl+S,
      // typed after Delete, is written only once the Delete has run.
      program.PressKeys({VK_DELETE});
      ASSERT_TRUE(SaveWithKeys(program, selected)) << "Ctrl+S wrote no project: " << program.Failure();
    }
    ASSERT_NO_FATAL_FAILURE(PasteDialogsSaveAndClose(program, saved));
    std::vector<int64_t> starts;
    const std::vector<int64_t> times = PasteDialogsKeyframeTimes(saved, &starts);
    std::vector<int64_t> expected;
    if (c.insert) {
      ASSERT_EQ(starts.size(), 2u);
      const int64_t inserted = starts[0];
      EXPECT_EQ(starts[1], kPasteDialogsSecondClipAt + inserted);
      ASSERT_GE(inserted, kPasteDialogsSecond) << "no time was inserted";
      ASSERT_LT(inserted, kPasteDialogsSecond + kPasteDialogsFrame);
      for (int64_t t : made) expected.push_back(c.lock ? t + inserted : t);
    } else {
      ASSERT_EQ(starts.size(), 1u) << "the first clip is deleted";
      const int64_t gap = kPasteDialogsSecondClipAt - starts[0];
      ASSERT_GT(gap, kPasteDialogsKeyframeUnderTheClip) << "the ripple closed no gap";
      expected = {kPasteDialogsKeyframeAfter - gap};
    }
    EXPECT_EQ(times, expected);
  }
}

}  // namespace
}  // namespace journey
