#include "render/makemovie/makemoviehost.h"

#include "kernel/base/qzservice.h"
#include "render/makemovie/makemovieanswers.h"

#include <commdlg.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "kernel/text/qzlang.h"

#include "render/rendercore.h"

namespace {

constexpr UINT kStringChooseFilePath = 17571;

// Without the program around the wizard: no frame, the render at once on
// the calling thread, every folder as it is, no mail and no help.
class QuietHost final : public IMakeMovieHost {
 public:
  HWND FrameWindow() override { return nullptr; }
  // The render is over when this returns, which is why WaitIdle has nothing to do. The raw result
  // stays in last_ for ExitCode, which gives 0 or 2 here and never 1, as nothing can be cancelled.
  // Other success codes are reported as S_OK.
  HRESULT StartRender(QZPROJECT* project, RenderTarget* target) override {
    last_ = Render_RenderNow(project, target, nullptr);
    return FAILED(last_) ? last_ : S_OK;
  }
  void WaitIdle() override {}
  int ExitCode() override { return SUCCEEDED(last_) ? 0 : 2; }
  BOOL IsBusy() override { return FALSE; }
  void CancelCurrent() override {}
  BOOL ValidateFolder(HWND, wchar_t* folder, int) override { return folder && folder[0]; }
  void EnableFrameWindows(BOOL) override {}
  void AddModalBusy(int) override {}
  void BeginBusy() override {}
  void EndBusy() override {}
  void SetModalDialog(int) override {}
  HRESULT SendMail(HWND, const wchar_t*, const wchar_t*, const wchar_t*) override { return E_NOINTERFACE; }
  void ShowHelp(HWND, int) override {}
  BOOL OpenFile(HWND owner, const wchar_t* path) override {
    // ShellExecuteW returns a number dressed as a handle: above 32 means started, 32 or less is an
    // error code.
    return reinterpret_cast<INT_PTR>(ShellExecuteW(owner, nullptr, path, nullptr, nullptr, SW_SHOWDEFAULT)) > 32;
  }
  BOOL StartProgram(HWND owner, const wchar_t* program, const wchar_t* parameters) override {
    return reinterpret_cast<INT_PTR>(ShellExecuteW(owner, nullptr, program, parameters, nullptr, SW_SHOWNORMAL)) > 32;
  }
  BOOL ChooseFile(HWND owner, BOOL save, wchar_t* path, int size, const wchar_t* filter, const wchar_t* extension,
                  const wchar_t* folder, DWORD flags) override {
    return MakeMovie_FileDialog(owner, save, path, size, filter, extension, folder, flags);
  }

 private:
  HRESULT last_ = S_OK;
};

QzService<IMakeMovieHost, QuietHost> g_host;
QzService<IMakeMovieAnswers> g_answers;

}  // namespace

BOOL MakeMovie_FileDialog(HWND owner, BOOL save, wchar_t* path, int size, const wchar_t* filter,
                          const wchar_t* extension, const wchar_t* folder, DWORD flags) {
  if (!path || size <= 0) return FALSE;
  // The filter's tabs become the separators the dialog reads.
  std::vector<wchar_t> pairs(filter ? filter : L"", filter ? filter + lstrlenW(filter) : nullptr);
  for (wchar_t& c : pairs)
    if (c == L'\t') c = 0;
  // The dialog reads null-terminated strings up to an empty one. "Movie\t*.wmv\t" becomes "Movie",
  // "*.wmv", and these zeros end the list even when the last tab is left out.
  pairs.push_back(0);
  pairs.push_back(0);
  // The dialog wants the extension without its dot: ".wmv" becomes "wmv". The string is a local
  // because the dialog structure only points at it, so it must live until the call below.
  const std::wstring defaultExtension = extension && extension[0] == L'.' ? extension + 1 : (extension ? extension : L"");
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof(dialog);
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = pairs.data();
  dialog.nFilterIndex = 1;
  // Used both ways: the text already in the buffer is the name first offered, and the chosen path
  // replaces it. The size is in characters.
  dialog.lpstrFile = path;
  dialog.nMaxFile = static_cast<DWORD>(size);
  dialog.lpstrInitialDir = folder && folder[0] ? folder : nullptr;
  dialog.lpstrTitle = QzGetString(nullptr, kStringChooseFilePath);
  dialog.lpstrDefExt = defaultExtension.empty() ? nullptr : defaultExtension.c_str();
  dialog.Flags = flags;
  return save ? GetSaveFileNameW(&dialog) : GetOpenFileNameW(&dialog);
}

IMakeMovieHost* MakeMovie_InstallHost(IMakeMovieHost* host) {
  // Read before the install. It is the host really installed and not the quiet one, so passing it
  // back later restores the earlier state.
  IMakeMovieHost* previous = g_host.Installed();
  g_host.Install(host);
  return previous;
}

IMakeMovieHost* MakeMovie_Host() { return &g_host.Get(); }

IMakeMovieAnswers* MakeMovie_InstallAnswers(IMakeMovieAnswers* answers) {
  IMakeMovieAnswers* previous = g_answers.Installed();
  g_answers.Install(answers);
  return previous;
}

IMakeMovieAnswers* MakeMovie_Answers() { return g_answers.Installed(); }
