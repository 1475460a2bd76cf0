// File > Properties and File > New as a user uses them: the Project
// Properties sheet comes up, values are typed into its pages with key
// messages, templates are chosen and buttons clicked with the mouse, and the
// project (or the new one) is checked afterwards; Cancel changes nothing
// and one Undo takes back everything OK applied.
#include <gtest/gtest.h>

#include <commctrl.h>
#include <prsht.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>
#include <string>

#include "audio/engine/engine.h"
#include "audio/engine/metronome.h"
#include "audio/hostmixer.h"
#include "audio/hostmixermodelservice.h"
#include "model/services/hostmixer.h"
#include "framework/appprefs.h"
#include "framework/engineprefs.h"
#include "kernel/mixer/qzmixer.h"
#include "kernel/mixer/qzmixerengine.h"
#include "kernel/vocabulary/commandids.h"
#include "media/medialist.h"
#include "media/mediarecord.h"
#include "model/video/videocontext.h"
#include "render/videopresets.h"
#include "shell/files/newprojectchoice.h"
#include "model/core/folderpaths.h"
#include "model/edit/projectproperties.h"
#include "shell/files/projectproperties/projectpropertiesinternal.h"
#include "shell/files/projectproperties/projectpropertiespage.h"
#include "shell/files/projectproperties/projectpropertiessheet.h"
#include "shell/jobs/helptopic.h"
#include "shell/tests/framefixture.h"
#include "shell/tests/frametransportfixture.h"
#include "persistence/undocommands.h"
#include "audio/transportresume.h"
#include "timeline/view/layout/maintimelinestate.h"

namespace {

std::function<void(HWND)>* g_script = nullptr;
bool g_sheetSeen = false;

void CALLBACK ActInSheet(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND sheet = ProjectProperties_OpenSheet();
  if (!sheet || !IsWindowVisible(sheet) || !g_script) return;
  KillTimer(nullptr, timer);
  g_sheetSeen = true;
  (*g_script)(sheet);
}

void Click(HWND button) {
  ASSERT_NE(button, nullptr);
  RECT r{};
  GetClientRect(button, &r);
  const LPARAM at = MAKELPARAM(r.right / 2, r.bottom / 2);
  SendMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageW(button, WM_LBUTTONUP, 0, at);
}

void Type(HWND edit, const std::wstring& text) {
  ASSERT_NE(edit, nullptr);
  SetFocus(edit);
  SendMessageW(edit, EM_SETSEL, 0, -1);
  SendMessageW(edit, WM_KEYDOWN, VK_DELETE, 1);
  SendMessageW(edit, WM_KEYUP, VK_DELETE, 0xC0000001);
  for (wchar_t c : text) SendMessageW(edit, WM_CHAR, c, 1);
}

// The edit inside an editable combo box.
HWND ComboEdit(HWND page, int combo) {
  COMBOBOXINFO info{};
  info.cbSize = sizeof(info);
  GetComboBoxInfo(GetDlgItem(page, combo), &info);
  return info.hwndItem;
}

// Chooses a list entry as the user's click in the drop-down does: the
// selection and the notification to the page.
void ChooseEntry(HWND page, int combo, const std::wstring& text) {
  HWND box = GetDlgItem(page, combo);
  const LRESULT at = SendMessageW(box, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.c_str()));
  ASSERT_GE(at, 0) << "no entry " << std::string(text.begin(), text.end());
  SendMessageW(box, CB_SETCURSEL, at, 0);
  SendMessageW(page, WM_COMMAND, MAKEWPARAM(combo, CBN_SELCHANGE), reinterpret_cast<LPARAM>(box));
}

HWND ShowPage(HWND sheet, int index) {
  PropSheet_SetCurSel(sheet, nullptr, index);
  return PropSheet_GetCurrentPageHwnd(sheet);
}

std::wstring PresetName(UINT nameId) {
  int count = 0;
  const VideoPresetRow* table = ProjectVideo_GetPresetTable(&count);
  for (int i = 0; i < count; ++i) {
    if (table[i].nameId != nameId) continue;
    wchar_t name[260];
    VideoPreset_DisplayName(table[i], nullptr, name, 260);
    return name;
  }
  return L"";
}

// What the sheet edits, as bytes.
struct Snapshot {
  QZVIDEOCONTEXTSETTINGS video{};
  QZTIMESETTINGS time{};
  std::wstring title, cd;
  int32_t sampleRate = 0;
  bool operator==(const Snapshot& o) const {
    return std::memcmp(&video, &o.video, sizeof(video)) == 0 && std::memcmp(&time, &o.time, sizeof(time)) == 0 &&
           title == o.title && cd == o.cd && sampleRate == o.sampleRate;
  }
};

Snapshot Take(QZPROJECT* project) {
  Snapshot s;
  const int active = Project_GetActiveVideoContext(project, FALSE);
  if (QZVIDEOCONTEXT* context = Project_LockVideoContext(project, active, QZVCLOCK_READ)) {
    s.video = context->settings;
    Project_UnlockVideoContext(project, context, QZVCLOCK_READ, FALSE);
  }
  // Which of its qualities the preview runs with is its own state, set anew
  // whenever the stored settings are read back: not a setting of the sheet.
  s.video.usePlaybackQuality = 0;
  s.video.effectiveQuality = 0;
  s.time = project->time;
  const wchar_t* title = QzSummary_GetItem(project->summary, QzSummaryCode("INAM"));
  s.title = title ? title : L"";
  s.cd = project->cdLayoutText;
  QZAUDIOPROPS audio{};
  Project_GetAudioProperties(project, &audio);
  s.sampleRate = audio.sampleRate;
  return s;
}

// Runs the command (`send`) with the script acting in the sheet once it is up.
CommandOutcome RunCommandWithSheet(const std::function<CommandOutcome()>& send, std::function<void(HWND)> script) {
  g_script = &script;
  g_sheetSeen = false;
  const UINT_PTR timer = SetTimer(nullptr, 0, 30, &ActInSheet);
  const CommandOutcome outcome = send();
  KillTimer(nullptr, timer);
  g_script = nullptr;
  EXPECT_TRUE(g_sheetSeen) << "the sheet came up";
  EXPECT_EQ(ProjectProperties_OpenSheet(), nullptr) << "the sheet is gone";
  return outcome;
}

class ProjectPropertiesTest : public framefixture::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    ProjectProperties_SetTemplateStore(L"Tavro Properties Test");
    ClearTemplates();
    // The sheet is what the user sees on File.New here.
    previousAnswers = NewProjectDialog_InstallAnswers(nullptr);
    previousSheetAnswers = ProjectProperties_InstallAnswers(nullptr);
    ASSERT_EQ(App_SaveProjectAs(TempPath(L"props.tav").c_str()), S_OK);
  }
  void TearDown() override {
    ClearTemplates();
    ProjectProperties_SetTemplateStore(nullptr);
    NewProjectDialog_InstallAnswers(previousAnswers);
    ProjectProperties_InstallAnswers(previousSheetAnswers);
    FrameTest::TearDown();
  }
  static void ClearTemplates() {
    HQZMETRIC root = nullptr;
    if (FAILED(QzMetric_Open(L"Tavro Properties Test", kProductVersion, nullptr, &root))) return;
    while (VideoTemplates_Count(root) > 0) VideoTemplates_Delete(root, 0);
    QzMetric_Close(root);
  }
  CommandOutcome RunWithSheet(UINT command, std::function<void(HWND)> script) {
    return RunCommandWithSheet([&] { return Send(command); }, std::move(script));
  }
  INewProjectAnswers* previousAnswers = nullptr;
  IProjectPropertiesAnswers* previousSheetAnswers = nullptr;
};

// Edits on several pages, then Cancel: the project stays as it was and no
// step is left to undo.
TEST_F(ProjectPropertiesTest, CancelLeavesTheProjectAsItWas) {
  QZPROJECT* project = App_CurrentProject;
  const Snapshot before = Take(project);
  RunWithSheet(CMD_FILE_PROPERTIES, [](HWND sheet) {
    HWND video = ShowPage(sheet, kSheetPageVideo);
    Type(GetDlgItem(video, IDC_VIDEO_WIDTH), L"1280");
    Type(GetDlgItem(video, IDC_VIDEO_HEIGHT), L"720");
    HWND summary = ShowPage(sheet, kSheetPageSummary);
    Type(GetDlgItem(summary, IDC_SUMMARY_TITLE), L"Never kept");
    Click(GetDlgItem(sheet, IDCANCEL));
  });
  EXPECT_TRUE(Take(project) == before);
  EXPECT_FALSE(Project_IsDirty(project));
}

// OK writes every page's edits into the project; one Undo brings back the
// settings byte for byte and Redo the edits.
TEST_F(ProjectPropertiesTest, OkAppliesEveryPageAndOneUndoRestoresTheSettings) {
  QZPROJECT* project = App_CurrentProject;
  const Snapshot before = Take(project);
  const std::wstring hd = PresetName(17851);  // HD 1080-24p
  RunWithSheet(CMD_FILE_PROPERTIES, [&](HWND sheet) {
    HWND video = ShowPage(sheet, kSheetPageVideo);
    ChooseEntry(video, IDC_VIDEO_TEMPLATE, hd);
    ChooseEntry(video, IDC_VIDEO_RENDER_QUALITY, L"Draft");
    HWND summary = ShowPage(sheet, kSheetPageSummary);
    Type(GetDlgItem(summary, IDC_SUMMARY_TITLE), L"Nocturne");
    HWND ruler = ShowPage(sheet, kSheetPageRuler);
    Type(GetDlgItem(ruler, IDC_RULER_TEMPO), L"96.5");
    HWND cd = ShowPage(sheet, kSheetPageAudioCd);
    Type(GetDlgItem(cd, IDC_CD_UPC), L"12345");
    Click(GetDlgItem(sheet, IDOK));
  });
  const Snapshot after = Take(project);
  EXPECT_EQ(after.video.width, 1920);
  EXPECT_EQ(after.video.height, 1080);
  EXPECT_DOUBLE_EQ(after.video.format.frameRate, 24000.0 / 1001.0);
  EXPECT_EQ(before.video.renderQuality, kRenderQualityGood);
  EXPECT_EQ(after.video.renderQuality, kRenderQualityDraft);
  EXPECT_EQ(after.title, L"Nocturne");
  EXPECT_DOUBLE_EQ(after.time.tempo, 96.5);
  EXPECT_DOUBLE_EQ(after.time.frameRate, 24000.0 / 1001.0) << "the ruler's frames follow the video";
  EXPECT_EQ(after.cd, L"0000000012345");
  EXPECT_TRUE(Project_IsDirty(project));

  EXPECT_EQ(Send(CMD_EDIT_UNDO).result, S_OK);
  const Snapshot undone = Take(project);
  EXPECT_EQ(std::memcmp(&undone.video, &before.video, sizeof(before.video)), 0);
  EXPECT_EQ(std::memcmp(&undone.time, &before.time, sizeof(before.time)), 0);
  EXPECT_EQ(undone.title, before.title);
  EXPECT_EQ(undone.cd, before.cd);
  EXPECT_EQ(undone.sampleRate, before.sampleRate);
  EXPECT_TRUE(undone == before) << "one undo takes back the whole sheet";
  EXPECT_EQ(Send(CMD_EDIT_REDO).result, S_OK);
  EXPECT_TRUE(Take(project) == after);
}

// Match Media Settings takes the format of the first file with video the
// user picks: a file without video is refused and the dialog asked again.
// A click on the upper (up) or lower (down) arrow of a spinner.
void Spin(HWND spinner, bool up) {
  ASSERT_NE(spinner, nullptr);
  RECT r{};
  GetClientRect(spinner, &r);
  const LPARAM at = MAKELPARAM(r.right / 2, up ? r.bottom / 4 : r.bottom * 3 / 4);
  SendMessageW(spinner, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageW(spinner, WM_LBUTTONUP, 0, at);
}

std::wstring ControlText(HWND page, int control) {
  wchar_t text[260] = {};
  GetDlgItemTextW(page, control, text, 260);
  return text;
}

// The Ruler page offers every ruler format, takes a start time in the chosen
// format (text that does not read gives back the stored time when the edit is
// left), and steps the tempo by whole beats keeping its fraction and the
// beats per measure by one; OK stores them all and one Undo restores them.
TEST_F(ProjectPropertiesTest, TheRulerPageSetsFormatStartTimeTempoAndBeats) {
  QZPROJECT* project = App_CurrentProject;
  const Snapshot before = Take(project);
  LRESULT formats = 0;
  std::wstring startRead, startKept, tempoStepped, beatsStepped, startInMeasures;
  RunWithSheet(CMD_FILE_PROPERTIES, [&](HWND sheet) {
    HWND ruler = ShowPage(sheet, kSheetPageRuler);
    formats = SendDlgItemMessageW(ruler, IDC_RULER_TIME_FORMAT, CB_GETCOUNT, 0, 0);
    ChooseEntry(ruler, IDC_RULER_TIME_FORMAT, L"SMPTE EBU (25 fps, Video)");
    Type(GetDlgItem(ruler, IDC_RULER_START), L"00:00:10:05");
    SetFocus(GetDlgItem(ruler, IDC_RULER_TEMPO));
    startRead = ControlText(ruler, IDC_RULER_START);
    Type(GetDlgItem(ruler, IDC_RULER_START), L"ten seconds");
    SetFocus(GetDlgItem(ruler, IDC_RULER_TEMPO));
    startKept = ControlText(ruler, IDC_RULER_START);
    Type(GetDlgItem(ruler, IDC_RULER_TEMPO), L"96.5");
    Spin(GetDlgItem(ruler, IDC_RULER_TEMPO_SPIN), true);
    tempoStepped = ControlText(ruler, IDC_RULER_TEMPO);
    Type(GetDlgItem(ruler, IDC_RULER_BEATS), L"4");
    Spin(GetDlgItem(ruler, IDC_RULER_BEATS_SPIN), false);
    beatsStepped = ControlText(ruler, IDC_RULER_BEATS);
    Click(GetDlgItem(sheet, IDOK));
  });
  EXPECT_EQ(formats, 14) << "every ruler format, no CD time without CD tracks";
  EXPECT_EQ(startRead, L"00:00:10:05");
  EXPECT_EQ(startKept, L"00:00:10:05") << "text that does not read keeps the stored start";
  EXPECT_EQ(tempoStepped, L"97.500");
  EXPECT_EQ(beatsStepped, L"3");
  const Snapshot after = Take(project);
  EXPECT_EQ(after.time.timeFormat, 9);
  EXPECT_EQ(after.time.rulerOffset, -(10 * 10000000LL + 5 * 400000LL)) << "the start is the negated offset";
  EXPECT_DOUBLE_EQ(after.time.tempo, 97.5);
  EXPECT_EQ(after.time.beatsPerMeasure, 3);
  ASSERT_NE(MainTimeline_Current, nullptr);
  EXPECT_EQ(MainTimeline_Current->ctx->timeFormat.timeFormat, 9) << "the timeline's ruler follows";
  EXPECT_EQ(MainTimeline_Current->ctx->timeFormat.rulerOffset, after.time.rulerOffset);
  EXPECT_EQ(Send(CMD_EDIT_UNDO).result, S_OK);
  const Snapshot undone = Take(project);
  EXPECT_EQ(std::memcmp(&undone.time, &before.time, sizeof(before.time)), 0);
}

TEST_F(ProjectPropertiesTest, MatchMediaTakesTheFormatOfAVideoFile) {
  MediaList* global = MediaList_GetGlobal();
  QZMEDIA* sound = nullptr;
  QZMEDIA* clip = nullptr;
  ASSERT_EQ(global->FindOrCreateByPath(L"C:\\media\\voice.wav", &sound), S_OK);
  ASSERT_EQ(global->FindOrCreateByPath(L"C:\\media\\clip.avi", &clip), S_OK);
  if (!sound->streamCount) sound->AddStream(1, 10000000);
  if (!clip->streamCount) {
    MediaStream* stream = clip->AddStream(3, 10000000);
    stream->hasVideoFormat = 1;
    stream->width = 1000;
    stream->height = 500;
    stream->pixelAspect = 1.0;
    stream->fieldOrder = 1;
    stream->SetFrameRate(50.0);
  }
  picks = {L"C:\\media\\voice.wav", L"C:\\media\\clip.avi"};
  questions.clear();
  RunWithSheet(CMD_FILE_PROPERTIES, [](HWND sheet) {
    HWND video = ShowPage(sheet, kSheetPageVideo);
    Click(GetDlgItem(video, IDC_VIDEO_MATCH_MEDIA));
    Click(GetDlgItem(sheet, IDOK));
  });
  EXPECT_EQ(questions, std::vector<UINT>{IDS_MATCH_MEDIA_NO_VIDEO});
  EXPECT_TRUE(picks.empty()) << "the dialog came again after the file without video";
  const Snapshot after = Take(App_CurrentProject);
  EXPECT_EQ(after.video.width, 1000);
  EXPECT_EQ(after.video.height, 500);
  EXPECT_EQ(after.video.format.fieldWord, 1);
  EXPECT_DOUBLE_EQ(after.video.format.frameRate, 50.0);
  ASSERT_NE(MainTimeline_Current, nullptr);
  EXPECT_DOUBLE_EQ(MainTimeline_Current->ctx->timeFormat.frameRate, 50.0) << "the ruler counts the clip's frames";
  global->ReleaseAll();
  global->Clear();
}

// A template saved on the Video page is in the list the next time the sheet
// opens, sets the format when chosen, and goes when deleted.
TEST_F(ProjectPropertiesTest, UserTemplatesAreStoredAndComeBack) {
  RunWithSheet(CMD_FILE_PROPERTIES, [](HWND sheet) {
    HWND video = ShowPage(sheet, kSheetPageVideo);
    Type(GetDlgItem(video, IDC_VIDEO_WIDTH), L"1000");
    Type(GetDlgItem(video, IDC_VIDEO_HEIGHT), L"500");
    Type(ComboEdit(video, IDC_VIDEO_FRAME_RATE), L"25");
    Type(ComboEdit(video, IDC_VIDEO_TEMPLATE), L"\\Wide strip");
    Click(GetDlgItem(video, IDC_VIDEO_SAVE_TEMPLATE));
    Click(GetDlgItem(sheet, IDCANCEL));
  });
  HQZMETRIC root = nullptr;
  ASSERT_EQ(QzMetric_Open(L"Tavro Properties Test", kProductVersion, nullptr, &root), S_OK);
  ASSERT_EQ(VideoTemplates_Count(root), 1);
  wchar_t name[260];
  VideoTemplates_GetName(root, 0, name, 260);
  EXPECT_STREQ(name, L"Wide strip") << "the leading backslash is dropped";
  VideoPresetRow row{};
  ASSERT_TRUE(VideoTemplates_GetRow(root, 0, &row));
  EXPECT_EQ(row.width, 1000u);
  EXPECT_EQ(row.height, 500u);
  EXPECT_DOUBLE_EQ(row.frameRate, 25.0);

  // Reopened: the template is listed and sets the format.
  RunWithSheet(CMD_FILE_PROPERTIES, [](HWND sheet) {
    HWND video = ShowPage(sheet, kSheetPageVideo);
    ChooseEntry(video, IDC_VIDEO_TEMPLATE, L"Wide strip");
    Click(GetDlgItem(sheet, IDOK));
  });
  const Snapshot after = Take(App_CurrentProject);
  EXPECT_EQ(after.video.width, 1000);
  EXPECT_EQ(after.video.height, 500);
  EXPECT_DOUBLE_EQ(after.video.format.frameRate, 25.0);

  // Built-in presets cannot be deleted; the user's can.
  questions.clear();
  const std::wstring pal = PresetName(17462);
  RunWithSheet(CMD_FILE_PROPERTIES, [&](HWND sheet) {
    HWND video = ShowPage(sheet, kSheetPageVideo);
    ChooseEntry(video, IDC_VIDEO_TEMPLATE, pal);
    Click(GetDlgItem(video, IDC_VIDEO_DELETE_TEMPLATE));
    ChooseEntry(video, IDC_VIDEO_TEMPLATE, L"Wide strip");
    Click(GetDlgItem(video, IDC_VIDEO_DELETE_TEMPLATE));
    Click(GetDlgItem(sheet, IDCANCEL));
  });
  EXPECT_EQ(questions, std::vector<UINT>{IDS_TEMPLATE_DELETE_BUILT_IN});
  EXPECT_EQ(VideoTemplates_Count(root), 0);
  QzMetric_Close(root);
}

// Settings no template has are named as they are typed: "Custom (...)", or
// "Custom1 (...)" when a user template already carries that name.
TEST_F(ProjectPropertiesTest, TypedSettingsWithoutATemplateGetACustomNameNoTemplateCarries) {
  HQZMETRIC root = nullptr;
  ASSERT_EQ(QzMetric_Open(L"Tavro Properties Test", kProductVersion, nullptr, &root), S_OK);
  int count = 0;
  VideoPresetRow other = ProjectVideo_GetPresetTable(&count)[0];
  other.width = 1000;
  other.height = 500;
  other.frameRate = 50.0;
  std::wstring live, withRotation;
  for (bool taken : {false, true}) {
    if (taken) ASSERT_EQ(VideoTemplates_Save(root, L"Custom (1000x500, 25.000 fps)", other, nullptr), S_OK);
    RunWithSheet(CMD_FILE_PROPERTIES, [&](HWND sheet) {
      HWND video = ShowPage(sheet, kSheetPageVideo);
      Type(GetDlgItem(video, IDC_VIDEO_HEIGHT), L"500");
      Type(GetDlgItem(video, IDC_VIDEO_WIDTH), L"1000");
      // Still typing: the rate's field has not been left.
      Type(ComboEdit(video, IDC_VIDEO_FRAME_RATE), L"25");
      live = ControlText(video, IDC_VIDEO_TEMPLATE);
      Click(GetDlgItem(sheet, IDCANCEL));
    });
    EXPECT_EQ(live, taken ? L"Custom1 (1000x500, 25.000 fps)" : L"Custom (1000x500, 25.000 fps)") << taken;
  }
  // The width typed back to the project's own brings its name back.
  std::wstring opened, typedBack;
  RunWithSheet(CMD_FILE_PROPERTIES, [&](HWND sheet) {
    HWND video = ShowPage(sheet, kSheetPageVideo);
    opened = ControlText(video, IDC_VIDEO_TEMPLATE);
    const std::wstring width = ControlText(video, IDC_VIDEO_WIDTH);
    Type(GetDlgItem(video, IDC_VIDEO_WIDTH), L"1000");
    Type(GetDlgItem(video, IDC_VIDEO_WIDTH), width);
    typedBack = ControlText(video, IDC_VIDEO_TEMPLATE);
    Click(GetDlgItem(sheet, IDCANCEL));
  });
  EXPECT_FALSE(opened.empty());
  EXPECT_EQ(typedBack, opened);
  QzMetric_Close(root);
}

// F1 on each page, and the caption's help button the sheet hands to the
// page shown, ask for that page's help topic; the Internal page has none.
TEST_F(ProjectPropertiesTest, EachPageAsksForItsHelpTopic) {
  struct Case {
    int page;
    int topic;
  } const cases[] = {{kSheetPageVideo, 99066}, {kSheetPageAudio, 99064}, {kSheetPageRuler, 99068},
                     {kSheetPageSummary, 99069}, {kSheetPageAudioCd, 99070}};
  std::vector<int> f1, caption;
  RunWithSheet(CMD_FILE_PROPERTIES, [&](HWND sheet) {
    for (const Case& c : cases) {
      HWND page = ShowPage(sheet, c.page);
      HELPINFO info{};
      info.cbSize = sizeof(info);
      info.iContextType = HELPINFO_WINDOW;
      info.hItemHandle = GetWindow(page, GW_CHILD);
      SendMessageW(page, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
      f1.push_back(QzHelp_LastRequest().topic);
      SendMessageW(sheet, WM_SYSCOMMAND, SC_CONTEXTHELP, 0);
      caption.push_back(QzHelp_LastRequest().topic);
    }
    Click(GetDlgItem(sheet, IDCANCEL));
  });
  std::vector<int> topics;
  for (const Case& c : cases) topics.push_back(c.topic);
  EXPECT_EQ(f1, topics);
  EXPECT_EQ(caption, topics);
  EXPECT_EQ(QzHelp_LastRequest().context, kHelpContextTopic);
}

// File.New shows the sheet on the defaults for new projects; OK makes the
// project it describes, Cancel keeps the current one, and the start-all-new
// box makes the choice the defaults.
TEST_F(ProjectPropertiesTest, FileNewStartsFromTheDefaultsThroughTheSheet) {
  QZPROJECT* before = App_CurrentProject;
  g_appPrefs.video.width = 640;
  g_appPrefs.video.height = 360;
  g_appPrefs.video.frameRate = 25.0;
  g_appPrefs.defaultTime.tempo = 120.0;
  lstrcpynW(g_appPrefs.summaryArtist, L"Default Artist", 260);
  std::wstring shownWidth, shownArtist;
  RunWithSheet(CMD_FILE_NEW, [&](HWND sheet) {
    HWND video = ShowPage(sheet, kSheetPageVideo);
    wchar_t text[64];
    GetDlgItemTextW(video, IDC_VIDEO_WIDTH, text, 64);
    shownWidth = text;
    HWND summary = ShowPage(sheet, kSheetPageSummary);
    GetDlgItemTextW(summary, IDC_SUMMARY_ARTIST, text, 64);
    shownArtist = text;
    Click(GetDlgItem(sheet, IDCANCEL));
  });
  EXPECT_EQ(shownWidth, L"640");
  EXPECT_EQ(shownArtist, L"Default Artist");
  EXPECT_EQ(App_CurrentProject, before) << "cancelled: the project stays";

  const std::wstring pal = PresetName(17462);
  RunWithSheet(CMD_FILE_NEW, [&](HWND sheet) {
    HWND video = ShowPage(sheet, kSheetPageVideo);
    ChooseEntry(video, IDC_VIDEO_TEMPLATE, pal);
    HWND ruler = ShowPage(sheet, kSheetPageRuler);
    Type(GetDlgItem(ruler, IDC_RULER_TEMPO), L"90");
    Click(GetDlgItem(ruler, IDC_PROPS_START_ALL_NEW));
    Click(GetDlgItem(sheet, IDOK));
  });
  ASSERT_NE(App_CurrentProject, before);
  const Snapshot made = Take(App_CurrentProject);
  EXPECT_EQ(made.video.width, 720);
  EXPECT_EQ(made.video.height, 576);
  EXPECT_DOUBLE_EQ(made.video.format.frameRate, 25.0);
  EXPECT_DOUBLE_EQ(made.time.tempo, 90.0);
  EXPECT_TRUE(Project_IsUntitled(App_CurrentProject));
  EXPECT_EQ(App_CurrentProject->tracks ? App_CurrentProject->tracks->count : 0, 0);
  // Ticked: the next new project starts from the same settings.
  EXPECT_EQ(g_appPrefs.video.width, 720);
  EXPECT_DOUBLE_EQ(g_appPrefs.defaultTime.tempo, 90.0);
}

// The Video page's stereoscopic, pixel format, motion and deinterlace
// controls and the Audio page's master mode, buses and LFE filter reach the
// project on OK; each stereoscopic mode keeps its own settings; one Undo
// takes everything back.
TEST_F(ProjectPropertiesTest, TheVideoAndAudioPagesSetTheirFormatControls) {
  QZPROJECT* project = App_CurrentProject;
  const Snapshot before = Take(project);
  QZAUDIOPROPS audioBefore{};
  Project_GetAudioProperties(project, &audioBefore);
  const int32_t filter[3] = {0, 120, 1};  // off, at 120 Hz
  std::memcpy(project->outputFilterSettings, filter, sizeof(filter));
  const int32_t filterBefore[3] = {project->outputFilterSettings[0], project->outputFilterSettings[1],
                                   project->outputFilterSettings[2]};
  bool swapCameBack = false, gammaEnabled = false;
  std::wstring gammaShown;
  RunWithSheet(CMD_FILE_PROPERTIES, [&](HWND sheet) {
    HWND video = ShowPage(sheet, kSheetPageVideo);
    ChooseEntry(video, IDC_STEREO_MODE, L"Side by side (half)");
    Click(GetDlgItem(video, IDC_STEREO_SWAP));
    HWND slider = GetDlgItem(video, IDC_STEREO_CROSSTALK);
    SetFocus(slider);
    for (int i = 0; i < 5; ++i) {
      SendMessageW(slider, WM_KEYDOWN, VK_RIGHT, 1);
      SendMessageW(slider, WM_KEYUP, VK_RIGHT, 0xC0000001);
    }
    ChooseEntry(video, IDC_STEREO_MODE, L"Top/bottom (half)");
    ChooseEntry(video, IDC_STEREO_MODE, L"Side by side (half)");
    swapCameBack = IsDlgButtonChecked(video, IDC_STEREO_SWAP) == BST_CHECKED;
    // Video levels have no gamma; full range then starts from 1.0.
    ChooseEntry(video, IDC_VIDEO_PIXEL_FORMAT, L"32-bit floating point (video levels)");
    ChooseEntry(video, IDC_VIDEO_PIXEL_FORMAT, L"32-bit floating point (full range)");
    gammaEnabled = IsWindowEnabled(GetDlgItem(video, IDC_VIDEO_GAMMA)) != FALSE;
    wchar_t text[64] = {};
    GetDlgItemTextW(video, IDC_VIDEO_GAMMA, text, 64);
    gammaShown = text;
    ChooseEntry(video, IDC_VIDEO_MOTION_BLUR, L"Box");
    ChooseEntry(video, IDC_VIDEO_DEINTERLACE, L"Blend fields");
    Click(GetDlgItem(video, IDC_VIDEO_ADAPT_SOURCE));
    HWND audio = ShowPage(sheet, kSheetPageAudio);
    ChooseEntry(audio, IDC_AUDIO_MASTER_MODE, L"5.1 Surround");
    Type(GetDlgItem(audio, IDC_AUDIO_BUS_COUNT), L"3");
    Click(GetDlgItem(audio, IDC_AUDIO_LFE_LOW_PASS));
    Type(ComboEdit(audio, IDC_AUDIO_LFE_CUTOFF), L"90");
    Click(GetDlgItem(sheet, IDOK));
  });
  EXPECT_TRUE(swapCameBack) << "side by side keeps its own swap";
  EXPECT_TRUE(gammaEnabled);
  EXPECT_EQ(gammaShown.rfind(L"1.000", 0), 0u) << "full range without a gamma takes 1.0";
  const Snapshot after = Take(project);
  EXPECT_EQ(after.video.stereoMode, 1);
  EXPECT_EQ(after.video.stereo[1].swapLeftRight, 1);
  EXPECT_NEAR(after.video.stereo[1].crosstalkCancellation, 0.005, 1e-6);
  EXPECT_EQ(after.video.stereo[3].swapLeftRight, 0) << "top/bottom was only looked at";
  EXPECT_EQ(after.video.pixelFormat, 32);
  EXPECT_DOUBLE_EQ(after.video.format.reserved3, 1.0);
  EXPECT_EQ(after.video.motionBlurType, 2);
  EXPECT_EQ(after.video.deinterlaceMethod, 1);
  EXPECT_EQ(after.video.adaptSourceMedia, before.video.adaptSourceMedia ? 0 : 1);
  QZAUDIOPROPS audioAfter{};
  Project_GetAudioProperties(project, &audioAfter);
  EXPECT_EQ(audioAfter.masterBusMode, 2);
  EXPECT_EQ(audioAfter.busCount, 3);
  EXPECT_EQ(project->outputFilterSettings[0], 1);
  EXPECT_EQ(project->outputFilterSettings[1], 90) << "a cutoff of its own";

  EXPECT_EQ(Send(CMD_EDIT_UNDO).result, S_OK);
  EXPECT_TRUE(Take(project) == before);
  const Snapshot undone = Take(project);
  EXPECT_EQ(std::memcmp(&undone.video, &before.video, sizeof(before.video)), 0);
  QZAUDIOPROPS audioUndone{};
  Project_GetAudioProperties(project, &audioUndone);
  EXPECT_EQ(audioUndone.masterBusMode, audioBefore.masterBusMode);
  EXPECT_EQ(audioUndone.busCount, audioBefore.busCount);
  EXPECT_EQ(project->outputFilterSettings[0], filterBefore[0]);
  EXPECT_EQ(project->outputFilterSettings[1], filterBefore[1]);
  EXPECT_EQ(project->outputFilterSettings[2], filterBefore[2]);
}

// The sample rates the Audio page lists, in order.
std::vector<std::wstring> ListedRates(HWND page) {
  HWND box = GetDlgItem(page, IDC_AUDIO_SAMPLE_RATE);
  std::vector<std::wstring> rates;
  const LRESULT count = SendMessageW(box, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    wchar_t text[32] = {};
    if (SendMessageW(box, CB_GETLBTEXTLEN, i, 0) < 32) SendMessageW(box, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
    rates.push_back(text);
  }
  return rates;
}

// The Audio page with a host mixer whose first output port's device plays at
// most 96 kHz: a typed rate is brought into range when the field is left and
// listed at its place; OK writes a rate the outputs play, and one they do not
// play (under the mixer's 8 kHz, or above the device's limit) is refused with
// the error box, the ports are let go in the background (the preference) and
// the project keeps its rate. Only the Audio page is edited: it applies after
// the Video page, which has nothing to write.
TEST_F(ProjectPropertiesTest, ATypedSampleRateIsListedAndCheckedAgainstTheOutputs) {
  QzMixerEngine* engine = nullptr;
  ASSERT_EQ(S_OK, QzMixerEngine::Create(&engine, 2, 0));
  ASSERT_EQ(S_OK, HostMixer_Create(engine, FALSE));
  ModelServices_SetHostMixer(HostMixer_ModelService());
  QzMixer* mixer = HostMixerEngine_GetMixer();
  ASSERT_NE(mixer, nullptr);
  for (int32_t i = 0; i < mixer->GetObjectCount(); ++i) {
    if (mixer->GetObject(i)->GetKind() != kMixerOutputPort) continue;
    mixer->GetObject(i)->SetPortFormats(QzMixerPortFormats{96000, 24, 2});
    break;
  }
  struct Case {
    const wchar_t* typed;
    const wchar_t* shown;
    std::vector<std::wstring> extra;  // the entries listed beside the standard ones, with the one before each
    bool taken;
  };
  const Case cases[] = {
      {L"100000", L"100000", {L"96000", L"100000"}, false},
      {L"24000", L"24000", {L"22050", L"24000"}, true},
      {L"500", L"2000", {L"", L"2000"}, false},
      {L"250000", L"192000", {}, false},
  };
  const int32_t saved = g_enginePrefs.closePortsOnFocusLoss;
  QZPROJECT* project = App_CurrentProject;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.typed)));
    g_enginePrefs.closePortsOnFocusLoss = 0;
    boxes.clear();
    QZAUDIOPROPS before{};
    Project_GetAudioProperties(project, &before);
    std::wstring shown;
    std::vector<std::wstring> listed;
    RunWithSheet(CMD_FILE_PROPERTIES, [&](HWND sheet) {
      HWND audio = ShowPage(sheet, kSheetPageAudio);
      Type(ComboEdit(audio, IDC_AUDIO_SAMPLE_RATE), c.typed);
      SetFocus(GetDlgItem(audio, IDC_AUDIO_BIT_DEPTH));  // the field is left
      wchar_t text[32] = {};
      GetDlgItemTextW(audio, IDC_AUDIO_SAMPLE_RATE, text, 32);
      shown = text;
      listed = ListedRates(audio);
      Click(GetDlgItem(sheet, IDOK));
    });
    EXPECT_EQ(shown, c.shown);
    const std::wstring projectRate = std::to_wstring(before.sampleRate);
    std::vector<std::wstring> extra;
    const std::vector<std::wstring> standard = {L"8000",  L"11025", L"22050",  L"32000",  L"44100",
                                                L"48000", L"88200", L"96000", L"176400", L"192000"};
    for (size_t i = 0; i < listed.size(); ++i) {
      if (std::find(standard.begin(), standard.end(), listed[i]) != standard.end() || listed[i] == projectRate) continue;
      extra.push_back(i ? listed[i - 1] : L"");
      extra.push_back(listed[i]);
    }
    EXPECT_EQ(extra, c.extra);
    QZAUDIOPROPS after{};
    Project_GetAudioProperties(project, &after);
    if (c.taken) {
      EXPECT_EQ(after.sampleRate, _wtoi(c.shown));
      EXPECT_TRUE(boxes.empty());
      EXPECT_EQ(g_enginePrefs.closePortsOnFocusLoss, 0);
    } else {
      EXPECT_EQ(after.sampleRate, before.sampleRate) << "the project keeps its rate";
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_NE(boxes[0].find(std::wstring(c.shown) + L" Hz"), std::wstring::npos)
          << std::string(boxes[0].begin(), boxes[0].end());
      EXPECT_EQ(g_enginePrefs.closePortsOnFocusLoss, 1);
    }
  }
  g_enginePrefs.closePortsOnFocusLoss = saved;
  ModelServices_SetHostMixer(nullptr);
  HostMixer_Shutdown();
  engine->Release();
}

// The entries of a combo box's list, in order.
std::vector<std::wstring> ListedEntries(HWND page, int combo) {
  HWND box = GetDlgItem(page, combo);
  std::vector<std::wstring> entries;
  const LRESULT count = SendMessageW(box, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    wchar_t text[64] = {};
    if (SendMessageW(box, CB_GETLBTEXTLEN, i, 0) < 64) SendMessageW(box, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
    entries.push_back(text);
  }
  return entries;
}

// The Audio page's LFE filter: a cutoff typed out of range is brought into
// range when the field is left and listed as a custom entry at its place,
// what lies in the list is chosen there; the filter's controls are enabled
// only in 5.1 with the filter on, and going back to stereo disables them.
// OK with nothing changed writes nothing: no undo step, not changed.
TEST_F(ProjectPropertiesTest, TheLfeFilterKeepsItsCutoffInRangeAndAnUnchangedSheetWritesNothing) {
  QZPROJECT* project = App_CurrentProject;
  App_MarkProjectClean(project);
  const int32_t steps = Undo_GetStepCount(project, CMD_EDIT_UNDO);
  RunWithSheet(CMD_FILE_PROPERTIES, [&](HWND sheet) {
    ShowPage(sheet, kSheetPageAudio);
    Click(GetDlgItem(sheet, IDOK));
  });
  EXPECT_EQ(steps, Undo_GetStepCount(project, CMD_EDIT_UNDO)) << "nothing recorded";
  EXPECT_FALSE(Project_IsDirty(project));

  struct Case {
    const wchar_t* typed;
    std::wstring shown;
    std::vector<std::wstring> listed;
  };
  const std::wstring dvd = L"80 (Dolby consumer/DVD)", dts = L"116 (DTS)", film = L"120 (Dolby pro/film)";
  const Case cases[] = {
      {L"300", L"240 (custom)", {dvd, dts, film, L"180", L"240 (custom)"}},
      {L"5", L"20 (custom)", {L"20 (custom)", dvd, dts, film, L"180"}},
      {L"100", L"100 (custom)", {dvd, L"100 (custom)", dts, film, L"180"}},
      {L"116", dts, {dvd, dts, film, L"180"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.typed)));
    std::wstring shown;
    std::vector<std::wstring> listed;
    std::vector<bool> surroundOn, stereoOn;
    const int lfe[] = {IDC_AUDIO_LFE_LOW_PASS, IDC_AUDIO_LFE_CUTOFF, IDC_AUDIO_LFE_QUALITY};
    RunWithSheet(CMD_FILE_PROPERTIES, [&](HWND sheet) {
      HWND audio = ShowPage(sheet, kSheetPageAudio);
      ChooseEntry(audio, IDC_AUDIO_MASTER_MODE, L"5.1 Surround");
      if (IsDlgButtonChecked(audio, IDC_AUDIO_LFE_LOW_PASS) != BST_CHECKED) Click(GetDlgItem(audio, IDC_AUDIO_LFE_LOW_PASS));
      Type(ComboEdit(audio, IDC_AUDIO_LFE_CUTOFF), c.typed);
      SetFocus(GetDlgItem(audio, IDC_AUDIO_LFE_QUALITY));  // the field is left
      shown = ControlText(audio, IDC_AUDIO_LFE_CUTOFF);
      listed = ListedEntries(audio, IDC_AUDIO_LFE_CUTOFF);
      for (int id : lfe) surroundOn.push_back(IsWindowEnabled(GetDlgItem(audio, id)) != FALSE);
      ChooseEntry(audio, IDC_AUDIO_MASTER_MODE, L"Stereo");
      for (int id : lfe) stereoOn.push_back(IsWindowEnabled(GetDlgItem(audio, id)) != FALSE);
      Click(GetDlgItem(sheet, IDCANCEL));
    });
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(listed, c.listed);
    EXPECT_EQ(surroundOn, (std::vector<bool>{true, true, true})) << "5.1 with the filter on";
    EXPECT_EQ(stereoOn, (std::vector<bool>{false, false, false})) << "stereo has no LFE";
  }
}

// The bus count alone changed on the Audio page (applied after the Video
// page, which has nothing to write) is one undo step. When the audio engine
// cannot take the new properties (here: no host mixer), the user is told,
// and the project's new count is still undone.
TEST_F(ProjectPropertiesTest, ABusCountChangedAloneIsOneUndoStep) {
  for (const bool hostMixer : {true, false}) {
    SCOPED_TRACE(hostMixer ? "with the host mixer" : "without a host mixer");
    QzMixerEngine* engine = nullptr;
    if (hostMixer) {
      ASSERT_EQ(S_OK, QzMixerEngine::Create(&engine, 2, 0));
      ASSERT_EQ(S_OK, HostMixer_Create(engine, FALSE));
      ModelServices_SetHostMixer(HostMixer_ModelService());
    }
    QZPROJECT* project = App_CurrentProject;
    QZAUDIOPROPS before{};
    Project_GetAudioProperties(project, &before);
    boxes.clear();
    RunWithSheet(CMD_FILE_PROPERTIES, [&](HWND sheet) {
      HWND audio = ShowPage(sheet, kSheetPageAudio);
      Type(GetDlgItem(audio, IDC_AUDIO_BUS_COUNT), std::to_wstring(before.busCount + 2));
      Click(GetDlgItem(sheet, IDOK));
    });
    QZAUDIOPROPS changed{};
    Project_GetAudioProperties(project, &changed);
    EXPECT_EQ(changed.busCount, before.busCount + 2);
    EXPECT_EQ(boxes.size(), hostMixer ? 0u : 1u);
    EXPECT_EQ(Send(CMD_EDIT_UNDO).result, S_OK);
    QZAUDIOPROPS undone{};
    Project_GetAudioProperties(project, &undone);
    EXPECT_EQ(undone.busCount, before.busCount);
    if (hostMixer) {
      ModelServices_SetHostMixer(nullptr);
      HostMixer_Shutdown();
      engine->Release();
    }
  }
}

// The Audio page takes no more buses than the preference "maximum bus
// count" allows (the spinner's range too); a project that has more keeps
// them, through an OK that changed nothing as through a count typed above.
TEST_F(ProjectPropertiesTest, TheBusCountIsHeldToTheMostBusesAndAProjectKeepsTheMoreItHas) {
  QzMixerEngine* engine = nullptr;
  ASSERT_EQ(S_OK, QzMixerEngine::Create(&engine, 2, 0));
  ASSERT_EQ(S_OK, HostMixer_Create(engine, FALSE));
  ModelServices_SetHostMixer(HostMixer_ModelService());
  const int32_t savedMost = g_appPrefs.maxBusCount;
  struct Case {
    const char* name;
    int32_t most;
    const wchar_t* typed;  // null: OK with the count as it is
    int32_t buses, spinnerTop;
  };
  // One project through the table: each case starts from the count the one before left.
  const Case cases[] = {
      {"typed above the most", 4, L"9", 4, 4},
      {"typed within the most", 26, L"6", 6, 26},
      {"more than the most kept through an unchanged OK", 4, nullptr, 6, 6},
      {"typed above the most: the project's own count", 4, L"9", 6, 6},
      {"typed below the most", 4, L"2", 2, 6},
  };
  QZPROJECT* project = App_CurrentProject;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_appPrefs.maxBusCount = c.most;
    int spinnerLow = -1, spinnerTop = -1;
    RunWithSheet(CMD_FILE_PROPERTIES, [&](HWND sheet) {
      HWND audio = ShowPage(sheet, kSheetPageAudio);
      SendDlgItemMessageW(audio, IDC_AUDIO_BUS_SPIN, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&spinnerLow),
                          reinterpret_cast<LPARAM>(&spinnerTop));
      if (c.typed) {
        Type(GetDlgItem(audio, IDC_AUDIO_BUS_COUNT), c.typed);
        SetFocus(GetDlgItem(audio, IDC_AUDIO_QUALITY));  // the field is left
      }
      Click(GetDlgItem(sheet, IDOK));
    });
    QZAUDIOPROPS now{};
    ASSERT_EQ(S_OK, Project_GetAudioProperties(project, &now));
    EXPECT_EQ(now.busCount, c.buses);
    EXPECT_EQ(spinnerLow, 0);
    EXPECT_EQ(spinnerTop, c.spinnerTop);
  }
  g_appPrefs.maxBusCount = savedMost;
  ModelServices_SetHostMixer(nullptr);
  HostMixer_Shutdown();
  engine->Release();
}

// File.New as a user fills the sheet: values out of range are brought into
// range, text that does not read keeps the value shown, and what is typed
// within range is the new project's.
TEST_F(ProjectPropertiesTest, FileNewChecksWhatIsTyped) {
  struct Case {
    const wchar_t *width, *height, *rate, *tempo;
    int32_t wantWidth, wantHeight;
    double wantRate, wantTempo;
  };
  const Case cases[] = {
      {L"1280", L"720", L"50", L"100.5", 1280, 720, 50.0, 100.5},
      {L"4", L"100000", L"0", L"1000", 8, 4096, 0.05, 240.0},
      {L"640", L"360", L"25,0", L"fast", 640, 360, 25.0, 120.0},
      {L"x", L"480", L"29.97", L"60", 720, 480, 30000.0 / 1001.0, 60.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.width) + L" " + c.height + L" " + c.rate + L" " + c.tempo));
    g_appPrefs.video.width = 720;
    g_appPrefs.video.height = 576;
    g_appPrefs.defaultTime.tempo = 120.0;
    QZPROJECT* before = App_CurrentProject;
    RunWithSheet(CMD_FILE_NEW, [&](HWND sheet) {
      HWND video = ShowPage(sheet, kSheetPageVideo);
      Type(GetDlgItem(video, IDC_VIDEO_WIDTH), c.width);
      Type(GetDlgItem(video, IDC_VIDEO_HEIGHT), c.height);
      Type(ComboEdit(video, IDC_VIDEO_FRAME_RATE), c.rate);
      HWND ruler = ShowPage(sheet, kSheetPageRuler);
      Type(GetDlgItem(ruler, IDC_RULER_TEMPO), c.tempo);
      Click(GetDlgItem(sheet, IDOK));
    });
    ASSERT_NE(App_CurrentProject, before);
    const Snapshot made = Take(App_CurrentProject);
    EXPECT_EQ(made.video.width, c.wantWidth);
    EXPECT_EQ(made.video.height, c.wantHeight);
    EXPECT_NEAR(made.video.format.frameRate, c.wantRate, 1e-9);
    EXPECT_DOUBLE_EQ(made.time.tempo, c.wantTempo);
  }
}

// The filter keeps the rows whose label holds its text, with one separator
// between groups and none first.
TEST(ProjectPropertiesInternalRows, TheFilterKeepsMatchingRowsWithSeparatorsBetweenGroups) {
  struct Case {
    const wchar_t* filter;
    int rows;        // rows shown, separators left out
    int separators;  // separators between them
  };
  const Case cases[] = {{L"", 34, 5}, {L"RENDER", 8, 2}, {L"legacy", 2, 0}, {L"zzz", 0, 0}, {L"(szFilePath)", 1, 0}};
  for (const Case& c : cases) {
    int shown[64] = {};
    const int count = InternalPage_FilterRows(c.filter, shown, 64);
    int rows = 0, separators = 0;
    for (int i = 0; i < count; ++i) {
      const bool separator = !InternalPage_RowLabel(shown[i])[0];
      if (separator) {
        ++separators;
        EXPECT_GT(i, 0) << "no separator first";
        EXPECT_LT(i, count - 1) << "no separator last";
        EXPECT_TRUE(InternalPage_RowLabel(shown[i - 1])[0]) << "never two separators in a row";
      } else {
        ++rows;
      }
    }
    EXPECT_EQ(rows, c.rows) << std::wstring(c.filter).size();
    EXPECT_EQ(separators, c.separators) << std::wstring(c.filter).size();
  }
}

// With Shift held as the sheet opens it has the Internal page: a folder name
// typed there is the project's after OK, and Undo takes it back; the legacy
// folder rows take typing but leave the project as it was. Without Shift
// the page is not there.
TEST_F(ProjectPropertiesTest, TheInternalPageWithShiftEditsTheProjectFolders) {
  QZPROJECT* project = App_CurrentProject;
  const int slot = FolderClass_ProjectSlot(7);  // the render subfolder's name
  ASSERT_GE(slot, 0);
  const std::wstring before = project->folderSlots[slot];
  int pagesWithoutShift = 0;
  RunWithSheet(CMD_FILE_PROPERTIES, [&](HWND sheet) {
    pagesWithoutShift = TabCtrl_GetItemCount(PropSheet_GetTabControl(sheet));
    Click(GetDlgItem(sheet, IDCANCEL));
  });
  EXPECT_EQ(pagesWithoutShift, kSheetPageInternal);

  BYTE keys[256] = {};
  ASSERT_TRUE(GetKeyboardState(keys));
  BYTE held[256];
  std::memcpy(held, keys, sizeof(held));
  held[VK_SHIFT] = held[VK_LSHIFT] = 0x80;
  SetKeyboardState(held);
  int shownRows = -1, pages = 0;
  std::wstring shownValue, legacyShown;
  bool legacyEditable = false;
  const std::wstring legacyBefore = project->loadedFolderKind5;
  RunWithSheet(CMD_FILE_PROPERTIES, [&](HWND sheet) {
    SetKeyboardState(keys);  // Shift counts as the sheet opens
    pages = TabCtrl_GetItemCount(PropSheet_GetTabControl(sheet));
    HWND internal = ShowPage(sheet, kSheetPageInternal);
    Type(GetDlgItem(internal, IDC_INTERNAL_FILTER), L"(szrenderfoldername");
    shownRows = ListView_GetItemCount(GetDlgItem(internal, IDC_INTERNAL_GRID));
    wchar_t text[260] = {};
    GetDlgItemTextW(internal, IDC_INTERNAL_VALUE, text, 260);
    shownValue = text;
    Type(GetDlgItem(internal, IDC_INTERNAL_VALUE), L"Finals");
    // The folder an older project file named for recorded files is edited
    // on the page too, but what is typed there reaches nothing.
    Type(GetDlgItem(internal, IDC_INTERNAL_FILTER), L"record path legacy");
    HWND value = GetDlgItem(internal, IDC_INTERNAL_VALUE);
    legacyEditable = (GetWindowLongW(value, GWL_STYLE) & ES_READONLY) == 0;
    Type(value, L"D:\\Old Recordings");
    wchar_t cell[260] = {};
    ListView_GetItemText(GetDlgItem(internal, IDC_INTERNAL_GRID), 0, 1, cell, 260);
    legacyShown = cell;
    Click(GetDlgItem(sheet, IDOK));
  });
  SetKeyboardState(keys);
  EXPECT_EQ(pages, kSheetPageCount);
  EXPECT_EQ(shownRows, 1);
  wchar_t defaultName[260] = {};
  ProjectFolders_GetName(nullptr, 7, defaultName);
  EXPECT_EQ(shownValue, before.empty() ? std::wstring(defaultName) : before) << "the row shows the name in use";
  EXPECT_STREQ(project->folderSlots[slot], L"Finals");
  EXPECT_TRUE(legacyEditable);
  EXPECT_EQ(legacyShown, L"D:\\Old Recordings") << "the row shows what is typed";
  EXPECT_EQ(std::wstring(project->loadedFolderKind5), legacyBefore) << "the legacy folder is not the project's to change";

  EXPECT_EQ(Send(CMD_EDIT_UNDO).result, S_OK);
  EXPECT_EQ(std::wstring(project->folderSlots[slot]), before);
}

// A tempo applied on the Ruler page while the timeline plays: the clicks are
// made for it and playback goes on from where it stood (it used to stop).
class RulerWhilePlayingTest : public framefixture::FrameTransportFixture {
 protected:
  void SetUp() override {
    FrameTransportFixture::SetUp();
    ProjectProperties_SetTemplateStore(L"Tavro Properties Test");
    previousSheetAnswers = ProjectProperties_InstallAnswers(nullptr);
  }
  void TearDown() override {
    ProjectProperties_SetTemplateStore(nullptr);
    ProjectProperties_InstallAnswers(previousSheetAnswers);
    FrameTransportFixture::TearDown();
  }
  IProjectPropertiesAnswers* previousSheetAnswers = nullptr;
};

TEST_F(RulerWhilePlayingTest, ATempoAppliedWhilePlayingPlaysOnFromWhereItStood) {
  ASSERT_NE(ToneTrack(8 * int64_t(kRate)), nullptr);
  ASSERT_NE(AudioEngine_Current(), nullptr);
  const Metronome* clicks = AudioEngine_Current()->GetMetronome();
  ASSERT_NE(clicks, nullptr);
  Metronome_Rebuild();  // the clicks of the project's tempo, as at the engine's start
  const double tempoBefore = project->time.tempo;
  const int32_t beatBefore = clicks->beatLength;
  ASSERT_NE(tempoBefore, 90.0);
  ASSERT_EQ(S_OK, TransportClient_Play(project, 0, -1, -1, -1, QZTF_TIME, FALSE, 1.0, nullptr));
  ASSERT_TRUE(Pump(&Playing));
  ASSERT_TRUE(PumpBlocks(10));
  RunCommandWithSheet([&] { return Send(CMD_FILE_PROPERTIES); }, [&](HWND sheet) {
    HWND ruler = ShowPage(sheet, kSheetPageRuler);
    Type(GetDlgItem(ruler, IDC_RULER_TEMPO), L"90");
    Click(GetDlgItem(sheet, IDOK));
  });
  EXPECT_DOUBLE_EQ(project->time.tempo, 90.0);
  // The clicks were made again for the new tempo: a beat as much longer as the tempo is slower.
  EXPECT_NEAR(double(clicks->beatLength) * 90.0, double(beatBefore) * tempoBefore, tempoBefore)
      << beatBefore << " samples a beat before, " << clicks->beatLength << " after";
  const int64_t stoppedAt = TransportResumeState_Get()->start;
  EXPECT_GT(stoppedAt, 0) << "the rebuild stopped playback past its start";
  ASSERT_TRUE(Pump([] { return !TransportResumeState_IsSuspended() && Playing(); }))
      << "playback goes on after the new tempo";
  EXPECT_GE(TransportClient_GetCursor(), stoppedAt) << "from where it stood, not from the start";
}


// A rate the outputs cannot play, applied on the Audio page while the
// timeline plays: the user is told, what plays stops and stays stopped, the
// ports are let go in the background and the project keeps its rate.
class AudioPageWhilePlayingTest : public RulerWhilePlayingTest {};

TEST_F(AudioPageWhilePlayingTest, ARefusedRateStopsThePlayAndKeepsTheProjectsRate) {
  QzMixer* mixer = HostMixerEngine_GetMixer();
  ASSERT_NE(mixer, nullptr);
  int ports = 0;
  for (int32_t i = 0; i < mixer->GetObjectCount(); ++i) {
    if (mixer->GetObject(i)->GetKind() != kMixerOutputPort) continue;
    mixer->GetObject(i)->SetPortFormats(QzMixerPortFormats{96000, 24, 2});
    ++ports;
  }
  ASSERT_GT(ports, 0);
  const int32_t savedClosePorts = g_enginePrefs.closePortsOnFocusLoss;
  g_enginePrefs.closePortsOnFocusLoss = 0;
  ASSERT_NE(ToneTrack(8 * int64_t(kRate)), nullptr);
  ASSERT_EQ(S_OK, TransportClient_Play(project, 0, -1, -1, -1, QZTF_TIME, FALSE, 1.0, nullptr));
  ASSERT_TRUE(Pump(&Playing));
  ASSERT_TRUE(PumpBlocks(10));
  boxes.clear();
  RunCommandWithSheet([&] { return Send(CMD_FILE_PROPERTIES); }, [&](HWND sheet) {
    HWND audio = ShowPage(sheet, kSheetPageAudio);
    Type(ComboEdit(audio, IDC_AUDIO_SAMPLE_RATE), L"100000");
    SetFocus(GetDlgItem(audio, IDC_AUDIO_BIT_DEPTH));  // the field is left
    Click(GetDlgItem(sheet, IDOK));
  });
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find(L"100000 Hz"), std::wstring::npos) << std::string(boxes[0].begin(), boxes[0].end());
  EXPECT_EQ(g_enginePrefs.closePortsOnFocusLoss, 1);
  EXPECT_EQ(project->audioProps->sampleRate, int32_t(kRate));
  EXPECT_TRUE(Pump(&Stopped)) << "the refused format stopped the play";
  const DWORD until = GetTickCount() + 500;
  Pump([&] { return static_cast<int>(until - GetTickCount()) <= 0; });
  EXPECT_FALSE(Playing()) << "nothing starts it again";
  g_enginePrefs.closePortsOnFocusLoss = savedClosePorts;
}

}  // namespace
