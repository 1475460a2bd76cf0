// The Make Movie wizard as a user meets it: the real frame over the silent
// transport, a project with a tone track (and a video track when a test asks
// for one), the job manager running renders with their progress window, and
// a script that acts in the wizard's sheet from a timer with real mouse and
// key messages, page by page. The host around the wizard is the shell's,
// except for what would leave the program (opening files, starting
// programs, the mail), which is noted here.
#pragma once

#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "render/makemovie/makemovieanswers.h"
#include "render/makemovie/makemoviehost.h"
#include "render/makemovie/renderwizsheet.h"
#include "shell/tests/frametransportfixture.h"

struct IDiscStreamFormats;

namespace wizardtest {

// The sheet's own buttons.
enum : int {
  kSheetBack = 0x3023,
  kSheetNext = 0x3024,
  kSheetFinish = 0x3025,
};

// A click as the mouse makes it, on a control the user can reach (false for
// one that is hidden or disabled).
bool Click(HWND control);
// Types the text into an edit (or an editable combo's edit) with key messages.
void Type(HWND edit, const std::wstring& text);
// Chooses a combo entry by (part of) its text as the user's click in its list does.
bool ChooseEntry(HWND page, int combo, const std::wstring& text);
std::wstring TextOf(HWND window);
std::string Narrow(const std::wstring& text);
// The peer's folder (TAVRO_MAKEMOVIE_PEER_DIR), or empty.
std::wstring PeerFolder();

// Acts in the running wizard from a timer: each step runs once the sheet is
// up and returns true when it is done (false: again at the next tick). The
// steps of a script run one at a time, never inside each other.
class WizardScript {
 public:
  using Step = std::function<bool(CRenderWizSheet* sheet, HWND window)>;
  explicit WizardScript(std::vector<Step> steps);
  ~WizardScript();
  bool Finished() const { return next_ == steps_.size(); }
  bool GaveUp() const { return gaveUp_; }

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD);
  std::vector<Step> steps_;
  size_t next_ = 0;
  int idle_ = 0;
  bool running_ = false, gaveUp_ = false;
  UINT_PTR timer_ = 0;
};

// The page the sheet shows (its dialog id), 0 for none.
UINT CurrentPage(CRenderWizSheet* sheet, HWND window);
HWND PageWindow(CRenderWizSheet* sheet, UINT dialogId);

// Steps.
WizardScript::Step OnPage(UINT dialogId);  // waits for the page
WizardScript::Step ClickOnPage(int control);
WizardScript::Step SheetButton(int button);
WizardScript::Step Do(std::function<void(CRenderWizSheet*, HWND)> action);

// The shell's host, with what would leave the program noted instead.
class RecordingHost final : public IMakeMovieHost {
 public:
  explicit RecordingHost(IMakeMovieHost* shell) : shell_(shell) {}
  HWND FrameWindow() override { return shell_->FrameWindow(); }
  HRESULT StartRender(QZPROJECT* project, RenderTarget* target) override {
    ++renders;
    return shell_->StartRender(project, target);
  }
  void WaitIdle() override { shell_->WaitIdle(); }
  int ExitCode() override { return shell_->ExitCode(); }
  BOOL IsBusy() override { return shell_->IsBusy(); }
  void CancelCurrent() override { shell_->CancelCurrent(); }
  BOOL ValidateFolder(HWND owner, wchar_t* folder, int size) override { return shell_->ValidateFolder(owner, folder, size); }
  void EnableFrameWindows(BOOL enable) override { shell_->EnableFrameWindows(enable); }
  void AddModalBusy(int delta) override { shell_->AddModalBusy(delta); }
  void BeginBusy() override { shell_->BeginBusy(); }
  void EndBusy() override { shell_->EndBusy(); }
  void SetModalDialog(int open) override { modal.push_back(open); }
  HRESULT SendMail(HWND, const wchar_t* attachment, const wchar_t* subject, const wchar_t* body) override {
    mails.push_back({attachment, subject, body});
    return mailResult;
  }
  void ShowHelp(HWND, int topic) override { help.push_back(topic); }
  BOOL OpenFile(HWND, const wchar_t* path) override {
    opened.push_back(path);
    return openResult;
  }
  BOOL StartProgram(HWND, const wchar_t* program, const wchar_t* parameters) override {
    started.push_back({program, parameters});
    return TRUE;
  }
  BOOL ChooseFile(HWND, BOOL, wchar_t* path, int size, const wchar_t*, const wchar_t*, const wchar_t*, DWORD) override {
    if (chosen.empty()) return FALSE;
    lstrcpynW(path, chosen.c_str(), size);
    return TRUE;
  }

  struct Mail {
    std::wstring attachment, subject, body;
  };
  int renders = 0;
  std::vector<int> modal, help;
  std::vector<Mail> mails;
  HRESULT mailResult = E_NOINTERFACE;  // no publishing component
  std::vector<std::wstring> opened;
  BOOL openResult = TRUE;
  std::vector<std::pair<std::wstring, std::wstring>> started;
  std::wstring chosen;  // the file dialogs' choice; empty: cancelled

 private:
  IMakeMovieHost* shell_;
};

class WizardTest : public framefixture::FrameTransportFixture {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The project plays the tone for `seconds`; with `video`, a video track
  // beside it (black pictures, a frame the project's video settings give).
  void Content(double seconds, bool video);
  // Answers of the message boxes, in order (OK or Yes once they are used up).
  int Show(HWND owner, const wchar_t* caption, const wchar_t* text, UINT style) override;
  bool Saw(const std::wstring& part) const;

  framefixture::FileIOManagerScope files;
  RecordingHost* host = nullptr;
  std::deque<int> boxAnswers;
  std::wstring outFolder;  // the render folder of the wizard's kinds
  bool videoStarted = false;

 private:
  IMakeMovieHost* previousHost_ = nullptr;
  IMakeMovieAnswers* previousAnswers_ = nullptr;
  IDiscStreamFormats* previousDiscFormats_ = nullptr;
};

}  // namespace wizardtest
