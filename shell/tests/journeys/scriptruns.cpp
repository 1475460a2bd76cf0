#include "shell/tests/journeys/scriptruns.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <fstream>

#include "shell/app/framemessages.h"
#include "shell/tests/journeys/framepeer.h"
#include "shell/tests/journeys/runningprogram.h"

namespace journey {

namespace {

constexpr DWORD kRenderTimeoutMs = 180000;

int NoToSaving(const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; }

}  // namespace

std::wstring QuotedArgument(const std::wstring& path) { return L"\"" + path + L"\""; }

void WriteScriptFile(const std::wstring& path, const std::string& text) {
  std::ofstream out(path.c_str(), std::ios::binary);
  out << text;
  out.close();
  ASSERT_TRUE(out.good() && FileExists(path)) << Narrow(path);
}

void MakeProjectFromCommandLine(const std::wstring& files, const std::wstring& path) {
  RunningProgram program;
  ASSERT_TRUE(program.Start(files + L" -SAVEAS:" + QuotedArgument(path) + L" -EXIT")) << program.Failure();
  ASSERT_TRUE(program.WaitForCode(NOTIFY_COMMAND_LINE_DONE)) << program.Failure();
  ASSERT_EQ(program.WaitForExit(), 0u) << program.Failure();
  ASSERT_TRUE(FileExists(path)) << Narrow(path);
}

void RunScriptUntilSaved(const std::wstring& project, const std::wstring& script, const std::wstring& arguments,
                         const std::wstring& saved) {
  RunningProgram program;
  ASSERT_TRUE(program.Start(QuotedArgument(project) + L" -SCRIPTARGS:" + QuotedArgument(arguments) + L" -SCRIPT:" +
                            QuotedArgument(script)))
      << program.Failure();
  ASSERT_TRUE(program.WaitForCode(NOTIFY_COMMAND_LINE_DONE)) << program.Failure();
  ASSERT_TRUE(FileExists(saved)) << "box: " << Narrow(program.BoxText(program.OpenBox()));
  program.AnswerBoxes(&NoToSaving);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

void RenderUncompressedNtsc(const std::wstring& project, const std::wstring& out) {
  RunningProgram renderer;
  renderer.AllowBoxes(true);
  renderer.AnswerBoxes(&NoToSaving);
  ASSERT_TRUE(renderer.Start(QuotedArgument(project) + L" -RENDERAS " + QuotedArgument(out + L"|NTSC Uncompressed") +
                             L" -EXIT"))
      << renderer.Failure();
  ASSERT_TRUE(renderer.WaitUntil([&] { return WaitForSingleObject(renderer.Process(), 0) == WAIT_OBJECT_0; },
                                 kRenderTimeoutMs))
      << renderer.Failure();
  EXPECT_EQ(renderer.WaitForExit(), 0u) << renderer.Failure();
  ASSERT_TRUE(FileExists(out)) << Narrow(out);
}

void ExpectFramesMatch(const std::wstring& rendered, const std::wstring& source, const std::vector<FrameSpan>& spans,
                       double minPsnr, const std::wstring& work) {
  for (const FrameSpan& span : spans) {
    std::string why;
    const std::vector<FramePsnr> measured = ComparedFrames(rendered, source, span.chain, span.frames, work, &why);
    ASSERT_EQ(measured.size(), span.frames.size()) << span.what << ": " << why;
    for (const FramePsnr& m : measured) {
      EXPECT_GE(m.psnr, minPsnr) << span.what << " at frame " << m.frame;
      std::printf("%s at frame %d: %.1f dB\n", span.what, m.frame, m.psnr);
    }
  }
}

}  // namespace journey
