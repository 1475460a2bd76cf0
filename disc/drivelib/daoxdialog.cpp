// The disc-at-once dialog of the drive library: the recorder, the write
// speed and the disc's tracks; Burn CD checks the disc and burns it with the
// program's progress window, and a failure shows the library's error box.
#include <commctrl.h>

#include <cstdio>
#include <string>
#include <vector>

#include "disc/drivelib/daoxburn.h"
#include "disc/drivelib/dialoghelp.h"
#include "disc/drivelib/discanswers.h"
#include "disc/drivelib/discmediacheck.h"
#include "disc/drivelib/imagerecorder.h"
#include "kernel/base/qzservice.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/vocabulary/results.h"
#include "model/core/cdlayout.h"
#include "ui/dialogtemplatebuilder.h"

namespace {

enum : WORD {
  kRecorderLabel = 1000,
  kRecorderCombo = 1001,
  kSpeedLabel = 1002,
  kSpeedCombo = 1003,
  kDiscSummary = 1004,
  kLoopRegionOnly = 1005,
  // The burn mode's radios.
  kModeBurn = 1120,
  kModeTestThenBurn = 1123,
  kModeTestOnly = 1125,
};

constexpr wchar_t kTitle[] = L"Burn Disc-at-Once Audio CD";
constexpr wchar_t kTaoTitle[] = L"Burn Track-at-Once Audio CD";
constexpr wchar_t kProgressText[] = L"Writing the audio CD...";
constexpr wchar_t kTestProgressText[] = L"Test-writing the audio CD...";
constexpr wchar_t kInsertDiscText[] = L"There is no disc in the recorder.\n\nInsert a blank disc and press Retry.";
constexpr uint32_t kSpeeds[] = {kDaoxFastestSpeed, 48, 24, 16, 8, 4, 2, 1};

QzService<IDiscAnswers> g_answers;

// What the dialog edits: the recorder and speed, the burn mode, for
// track-at-once the loop region choice.
struct DialogState {
  int32_t* recorder;
  uint32_t* speed;
  std::vector<ImageRecorder> recorders;
  std::wstring summary;
  bool trackAtOnce = false;
  BOOL hasLoopRegion = FALSE;
  BOOL* useLoopRegion = nullptr;
  // The burn mode: the block's, given back on Burn (a cancelled dialog keeps
  // the block's mode, save that a recorder without test writes clears it).
  BOOL* testWrite = nullptr;
  BOOL* burnAfterTest = nullptr;
  BOOL shownTest = FALSE;
  BOOL shownBurnAfterTest = FALSE;
  uint32_t helpContext = 0;
};

bool ChosenCanTest(HWND dialog, const DialogState* state) {
  const LRESULT chosen = SendDlgItemMessageW(dialog, kRecorderCombo, CB_GETCURSEL, 0, 0);
  return chosen >= 0 && size_t(chosen) < state->recorders.size() &&
         ImageRecorder_ReadState(state->recorders[size_t(chosen)].folder).canTestWrite;
}

// The burn mode follows the chosen recorder: a drive that cannot simulate a
// write has the two test modes grayed and the plain burn chosen.
void UpdateBurnMode(HWND dialog, DialogState* state) {
  const bool canTest = ChosenCanTest(dialog, state);
  if (!canTest) *state->testWrite = *state->burnAfterTest = state->shownTest = state->shownBurnAfterTest = FALSE;
  EnableWindow(GetDlgItem(dialog, kModeTestThenBurn), canTest);
  EnableWindow(GetDlgItem(dialog, kModeTestOnly), canTest);
  const int mode = !state->shownTest ? kModeBurn : state->shownBurnAfterTest ? kModeTestThenBurn : kModeTestOnly;
  CheckRadioButton(dialog, kModeBurn, kModeTestOnly, mode);
}

// A click on a mode radio: that mode alone is checked; a test only where the
// drive can simulate one.
void OnBurnModeClicked(HWND dialog, DialogState* state, int clicked) {
  CheckRadioButton(dialog, kModeBurn, kModeTestOnly, clicked);
  const bool canTest = ChosenCanTest(dialog, state);
  const bool thenBurn = IsDlgButtonChecked(dialog, kModeTestThenBurn) == BST_CHECKED;
  const bool test = canTest && (thenBurn || IsDlgButtonChecked(dialog, kModeTestOnly) == BST_CHECKED);
  state->shownTest = test;
  state->shownBurnAfterTest = test && thenBurn;
}

std::wstring SpeedText(uint32_t speed) {
  if (speed == kDaoxFastestSpeed) return L"Max";
  wchar_t text[16];
  _snwprintf(text, 16, L"%ux", speed);
  text[15] = 0;
  return text;
}

std::wstring Summary(int tracks, int64_t samples) {
  const int64_t sectors = (samples + kCdSamplesPerSector - 1) / kCdSamplesPerSector;
  wchar_t text[128];
  _snwprintf(text, 128, L"%d tracks, %02lld:%02lld:%02lld", tracks, static_cast<long long>(sectors / 4500),
             static_cast<long long>(sectors / 75 % 60), static_cast<long long>(sectors % 75));
  text[127] = 0;
  return text;
}

INT_PTR CALLBACK Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* state = reinterpret_cast<DialogState*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      state = reinterpret_cast<DialogState*>(lParam);
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      state->shownTest = *state->testWrite;
      state->shownBurnAfterTest = *state->testWrite && *state->burnAfterTest;
      HWND recorders = GetDlgItem(dialog, kRecorderCombo);
      for (const ImageRecorder& r : state->recorders)
        SendMessageW(recorders, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(r.name.c_str()));
      const int chosen = *state->recorder >= 0 && size_t(*state->recorder) < state->recorders.size()
                             ? *state->recorder : 0;
      SendMessageW(recorders, CB_SETCURSEL, chosen, 0);
      HWND speeds = GetDlgItem(dialog, kSpeedCombo);
      int speedItem = -1;
      for (uint32_t s : kSpeeds) {
        const LRESULT item = SendMessageW(speeds, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(SpeedText(s).c_str()));
        SendMessageW(speeds, CB_SETITEMDATA, item, s);
        if (s == *state->speed) speedItem = static_cast<int>(item);
      }
      // A remembered speed the drive lacks: the slowest.
      SendMessageW(speeds, CB_SETCURSEL, speedItem >= 0 ? speedItem : int(std::size(kSpeeds)) - 1, 0);
      SetDlgItemTextW(dialog, kDiscSummary, state->summary.c_str());
      if (state->trackAtOnce) {
        EnableWindow(GetDlgItem(dialog, kLoopRegionOnly), state->hasLoopRegion);
        CheckDlgButton(dialog, kLoopRegionOnly, state->hasLoopRegion && *state->useLoopRegion ? BST_CHECKED : BST_UNCHECKED);
      }
      UpdateBurnMode(dialog, state);
      EnableWindow(GetDlgItem(dialog, IDOK), !state->recorders.empty());
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == kRecorderCombo && HIWORD(wParam) == CBN_SELCHANGE) {
        UpdateBurnMode(dialog, state);
        return TRUE;
      }
      if ((LOWORD(wParam) == kModeBurn || LOWORD(wParam) == kModeTestThenBurn || LOWORD(wParam) == kModeTestOnly) &&
          HIWORD(wParam) == BN_CLICKED) {
        OnBurnModeClicked(dialog, state, LOWORD(wParam));
        return TRUE;
      }
      if (LOWORD(wParam) == IDOK) {
        *state->recorder = static_cast<int32_t>(SendDlgItemMessageW(dialog, kRecorderCombo, CB_GETCURSEL, 0, 0));
        const LRESULT speed = SendDlgItemMessageW(dialog, kSpeedCombo, CB_GETCURSEL, 0, 0);
        if (speed >= 0)
          *state->speed = static_cast<uint32_t>(SendDlgItemMessageW(dialog, kSpeedCombo, CB_GETITEMDATA, speed, 0));
        if (state->trackAtOnce)
          *state->useLoopRegion = state->hasLoopRegion && IsDlgButtonChecked(dialog, kLoopRegionOnly) == BST_CHECKED;
        *state->testWrite = state->shownTest;
        *state->burnAfterTest = state->shownBurnAfterTest;
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wParam) == kDiscDialogHelpButton) {
        DiscDialog_AskHelp(dialog, state->helpContext);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      break;
    case WM_HELP:
      // F1 anywhere in the dialog: the dialog's topic.
      DiscDialog_AskHelp(dialog, state ? state->helpContext : 0);
      return TRUE;
    default:
      break;
  }
  return FALSE;
}

std::wstring CauseText(HRESULT result) {
  switch (result) {
    case kDiscE_NoMedium: return L"There is no disc in the recorder.";
    case kDiscE_MediumUnusable: return L"The disc in the recorder has been written and cannot be written again.";
    case kDiscE_WriteFailed: return L"Writing to the disc failed.";
    case kDiscE_NotRedBook:
      return L"The disc does not keep to the Red Book: a track is shorter than four seconds or the disc has more than 99 "
             L"tracks. To burn it anyway, turn off the strict Red Book verification in Options > Preferences > CD Settings.";
    case E_ABORT: return L"The disc is too small for what is to be burned.";
    case QZ_E_DISC_NOTBLANK:
      return L"The disc in the recorder is not blank. Insert a blank disc, or let the burn erase the rewritable disc.";
    case QZ_E_DISC_NAMETOOLONG: return L"A file's name is longer than the disc's file system holds (103 characters).";
    case QZ_E_DISC_TOODEEP: return L"The folders are nested deeper than a disc allows (eight levels).";
    case QZ_E_DISC_FILETOOLARGE: return L"A file is too large for the disc's file system (4 GB or more).";
    case kDiscE_NoTestWrite: return L"The recorder cannot make a test write.";
    case E_INVALIDARG: return L"The project has no CD track.";
    default: break;
  }
  wchar_t text[64];
  _snwprintf(text, 64, L"The disc could not be written (error 0x%08lX).", static_cast<unsigned long>(result));
  text[63] = 0;
  return text;
}

// Shows the dialog; IDOK when the user pressed Burn.
INT_PTR RunDialog(HWND owner, DialogState* state) {
  if (g_answers) return SUCCEEDED(g_answers->AnswerBurnDialog(state->trackAtOnce)) ? IDOK : IDCANCEL;
  // The burn mode's radios below the options; the buttons below them.
  const short modes = state->trackAtOnce ? 69 : 57, buttons = short(modes + 40);
  DialogTemplateBuilder layout(DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 260, short(buttons + 21),
                               state->trackAtOnce ? kTaoTitle : kTitle);
  layout.Add(L"Static", L"&Recorder:", kRecorderLabel, SS_LEFT | WS_VISIBLE, 7, 9, 50, 8);
  layout.Add(L"ComboBox", L"", kRecorderCombo, CBS_DROPDOWNLIST | WS_TABSTOP | WS_VSCROLL | WS_VISIBLE, 60, 7, 193, 80);
  layout.Add(L"Static", L"&Speed:", kSpeedLabel, SS_LEFT | WS_VISIBLE, 7, 27, 50, 8);
  layout.Add(L"ComboBox", L"", kSpeedCombo, CBS_DROPDOWNLIST | WS_TABSTOP | WS_VSCROLL | WS_VISIBLE, 60, 25, 60, 80);
  layout.Add(L"Static", L"", kDiscSummary, SS_LEFT | WS_VISIBLE, 7, 45, 246, 8);
  if (state->trackAtOnce)
    layout.Add(L"Button", L"Burn the &loop region only", kLoopRegionOnly, BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, 7,
               57, 180, 10);
  layout.Add(L"Button", L"B&urn", kModeBurn, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP | WS_VISIBLE, 7, modes, 180,
             10);
  layout.Add(L"Button", L"&Test, then burn", kModeTestThenBurn, BS_AUTORADIOBUTTON | WS_VISIBLE, 7, short(modes + 12),
             180, 10);
  layout.Add(L"Button", L"Test &only (nothing is written)", kModeTestOnly, BS_AUTORADIOBUTTON | WS_VISIBLE, 7,
             short(modes + 24), 180, 10);
  // Burn CD and Cancel, then Help at the right where the dialog has a topic.
  const short help = state->helpContext ? 57 : 0;
  layout.Add(L"Button", L"&Burn CD", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP | WS_VISIBLE, short(142 - help),
             buttons, 54, 14);
  layout.Add(L"Button", L"Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, short(199 - help), buttons, 54,
             14);
  if (help)
    layout.Add(L"Button", L"&Help", kDiscDialogHelpButton, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 199, buttons, 54,
               14);
  if (layout.Failed() || !layout.Template()) return -1;
  return DialogBoxIndirectParamW(GetModuleHandleW(nullptr), layout.Template(), owner, &Proc,
                                 reinterpret_cast<LPARAM>(state));
}

// While the question for a disc is up, a hidden window hears the system's
// device notices (WM_DEVICECHANGE, sent to every top-level window): once the
// recorder holds a disc it answers Retry for the user.
class DiscArrivalWatch {
 public:
  explicit DiscArrivalWatch(const std::wstring& folder) : folder_(folder) {
    WNDCLASSW type{};
    type.lpfnWndProc = &Proc;
    type.hInstance = GetModuleHandleW(nullptr);
    type.lpszClassName = kClassName;
    RegisterClassW(&type);  // already registered by an earlier watch: fine
    window_ = CreateWindowExW(WS_EX_TOOLWINDOW, kClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                              GetModuleHandleW(nullptr), this);
  }
  ~DiscArrivalWatch() {
    if (window_) DestroyWindow(window_);
  }
  DiscArrivalWatch(const DiscArrivalWatch&) = delete;
  DiscArrivalWatch& operator=(const DiscArrivalWatch&) = delete;

 private:
  static constexpr wchar_t kClassName[] = L"Tavro.DiscArrivalWatch";

  static BOOL CALLBACK AnswerRetry(HWND window, LPARAM) {
    wchar_t type[16] = {}, caption[64] = {};
    GetClassNameW(window, type, 16);
    GetWindowTextW(window, caption, 64);
    if (lstrcmpW(type, L"#32770") == 0 && lstrcmpW(caption, kTitle) == 0 && IsWindowVisible(window))
      PostMessageW(window, WM_COMMAND, IDRETRY, 0);
    return TRUE;
  }
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE)
      SetWindowLongPtrW(window, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
    auto* watch = reinterpret_cast<DiscArrivalWatch*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_DEVICECHANGE && watch && ImageRecorder_ReadState(watch->folder_).disc != ImageDisc::kNone)
      EnumThreadWindows(GetCurrentThreadId(), &AnswerRetry, 0);
    return DefWindowProcW(window, message, wParam, lParam);
  }

  std::wstring folder_;
  HWND window_ = nullptr;
};

int64_t SampleCount(IQzCDAudioReader* reader) {
  int64_t samples = 0;
  if (reader) reader->GetSampleCount(&samples);
  return samples;
}

// Burns with the program's progress window, the owner disabled meanwhile;
// a failure's cause in the library's error box.
HRESULT BurnWithProgress(HWND owner, QzDaoxBurn* block, const std::wstring& folder, QzCdiCreateProgress create) {
  // Without a disc the user is asked for one until there is one (Retry, or
  // the system's notice of it) or he gives up.
  if (ImageRecorder_ReadState(folder).disc == ImageDisc::kNone) {
    const DiscArrivalWatch watch(folder);
    while (ImageRecorder_ReadState(folder).disc == ImageDisc::kNone) {
      if (QzErrorHandler_ShowText(owner, kTitle, kInsertDiscText, MB_RETRYCANCEL | MB_ICONEXCLAMATION) != IDRETRY)
        return kDiscE_NoMedium;
    }
  }
  // The image's sectors against the disc's room, counted as the check counts
  // them (in data sectors); a used write-once disc is the library's to
  // explain (it cannot be written again), not a size that does not fit.
  const ImageRecorderState disc = ImageRecorder_ReadState(folder);
  if (!(disc.disc == ImageDisc::kCdR && !disc.blank)) {
    const int64_t sectors = (SampleCount(block->reader) + kCdSamplesPerSector - 1) / kCdSamplesPerSector;
    const HRESULT fits = DiscMedia_CheckCdCapacity(owner, folder, false, sectors * kCdDataSectorBytes);
    if (FAILED(fits)) return fits;
  }
  // Test, then burn: the test pass in a progress window of its own, and the
  // burn only when the test succeeded (a cancel or a failure ends both).
  const BOOL asked = block->testWrite;
  const int passes = asked && block->burnAfterTest ? 2 : 1;
  // The image is kept only for a burn after its test: one pass needs none.
  const wchar_t* const imageCache = block->imageCachePath;
  if (passes < 2) block->imageCachePath = nullptr;
  HRESULT hr = S_OK;
  for (int pass = 0; pass < passes && SUCCEEDED(hr); ++pass) {
    block->testWrite = asked && pass == 0;
    // The burn after a test reads the mix again from its start (unless the
    // test kept its image).
    if (pass > 0 && FAILED(hr = block->reader->Open())) break;
    IQZCDIProgressEx* progress =
        create ? create(owner, block->testWrite ? kTestProgressText : kProgressText, block->testWrite) : nullptr;
    if (owner) EnableWindow(owner, FALSE);
    hr = DaoxBurn_Run(block, folder, progress);
    if (progress) {
      progress->SetDone(hr);
      progress->Release();
    }
    if (owner) EnableWindow(owner, TRUE);
  }
  block->testWrite = asked;
  block->imageCachePath = imageCache;
  QzCDUI_ShowErrorBox(owner, hr, nullptr);
  return hr;
}

}  // namespace

void QzCDUI_ShowErrorBox(HWND owner, HRESULT result, const wchar_t* detail, const wchar_t* title) {
  if (SUCCEEDED(result) || result == QZ_E_CANCELLED) return;
  std::wstring text = CauseText(result);
  if (detail && detail[0]) text += L"\n\n" + std::wstring(detail);
  QzErrorHandler_ShowText(owner, title ? title : kTitle, text.c_str(), MB_OK | MB_ICONERROR);
}

IDiscAnswers* Disc_InstallAnswers(IDiscAnswers* answers) {
  IDiscAnswers* previous = g_answers.Installed();
  g_answers.Install(answers);
  return previous;
}

IDiscAnswers* Disc_Answers() { return g_answers.Installed(); }

HRESULT QzDAOX_Dialog(HWND owner, QzDaoxBurn* block) {
  if (!block) return E_POINTER;
  int tracks = 0, index = 0;
  CdLayout_Number(block->tracks, 1, nullptr, &tracks, &index);
  DialogState state{&block->recorder, &block->writeSpeed, ImageRecorder_List(), Summary(tracks, SampleCount(block->reader))};
  state.testWrite = &block->testWrite;
  state.burnAfterTest = &block->burnAfterTest;
  state.helpContext = block->helpContext;
  const INT_PTR answer = RunDialog(owner, &state);
  if (answer == -1) return HRESULT_FROM_WIN32(GetLastError());
  if (answer != IDOK) return QZ_E_CANCELLED;
  if (block->recorder < 0 || size_t(block->recorder) >= state.recorders.size()) return kDiscE_NoMedium;
  return BurnWithProgress(owner, block, state.recorders[size_t(block->recorder)].folder, block->createProgress);
}

HRESULT QzTAOX_Dialog(HWND owner, QzTaoxBurn* block) {
  if (!block) return E_POINTER;
  if (!block->reader) {
    QzCDUI_ShowErrorBox(owner, E_INVALIDARG, nullptr);
    return E_INVALIDARG;
  }
  block->reader->SetUseSelection(FALSE);
  DialogState state{&block->recorder, &block->writeSpeed, ImageRecorder_List(), Summary(1, SampleCount(block->reader))};
  state.trackAtOnce = true;
  state.hasLoopRegion = block->hasLoopRegion;
  state.useLoopRegion = &block->useLoopRegion;
  state.testWrite = &block->testWrite;
  state.burnAfterTest = &block->burnAfterTest;
  state.helpContext = block->helpContext;
  const INT_PTR answer = RunDialog(owner, &state);
  if (answer == -1) return HRESULT_FROM_WIN32(GetLastError());
  if (answer != IDOK) return QZ_E_CANCELLED;
  if (block->recorder < 0 || size_t(block->recorder) >= state.recorders.size()) return kDiscE_NoMedium;
  block->reader->SetUseSelection(block->useLoopRegion);
  HRESULT hr = block->reader->Open();
  if (FAILED(hr)) {
    QzCDUI_ShowErrorBox(owner, hr, nullptr);
    return hr;
  }
  // One track from the disc's start.
  _qzmarker track{};
  track.flags = QZMARKER_F_REGION;
  track.length = SampleCount(block->reader) * kCdUnitsPerSecond / kCdSampleRate;
  _qzmarker* entries[1] = {&track};
  const tQZLIST list{1, static_cast<int32_t>(sizeof(_qzmarker*)), entries};
  QzDaoxBurn disc;
  disc.recorder = block->recorder;
  disc.writeSpeed = block->writeSpeed;
  disc.reader = block->reader;
  disc.tracks = &list;
  disc.strictRedBook = 0;  // only disc-at-once layouts are verified
  disc.testWrite = block->testWrite;
  disc.burnAfterTest = block->burnAfterTest;
  hr = BurnWithProgress(owner, &disc, state.recorders[size_t(block->recorder)].folder, block->createProgress);
  block->reader->Close();
  return hr;
}
