#include "shell/files/newprojectdialog.h"

#include <cmath>
#include <cstdio>
#include <cwchar>
#include <iterator>
#include <string>

#include "framework/appprefs.h"
#include "kernel/base/qzservice.h"
#include "model/core/project.h"
#include "shell/app/questionbox.h"
#include "shell/files/newprojectsheet.h"
#include "model/lifecycle/projectlifecycle.h"

namespace {

const wchar_t kResultProperty[] = L"Tavro.NewProjectDialog.Result";
const wchar_t kModelessProperty[] = L"Tavro.NewProjectDialog.Modeless";
constexpr int32_t kSampleRates[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000};
constexpr int32_t kBitDepths[] = {8, 16, 24, 32};
constexpr int kNumberCapacity = 32;

QzService<INewProjectAnswers> g_answers;

HINSTANCE Instance() { return GetModuleHandleW(nullptr); }

template <size_t N>
bool Contains(const int32_t (&values)[N], int32_t value) {
  for (int32_t v : values) {
    if (v == value) return true;
  }
  return false;
}

// Numbers are shown and read in the C locale, never the user's.
std::wstring FormatNumber(double value) {
  wchar_t text[kNumberCapacity];
  std::swprintf(text, kNumberCapacity, L"%.3f", value);
  std::wstring s(text);
  while (!s.empty() && s.back() == L'0') s.pop_back();
  if (!s.empty() && s.back() == L'.') s.pop_back();
  return s;
}

bool ParseNumber(const std::wstring& text, double* value) {
  if (text.empty()) return false;
  wchar_t* end = nullptr;
  const double v = std::wcstod(text.c_str(), &end);
  if (!end || *end != 0 || !std::isfinite(v)) return false;
  *value = v;
  return true;
}

std::wstring ItemText(HWND dialog, int id) {
  wchar_t text[260] = {};
  GetDlgItemTextW(dialog, id, text, 260);
  return text;
}

template <size_t N>
void FillCombo(HWND dialog, int id, const int32_t (&values)[N], int32_t selected) {
  HWND combo = GetDlgItem(dialog, id);
  int selection = -1;
  for (size_t i = 0; i < N; ++i) {
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(std::to_wstring(values[i]).c_str()));
    if (values[i] == selected) selection = static_cast<int>(i);
  }
  if (selection < 0) {
    // A stored default that is no listed value stays choosable.
    selection = static_cast<int>(SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(std::to_wstring(selected).c_str())));
  }
  SendMessageW(combo, CB_SETCURSEL, selection, 0);
}

int32_t ComboValue(HWND dialog, int id) {
  HWND combo = GetDlgItem(dialog, id);
  const LRESULT selection = SendMessageW(combo, CB_GETCURSEL, 0, 0);
  if (selection < 0) return 0;
  wchar_t text[kNumberCapacity] = {};
  if (SendMessageW(combo, CB_GETLBTEXTLEN, selection, 0) >= kNumberCapacity) return 0;
  SendMessageW(combo, CB_GETLBTEXT, selection, reinterpret_cast<LPARAM>(text));
  return static_cast<int32_t>(std::wcstol(text, nullptr, 10));
}

void Fill(HWND dialog, const NewProjectChoice& c) {
  SetDlgItemInt(dialog, kNewProjectWidthEdit, static_cast<UINT>(c.width), FALSE);
  SetDlgItemInt(dialog, kNewProjectHeightEdit, static_cast<UINT>(c.height), FALSE);
  SetDlgItemTextW(dialog, kNewProjectFrameRateEdit, FormatNumber(c.frameRate).c_str());
  FillCombo(dialog, kNewProjectSampleRateCombo, kSampleRates, c.sampleRate);
  FillCombo(dialog, kNewProjectBitDepthCombo, kBitDepths, c.bitDepth);
  SetDlgItemTextW(dialog, kNewProjectTempoEdit, FormatNumber(c.tempo).c_str());
  SendDlgItemMessageW(dialog, kNewProjectTitleEdit, EM_LIMITTEXT, 259, 0);
  SendDlgItemMessageW(dialog, kNewProjectArtistEdit, EM_LIMITTEXT, 259, 0);
  SetDlgItemTextW(dialog, kNewProjectTitleEdit, c.title);
  SetDlgItemTextW(dialog, kNewProjectArtistEdit, c.artist);
  CheckDlgButton(dialog, kNewProjectSaveDefaultsCheck, c.saveAsDefaults ? BST_CHECKED : BST_UNCHECKED);
}

// Reads the controls into a choice; on a bad value names the control that holds it.
bool Read(HWND dialog, NewProjectChoice* c, int* badControl) {
  NewProjectChoice read = *c;
  BOOL ok = FALSE;
  read.width = static_cast<int32_t>(GetDlgItemInt(dialog, kNewProjectWidthEdit, &ok, FALSE));
  if (!ok || read.width < kNewProjectMinFrameSide || read.width > kNewProjectMaxFrameSide) {
    *badControl = kNewProjectWidthEdit;
    return false;
  }
  read.height = static_cast<int32_t>(GetDlgItemInt(dialog, kNewProjectHeightEdit, &ok, FALSE));
  if (!ok || read.height < kNewProjectMinFrameSide || read.height > kNewProjectMaxFrameSide) {
    *badControl = kNewProjectHeightEdit;
    return false;
  }
  if (!ParseNumber(ItemText(dialog, kNewProjectFrameRateEdit), &read.frameRate) ||
      read.frameRate < kNewProjectMinFrameRate || read.frameRate > kNewProjectMaxFrameRate) {
    *badControl = kNewProjectFrameRateEdit;
    return false;
  }
  read.sampleRate = ComboValue(dialog, kNewProjectSampleRateCombo);
  read.bitDepth = ComboValue(dialog, kNewProjectBitDepthCombo);
  if (!ParseNumber(ItemText(dialog, kNewProjectTempoEdit), &read.tempo) || read.tempo < kNewProjectMinTempo ||
      read.tempo > kNewProjectMaxTempo) {
    *badControl = kNewProjectTempoEdit;
    return false;
  }
  GetDlgItemTextW(dialog, kNewProjectTitleEdit, read.title, 260);
  GetDlgItemTextW(dialog, kNewProjectArtistEdit, read.artist, 260);
  read.saveAsDefaults = IsDlgButtonChecked(dialog, kNewProjectSaveDefaultsCheck) == BST_CHECKED;
  if (!NewProjectChoice_IsValid(read)) {
    *badControl = kNewProjectSampleRateCombo;
    return false;
  }
  *c = read;
  return true;
}

void Finish(HWND dialog, INT_PTR result) {
  SetPropW(dialog, kResultProperty, reinterpret_cast<HANDLE>(result));
  if (GetPropW(dialog, kModelessProperty)) ShowWindow(dialog, SW_HIDE);
  else EndDialog(dialog, result);
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* choice = reinterpret_cast<NewProjectChoice*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      choice = reinterpret_cast<NewProjectChoice*>(lParam);
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      Fill(dialog, *choice);
      return TRUE;
    case WM_COMMAND:
      if (!choice) break;
      if (LOWORD(wParam) == IDOK) {
        int bad = 0;
        if (!Read(dialog, choice, &bad)) {
          const std::wstring text = ItemText(dialog, bad);
          App_AskQuestionAbout(dialog, kNewProjectStringBadValue, text.c_str(), MB_OK | MB_ICONWARNING);
          SetFocus(GetDlgItem(dialog, bad));
          return TRUE;
        }
        Finish(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        Finish(dialog, IDCANCEL);
        return TRUE;
      }
      break;
    case WM_DESTROY:
      RemovePropW(dialog, kResultProperty);
      RemovePropW(dialog, kModelessProperty);
      break;
  }
  return FALSE;
}

// The defaults for new projects, swapped for the choice while the project is
// made and put back unless the choice keeps them.
class DefaultsOverride {
 public:
  explicit DefaultsOverride(const NewProjectChoice& c)
      : keep_(c.saveAsDefaults != FALSE),
        sampleRate_(g_appPrefs.defaultSampleRate),
        bitDepth_(g_appPrefs.defaultBitDepth),
        width_(g_appPrefs.video.width),
        height_(g_appPrefs.video.height),
        frameRate_(g_appPrefs.video.frameRate),
        timeFrameRate_(g_appPrefs.defaultTime.frameRate),
        tempo_(g_appPrefs.defaultTime.tempo) {
    lstrcpynW(title_, g_appPrefs.summaryName, 260);
    lstrcpynW(artist_, g_appPrefs.summaryArtist, 260);
    g_appPrefs.defaultSampleRate = c.sampleRate;
    g_appPrefs.defaultBitDepth = c.bitDepth;
    g_appPrefs.video.width = c.width;
    g_appPrefs.video.height = c.height;
    g_appPrefs.video.frameRate = c.frameRate;
    g_appPrefs.defaultTime.frameRate = c.frameRate;
    g_appPrefs.defaultTime.tempo = c.tempo;
    lstrcpynW(g_appPrefs.summaryName, c.title, 260);
    lstrcpynW(g_appPrefs.summaryArtist, c.artist, 260);
  }
  ~DefaultsOverride() {
    if (keep_) return;
    g_appPrefs.defaultSampleRate = sampleRate_;
    g_appPrefs.defaultBitDepth = bitDepth_;
    g_appPrefs.video.width = width_;
    g_appPrefs.video.height = height_;
    g_appPrefs.video.frameRate = frameRate_;
    g_appPrefs.defaultTime.frameRate = timeFrameRate_;
    g_appPrefs.defaultTime.tempo = tempo_;
    lstrcpynW(g_appPrefs.summaryName, title_, 260);
    lstrcpynW(g_appPrefs.summaryArtist, artist_, 260);
  }
  DefaultsOverride(const DefaultsOverride&) = delete;
  DefaultsOverride& operator=(const DefaultsOverride&) = delete;

 private:
  bool keep_;
  int32_t sampleRate_, bitDepth_, width_, height_;
  double frameRate_, timeFrameRate_, tempo_;
  wchar_t title_[260], artist_[260];
};

}  // namespace

void NewProjectChoice_FromDefaults(NewProjectChoice* c) {
  *c = NewProjectChoice{};
  c->width = g_appPrefs.video.width;
  c->height = g_appPrefs.video.height;
  c->frameRate = g_appPrefs.video.frameRate;
  c->sampleRate = g_appPrefs.defaultSampleRate;
  c->bitDepth = g_appPrefs.defaultBitDepth;
  c->tempo = g_appPrefs.defaultTime.tempo;
  lstrcpynW(c->title, g_appPrefs.summaryName, 260);
  lstrcpynW(c->artist, g_appPrefs.summaryArtist, 260);
}

bool NewProjectChoice_IsValid(const NewProjectChoice& c) {
  return c.width >= kNewProjectMinFrameSide && c.width <= kNewProjectMaxFrameSide &&
         c.height >= kNewProjectMinFrameSide && c.height <= kNewProjectMaxFrameSide &&
         c.frameRate >= kNewProjectMinFrameRate && c.frameRate <= kNewProjectMaxFrameRate &&
         c.sampleRate >= kSampleRates[0] && c.sampleRate <= kSampleRates[std::size(kSampleRates) - 1] &&
         Contains(kBitDepths, c.bitDepth) && c.tempo >= kNewProjectMinTempo && c.tempo <= kNewProjectMaxTempo &&
         wmemchr(c.title, 0, 260) && wmemchr(c.artist, 0, 260);
}

QZPROJECT* NewProjectChoice_CreateProject(const NewProjectChoice& choice) {
  if (!NewProjectChoice_IsValid(choice)) return nullptr;
  DefaultsOverride defaults(choice);
  NewProjectSettings settings;
  if (FAILED(NewProject_FillDefaults(&settings))) return nullptr;
  QZPROJECT* project = NewProject_CreateFromSettings(settings);
  NewProject_FreeSettings(&settings);
  return project;
}

INT_PTR NewProjectDialog_Run(HWND owner, NewProjectChoice* choice) {
  if (!choice) return IDCANCEL;
  if (INewProjectAnswers* answers = g_answers.Installed())
    return answers->AnswerNewProject(choice) == IDOK ? IDOK : IDCANCEL;
  const INT_PTR result = DialogBoxParamW(Instance(), MAKEINTRESOURCEW(kNewProjectDialog), owner, DialogProc,
                                         reinterpret_cast<LPARAM>(choice));
  return result == IDOK ? IDOK : IDCANCEL;
}

HWND NewProjectDialog_Create(HWND owner, NewProjectChoice* choice) {
  if (!choice) return nullptr;
  HWND dialog = CreateDialogParamW(Instance(), MAKEINTRESOURCEW(kNewProjectDialog), owner, DialogProc,
                                   reinterpret_cast<LPARAM>(choice));
  if (dialog) SetPropW(dialog, kModelessProperty, reinterpret_cast<HANDLE>(1));
  return dialog;
}

INT_PTR NewProjectDialog_Result(HWND dialog) { return reinterpret_cast<INT_PTR>(GetPropW(dialog, kResultProperty)); }

INewProjectAnswers* NewProjectDialog_InstallAnswers(INewProjectAnswers* answers) { return g_answers.Install(answers); }
INewProjectAnswers* NewProjectDialog_InstalledAnswers() { return g_answers.Installed(); }
