#include "shell/files/render/previewformatdialog.h"

#include <cwchar>
#include <string>
#include <vector>

#include "kernel/fileio/qzfileiomgr.h"
#include "kernel/fileio/writers/renderformat.h"
#include "kernel/text/qzlang.h"
#include "kernel/ui/qzerrorbox.h"
#include "model/video/videocontext.h"
#include "render/rendertemplates.h"
#include "shell/app/programstate.h"
#include "shell/jobs/helptopic.h"
#include "shell/files/render/templateeditor.h"

namespace {

constexpr UINT kPreviewTitle = 17347;
constexpr UINT kPrerenderTitle = 17348;
constexpr UINT kPreviewAs = 1877;
constexpr UINT kPrerenderAs = 1876;
constexpr UINT kNoTemplate = 1875;
constexpr UINT kTryAnother = 1878;
constexpr int kPreviewHelpTopic = 99046;
constexpr int kPrerenderHelpTopic = 99040;
constexpr uint32_t kMostListedChannels = 2;
constexpr uint32_t kMostTemplateVersion = 2;
// The sound a template of the user's starts from at most, where the format lists none that fits.
constexpr AudioLimits kCustomBaseAudioLimits{192000, 24};
// Scores a default template must pass: the MPEG-2 class asks for a close fit.
constexpr int32_t kMinimumMatch = 1;
constexpr int32_t kMinimumMpeg2Match = 7;
const GUID kMpeg2Class = {0x144aa77f, 0xd7eb, 0x4f0b, {0xac, 0xd5, 0x61, 0xf0, 0x3b, 0xde, 0xfc, 0x36}};

struct PreviewFormatDialogDialogState {
  QZPROJECT* project;
  DWORD flags;
  RenderTarget* target;
  int64_t loopLength;
  std::vector<IQzRenderFileClass*> classes;
  QzTemplateList templates{};
  std::vector<int32_t> listed;  // template indexes in combo order
  bool noTemplate = false;
};

// The remembered class of each use (-1 none) and the options of the last OK.
int g_lastClass[2] = {-1, -1};
PreviewFormatOptions g_options{true, true, false};

int Use(DWORD flags) { return (flags & kPreviewFormatPrerender) ? 1 : 0; }
int32_t Slot(DWORD flags) { return (flags & kPreviewFormatPrerender) ? kTemplateSlotPrerender : kTemplateSlotPreview; }
bool NeedsVideo(DWORD flags) { return (flags & (kPreviewFormatNeedVideo | kPreviewFormatPrerender)) != 0; }

GUID PreviewFormatDialogClassId(IQzRenderFileClass* c) {
  GUID id{};
  c->GetClassId(&id);
  return id;
}

IQzRenderFileClass* ChosenClass(HWND dialog, PreviewFormatDialogDialogState* s) {
  const LRESULT i = SendDlgItemMessageW(dialog, IDC_PREVIEW_FORMAT_CLASS, CB_GETCURSEL, 0, 0);
  if (i == CB_ERR) return nullptr;
  const LRESULT data = SendDlgItemMessageW(dialog, IDC_PREVIEW_FORMAT_CLASS, CB_GETITEMDATA, WPARAM(i), 0);
  return data >= 0 && size_t(data) < s->classes.size() ? s->classes[size_t(data)] : nullptr;
}

const QZTEMPLATE* ChosenTemplate(HWND dialog, PreviewFormatDialogDialogState* s) {
  const LRESULT i = SendDlgItemMessageW(dialog, IDC_PREVIEW_FORMAT_TEMPLATE, CB_GETCURSEL, 0, 0);
  if (i == CB_ERR || size_t(i) >= s->listed.size()) return nullptr;
  return s->templates.items[s->listed[size_t(i)]];
}

bool Listed(const QZTEMPLATE* t, DWORD flags) {
  if (!t || (t->version >> 24) > kMostTemplateVersion) return false;
  if (t->videoStreams && !NeedsVideo(flags)) return false;
  if (NeedsVideo(flags) && !t->videoStreams) return false;
  if (t->audioStreams > 1) return false;
  return !t->audioStreams || QzFio_TemplateWaveFormat(t)->nChannels <= kMostListedChannels;
}

void PreviewFormatDialogShowDescription(HWND dialog, PreviewFormatDialogDialogState* s) {
  HWND edit = GetDlgItem(dialog, IDC_PREVIEW_FORMAT_DESCRIPTION);
  const QZTEMPLATE* t = ChosenTemplate(dialog, s);
  if (s->noTemplate) SetWindowTextW(edit, QzGetString(nullptr, kNoTemplate));
  else SetWindowTextW(edit, t ? t->description : L"");
  EnableWindow(edit, t != nullptr);
}

// The default template of the class when none is remembered.
int32_t PreviewFormatDialogDefaultTemplate(PreviewFormatDialogDialogState* s, IQzRenderFileClass* c) {
  const GUID id = PreviewFormatDialogClassId(c);
  if (NeedsVideo(s->flags) && (s->flags & kPreviewFormatMatchVideo)) {
    const int32_t match = RenderTemplate_ScoreMatch(s->templates, s->project, false, true,
                                                    id == kMpeg2Class ? kMinimumMpeg2Match : kMinimumMatch);
    if (match > 0 && Listed(s->templates.items[match], s->flags)) return match;
  }
  for (int32_t i = 0; i < s->templates.count; ++i)
    if (Listed(s->templates.items[i], s->flags) && s->templates.items[i]->audioStreams) return i;
  return -1;
}

void FillTemplates(HWND dialog, PreviewFormatDialogDialogState* s, const wchar_t* keep) {
  HWND combo = GetDlgItem(dialog, IDC_PREVIEW_FORMAT_TEMPLATE);
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  s->listed.clear();
  IQzRenderFileClass* c = ChosenClass(dialog, s);
  if (c) Render_LoadTemplateList(&s->templates, c, s->project);
  else QzFio_ReleaseTemplateList(&s->templates);
  const std::wstring remembered = keep ? keep : c ? Render_GetMRUTemplateName(Slot(s->flags), PreviewFormatDialogClassId(c)) : L"";
  int select = -1;
  for (int32_t i = 0; i < s->templates.count; ++i) {
    if (!Listed(s->templates.items[i], s->flags)) continue;
    if (!remembered.empty() && remembered == s->templates.items[i]->name) select = int(s->listed.size());
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s->templates.items[i]->name));
    s->listed.push_back(i);
  }
  if (select < 0 && c) {
    const int32_t fallback = PreviewFormatDialogDefaultTemplate(s, c);
    for (size_t i = 0; i < s->listed.size(); ++i)
      if (s->listed[i] == fallback) select = int(i);
  }
  if (select < 0 && !s->listed.empty()) select = 0;
  s->noTemplate = s->listed.empty();
  EnableWindow(combo, !s->noTemplate);
  if (select >= 0) SendMessageW(combo, CB_SETCURSEL, WPARAM(select), 0);
  PreviewFormatDialogShowDescription(dialog, s);
}

void FillClasses(HWND dialog, PreviewFormatDialogDialogState* s) {
  HWND combo = GetDlgItem(dialog, IDC_PREVIEW_FORMAT_CLASS);
  IQzFileIOMgrForApp* manager = nullptr;
  int32_t count = 0;
  if (SUCCEEDED(QzFileIOMgr_GetInstance(&manager))) {
    manager->GetRenderFileClassCount(&count);
    for (int32_t i = 0; i < count; ++i) {
      IQzRenderFileClass* c = nullptr;
      if (FAILED(manager->GetRenderFileClassByIndex(i, &c))) continue;
      DWORD kinds = 0;
      c->GetOutputKinds(&kinds);
      if (NeedsVideo(s->flags) && !(kinds & QZRENDER_KIND_VIDEO)) {
        c->Release();
        continue;
      }
      wchar_t name[128] = L"", ext[64] = L"";
      c->GetName(name, 128);
      c->GetExtensions(ext, 64);
      const std::wstring item = std::wstring(name) + L" (" + ext + L")";
      const LRESULT at = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
      SendMessageW(combo, CB_SETITEMDATA, WPARAM(at), LPARAM(s->classes.size()));
      s->classes.push_back(c);
    }
    manager->Release();
  }
  // The class chosen last for this use, else the default: video for
  // video, else the wave class; else the first.
  const GUID& preferred = NeedsVideo(s->flags) ? CLSID_QzAviFileClass : CLSID_QzWaveFileClass;
  int select = -1;
  const int items = int(SendMessageW(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < items; ++i) {
    const size_t index = size_t(SendMessageW(combo, CB_GETITEMDATA, WPARAM(i), 0));
    if (int(index) == g_lastClass[Use(s->flags)]) select = i;
  }
  for (int i = 0; select < 0 && i < items; ++i) {
    const size_t index = size_t(SendMessageW(combo, CB_GETITEMDATA, WPARAM(i), 0));
    if (PreviewFormatDialogClassId(s->classes[index]) == preferred) select = i;
  }
  SendMessageW(combo, CB_SETCURSEL, WPARAM(select < 0 ? 0 : select), 0);
}

void PreviewFormatDialogRelease(PreviewFormatDialogDialogState* s) {
  QzFio_ReleaseTemplateList(&s->templates);
  for (IQzRenderFileClass* c : s->classes) c->Release();
  s->classes.clear();
  s->listed.clear();
}

// The template editor on a copy of the chosen template (where the format
// lists none that fits, of the project's settings within the sound the
// dialog's uses take); what it makes is kept and chosen.
void PreviewFormatDialogCustomize(HWND dialog, PreviewFormatDialogDialogState* s) {
  IQzRenderFileClass* c = ChosenClass(dialog, s);
  if (!c) return;
  const QZTEMPLATE* t = ChosenTemplate(dialog, s);
  QZTEMPLATE* base = nullptr;
  if (!t) {
    const HRESULT made = Render_MakeCustomBaseTemplate(&base, c, s->project, kCustomBaseAudioLimits);
    if (FAILED(made) || !base) {
      QzErrorHandler_MsgBox(dialog, MB_OK | MB_ICONERROR, 0, FAILED(made) ? made : E_FAIL, nullptr, 0);
      return;
    }
    t = base;
  }
  QZTEMPLATE edited{};
  const INT_PTR answer = TemplateEditorDlg_Run(dialog, t, &edited);
  QzFio_FreeTemplate(base);
  if (answer != IDOK) return;
  const HRESULT hr = Render_SaveCustomTemplate(&edited);
  if (FAILED(hr)) {
    QzErrorHandler_MsgBox(dialog, MB_OK | MB_ICONERROR, 0, hr, edited.name, 0);
    return;
  }
  FillTemplates(dialog, s, edited.name);
}

bool PreviewFormatDialogAccept(HWND dialog, PreviewFormatDialogDialogState* s) {
  if (s->noTemplate) {
    // No template of this format fits: OK asks for another format, Cancel gives up.
    const UINT title = (s->flags & kPreviewFormatPrerender) ? kPrerenderTitle : kPreviewTitle;
    if (MessageBoxW(dialog, QzGetString(nullptr, kTryAnother), QzGetString(nullptr, title),
                    MB_OKCANCEL | MB_ICONQUESTION) == IDCANCEL)
      EndDialog(dialog, IDCANCEL);
    return false;
  }
  IQzRenderFileClass* c = ChosenClass(dialog, s);
  const QZTEMPLATE* t = ChosenTemplate(dialog, s);
  if (!c || !t || !Render_CheckPluginAccessible(dialog, c)) return false;
  RenderTarget* target = s->target;
  QzFio_FreeTemplate(target->format);
  if (target->fileClass) target->fileClass->Release();
  target->fileClass = c;
  c->AddRef();
  target->format = Template_Clone(t);
  c->GetOutputKinds(&target->kinds);
  g_options.loopOnly = IsDlgButtonChecked(dialog, IDC_PREVIEW_FORMAT_LOOP_ONLY) == BST_CHECKED;
  g_options.stretch = IsDlgButtonChecked(dialog, IDC_PREVIEW_FORMAT_STRETCH) == BST_CHECKED;
  target->stretchToFrame = g_options.stretch ? 1 : 0;
  g_options.useRotation = IsDlgButtonChecked(dialog, IDC_PREVIEW_FORMAT_ROTATION) == BST_CHECKED;
  target->loopRegionOnly = g_options.loopOnly && s->loopLength > 0;
  const LRESULT i = SendDlgItemMessageW(dialog, IDC_PREVIEW_FORMAT_CLASS, CB_GETCURSEL, 0, 0);
  g_lastClass[Use(s->flags)] = int(SendDlgItemMessageW(dialog, IDC_PREVIEW_FORMAT_CLASS, CB_GETITEMDATA, WPARAM(i), 0));
  Render_SetMRUTemplateName(Slot(s->flags), PreviewFormatDialogClassId(c), t->name);
  return target->format != nullptr;
}

INT_PTR CALLBACK PreviewFormatDialogDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  PreviewFormatDialogDialogState* s = reinterpret_cast<PreviewFormatDialogDialogState*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      s = reinterpret_cast<PreviewFormatDialogDialogState*>(lParam);
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      const bool prerender = (s->flags & kPreviewFormatPrerender) != 0;
      SetWindowTextW(dialog, QzGetString(nullptr, prerender ? kPrerenderTitle : kPreviewTitle));
      SetDlgItemTextW(dialog, IDC_PREVIEW_FORMAT_LABEL, QzGetString(nullptr, prerender ? kPrerenderAs : kPreviewAs));
      EnableWindow(GetDlgItem(dialog, IDC_PREVIEW_FORMAT_LOOP_ONLY), s->loopLength > 0);
      // The caller's choices of the selection only and of stretching
      // (previews and prerenders ask for them each time).
      CheckDlgButton(dialog, IDC_PREVIEW_FORMAT_LOOP_ONLY,
                     s->loopLength > 0 && s->target->loopRegionOnly ? BST_CHECKED : BST_UNCHECKED);
      const bool rotated = s->project && Project_GetActiveRotation(s->project) != 0;
      EnableWindow(GetDlgItem(dialog, IDC_PREVIEW_FORMAT_ROTATION), rotated);
      CheckDlgButton(dialog, IDC_PREVIEW_FORMAT_ROTATION, rotated && g_options.useRotation ? BST_CHECKED : BST_UNCHECKED);
      CheckDlgButton(dialog, IDC_PREVIEW_FORMAT_STRETCH, s->target->stretchToFrame ? BST_CHECKED : BST_UNCHECKED);
      FillClasses(dialog, s);
      FillTemplates(dialog, s, nullptr);
      return TRUE;
    }
    case WM_HELP:
      QzHelp_ContextHelp(kHelpContextTopic, dialog,
                         (s && (s->flags & kPreviewFormatPrerender)) ? kPrerenderHelpTopic : kPreviewHelpTopic, 0, 0);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_PREVIEW_FORMAT_CLASS:
          if (HIWORD(wParam) == CBN_SELCHANGE) FillTemplates(dialog, s, nullptr);
          return TRUE;
        case IDC_PREVIEW_FORMAT_TEMPLATE:
          if (HIWORD(wParam) == CBN_SELCHANGE) PreviewFormatDialogShowDescription(dialog, s);
          return TRUE;
        case IDC_PREVIEW_FORMAT_CUSTOM:
          PreviewFormatDialogCustomize(dialog, s);
          return TRUE;
        case IDHELP:
          SendMessageW(dialog, WM_HELP, 0, 0);
          return TRUE;
        case IDOK:
          if (PreviewFormatDialogAccept(dialog, s)) EndDialog(dialog, IDOK);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, IDCANCEL);
          return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

int PreviewFormatDlg_Run(HWND owner, QZPROJECT* project, DWORD flags, RenderTarget* target, int64_t loopLength) {
  if (!target) return 1;
  PreviewFormatDialogDialogState state{project, flags, target, loopLength, {}};
  HINSTANCE instance = g_appState.instance ? g_appState.instance : GetModuleHandleW(nullptr);
  const INT_PTR result = DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_PREVIEW_FORMAT), owner, PreviewFormatDialogDialogProc,
                                         reinterpret_cast<LPARAM>(&state));
  PreviewFormatDialogRelease(&state);
  return result == IDOK ? 0 : 1;
}

PreviewFormatOptions PreviewFormatDlg_LastOptions() { return g_options; }

void PreviewFormatDlg_ForgetChoices() {
  g_lastClass[0] = g_lastClass[1] = -1;
  g_options = PreviewFormatOptions{};
}
