/*
 * Drives the running program through its own dialogs to make a project matched to a clip, then
 * opens the saved file in this process to check its format. MatchedProject is the way in: it looks
 * in its map of finished projects, calls MakeMatchedProject when the clip is not there, and
 * accepts the result only after ReadSavedFormat confirms the frame size. Failures travel as text,
 * with an empty string meaning success.
 */
#include "shell/tests/journeys/harness/matchedproject.h"

#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <map>

#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/lifecycle/projectlifecycle.h"
#include "model/video/videocontext.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/harness/opendialog.h"
#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {
namespace {

constexpr WPARAM kMatchedProjectFileProperties = 32141;  // File > Properties...
constexpr int kMatchedProjectVideoHeight = 1507, kMatchedProjectMatchMedia = 1769;


// Each step waits for a visible result of the one before it, and the first that does not come ends
// the run with a message naming it.
std::string MakeMatchedProject(const std::wstring& clip, int height, const std::wstring& project) {
  RunningProgram program;
  // A clip whose sound is compressed gets its audio proxy built when it is
  // first opened: the notice is answered as the user does.
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"audio proxy") != std::wstring::npos ? IDOK : 0; });
  if (!program.Start(Quoted(clip))) return "not started: " + program.Failure();
  if (!program.WaitForStatus(L"Init Complete") || !program.WaitForStatus(L"Idle")) return "not idle: " + program.Failure();
  // Posted and not sent, because a sent command returns only when its handler does, which for a
  // modal sheet is after it closes.
  PostMessageW(program.Frame(), WM_COMMAND, kMatchedProjectFileProperties, 0);
  HWND sheet = nullptr, page = nullptr;
  program.AllowBoxes(true);
  if (!program.WaitUntil([&] {
        sheet = program.OpenBox();
        page = sheet ? reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)) : nullptr;
        // The sheet counts as ready only when its current page has the Match Media button; one
        // that stays on another page ends as "no Video page".
        return page && GetDlgItem(page, kMatchedProjectMatchMedia);
      }))
    return "no Video page: " + program.Failure();
  program.ClickBoxButton(page, kMatchedProjectMatchMedia);
  HWND chooser = nullptr;
  if (!program.WaitUntil([&] { return (chooser = DialogBesides(program, sheet)) != nullptr; }))
    return "no Match Media dialog: " + program.Failure();
  if (const ::testing::AssertionResult chosen = ChooseInOpenDialog(program, chooser, clip); !chosen)
    return std::string("the clip was not chosen: ") + chosen.message();
  const std::wstring shown = std::to_wstring(height);
  // The height field showing the expected number tells that the clip's format has reached the
  // page. The width is checked later, in the saved file.
  if (!program.WaitUntil([&] { return WindowText(GetDlgItem(page, kMatchedProjectVideoHeight)) == shown; }))
    return "height shown: " + Narrow(WindowText(GetDlgItem(page, kMatchedProjectVideoHeight)));
  program.ClickBoxButton(sheet, IDOK);
  // The save is handed over only once the sheet is gone, so that it comes after OK has been
  // handled.
  if (!program.WaitUntil([&] { return !IsWindow(sheet); })) return "the sheet stays: " + program.Failure();
  program.AllowBoxes(false);
  if (program.HandOver(L"-SAVEAS:" + Quoted(project) + L" -EXIT") != 0) return "the hand-over failed";
  const DWORD exit = program.WaitForExit();
  if (exit != 0) return "the program ended with " + std::to_string(exit) + ": " + program.Failure();
  return "";
}

}  // namespace

std::string SavedFormat::Describe() const {
  char text[160];
  std::snprintf(text, sizeof text, "%s%d x %d, field order %d, %.4f fps, pixel aspect %.4f", read ? "" : "(not read) ",
                width, height, fieldOrder, frameRate, pixelAspect);
  return text;
}

// When the project does not open or its context cannot be locked, the defaults come back: read is
// false and the size is 0 x 0, which Describe marks as "(not read)".
SavedFormat ReadSavedFormat(const std::wstring& path) {
  SavedFormat seen;
  QZPROJECT* project = nullptr;
  if (FAILED(Project_OpenFromPath(path.c_str(), &project, FALSE)) || !project) return seen;
  const int active = Project_GetActiveVideoContext(project, FALSE);
  if (QZVIDEOCONTEXT* context = Project_LockVideoContext(project, active, QZVCLOCK_READ)) {
    seen.read = true;
    seen.width = context->settings.width;
    seen.height = context->settings.height;
    seen.fieldOrder = context->settings.format.fieldWord;
    seen.frameRate = context->settings.format.frameRate;
    seen.pixelAspect = context->settings.format.pixelAspect;
    // The context belongs to the project, so it is unlocked before the project is destroyed.
    Project_UnlockVideoContext(project, context, QZVCLOCK_READ, FALSE);
  }
  Project_Destroy(project, TRUE, FALSE);
  return seen;
}

std::wstring MatchedProject(const std::wstring& clip, int width, int height, std::string* failure) {
  static std::map<std::wstring, std::wstring> made;
  // The clip's path alone is the key: a repeated call returns the stored project without comparing
  // the size again and leaves the failure text as it was.
  if (auto found = made.find(clip); found != made.end()) return found->second;
  // Both separators count, so "media/a.avi" gives "a.avi". With no separator, npos + 1 wraps to 0
  // and the whole name is kept.
  const std::wstring name = clip.substr(clip.find_last_of(L"\\/") + 1);
  const std::wstring project = WorkFolder(L"matched " + name) + L"matched.tav";
  *failure = MakeMatchedProject(clip, height, project);
  if (!failure->empty()) return L"";
  const SavedFormat format = ReadSavedFormat(project);
  // Only the frame size decides; field order, frame rate and pixel aspect are just reported.
  if (format.width != width || format.height != height) {
    *failure = "the saved project is " + format.Describe();
    return L"";
  }
  std::printf("project matched to %s: %s\n", Narrow(name).c_str(), format.Describe().c_str());
  // Stored only after the check, so a clip that failed is tried afresh on the next call.
  made[clip] = project;
  return project;
}

}  // namespace journey
