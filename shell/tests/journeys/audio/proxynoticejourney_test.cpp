// The audio proxy's notice and the command line: a file whose compressed
// sound needs a proxy, opened by a command line that ends the program
// (-EXIT), gets its proxy built beside it and saved into the project, and
// the program ends by itself without the notice, which nobody would be there
// to answer. The same file opened by a start the user goes on working in
// shows the notice. With "Create Audio Proxy Files" turned off (a stored
// preference: the Internal page's row, which PreferencesJourney types and
// reads back after a restart) the file opens and saves without one.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "model/core/track.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/projectcontents.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "shell/tests/journeys/scripts/scriptruns.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr char kProxyNoticeToneRate[] = "44100";
constexpr char kProxyNoticeToneSeconds[] = "2";
constexpr wchar_t kProxyNoticeWords[] = L"audio proxy";
constexpr wchar_t kCreateAudioProxiesMetric[] = L"11431";  // "Create Audio Proxy Files"
// The proxy of the file's first audio stream, beside it.
constexpr wchar_t kFirstStreamProxy[] = L".qzap0";
// The stamp chunk a finished proxy ends with.
constexpr GUID kProxyStampChunk = {0x1D185A19, 0xDD87, 0x11D3, {0x81, 0x02, 0x00, 0xC0, 0x4F, 0x60, 0xC0, 0xFA}};

// The proxy was built to its end: it holds its stamp.
bool ProxyIsStamped(const std::wstring& path) {
  std::ifstream file(path.c_str(), std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const auto* stamp = reinterpret_cast<const char*>(&kProxyStampChunk);
  return std::search(bytes.begin(), bytes.end(), stamp, stamp + sizeof(GUID)) != bytes.end();
}

// A stereo tone as Vorbis, which the program reads through a proxy, made in
// a work folder of its own.
std::wstring MakeVorbisTone(const std::wstring& work) {
  const std::wstring clip = work + L"tone.ogg";
  const DWORD made = RunHostProgram("sox", {"-n", "-r", kProxyNoticeToneRate, "-c", "2", UnixPath(clip), "synth",
                                            kProxyNoticeToneSeconds, "sine", "440", "vol", "0.5"},
                                    work);
  return made == 0 ? clip : std::wstring();
}

// Opens the file and saves it as a project by a command line that ends the
// program; no box is answered (one would end the waits with its text).
void OpenSaveAndExit(const std::wstring& clip, const std::wstring& saved) {
  RunningProgram program;
  ASSERT_TRUE(program.Start(Quoted(clip) + L" -SAVEAS:" + Quoted(saved) + L" -EXIT")) << program.Failure();
  ASSERT_STEP(program.WaitForCode(NOTIFY_COMMAND_LINE_DONE), program);
  ASSERT_STEP(program.WaitUntil([&] { return WaitForSingleObject(program.Process(), 0) == WAIT_OBJECT_0; }), program);
  EXPECT_EQ(program.WaitForExit(), 0u) << program.Failure();
}

TEST(ProxyNoticeJourney, ACommandLineThatEndsTheProgramBuildsTheProxyWithoutItsNotice) {
  const KeyTreeSnapshot settings(L"");  // the window settings and lists its runs keep put back as they came
  const std::wstring work = WorkFolder(L"ProxyNotice");
  const std::wstring clip = MakeVorbisTone(work), saved = work + L"tone.tav";
  ASSERT_FALSE(clip.empty()) << "sox made no Vorbis tone";
  const std::wstring proxy = clip + kFirstStreamProxy;
  ASSERT_FALSE(FileExists(proxy));
  OpenSaveAndExit(clip, saved);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(ProxyIsStamped(proxy)) << "the proxy was not built";
  const ProjectSeen seen = ReadProject(saved);
  ASSERT_TRUE(SUCCEEDED(seen.opened));
  EXPECT_EQ(seen.CountEvents(QZTRACK_AUDIO, clip), 1);

  // The user's own start of the file builds the proxy again, with the notice.
  ASSERT_TRUE(DeleteFileW(proxy.c_str()));
  RunningProgram user;
  user.AllowBoxes(true);
  ASSERT_TRUE(user.Start(Quoted(clip))) << user.Failure();
  HWND notice = nullptr;
  ASSERT_STEP(user.WaitUntil([&] {
                notice = user.OpenBox();
                return notice && user.BoxText(notice).find(kProxyNoticeWords) != std::wstring::npos;
              }),
              user);
  user.ClickBoxButton(notice, IDOK);
  ASSERT_STEP(user.WaitUntil([&] { return !user.OpenBox(); }), user);
  // The user leaves the project made of the file unsaved.
  user.AllowBoxes(false);
  user.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  // A close while the proxy is built waits for it (read only then: the
  // program writes it unshared).
  EXPECT_EQ(user.Close(), 0u) << user.Failure();
  EXPECT_TRUE(ProxyIsStamped(proxy)) << "the proxy was not built";
}

TEST(ProxyNoticeJourney, WithProxyFilesTurnedOffTheFileOpensWithoutOne) {
  const KeyTreeSnapshot settings(L"");
  StoreNumber(kCreateAudioProxiesMetric, 0);
  const std::wstring work = WorkFolder(L"ProxyNoticeOff");
  const std::wstring clip = MakeVorbisTone(work), saved = work + L"tone.tav";
  ASSERT_FALSE(clip.empty()) << "sox made no Vorbis tone";
  OpenSaveAndExit(clip, saved);
  if (HasFatalFailure()) return;
  EXPECT_FALSE(FileExists(clip + kFirstStreamProxy)) << "a proxy was built with the preference off";
  const ProjectSeen seen = ReadProject(saved);
  ASSERT_TRUE(SUCCEEDED(seen.opened));
  EXPECT_EQ(seen.CountEvents(QZTRACK_AUDIO, clip), 1) << "the sound did not reach the project";
  EXPECT_EQ(StoredNumber(kCreateAudioProxiesMetric), 0) << "the run changed the preference";
}

}  // namespace
}  // namespace journey
