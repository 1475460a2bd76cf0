// The data CD's options dialog (262): render the project in a format and
// template or take a movie that exists, what else goes onto the disc, the
// test write, erasing and ejecting, and the recorder.
#include <new>
#include <string>

#include "framework/appprefs.h"
#include "kernel/fileio/qzdirectory.h"
#include "kernel/vocabulary/results.h"
#include "model/core/projectaccessors.h"
#include "render/makemovie/datacd.h"
#include "render/makemovie/makemovieanswers.h"
#include "render/makemovie/makemoviehost.h"
#include "render/makemovie/renderwizcontrols.h"
#include "render/makemovie/renderwizformats.h"
#include "render/makemovie/renderwizpaths.h"
#include "render/makemovie/renderwizrender.h"
#include "ui/wnd.h"
#include "render/makemovie/renderwizitems.h"

namespace {

using namespace renderwiz;

constexpr UINT kDataCdDialogStringFileNotFound = 17630;
constexpr UINT kDataCdDialogStringFileExists = 17579;
constexpr UINT kDataCdDialogStringCannotRender = 47401;
constexpr UINT kDataCdDialogStringNoRecorder = 47420;
// No is the default button, so pressing Enter without reading doesn't overwrite a file.
constexpr UINT kDataCdDialogAskOverwrite = MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2;
// The frame size for an existing movie, whose own size isn't read here, and for a template that
// gives none.
constexpr int kDefaultFrameWidth = 320, kDefaultFrameHeight = 240;
constexpr DWORD kDataCdDialogSaveDialogFlags = 0x808804;
constexpr DWORD kDataCdDialogOpenDialogFlags = 0x881804;


std::wstring DataCdDialogText(HWND dialog, int id) {
  wchar_t text[MAX_PATH] = L"";
  GetDlgItemTextW(dialog, id, text, MAX_PATH);
  return text;
}

// Sets the radio buttons and the fields of each choice from job.useExistingFile, which is the
// state that counts. Call UpdateTestWrite after it: the last line here looks only at the test box,
// and that function then adds whether the recorder can simulate.
void UpdateControls(HWND dialog, const DataCdJob& job) {
  const bool existing = job.useExistingFile != 0;
  Check(dialog, IDC_DATACD_RENDER, !existing);
  Check(dialog, IDC_DATACD_EXISTING, existing);
  for (int id : {IDC_DATACD_EXISTING_PATH, IDC_RENDER_EXISTING_BROWSE}) Enable(dialog, id, existing);
  for (int id : {IDC_RENDER_FORMAT, IDC_RENDER_TEMPLATE, IDC_RENDER_DESCRIPTION, IDC_RENDER_PATH, IDC_RENDER_PATH_BROWSE})
    Enable(dialog, id, !existing);
  Enable(dialog, IDC_DATACD_BURN_AFTER_TEST, Checked(dialog, IDC_DATACD_TEST));
}

// The test write follows the chosen recorder: one that cannot simulate a
// write has it cleared and grayed.
void UpdateTestWrite(HWND dialog) {
  const LRESULT recorder = SendDlgItemMessageW(dialog, IDC_DATACD_RECORDER, CB_GETCURSEL, 0, 0);
  // The selection is passed on as the library's recorder index. A test box cleared here stays
  // cleared when a recorder that can simulate is chosen later.
  const bool canTest = recorder != CB_ERR && DiscLibrary_Get()->CanTestWrite(static_cast<int>(recorder));
  if (!canTest) Check(dialog, IDC_DATACD_TEST, false);
  Enable(dialog, IDC_DATACD_TEST, canTest);
  Enable(dialog, IDC_DATACD_BURN_AFTER_TEST, canTest && Checked(dialog, IDC_DATACD_TEST));
}

// What the user chose, checked: false keeps the dialog up.
bool Accept(HWND dialog, DataCdJob* job) {
  IDiscLibrary* library = DiscLibrary_Get();
  IMakeMovieHost* host = MakeMovie_Host();
  const LRESULT recorder = SendDlgItemMessageW(dialog, IDC_DATACD_RECORDER, CB_GETCURSEL, 0, 0);
  // The empty list needs its own test: the dialog then shows a line of text in the combo box and
  // selects it, so the selection is 0 and not CB_ERR.
  if (library->Recorders().empty() || recorder == CB_ERR) {
    library->ShowErrorBox(dialog, QZ_E_NODISCRECORDER, nullptr);
    return false;
  }
  job->recorderIndex = static_cast<int32_t>(recorder);
  if (job->useExistingFile) {
    const std::wstring path = DataCdDialogText(dialog, IDC_DATACD_EXISTING_PATH);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // A folder has valid attributes too, so it is refused separately, with the same message as a
    // missing file.
    if (path.empty() || attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      RenderWiz_StringBox(dialog, kDataCdDialogStringFileNotFound, MB_OK | MB_ICONERROR);
      return false;
    }
    lstrcpynW(job->moviePath, path.c_str(), MAX_PATH);
    job->movieSize = RenderWiz_FileSize(job->moviePath);
    job->rendered = 1;
    job->frameWidth = kDefaultFrameWidth;
    job->frameHeight = kDefaultFrameHeight;
  } else {
    RenderTarget& render = job->target.render;
    // Emptied before it is filled again, because an OK refused further down leaves a file class
    // and a template copy in the target.
    RenderTarget_Free(&render);
    const LRESULT item = SendDlgItemMessageW(dialog, IDC_RENDER_TEMPLATE, CB_GETCURSEL, 0, 0);
    // The item's data, not its place in the combo box, is the index into job->state.templates.
    // With nothing selected it becomes -1, which the check below refuses.
    const int index = item == CB_ERR ? -1
                                     : static_cast<int>(SendDlgItemMessageW(dialog, IDC_RENDER_TEMPLATE, CB_GETITEMDATA,
                                                                            static_cast<WPARAM>(item), 0));
    if (FAILED(RenderWiz_GetSelectedFileClass(dialog, &render.fileClass)) || index < 0 ||
        index >= job->state.templates.count)
      return false;
    render.format = QzFio_CopyTemplate(job->state.templates.items[index]);
    if (FAILED(render.fileClass->CheckAccessible())) {
      RenderWiz_AskAbout(dialog, kDataCdDialogStringCannotRender, render.format->name, MB_OK | MB_ICONWARNING);
      return false;
    }
    DWORD kinds = 0;
    render.fileClass->GetOutputKinds(&kinds);
    render.kinds = kinds;
    const std::wstring typed = DataCdDialogText(dialog, IDC_RENDER_PATH);
    // A writable copy, since the host's check is given the buffer and its size. The final path is
    // put together from the folder as that check leaves it: "D:\Out" and "trip.wmv" give
    // "D:\Out\trip.wmv".
    wchar_t folder[MAX_PATH] = L"";
    lstrcpynW(folder, RenderWiz_FolderOf(typed).c_str(), MAX_PATH);
    if (!host->ValidateFolder(dialog, folder, MAX_PATH)) return false;
    QzCreateDirectory(folder);
    const std::wstring path = std::wstring(folder) + L"\\" + RenderWiz_FileNameOf(typed);
    // Asked only when something already has that name; any answer but Yes keeps the dialog open so
    // that another path can be entered.
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES &&
        RenderWiz_AskAbout(dialog, kDataCdDialogStringFileExists, path.c_str(), kDataCdDialogAskOverwrite) != IDYES)
      return false;
    lstrcpynW(render.path, path.c_str(), MAX_PATH);
    // Width and height fall back separately: a template with width 0 and height 480 gives 320 by
    // 480.
    job->frameWidth = render.format->width ? render.format->width : kDefaultFrameWidth;
    job->frameHeight = render.format->height ? render.format->height : kDefaultFrameHeight;
  }
  // Opened after every other check, and nothing below returns false, so a refused OK never leaves
  // an open recorder behind in the job. A new check belongs above this line.
  if (FAILED(library->OpenRecorder(job->recorderIndex, &job->recorder))) {
    library->ShowErrorBox(dialog, QZ_E_NODISCRECORDER, nullptr);
    return false;
  }
  // Needs both the checked box and an installer path in the preferences; without them the size is
  // 0 and adds nothing to the disc.
  job->includeInstaller = Checked(dialog, IDC_DATACD_INSTALLER) && g_appPrefs.makeMovie.playerInstaller[0];
  job->installerSize = job->includeInstaller ? RenderWiz_FileSize(g_appPrefs.makeMovie.playerInstaller) : 0;
  job->makeWebPage = Checked(dialog, IDC_DATACD_WEBPAGE);
  job->testWrite = Checked(dialog, IDC_DATACD_TEST);
  job->burnAfterTest = Checked(dialog, IDC_DATACD_BURN_AFTER_TEST);
  g_appPrefs.makeMovie.testWriteBeforeBurn = job->testWrite;
  // Clears just the two bits that have a box here, so the underrun protection bit passes through
  // unchanged. Bits 0x7 with only Eject checked become 0x4, then 0x6.
  uint32_t bits = job->optionBits & ~(kDataCdEraseRewritable | kDataCdEject);
  if (Checked(dialog, IDC_DATACD_ERASE)) bits |= kDataCdEraseRewritable;
  if (Checked(dialog, IDC_DATACD_EJECT)) bits |= kDataCdEject;
  job->optionBits = bits;
  return true;
}

INT_PTR CALLBACK Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* job = reinterpret_cast<DataCdJob*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      job = reinterpret_cast<DataCdJob*>(lParam);
      // Stored before the controls are filled, so that messages they send back to this procedure
      // find the job.
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      HWND recorders = GetDlgItem(dialog, IDC_DATACD_RECORDER);
      const std::vector<std::wstring> names = DiscLibrary_Get()->Recorders();
      // Added in the library's order, since the selected position is later used as the recorder
      // index. Sorting this list would open the wrong recorder.
      for (const std::wstring& name : names) SendMessageW(recorders, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
      if (names.empty()) {
        SendMessageW(recorders, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(RenderWiz_String(kDataCdDialogStringNoRecorder)));
        EnableWindow(recorders, FALSE);
      }
      SendMessageW(recorders, CB_SETCURSEL, 0, 0);
      // Formats come before templates, because the template list belongs to the selected format
      // and is filled again whenever that changes.
      RenderWiz_FillFormatList(dialog, &job->state, job->project, &job->target);
      RenderWiz_FillTemplateList(dialog, &job->state, job->project, &job->target, -1);
      Check(dialog, IDC_DATACD_TEST, job->testWrite != 0);
      Check(dialog, IDC_DATACD_BURN_AFTER_TEST, job->burnAfterTest != 0);
      Check(dialog, IDC_DATACD_ERASE, (job->optionBits & kDataCdEraseRewritable) != 0);
      Check(dialog, IDC_DATACD_EJECT, (job->optionBits & kDataCdEject) != 0);
      Check(dialog, IDC_DATACD_INSTALLER, g_appPrefs.makeMovie.playerInstaller[0] != 0);
      Enable(dialog, IDC_DATACD_INSTALLER, g_appPrefs.makeMovie.playerInstaller[0] != 0);
      // These two come last: they read the test box and the recorder selection set above.
      UpdateControls(dialog, *job);
      UpdateTestWrite(dialog);
      return TRUE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      // Cases that break go on to the shared update below the switch, because they can change
      // which controls are enabled; the others return directly.
      switch (id) {
        case IDC_RENDER_FORMAT:
          if (code == CBN_SELCHANGE) RenderWiz_FillTemplateList(dialog, &job->state, job->project, &job->target, -1);
          return TRUE;
        case IDC_RENDER_TEMPLATE:
          if (code == CBN_SELCHANGE) RenderWiz_OnTemplateChanged(dialog, &job->state, job->project, &job->target);
          return TRUE;
        case IDC_DATACD_RENDER:
        case IDC_DATACD_EXISTING:
          if (code == BN_CLICKED) job->useExistingFile = id == IDC_DATACD_EXISTING;
          break;
        case IDC_RENDER_PATH_BROWSE: {
          if (code != BN_CLICKED) return FALSE;
          wchar_t path[MAX_PATH] = L"";
          lstrcpynW(path, DataCdDialogText(dialog, IDC_RENDER_PATH).c_str(), MAX_PATH);
          if (RenderWiz_BrowseSaveFile(dialog, path, MAX_PATH, RenderWiz_ExtensionOf(path).c_str(), kDataCdDialogSaveDialogFlags)) {
            SetDlgItemTextW(dialog, IDC_RENDER_PATH, path);
            // Set only when the user confirmed a file in the save dialog, not when it was
            // cancelled.
            job->state.pathEdited = 1;
          }
          break;
        }
        case IDC_RENDER_EXISTING_BROWSE: {
          if (code != BN_CLICKED) return FALSE;
          wchar_t path[MAX_PATH] = L"";
          const std::wstring filter = RenderWiz_BuildOpenFilter();
          if (RenderWiz_BrowseOpenFile(dialog, path, MAX_PATH, nullptr, filter.c_str(), kDataCdDialogOpenDialogFlags))
            SetDlgItemTextW(dialog, IDC_DATACD_EXISTING_PATH, path);
          break;
        }
        // Nothing to store, as Accept reads the box itself; the shared update enables or grays the
        // burn after the test.
        case IDC_DATACD_TEST:
          break;
        case IDC_DATACD_RECORDER:
          if (code == CBN_SELCHANGE) UpdateTestWrite(dialog);
          return TRUE;
        case IDOK:
          if (Accept(dialog, job)) EndDialog(dialog, IDOK);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, IDCANCEL);
          return TRUE;
        default:
          return FALSE;
      }
      UpdateControls(dialog, *job);
      UpdateTestWrite(dialog);
      return TRUE;
    }
  }
  return FALSE;
}

}  // namespace

HRESULT DataCdDlg_Run(HWND owner, DataCdJob* job) {
  if (!job) return E_POINTER;
  // Installed answers take the place of the dialog. Any result but S_OK, failures included, is
  // reported as a cancel.
  if (IMakeMovieAnswers* answers = MakeMovie_Answers())
    return answers->AnswerDataCdOptions() == S_OK ? S_OK : QZ_E_CANCELLED;
  const INT_PTR result = DialogBoxParamW(Toolkit_Instance(), MAKEINTRESOURCEW(IDD_DATACD_OPTIONS), owner, &Proc,
                                         reinterpret_cast<LPARAM>(job));
  // DialogBoxParamW answers -1 when the dialog can't be created, which is kept apart from the
  // user's cancel.
  if (result == -1) return QZ_E_NODIALOG;
  return result == IDOK ? S_OK : QZ_E_CANCELLED;
}
