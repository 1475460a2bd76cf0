// The whole program end to end, as a new user meets it: each journey starts
// tavro.exe under Wine with a notify window of the test's own, waits for it
// to report "Init Complete" and "Idle", and then opens, drops, types, plays
// and saves as a user does. Every step is checked in a file the program wrote
// or in what the program shows, never by waiting a fixed time. Later work
// adds its journeys to the table at the end.
#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "mediapool/mediabinsmodelservice.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/services/mediabins.h"
#include "persistence/projectsave.h"
#include "preview/previewwindow/previewpicture.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/preview/previewpictureseen.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/opendialog.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/screenpixels.h"
#include "shell/tests/journeys/peers/soundfiles.h"
#include "shell/tests/journeys/skins/skinfiles.h"
#include "skins/tests/bitmapfile.h"
#include "timeline/view/layout/timerulertext.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()


// A started program that reported its initialisation and went idle.
void StartAndSettle(RunningProgram& program, const std::wstring& arguments) {
  ASSERT_TRUE(program.Start(arguments)) << "cannot start " << Narrow(ProgramPath()) << ": " << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
  ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
  ASSERT_TRUE(IsWindow(program.Frame()));
}

// The program's windows the journeys use.
constexpr wchar_t kTrackViewClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kFrameClass[] = L"Tavro.Class.Frame";
constexpr wchar_t kTimeDisplayTitle[] = L"Time Display";

std::wstring Copy(const std::wstring& file, const std::wstring& folder, const std::wstring& name) {
  const std::wstring to = folder + name;
  CopyFileW(file.c_str(), to.c_str(), FALSE);
  return to;
}

// Compressed audio gets a proxy file first; the notice the program gives about
// it is read and closed as a user does.
void AnswerProxyNotice(RunningProgram& program) {
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"audio proxy") != std::wstring::npos ? IDOK : 0; });
}

// Media that get audio proxies bring the proxy notice up a moment after the
// drop: the user answers it before typing on (keys typed meanwhile would go
// to the notice). Goes on after a while when no notice comes.
void AnswerTheNoticeAfterTheDrop(RunningProgram& program) {
  bool answered = false;
  program.AnswerBoxes([&](const std::wstring& text) {
    const bool notice = text.find(L"audio proxy") != std::wstring::npos;
    answered = answered || notice;
    return notice ? IDOK : 0;
  });
  program.WaitUntil([&] { return answered; }, 5000);
  AnswerProxyNotice(program);
}

// A saved project made by the program from the command line: the files
// opened into a new project and saved under the path.
void MakeProject(const std::wstring& files, const std::wstring& path) {
  RunningProgram program;
  AnswerProxyNotice(program);
  ASSERT_TRUE(program.Start(files + L" -SAVEAS:" + Quoted(path) + L" -EXIT")) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
  ASSERT_STEP(program.WaitForCode(NOTIFY_COMMAND_LINE_DONE), program);
  ASSERT_EQ(program.WaitForExit(), 0u);
  ASSERT_TRUE(FileExists(path));
}

// The texts the program has sent since the notice at `from`, for a failed wait's message.
std::string HeardSince(const RunningProgram& program, size_t from) {
  std::string heard;
  const std::vector<Notice>& notices = program.Notices();
  for (size_t i = from; i < notices.size(); ++i) {
    if (notices[i].text.empty()) continue;
    if (!heard.empty()) heard += " / ";
    heard += Narrow(notices[i].text);
  }
  return heard.empty() ? "nothing" : heard;
}

std::string Describe(const ProjectSeen& seen) {
  std::string text = "project read " + std::to_string(seen.opened) + ", " + std::to_string(seen.trackCount) +
                     " tracks, " + std::to_string(seen.markers.size()) + " markers, events:";
  for (const EventSeen& e : seen.events)
    text += " [" + std::to_string(e.trackType) + " at " + std::to_string(e.start) + " " + Narrow(e.mediaPath) + "]";
  return text;
}

// When the file was last written; zero when it does not exist.
ULONGLONG WriteTime(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (static_cast<ULONGLONG>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
}

// The project file as the program saved it after `before` (its write time
// then). A save writes a new file and moves it over the old one, so the file
// is read only once it has been replaced: a reader that held the old one open
// would make the program's save fail. The save holds the moved file until it
// has finished with it, so a read meanwhile meets a sharing violation.
::testing::AssertionResult SavedSince(RunningProgram& program, const std::wstring& path, ULONGLONG before,
                                      ProjectSeen* seen) {
  if (!program.WaitUntil([&] { return WriteTime(path) != before; }))
    return ::testing::AssertionFailure() << Narrow(path) << " was not saved: " << program.Failure();
  program.WaitUntil([&] {
    *seen = ReadProject(path);
    return seen->opened != HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION);
  });
  if (FAILED(seen->opened)) return ::testing::AssertionFailure() << Describe(*seen);
  return ::testing::AssertionSuccess();
}

int FrameCount() {
  int n = 0;
  for (HWND w = FindWindowW(kFrameClass, nullptr); w; w = FindWindowExW(nullptr, w, kFrameClass, nullptr)) ++n;
  return n;
}

// Seconds of a time display text such as "00:00:02;05" (time and frames) or
// "00:00:02.050" (time): hours, minutes and seconds; -1 for another text.
double ShownSeconds(const std::wstring& text) {
  int h = 0, m = 0, sec = 0;
  if (swscanf(text.c_str(), L"%d:%d:%d", &h, &m, &sec) != 3) return -1;
  return h * 3600.0 + m * 60.0 + sec;
}

// A media file on the command line goes onto the timeline of the new
// project; saved by the command line, the project file holds its events.
// Opened again it is the program's project, and a Save As handed to the
// running program writes the same events.
void OpenMediaByCommandLine(const std::wstring& media, const std::wstring& work) {
  const std::wstring file = Copy(media + L"clip.mp4", work, L"clip.mp4");
  const std::wstring saved = work + L"opened.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProject(Quoted(file), saved));
  const ProjectSeen project = ReadProject(saved);
  ASSERT_TRUE(SUCCEEDED(project.opened)) << Narrow(saved);
  EXPECT_EQ(project.CountEvents(QZTRACK_VIDEO, file), 1);
  EXPECT_EQ(project.CountEvents(QZTRACK_AUDIO, file), 1);
  EXPECT_EQ(project.timeFormat, kTimeFormatTimeAndFrames) << "a new project shows time and frames";
  for (const EventSeen& e : project.events) {
    EXPECT_EQ(e.start, 0);
    EXPECT_NEAR(static_cast<double>(e.length), 2.0 * kSecond, 0.1 * kSecond);
  }

  RunningProgram program;
  ASSERT_NO_FATAL_FAILURE(StartAndSettle(program, Quoted(saved)));
  // The title follows the opened project.
  EXPECT_TRUE(program.WaitUntil([&] { return WindowText(program.Frame()).rfind(L"opened.tav", 0) == 0; }))
      << Narrow(WindowText(program.Frame()));
  const std::wstring again = work + L"again.tav";
  EXPECT_EQ(program.HandOver(L"-SAVEAS:" + Quoted(again) + L" -EXIT"), 0u);
  EXPECT_EQ(program.WaitForExit(), 0u) << "the handed-over line ends the program";
  const ProjectSeen copy = ReadProject(again);
  ASSERT_TRUE(SUCCEEDED(copy.opened));
  EXPECT_EQ(copy.CountEvents(QZTRACK_VIDEO, file), 1);
  EXPECT_EQ(copy.CountEvents(QZTRACK_AUDIO, file), 1);
}

// File > Open (Ctrl+O) with a media file chosen in the Open dialog: the
// media go onto the timeline of the project, which a Save As handed to the
// program then writes.
void OpenMediaByTheOpenDialog(const std::wstring& media, const std::wstring& work) {
  const std::wstring tone = Copy(media + L"tone.wav", work, L"tone.wav");
  // An empty project of its own (started bare, the program reopens its last project).
  const std::wstring saved = work + L"chosen.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProject(L"", saved));
  RunningProgram program;
  ASSERT_NO_FATAL_FAILURE(StartAndSettle(program, Quoted(saved)));
  program.AllowBoxes(true);
  program.PressKeys({VK_CONTROL, 'O'});
  HWND dialog = nullptr;
  ASSERT_STEP(program.WaitUntil([&] { return (dialog = program.OpenBox()) != nullptr; }), program);
  // The file name box of the Open dialog, typed into as a user does.
  constexpr int kFileNameCombo = 0x47C, kFileNameEdit = 0x480;
  HWND name = GetDlgItem(dialog, kFileNameCombo);
  if (!name) name = GetDlgItem(dialog, kFileNameEdit);
  ASSERT_NE(name, nullptr) << Narrow(program.BoxText(dialog));
  SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(tone.c_str()));
  program.ClickBoxButton(dialog, IDOK);
  ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(dialog); }), program);
  program.AllowBoxes(false);
  EXPECT_EQ(program.HandOver(L"-SAVEAS:" + Quoted(saved) + L" -EXIT"), 0u);
  EXPECT_EQ(program.WaitForExit(), 0u) << program.Failure();
  const ProjectSeen project = ReadProject(saved);
  ASSERT_TRUE(SUCCEEDED(project.opened)) << Narrow(saved);
  EXPECT_EQ(project.CountEvents(QZTRACK_AUDIO, tone), 1) << Describe(project);
}

// Media named on the command line of a program that starts: their events
// are in the new project and the audio of each builds its peak file beside it
// once the program is up.
void PeaksOfMediaOnTheCommandLine(const std::wstring& media, const std::wstring& work) {
  const std::wstring tone = Copy(media + L"tone.wav", work, L"tone.wav");
  const std::wstring camera = Copy(media + L"clip.dv", work, L"camera.dv");
  const std::wstring clip = Copy(media + L"clip.mp4", work, L"clip.mp4");
  const std::vector<std::wstring> peaks = {work + L"tone.qzk", work + L"camera.qzk", work + L"clip.qzk"};
  bool noticeAnswered = false;
  RunningProgram program;
  program.AnswerBoxes([&](const std::wstring& text) {
    const bool notice = text.find(L"audio proxy") != std::wstring::npos;
    noticeAnswered = noticeAnswered || notice;
    return notice ? IDOK : 0;
  });
  ASSERT_NO_FATAL_FAILURE(StartAndSettle(program, Quoted(tone) + L" " + Quoted(camera) + L" " + Quoted(clip)));
  for (const std::wstring& peak : peaks)
    EXPECT_TRUE(program.WaitUntil([&] { return FileExists(peak); })) << Narrow(peak) << ": " << program.Failure();
  // The clip's proxy notice comes a moment after its open: the user answers
  // it before handing a line over (a line handed over waits while it is up).
  constexpr DWORD kProxyNoticeWaitMs = 5000;
  program.WaitUntil([&] { return noticeAnswered; }, kProxyNoticeWaitMs);
  const std::wstring saved = work + L"started.tav";
  EXPECT_EQ(program.HandOver(L"-SAVEAS:" + Quoted(saved) + L" -EXIT"), 0u);
  EXPECT_EQ(program.WaitForExit(), 0u) << program.Failure();
  const ProjectSeen project = ReadProject(saved);
  ASSERT_TRUE(SUCCEEDED(project.opened)) << Narrow(saved);
  EXPECT_EQ(project.CountEvents(QZTRACK_AUDIO, tone), 1) << Describe(project);
  EXPECT_EQ(project.CountEvents(QZTRACK_AUDIO, camera), 1) << Describe(project);
  EXPECT_EQ(project.CountEvents(QZTRACK_AUDIO, clip), 1) << Describe(project);
}

// Files dragged from the shell onto the timeline: their events appear, the
// audio of each builds its peak file beside it, and Ctrl+S saves them.
void DropFilesAndSave(const std::wstring& media, const std::wstring& work) {
  const std::wstring saved = work + L"dropped.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProject(L"", saved));
  const std::vector<std::wstring> files = {Copy(media + L"tone.wav", work, L"tone.wav"),
                                           Copy(media + L"clip.mp4", work, L"clip.mp4"),
                                           Copy(media + L"clip.dv", work, L"camera.dv")};
  const std::vector<std::wstring> peaks = {work + L"tone.qzk", work + L"clip.qzk", work + L"camera.qzk"};

  RunningProgram program;
  ASSERT_NO_FATAL_FAILURE(StartAndSettle(program, Quoted(saved)));
  HWND strip = program.FindChild(kTrackViewClass);
  ASSERT_NE(strip, nullptr);
  // Over the event area, where no other window covers the strip.
  RECT client{};
  GetClientRect(strip, &client);
  POINT at{client.right * 2 / 3, client.bottom * 3 / 4};
  for (;; at.y -= 10) {
    ASSERT_GT(at.y, client.bottom / 4) << "the event area is covered";
    POINT screen = at;
    ClientToScreen(strip, &screen);
    if (WindowFromPoint(screen) == strip) break;
  }
  AnswerProxyNotice(program);
  ASSERT_EQ(program.DropFiles(strip, at, files), S_OK);
  AnswerTheNoticeAfterTheDrop(program);
  const ULONGLONG before = WriteTime(saved);
  program.PressKeys({VK_CONTROL, 'S'});
  ProjectSeen project;
  ASSERT_TRUE(SavedSince(program, saved, before, &project));
  EXPECT_EQ(project.CountEvents(QZTRACK_AUDIO, files[0]), 1) << Describe(project);
  EXPECT_EQ(project.CountEvents(QZTRACK_VIDEO, files[1]), 1) << Describe(project);
  EXPECT_EQ(project.CountEvents(QZTRACK_AUDIO, files[1]), 1) << Describe(project);
  EXPECT_EQ(project.CountEvents(QZTRACK_VIDEO, files[2]), 1) << Describe(project);
  EXPECT_EQ(project.CountEvents(QZTRACK_AUDIO, files[2]), 1) << Describe(project);
  for (const std::wstring& peak : peaks)
    EXPECT_TRUE(program.WaitUntil([&] { return FileExists(peak); })) << Narrow(peak) << ": " << program.Failure();
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// The items the Project Media window shows (its list and grid hold the
// same items; the one not shown may lag behind).
int PoolItems(RunningProgram& program) {
  HWND pool = program.FindChild(L"Tavro.MediaPoolParent");
  if (!pool) return -1;
  int most = 0;
  for (HWND list = FindWindowExW(pool, nullptr, WC_LISTVIEWW, nullptr); list;
       list = FindWindowExW(pool, list, WC_LISTVIEWW, nullptr))
    most = std::max(most, static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)));
  return most;
}

// The list view the Project Media window shows (its list or its grid), or null.
HWND ShownPoolView(HWND pool) {
  for (HWND view = FindWindowExW(pool, nullptr, WC_LISTVIEWW, nullptr); view;
       view = FindWindowExW(pool, view, WC_LISTVIEWW, nullptr))
    if (IsWindowVisible(view)) return view;
  return nullptr;
}

// A rectangle of a list view item of the program (client coordinates; code
// LVIR_ICON, LVIR_LABEL ...), read through the program's memory as the message needs.
bool ItemRect(RunningProgram& program, HWND list, int item, int code, RECT* out) {
  *out = RECT{code, 0, 0, 0};
  return program.AskRect(list, LVM_GETITEMRECT, item, out);
}

bool ItemIconRect(RunningProgram& program, HWND list, int item, RECT* out) {
  return ItemRect(program, list, item, LVIR_ICON, out);
}

// Media dropped onto the timeline show in the Project Media window; saved
// and opened again, the project shows them there once more, and a thumbnail
// dragged from the window onto the timeline places its events.
void DroppedMediaShowInTheProjectMediaWindow(const std::wstring& media, const std::wstring& work) {
  const std::wstring saved = work + L"pooled.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProject(L"", saved));
  const std::vector<std::wstring> files = {Copy(media + L"tone.wav", work, L"tone.wav"),
                                           Copy(media + L"clip.mp4", work, L"clip.mp4")};
  {
    RunningProgram program;
    ASSERT_NO_FATAL_FAILURE(StartAndSettle(program, Quoted(saved)));
    ASSERT_NE(program.FindChild(L"Tavro.MediaPoolParent"), nullptr) << "the Project Media window is the real one";
    EXPECT_EQ(PoolItems(program), 0);
    HWND strip = program.FindChild(kTrackViewClass);
    ASSERT_NE(strip, nullptr);
    RECT client{};
    GetClientRect(strip, &client);
    POINT at{client.right * 2 / 3, client.bottom * 3 / 4};
    for (;; at.y -= 10) {
      ASSERT_GT(at.y, client.bottom / 4) << "the event area is covered";
      POINT screen = at;
      ClientToScreen(strip, &screen);
      if (WindowFromPoint(screen) == strip) break;
    }
    AnswerProxyNotice(program);
    ASSERT_EQ(program.DropFiles(strip, at, files), S_OK);
    AnswerTheNoticeAfterTheDrop(program);
    EXPECT_TRUE(program.WaitUntil([&] { return PoolItems(program) == 2; })) << PoolItems(program);
    const ULONGLONG before = WriteTime(saved);
    program.PressKeys({VK_CONTROL, 'S'});
    ProjectSeen project;
    ASSERT_TRUE(SavedSince(program, saved, before, &project));
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  RunningProgram again;
  ASSERT_NO_FATAL_FAILURE(StartAndSettle(again, Quoted(saved)));
  EXPECT_TRUE(again.WaitUntil([&] { return PoolItems(again) == 2; })) << PoolItems(again);
  // The first thumbnail dragged from the window onto the timeline places its
  // events there, as a drop from the shell does.
  HWND pool = again.FindChild(L"Tavro.MediaPoolParent");
  ASSERT_NE(pool, nullptr);
  HWND shown = ShownPoolView(pool);
  ASSERT_NE(shown, nullptr);
  RECT icon{};
  ASSERT_TRUE(ItemIconRect(again, shown, 0, &icon));
  HWND strip = again.FindChild(kTrackViewClass);
  ASSERT_NE(strip, nullptr);
  RECT client{};
  GetClientRect(strip, &client);
  POINT to{client.right - 40, client.bottom * 3 / 4};
  for (;; to.y -= 10) {
    ASSERT_GT(to.y, client.bottom / 4) << "the event area is covered";
    POINT screen = to;
    ClientToScreen(strip, &screen);
    if (WindowFromPoint(screen) == strip) break;
  }
  POINT from{(icon.left + icon.right) / 2, (icon.top + icon.bottom) / 2};
  ClientToScreen(shown, &from);
  ScreenToClient(strip, &from);
  // A synthetic drag the system did not take as one (it happens on a loaded
  // machine) is made again, up to five times in all.
  ProjectSeen project;
  for (int attempt = 0; attempt < 5 && project.events.size() <= 3; ++attempt) {
    again.Drag(strip, from, to);
    AnswerTheNoticeAfterTheDrop(again);
    const ULONGLONG before = WriteTime(saved);
    again.PressKeys({VK_CONTROL, 'S'});
    ASSERT_TRUE(SavedSince(again, saved, before, &project));
  }
  EXPECT_GT(project.events.size(), 3u) << Describe(project);
  EXPECT_EQ(again.Close(), 0u) << again.Failure();
}

// A list item's label as the frame shows it: the colour most of its
// inner pixels have, and how many pixels of its bottom row differ from that
// (the top row may lie under the thumbnail's frame).
struct LabelLook {
  COLORREF background = CLR_INVALID;
  int bottomRowOthers = -1;
};
LabelLook LookOfLabel(RunningProgram& program, HWND list, const RECT& label) {
  LabelLook look;
  const int w = label.right - label.left, h = label.bottom - label.top;
  if (w < 3 || h < 3) return look;
  RECT part = label;
  MapWindowPoints(list, program.Frame(), reinterpret_cast<POINT*>(&part), 2);
  const std::vector<uint32_t> pixels = program.AskFramePart(part);
  if (pixels.size() != static_cast<size_t>(w) * h) return look;
  auto colourAt = [&](int x, int y) {
    const uint32_t p = pixels[static_cast<size_t>(y) * w + x];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  };
  std::map<COLORREF, int> counts;
  for (int y = 1; y < h - 1; ++y)
    for (int x = 1; x < w - 1; ++x) ++counts[colourAt(x, y)];
  int most = 0;
  for (const auto& [colour, n] : counts)
    if (n > most) most = n, look.background = colour;
  look.bottomRowOthers = 0;
  for (int x = 0; x < w; ++x) look.bottomRowOthers += colourAt(x, h - 1) != look.background;
  return look;
}

// The docked pane that holds the Project Media window is narrow on a first
// run: it is made wide enough for both items side by side, as dragging its
// edge would, and the second item's label shows.
void ShowBothPoolItems(RunningProgram& program, HWND pool, HWND list) {
  HWND pane = pool;
  while (GetParent(pane) && GetParent(pane) != program.Frame()) pane = GetParent(pane);
  RECT frameClient{};
  GetClientRect(program.Frame(), &frameClient);
  SetWindowPos(pane, HWND_TOP, 0, 0, frameClient.right * 3 / 4, frameClient.bottom / 2, SWP_SHOWWINDOW);
  ASSERT_TRUE(program.WaitUntil([&] {
    RECT listClient{}, label{};
    GetClientRect(list, &listClient);
    return ItemRect(program, list, 1, LVIR_LABEL, &label) && label.right < listClient.right &&
           label.bottom < listClient.bottom && label.top >= 0;
  })) << "the second item's label does not show";
}

// The thumbnail list of the Project Media window paints its items' labels in
// the item's state: the clicked item of the focused list in the highlight
// colour with the dotted focus frame, the other item on the window colour,
// and the selected item in the button face colour once the list has lost
// the focus, without the frame.
void PoolItemsShowTheirStates(const std::wstring& media, const std::wstring& work) {
  const std::wstring saved = work + L"states.tav";
  const std::wstring tone = Copy(media + L"tone.wav", work, L"tone.wav");
  const std::wstring clip = Copy(media + L"clip.mp4", work, L"clip.mp4");
  ASSERT_NO_FATAL_FAILURE(MakeProject(Quoted(tone) + L" " + Quoted(clip), saved));
  RunningProgram program;
  ASSERT_NO_FATAL_FAILURE(StartAndSettle(program, Quoted(saved)));
  ASSERT_TRUE(program.WaitUntil([&] { return PoolItems(program) == 2; })) << PoolItems(program);
  HWND pool = program.FindChild(L"Tavro.MediaPoolParent");
  ASSERT_NE(pool, nullptr);
  HWND list = ShownPoolView(pool);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(GetWindowLongW(list, GWL_STYLE) & LVS_TYPEMASK, LVS_ICON) << "the pool shows thumbnails, its default";
  ASSERT_NO_FATAL_FAILURE(ShowBothPoolItems(program, pool, list));
  RECT icon{}, first{}, second{};
  ASSERT_TRUE(ItemRect(program, list, 0, LVIR_ICON, &icon));
  // Clicked where nothing lies over the item, the first item is selected and focused in a focused list.
  POINT at{(icon.left + icon.right) / 2, (icon.top + icon.bottom) / 2};
  POINT screen = at;
  ClientToScreen(list, &screen);
  ASSERT_TRUE(program.WaitUntil([&] { return WindowFromPoint(screen) == list; })) << "the list is covered";
  program.Click(list, at);
  // The mouse leaves the list, so that no item is under it.
  HWND strip = program.FindChild(kTrackViewClass);
  ASSERT_NE(strip, nullptr);
  RECT client{};
  GetClientRect(strip, &client);
  POINT away{client.right / 2, client.bottom / 2};
  ClientToScreen(strip, &away);
  SetCursorPos(away.x, away.y);
  const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT), window = GetSysColor(COLOR_WINDOW);
  LabelLook look, other;
  EXPECT_TRUE(program.WaitUntil([&] {
    InvalidateRect(list, nullptr, FALSE);
    if (!ItemRect(program, list, 0, LVIR_LABEL, &first) || !ItemRect(program, list, 1, LVIR_LABEL, &second)) return false;
    look = LookOfLabel(program, list, first);
    other = LookOfLabel(program, list, second);
    return look.background == highlight && other.background == window;
  })) << std::hex << "selected label " << look.background << ", other " << other.background;
  const int width = first.right - first.left;
  EXPECT_NEAR(look.bottomRowOthers, width / 2, 1) << "every other pixel of the focus frame is inverted";
  EXPECT_EQ(other.bottomRowOthers, 0) << "no frame around an item without the focus";
  // The timeline takes the focus: the selection shows in the button face colour, without the frame.
  program.Click(strip, POINT{client.right / 2, client.bottom / 2});
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  EXPECT_TRUE(program.WaitUntil([&] {
    InvalidateRect(list, nullptr, FALSE);
    ItemRect(program, list, 0, LVIR_LABEL, &first);
    look = LookOfLabel(program, list, first);
    return look.background == face && look.bottomRowOthers == 0;
  })) << std::hex << "selected label without the focus " << look.background << ", frame pixels " << std::dec
      << look.bottomRowOthers;
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// A skin's own control for the list items: every state of the Project Media
// window's thumbnail labels on the skin's colour (a fill of the states'
// DEFAULT, or the rows of an image strip), with the skin's text colour.
// The strip the image-strip skin names ("rows.bmp").
constexpr wchar_t kItemStripPicture[] = L"rows.bmp";
void PoolItemsTakeASkinsItemControl(const std::wstring& media, const std::wstring& work, const char* description) {
  const std::wstring skins = SkinsFolder(), folder = SkinsFolder() + L"Journey Items";
  CreateDirectoryW(skins.c_str(), nullptr);
  CreateDirectoryW(folder.c_str(), nullptr);
  ASSERT_TRUE(WriteBytes(folder + L"\\Skyns.xml", description));
  // The strip: a row of the skin's colour for each of the sixteen states.
  ASSERT_TRUE(WriteBytes(folder + L"\\" + kItemStripPicture,
                         SkinTest_BitmapFile(4, 32, [](int, int) { return 0xC03080u; })));
  SkinPreference preference;
  ASSERT_TRUE(preference.Name("Journey Items"));
  const std::wstring saved = work + L"skinned items.tav";
  const std::wstring tone = Copy(media + L"tone.wav", work, L"tone.wav");
  const std::wstring clip = Copy(media + L"clip.mp4", work, L"clip.mp4");
  ASSERT_NO_FATAL_FAILURE(MakeProject(Quoted(tone) + L" " + Quoted(clip), saved));
  RunningProgram program;
  ASSERT_NO_FATAL_FAILURE(StartAndSettle(program, Quoted(saved)));
  ASSERT_TRUE(program.WaitUntil([&] { return PoolItems(program) == 2; })) << PoolItems(program);
  HWND pool = program.FindChild(L"Tavro.MediaPoolParent");
  ASSERT_NE(pool, nullptr);
  HWND list = ShownPoolView(pool);
  ASSERT_NE(list, nullptr);
  ASSERT_NO_FATAL_FAILURE(ShowBothPoolItems(program, pool, list));
  const COLORREF skinFill = RGB(0xC0, 0x30, 0x80);
  LabelLook first, second;
  size_t yellow = 0;
  EXPECT_TRUE(program.WaitUntil([&] {
    InvalidateRect(list, nullptr, FALSE);
    RECT a{}, b{};
    if (!ItemRect(program, list, 0, LVIR_LABEL, &a) || !ItemRect(program, list, 1, LVIR_LABEL, &b)) return false;
    first = LookOfLabel(program, list, a);
    second = LookOfLabel(program, list, b);
    RECT part = a;
    MapWindowPoints(list, program.Frame(), reinterpret_cast<POINT*>(&part), 2);
    yellow = 0;
    for (uint32_t p : program.AskFramePart(part))
      yellow += ((p >> 16) & 0xFF) > 0xC0 && ((p >> 8) & 0xFF) > 0xC0 && (p & 0xFF) < 0x40;
    return first.background == skinFill && second.background == skinFill && yellow > 0;
  })) << std::hex << "labels " << first.background << " and " << second.background << std::dec << ", " << yellow
      << " text pixels in the skin's colour";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  DeleteFileW((folder + L"\\Skyns.xml").c_str());
  DeleteFileW((folder + L"\\" + kItemStripPicture).c_str());
  RemoveDirectoryW(folder.c_str());
}

void PoolItemsTakeTheSkinsItemControl(const std::wstring& media, const std::wstring& work) {
  PoolItemsTakeASkinsItemControl(
      media, work,
      "<Skyns><SKYN-LIST>"
      "<SKYN type=\"Control\" name=\"Dezu.WListView.ListViewItem.Select.Control\"><FILL-STATE-LIST>"
      "<DEFAULT mode=\"Color\"><COLOR>#C03080</COLOR></DEFAULT><FILL-STATE id=\"15\"/>"
      "</FILL-STATE-LIST><TEXT-STATE-LIST><DEFAULT><COLOR>#FFFF00</COLOR></DEFAULT>"
      "</TEXT-STATE-LIST></SKYN></SKYN-LIST></Skyns>");
}

void PoolItemsTakeTheSkinsItemStrip(const std::wstring& media, const std::wstring& work) {
  PoolItemsTakeASkinsItemControl(
      media, work,
      "<Skyns><SKYN-LIST>"
      "<SKYN type=\"Control\" name=\"Dezu.WListView.ListViewItem.Select.Control\"><FILENAME>rows.bmp</FILENAME>"
      "<ROW-HEIGHT>2</ROW-HEIGHT><IMAGE-COUNT>16</IMAGE-COUNT><TEXT-STATE-LIST><DEFAULT><COLOR>#FFFF00</COLOR>"
      "</DEFAULT></TEXT-STATE-LIST></SKYN></SKYN-LIST></Skyns>");
}

// Playing on the silent output: the time display, dragged out of the track
// list, runs with the play position; stopped with Enter the cursor stays
// where playback was, which a marker (M) and Ctrl+S put in the file.
void PlayTwoSeconds(const std::wstring& media, const std::wstring& work) {
  const std::wstring saved = work + L"played.tav";
  const std::wstring tone = Copy(media + L"tone.wav", work, L"tone.wav");
  ASSERT_NO_FATAL_FAILURE(MakeProject(Quoted(tone), saved));
  RunningProgram program;
  ASSERT_NO_FATAL_FAILURE(StartAndSettle(program, Quoted(saved)));
  HWND strip = program.FindChild(kTrackViewClass);
  ASSERT_NE(strip, nullptr);
  // The grip at the left of the box above the track list floats the display.
  program.Drag(strip, POINT{8, 12}, POINT{160, 120});
  HWND shown = nullptr;
  ASSERT_STEP(program.WaitUntil([&] {
                HWND tool = program.FindOwnWindow(kTimeDisplayTitle);
                shown = tool ? GetWindow(tool, GW_CHILD) : nullptr;
                return shown && ShownSeconds(WindowText(shown)) == 0;
              }),
              program)
      << "time display: " << Narrow(shown ? WindowText(shown) : L"none");

  // Alt+0 gives the timeline the keys (the floating display took them); the cursor stays at the start.
  program.PressKeys({VK_MENU, '0'});
  ASSERT_STEP(program.WaitUntil([&] { return program.FocusWindow() == strip; }), program);
  program.PressKeys({VK_RETURN});
  ASSERT_STEP(program.WaitUntil([&] { return ShownSeconds(WindowText(shown)) >= 2; }), program)
      << "time display: " << Narrow(WindowText(shown));
  program.PressKeys({VK_RETURN});
  program.PressKeys({'M'});
  const ULONGLONG before = WriteTime(saved);
  program.PressKeys({VK_CONTROL, 'S'});
  ProjectSeen played;
  ASSERT_TRUE(SavedSince(program, saved, before, &played));
  ASSERT_EQ(played.markers.size(), 1u);
  EXPECT_GE(played.markers[0], 2 * kSecond);
  EXPECT_LE(played.markers[0], 4 * kSecond) << "playback ends two seconds after the project";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// A render asked of a running program by a second one: the second ends at
// once and starts no program of its own; the first renders the project into
// the file named, leaves no temporary file beside it, and is whole after it:
// its timeline shows and it still takes command lines. A line that names the
// project the program has open before RENDERAS renders it the same way.
void RenderAsHandedOver(const std::wstring& media, const std::wstring& work) {
  const std::wstring saved = work + L"render.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProject(Quoted(Copy(media + L"tone.wav", work, L"tone.wav")), saved));
  RunningProgram program;
  ASSERT_NO_FATAL_FAILURE(StartAndSettle(program, Quoted(saved)));
  struct HandedOver {
    const wchar_t* file;
    bool namesProject;
  };
  DWORD firstSize = 0;
  for (const HandedOver& line : {HandedOver{L"out.wav", false}, HandedOver{L"again.wav", true}}) {
    SCOPED_TRACE(Narrow(line.file));
    program.AllowBoxes(true);
    const std::wstring rendered = work + line.file;
    const size_t heardFrom = program.Notices().size();
    EXPECT_EQ(program.HandOver((line.namesProject ? Quoted(saved) + L" " : L"") + L"-RENDERAS " + Quoted(rendered)),
              0u);
    EXPECT_EQ(FrameCount(), 1) << "the second instance started a program of its own";
    ASSERT_TRUE(program.WaitUntil([&] { return FileExists(rendered) && !FileExists(rendered + L".rendering~"); }))
        << program.Failure() << "; box: " << Narrow(program.BoxText(program.OpenBox())) << "; "
        << (FileExists(rendered + L".rendering~") ? "the temporary file is there" : "no temporary file")
        << "; heard since the hand-over: " << HeardSince(program, heardFrom);
    WIN32_FILE_ATTRIBUTE_DATA info{};
    ASSERT_TRUE(GetFileAttributesExW(rendered.c_str(), GetFileExInfoStandard, &info));
    EXPECT_GT(info.nFileSizeLow, 44u) << "the rendered wave holds no samples";
    if (!firstSize) firstSize = info.nFileSizeLow;
    EXPECT_EQ(info.nFileSizeLow, firstSize) << "the project rendered again is not the same length";
    // The progress window stays with its Open and Open Folder buttons: close it.
    // (Its button reads "Close" once the render's completion is shown: a click before that would cancel it.)
    if (HWND progress = program.OpenBox()) {
      ASSERT_STEP(program.WaitUntil([&] { return WindowText(GetDlgItem(progress, IDCANCEL)) == L"Close"; }), program);
      program.ClickBoxButton(progress, IDCANCEL);
      ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(progress); }), program);
    }
    program.AllowBoxes(false);
    EXPECT_EQ(program.OpenBox(), nullptr) << Narrow(program.BoxText(program.OpenBox()));
  }
  HWND strip = program.FindChild(kTrackViewClass);
  ASSERT_NE(strip, nullptr);
  EXPECT_TRUE(IsWindowVisible(strip)) << "the timeline pane is not drawn";
  const std::wstring after = work + L"after.tav";
  EXPECT_EQ(program.HandOver(L"-SAVEAS:" + Quoted(after) + L" -EXIT"), 0u);
  EXPECT_EQ(program.WaitForExit(), 0u);
  EXPECT_TRUE(SUCCEEDED(ReadProject(after).opened));
}

// A line handed over while the program tells the notify window that the
// line before it has ended (that word waits for the answer, and the program
// takes in the line meanwhile): the line is saved once that is over, and the
// program then closes. Run inside it, the line's save waited for the jobs,
// the ending one among them, and never ended.
void ALineHandedOverWhileTheLastOnesEndIsToldRunsAfterIt(const std::wstring& media, const std::wstring& work) {
  const std::wstring saved = work + L"told.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProject(Quoted(Copy(media + L"tone.wav", work, L"tone.wav")), saved));
  RunningProgram program;
  ASSERT_NO_FATAL_FAILURE(StartAndSettle(program, Quoted(saved)));
  // The start's own line has ended before the next one comes.
  ASSERT_STEP(program.WaitForCode(NOTIFY_COMMAND_LINE_DONE), program);
  const std::wstring first = work + L"first.tav", second = work + L"second.tav";
  program.HandOverAtNextLineEnd(L"-SAVEAS:" + Quoted(second));
  ASSERT_EQ(program.HandOver(L"-SAVEAS:" + Quoted(first)), 0u) << program.Failure();
  ASSERT_TRUE(program.WaitUntil([&] { return FileExists(first) && FileExists(second); }))
      << program.Failure() << "; first " << (FileExists(first) ? "saved" : "not saved") << "; second "
      << (FileExists(second) ? "saved" : "not saved");
  EXPECT_TRUE(SUCCEEDED(ReadProject(second).opened));
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// The file's bytes.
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

// The names of the bins under the project's root, read as the program reads them.
std::vector<std::wstring> BinNames(const std::wstring& path, HRESULT* opened) {
  std::vector<std::wstring> names;
  QZPROJECT* project = nullptr;
  *opened = Project_OpenFromPath(path.c_str(), &project, FALSE);
  if (FAILED(*opened) || !project) return names;
  for (int i = 0; i < MediaBins_ChildCount(project->mediaBins); ++i) {
    const MediaBinEntry* e = MediaBins_ChildAt(project->mediaBins, i);
    if (e->kind == kMediaBinKindBin) names.push_back(e->name ? e->name : L"");
  }
  Project_Destroy(project, TRUE, FALSE);
  return names;
}

// A project whose bin's stored name was damaged to begin with a NUL: the
// program opens it with the warning box that names the file, the bin bears the
// new-bin name, and what Save As writes opens again with that bin (the file
// the program used to save from such a project no longer opened).
void ADamagedBinNameOpensWithTheWarningAndSavesAFileThatOpens(const std::wstring& media, const std::wstring& work) {
  const std::wstring tone = Copy(media + L"tone.wav", work, L"tone.wav");
  const std::wstring made = work + L"made.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProject(Quoted(tone), made));
  // The bin the user made, then the damage: its stored name's first character a NUL.
  ModelServices_SetMediaBins(MediaBins_ModelService());
  QZPROJECT* project = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_OpenFromPath(made.c_str(), &project, FALSE)));
  MediaBinEntry* bin = nullptr;
  ASSERT_EQ(MediaBins_CreateBin(project, project->mediaBins, L"Interviews", &bin), S_OK);
  const std::wstring damaged = work + L"damaged.tav";
  ASSERT_EQ(Project_SaveToPath(project, damaged.c_str(), kProjectSaveNormal, nullptr, FALSE), S_OK);
  Project_Destroy(project, TRUE, FALSE);
  std::vector<uint8_t> bytes = FileBytes(damaged);
  const std::wstring name = L"Interviews";
  const auto* first = reinterpret_cast<const uint8_t*>(name.c_str());
  auto at = std::search(bytes.begin(), bytes.end(), first, first + name.size() * sizeof(wchar_t));
  ASSERT_NE(at, bytes.end());
  at[0] = at[1] = 0;
  HANDLE h = CreateFileW(damaged.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD put = 0;
  WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
  CloseHandle(h);

  RunningProgram program;
  bool warned = false;
  program.AnswerBoxes([&](const std::wstring& text) {
    if (text.find(L"audio proxy") != std::wstring::npos) return IDOK;
    const bool naming = text.find(damaged) != std::wstring::npos;
    warned = warned || naming;
    return naming ? IDOK : 0;
  });
  ASSERT_NO_FATAL_FAILURE(StartAndSettle(program, Quoted(damaged)));
  EXPECT_TRUE(program.WaitUntil([&] { return warned; })) << "no warning named the file: " << program.Failure();
  EXPECT_TRUE(program.WaitUntil([&] { return WindowText(program.Frame()).rfind(L"damaged.tav", 0) == 0; }))
      << Narrow(WindowText(program.Frame()));
  const std::wstring after = work + L"after.tav";
  EXPECT_EQ(program.HandOver(L"-SAVEAS:" + Quoted(after) + L" -EXIT"), 0u);
  EXPECT_EQ(program.WaitForExit(), 0u);
  HRESULT opened = E_FAIL;
  const std::vector<std::wstring> names = BinNames(after, &opened);
  ModelServices_SetMediaBins(nullptr);
  ASSERT_TRUE(SUCCEEDED(opened)) << "the saved file does not open: 0x" << std::hex << opened;
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0], L"New Bin");
}

// What the preview showed when the program was asked: under a display the
// pixels the screen shows where the preview's picture lies, read back from
// the screen just after the program answered; otherwise the picture the
// preview draws on its window, as the program read it.
struct PictureSeen {
  PreviewPictureHeader head{};
  std::vector<uint32_t> shown, engine;
  bool ok = false;
};

PictureSeen ParsePicture(const std::vector<uint8_t>& data) {
  PictureSeen seen;
  seen.ok = SplitPreviewPicture(data, &seen.head, &seen.shown, &seen.engine, true);
  return seen;
}

size_t Differing(const PictureSeen& seen) {
  size_t n = 0;
  for (size_t i = 0; i < seen.shown.size(); ++i) n += seen.shown[i] != seen.engine[i];
  return n;
}

double MeanLuma(const std::vector<uint32_t>& pixels) {
  double sum = 0;
  for (uint32_t p : pixels) sum += 0.299 * ((p >> 16) & 0xFF) + 0.587 * ((p >> 8) & 0xFF) + 0.114 * (p & 0xFF);
  return pixels.empty() ? 0 : sum / pixels.size();
}

// How far the status bar's Frame value may trail the frame shown: it is
// painted every 200 ms, six frames at 29.97 fps, later on a busy machine.
constexpr int64_t kStatusLagFrames = 15;

int64_t FrameAt(int64_t time, double rate) {
  return static_cast<int64_t>(std::floor(static_cast<double>(time) * rate / kSecond + 1e-6));
}

std::string DescribePicture(const PictureSeen& seen) {
  if (!seen.ok) return "no picture record";
  return "cursor " + std::to_string(seen.head.cursor) + ", shown position " + std::to_string(seen.head.shownPosition) +
         " (frame " + std::to_string(seen.head.shownFrame) + "), transport " +
         std::to_string(seen.head.transportPosition) + ", playing " + std::to_string(seen.head.playing) + ", " +
         std::to_string(seen.head.width) + "x" + std::to_string(seen.head.height) + ", engine result " +
         std::to_string(seen.head.engineResult) + ", " + std::to_string(Differing(seen)) +
         " pixels differ, mean luma shown " + std::to_string(MeanLuma(seen.shown)) + " engine " +
         std::to_string(MeanLuma(seen.engine));
}

// The preview comes to show the engine's frame at the cursor (the picture
// of the event there, not black), pixel for pixel.
::testing::AssertionResult ShowsTheCursorFrame(RunningProgram& program, const char* what) {
  PictureSeen seen;
  const bool shown = program.WaitUntil([&] {
    seen = ParsePicture(program.AskPreviewPicture());
    if (!seen.ok || seen.head.playing || seen.head.shownPosition != seen.head.cursor) return false;
    if (seen.head.engineResult == S_OK && MeanLuma(seen.engine) < 16) return false;
    return Differing(seen) == 0;
  });
  if (shown) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << what << ": " << DescribePicture(seen) << "; " << program.Failure();
}

// Clicks in the track view that wait for the cursor to move; `seen` is
// the picture after the last.
struct CursorClicks {
  RunningProgram& program;
  HWND strip;
  RECT client{};
  PictureSeen seen;
  int y = 0;

  int64_t At(int x) {
    const int64_t before = ParsePicture(program.AskPreviewPicture()).head.cursor;
    program.Click(strip, POINT{x, y});
    program.WaitUntil([&] { return (seen = ParsePicture(program.AskPreviewPicture())).head.cursor != before; }, 2000);
    return seen.head.cursor;
  }
};

// A click on the event (inside its two seconds) moves the cursor there:
// two clicks in the event area give its scale, the third lands on the
// video event (tried at a few heights, the upper row first: the rows share
// the area above the timeline's toolbar, or, on a large screen, keep their
// height at the top of the area); its x in `onSecond`, the cursor in
// `clicked`.
void ClickOnTheEvent(CursorClicks& c, int* onSecond, int64_t* clicked) {
  RunningProgram& program = c.program;
  c.y = c.client.bottom / 2;
  program.PressKeys({VK_HOME});  // the view shows the start of the project
  ASSERT_STEP(program.WaitUntil([&] { return ParsePicture(program.AskPreviewPicture()).head.cursor == 0; }), program);
  const int x0 = c.client.right / 2, x1 = c.client.right / 2 + 80;
  const int64_t t0 = c.At(x0), t1 = c.At(x1);
  ASSERT_GT(t1, t0) << "the clicks in the event area do not move the cursor: " << DescribePicture(c.seen);
  const double perPixel = static_cast<double>(t1 - t0) / (x1 - x0);
  *onSecond = x0 + static_cast<int>(std::lround((kSecond - t0) / perPixel));
  bool onEvent = false;
  for (int eighths : {1, 3, 4, 5, 2, 6}) {
    c.y = c.client.bottom * eighths / 8;
    c.At(*onSecond);
    onEvent = c.seen.head.cursor > kSecond / 10 && c.seen.head.cursor < 19 * kSecond / 10;
    if (onEvent) break;
  }
  ASSERT_TRUE(onEvent) << "no click put the cursor on the event: " << DescribePicture(c.seen) << "; clicks at " << x0 << ", " << x1 << " gave " << t0 << ", " << t1 << ", the click at " << *onSecond << " of " << c.client.right;
  EXPECT_TRUE(ShowsTheCursorFrame(program, "after the click"));
  *clicked = c.seen.head.cursor;
}

// The arrows, End and Home from the clicked place.
void CursorKeysShowTheFrame(RunningProgram& program, int64_t clicked) {
  program.PressKeys({VK_RIGHT});
  ASSERT_STEP(program.WaitUntil([&] { return ParsePicture(program.AskPreviewPicture()).head.cursor > clicked; }), program);
  EXPECT_TRUE(ShowsTheCursorFrame(program, "after the right arrow"));
  program.PressKeys({VK_LEFT});
  program.PressKeys({VK_LEFT});
  ASSERT_STEP(program.WaitUntil([&] { return ParsePicture(program.AskPreviewPicture()).head.cursor < clicked; }), program);
  EXPECT_TRUE(ShowsTheCursorFrame(program, "after the left arrows"));
  program.PressKeys({VK_END});
  ASSERT_STEP(program.WaitUntil([&] { return ParsePicture(program.AskPreviewPicture()).head.cursor > clicked; }), program);
  EXPECT_TRUE(ShowsTheCursorFrame(program, "after End"));
  program.PressKeys({VK_HOME});
  ASSERT_STEP(program.WaitUntil([&] { return ParsePicture(program.AskPreviewPicture()).head.cursor == 0; }), program);
  EXPECT_TRUE(ShowsTheCursorFrame(program, "after Home"));
}

// An edit of the event under the cursor: deleted, the preview goes black
// with the engine's frame; undone, and a step on, it shows the event again.
void DeleteAndUndoShowTheFrame(RunningProgram& program) {
  program.PressKeys({VK_DELETE});
  ASSERT_STEP(program.WaitUntil([&] { return ParsePicture(program.AskPreviewPicture()).head.engineResult != S_OK; }),
              program);
  EXPECT_TRUE(ShowsTheCursorFrame(program, "after the event was deleted"));
  ASSERT_STEP(program.PressKeysAndWaitForJobs({VK_CONTROL, 'Z'}), program);
  ASSERT_STEP(program.WaitUntil([&] { return ParsePicture(program.AskPreviewPicture()).head.engineResult == S_OK; }),
              program);
  program.PressKeys({VK_RIGHT});
  ASSERT_STEP(program.WaitUntil([&] { return ParsePicture(program.AskPreviewPicture()).head.cursor > 0; }), program);
  EXPECT_TRUE(ShowsTheCursorFrame(program, "after the undo and a step"));
}

// A track inserted (Ctrl+Q), undone (Ctrl+Z) and redone (Ctrl+Y): the
// preview's outputs are held while tracks come and go, and show the frame at
// the cursor again after a step.
void TrackInsertUndoAndRedoKeepThePreview(RunningProgram& program) {
  const int64_t from = ParsePicture(program.AskPreviewPicture()).head.cursor;
  program.PressKeys({VK_CONTROL, 'Q'});
  ASSERT_STEP(program.PressKeysAndWaitForJobs({VK_CONTROL, 'Z'}), program);
  ASSERT_STEP(program.PressKeysAndWaitForJobs({VK_CONTROL, 'Y'}), program);
  program.PressKeys({VK_RIGHT});
  ASSERT_STEP(program.WaitUntil([&] { return ParsePicture(program.AskPreviewPicture()).head.cursor > from; }), program);
  EXPECT_TRUE(ShowsTheCursorFrame(program, "after a track's insert was undone and redone"));
}

// A marker (M) where the click put the cursor: Ctrl+Left from the end and
// its number (1, alone until the chord's time-out) from the start take the
// cursor back to it, and the preview shows the frame there.
void MarkerKeysShowTheFrame(CursorClicks& c, int onSecond, int64_t clicked) {
  RunningProgram& program = c.program;
  ASSERT_EQ(c.At(onSecond), clicked) << DescribePicture(c.seen);
  program.PressKeys({'M'});
  program.PressKeys({VK_END});
  ASSERT_STEP(program.WaitUntil([&] { return ParsePicture(program.AskPreviewPicture()).head.cursor > clicked; }), program);
  int64_t cursor = -1;
  for (int press = 0; press < 3 && cursor != clicked; ++press) {  // a loop edge on the way is a stop too
    const int64_t from = ParsePicture(program.AskPreviewPicture()).head.cursor;
    program.PressKeys({VK_CONTROL, VK_LEFT});
    program.WaitUntil([&] { return (cursor = ParsePicture(program.AskPreviewPicture()).head.cursor) != from; }, 5000);
  }
  EXPECT_EQ(cursor, clicked) << "Ctrl+Left did not reach the marker";
  EXPECT_TRUE(ShowsTheCursorFrame(program, "at the marker after Ctrl+Left"));
  program.PressKeys({VK_HOME});
  ASSERT_STEP(program.WaitUntil([&] { return ParsePicture(program.AskPreviewPicture()).head.cursor == 0; }), program);
  program.PressKeys({'1'});
  EXPECT_TRUE(program.WaitUntil([&] { return ParsePicture(program.AskPreviewPicture()).head.cursor == clicked; }))
      << "the key 1 did not go to marker 1: " << DescribePicture(ParsePicture(program.AskPreviewPicture()));
  EXPECT_TRUE(ShowsTheCursorFrame(program, "at marker 1"));
  program.PressKeys({VK_HOME});
}

// Playing: the picture is the engine's frame within one frame of the
// transport, and it moves. A play that ends before three frames were seen
// (each look at the picture is slow on a loaded machine) is played again
// from the start, a few times. The status bar's Frame value follows too: it
// showed a frame past the first, near the one shown (it is painted a few
// times a second). The play is stopped at the end.
void PlayingFollowsTheTransport(RunningProgram& program) {
  PictureSeen seen;
  std::vector<int64_t> followed;
  bool follows = false;
  bool statusFollows = false;
  for (int play = 0; play < 4 && !(follows && statusFollows); ++play) {
    program.PressKeys({VK_HOME});
    program.PressKeys({VK_SPACE});
    ASSERT_STEP(program.WaitUntil([&] { return ParsePicture(program.AskPreviewPicture()).head.playing != 0; }), program);
    program.WaitUntil([&] {
      seen = ParsePicture(program.AskPreviewPicture());
      if (!seen.ok) return false;
      if (!seen.head.playing) return true;  // this play ended
      if (seen.head.engineResult != S_OK) return false;
      const int64_t transport = FrameAt(seen.head.transportPosition, seen.head.frameRate);
      if (std::llabs(transport - seen.head.shownFrame) > 1 || Differing(seen) != 0 || MeanLuma(seen.shown) < 16)
        return false;
      if (followed.empty() || followed.back() != seen.head.shownFrame) followed.push_back(seen.head.shownFrame);
      statusFollows = statusFollows || (seen.head.statusFrame > 0 &&
                                        std::llabs(seen.head.statusFrame - seen.head.shownFrame) <= kStatusLagFrames);
      return followed.size() >= 3 && statusFollows;
    });
    follows = followed.size() >= 3;
  }
  EXPECT_TRUE(follows) << "while playing: " << DescribePicture(seen) << "; frames followed: " << followed.size();
  EXPECT_TRUE(statusFollows) << "the status bar's Frame value while playing: " << seen.head.statusFrame
                             << ", shown frame " << seen.head.shownFrame;
  if (ParsePicture(program.AskPreviewPicture()).head.playing) program.PressKeys({VK_SPACE});
  ASSERT_STEP(program.WaitUntil([&] { return ParsePicture(program.AskPreviewPicture()).head.playing == 0; }), program);
}

// Opened again, the project shows its picture at the cursor.
void ReopenedShowsTheCursorFrame(const std::wstring& saved) {
  RunningProgram reopened;
  ASSERT_NO_FATAL_FAILURE(StartAndSettle(reopened, Quoted(saved)));
  reopened.PressKeys({VK_HOME});
  PictureSeen seen;
  ASSERT_STEP(reopened.WaitUntil([&] {
                seen = ParsePicture(reopened.AskPreviewPicture());
                return seen.head.cursor == 0 && seen.head.engineResult == S_OK;
              }),
              reopened)
      << DescribePicture(seen);
  EXPECT_TRUE(ShowsTheCursorFrame(reopened, "in the reopened project"));
  EXPECT_EQ(reopened.Close(), 0u) << reopened.Failure();
}

// The Video Preview shows the frame at the cursor after a click in the
// timeline, arrow keys, Home and End, the deletion of the event under the
// cursor (and a step after its undo), a track's insert undone and redone, the marker keys (Ctrl+Left and the
// marker's number) to a marker put there with M, and follows playback within a frame of
// the transport, and shows the picture of the project opened again: every
// time its picture equals the engine's frame there.
void PreviewFollowsTheCursorAndPlayback(const std::wstring& media, const std::wstring& work) {
  const std::wstring camera = Copy(media + L"clip.dv", work, L"camera.dv");
  RunningProgram program;
  ASSERT_NO_FATAL_FAILURE(StartAndSettle(program, Quoted(camera)));
  HWND strip = program.FindChild(kTrackViewClass);
  ASSERT_NE(strip, nullptr);
  CursorClicks clicks{program, strip};
  GetClientRect(strip, &clicks.client);
  int onSecond = 0;
  int64_t clicked = 0;
  ASSERT_NO_FATAL_FAILURE(ClickOnTheEvent(clicks, &onSecond, &clicked));
  ASSERT_NO_FATAL_FAILURE(CursorKeysShowTheFrame(program, clicked));
  ASSERT_NO_FATAL_FAILURE(DeleteAndUndoShowTheFrame(program));
  ASSERT_NO_FATAL_FAILURE(TrackInsertUndoAndRedoKeepThePreview(program));
  ASSERT_NO_FATAL_FAILURE(MarkerKeysShowTheFrame(clicks, onSecond, clicked));
  ASSERT_NO_FATAL_FAILURE(PlayingFollowsTheTransport(program));
  // Saved on the way out, as the other journeys end.
  const std::wstring saved = work + L"previewed.tav";
  EXPECT_EQ(program.HandOver(L"-SAVEAS:" + Quoted(saved) + L" -EXIT"), 0u);
  EXPECT_EQ(program.WaitForExit(), 0u) << program.Failure();
  // The clip's video and audio tracks and the redone audio track.
  EXPECT_EQ(ReadProject(saved).trackCount, 3);
  ReopenedShowsTheCursorFrame(saved);
}

// The same at 25 frames a second: a new project made PAL DV by the Video
// page's Match Media Settings with a PAL DV clip, the clip opened with
// Ctrl+O; the preview shows the engine's frame at the cursor after a click
// and the cursor keys, and follows playback, in the project's frames.
void PreviewFollowsTheCursorAndPlaybackAt25Fps(const std::wstring& media, const std::wstring& work) {
  constexpr WPARAM kFileProperties = 32141;
  constexpr int kMatchMediaSettings = 1769;
  const std::wstring camera = Copy(media + L"xfade_a.dv", work, L"camera pal.dv");
  const std::wstring empty = work + L"empty.tav";
  {
    RunningProgram maker;
    ASSERT_TRUE(maker.Start(L"-SAVEAS:" + Quoted(empty) + L" -EXIT")) << maker.Failure();
    ASSERT_STEP(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE), maker);
    ASSERT_EQ(maker.WaitForExit(), 0u);
  }
  RunningProgram program;
  ASSERT_NO_FATAL_FAILURE(StartAndSettle(program, Quoted(empty)));
  program.AllowBoxes(true);
  PostMessageW(program.Frame(), WM_COMMAND, kFileProperties, 0);
  HWND sheet = nullptr, page = nullptr;
  ASSERT_STEP(program.WaitUntil([&] {
                sheet = program.OpenBox();
                page = sheet ? reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)) : nullptr;
                return page && GetDlgItem(page, kMatchMediaSettings);
              }),
              program);
  program.ClickBoxButton(page, kMatchMediaSettings);
  HWND chooser = nullptr;
  ASSERT_STEP(program.WaitUntil([&] { return (chooser = DialogBesides(program, sheet)) != nullptr; }), program);
  ASSERT_TRUE(ChooseInOpenDialog(program, chooser, camera));
  ASSERT_STEP(program.WaitUntil([&] { return DialogBesides(program, sheet) == nullptr; }), program);
  program.ClickBoxButton(sheet, IDOK);
  ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(sheet); }), program);
  const size_t beforeOpen = program.Notices().size();
  program.PressKeys({VK_CONTROL, 'O'});
  HWND open = nullptr;
  ASSERT_STEP(program.WaitUntil([&] { return (open = program.OpenBox()) != nullptr; }), program);
  ASSERT_TRUE(ChooseInOpenDialog(program, open, camera));
  ASSERT_STEP(program.WaitUntil([&] { return program.OpenBox() == nullptr; }), program);
  program.AllowBoxes(false);
  ASSERT_STEP(program.WaitForStatus(L"Idle", beforeOpen), program);

  HWND strip = program.FindChild(kTrackViewClass);
  ASSERT_NE(strip, nullptr);
  CursorClicks clicks{program, strip};
  GetClientRect(strip, &clicks.client);
  int onSecond = 0;
  int64_t clicked = 0;
  ASSERT_NO_FATAL_FAILURE(ClickOnTheEvent(clicks, &onSecond, &clicked));
  const PictureSeen seen = ParsePicture(program.AskPreviewPicture());
  EXPECT_EQ(seen.head.frameRate, 25.0) << DescribePicture(seen);
  EXPECT_EQ(seen.head.shownFrame, FrameAt(seen.head.shownPosition, 25.0)) << DescribePicture(seen);
  ASSERT_NO_FATAL_FAILURE(CursorKeysShowTheFrame(program, clicked));
  ASSERT_NO_FATAL_FAILURE(PlayingFollowsTheTransport(program));
  const std::wstring saved = work + L"previewed pal.tav";
  EXPECT_EQ(program.HandOver(L"-SAVEAS:" + Quoted(saved) + L" -EXIT"), 0u);
  EXPECT_EQ(program.WaitForExit(), 0u) << program.Failure();
}

// The program started with a media file and a render of it to a wave file
// named on the command line: the render is whole, and the program closes.
void RenderOnTheCommandLine(const std::wstring& media, const std::wstring& rendered) {
  RunningProgram program;
  AnswerProxyNotice(program);
  program.AllowBoxes(true);
  ASSERT_TRUE(program.Start(Quoted(media) + L" -RENDERAS " + Quoted(rendered))) << program.Failure();
  ASSERT_TRUE(program.WaitUntil([&] { return FileExists(rendered) && !FileExists(rendered + L".rendering~"); }))
      << program.Failure() << "; box: " << Narrow(program.BoxText(program.OpenBox()));
  // The progress window stays with its Open and Open Folder buttons, and the
  // notice about a proxy of compressed sound may still be up: close them.
  // (The progress window's button reads "Close" once the render's completion
  // is shown: a click before that would cancel the render.)
  for (int boxes = 0; boxes < 3; ++boxes) {
    HWND box = program.OpenBox();
    if (!box) break;
    const bool notice = program.BoxText(box).find(L"audio proxy") != std::wstring::npos;
    if (!notice && GetDlgItem(box, IDCANCEL) && WindowText(GetDlgItem(box, IDCANCEL)) == L"Cancel") {
      ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(box) || WindowText(GetDlgItem(box, IDCANCEL)) == L"Close"; }),
                  program);
      if (!IsWindow(box)) continue;
    }
    program.ClickBoxButton(box, notice ? IDOK : IDCANCEL);
    ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(box); }), program) << "; the box: " << Narrow(program.BoxText(box));
  }
  // The new project holds the file: closing, the user keeps no changes. The
  // proxy of compressed sound may still be in the making: the user cancels it,
  // and the program's exit code says so.
  bool cancelledWork = false;
  program.AnswerBoxes([&](const std::wstring& text) {
    if (text.find(L"audio proxy") != std::wstring::npos) return IDOK;
    if (text.find(L"background operation") != std::wstring::npos) {
      cancelledWork = true;
      return IDYES;
    }
    return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0;
  });
  program.AllowBoxes(false);
  const DWORD exit = program.Close();
  // A cancel the user chose ends the program with 1, unless the proxy was
  // finished by the time the cancel reached it (nothing was cancelled then).
  if (cancelledWork)
    EXPECT_TRUE(exit == 1u || exit == 0u) << "exit code " << exit << "; " << program.Failure();
  else
    EXPECT_EQ(exit, 0u) << program.Failure();
}

// The text of a small file; empty when there is none.
std::string ReadText(const std::wstring& path) {
  std::string text;
  FILE* f = _wfopen(path.c_str(), L"rb");
  if (!f) return text;
  char block[4096];
  for (size_t n; (n = fread(block, 1, sizeof(block), f)) > 0;) text.append(block, n);
  fclose(f);
  return text;
}

// A 48 kHz file in a new (44.1 kHz) project rendered to a wave file from the
// command line: as many frames as sox makes of it, and every tone of it from
// 1 kHz to 20 kHz at sox's level within 0.1 dB (sox's very high quality
// conversion, made beside the media) and at the source's own level within
// 0.1 dB (the render's conversion is flat to 20 kHz).
void RenderedSoundMatchesSox(const std::wstring& media, const std::wstring& work) {
  const std::wstring source = Copy(media + L"tones48.wav", work, L"tones48.wav");
  const std::wstring rendered = work + L"tones44.wav";
  ASSERT_NO_FATAL_FAILURE(RenderOnTheCommandLine(source, rendered));
  const Sound ours = ReadWave(rendered);
  const Sound theirs = ReadRawFloats(media + L"tones48.sox44.f32", 44100, 2);
  const Sound original = ReadWave(source);
  ASSERT_EQ(original.rate, 48000u);
  ASSERT_EQ(original.channels, 2);
  const int64_t sourceEdge = 4800;
  ASSERT_GT(original.Frames(), 5 * sourceEdge);
  ASSERT_EQ(ours.rate, 44100u);
  ASSERT_EQ(ours.channels, 2);
  EXPECT_EQ(ours.Frames(), theirs.Frames()) << "frames against sox's conversion";
  const int64_t edge = 4410;  // a tenth of a second at either end
  const int64_t to = std::min(ours.Frames(), theirs.Frames()) - edge;
  ASSERT_GT(to, 4 * edge);
  for (const double frequency : {1000.0, 6000.0, 12000.0, 16000.0, 17000.0, 18000.0, 19000.0, 19500.0, 20000.0}) {
    for (int channel = 0; channel < 2; ++channel) {
      const double mine = ToneLevelDb(ours, channel, frequency, edge, to);
      const double sox = ToneLevelDb(theirs, channel, frequency, edge, to);
      const double own = ToneLevelDb(original, channel, frequency, sourceEdge, original.Frames() - sourceEdge);
      EXPECT_NEAR(mine, sox, 0.1) << frequency << " Hz, channel " << channel << ": " << mine << " dB against sox's "
                                  << sox << " dB";
      EXPECT_NEAR(mine, own, 0.1) << frequency << " Hz, channel " << channel << ": " << mine << " dB against the source's "
                                  << own << " dB";
      std::printf("%.0f Hz, channel %d: %.3f dB from the source's level (sox %.3f dB)\n", frequency, channel,
                  mine - own, sox - own);
    }
  }
}

// The encoder's delay ffprobe reports for a file's first sound packet (the
// samples its decoder skips), in the stream's samples; -1 when it says none.
int64_t ReportedEncoderDelay(const std::wstring& file, const std::wstring& work) {
  const std::wstring output = work + L"delay.txt";
  DeleteFileW(output.c_str());
  RunHostProgram("ffprobe",
                 {"-v", "error", "-select_streams", "a:0", "-read_intervals", "%+#1", "-show_packets",
                  "-show_entries", "packet_side_data=skip_samples", "-of", "default=noprint_wrappers=1", "-o",
                  UnixPath(output), UnixPath(file)},
                 work);
  const std::string text = ReadText(output);
  const size_t at = text.find("skip_samples=");
  return at == std::string::npos ? -1 : std::atoll(text.c_str() + at + std::strlen("skip_samples="));
}

// An AAC file at 48 kHz in a new (44.1 kHz) project rendered to a wave file
// from the command line: the whole track reaches the render. Its frames are
// those of ffmpeg's decode converted by sox, within the encoder's delay
// ffprobe reports (at 44.1 kHz), and each of its last eight 256-frame blocks
// holds the energy of sox's conversion there within 1.5 dB (the encoder codes
// noise as noise of a level, which each decoder draws anew), where a lost
// last coding frame leaves silence.
void RenderedAacReachesItsEnd(const std::wstring& media, const std::wstring& work) {
  const std::wstring source = Copy(media + L"noise48.m4a", work, L"noise48.m4a");
  const std::wstring rendered = work + L"noise44.wav";
  ASSERT_NO_FATAL_FAILURE(RenderOnTheCommandLine(source, rendered));
  const Sound ours = ReadWave(rendered);
  const Sound theirs = ReadRawFloats(media + L"noise48.sox44.f32", 44100, 2);
  ASSERT_EQ(ours.rate, 44100u);
  ASSERT_EQ(ours.channels, 2);
  const int64_t delay = ReportedEncoderDelay(source, work);
  ASSERT_GT(delay, 0) << "ffprobe's skip samples of the first packet";
  std::printf("AAC render: %lld frames, sox's conversion of ffmpeg's decode %lld, encoder delay %lld at 48 kHz\n",
              static_cast<long long>(ours.Frames()), static_cast<long long>(theirs.Frames()),
              static_cast<long long>(delay));
  EXPECT_NEAR(double(ours.Frames()), double(theirs.Frames()), double(delay) * 44100 / 48000);
  constexpr int64_t kBlock = 256;
  constexpr int kBlocks = 8;
  const int64_t end = std::min(ours.Frames(), theirs.Frames());
  ASSERT_GT(end, kBlock * kBlocks);
  for (int b = 0; b < kBlocks; ++b) {
    double mine = 0, want = 0;
    for (int64_t i = (end - kBlock * (kBlocks - b)) * 2; i < (end - kBlock * (kBlocks - b - 1)) * 2; ++i) {
      mine += double(ours.samples[size_t(i)]) * ours.samples[size_t(i)];
      want += double(theirs.samples[size_t(i)]) * theirs.samples[size_t(i)];
    }
    ASSERT_GT(want, 1e-4) << "sox's conversion is silent in block " << b;
    EXPECT_NEAR(10 * std::log10(std::max(mine, 1e-12) / want), 0.0, 1.5)
        << "block " << b << " of the last " << kBlocks << " before frame " << end;
  }
}

// An OpenFX plug-in in a folder of OFX_PLUGIN_PATH, written only against the
// published interface (the tests' probe), loaded by the program at start-up:
// it reads the host's label and version, which are the program's own, and
// an instance of it made by the program knows the project's size, extent,
// pixel aspect and rate while it is created.
void OpenFxPlugInsMeetTheProgram(const std::wstring&, const std::wstring& work) {
  const std::wstring program_folder = ProgramPath().substr(0, ProgramPath().find_last_of(L'\\') + 1);
  const std::wstring folder = work + L"ofx";
  CreateDirectoryW(folder.c_str(), nullptr);
  const std::wstring probe = Copy(program_folder + L"..\\plumeengine\\OFX Probe\\probe.ofx", folder + L"\\", L"probe.ofx");
  ASSERT_TRUE(FileExists(probe));
  // A module changed since the last scan is loaded again, not listed from the plug-in cache.
  HANDLE file = CreateFileW(probe.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  SetFileTime(file, nullptr, nullptr, &now);
  CloseHandle(file);
  const std::wstring reports = work + L"probe.txt";
  DeleteFileW(reports.c_str());
  SetEnvironmentVariableW(L"OFX_PLUGIN_PATH", folder.c_str());
  SetEnvironmentVariableW(L"TAVRO_TEST_OFX_PROBE_FILE", reports.c_str());
  RunningProgram program;
  StartAndSettle(program, L"");
  SetEnvironmentVariableW(L"OFX_PLUGIN_PATH", nullptr);
  SetEnvironmentVariableW(L"TAVRO_TEST_OFX_PROBE_FILE", nullptr);
  const std::string text = ReadText(reports);
  EXPECT_NE(text.find("load.label=Tavro Raz;"), std::string::npos) << text;
  EXPECT_NE(text.find("load.version=10 469;"), std::string::npos) << text;
  // The instance the program makes of it while it starts knows the project from its creation.
  EXPECT_NE(text.find("create.label=Tavro Raz;"), std::string::npos) << text;
  for (const char* known : {"create.size=", "create.extent=", "create.aspect=", "create.rate="})
    EXPECT_NE(text.find(known), std::string::npos) << known << " in " << text;
  for (const char* unset : {"create.size=0 0;", "create.extent=0 0;", "create.aspect=0;", "create.rate=0;",
                            "create.size=status", "create.extent=status", "create.aspect=status", "create.rate=status"})
    EXPECT_EQ(text.find(unset), std::string::npos) << unset << " in " << text;
  EXPECT_NE(text.find("create.temporal=1;"), std::string::npos) << text;
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

struct Journey {
  const char* name;
  void (*run)(const std::wstring& media, const std::wstring& work);
};

const Journey kJourneys[] = {
    {"OpenMediaByCommandLine", &OpenMediaByCommandLine},
    {"OpenMediaByTheOpenDialog", &OpenMediaByTheOpenDialog},
    {"PeaksOfMediaOnTheCommandLine", &PeaksOfMediaOnTheCommandLine},
    {"DropFilesAndSave", &DropFilesAndSave},
    {"DroppedMediaShowInTheProjectMediaWindow", &DroppedMediaShowInTheProjectMediaWindow},
    {"PoolItemsShowTheirStates", &PoolItemsShowTheirStates},
    {"PoolItemsTakeTheSkinsItemControl", &PoolItemsTakeTheSkinsItemControl},
    {"PoolItemsTakeTheSkinsItemStrip", &PoolItemsTakeTheSkinsItemStrip},
    {"PlayTwoSeconds", &PlayTwoSeconds},
    {"RenderAsHandedOver", &RenderAsHandedOver},
    {"ALineHandedOverWhileTheLastOnesEndIsToldRunsAfterIt", &ALineHandedOverWhileTheLastOnesEndIsToldRunsAfterIt},
    {"ADamagedBinNameOpensWithTheWarningAndSavesAFileThatOpens", &ADamagedBinNameOpensWithTheWarningAndSavesAFileThatOpens},
    {"PreviewFollowsTheCursorAndPlayback", &PreviewFollowsTheCursorAndPlayback},
    {"PreviewFollowsTheCursorAndPlaybackAt25Fps", &PreviewFollowsTheCursorAndPlaybackAt25Fps},
    {"RenderedSoundMatchesSox", &RenderedSoundMatchesSox},
    {"RenderedAacReachesItsEnd", &RenderedAacReachesItsEnd},
    {"OpenFxPlugInsMeetTheProgram", &OpenFxPlugInsMeetTheProgram},
};

class JourneyTest : public ::testing::TestWithParam<Journey> {};

TEST_P(JourneyTest, Runs) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const Journey& j = GetParam();
  const std::wstring name(j.name, j.name + strlen(j.name));
  j.run(MediaFolder(), WorkFolder(name));
}

INSTANTIATE_TEST_SUITE_P(Journeys, JourneyTest, ::testing::ValuesIn(kJourneys),
                         [](const ::testing::TestParamInfo<Journey>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace journey
