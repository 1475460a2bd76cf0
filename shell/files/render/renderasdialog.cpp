#include "shell/files/render/renderasdialog.h"

#include <cwchar>
#include <iterator>
#include <string>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/base/qzlist.h"
#include "kernel/fileio/qzfileiomgr.h"
#include "kernel/fileio/writers/renderformat.h"
#include "kernel/fileio/writers/templatestore.h"
#include "kernel/ui/qzerrorbox.h"
#include "render/multichanneltemplatecheck.h"
#include "render/rendermediapath.h"
#include "render/rendertemplates.h"
#include "shell/files/render/multichannelbusdialog.h"
#include "shell/files/render/templateeditor.h"
#include "shell/app/programstate.h"
#include "ui/dialoghelp.h"
#include "media/medialist.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/multichannelmap.h"

namespace {

constexpr wchar_t kProjectSettings[] = L"Project Settings";
// The dialog's help topic, which F1 in it shows.
constexpr DWORD kRenderAsHelpTopic = 99045;
// The entry after the writers' formats: the timeline as an EDL table,
// written by the EDL export rather than rendered (no templates, no options).
constexpr wchar_t kEdlEntry[] = L"EDL Text File (*.txt)";
constexpr wchar_t kEdlExtension[] = L".txt";
// The least score a template must pass to be the default for the project's
// frame: any likeness for most formats, a close one for the disc format.
constexpr int32_t kLeastMatch = 1;
constexpr int32_t kLeastDiscMatch = 7;
constexpr wchar_t kAskOverMedia[] =
    L"The file \"%ls\" is a media file of the project: the render replaces it.\nRender to it anyway?";
constexpr UINT kAskOverMediaStyle = MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2;
constexpr wchar_t kAskDelete[] = L"Delete the template \"%ls\"?";
constexpr UINT kAskDeleteStyle = MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2;
// Why a template does not fit the project, by the check's verdict.
struct Refusal {
  int32_t verdict;
  const wchar_t* text;
};
constexpr wchar_t kNoBusesRouted[] =
    L"Multichannel bus routing is on, but no buses are chosen for it.\n"
    L"Choose the buses in Channel Mapping, or pick a template of one or two channels.";
constexpr Refusal kRefusals[] = {
    {RENDER_TEMPLATE_STREAMS_REFUSED,
     L"This template writes two or more audio streams, and this render takes one.\nPick a template of one audio stream."},
    {RENDER_TEMPLATE_STREAMS_NOT_MONO,
     L"This template writes several audio streams of more than one channel each.\n"
     L"A render of several audio streams gives each one channel: pick a template of mono streams."},
    {RENDER_TEMPLATE_VIDEO_WITHOUT_VIDEO,
     L"This template renders video, and the project has no video to render.\nPick an audio-only template."},
    {RENDER_TEMPLATE_CHANNELS_OVER_STEREO,
     L"This template has more than two channels, and the project's master bus is stereo.\n"
     L"Switch the project to 5.1 surround, turn on multichannel bus routing, or pick a template of one or two channels."},
    {RENDER_TEMPLATE_ROUTING_MISFIT,
     L"This template places its channels at speaker positions, which a stereo project's "
     L"multichannel bus routing does not give.\nPick a template without speaker positions."},
    {RENDER_TEMPLATE_CHANNELS_NOT_SURROUND,
     L"This template has more than two channels but not the six of 5.1 surround, which the project's master bus "
     L"gives.\nTurn on multichannel bus routing, or pick a 5.1 or stereo template."},
    {RENDER_TEMPLATE_NEWER_VERSION,
     L"This template was made by a newer version of the program and cannot be used here.\nPick another template."},
};
constexpr UINT kRefuseStyle = MB_OK | MB_ICONEXCLAMATION;

// Render to New Track's run of the dialog: formats that hold sound only, its
// own title and template memory, and no options (the range is rendered).
constexpr wchar_t kNewTrackTitle[] = L"Render to New Track";

struct DialogState {
  QZPROJECT* project;
  RenderTarget* target;
  int64_t loopStart, loopLength;
  bool newTrack = false;
  std::vector<IQzRenderFileClass*> classes;  // null for the EDL entry
  std::vector<int32_t> classIndexes;  // each listed format's index in the file-I/O manager (-1: EDL)
  QzTemplateList templates{};
  QZTEMPLATE* projectSettings = nullptr;
  // The buses Channel Mapping has chosen for multichannel bus routing.
  int32_t busesChosen = 0;
};

// The format chosen last and the options are stored preferences (the
// format, the loop region and the stretch shared with the Make Movie
// wizard); each format's template name is in the template memory.

// An untitled project has no file for a render to keep it by.
bool ProjectSaved(const DialogState* s) { return s->project && !Project_IsUntitled(s->project); }

GUID ClassId(IQzRenderFileClass* c) {
  GUID id{};
  c->GetClassId(&id);
  return id;
}

std::wstring Extension(IQzRenderFileClass* c, const QZTEMPLATE* t) {
  if (!c) return kEdlExtension;
  wchar_t ext[32] = L"";
  QzFio_GetDefaultRendererExtension(c, t, ext, 32);
  return ext;
}

const QZTEMPLATE* Selected(HWND dialog, DialogState* s) {
  const LRESULT i = SendDlgItemMessageW(dialog, IDC_RENDER_AS_TEMPLATE, CB_GETCURSEL, 0, 0);
  if (i == CB_ERR) return nullptr;
  return i == 0 ? s->projectSettings : (i - 1 < s->templates.count ? s->templates.items[i - 1] : nullptr);
}

// The path takes the chosen template's extension.
void FitExtension(HWND dialog, DialogState* s) {
  const LRESULT f = SendDlgItemMessageW(dialog, IDC_RENDER_AS_FORMAT, CB_GETCURSEL, 0, 0);
  if (f == CB_ERR) return;
  const QZTEMPLATE* t = Selected(dialog, s);
  wchar_t path[MAX_PATH] = L"";
  GetDlgItemTextW(dialog, IDC_RENDER_AS_PATH, path, MAX_PATH);
  std::wstring p = path;
  const size_t dot = p.find_last_of(L'.'), slash = p.find_last_of(L"\\/");
  if (dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash)) p.erase(dot);
  p += Extension(s->classes[size_t(f)], t);
  SetDlgItemTextW(dialog, IDC_RENDER_AS_PATH, p.c_str());
}

// The description of the chosen template; Delete is offered for the user's own.
void ShowDescription(HWND dialog, DialogState* s) {
  const QZTEMPLATE* t = Selected(dialog, s);
  SetDlgItemTextW(dialog, IDC_RENDER_AS_DESCRIPTION, t ? t->description : L"");
  const bool custom = t && t != s->projectSettings && QzFio_IsCustomTemplate(t);
  EnableWindow(GetDlgItem(dialog, IDC_RENDER_AS_DELETE), custom);
}

bool HasVideoToRender(QZPROJECT* project) {
  for (int i = 0; project && i < Project_GetTrackCount(project); ++i) {
    const QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, i);
    if (track && track->type == QZTRACK_VIDEO && !(track->flags & QZTRACK_F_MUTE)) return true;
  }
  return false;
}

// The project's settings when they hold sound, else the first template that does.
int DefaultSoundTemplate(const DialogState* s) {
  if (s->projectSettings && s->projectSettings->audioStreams) return 0;
  for (int i = 0; i < s->templates.count; ++i)
    if (s->templates.items[i]->audioStreams) return i + 1;
  return 0;
}

// The list entry offered when the user has not chosen a template of the
// format before (0 is the project's settings): for a project with video the
// template closest to its frame (the project's settings when none is close),
// else the first with sound, the project's settings first.
int DefaultTemplate(DialogState* s, IQzRenderFileClass* c) {
  if (HasVideoToRender(s->project)) {
    std::vector<QZTEMPLATE*> entries{s->projectSettings};
    entries.insert(entries.end(), s->templates.items, s->templates.items + s->templates.count);
    const QzTemplateList listed{static_cast<int32_t>(entries.size()), entries.data()};
    const bool disc = ClassId(c) == CLSID_QzMpeg2RenderClass;
    return RenderTemplate_ScoreMatch(listed, s->project, false, true, disc ? kLeastDiscMatch : kLeastMatch);
  }
  return DefaultSoundTemplate(s);
}

int32_t SlotOf(const DialogState* s) { return s->newTrack ? kTemplateSlotNewTrack : kTemplateSlotRenderAs; }

void FillTemplates(HWND dialog, DialogState* s) {
  HWND combo = GetDlgItem(dialog, IDC_RENDER_AS_TEMPLATE);
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  QzFio_ReleaseTemplateList(&s->templates);
  QzFio_FreeTemplate(s->projectSettings);
  s->projectSettings = nullptr;
  const LRESULT f = SendDlgItemMessageW(dialog, IDC_RENDER_AS_FORMAT, CB_GETCURSEL, 0, 0);
  if (f == CB_ERR) return;
  IQzRenderFileClass* c = s->classes[size_t(f)];
  const bool edl = c == nullptr;
  // The EDL has no templates and none of the render's options.
  EnableWindow(combo, !edl);
  EnableWindow(GetDlgItem(dialog, IDC_RENDER_AS_CUSTOM), !edl);
  EnableWindow(GetDlgItem(dialog, IDC_RENDER_AS_DELETE), FALSE);
  EnableWindow(GetDlgItem(dialog, IDC_RENDER_AS_LOOP_ONLY), !edl && s->loopLength > 0 && !s->newTrack);
  EnableWindow(GetDlgItem(dialog, IDC_RENDER_AS_MARKERS), !edl);
  // The project's data goes into the file only from a project saved in a file of its own.
  EnableWindow(GetDlgItem(dialog, IDC_RENDER_AS_LINK), !edl && !s->newTrack && ProjectSaved(s));
  // The buses of a multichannel render are chosen for a format of many channels.
  DWORD capabilities = 0, kinds = 0;
  if (c) c->GetCapabilities(&capabilities);
  // Only a format that holds video has a frame to fill.
  if (c) c->GetOutputKinds(&kinds);
  EnableWindow(GetDlgItem(dialog, IDC_RENDER_AS_STRETCH), !s->newTrack && (kinds & QZRENDER_KIND_VIDEO));
  EnableWindow(GetDlgItem(dialog, IDC_RENDER_AS_CHANNELS), !s->newTrack && (capabilities & QZRENDER_CAP_MULTICHANNEL));
  EnableWindow(GetDlgItem(dialog, IDC_RENDER_AS_ROUTING), !s->newTrack && (capabilities & QZRENDER_CAP_MULTICHANNEL));
  if (edl) {
    ShowDescription(dialog, s);
    return;
  }
  RenderTarget probe;
  RenderTarget_Init(&probe);
  if (SUCCEEDED(RenderTarget_ForPath(&probe, s->project, (L"x" + Extension(c, nullptr)).c_str(), nullptr)) &&
      probe.fileClass == c) {
    s->projectSettings = probe.format;
    probe.format = nullptr;
  }
  RenderTarget_Free(&probe);
  QzFio_GetTemplateList(c, &s->templates);
  SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kProjectSettings));
  int select = -1;
  const std::wstring remembered = Render_GetMRUTemplateName(SlotOf(s), ClassId(c));
  if (remembered == kProjectSettings) select = 0;
  for (int i = 0; i < s->templates.count; ++i) {
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s->templates.items[i]->name));
    if (!remembered.empty() && remembered == s->templates.items[i]->name) select = i + 1;
  }
  if (select < 0) select = s->newTrack ? DefaultSoundTemplate(s) : DefaultTemplate(s, c);
  SendMessageW(combo, CB_SETCURSEL, WPARAM(select), 0);
  ShowDescription(dialog, s);
}

void Release(DialogState* s) {
  QzFio_ReleaseTemplateList(&s->templates);
  QzFio_FreeTemplate(s->projectSettings);
  s->projectSettings = nullptr;
  for (IQzRenderFileClass* c : s->classes)
    if (c) c->Release();
  s->classes.clear();
}

// The template editor on the chosen template; what it makes is kept as the
// user's and chosen.
void Customize(HWND dialog, DialogState* s) {
  const LRESULT f = SendDlgItemMessageW(dialog, IDC_RENDER_AS_FORMAT, CB_GETCURSEL, 0, 0);
  const QZTEMPLATE* t = Selected(dialog, s);
  if (f == CB_ERR || !t) return;
  QZTEMPLATE edited{};
  if (TemplateEditorDlg_Run(dialog, t, &edited) != IDOK) return;
  const HRESULT hr = Render_SaveCustomTemplate(&edited);
  if (FAILED(hr)) {
    QzErrorHandler_MsgBox(dialog, MB_OK | MB_ICONERROR, 0, hr, edited.name, 0);
    return;
  }
  Render_SetMRUTemplateName(SlotOf(s), ClassId(s->classes[size_t(f)]), edited.name);
  FillTemplates(dialog, s);
  FitExtension(dialog, s);
}

// Asks, then removes the chosen template of the user's; the format's default
// template takes its place in the list.
void DeleteChosen(HWND dialog, DialogState* s) {
  const LRESULT f = SendDlgItemMessageW(dialog, IDC_RENDER_AS_FORMAT, CB_GETCURSEL, 0, 0);
  const QZTEMPLATE* t = Selected(dialog, s);
  if (f == CB_ERR || !t || t == s->projectSettings || !QzFio_IsCustomTemplate(t)) return;
  const std::wstring name = t->name;
  const GUID classId = t->classId;
  wchar_t question[kQzTemplateNameChars + 64] = L"";
  swprintf(question, std::size(question), kAskDelete, name.c_str());
  if (QzErrorHandler_ShowText(dialog, nullptr, question, kAskDeleteStyle) != IDYES) return;
  const HRESULT hr = Render_DeleteCustomTemplate(classId, name.c_str());
  if (FAILED(hr)) {
    QzErrorHandler_MsgBox(dialog, MB_OK | MB_ICONERROR, 0, hr, name.c_str(), 0);
    return;
  }
  IQzRenderFileClass* c = s->classes[size_t(f)];
  if (name == Render_GetMRUTemplateName(SlotOf(s), ClassId(c))) Render_SetMRUTemplateName(SlotOf(s), ClassId(c), L"");
  FillTemplates(dialog, s);
  FitExtension(dialog, s);
}

// A path that names a media file of the project is rendered to only once
// the user said so (the render would replace what the project plays).
bool AgreedToPath(HWND dialog, const DialogState* s, const wchar_t* path) {
  wchar_t full[MAX_PATH] = L"";
  const DWORD n = GetFullPathNameW(path, MAX_PATH, full, nullptr);
  if (n == 0 || n >= MAX_PATH || !Render_PathIsProjectMedia(s->project, full)) return true;
  wchar_t question[MAX_PATH + 160] = L"";
  swprintf(question, std::size(question), kAskOverMedia, full);
  return QzErrorHandler_ShowText(dialog, nullptr, question, kAskOverMediaStyle) == IDOK;
}

// The template must fit the project: its version, streams, video and
// channels, and with multichannel bus routing on the buses chosen. A
// refusal says why and the dialog stays.
bool FitsProject(HWND dialog, const DialogState* s, const QZTEMPLATE* t, bool routing) {
  RenderTemplateFit fit;
  fit.routing = routing;
  fit.busesChosen = s->busesChosen;
  fit.surroundProject = Project_GetMasterBusMode(s->project) == kMasterModeSurround;
  fit.projectHasVideo = HasVideoToRender(s->project);
  fit.severalStreams = !s->newTrack;  // a new track takes one stream
  const int32_t verdict = RenderTemplate_Check(t, fit);
  if (verdict == RENDER_TEMPLATE_FITS) return true;
  const wchar_t* text = nullptr;
  for (const Refusal& r : kRefusals)
    if (r.verdict == verdict) text = r.text;
  if (verdict == RENDER_TEMPLATE_ROUTING_MISFIT && s->busesChosen <= 0) text = kNoBusesRouted;
  QzErrorHandler_ShowText(dialog, nullptr, text, kRefuseStyle);
  return false;
}

int32_t BusesChosen(const QZPROJECT* project) {
  MultichannelCandidate chosen[kMultichannelMaxCandidates];
  return MultichannelMap_Enabled(project, chosen, kMultichannelMaxCandidates);
}

// Channel Mapping: buses chosen switch the routing on.
void ChooseBuses(HWND dialog, DialogState* s) {
  if (!MultichannelBusDialog_Show(dialog, s->project)) return;
  s->busesChosen = BusesChosen(s->project);
  if (s->busesChosen > 0) CheckDlgButton(dialog, IDC_RENDER_AS_ROUTING, BST_CHECKED);
}

bool Accept(HWND dialog, DialogState* s) {
  const LRESULT f = SendDlgItemMessageW(dialog, IDC_RENDER_AS_FORMAT, CB_GETCURSEL, 0, 0);
  const QZTEMPLATE* t = Selected(dialog, s);
  wchar_t path[MAX_PATH] = L"";
  GetDlgItemTextW(dialog, IDC_RENDER_AS_PATH, path, MAX_PATH);
  if (f == CB_ERR || !path[0]) return false;
  if (!AgreedToPath(dialog, s, path)) return false;
  IQzRenderFileClass* c = s->classes[size_t(f)];
  RenderTarget* target = s->target;
  if (!c) {
    // The EDL export takes the path alone; the format remembered stays the render's.
    RenderTarget_Free(target);
    lstrcpynW(target->path, path, MAX_PATH);
    target->kinds = RENDER_KIND_EDL;
    return true;
  }
  if (!t) return false;
  if (s->newTrack && !t->audioStreams) {
    MessageBeep(MB_ICONWARNING);  // a new track takes sound only
    return false;
  }
  DWORD capabilities = 0;
  c->GetCapabilities(&capabilities);
  const bool manyChannels = !s->newTrack && (capabilities & QZRENDER_CAP_MULTICHANNEL);
  const bool routing = manyChannels && IsDlgButtonChecked(dialog, IDC_RENDER_AS_ROUTING) == BST_CHECKED;
  if (!FitsProject(dialog, s, t, routing)) return false;
  RenderTarget_Free(target);
  lstrcpynW(target->path, path, MAX_PATH);
  target->fileClass = c;
  c->AddRef();
  target->format = QzFio_CopyTemplate(t);
  c->GetOutputKinds(&target->kinds);
  if (s->newTrack) target->kinds = QZRENDER_KIND_AUDIO;
  // A new track takes the mix; the project keeps the switch for its next render.
  target->multichannelRouting = routing;
  if (manyChannels) Render_SetProjectRouting(s->project, routing);
  target->loopRegionOnly = s->newTrack || IsDlgButtonChecked(dialog, IDC_RENDER_AS_LOOP_ONLY) == BST_CHECKED;
  target->start = s->loopStart;
  target->length = s->loopLength;
  target->saveMarkers = !s->newTrack && IsDlgButtonChecked(dialog, IDC_RENDER_AS_MARKERS) == BST_CHECKED;
  target->stretchToFrame = !s->newTrack && IsDlgButtonChecked(dialog, IDC_RENDER_AS_STRETCH) == BST_CHECKED;
  const bool link = !s->newTrack && ProjectSaved(s) && IsDlgButtonChecked(dialog, IDC_RENDER_AS_LINK) == BST_CHECKED;
  target->linkMode = link ? RENDER_LINK_EMBED : RENDER_LINK_NONE;
  g_appPrefs.makeMovie.lastFormatIndex = s->classIndexes[size_t(f)];
  const std::wstring extension = Extension(c, t);
  lstrcpynW(g_appPrefs.makeMovie.lastExtension, extension.c_str() + (extension.empty() ? 0 : 1),
            int(std::size(g_appPrefs.makeMovie.lastExtension)));
  Render_SetMRUTemplateName(SlotOf(s), ClassId(c), t == s->projectSettings ? kProjectSettings : t->name);
  if (!s->newTrack) {
    // Without a loop region the box is off and greyed, which chooses nothing.
    if (s->loopLength > 0) g_appPrefs.makeMovie.loopRegionOnly = target->loopRegionOnly != 0;
    g_appPrefs.makeMovie.saveMarkers = target->saveMarkers != 0;
    if (ProjectSaved(s)) g_appPrefs.makeMovie.saveProjectData = target->linkMode == RENDER_LINK_EMBED;
    // Shared with the Make Movie pages and the command line's renders.
    g_appPrefs.makeMovie.stretchToFrame = target->stretchToFrame;
  }
  return target->format != nullptr;
}

// The format chosen last, else the default video format for a project with
// video, else the default sound format, else the first.
int InitialFormat(const DialogState* s) {
  const int32_t remembered = g_appPrefs.makeMovie.lastFormatIndex;
  for (size_t i = 0; remembered >= 0 && i < s->classIndexes.size(); ++i)
    if (s->classIndexes[i] == remembered) return int(i);
  const GUID& wanted =
      HasVideoToRender(s->project) && !s->newTrack ? CLSID_QzAviFileClass : CLSID_QzWaveFileClass;
  for (size_t i = 0; i < s->classes.size(); ++i)
    if (s->classes[i] && ClassId(s->classes[i]) == wanted) return int(i);
  return 0;
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DialogState* s = reinterpret_cast<DialogState*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      s = reinterpret_cast<DialogState*>(lParam);
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      s->busesChosen = BusesChosen(s->project);
      IQzFileIOMgrForApp* manager = nullptr;
      int32_t count = 0;
      if (SUCCEEDED(QzFileIOMgr_GetInstance(&manager))) {
        manager->GetRenderFileClassCount(&count);
        for (int32_t i = 0; i < count; ++i) {
          IQzRenderFileClass* c = nullptr;
          if (FAILED(manager->GetRenderFileClassByIndex(i, &c))) continue;
          DWORD kinds = 0;
          if (s->newTrack && (FAILED(c->GetOutputKinds(&kinds)) || !(kinds & QZRENDER_KIND_AUDIO))) {
            c->Release();
            continue;
          }
          wchar_t name[128] = L"", ext[64] = L"";
          c->GetName(name, 128);
          c->GetExtensions(ext, 64);
          const std::wstring item = std::wstring(name) + L" (" + ext + L")";
          SendDlgItemMessageW(dialog, IDC_RENDER_AS_FORMAT, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
          s->classes.push_back(c);
          s->classIndexes.push_back(i);
        }
        manager->Release();
      }
      if (!s->newTrack) {
        SendDlgItemMessageW(dialog, IDC_RENDER_AS_FORMAT, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kEdlEntry));
        s->classes.push_back(nullptr);
        s->classIndexes.push_back(-1);
      } else {
        SetWindowTextW(dialog, kNewTrackTitle);
        for (int id : {IDC_RENDER_AS_LOOP_ONLY, IDC_RENDER_AS_MARKERS, IDC_RENDER_AS_LINK, IDC_RENDER_AS_CHANNELS,
                       IDC_RENDER_AS_ROUTING, IDC_RENDER_AS_STRETCH})
          ShowWindow(GetDlgItem(dialog, id), SW_HIDE);
      }
      SendDlgItemMessageW(dialog, IDC_RENDER_AS_FORMAT, CB_SETCURSEL, WPARAM(InitialFormat(s)), 0);
      SetDlgItemTextW(dialog, IDC_RENDER_AS_PATH, s->target->path);
      FillTemplates(dialog, s);
      FitExtension(dialog, s);
      EnableWindow(GetDlgItem(dialog, IDC_RENDER_AS_LOOP_ONLY), s->loopLength > 0);
      CheckDlgButton(dialog, IDC_RENDER_AS_LOOP_ONLY,
                     g_appPrefs.makeMovie.loopRegionOnly && s->loopLength > 0 ? BST_CHECKED : BST_UNCHECKED);
      CheckDlgButton(dialog, IDC_RENDER_AS_MARKERS, g_appPrefs.makeMovie.saveMarkers ? BST_CHECKED : BST_UNCHECKED);
      CheckDlgButton(dialog, IDC_RENDER_AS_LINK,
                     g_appPrefs.makeMovie.saveProjectData && !s->newTrack && ProjectSaved(s) ? BST_CHECKED
                                                                                            : BST_UNCHECKED);
      CheckDlgButton(dialog, IDC_RENDER_AS_STRETCH,
                     g_appPrefs.makeMovie.stretchToFrame && !s->newTrack ? BST_CHECKED : BST_UNCHECKED);
      // The switch as the project left it; until set, buses chosen (kept with the project) turn it on.
      CheckDlgButton(dialog, IDC_RENDER_AS_ROUTING,
                     Render_ProjectRoutesBuses(s->project) ? BST_CHECKED : BST_UNCHECKED);
      return TRUE;
    }
    case WM_HELP:
      DialogHelp_AskOwner(dialog, reinterpret_cast<const HELPINFO*>(lParam), kRenderAsHelpTopic);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_RENDER_AS_FORMAT:
          if (HIWORD(wParam) == CBN_SELCHANGE) {
            FillTemplates(dialog, s);
            FitExtension(dialog, s);
          }
          return TRUE;
        case IDC_RENDER_AS_TEMPLATE:
          if (HIWORD(wParam) == CBN_SELCHANGE) {
            ShowDescription(dialog, s);
            FitExtension(dialog, s);
          }
          return TRUE;
        case IDC_RENDER_AS_CUSTOM:
          Customize(dialog, s);
          return TRUE;
        case IDC_RENDER_AS_DELETE:
          DeleteChosen(dialog, s);
          return TRUE;
        case IDC_RENDER_AS_CHANNELS:
          ChooseBuses(dialog, s);
          return TRUE;
        case IDOK:
          if (Accept(dialog, s)) {
            Release(s);
            EndDialog(dialog, IDOK);
          }
          return TRUE;
        case IDCANCEL:
          Release(s);
          EndDialog(dialog, IDCANCEL);
          return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

namespace {

INT_PTR RunDialog(HWND owner, QZPROJECT* project, RenderTarget* target, int64_t loopStart, int64_t loopLength,
                  bool newTrack) {
  if (!project || !target) return IDCANCEL;
  DialogState state{project, target, loopStart, loopLength, newTrack, {}};
  HINSTANCE instance = g_appState.instance ? g_appState.instance : GetModuleHandleW(nullptr);
  const INT_PTR result = DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_RENDER_AS), owner, DialogProc,
                                         reinterpret_cast<LPARAM>(&state));
  Release(&state);
  return result;
}

}  // namespace

INT_PTR RenderAsDlg_Run(HWND owner, QZPROJECT* project, RenderTarget* target, int64_t loopStart, int64_t loopLength) {
  return RunDialog(owner, project, target, loopStart, loopLength, false);
}

INT_PTR RenderAsDlg_RunForNewTrack(HWND owner, QZPROJECT* project, RenderTarget* target, int64_t start,
                                   int64_t length) {
  return RunDialog(owner, project, target, start, length, true);
}
