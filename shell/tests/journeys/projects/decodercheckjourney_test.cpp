// A clip the system decoders' checker passed in one run opens in the next run
// without the checker: the first run of "clip -RENDERAS out.avi -EXIT" starts
// the checker beside the program and keeps the clip's pass in the user's local
// application data; the second starts none and renders the same file, byte
// for byte. A copy of the clip with other bytes under the same name is
// checked again.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cwctype>
#include <string>
#include <vector>

#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {
namespace {

constexpr DWORD kDecoderCheckRunTimeoutMs = 180000;
constexpr wchar_t kDecoderCheckProgramName[] = L"tavro_decodercheck.exe";
constexpr wchar_t kDecoderCheckClipName[] = L"checked clip.mp4";


std::vector<uint8_t> DecoderCheckReadBytes(const std::wstring& path) {
  std::vector<uint8_t> bytes;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return bytes;
  LARGE_INTEGER size{};
  GetFileSizeEx(file, &size);
  bytes.resize(static_cast<size_t>(size.QuadPart));
  DWORD read = 0;
  if (!bytes.empty() && !ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr)) read = 0;
  bytes.resize(read);
  CloseHandle(file);
  return bytes;
}

// Whether a checker runs as a child of the process `parent`.
bool CheckerRunsUnder(DWORD parent) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return false;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  bool found = false;
  for (BOOL more = Process32FirstW(snapshot, &entry); more && !found; more = Process32NextW(snapshot, &entry))
    found = entry.th32ParentProcessID == parent && _wcsicmp(entry.szExeFile, kDecoderCheckProgramName) == 0;
  CloseHandle(snapshot);
  return found;
}

// Runs the line to the program's end, looking for its checker meanwhile.
DWORD RunWatchingTheChecker(const std::wstring& arguments, bool* sawChecker, std::string* failure) {
  *sawChecker = false;
  RunningProgram program;
  program.AllowBoxes(true);
  if (!program.Start(arguments)) {
    *failure = program.Failure();
    return 0xDEAD;
  }
  const DWORD id = GetProcessId(program.Process());
  if (!program.WaitUntil([&] {
        *sawChecker = *sawChecker || CheckerRunsUnder(id);
        return WaitForSingleObject(program.Process(), 0) == WAIT_OBJECT_0;
      }, kDecoderCheckRunTimeoutMs)) {
    *failure = program.Failure();
    return 0xDEAD;
  }
  return program.WaitForExit();
}

// The answer file's text, lower case.
std::wstring DecoderCheckKeptText() {
  wchar_t local[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, local))) return L"";
  const std::vector<uint8_t> bytes = DecoderCheckReadBytes(std::wstring(local) + L"\\Tavro Raz\\10.0\\DecoderChecks.dat");
  std::wstring text(bytes.size() / sizeof(wchar_t), L'\0');
  std::copy(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(text.size() * sizeof(wchar_t)),
            reinterpret_cast<uint8_t*>(text.data()));
  for (wchar_t& c : text) c = static_cast<wchar_t>(towlower(c));
  return text;
}

size_t DecoderCheckCount(const std::wstring& text, const std::wstring& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::wstring::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(DecoderCheckJourney, AClipCheckedInOneRunOpensInTheNextWithoutTheChecker) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"decoder checks");
  // A path of this test's own: no earlier journey's pass stands for it.
  const std::wstring clip = work + std::to_wstring(GetTickCount64()) + L" " + kDecoderCheckClipName;
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"clip.mp4").c_str(), clip.c_str(), FALSE));
  std::wstring key = clip.substr(clip.find_last_of(L'\\') + 1) + L"|";
  for (wchar_t& c : key) c = static_cast<wchar_t>(towlower(c));
  auto render = [&](const wchar_t* out, bool* sawChecker, std::string* failure) {
    return RunWatchingTheChecker(Quoted(clip) + L" -TIMESELECT:0;1 -RENDERAS " +
                                     Quoted(work + out) + L" -EXIT",
                                 sawChecker, failure);
  };
  bool sawChecker = false;
  std::string failure;
  ASSERT_EQ(render(L"first.avi", &sawChecker, &failure), 0u) << failure;
  EXPECT_TRUE(sawChecker) << "the first open of the clip started no checker";
  EXPECT_EQ(DecoderCheckCount(DecoderCheckKeptText(), key), 1u) << "the clip's pass is not kept";

  ASSERT_EQ(render(L"second.avi", &sawChecker, &failure), 0u) << failure;
  EXPECT_FALSE(sawChecker) << "the clip's kept pass did not spare the checker";
  const std::vector<uint8_t> first = DecoderCheckReadBytes(work + L"first.avi");
  ASSERT_GT(first.size(), 100000u);
  EXPECT_TRUE(first == DecoderCheckReadBytes(work + L"second.avi")) << "the renders differ";

  // Other bytes under the clip's name (a free box after the film) are checked again.
  std::vector<uint8_t> longer = DecoderCheckReadBytes(clip);
  const uint8_t freeBox[8] = {0, 0, 0x10, 0, 'f', 'r', 'e', 'e'};
  longer.insert(longer.end(), freeBox, freeBox + 8);
  longer.resize(longer.size() + 4096 - 8, 0);
  HANDLE file = CreateFileW(clip.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD put = 0;
  WriteFile(file, longer.data(), static_cast<DWORD>(longer.size()), &put, nullptr);
  CloseHandle(file);
  ASSERT_EQ(put, longer.size());
  ASSERT_EQ(RunWatchingTheChecker(Quoted(clip) + L" -EXIT", &sawChecker, &failure), 0u) << failure;
  EXPECT_TRUE(sawChecker) << "a changed clip was taken on its earlier pass";
  EXPECT_EQ(DecoderCheckCount(DecoderCheckKeptText(), key), 2u);
}

}  // namespace
}  // namespace journey
