// A media generator package dragged out of the Plug-In Manager onto the
// timeline: the store of the program's user holds a package of the tests'
// OpenFX colour generator (plain red, its default), the manager opens with
// Ctrl+Alt+1, its folder tree opens Video > Media Generators > Media
// Generator Packages, and the package's item is dragged with the real mouse
// onto the empty timeline. The drop makes an event of a new generated medium
// of the colour generator, 10 seconds long, which the saved project holds;
// ffmpeg's decode of the program's render of that project is red where the
// event plays.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "kernel/ui/qzexplorerctl.h"
#include "kernel/videofx/qzfxpackage.h"
#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "shell/tests/journeys/harness/journeypackages.h"
#include "shell/tests/journeys/harness/journeyplugins.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/peers/framepeer.h"
#include "persistence/projectsave.h"

namespace journey {
namespace {

constexpr wchar_t kGeneratorPackageStrip[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kGeneratorPackageName[] = L"Journey Red Field";
constexpr wchar_t kGeneratorPackageColour[] = L"{Plume:net.tavro.test.colour}";
constexpr int kGeneratorPackageTextChars = 260;
constexpr int64_t kGeneratorPackageSecond = 10000000;
constexpr int64_t kGeneratorPackageLength = 10 * kGeneratorPackageSecond;  // a package's medium without keyframes
constexpr double kGeneratorPackageRate = 30000.0 / 1001.0;                 // the NTSC render's frames a second
constexpr int kGeneratorPackageWidth = 720, kGeneratorPackageHeight = 480;
constexpr double kGeneratorPackageTolerance = 1.5;


// The colour generator where the program and this process look for OpenFX plug-ins.
struct GeneratorPackagePlugIns {
  GeneratorPackagePlugIns() {
    const std::wstring programFolder = ProgramPath().substr(0, ProgramPath().find_last_of(L'\\') + 1);
    folder = programFolder + L"..\\plumeengine\\OFX Video Plug-Ins\\Generators";
    found = FileExists(folder + L"\\colour.ofx");
    SetEnvironmentVariableW(L"OFX_PLUGIN_PATH", folder.c_str());
  }
  ~GeneratorPackagePlugIns() { SetEnvironmentVariableW(L"OFX_PLUGIN_PATH", nullptr); }
  std::wstring folder;
  bool found = false;
};

// A media generator package of the colour generator at its defaults, as the
// chooser's Save As writes one: a chain stream of one plug-in entry.
bool SaveGeneratorPackage(const JourneyPackages& store, const wchar_t* name) {
  std::string bytes;
  auto word = [&](uint32_t v) { bytes.append(reinterpret_cast<const char*>(&v), 4); };
  word(1), word(1);
  bytes.append(reinterpret_cast<const char*>(&kVideoFxPlumeInstanceGuid), sizeof(GUID));
  const uint32_t idBytes = static_cast<uint32_t>((wcslen(kGeneratorPackageColour) + 1) * sizeof(wchar_t));
  word(idBytes);
  bytes.append(reinterpret_cast<const char*>(kGeneratorPackageColour), idBytes);
  word(0);                   // no saved state: the generator's defaults
  bytes.append(8, '\0');     // the chain's length
  SHCreateDirectoryExW(nullptr, store.folder.c_str(), nullptr);
  QZFXPACKAGE package{};
  lstrcpynW(package.folder, store.folder.c_str(), kQzFxPackagePathChars);
  lstrcpynW(package.name, name, kQzFxPackagePathChars);
  return SUCCEEDED(FXPackage_SavePackageData(bytes.data(), static_cast<uint32_t>(bytes.size()), &package,
                                             kFxPackageGenerator));
}

HWND GeneratorPackageChild(HWND parent, const wchar_t* className) {
  struct Search {
    const wchar_t* className;
    HWND found;
  } search{className, nullptr};
  EnumChildWindows(
      parent,
      [](HWND window, LPARAM context) -> BOOL {
        auto* s = reinterpret_cast<Search*>(context);
        wchar_t name[64] = {};
        GetClassNameW(window, name, 64);
        if (lstrcmpW(name, s->className) != 0) return TRUE;
        s->found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// A control's answer into a record in the program's memory (a pointer in a
// message is not carried across processes); `fill` sets up the record, whose
// text buffer (if any) is at `remote + offsetof(Block, text)`.
template <typename Record, typename Fill>
Record RemoteRecord(RunningProgram& program, HWND control, UINT message, WPARAM wParam, Fill fill, std::wstring* text) {
  struct Block {
    Record record;
    wchar_t text[kGeneratorPackageTextChars];
  } block{};
  void* remote = VirtualAllocEx(program.Process(), nullptr, sizeof block, MEM_COMMIT, PAGE_READWRITE);
  if (!remote) return block.record;
  fill(&block.record, reinterpret_cast<wchar_t*>(static_cast<char*>(remote) + offsetof(Block, text)));
  if (WriteProcessMemory(program.Process(), remote, &block, sizeof block, nullptr)) {
    SendMessageW(control, message, wParam, reinterpret_cast<LPARAM>(remote));
    ReadProcessMemory(program.Process(), remote, &block, sizeof block, nullptr);
  }
  VirtualFreeEx(program.Process(), remote, 0, MEM_RELEASE);
  if (text) *text = std::wstring(block.text, wcsnlen(block.text, kGeneratorPackageTextChars));
  return block.record;
}

HTREEITEM g_treeItem = nullptr;  // the item TreeText reads

std::wstring GeneratorPackageTreeText(RunningProgram& program, HWND tree, HTREEITEM item) {
  g_treeItem = item;
  std::wstring text;
  RemoteRecord<TVITEMW>(program, tree, TVM_GETITEMW, 0,
                        [](TVITEMW* record, wchar_t* buffer) {
                          record->mask = TVIF_TEXT | TVIF_HANDLE;
                          record->hItem = g_treeItem;
                          record->pszText = buffer;
                          record->cchTextMax = kGeneratorPackageTextChars;
                        },
                        &text);
  return text;
}

// The first child of `parent` (the root's items for null) whose text is `name`.
HTREEITEM GeneratorPackageTreeChild(RunningProgram& program, HWND tree, HTREEITEM parent, const std::wstring& name) {
  auto item = reinterpret_cast<HTREEITEM>(
      SendMessageW(tree, TVM_GETNEXTITEM, parent ? TVGN_CHILD : TVGN_ROOT, reinterpret_cast<LPARAM>(parent)));
  for (; item; item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT,
                                                               reinterpret_cast<LPARAM>(item))))
    if (GeneratorPackageTreeText(program, tree, item) == name) return item;
  return nullptr;
}

// The index of the list's item named `name`, or -1.
int GeneratorPackageListItem(RunningProgram& program, HWND list, const std::wstring& name) {
  const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    std::wstring text;
    RemoteRecord<LVITEMW>(program, list, LVM_GETITEMTEXTW, static_cast<WPARAM>(i),
                          [](LVITEMW* record, wchar_t* buffer) {
                            record->iSubItem = 0;
                            record->pszText = buffer;
                            record->cchTextMax = kGeneratorPackageTextChars;
                          },
                          &text);
    if (text == name) return i;
  }
  return -1;
}

// What the saved project holds on its video tracks: the events and, of the
// first, its start and its medium's path and length.
struct GeneratorPackageSeen {
  HRESULT opened = E_FAIL;
  int events = 0;
  int64_t start = -1, mediumLength = -1;
  std::wstring path;
};

GeneratorPackageSeen GeneratorPackageRead(const std::wstring& file) {
  GeneratorPackageSeen seen;
  const JourneyPlugIns plugIns;
  QZPROJECT* project = nullptr;
  seen.opened = Project_OpenFromPath(file.c_str(), &project, FALSE);
  if (FAILED(seen.opened) || !project) return seen;
  for (int i = 0; project->tracks && i < project->tracks->count; ++i) {
    const QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, i);
    if (track->type != QZTRACK_VIDEO || !track->events) continue;
    for (int e = 0; e < track->events->count; ++e, ++seen.events) {
      if (seen.events) continue;
      const QZEVENT* event = *QzList_Item<QZEVENT*>(track->events, e);
      seen.start = event->start;
      if (const QZTAKE* take = event->activeTake; take && take->media) {
        seen.path = take->media->path;
        if (const MediaStream* stream = take->media->GetStream(0)) seen.mediumLength = stream->length;
      }
    }
  }
  Project_Destroy(project, TRUE, FALSE);
  return seen;
}

std::vector<uint8_t> GeneratorPackageBytes(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(GeneratorPackageJourney, APackageDraggedOntoTheTimelineBecomesAnEventOfItsGeneratedMedium) {
  const GeneratorPackagePlugIns plugIns;
  ASSERT_TRUE(plugIns.found) << Narrow(plugIns.folder);
  const std::wstring work = WorkFolder(L"generator package");
  const std::wstring dropped = work + L"dropped.tav", out = work + L"dropped.avi", raw = work + L"frame.rgb";
  const JourneyPackages store;
  ASSERT_TRUE(SaveGeneratorPackage(store, kGeneratorPackageName)) << "the package could not be saved";
  struct Forget {
    std::wstring file;
    ~Forget() { DeleteFileW(file.c_str()); }
  } forget{store.File(kGeneratorPackageName)};
  {
    RunningProgram program;
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    ASSERT_TRUE(program.StartIdle(L"")) << program.Failure();
    program.PressKeys({VK_CONTROL, VK_MENU, '1'});
    HWND manager = nullptr, explorer = nullptr, tree = nullptr, list = nullptr;
    ASSERT_TRUE(program.WaitUntil([&] {
      manager = program.FindOwnWindow(L"Plug-In Manager");
      explorer = manager ? GeneratorPackageChild(manager, kQzExplorerClass) : nullptr;
      tree = explorer ? GeneratorPackageChild(explorer, WC_TREEVIEWW) : nullptr;
      list = explorer ? reinterpret_cast<HWND>(SendMessageW(explorer, QZEXP_GETLIST, 0, 0)) : nullptr;
      return tree && list;
    })) << "no Plug-In Manager; " << program.Failure();
    // Video > Media Generators > Media Generator Packages, each opened in the
    // tree as a user opens it (Video a root of the tree or under its top).
    HTREEITEM packages = nullptr;
    ASSERT_TRUE(program.WaitUntil([&] {
      HTREEITEM video = GeneratorPackageTreeChild(program, tree, nullptr, L"Video");
      if (!video) {
        HTREEITEM top = GeneratorPackageTreeChild(program, tree, nullptr, L"Plug-Ins");
        if (!top) return false;
        SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(top));
        video = GeneratorPackageTreeChild(program, tree, top, L"Video");
      }
      if (!video) return false;
      SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(video));
      HTREEITEM generators = GeneratorPackageTreeChild(program, tree, video, L"Media Generators");
      if (!generators) return false;
      SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(generators));
      packages = GeneratorPackageTreeChild(program, tree, generators, L"Media Generator Packages");
      return packages != nullptr;
    })) << "no Media Generator Packages folder; " << program.Failure();
    SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(packages));
    int index = -1;
    ASSERT_TRUE(program.WaitUntil([&] { return (index = GeneratorPackageListItem(program, list, kGeneratorPackageName)) >= 0; }))
        << "the folder does not list the package; " << program.Failure();
    const RECT item = RemoteRecord<RECT>(program, list, LVM_GETITEMRECT, static_cast<WPARAM>(index),
                                         [](RECT* r, wchar_t*) { r->left = LVIR_LABEL; }, nullptr);
    ASSERT_GT(item.right, item.left) << "the package's item has no place in the list";
    HWND strip = program.FindChild(kGeneratorPackageStrip);
    ASSERT_NE(strip, nullptr);
    RECT client{};
    GetClientRect(strip, &client);
    // On the empty timeline, a third of the way in, where no other window covers it.
    POINT at{client.right / 3, client.bottom / 2};
    for (; at.y > client.bottom / 4; at.y -= 10) {
      POINT screen = at;
      ClientToScreen(strip, &screen);
      if (WindowFromPoint(screen) == strip) break;
    }
    MapWindowPoints(strip, list, &at, 1);
    program.Drag(list, POINT{(item.left + item.right) / 2, (item.top + item.bottom) / 2}, at);
    program.AllowBoxes(false);
    GeneratorPackageSeen seen;
    ASSERT_TRUE(program.HandOverAndWait(L"-SAVEAS:" + Quoted(dropped))) << program.Failure();
    ASSERT_TRUE(program.WaitUntil([&] {
      seen = GeneratorPackageRead(dropped);
      return SUCCEEDED(seen.opened);
    })) << program.Failure();
    ASSERT_EQ(seen.events, 1) << "the drop made no event; " << program.Failure();
    EXPECT_NE(seen.path.find(kGeneratorPackageColour), std::wstring::npos)
        << "the event plays " << Narrow(seen.path) << ", not a medium of the colour generator";
    EXPECT_EQ(seen.mediumLength, kGeneratorPackageLength);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  {
    RunningProgram renderer;
    renderer.AllowBoxes(true);
    renderer.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    ASSERT_TRUE(renderer.Start(Quoted(dropped) + L" -RENDERAS " +
                               Quoted(out + L"|NTSC Uncompressed") + L" -EXIT"))
        << renderer.Failure();
    ASSERT_EQ(renderer.WaitForExit(), 0u) << renderer.Failure();
  }
  ASSERT_TRUE(FileExists(out));
  const GeneratorPackageSeen seen = GeneratorPackageRead(dropped);
  // A frame a second into the event.
  const long frame = static_cast<long>((seen.start + kGeneratorPackageSecond) * kGeneratorPackageRate /
                                       kGeneratorPackageSecond);
  RunHostProgram("ffmpeg", {"-hide_banner", "-nostdin", "-v", "error", "-y", "-i", UnixPath(out), "-vf",
                            "select='eq(n," + std::to_string(frame) + ")'", "-frames:v", "1", "-f", "rawvideo",
                            "-pix_fmt", "rgb24", UnixPath(raw)},
                 work);
  const std::vector<uint8_t> rgb = GeneratorPackageBytes(raw);
  ASSERT_EQ(rgb.size(), size_t(kGeneratorPackageWidth) * kGeneratorPackageHeight * 3)
      << "ffmpeg's decode of frame " << frame << " of " << Narrow(out);
  double sum[3] = {};
  for (size_t i = 0; i < rgb.size(); ++i) sum[i % 3] += rgb[i];
  const double pixels = double(kGeneratorPackageWidth) * kGeneratorPackageHeight;
  std::printf("dropped generator package, frame %ld: R %.2f G %.2f B %.2f\n", frame, sum[0] / pixels,
              sum[1] / pixels, sum[2] / pixels);
  EXPECT_NEAR(sum[0] / pixels, 255.0, kGeneratorPackageTolerance);
  EXPECT_NEAR(sum[1] / pixels, 0.0, kGeneratorPackageTolerance);
  EXPECT_NEAR(sum[2] / pixels, 0.0, kGeneratorPackageTolerance);
  DeleteFileW(out.c_str());
  DeleteFileW(raw.c_str());
}

}  // namespace
}  // namespace journey
