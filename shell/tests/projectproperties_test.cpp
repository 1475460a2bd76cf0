// File > Properties and File > New as a user uses them: the Project
// Properties sheet comes up, values are typed into its pages with key
// messages, templates are chosen and buttons clicked with the mouse, and the
// project (or the new one) is checked afterwards; Cancel changes nothing
// and one Undo takes back everything OK applied.
#include <gtest/gtest.h>

#include <commctrl.h>
#include <prsht.h>

#include <cstring>
#include <functional>
#include <string>

#include "kernel/vocabulary/commandids.h"
#include "media/medialist.h"
#include "media/mediarecord.h"
#include "model/video/videocontext.h"
#include "render/videopresets.h"
#include "shell/files/newprojectdialog.h"
#include "shell/files/projectpropertiespage.h"
#include "shell/files/projectpropertiessheet.h"
#include "shell/tests/framefixture.h"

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
  // Runs the command with the script acting in the sheet once it is up.
  CommandOutcome RunWithSheet(UINT command, std::function<void(HWND)> script) {
    g_script = &script;
    g_sheetSeen = false;
    const UINT_PTR timer = SetTimer(nullptr, 0, 30, &ActInSheet);
    const CommandOutcome outcome = Send(command);
    KillTimer(nullptr, timer);
    g_script = nullptr;
    EXPECT_TRUE(g_sheetSeen) << "the sheet came up";
    EXPECT_EQ(ProjectProperties_OpenSheet(), nullptr) << "the sheet is gone";
    return outcome;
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

}  // namespace
