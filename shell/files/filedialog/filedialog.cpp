/*
 * Opens the system's file and folder choosers for the program and reports the choice as a path and
 * a result code. The public functions all lead into one routine, Choose, which takes title, types
 * and extension from a table indexed by the dialog kind, adds a custom page where the caller asked
 * for its results, and copies the page's choices out only after the user confirmed. Installed
 * answers replace the dialogs altogether. Folders and type indexes remembered for the run are
 * plain globals without a lock, so calls belong on one thread.
 */
#include "shell/files/filedialog/filedialog.h"

#include <commdlg.h>
#include <shlobj.h>

#include <string>

#include "captions/files/captionformats.h"
#include "controlsurface/controlsurface.h"
#include "interchange/open/openfilter.h"
#include "kernel/fileio/qzfileiomgr.h"
#include "kernel/text/qzlang.h"
#include "kernel/vocabulary/results.h"
#include "shell/files/filedialog/bwfdialogpage.h"
#include "shell/files/filedialog/filedialogpage.h"
#include "shell/files/filedialog/savedialogpage.h"
#include "framework/appprefs.h"
#include "shell/app/programstate.h"
#include "kernel/base/qzmetric.h"
#include "kernel/base/qzservice.h"

namespace {

constexpr UINT kPrerenderFolderTitle = 16247, kRecordFolderTitle = 16248;
// "You have chosen an archive file to open.\nSelect destination directory:"
constexpr UINT kArchiveFolderTitle = 1840;
constexpr UINT kBwfDialogTitle = 18312;  // Import Broadcast Wave

// A kind's types come from its filter string, or (kReaderTypes set) from
// the file readers with the OPENFILTER_* flags it names.
constexpr uint32_t kFixedTypes = 0xFFFFFFFFu;
constexpr uint32_t kMediaTypes = OPENFILTER_MEDIA_ONLY | OPENFILTER_NO_CD_AUDIO;

// A row that leaves out the last member gets its types from the filter string. Zero is not the
// same: it asks the readers with no flags set, as the first row does.
struct DialogKind {
  UINT titleId;
  UINT filterId;
  const wchar_t* extension;
  bool save;
  uint32_t readerTypes = kFixedTypes;
};
// Indexed directly by FileDialogKind, so the rows must stay in the order of that enumeration. A
// zero title marks a kind without a file dialog, and the lookups refuse it.
const DialogKind kKinds[] = {
    {IDS_OPEN_DIALOG_TITLE, IDS_PROJECT_FILE_FILTER, L"tav", false, 0},
    {IDS_SAVE_DIALOG_TITLE, IDS_SAVE_PROJECT_FILTER, L"tav", true},
    {IDS_SAVE_LAYOUT_DIALOG_TITLE, IDS_LAYOUT_FILE_FILTER, L"TavroWindowLayout", true},
    {IDS_IMPORT_DIALOG_TITLE, IDS_MEDIA_FILE_FILTER, nullptr, false, OPENFILTER_MEDIA_ONLY},
    {0, 0, nullptr, false},  // the folder chooser is no file dialog
    {IDS_CAPTION_DIALOG_TITLE, IDS_CAPTION_FILE_FILTER, nullptr, false},
    {IDS_REAL_TIME_RENDER_TITLE, IDS_WAVE_FILE_FILTER, L"wav", true},
    {0, 0, nullptr, false},  // the prerender and record folder choosers
    {0, 0, nullptr, false},
    {IDS_MATCH_MEDIA_DIALOG_TITLE, IDS_MEDIA_FILE_FILTER, nullptr, false, kMediaTypes},
    {IDS_RUN_SCRIPT_DIALOG_TITLE, IDS_SCRIPT_FILE_FILTER, nullptr, false},
    {kBwfDialogTitle, IDS_WAVE_FILE_FILTER, nullptr, false},
    {IDS_AAF_DIALOG_TITLE, IDS_AAF_FILE_FILTER, nullptr, false},
    {IDS_LOCATE_MEDIA_TITLE, IDS_MEDIA_FILE_FILTER, nullptr, false, kMediaTypes},
    {IDS_EXPORT_CAPTIONS_TITLE, IDS_CAPTION_EXPORT_FILTER, L"scc", true},
    {IDS_CONVERT_CAPTIONS_TITLE, IDS_CAPTION_CONVERT_FILTER, nullptr, false},
    {IDS_CONVERT_CAPTIONS_TO_TITLE, IDS_CAPTION_EXPORT_FILTER, L"txt", true},
    {IDS_REPLACE_MEDIA_TITLE, IDS_MEDIA_FILE_FILTER, nullptr, false, kMediaTypes},
    {0, 0, nullptr, false},  // the archive's folder chooser
};

// The locate dialog names the missing file in its title, starts in the
// file's old folder when it is still there, with its name in the name box and
// its extension as the one a typed name gets.
struct LocateStart {
  std::wstring title, folder, extension;
};

// A missing "D:\clips\a.mov" puts "a.mov" into the title and into `path`, gives the extension
// "mov", and gives the folder "D:\clips" if that still exists. A null path gives empty parts.
LocateStart StartOfLocate(const std::wstring& titleFormat, const wchar_t* missing, wchar_t* path, int capacity) {
  LocateStart start;
  const std::wstring old = missing ? missing : L"";
  const size_t slash = old.find_last_of(L"\\/");
  const std::wstring name = slash == std::wstring::npos ? old : old.substr(slash + 1);
  start.title = titleFormat;
  // The name is put in as plain text and not through a format call, so a percent sign in a file
  // name does no harm.
  if (const size_t at = start.title.find(L"%s"); at != std::wstring::npos) start.title.replace(at, 2, name);
  if (slash != std::wstring::npos) {
    const std::wstring folder = old.substr(0, slash);
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) start.folder = folder;
  }
  if (const size_t dot = name.find_last_of(L'.'); dot != std::wstring::npos) start.extension = name.substr(dot + 1);
  lstrcpynW(path, name.c_str(), capacity);
  return start;
}

// While answers are installed, Choose takes its results from them and opens no window.
QzService<IFileDialogAnswers> g_fileDialogAnswers;

// The browse window can take a selection only once it reports that it is initialized. TRUE says
// that the data is a path string and not an item list.
int CALLBACK StartInFolder(HWND window, UINT message, LPARAM, LPARAM data) {
  if (message == BFFM_INITIALIZED && data) SendMessageW(window, BFFM_SETSELECTIONW, TRUE, data);
  return 0;
}

// Needs room for MAX_PATH characters in `path`, which Choose checks before calling. A null list
// means the user cancelled; a returned one belongs to the caller and is freed before the result of
// the conversion is looked at.
HRESULT ChooseFolder(HWND owner, const wchar_t* initial, wchar_t* path, UINT titleId) {
  const std::wstring title = QzGetString(nullptr, titleId);
  BROWSEINFOW info{};
  info.hwndOwner = owner;
  info.lpszTitle = title.c_str();
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  info.lpfn = StartInFolder;
  info.lParam = reinterpret_cast<LPARAM>(initial);
  PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info);
  if (!chosen) return QZ_E_CANCELLED;
  const BOOL ok = SHGetPathFromIDListW(chosen, path);
  CoTaskMemFree(chosen);
  if (!ok) {
    path[0] = 0;
    return E_FAIL;
  }
  return S_OK;
}

// The caption dialog's first type lists the extensions of the table of
// caption formats: its name gets them in brackets and its pattern is them.
std::wstring CaptionFilter(const std::wstring& text) {
  std::wstring patterns;
  for (const std::wstring& extension : CCLib::CaptionFormats_Extensions())
    patterns += (patterns.empty() ? L"*" : L";*") + extension;
  const size_t nameEnd = text.find(L'|');
  if (nameEnd == std::wstring::npos) return text + L" (" + patterns + L")|" + patterns + L"|";
  const size_t patternEnd = text.find(L'|', nameEnd + 1);
  const std::wstring rest = patternEnd == std::wstring::npos ? std::wstring(L"|") : text.substr(patternEnd);
  return text.substr(0, nameEnd) + L" (" + patterns + L")|" + patterns + rest;
}

// The kind's types made from the readers the file-I/O manager has.
OpenFilter ReaderTypes(const DialogKind& kind) {
  IQzFileIOMgrForApp* manager = nullptr;
  std::vector<OpenFilterReader> readers;
  if (SUCCEEDED(QzFileIOMgr_GetInstance(&manager)) && manager) {
    readers = OpenFilter_Readers(manager);
    manager->Release();
  }
  return OpenFilter_Build(readers, kind.readerTypes);
}

// The filter text with '|' separators turned into the dialog's zeros.
std::wstring FilterText(const DialogKind& kind) {
  if (kind.readerTypes != kFixedTypes) return OpenFilter_Text(ReaderTypes(kind));
  std::wstring filter = QzGetString(nullptr, kind.filterId);
  if (kind.filterId == IDS_CAPTION_FILE_FILTER) filter = CaptionFilter(filter);
  // An empty resource still gives a usable type: for the extension "wav" the text is
  // "*.wav|*.wav", otherwise all files are offered.
  if (filter.empty()) filter = kind.extension ? std::wstring(L"*.") + kind.extension + L"|*." + kind.extension : L"*.*|*.*";
  for (wchar_t& c : filter) {
    if (c == L'|') c = L'\0';
  }
  filter.push_back(L'\0');
  return filter;
}

}  // namespace

// Turns the nulls back into '|', which leaves one at the end for the terminator. Kinds out of
// range and the folder choosers give an empty text.
std::wstring FileDialog_FilterText(FileDialogKind kind) {
  if (kind < 0 || kind >= static_cast<int>(sizeof(kKinds) / sizeof(kKinds[0])) || !kKinds[kind].titleId) return L"";
  std::wstring filter = FilterText(kKinds[kind]);
  for (wchar_t& c : filter)
    if (c == L'\0') c = L'|';
  return filter;
}

namespace {

// The type last chosen in each dialog built from the readers, for the run
// (0 until one was chosen, or when the readers now make fewer types: the
// combined type is suggested).
DWORD g_lastTypeIndex[sizeof(kKinds) / sizeof(kKinds[0])] = {};

// Type indexes count from 1, so an index equal to the number of types is still valid.
DWORD LastTypeIndex(FileDialogKind kind, size_t typeCount) {
  const DWORD index = g_lastTypeIndex[kind];
  return index <= typeCount ? index : 0;
}

void RememberTypeIndex(FileDialogKind kind, DWORD index) { g_lastTypeIndex[kind] = index; }

bool HasPage(FileDialogKind kind) { return kind == FILEDIALOG_OPEN_PROJECT || kind == FILEDIALOG_IMPORT_MEDIA; }

// The open dialog and the broadcast-wave import dialog start where either
// last chose from, with the type either last chose, for the run: the folder
// and type are remembered when the user chose files in a dialog its caller
// gave no folder to start in.
bool SharesOpenMemory(FileDialogKind kind) { return kind == FILEDIALOG_OPEN_PROJECT || kind == FILEDIALOG_IMPORT_BWF; }
wchar_t g_lastOpenFolder[MAX_PATH] = {};
DWORD g_lastOpenTypeIndex = 0;

bool IsFolder(const wchar_t* path) {
  const DWORD attributes = path && path[0] ? GetFileAttributesW(path) : INVALID_FILE_ATTRIBUTES;
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Until a dialog of the run chose, the folder a project was last opened or saved in.
const wchar_t* LastOpenFolder() {
  if (IsFolder(g_lastOpenFolder)) return g_lastOpenFolder;
  return IsFolder(g_appPrefs.editing.lastProjectFolder) ? g_appPrefs.editing.lastProjectFolder : nullptr;
}

// The file offset works for both result forms. In "D:\clips\a.wav" it is 9, so 8 characters are
// kept: "D:\clips". With several files a null stands in place of that backslash and the numbers
// are the same.
void RememberOpen(const OPENFILENAMEW& ofn) {
  const size_t folderLength = ofn.nFileOffset ? ofn.nFileOffset - 1u : 0u;  // before the separator or the null
  if (folderLength > 0 && folderLength < MAX_PATH) {
    lstrcpynW(g_lastOpenFolder, ofn.lpstrFile, static_cast<int>(folderLength) + 1);
    // A drive's root keeps its separator.
    if (folderLength == 2 && g_lastOpenFolder[1] == L':') lstrcatW(g_lastOpenFolder, L"\\");
  }
  g_lastOpenTypeIndex = ofn.nFilterIndex;
}

// The number of types a dialog's filter (name and pattern pairs ended by nulls) offers.
size_t TypeCount(const std::wstring& filter) {
  size_t parts = 0;
  for (size_t at = 0; at < filter.size() && filter[at];) {
    const size_t end = filter.find(L'\0', at);
    ++parts;
    if (end == std::wstring::npos) break;
    at = end + 1;
  }
  return parts / 2;
}

// The longest project path: the project's side files add to its name.
constexpr size_t kLongestProjectPath = 255;
constexpr wchar_t kProjectExtension[] = L".tav";

// The length test comes first, as a shorter path would make the pointer start before the string.
// Case is ignored.
bool EndsWithProjectExtension(const wchar_t* path) {
  const size_t n = wcslen(path);
  return n >= 4 && _wcsicmp(path + n - 4, kProjectExtension) == 0;
}

// A project path that would become too long once it has its extension.
bool ProjectPathTooLong(const wchar_t* path) {
  const size_t length = wcslen(path) + (EndsWithProjectExtension(path) ? 0 : 4);
  return length > kLongestProjectPath;
}

// Optional outputs may be null, and asking for one can change the dialog: `saveType`, `bwfOptions`
// and `openAs` bring in their pages for the kinds that have them. With several files selected,
// `path` holds a list that FileDialog_SplitSelection takes apart.
HRESULT Choose(HWND owner, FileDialogKind kind, const wchar_t* initial, wchar_t* path, int capacity,
               FileDialogOpenAs* openAs, BOOL* copyMedia = nullptr, int* saveType = nullptr, BOOL* embed = nullptr,
               int* typeIndex = nullptr, BwfImportOptions* bwfOptions = nullptr) {
  // MAX_PATH is the least the folder choosers need, since the shell writes a path there without
  // being told the buffer's size.
  if (!path || capacity < MAX_PATH) return E_INVALIDARG;
  path[0] = 0;
  // The outputs get their defaults before anything can fail, so a cancelled call leaves none of
  // them with an old value. `bwfOptions` is left out because it is also an input.
  if (typeIndex) *typeIndex = 0;
  if (openAs) *openAs = FileDialogOpenAs{};
  if (copyMedia) *copyMedia = FALSE;
  if (saveType) *saveType = SAVEAS_PROJECT;
  if (embed) *embed = FALSE;
  if (IFileDialogAnswers* answers = g_fileDialogAnswers.Installed()) {
    const HRESULT hr = answers->Choose(kind, path, capacity);
    // The answer may have filled the whole buffer, so it is terminated before it is read as a
    // string. Success with an empty path counts as a cancel.
    path[capacity - 1] = 0;
    if (SUCCEEDED(hr) && !path[0]) return QZ_E_CANCELLED;
    if (hr == S_OK && openAs && HasPage(kind)) answers->AnswerPage(kind, path, openAs);
    if (hr == S_OK && saveType) *saveType = answers->SaveType(path);
    if (hr == S_OK && copyMedia && (!saveType || *saveType == SAVEAS_PROJECT)) *copyMedia = answers->CopyMedia(path);
    if (hr == S_OK && embed && saveType && *saveType == SAVEAS_AAF) *embed = answers->Embed(path);
    if (hr == S_OK && saveType && *saveType == SAVEAS_PROJECT && ProjectPathTooLong(path)) {
      path[0] = 0;
      return SAVEAS_E_PATHTOOLONG;
    }
    return hr;
  }
  // The folder kinds must be handled before the table is consulted, because their rows have no
  // title and would be refused as invalid.
  if (kind == FILEDIALOG_CHOOSE_LAYOUT_FOLDER) return ChooseFolder(owner, initial, path, IDS_LAYOUT_FOLDER_TITLE);
  if (kind == FILEDIALOG_CHOOSE_PRERENDER_FOLDER) return ChooseFolder(owner, initial, path, kPrerenderFolderTitle);
  if (kind == FILEDIALOG_CHOOSE_RECORD_FOLDER) return ChooseFolder(owner, initial, path, kRecordFolderTitle);
  if (kind == FILEDIALOG_CHOOSE_ARCHIVE_FOLDER) return ChooseFolder(owner, initial, path, kArchiveFolderTitle);
  if (kind < 0 || kind >= static_cast<int>(sizeof(kKinds) / sizeof(kKinds[0])) || !kKinds[kind].titleId) {
    return E_INVALIDARG;
  }
  const DialogKind& shape = kKinds[kind];
  const bool fromReaders = shape.readerTypes != kFixedTypes;
  const OpenFilter types = fromReaders ? ReaderTypes(shape) : OpenFilter{};
  // The dialog structure keeps only pointers to the filter, title and folder texts, so these
  // strings have to live until the dialog has closed.
  const std::wstring filter = fromReaders ? OpenFilter_Text(types) : FilterText(shape);
  const bool save = shape.save;
  std::wstring title = QzGetString(nullptr, shape.titleId);
  LocateStart locate;
  const bool locating = kind == FILEDIALOG_LOCATE_MEDIA || kind == FILEDIALOG_REPLACE_MEDIA;
  if (locating) {
    // For these kinds `initial` is the missing file and not a place to start. It is cleared
    // afterwards so that the general handling below does not look at it again.
    locate = StartOfLocate(title, initial, path, capacity);
    title = locate.title;
    initial = nullptr;
  }
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filter.c_str();
  ofn.lpstrFile = path;
  ofn.nMaxFile = static_cast<DWORD>(capacity);
  ofn.lpstrTitle = title.empty() ? nullptr : title.c_str();
  ofn.lpstrDefExt = shape.extension;
  // Must be worked out before `initial` is replaced by the remembered folder below; afterwards a
  // folder given by the caller could not be told from a remembered one.
  const bool sharedStart = SharesOpenMemory(kind) && !(initial && initial[0]);
  if (SharesOpenMemory(kind)) {
    const size_t typeCount = fromReaders ? types.types.size() : TypeCount(filter);
    // The two sharing dialogs can offer different numbers of types. An index beyond this dialog's
    // list falls back to the suggested type, or to the first one of a fixed list.
    const DWORD last = g_lastOpenTypeIndex <= typeCount ? g_lastOpenTypeIndex : 0;
    ofn.nFilterIndex = last ? last : (fromReaders ? types.suggestedIndex : 1);
    if (sharedStart) initial = LastOpenFolder();
  } else if (fromReaders) {
    const DWORD last = LastTypeIndex(kind, types.types.size());
    ofn.nFilterIndex = last ? last : types.suggestedIndex;
  }
  if (locating) {
    if (!locate.folder.empty()) ofn.lpstrInitialDir = locate.folder.c_str();
    if (!locate.extension.empty()) ofn.lpstrDefExt = locate.extension.c_str();
  }
  ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;
  std::wstring folder;
  // An existing folder becomes the starting folder. Anything else is taken as a proposed file name
  // when saving and is ignored when opening.
  if (initial && initial[0]) {
    const DWORD attributes = GetFileAttributesW(initial);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      folder = initial;
      ofn.lpstrInitialDir = folder.c_str();
    } else if (save) {
      lstrcpynW(path, initial, capacity);
    }
  }
  ofn.Flags |= save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST;
  if (kind == FILEDIALOG_IMPORT_MEDIA || kind == FILEDIALOG_IMPORT_BWF) ofn.Flags |= OFN_ALLOWMULTISELECT;
  // The hooks work on these locals through lCustData. That holds because the dialog is modal: it
  // has closed before this function returns.
  FileDialogPageState page{};
  SaveDialogPageState savePage{};
  BwfDialogPageState bwfPage{};
  if (saveType && kind == FILEDIALOG_SAVE_PROJECT) {
    ofn.Flags |= OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_ENABLESIZING;
    ofn.hInstance = g_appState.instance ? g_appState.instance : GetModuleHandleW(nullptr);
    ofn.lpTemplateName = MAKEINTRESOURCEW(kSavePageTemplate);
    ofn.lpfnHook = SaveDialogPage_Hook;
    ofn.lCustData = reinterpret_cast<LPARAM>(&savePage);
    // The save page always starts on the project type.
    ofn.nFilterIndex = kSaveFilterProject;
  } else if (bwfOptions && kind == FILEDIALOG_IMPORT_BWF) {
    // The page works on a copy, which goes back to the caller only after a confirmed choice, so
    // cancelling leaves the caller's options as they were.
    bwfPage.options = *bwfOptions;
    bwfPage.open.recentCombo = kBwfPageRecentFolders;
    ofn.Flags |= OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_ENABLESIZING;
    ofn.hInstance = g_appState.instance ? g_appState.instance : GetModuleHandleW(nullptr);
    ofn.lpTemplateName = MAKEINTRESOURCEW(kBwfPageTemplate);
    ofn.lpfnHook = BwfDialogPage_Hook;
    ofn.lCustData = reinterpret_cast<LPARAM>(&bwfPage);
  } else if (openAs && HasPage(kind)) {
    page.result = openAs;
    ofn.Flags |= OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_ENABLESIZING;
    ofn.hInstance = g_appState.instance ? g_appState.instance : GetModuleHandleW(nullptr);
    ofn.lpTemplateName = MAKEINTRESOURCEW(kOpenPageTemplate);
    ofn.lpfnHook = FileDialogPage_Hook;
    ofn.lCustData = reinterpret_cast<LPARAM>(&page);
  }
  // The two calls must stay a pair around the dialog, so no return may come between them.
  ControlSurface_SetModalDialog(1, 0);
  const BOOL chosen = save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn);
  ControlSurface_SetModalDialog(0, 0);
  if (chosen) {
    // A dialog that shares the open memory but was given a folder by its caller remembers nothing,
    // neither the folder nor the type.
    if (sharedStart) RememberOpen(ofn);
    else if (fromReaders && !SharesOpenMemory(kind)) RememberTypeIndex(kind, ofn.nFilterIndex);
    if (typeIndex) *typeIndex = static_cast<int>(ofn.nFilterIndex);
    if (bwfOptions) *bwfOptions = bwfPage.options;
    if (saveType) *saveType = SaveDialog_TypeOfFilter(ofn.nFilterIndex);
    // The page's check boxes count only for the type they belong to: embedding for AAF, copying
    // media for a project. A box left checked under another type is dropped.
    if (embed) *embed = saveType && *saveType == SAVEAS_AAF && savePage.embed;
    if (copyMedia) *copyMedia = saveType && *saveType == SAVEAS_PROJECT && savePage.copyMedia;
    // The length is tested on the path the dialog returned. A refused path is cleared, so a caller
    // cannot use it by mistake.
    if (saveType && *saveType == SAVEAS_PROJECT && ProjectPathTooLong(path)) {
      path[0] = 0;
      return SAVEAS_E_PATHTOOLONG;
    }
    return S_OK;
  }
  // A failed dialog can leave something other than a path here; when the buffer is too small, the
  // system writes the needed size into its start.
  path[0] = 0;
  if (openAs) *openAs = FileDialogOpenAs{};
  // The extended error is zero when the user just closed or cancelled the dialog, which tells a
  // cancel from a real failure.
  const DWORD error = CommDlgExtendedError();
  return error ? E_FAIL : QZ_E_CANCELLED;
}

}  // namespace

HRESULT FileDialog_Choose(HWND owner, FileDialogKind kind, const wchar_t* initial, wchar_t* path, int capacity) {
  return Choose(owner, kind, initial, path, capacity, nullptr);
}

HRESULT FileDialog_ChooseType(HWND owner, FileDialogKind kind, const wchar_t* initial, wchar_t* path, int capacity,
                              int* typeIndex) {
  return Choose(owner, kind, initial, path, capacity, nullptr, nullptr, nullptr, nullptr, typeIndex);
}

// `options` goes in as the combos' first choices and comes out as the user's. No starting folder
// is passed, so this dialog uses and updates the memory shared with the open dialog.
HRESULT FileDialog_ChooseBwf(HWND owner, wchar_t* path, int capacity, BwfImportOptions* options) {
  if (!options) return E_POINTER;
  return Choose(owner, FILEDIALOG_IMPORT_BWF, nullptr, path, capacity, nullptr, nullptr, nullptr, nullptr, nullptr, options);
}

// `folder` must hold MAX_PATH characters. A stored folder that no longer exists, or is no folder,
// comes back as an empty string, the same as when nothing was stored.
void FileDialog_StoredFolder(int metric, wchar_t* folder) {
  folder[0] = 0;
  if (g_appState.applicationKey) QzGetMetricStringEx(g_appState.applicationKey, metric, folder, MAX_PATH, L"");
  const DWORD attributes = folder[0] ? GetFileAttributesW(folder) : INVALID_FILE_ATTRIBUTES;
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) folder[0] = 0;
}

// Expects the path of a file, as the part after the last backslash is cut off: "D:\out\mix.wav"
// stores "D:\out".
void FileDialog_RememberFolder(int metric, const wchar_t* chosenPath) {
  if (!g_appState.applicationKey || !chosenPath) return;
  wchar_t folder[MAX_PATH];
  lstrcpynW(folder, chosenPath, MAX_PATH);
  if (wchar_t* slash = wcsrchr(folder, L'\\')) *slash = 0;
  QzSetMetricString(g_appState.applicationKey, metric, folder);
}

HRESULT FileDialog_ChooseWithPage(HWND owner, FileDialogKind kind, const wchar_t* initial, wchar_t* path, int capacity,
                                  FileDialogOpenAs* openAs) {
  return Choose(owner, kind, initial, path, capacity, openAs);
}

// The local type stands in when the caller does not ask for one. Choose needs a type pointer to
// show the save page and to test the length of a project path.
HRESULT FileDialog_ChooseProjectSave(HWND owner, const wchar_t* initial, wchar_t* path, int capacity, BOOL* copyMedia,
                                     int* saveType, BOOL* embed) {
  int type = SAVEAS_PROJECT;
  return Choose(owner, FILEDIALOG_SAVE_PROJECT, initial, path, capacity, nullptr, copyMedia, saveType ? saveType : &type,
                embed);
}

// Takes both result forms: one full path, or a folder followed by names, each ended by a null.
// "D:\clips", "a.wav", "b.wav" give "D:\clips\a.wav" and "D:\clips\b.wav". Paths of MAX_PATH
// characters or more are left out, so the result can be shorter than the selection.
std::vector<std::wstring> FileDialog_SplitSelection(const wchar_t* result, int capacity) {
  std::vector<std::wstring> paths;
  if (!result || capacity <= 0) return paths;
  auto next = [&](int at) {  // the string at `at`, bounded by the buffer
    int end = at;
    while (end < capacity && result[end]) ++end;
    return std::wstring(result + at, result + end);
  };
  const std::wstring first = next(0);
  if (first.empty()) return paths;
  int at = static_cast<int>(first.size()) + 1;
  // A character right after the first null means that names follow and the first string is their
  // folder.
  const bool several = at < capacity && result[at];
  if (!several) {
    if (first.size() < MAX_PATH) paths.push_back(first);
    return paths;
  }
  while (at < capacity && result[at]) {
    const std::wstring name = next(at);
    at += static_cast<int>(name.size()) + 1;
    std::wstring full = first;
    // The root of a drive comes with its backslash, so a second one must not be added.
    if (!full.empty() && full.back() != L'\\') full += L'\\';
    full += name;
    if (full.size() < MAX_PATH) paths.push_back(full);
  }
  return paths;
}

IFileDialogAnswers* FileDialog_InstallAnswers(IFileDialogAnswers* answers) { return g_fileDialogAnswers.Install(answers); }
