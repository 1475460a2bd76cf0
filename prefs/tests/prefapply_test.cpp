// A commit of an edited preference block: which groups of preferences count
// as changed, the memory notice of a raised RAM preview, and what reaches the
// kernel at every commit.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/videofx/qzvideofiltercache.h"
#include "prefs/pages/prefsids.h"
#include "prefs/prefapply.h"
#include "prefs/prefchanges.h"
#include "prefs/table/prefstable.h"
#include "prefs/validate/appprefsvalidate.h"
#include "prefs/sheetsync.h"
#include "kernel/vocabulary/commandids.h"
#include "ui/toolbars/commandbuttons.h"
#include "audio/transportsync.h"
#include "midi/midiengineobject.h"
#include "midi/midisync.h"
#include "midi/tests/midicapture.h"

namespace {

// Runs preference commits against a private block and checks what they change, what they tell the
// user and what they pass on. PrefApplyTest holds the live block; a test edits a copy and gives
// both to Preferences_Apply, which writes the result into the live one. NoticeBox stands in for
// the message box, so a commit goes on without waiting for a user and its notices can be counted.
// The box, the default keyframe type and the MIDI engine are global, so whatever a test sets there
// has to be put back.
struct NoticeBox final : IQzErrorBox {
  std::vector<std::wstring> texts;
  // A notice without text is kept as an empty string, so it still counts as shown.
  int Show(HWND, const wchar_t*, const wchar_t* text, UINT) override {
    texts.emplace_back(text ? text : L"");
    return IDOK;
  }
};

class PrefApplyTest : public testing::Test {
 protected:
  void SetUp() override {
    live = std::make_unique<AppPrefs>(AppPrefs_Defaults());
    // A RAM preview ceiling the raises below stay within.
    live->general.autocalculateVideoMemory = 0;
    live->general.ramPreviewLimitMB = 4096;
    // The raises start from 200, well below the 4096 ceiling, so no expected size is cut by the
    // limit.
    live->video.maxVideoRamBufferMiB = 200;
    AppPrefs_Validate(live.get());
    // Stops here if validation moved the 200, since the raises are reckoned from it.
    ASSERT_EQ(live->video.maxVideoRamBufferMiB, 200);
    previousBox = QzErrorHandler_InstallBox(&box);
  }
  void TearDown() override {
    QzErrorHandler_InstallBox(previousBox);
    // The type is held outside the live block and outlives the fixture, so a curve left by one
    // test would reach the next.
    QzVideoKeyframe_SetDefaultKeyframeType(kQzKeyCurveLinear);
  }
  std::unique_ptr<AppPrefs> live;
  NoticeBox box;
  IQzErrorBox* previousBox = nullptr;
};

TEST(PrefChangesTest, EachGroupCountsOnlyItsOwnPreferences) {
  struct Case {
    const char* name;
    std::function<void(AppPrefs&)> edit;
    // A bit mask compared as a whole: a group too many fails a case just as a missing one does.
    uint32_t groups;
  };
  const Case cases[] = {
      {"nothing", [](AppPrefs&) {}, 0},
      {"the skin", [](AppPrefs& p) { p.startup.skinId = 3; }, kPrefChangeSkin},
      {"the sound editor in other case only", [](AppPrefs& p) { wcscpy(p.startup.soundEditor, L"C:\\EDIT\\TONE.EXE"); }, 0},
      {"another sound editor", [](AppPrefs& p) { wcscpy(p.startup.soundEditor, L"C:\\Edit\\Other.exe"); },
       kPrefChangeExternalApps},
      {"the RAM preview", [](AppPrefs& p) { p.video.maxVideoRamBufferMiB += 1; }, kPrefChangePreviewMemory},
      {"the trimmer history order", [](AppPrefs& p) { p.general.trimmerHistoryFileFirst ^= 1; },
       kPrefChangeTrimmerHistory},
      {"the recent-files count", [](AppPrefs& p) { p.startup.maxRecentFiles = 2; }, kPrefChangeRecentFiles},
      {"full recent paths", [](AppPrefs& p) { p.general.showFullPathsForRecentFiles ^= 1; }, kPrefChangeRecentFiles},
      {"bypassed effects", [](AppPrefs& p) { p.engine.trackGraphSwitchOff ^= 1; }, kPrefChangeBypassedEffects},
      {"meters and clicks",
       [](AppPrefs& p) {
         // Flipping the low bit gives a value that differs from the default, whichever the default
         // is.
         p.engine.rmsVuMeterMode ^= 1;
         p.metronomeClicks.useDefaultTicks ^= 1;
       },
       kPrefChangeMeters | kPrefChangeMetronomeClicks},
      {"the group header height", [](AppPrefs& p) { p.groupHeaderDesiredHeight += 4; }, kPrefChangeTrackListSizes},
      {"the grouping lane", [](AppPrefs& p) { p.groupLaneWidth += 4; }, kPrefChangeTrackListSizes},
  };
  AppPrefs base = AppPrefs_Defaults();
  // Lower case here, so that the upper-case path of the table differs from it in case alone.
  wcscpy(base.startup.soundEditor, L"c:\\edit\\tone.exe");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppPrefs next = base;
    c.edit(next);
    EXPECT_EQ(PrefChanges_Between(base, next), c.groups);
  }
}

// With a threshold of 128, 200 to 328 passes silently and 200 to 329 brings one notice containing
// "329"; a lowered or equal size brings none.
TEST_F(PrefApplyTest, ARaiseOfTheRamPreviewByMoreThan128MbIsWarnedOf) {
  wchar_t format[512] = {};
  LoadStringW(GetModuleHandleW(nullptr), IDS_PREFS_RAM_PREVIEW_RAISED, format, 512);
  ASSERT_NE(format[0], 0) << "the notice's text is in the resources";
  struct Case {
    int raise;
    bool warned;
  };
  for (const Case& c : {Case{kRamPreviewRaiseWarnedMB, false}, Case{kRamPreviewRaiseWarnedMB + 1, true},
                        Case{-100, false}, Case{0, false}}) {
    SCOPED_TRACE(c.raise);
    box.texts.clear();
    // Kept to restore the live block after the case, so the raises do not add up.
    AppPrefs start = *live;
    AppPrefs next = *live;
    next.video.maxVideoRamBufferMiB += c.raise;
    Preferences_Apply(&next, live.get());
    EXPECT_EQ(live->video.maxVideoRamBufferMiB, start.video.maxVideoRamBufferMiB + c.raise);
    if (c.warned) {
      ASSERT_EQ(box.texts.size(), 1u);
      EXPECT_NE(box.texts[0].find(std::to_wstring(live->video.maxVideoRamBufferMiB)), std::wstring::npos)
          << "the notice names the new size";
    } else {
      EXPECT_TRUE(box.texts.empty());
    }
    *live = start;
  }
}

TEST_F(PrefApplyTest, EveryCommitGivesTheKernelTheKeyframeTypeOfNewVideoEffectKeyframes) {
  // Neighbouring values differ, and the first differs from the linear type TearDown leaves, so a
  // commit that passed nothing on would show.
  for (int32_t curve : {kQzKeyCurveSmooth, kQzKeyCurveHold, kQzKeyCurveLinear}) {
    AppPrefs next = *live;
    next.defaultVideoFxKeyframeType = curve;
    Preferences_Apply(&next, live.get());
    EXPECT_EQ(QzVideoKeyframe_DefaultKeyframeType(), curve);
    // A commit that changes nothing keeps it.
    AppPrefs same = *live;
    // The blocks are equal here, so the type cannot depend on a changed group.
    Preferences_Apply(&same, live.get());
    EXPECT_EQ(QzVideoKeyframe_DefaultKeyframeType(), curve);
  }
}

// The toolbar's "Open in Audio Editor" tip follows the editor the commit's
// validation finds: the light editor's program, then another program.
TEST_F(PrefApplyTest, TheAudioEditorButtonsTipNamesTheKindOfEditorACommitFinds) {
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::wstring light = std::wstring(temp) + L"TonMXP32.exe";
  // The file stays empty: the commit has to tell the light editor without reading a program from
  // it.
  CloseHandle(CreateFileW(light.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  // Copied into a string before the first commit, to be compared once the path is empty again.
  const std::wstring generic = Command_GetTooltipText(CMD_TOOLS_AUDIO_OPEN_IN_AUDIO_EDITOR);
  AppPrefs next = *live;
  lstrcpynW(next.startup.soundEditor, light.c_str(), MAX_PATH);
  Preferences_Apply(&next, live.get());
  EXPECT_STREQ(Command_GetTooltipText(CMD_TOOLS_AUDIO_OPEN_IN_AUDIO_EDITOR), L"Open in audio editor (light edition)");
  next = *live;
  next.startup.soundEditor[0] = L'\0';
  Preferences_Apply(&next, live.get());
  EXPECT_EQ(Command_GetTooltipText(CMD_TOOLS_AUDIO_OPEN_IN_AUDIO_EDITOR), generic);
  // Removed after the last commit, because the first one needs the file on disk.
  DeleteFileW(light.c_str());
}

// The generators that ran before the sheet opened are off while it is open
// and on again after it; one that was off stays off.
TEST(SheetSyncTest, TheGeneratorsThatRanAreOffWhileTheSheetIsOpenAndOnAgainAfter) {
  CMIDIEngine* engine = nullptr;
  ASSERT_EQ(MIDIEngine_Create(&engine), S_OK);
  MIDIEngine_SetGlobal(engine);
  // The captures take the generators' output in place of MIDI ports. They are locals, so the
  // generators are stopped and reset before they go.
  CaptureOutput timeCode, clock;
  ASSERT_EQ(MidiSync_SetOutput(kMidiSyncTimeCode, &timeCode), S_OK);
  ASSERT_EQ(MidiSync_SetOutput(kMidiSyncClock, &clock), S_OK);
  struct Case {
    bool timeCode, clock;
  };
  for (const Case& c : {Case{true, false}, Case{false, true}, Case{true, true}, Case{false, false}}) {
    SCOPED_TRACE(testing::Message() << "time code " << c.timeCode << ", clock " << c.clock);
    TransportClient_SetSyncOutput(c.timeCode ? TRUE : FALSE, kMidiSyncTimeCode);
    TransportClient_SetSyncOutput(c.clock ? TRUE : FALSE, kMidiSyncClock);
    // The returned states are the only record of what ran; Resume needs them to leave a stopped
    // generator off.
    const SheetSyncStates states = SheetSync_Suspend();
    EXPECT_EQ(states.timeCodeOut, c.timeCode);
    EXPECT_EQ(states.clockOut, c.clock);
    EXPECT_NE(TransportClient_QuerySync(kMidiSyncTimeCode, TRUE), S_OK) << "off while the sheet is open";
    EXPECT_NE(TransportClient_QuerySync(kMidiSyncClock, TRUE), S_OK) << "off while the sheet is open";
    SheetSync_Resume(states);
    EXPECT_EQ(TransportClient_QuerySync(kMidiSyncTimeCode, TRUE) == S_OK, c.timeCode);
    EXPECT_EQ(TransportClient_QuerySync(kMidiSyncClock, TRUE) == S_OK, c.clock);
  }
  TransportClient_SetSyncOutput(FALSE, kMidiSyncTimeCode);
  TransportClient_SetSyncOutput(FALSE, kMidiSyncClock);
  MidiSync_Reset();
  // The global pointer is cleared before the reference from MIDIEngine_Create is given up, so it
  // does not outlast it.
  MIDIEngine_SetGlobal(nullptr);
  engine->Release();
}

}  // namespace
