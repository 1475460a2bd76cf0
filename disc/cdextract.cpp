/*
 * Copies audio-CD tracks to wave files. AudioCd_ExtractTracks shows the drive library's dialog,
 * keeps the choices in the preferences and then, track by track, tags the item, picks a file name,
 * rips it and adds the file to the project; AudioCd_ExtractCdaFile tags, names and rips a single
 * .cda file and returns the new path instead. Both go through AudioCd_NameTrackFile, which makes a
 * name from the item and, unless a preference turns the dialog off, lets the user change it in
 * AudioCd_AskTrackFile.
 */
#include "disc/cdextract.h"

#include <commdlg.h>
#include <shlwapi.h>

#include <cwchar>
#include <string>
#include <vector>

#include "audio/transportoperations.h"
#include "disc/discprogram.h"
#include "disc/drivelib/cdafile.h"
#include "disc/drivelib/daex.h"
#include "disc/drivelib/daoxburn.h"
#include "framework/appprefs.h"
#include "kernel/text/qzlang.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/vocabulary/discresults.h"
#include "model/core/folderpaths.h"

namespace {

constexpr UINT IDS_WAVE_FILTER = 1630;
constexpr UINT IDS_FILE_EXISTS_REPLACE = 1631;
constexpr wchar_t kWavExtension[] = L".wav";
constexpr int kWavExtensionChars = 6;

uint32_t OptionFlags() {
  // The flag is the negative of the preference, so it is set when the preference is off.
  return kDaexOptionsBase | (g_appPrefs.disc.cdDatabaseTestSubmit ? 0u : kDaexOptionNoTestSubmit);
}

// The project's extraction folder, made when missing. An extraction folder
// nobody chose yet (an empty preference) is the kind's place that the
// project-folder table gives: beside the project, or in the documents folder.
HRESULT ExtractionFolder(QZPROJECT* project, wchar_t* folder, int size) {
  HRESULT hr = Project_GetFolderPath(folder, size, project, TRUE, kFolderKindCdExtract);
  // The text decides, not the result code, so a caller must pass a buffer that starts out empty.
  if (folder[0]) return hr;
  return FolderTable_ProjectFolders.getFolder(folder, size, project, TRUE, kFolderKindCdExtract);
}

// The values the dialog takes and gives back that live only as long as the program.
uint32_t g_keptValues[2] = {};

// The counterpart of StoreParams: a choice added to one has to be added to the other, or it is
// lost between two runs. options and helpContext go one way, into the dialog.
void FillParams(QzDaexParams* params) {
  const AppDiscPrefs& disc = g_appPrefs.disc;
  params->options = OptionFlags();
  params->drive = disc.extractDevice;
  params->speed = static_cast<uint32_t>(disc.extractSpeed);
  params->readMode = static_cast<uint32_t>(disc.extractReadMode);
  params->value10506 = static_cast<uint32_t>(disc.extractValue10506);
  params->value10507 = static_cast<uint32_t>(disc.extractValue10507);
  params->kept[0] = g_keptValues[0];
  params->kept[1] = g_keptValues[1];
  params->helpContext = kDaexHelpContext;
}

void StoreParams(const QzDaexParams& params) {
  AppDiscPrefs& disc = g_appPrefs.disc;
  lstrcpynW(disc.extractDevice, params.drive.c_str(), kRecorderIdChars);
  disc.extractSpeed = static_cast<int32_t>(params.speed);
  disc.extractReadMode = static_cast<int32_t>(params.readMode);
  disc.extractValue10506 = static_cast<int32_t>(params.value10506);
  disc.extractValue10507 = static_cast<int32_t>(params.value10507);
  g_keptValues[0] = params.kept[0];
  g_keptValues[1] = params.kept[1];
}

// The string's tabs as the terminators of a filter list.
std::vector<wchar_t> FilterList(const wchar_t* text) {
  // The text Wave, tab, *.wav becomes Wave, null, *.wav, null, null, the form in which the common
  // dialog reads its pairs of name and pattern.
  std::vector<wchar_t> filter(text, text + std::wcslen(text));
  for (wchar_t& ch : filter)
    if (ch == L'\t') ch = 0;
  filter.push_back(0);
  filter.push_back(0);
  return filter;
}

// Centres the save dialog on its owner once it has come up.
UINT_PTR CALLBACK CentreHook(HWND hook, UINT message, WPARAM, LPARAM lParam) {
  if (message != WM_NOTIFY || reinterpret_cast<const NMHDR*>(lParam)->code != CDN_INITDONE) return 0;
  // For an Explorer-style dialog the hook is given a child window; the dialog to move is its
  // parent.
  HWND dialog = GetParent(hook);
  HWND owner = GetWindow(dialog, GW_OWNER);
  RECT box{}, under{};
  if (!owner || !GetWindowRect(dialog, &box) || !GetWindowRect(owner, &under)) return 0;
  // An owner from 100 to 900 and a box 600 wide give x = 100 + (800 - 600) / 2 = 200. A box wider
  // than its owner gets a negative offset and sticks out evenly on both sides.
  const int x = under.left + ((under.right - under.left) - (box.right - box.left)) / 2;
  const int y = under.top + ((under.bottom - under.top) - (box.bottom - box.top)) / 2;
  SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  return 0;
}

// The album's texts as tag items of the item (no CD database here: the
// disc's own title of the track, and its number).
void TagItem(QzDaexItem* item) {
  wchar_t number[16];
  // At least two digits, so track 7 is tagged 07.
  _snwprintf(number, 16, L"%02lu", static_cast<unsigned long>(item->track));
  number[15] = 0;
  QzDAEX_SetSumyItem(item, kTagTrack, number);
  if (!item->title.empty()) QzDAEX_SetSumyItem(item, kTagTitle, item->title.c_str());
}

}  // namespace

// Both song.mp3 and song become song.wav, while SONG.WAV stays. When the new name and its
// terminator do not fit in size, path is left as it was.
void AudioCd_ForceWavExtension(wchar_t* path, int size) {
  if (!path || size <= 0) return;
  const wchar_t* extension = PathFindExtensionW(path);
  if (_wcsicmp(extension, kWavExtension) == 0) return;
  // Without an extension PathFindExtensionW points at the terminator, so the whole path is kept.
  std::wstring named(path, static_cast<size_t>(extension - path));
  named += kWavExtension;
  if (named.size() + 1 > size_t(size)) return;
  lstrcpynW(path, named.c_str(), size);
}

// path brings the suggested name and takes the chosen one. The dialog works on a local copy, so
// path keeps the suggestion unless S_OK is returned.
HRESULT AudioCd_AskTrackFile(HWND owner, QZPROJECT* project, wchar_t* path, int size) {
  if (!path || size <= 0) return E_POINTER;
  wchar_t folder[MAX_PATH] = L"";
  const HRESULT folderResult = ExtractionFolder(project, folder, MAX_PATH);
  const std::vector<wchar_t> filter = FilterList(QzGetString(nullptr, IDS_WAVE_FILTER));
  wchar_t file[MAX_PATH];
  lstrcpynW(file, path, MAX_PATH);
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof(dialog);
  dialog.hwndOwner = owner;
  // The dialog reads the text straight from the vector, which must therefore outlive the call.
  dialog.lpstrFilter = filter.data();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = file;
  dialog.nMaxFile = MAX_PATH;
  dialog.lpstrInitialDir = folder[0] ? folder : nullptr;
  dialog.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_ENABLEHOOK;
  dialog.lpfnHook = &CentreHook;
  // CommDlgExtendedError is 0 when the user closed or cancelled the dialog, which tells that apart
  // from a real error.
  if (!GetSaveFileNameW(&dialog)) return CommDlgExtendedError() ? QZ_E_DISC_FILEDIALOG : QZ_E_CANCELLED;
  AudioCd_ForceWavExtension(file, MAX_PATH);
  // Asked here and not through the dialog's own overwrite prompt, because the extension may have
  // changed since: the user typed song.mp3, but song.wav is the file at stake.
  if (GetFileAttributesW(file) != INVALID_FILE_ATTRIBUTES) {
    wchar_t question[MAX_PATH + 128];
    _snwprintf(question, MAX_PATH + 128, QzGetString(nullptr, IDS_FILE_EXISTS_REPLACE), file);
    question[MAX_PATH + 127] = 0;
    if (QzErrorHandler_ShowText(owner, nullptr, question, MB_YESNO | MB_ICONEXCLAMATION) != IDYES) return QZ_E_CANCELLED;
    if (!DeleteFileW(file)) return HRESULT_FROM_WIN32(GetLastError());
  }
  // The folder chosen is where the next extraction looks first.
  std::wstring chosenFolder(file, static_cast<size_t>(PathFindFileNameW(file) - file));
  while (!chosenFolder.empty() && (chosenFolder.back() == L'\\' || chosenFolder.back() == L'/')) chosenFolder.pop_back();
  if (folderResult != QZ_E_CANCELLED && !chosenFolder.empty())
    Project_SetFolderPathRaw(chosenFolder.c_str(), project, kFolderPathForced, kFolderKindCdExtract);
  // Refused instead of cut, since a shortened path would name a different file.
  if (lstrlenW(file) + 1 > size) return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
  lstrcpynW(path, file, size);
  return S_OK;
}

HRESULT AudioCd_NameTrackFile(HWND owner, QZPROJECT* project, const QzDaexItem* item, wchar_t* path, int size) {
  if (!path || size <= 0 || !item) return E_POINTER;
  path[0] = 0;
  wchar_t folder[MAX_PATH] = L"";
  HRESULT hr = ExtractionFolder(project, folder, MAX_PATH);
  if (FAILED(hr)) return hr;
  hr = QzDAEX_AutoName(path, size, item, folder, kWavExtension, kWavExtensionChars);
  // With extractNoFileDialog the automatic name is final; otherwise it becomes the suggestion in
  // the save dialog.
  if (FAILED(hr) || g_appPrefs.disc.extractNoFileDialog) return hr;
  return AudioCd_AskTrackFile(owner, project, path, size);
}

// The result is held until EndBusy has run, so the busy state ends after a failed rip too.
HRESULT AudioCd_RipItem(HWND owner, const QzDaexItem* item, const wchar_t* path) {
  Disc_Program().BeginBusy();
  const HRESULT hr = QzDAEX_RipItemToWav(owner, item, path);
  Disc_Program().EndBusy();
  return hr;
}

HRESULT AudioCd_ExtractTracks(HWND owner, QZPROJECT* project) {
  QzDaexParams params;
  FillParams(&params);
  HRESULT hr = QzDAEX_Dialog(owner, &params);
  // Anything but S_OK, other success codes included, ends the run before the preferences are
  // touched. The params are released on this way out as well.
  if (hr != S_OK) {
    QzDAEX_ReleaseParams(&params);
    return hr;
  }
  StoreParams(params);
  std::vector<QzDaexItem> items;
  hr = QzDAEX_MakeRipList(params, &items);
  bool added = false;
  for (QzDaexItem& item : items) {
    // hr is the previous track's result here, or that of QzDAEX_MakeRipList for the first one. A
    // cancel drops the remaining tracks, while after another failure the loop goes on.
    if (FAILED(hr) && hr == QZ_E_CANCELLED) break;
    // Sets or clears this one flag by the preference and keeps the item's others.
    item.flags = g_appPrefs.disc.extractWriteRegions ? (item.flags | kDaexItemWriteRegions)
                                                      : (item.flags & ~kDaexItemWriteRegions);
    TagItem(&item);
    wchar_t path[MAX_PATH];
    hr = AudioCd_NameTrackFile(owner, project, &item, path, MAX_PATH);
    if (SUCCEEDED(hr)) hr = AudioCd_RipItem(owner, &item, path);
    // S_OK is asked for exactly: a rip that ends with another success code is not added to the
    // project.
    if (hr == S_OK && SUCCEEDED(Disc_Program().AddMediaToProject(path))) added = true;
    // A failed track is named in the library's box; the others go on.
    if (FAILED(hr) && hr != QZ_E_CANCELLED) QzCDUI_ShowErrorBox(owner, hr, nullptr);
  }
  if (added) Disc_Program().ShowProjectMedia();
  QzDAEX_ReleaseParams(&params);
  // This is the result of the last track handled; an earlier track's failure shows in its error
  // box, not here.
  return hr;
}

// path goes in as the .cda file and comes back as the wave file, replaced when the rip returned
// S_OK. Unlike AudioCd_ExtractTracks, this does not add the file to the project.
HRESULT AudioCd_ExtractCdaFile(HWND owner, QZPROJECT* project, wchar_t* path, int size) {
  if (!path || size <= 0) return E_POINTER;
  if (!CdaFile_IsTrackPath(path)) return QZ_E_DISC_NOTTRACKFILE;
  TransportClient_StopAll(TRUE, FALSE, TRUE);
  QzDaexItem item;
  item.readMode = static_cast<uint32_t>(g_appPrefs.disc.extractReadMode);
  HRESULT hr = QzDAEX_InitItemFromCDAFile(&item, path);
  if (FAILED(hr)) return hr;
  // Assigned whole, so flags the item had before are dropped, unlike the merge in
  // AudioCd_ExtractTracks.
  item.flags = g_appPrefs.disc.extractWriteRegions ? kDaexItemWriteRegions : 0;
  TagItem(&item);
  wchar_t wav[MAX_PATH];
  hr = AudioCd_NameTrackFile(owner, project, &item, wav, MAX_PATH);
  if (SUCCEEDED(hr)) hr = AudioCd_RipItem(owner, &item, wav);
  if (hr == S_OK) {
    // The rip is already done at this point; with too small a buffer the caller gets an error and
    // path still names the .cda file.
    if (lstrlenW(wav) + 1 > size) return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
    lstrcpynW(path, wav, size);
  }
  return hr;
}
