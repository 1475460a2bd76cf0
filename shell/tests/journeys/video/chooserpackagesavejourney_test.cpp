// The Plug-In Chooser's video filter packages in tavro.exe: a grey still
// opened on the command line, the tests' OpenFX plug-ins named to it, a
// package of their invert in the user's FX package store, and the Video Output FX button clicked. In the
// chooser the package, double-clicked in its Filter Packages folder, fills the
// chain; Save As asks for a name with the selected package's name filled in.
// OK under that name asks whether to replace the package; Cancel there brings
// the name back to the dialog, and a new name typed writes a package of the
// same chain: the store gives back the invert's entry, as the package it came
// from holds it. The chooser, cancelled, leaves the video output's chain empty.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <objbase.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "effectsui/plugintree/pluginexplorer.h"
#include "kernel/videofx/qzfxpackage.h"
#include "preview/previewwindow/previewchildren.h"
#include "preview/previewwindow/previewcommands.h"
#include "shell/tests/journeys/harness/chooserfolder.h"
#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/journeypackages.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/pluginchooser.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/testofxplugins.h"
#include "shell/tests/journeys/peers/framepeer.h"

namespace journey {
namespace chooser_package_save {

#ifndef ASSERT_STEP
#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()
#endif

constexpr char kPackageSaveStill[] = "color=c=0x808080:s=160x120";
constexpr wchar_t kPackageSaveChooserTitle[] = L"Plug-In Chooser - Video Output FX";
constexpr wchar_t kPackageSaveNameTitle[] = L"Save Plug-In Package";
constexpr wchar_t kPackageSaveFolder[] = L"Filter Packages";
constexpr wchar_t kPackageSaveCopy[] = L"Journey Invert Copy";
constexpr int kPackageSaveNameCombo = 1216;
constexpr int kPackageSaveEmptyOutputImage = 68;  // the Video Output FX button while the chain is empty
constexpr size_t kPackageSaveChainLengthBytes = 8;  // the chain stream's closing length, not the entries'


void PackageSaveClickMiddle(RunningProgram& program, HWND window) {
  RECT r{};
  GetClientRect(window, &r);
  program.Click(window, POINT{r.right / 2, r.bottom / 2});
}

std::wstring PackageSaveText(HWND window) {
  wchar_t text[260] = {};
  SendMessageW(window, WM_GETTEXT, 260, reinterpret_cast<LPARAM>(text));
  return text;
}

// The name dialog once it shows, its combo box's text in `name`.
HWND PackageSaveNameDialog(RunningProgram& program, std::wstring* name) {
  HWND dialog = nullptr;
  program.WaitUntil([&] {
    dialog = program.FindOwnWindow(kPackageSaveNameTitle);
    return dialog && IsWindowVisible(dialog) && GetDlgItem(dialog, kPackageSaveNameCombo);
  });
  if (dialog) *name = PackageSaveText(GetDlgItem(dialog, kPackageSaveNameCombo));
  return dialog;
}

// A package's data as the store gives it back (empty when it has none).
std::vector<uint8_t> PackageSaveData(const JourneyPackages& packages, const wchar_t* name) {
  QZFXPACKAGE package{};
  lstrcpynW(package.folder, packages.folder.c_str(), kQzFxPackagePathChars);
  lstrcpynW(package.name, name, kQzFxPackagePathChars);
  IStream* stream = nullptr;
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) return {};
  std::vector<uint8_t> bytes;
  if (SUCCEEDED(FXPackage_LoadPackageData(stream, &package))) {
    STATSTG stat{};
    stream->Stat(&stat, STATFLAG_NONAME);
    bytes.resize(static_cast<size_t>(stat.cbSize.QuadPart));
    LARGE_INTEGER zero{};
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    ULONG read = 0;
    if (!bytes.empty()) stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read);
    bytes.resize(read);
  }
  stream->Release();
  return bytes;
}

// The copy saved by the journey goes with it, however it ends.
struct PackageSaveCopyRemoved {
  const JourneyPackages& packages;
  ~PackageSaveCopyRemoved() { DeleteFileW(packages.File(kPackageSaveCopy).c_str()); }
};

TEST(ChooserPackageSaveJourney, SaveAsAsksBeforeReplacingAndWritesTheChainUnderANewName) {
  const StoreSnapshot kept;
  const std::wstring work = WorkFolder(L"chooserpackagesave");
  const std::wstring still = work + L"\\grey.png";
  ASSERT_EQ(RunHostProgram("ffmpeg", {"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                                      kPackageSaveStill, "-frames:v", "1", UnixPath(still)},
                           work),
            0u);
  const TestOfxPlugIns plugIns;
  ASSERT_TRUE(plugIns.Holds(L"invert.ofx")) << "the test invert is not built beside the program";
  const JourneyPackages packages;
  const PackageSaveCopyRemoved removed{packages};
  DeleteFileW(packages.File(kPackageSaveCopy).c_str());
  ASSERT_TRUE(packages.Save(JourneyPackages::kInvertPackage, false)) << "the invert's package was not stored";
  const std::vector<uint8_t> invert = PackageSaveData(packages, JourneyPackages::kInvertPackage);
  ASSERT_GT(invert.size(), kPackageSaveChainLengthBytes);

  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.Start(Quoted(still))) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
  HWND host = program.FindChild(kPreviewToolbarHostClass);
  HWND toolbar = host ? FindDescendant(host, TOOLBARCLASSNAMEW) : nullptr;
  ASSERT_NE(toolbar, nullptr) << "the preview's toolbar";
  program.AllowBoxes(true);  // the chooser and its name dialog are the program's dialogs
  RECT button{};
  ASSERT_TRUE(program.AskRect(toolbar, TB_GETRECT, kPreviewCmdOutputFx, &button));
  program.Click(toolbar, POINT{(button.left + button.right) / 2, (button.top + button.bottom) / 2});
  HWND chooser = nullptr;
  ASSERT_STEP(program.WaitUntil([&] { return (chooser = program.FindOwnWindow(kPackageSaveChooserTitle)) != nullptr; }),
              program)
      << "no plug-in chooser for the video output";
  HWND list = PlugInChooserList(chooser);
  ASSERT_NE(list, nullptr) << "the chooser has no list";
  HWND saveAs = FindControl(chooser, kExpIdSaveAs);
  ASSERT_NE(saveAs, nullptr) << "the chooser has no Save As button";
  EXPECT_FALSE(IsWindowEnabled(saveAs)) << "Save As is offered for an empty chain";

  // The package double-clicked in its folder: its invert fills the chain.
  const int item = OpenChooserFolderFor(program, list, kPackageSaveFolder, JourneyPackages::kInvertPackage);
  ASSERT_GE(item, 0) << "the chooser's " << Narrow(kPackageSaveFolder) << " folder does not list the package";
  POINT at{};
  ASSERT_STEP(program.WaitUntil([&] {
    if (IsWindowEnabled(saveAs)) return true;
    if (ListItemCentre(program, list, item, &at)) program.DoubleClick(list, at);
    return program.WaitUntil([&] { return IsWindowEnabled(saveAs) != FALSE; }, 2000);
  }),
              program)
      << "the package double-clicked put nothing in the chain (Save As stays off)";

  // Save As: the selected package's name is offered; OK asks to replace it.
  PackageSaveClickMiddle(program, saveAs);
  std::wstring offered;
  HWND dialog = PackageSaveNameDialog(program, &offered);
  ASSERT_NE(dialog, nullptr) << "Save As asked for no name; " << program.Failure();
  EXPECT_EQ(offered, JourneyPackages::kInvertPackage) << "the name offered is not the selected package's";
  program.ClickBoxButton(dialog, IDOK);
  HWND question = nullptr;
  ASSERT_STEP(program.WaitUntil([&] {
    question = program.OpenBox();
    return question && question != dialog && program.BoxText(question).find(L"already exists") != std::wstring::npos;
  }),
              program)
      << "OK under an existing package's name did not ask to replace it";
  EXPECT_NE(program.BoxText(question).find(JourneyPackages::kInvertPackage), std::wstring::npos)
      << "the question does not name the package";
  // Cancel in the question brings the dialog back with the same name.
  program.ClickBoxButton(question, IDCANCEL);
  ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(question); }), program);
  std::wstring again;
  dialog = PackageSaveNameDialog(program, &again);
  ASSERT_NE(dialog, nullptr) << "Cancel in the question did not bring the name dialog back; " << program.Failure();
  EXPECT_EQ(again, JourneyPackages::kInvertPackage);
  EXPECT_EQ(PackageSaveData(packages, JourneyPackages::kInvertPackage), invert)
      << "the package was changed although its replacing was cancelled";

  // A new name: the package of the chain is written under it.
  SendMessageW(GetDlgItem(dialog, kPackageSaveNameCombo), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(kPackageSaveCopy));
  program.ClickBoxButton(dialog, IDOK);
  std::vector<uint8_t> copy;
  EXPECT_TRUE(program.WaitUntil([&] {
    copy = PackageSaveData(packages, kPackageSaveCopy);
    return !copy.empty();
  })) << "no package named " << Narrow(kPackageSaveCopy) << " in the store; " << program.Failure();
  // The entries as the invert's package holds them (the closing chain length
  // is the chooser's owner's, which the reader ignores).
  ASSERT_EQ(copy.size(), invert.size()) << "the copy holds another chain";
  EXPECT_TRUE(std::equal(invert.begin(), invert.end() - kPackageSaveChainLengthBytes, copy.begin()))
      << "the copy's entries are not the invert's";

  // The chooser cancelled: the output's chain stays empty.
  SetForegroundWindow(chooser);
  TapKeys({VK_ESCAPE});
  ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(chooser); }), program) << "Escape did not cancel the chooser";
  EXPECT_EQ(SendMessageW(toolbar, TB_GETBITMAP, kPreviewCmdOutputFx, 0), kPackageSaveEmptyOutputImage)
      << "the cancelled chooser changed the video output's chain";
  program.AllowBoxes(false);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace chooser_package_save
}  // namespace journey
