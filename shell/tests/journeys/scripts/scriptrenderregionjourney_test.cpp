// A script's render of the loop region and of a range it does not wait for,
// as a user runs it from the command line on the project tavro.exe made of
// a DV clip: the script selects frames 6 to 17 and renders the region
// through the AVI format's NTSC Uncompressed template (its own range
// argument unused) with the project's path in the file, then frames 18 to
// 27 without waiting (the render's status says started; WaitForJobs waits
// for it). Each file holds its span's frames, matching ffmpeg's decode of
// the clip (PSNR); only the first names the project. A third render, of the
// whole project over a file that is there, is cancelled by the script while
// it runs (CancelBackgroundJob, as the progress window's Cancel): the file
// is left as it was. Paths the render may
// not write are refused with E_INVALIDARG before anything renders: one of
// 260 characters, the clip the project plays (left as it was), none.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace script_render_region {

// Spans in frames of the clip's 30000/1001 rate (the clip has 29).
constexpr int kRegionFirstFrame = 6, kRegionFrames = 12;
constexpr int kRangeFirstFrame = 18, kRangeFrames = 10;
const std::vector<int> kRegionCheckedFrames = {0, 5, 11};
const std::vector<int> kRangeCheckedFrames = {0, 4, 9};
// As the sub-clip journey judges the same clip's frames (43.5 dB measured
// there; a frame of another span gives about 22 dB).
constexpr double kRegionMinPsnr = 32.0;
constexpr wchar_t kRegionProjectName[] = L"region source.tav";
constexpr char kRegionKeptBytes[] = "the file a cancelled render leaves as it was";

constexpr const char* kRegionScript =
    "var P = Tavro.Project, R = Tavro.Renderer, a = Tavro.Arguments.split('|'), S = 10000000;\r\n"
    "var frame = 1001 * S / 30000, BAD = 0x80070057;\r\n"
    "function check(c, what) { if (!c) throw new Error(what); }\r\n"
    "function code(f) { try { f(); } catch (x) { return x.number >>> 0; } return 0; }\r\n"
    "try {\r\n"
    "  var c = R.Find('.avi'), ntsc = null;\r\n"
    "  for (var i = 1; i < R.TemplateCount(c); ++i) if (R.Template(c, i).Name == 'NTSC Uncompressed') ntsc = R.Template(c, i);\r\n"
    "  check(ntsc != null, 'the NTSC Uncompressed template');\r\n"
    "  Tavro.SetSelection(Math.round(+a[3] * frame), Math.round(+a[4] * frame));\r\n"
    "  var done = ntsc.Render(a[0], 0, S, { LoopRegionOnly: true, EmbedProjectPath: true });\r\n"
    "  check(done == 4, 'the region rendered: ' + done);\r\n"
    "  var started = ntsc.Render(a[1], Math.round(+a[5] * frame), Math.round(+a[6] * frame), { Wait: false });\r\n"
    "  check(started == 2, 'the range started: ' + started);\r\n"
    "  Tavro.WaitForJobs();\r\n"
    "  var queued = ntsc.Render(a[8], 0, 0, { Wait: false }), cancelled = false;\r\n"
    "  check(queued == 2, 'the whole project started: ' + queued);\r\n"
    "  for (var until = new Date().getTime() + 10000; !cancelled && new Date().getTime() < until;)\r\n"
    "    cancelled = Tavro.CancelBackgroundJob();\r\n"
    "  check(cancelled, 'a running render to cancel');\r\n"
    "  Tavro.WaitForJobs();\r\n"
    "  check(!Tavro.CancelBackgroundJob(), 'nothing left to cancel');\r\n"
    "  var long = a[1].substring(0, a[1].lastIndexOf('\\\\') + 1);\r\n"
    "  while (long.length < 256) long += 'x';\r\n"
    "  long += '.avi';\r\n"
    "  check(code(function () { ntsc.Render(long); }) == BAD, 'a path of 260 characters');\r\n"
    "  check(code(function () { ntsc.Render(a[2]); }) == BAD, 'the clip the project plays, ' + Tavro.Media.Path(Tavro.Media.IdAt(0)) + ' ' + a[2]);\r\n"
    "  check(code(function () { ntsc.Render(''); }) == BAD, 'no path');\r\n"
    "} catch (x) { P.Summary(0) = 'failed: ' + x.message + ' (' + (x.number >>> 0).toString(16) + ')'; }\r\n"
    "Tavro.SaveProjectAs(a[7]);\r\n";

std::string RegionFileBytes(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Whether the file holds the text in UTF-16 (as a project's path is kept in a render's link).
bool RegionFileNames(const std::string& bytes, const std::wstring& text) {
  std::string wide;
  for (wchar_t c : text) wide += std::string{char(c & 0xFF), char(c >> 8)};
  return bytes.find(wide) != std::string::npos;
}

TEST(ScriptRenderRegionJourney, AScriptRendersTheLoopRegionAndARangeItDoesNotWaitForAndIsRefusedPathsItMayNotWrite) {
  const std::wstring work = WorkFolder(L"script render region");
  const std::wstring clip = MediaFolder() + L"render_ntsc.dv";
  ASSERT_TRUE(FileExists(clip)) << Narrow(clip);
  const std::string clipBefore = RegionFileBytes(clip);
  const std::wstring made = work + kRegionProjectName, saved = work + L"rendered.tav";
  const std::wstring region = work + L"region.avi", range = work + L"range.avi", script = work + L"region.js";
  const std::wstring cancelled = work + L"cancelled.avi";
  for (const std::wstring& old : {saved, region, range}) DeleteFileW(old.c_str());
  std::ofstream(cancelled.c_str(), std::ios::binary | std::ios::trunc) << kRegionKeptBytes;
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(Quoted(clip), made));
  ASSERT_NO_FATAL_FAILURE(WriteScriptFile(script, kRegionScript));
  const std::wstring arguments = region + L"|" + range + L"|" + clip + L"|" + std::to_wstring(kRegionFirstFrame) +
                                 L"|" + std::to_wstring(kRegionFrames) + L"|" + std::to_wstring(kRangeFirstFrame) +
                                 L"|" + std::to_wstring(kRangeFrames) + L"|" + saved + L"|" + cancelled;
  ASSERT_NO_FATAL_FAILURE(RunRenderingScriptUntilSaved(made, script, arguments, saved));
  ProjectSeen seen;
  ASSERT_TRUE(ReadScriptSavedProject(saved, &seen));
  EXPECT_EQ(RegionFileBytes(clip), clipBefore) << "the clip the project plays is as it was";
  EXPECT_EQ(RegionFileBytes(cancelled), kRegionKeptBytes) << "the cancelled render's file is as it was";

  const struct {
    const std::wstring& file;
    int firstFrame, frames;
    const std::vector<int>& checked;
    bool namesProject;
    const char* what;
  } renders[] = {
      {region, kRegionFirstFrame, kRegionFrames, kRegionCheckedFrames, true, "the loop region"},
      {range, kRangeFirstFrame, kRangeFrames, kRangeCheckedFrames, false, "the range not waited for"},
  };
  for (const auto& r : renders) {
    ASSERT_TRUE(FileExists(r.file)) << r.what;
    const ProbedVideo probed = ProbeVideo(r.file, work);
    EXPECT_EQ(probed.width, 720) << r.what << ": " << probed.Describe();
    EXPECT_EQ(probed.height, 480) << r.what << ": " << probed.Describe();
    EXPECT_EQ(probed.frames, r.frames) << r.what << ": " << probed.Describe();
    EXPECT_EQ(RegionFileNames(RegionFileBytes(r.file), kRegionProjectName), r.namesProject) << r.what;
    const std::string span = "trim=start_frame=" + std::to_string(r.firstFrame) + ",setpts=PTS-STARTPTS";
    ASSERT_NO_FATAL_FAILURE(ExpectFramesMatch(r.file, clip, {{r.checked, span, r.what}}, kRegionMinPsnr, work));
  }
}

}  // namespace script_render_region
}  // namespace journey
