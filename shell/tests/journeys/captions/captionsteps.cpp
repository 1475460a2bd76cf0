/*
 * Drives the program through making, importing into, saving and rendering projects, then reads the
 * results back from disk. The steps hand work on through files: a project made by one run is
 * opened, changed and saved under the same path by the next. Caption files are read two ways into
 * the same record type, once through the caption library's callback and once by converting to
 * SubRip with an external tool and parsing that. Steps returning void stop at a fatal assertion,
 * which ends only that function.
 */
#include "shell/tests/journeys/captions/captionsteps.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "captions/cc608/cc608codec.h"
#include "captions/files/captionformats.h"
#include "framework/rounding.h"
#include "kernel/vocabulary/commandids.h"
#include "model/core/commandmarker.h"
#include "model/core/markers.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/video/videocontext.h"
#include "persistence/projectsave.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/harness/opendialog.h"
#include "shell/tests/journeys/harness/poolwindow.h"

namespace journey {

// Works only in functions returning void, since a fatal gtest assertion expands to a plain return.
#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

namespace {

// One second in 100 ns units.
constexpr int64_t kSecond = 10000000;

// Called once for a record, which it owns and must free along with the text, even when the
// conversion fails or yields nothing.
HRESULT CollectSideCaption(CCLib::CaptionData* record, void* user) {
  wchar_t* text = nullptr;
  int32_t count = 0;
  if (SUCCEEDED(CC608_DataToText(record, &text, &count)) && text && count > 0)
    static_cast<std::vector<SideCaption>*>(user)->push_back(
        {record->start, record->display, std::wstring(text, count), record->channel & 0xFF});
  free(text);
  free(record);
  return S_OK;
}

}  // namespace


// On a failed open the HRESULT stays in `opened` and the list is empty, so callers can tell that
// from a project without command markers.
CaptionsSeen ReadCommands(const std::wstring& path) {
  CaptionsSeen seen;
  QZPROJECT* project = nullptr;
  seen.opened = Project_OpenFromPath(path.c_str(), &project, FALSE);
  if (FAILED(seen.opened) || !project) return seen;
  seen.frameRate = Project_GetVideoFrameRate(project, Project_GetActiveVideoContext(project, FALSE));
  if (tQZLIST* list = Project_GetCommandMarkerList(project)) {
    for (int i = 0; i < list->count; ++i) {
      const _qzmarker* m = *QzList_Item<_qzmarker*>(list, i);
      // Fresh zeroed buffers on each pass keep one marker's text out of the next.
      wchar_t command[64] = {}, parameter[4096] = {};
      CommandMarker_SplitText(command, 64, parameter, 4096, m->comment);
      seen.commands.push_back({m->position, m->name ? m->name : L"", command, parameter});
    }
  }
  // Everything kept has been copied into strings by now, so the project can go.
  Project_Destroy(project, TRUE, FALSE);
  return seen;
}

// Uses EXPECT rather than ASSERT because it returns a value.
CaptionsSeen SaveAndRead(RunningProgram& program, const std::wstring& saved) {
  EXPECT_TRUE(SaveWithKeys(program, saved)) << "the project was not saved: " << program.Failure();
  CaptionsSeen seen;
  program.WaitUntil([&] {
    seen = ReadCommands(saved);
    // A sharing violation means the file is still held open elsewhere, so only that result is
    // retried; any other ends the wait.
    return seen.opened != HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION);
  });
  EXPECT_TRUE(SUCCEEDED(seen.opened)) << Narrow(saved);
  return seen;
}

void ImportByTheMenu(RunningProgram& program, const std::wstring& path) {
  program.AllowBoxes(true);
  // Posted, not sent: a sent message would not return while the command's modal dialog is open,
  // and the steps below could not run.
  PostMessageW(program.Frame(), WM_COMMAND, MAKEWPARAM(CMD_FILE_IMPORT_CLOSED_CAPTIONING, 0), 0);
  HWND dialog = nullptr;
  ASSERT_STEP(program.WaitUntil([&] { return (dialog = program.OpenBox()) != nullptr; }), program);
  HWND name = FileNameBox(dialog);
  ASSERT_NE(name, nullptr) << Narrow(program.BoxText(dialog));
  SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
  program.ClickBoxButton(dialog, IDOK);
  ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(dialog); }), program);
  program.AllowBoxes(false);
}

// Adding 0.5 rounds to the nearest 100 ns before the cast truncates, so 1.5 s becomes exactly
// 15000000. Going to a frame number and back then puts the time on a frame boundary.
int64_t OnFrame(double seconds, double rate) {
  return FrameToTime(TimeToFrame(static_cast<int64_t>(seconds * kSecond + 0.5), rate), rate);
}

// Text for assertion messages, giving each marker's position, command and name.
std::string Describe(const CaptionsSeen& seen) {
  std::string text;
  for (const CommandSeen& c : seen.commands)
    text += " [" + std::to_string(c.position) + " " + Narrow(c.command) + " '" + Narrow(c.name) + "']";
  return text.empty() ? " none" : text;
}

void MakeProject(const std::wstring& arguments, const std::wstring& project) {
  RunningProgram maker;
  ASSERT_TRUE(maker.Start(arguments + L" -SAVEAS:" + Quoted(project) + L" -EXIT")) << maker.Failure();
  ASSERT_STEP(maker.WaitForCode(NOTIFY_COMMAND_LINE_DONE), maker);
  ASSERT_EQ(maker.WaitForExit(), 0u);
}

void ImportIntoTheProject(const std::wstring& project, const std::wstring& file, size_t commands) {
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(project))) << program.Failure();
  ASSERT_NO_FATAL_FAILURE(ImportByTheMenu(program, file));
  // The count is checked on the saved file, not on what the running program holds.
  const CaptionsSeen markers = SaveAndRead(program, project);
  ASSERT_EQ(markers.commands.size(), commands) << Describe(markers);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

void RenderByTheCommandLine(const std::wstring& project, const std::wstring& target) {
  constexpr DWORD kRenderMs = 180000;
  RunningProgram render;
  render.AllowBoxes(true);
  ASSERT_TRUE(render.Start(Quoted(project) + L" -RENDERAS " + Quoted(target) + L" -EXIT")) << render.Failure();
  // Polls the process handle with a zero timeout, so the wait ends when the process does, or after
  // three minutes.
  ASSERT_STEP(render.WaitUntil([&] { return WaitForSingleObject(render.Process(), 0) == WAIT_OBJECT_0; }, kRenderMs),
              render);
  ASSERT_EQ(render.WaitForExit(), 0u);
}

// Appends to `captions` without clearing it, so a reused vector keeps its earlier entries.
HRESULT ReadSideCaptions(const std::wstring& file, double frameRate, std::vector<SideCaption>* captions) {
  CCLib::CaptionReader reader;
  reader.frameRate = frameRate;
  reader.callback = CollectSideCaption;
  reader.user = captions;
  return CCLib::CaptionFile_Import(file.c_str(), reader);
}

namespace {

// The captions of a SubRip file a peer wrote.
std::vector<SideCaption> ReadPeerSubRip(const std::wstring& srt) {
  std::vector<SideCaption> out;
  std::ifstream in(srt.c_str(), std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    int h = 0, m = 0, s = 0, ms = 0;
    // Cue numbers and other lines without an arrow and a full start time are skipped.
    if (line.find("-->") == std::string::npos || std::sscanf(line.c_str(), "%d:%d:%d,%d", &h, &m, &s, &ms) != 4)
      continue;
    int eh = 0, em = 0, es = 0, ems = 0;
    const size_t arrow = line.find("-->");
    std::sscanf(line.c_str() + arrow + 3, "%d:%d:%d,%d", &eh, &em, &es, &ems);
    std::string text;
    // A cue's text runs to a blank line or the end of the file; "\r" alone is a blank line with a
    // CRLF ending.
    while (std::getline(in, line) && !line.empty() && line != "\r")
      text += (text.empty() ? "" : "\n") + line.substr(0, line.find('\r'));
    // The font and placement tags are layout, not text.
    for (const char* open : {"<", "{"}) {
      const char close = *open == '<' ? '>' : '}';
      for (size_t at; (at = text.find(open)) != std::string::npos;) {
        const size_t end = text.find(close, at);
        // A tag never closed takes the rest of the text with it. "<i>Hi</i>" becomes "Hi".
        text.erase(at, end == std::string::npos ? std::string::npos : end - at + 1);
      }
    }
    // UTF-8 never decodes to more UTF-16 units than it has bytes, so the byte count is room
    // enough.
    std::wstring wide(text.size(), L'\0');
    wide.resize(text.empty() ? 0
                             : MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                                                   static_cast<int>(wide.size())));
    // Milliseconds times 10000 give 100 ns units: 00:01:02,500 is 62500 ms, stored as 625000000.
    out.push_back({(int64_t(h) * 3600000 + m * 60000 + s * 1000 + ms) * 10000,
                   (int64_t(eh) * 3600000 + em * 60000 + es * 1000 + ems) * 10000, wide});
  }
  return out;
}

}  // namespace

std::vector<SideCaption> PeerCaptions(const std::wstring& file, const std::wstring& work) {
  const std::wstring srt = work + L"peer.srt";
  // Removes an earlier run's output, so it can't be taken for this one's.
  DeleteFileW(srt.c_str());
  if (RunHostProgram("ffmpeg", {"-hide_banner", "-nostdin", "-v", "error", "-y", "-i", UnixPath(file), "-f", "srt",
                                UnixPath(srt)},
                     work) != 0)
    return {};
  return ReadPeerSubRip(srt);
}

std::vector<SideCaption> TtconvCaptions(const std::wstring& file, const std::wstring& work) {
  const std::wstring srt = work + L"ttconv.srt";
  DeleteFileW(srt.c_str());
  // The paths reach the script as $0 and $1, so spaces in them need no further escaping.
  if (RunHostProgram("sh", {"-c", "exec ttconv convert -i \"$0\" -o \"$1\" >/dev/null 2>&1", UnixPath(file), UnixPath(srt)},
                     work) != 0)
    return {};
  return ReadPeerSubRip(srt);
}

}  // namespace journey
