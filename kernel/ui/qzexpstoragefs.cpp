/*
 * Answers the explorer control's storage requests from the drives and folders of the file system.
 * Each request enters through one switch on its op, and the answer goes back in the request's
 * fields and the HRESULT. Paths come in the control's form, with "C:" for a drive's root, and pass
 * through FilePath before they reach the file functions. Copying, moving and dropping all end in
 * Place, which decides for each source whether it may go. The favorites live in the object, while
 * the functions at the end convert path lists to and from the block kept in the settings.
 */
#include "kernel/ui/qzexpstoragefs.h"

#include <shellapi.h>
#include <shlwapi.h>

#include <algorithm>
#include <cwchar>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "kernel/text/qzlang.h"
#include "kernel/text/qzprintf.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/base/qzrefcounted.h"

namespace {

constexpr UINT IDS_NEW_FOLDER = 16586;
constexpr UINT IDS_NOT_MOVED = 16604, IDS_NOT_MOVED_CAPTION = 16605;
// The block holds 4096 wide characters, terminators included. Saving and loading both use this
// size.
constexpr DWORD kFavoritesBytes = 8192;
// Bounds the search for a free name both for new folders and for copies, so the highest number
// tried is 1000.
constexpr int kMaxNewFolderTries = 1000;
constexpr wchar_t kBadNameChars[] = L"\\/:*?\"<>|";

// Items point at these shared constants instead of having a location each. The const_cast where
// items are made only fits the field's type: nothing may write to or free a location through an
// item.
const ExpLocation kFolderLocation{kExpLocFolder};
const ExpLocation kFileLocation{kExpLocFile};
const ExpLocation kDriveLocation{kExpLocDrive};
const ExpLocation kNotReadyLocation{kExpLocNotReady};

std::wstring QzExpStOrAgEfSText(UINT id, const wchar_t* fallback) {
  const wchar_t* t = QzGetString(nullptr, id);
  return t && *t ? t : fallback;
}

// "C:" is the drive's root folder "C:\"; any other control path is the file path.
std::wstring FilePath(const wchar_t* controlPath) {
  std::wstring path = controlPath ? controlPath : L"";
  // Windows reads a bare "C:" as the current folder on that drive, not its root, so the backslash
  // matters.
  if (path.size() == 2 && path[1] == L':') path += L'\\';
  return path;
}

// A drive's root already ends in a backslash: "C:\" and "Music" give "C:\Music", while "C:\Music"
// and "a.mp3" give "C:\Music\a.mp3".
std::wstring QzExpStOrAgEfSJoined(const std::wstring& folder, const wchar_t* name) {
  if (folder.empty()) return name;
  return folder.back() == L'\\' ? folder + name : folder + L"\\" + name;
}

// A double-NUL-terminated list of paths for the shell's file operations.
std::wstring PathBlock(const std::vector<std::wstring>& paths) {
  std::wstring block;
  for (const std::wstring& p : paths) {
    block += p;
    block.push_back(L'\0');
  }
  // The empty string that ends the list. Without it the shell would read on past the last path.
  block.push_back(L'\0');
  return block;
}

HRESULT ShellOperation(HWND owner, UINT op, const std::vector<std::wstring>& from, const std::wstring& to, FILEOP_FLAGS flags) {
  if (from.empty()) return S_FALSE;
  const std::wstring source = PathBlock(from);
  const std::wstring target = PathBlock({to});
  SHFILEOPSTRUCTW shell{};
  shell.hwnd = owner;
  shell.wFunc = op;
  shell.pFrom = source.c_str();
  shell.pTo = op == FO_DELETE ? nullptr : target.c_str();
  shell.fFlags = flags;
  const int failed = SHFileOperationW(&shell);
  // The shell returns some codes of its own that are not Win32 errors. Those of 0x10000 and above
  // do not fit the code part of an HRESULT and become ERROR_GEN_FAILURE.
  if (failed) return HRESULT_FROM_WIN32(static_cast<DWORD>(failed) < 0x10000 ? static_cast<DWORD>(failed) : ERROR_GEN_FAILURE);
  // An operation that was broken off can still return 0, so the flag has to be looked at too.
  return shell.fAnyOperationsAborted ? HRESULT_FROM_WIN32(ERROR_CANCELLED) : S_OK;
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Compares without case and also counts the folder itself as inside. The character after the
// prefix must be a separator, so "C:\Mus" does not contain "C:\Music"; a root such as "C:\" brings
// its own.
bool IsInside(const std::wstring& folder, const std::wstring& path) {
  if (folder.empty() || path.size() < folder.size() || _wcsnicmp(folder.c_str(), path.c_str(), folder.size()) != 0)
    return false;
  return path.size() == folder.size() || path[folder.size()] == L'\\' || folder.back() == L'\\';
}

class ExpStorageFS final : public QzComObject<IExpStorage, IID_IExpStorage> {
 public:
  HRESULT STDMETHODCALLTYPE Request(ExpStorageRequest* r) override {
    if (!r) return E_POINTER;
    switch (r->op) {
      case kExpOpQueryA:
      case kExpOpQueryB:
      case kExpOpQueryE:
      case kExpOpHostRenames:
      case kExpOpFileDetails:
        r->result = 1;
        return S_OK;
      case kExpOpList: return List(r);
      case kExpOpCopyText:
        if (!r->text2 || r->text2Chars <= 0) return E_POINTER;
        // Copies at most text2Chars - 1 characters and a terminator, so a longer path arrives cut
        // short.
        lstrcpynW(r->text2, FilePath(r->text1).c_str(), r->text2Chars);
        return S_OK;
      case kExpOpImageList: {
        if (!r->output) return E_POINTER;
        // The handle is the system's shared image list, the one the indexes from IconOf refer to.
        // It must not be destroyed. The path only names a kind, as the attributes are given and
        // the disk is not read.
        SHFILEINFOW info{};
        *static_cast<HIMAGELIST*>(r->output) = reinterpret_cast<HIMAGELIST>(
            SHGetFileInfoW(L"C:\\", FILE_ATTRIBUTE_DIRECTORY, &info, sizeof info,
                           SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES));
        return S_OK;
      }
      case kExpOpRename: return Rename(r);
      case kExpOpDelete: return Delete(r);
      case kExpOpNewFolder: return NewFolder(r);
      case kExpOpCopy:
      case kExpOpMove: return Transfer(r, r->op == kExpOpMove);
      case kExpOpCanMove: return CanMove(r);
      case kExpOpDropFiles: return DropFiles(r);
      case kExpOpGetFavorites:
        if (!r->files) return E_POINTER;
        for (const std::wstring& f : favorites_) QzExp_AddPath(r->files, f.c_str());
        r->result = static_cast<int32_t>(favorites_.size());
        return S_OK;
      case kExpOpSetFavorites:
        favorites_.clear();
        // Going through AddFavorite drops paths that differ only in case. A null list leaves the
        // favorites empty.
        for (int i = 0; r->files && i < r->files->count; ++i) AddFavorite(QzList_Item<QzExpPath>(r->files, i)->path);
        return S_OK;
      case kExpOpCanBeFavorite: {
        const auto* at = static_cast<const ExpLocation*>(r->location);
        r->result = (r->itemFlags & kExpItemFolder) && at && (at->kind == kExpLocFolder || at->kind == kExpLocDrive);
        return S_OK;
      }
      case kExpOpAddFavorite:
        if (!r->text1 || !*r->text1) return E_INVALIDARG;
        r->result = AddFavorite(r->text1);
        return S_OK;
      case kExpOpRemoveFavorite: {
        const size_t before = favorites_.size();
        favorites_.erase(std::remove_if(favorites_.begin(), favorites_.end(),
                                        [&](const std::wstring& f) { return r->text1 && _wcsicmp(f.c_str(), r->text1) == 0; }),
                         favorites_.end());
        r->result = favorites_.size() != before;
        return S_OK;
      }
      case kExpOpMediaRemoved:
        return S_OK;  // nothing is cached about drives
      case kExpOpCdText:
        // The output is cleared so that the caller does not take an old pointer for a list.
        if (r->output) *static_cast<tQZLIST**>(r->output) = nullptr;
        return S_FALSE;  // no disc information service here
      default:
        return E_NOTIMPL;
    }
  }

 private:
  ~ExpStorageFS() = default;

  // The system's small icon for a kind of name: folders share one, files one
  // per extension (asked once each; nothing on the disk is touched).
  int IconOf(const wchar_t* path, DWORD attributes) {
    const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const wchar_t* dot = folder ? nullptr : wcsrchr(path, L'.');
    // The key for folders is a backslash, which no extension can be. A file without a dot has the
    // empty key. Drives are asked for with the directory attribute and so share the folder icon.
    std::wstring key = folder ? L"\\" : dot ? dot : L"";
    CharLowerBuffW(key.data(), static_cast<DWORD>(key.size()));
    for (const auto& [known, icon] : icons_)
      if (known == key) return icon;
    SHFILEINFOW info{};
    const std::wstring probe = folder ? L"folder" : L"file" + key;
    // When the shell knows no icon, index 0 is used, and it is remembered like any other answer.
    const int icon = SHGetFileInfoW(probe.c_str(), folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL, &info,
                                    sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES)
                         ? info.iIcon
                         : 0;
    icons_.emplace_back(key, icon);
    return icon;
  }

  // Takes over the item: the list holds it on success, and it is freed on failure. A null item
  // gives E_OUTOFMEMORY, so callers can pass the result of QzExp_AllocItem straight in.
  static HRESULT Append(tQZLIST* list, ExplorerItem* item) {
    if (!item) return E_OUTOFMEMORY;
    const HRESULT hr = QzList_InsertList(list, list->count, &item, 1);
    if (FAILED(hr)) QzExp_FreeItem(item);
    return hr;
  }

  HRESULT ListDrives(tQZLIST* list) {
    wchar_t drives[512] = {};
    const DWORD chars = GetLogicalDriveStringsW(511, drives);
    if (!chars || chars > 511) return HRESULT_FROM_WIN32(GetLastError());
    // The buffer holds "C:\", a NUL, "D:\", a NUL and an empty string at the end. Each step skips
    // one root and its terminator.
    for (const wchar_t* d = drives; *d; d += wcslen(d) + 1) {
      std::wstring name = d;
      while (!name.empty() && name.back() == L'\\') name.pop_back();
      // A drive with no medium in it fails this query. It is still listed, but as not ready and
      // without the means to make a folder in it.
      const bool ready = GetFileAttributesW(d) != INVALID_FILE_ATTRIBUTES;
      const ExpLocation* at = ready ? &kDriveLocation : &kNotReadyLocation;
      ExplorerItem* item = QzExp_AllocItem(kExpItemFolder | kExpItemHasSubfolder | kExpItemNoDelete | kExpItemNoRename |
                                               (ready ? uint32_t{0} : uint32_t{kExpItemNoNewFolder}),
                                           IconOf(d, FILE_ATTRIBUTE_DIRECTORY), const_cast<ExpLocation*>(at), name.c_str());
      const HRESULT hr = Append(list, item);
      if (FAILED(hr)) return hr;
    }
    return S_OK;
  }

  // A request without a parent asks for the top level, which is the drives. If an append fails,
  // the items added so far stay in the caller's list.
  HRESULT List(ExpStorageRequest* r) {
    if (!r->items) return E_POINTER;
    if (!r->parent) return ListDrives(r->items);
    const std::wstring folder = FilePath(r->text1);
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileW(QzExpStOrAgEfSJoined(folder, L"*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      // An empty drive root has not even "." and "..", so finding no file there means an empty
      // list and not an error.
      return error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES ? S_OK : HRESULT_FROM_WIN32(error);
    }
    std::vector<WIN32_FIND_DATAW> folders, files;
    do {
      if (!wcscmp(data.cFileName, L".") || !wcscmp(data.cFileName, L"..")) continue;
      if (data.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) continue;
      ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? folders : files).push_back(data);
    } while (FindNextFileW(find, &data));
    FindClose(find);
    // Compares runs of digits by their value, so "Track 2" comes before "Track 10".
    auto byName = [](const WIN32_FIND_DATAW& a, const WIN32_FIND_DATAW& b) {
      return StrCmpLogicalW(a.cFileName, b.cFileName) < 0;
    };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    // Folders go in before files. Each is marked as having subfolders without a look inside, which
    // would cost another directory read per folder.
    for (const WIN32_FIND_DATAW& f : folders) {
      ExplorerItem* item = QzExp_AllocItem(kExpItemFolder | kExpItemHasSubfolder, IconOf(f.cFileName, FILE_ATTRIBUTE_DIRECTORY),
                                           const_cast<ExpLocation*>(&kFolderLocation), f.cFileName);
      if (item) item->modified = f.ftLastWriteTime;
      const HRESULT hr = Append(r->items, item);
      if (FAILED(hr)) return hr;
    }
    for (const WIN32_FIND_DATAW& f : files) {
      ExplorerItem* item = QzExp_AllocItem((f.dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? uint32_t{kExpItemNoRename} : uint32_t{0},
                                           IconOf(f.cFileName, FILE_ATTRIBUTE_NORMAL),
                                           const_cast<ExpLocation*>(&kFileLocation), f.cFileName);
      if (item) {
        // The size comes in two halves of 32 bits: a high part of 1 and a low part of 0 make
        // 4294967296 bytes. The cast comes before the shift, since a 32-bit value cannot be
        // shifted by 32.
        item->size = (static_cast<uint64_t>(f.nFileSizeHigh) << 32) | f.nFileSizeLow;
        item->modified = f.ftLastWriteTime;
      }
      const HRESULT hr = Append(r->items, item);
      if (FAILED(hr)) return hr;
    }
    return S_OK;
  }

  // Besides the forbidden and control characters this refuses names made only of dots and spaces,
  // such as "..", and the empty name, because visible then stays false.
  static bool NameAllowed(const wchar_t* name) {
    if (!name) return false;
    bool visible = false;
    for (const wchar_t* at = name; *at; ++at) {
      if (wcschr(kBadNameChars, *at) || *at < L' ') return false;
      if (*at != L' ' && *at != L'.') visible = true;
    }
    return visible;
  }

  static HRESULT Rename(ExpStorageRequest* r) {
    r->result = 0;
    if (!r->text1 || !r->text2) return E_POINTER;
    const std::wstring old = FilePath(r->text1);
    // Only the part after the last backslash is used, so a rename keeps the item in its folder
    // even if a whole path is given.
    const wchar_t* slash = wcsrchr(r->text2, L'\\');
    const wchar_t* name = slash ? slash + 1 : r->text2;
    if (!NameAllowed(name)) return E_INVALIDARG;
    const size_t cut = old.find_last_of(L'\\');
    if (cut == std::wstring::npos) return E_INVALIDARG;
    const std::wstring renamed = old.substr(0, cut + 1) + name;
    // MAX_PATH counts the terminator, so 259 characters is the longest path let through.
    if (renamed.size() >= MAX_PATH) return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
    // A change of case only, such as "song.mp3" to "Song.mp3", finds the file itself under the new
    // name and must not count as a clash.
    if (_wcsicmp(renamed.c_str(), old.c_str()) != 0 && Exists(renamed)) return HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS);
    if (!MoveFileW(old.c_str(), renamed.c_str())) return HRESULT_FROM_WIN32(GetLastError());
    r->result = 1;
    return S_OK;
  }

  // Collects the paths a request is about. A delete with an index of 0 or more takes that one
  // item, and with a negative index the selected ones; the other operations take the whole list.
  // Indexes out of range and items marked kExpItemNoDelete, such as drives, are passed over.
  static std::vector<std::wstring> ItemPaths(const ExpStorageRequest* r, const std::wstring& folder) {
    std::vector<std::wstring> paths;
    if (!r->items) return paths;
    auto add = [&](int index) {
      if (index < 0 || index >= r->items->count) return;
      const ExplorerItem* item = *QzList_Item<ExplorerItem*>(r->items, index);
      if (item && !(item->flags & kExpItemNoDelete)) paths.push_back(QzExpStOrAgEfSJoined(folder, item->name));
    };
    if (r->op != kExpOpDelete || r->index >= 0) {
      if (r->op == kExpOpDelete) add(r->index);
      else for (int i = 0; i < r->items->count; ++i) add(i);
    } else if (r->selection) {
      for (int i = 0; i < r->selection->count; ++i) add(*QzList_Item<int32_t>(r->selection, i));
    }
    return paths;
  }

  static HRESULT Delete(ExpStorageRequest* r) {
    const std::vector<std::wstring> paths = ItemPaths(r, FilePath(r->text1));
    if (paths.empty()) return E_INVALIDARG;
    // The files go to the recycle bin where the shell can put them there, and it asks and shows
    // nothing.
    const HRESULT hr = ShellOperation(r->window, FO_DELETE, paths, std::wstring(),
                                      FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI);
    if (FAILED(hr)) return hr;
    // Success is reported only if none of the paths can be found afterwards.
    for (const std::wstring& p : paths)
      if (Exists(p)) return E_FAIL;
    return S_OK;
  }

  HRESULT NewFolder(ExpStorageRequest* r) {
    if (!r->text1) return E_POINTER;
    const std::wstring folder = FilePath(r->text1);
    const std::wstring base = QzExpStOrAgEfSText(IDS_NEW_FOLDER, L"New Folder");
    std::wstring name = base;
    // With "New Folder" taken, "New Folder (2)" is tried next, and so on up to 1000.
    // CreateDirectoryW fails on a name that exists, so one taken between the test and the call
    // gives an error.
    for (int n = 2; Exists(QzExpStOrAgEfSJoined(folder, name.c_str())); ++n) {
      if (n > kMaxNewFolderTries) return HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS);
      name = QzFormat(L"%s (%d)", base.c_str(), n);
    }
    const std::wstring path = QzExpStOrAgEfSJoined(folder, name.c_str());
    if (!CreateDirectoryW(path.c_str(), nullptr)) return HRESULT_FROM_WIN32(GetLastError());
    // The list is optional. A caller that passes one gets the new folder as an item with its final
    // name.
    if (!r->items) return S_OK;
    return Append(r->items, QzExp_AllocItem(kExpItemFolder, IconOf(path.c_str(), FILE_ATTRIBUTE_DIRECTORY),
                                            const_cast<ExpLocation*>(&kFolderLocation), name.c_str()));
  }

  // A free name for a copy beside its original: "name (2).ext", "name (3).ext"...
  static std::wstring FreeName(const std::wstring& folder, const std::wstring& name) {
    const size_t dot = name.find_last_of(L'.');
    // "song.mp3" splits into "song" and ".mp3" and becomes "song (2).mp3". A name whose only dot
    // comes first, such as ".cfg", counts as all stem and becomes ".cfg (2)".
    const std::wstring stem = dot == std::wstring::npos || dot == 0 ? name : name.substr(0, dot);
    const std::wstring extension = stem.size() == name.size() ? std::wstring() : name.substr(stem.size());
    for (int n = 2; n <= kMaxNewFolderTries; ++n) {
      const std::wstring candidate = QzExpStOrAgEfSJoined(folder, QzFormat(L"%s (%d)%s", stem.c_str(), n, extension.c_str()).c_str());
      if (!Exists(candidate)) return candidate;
    }
    // Place takes the empty string to mean that no name was free, and leaves the file where it is.
    return std::wstring();
  }

  // Copies or moves the files into the folder. Nothing is overwritten: a
  // copy beside its original gets a free name; a file whose name the folder
  // holds already stays where it is, and a message says so.
  static HRESULT Place(HWND owner, std::vector<std::wstring> sources, const std::wstring& destination, bool move) {
    std::vector<std::wstring> from, to;
    int stayed = 0;
    for (const std::wstring& s : sources) {
      const size_t cut = s.find_last_of(L'\\');
      const std::wstring name = cut == std::wstring::npos ? s : s.substr(cut + 1);
      std::wstring target = QzExpStOrAgEfSJoined(destination, name.c_str());
      const bool same = _wcsicmp(target.c_str(), s.c_str()) == 0;
      if (same && !move) target = FreeName(destination, name);
      // A source stays if no free name was found, if it is a folder and the destination is that
      // folder or lies below it, if a move would end where it began, or if the name is taken.
      // After a copy beside the original, FreeName has already tested the target.
      if (target.empty() || IsInside(s, destination) || (same && move) || (!same && Exists(target))) {
        ++stayed;
        continue;
      }
      // FOF_MULTIDESTFILES pairs the two lists by position, so both must grow together.
      from.push_back(s);
      to.push_back(target);
    }
    HRESULT hr = S_FALSE;
    if (!from.empty()) {
      const std::wstring source = PathBlock(from), target = PathBlock(to);
      SHFILEOPSTRUCTW shell{};
      shell.hwnd = owner;
      shell.wFunc = move ? FO_MOVE : FO_COPY;
      shell.pFrom = source.c_str();
      shell.pTo = target.c_str();
      shell.fFlags = FOF_MULTIDESTFILES | FOF_ALLOWUNDO | FOF_NOCONFIRMMKDIR | FOF_NOCONFIRMATION | FOF_SILENT |
                     FOF_NOERRORUI;
      const int failed = SHFileOperationW(&shell);
      hr = failed ? E_FAIL : shell.fAnyOperationsAborted ? HRESULT_FROM_WIN32(ERROR_CANCELLED) : S_OK;
    }
    if (stayed && owner)
      QzErrorHandler_ShowText(owner, QzExpStOrAgEfSText(IDS_NOT_MOVED_CAPTION, L"Not All Items Were Moved").c_str(),
                              QzExpStOrAgEfSText(IDS_NOT_MOVED, L"Some items were not moved because their names already exist in the "
                                                  L"destination folder.")
                                  .c_str(),
                              MB_OK | MB_ICONERROR);
    if (FAILED(hr)) return hr;
    // Some files staying behind is not a failure as long as others went. E_FAIL here means that
    // nothing could be placed.
    return from.empty() ? E_FAIL : S_OK;
  }

  static HRESULT Transfer(ExpStorageRequest* r, bool move) {
    if (!r->text1 || !r->text2) return E_POINTER;
    return Place(r->window, ItemPaths(r, FilePath(r->text1)), FilePath(r->text2), move);
  }

  // The answer is in result, and a refusal is still S_OK. The target must be a folder or a ready
  // drive, and one source that contains the destination refuses them all. Name clashes are not
  // looked at; Place deals with them.
  static HRESULT CanMove(ExpStorageRequest* r) {
    r->result = 0;
    if (!r->parent || !r->items || !r->text2 || !r->text1) return S_OK;
    const auto* at = static_cast<const ExpLocation*>(r->parent->node);
    if (!at || (at->kind != kExpLocFolder && at->kind != kExpLocDrive)) return S_OK;
    const std::wstring destination = FilePath(r->text2);
    for (const std::wstring& s : ItemPaths(r, FilePath(r->text1)))
      if (IsInside(s, destination)) return S_OK;
    r->result = 1;
    return S_OK;
  }

  static HRESULT DropFiles(ExpStorageRequest* r) {
    // The list's element size is checked because the loop reads its elements as QzExplorerEntry,
    // and another type would be read with the wrong layout.
    if (!r->files || !r->text1 || r->files->itemSize != static_cast<int>(sizeof(QzExplorerEntry))) return E_INVALIDARG;
    std::vector<std::wstring> sources;
    for (int i = 0; i < r->files->count; ++i) sources.emplace_back(QzList_Item<QzExplorerEntry>(r->files, i)->path);
    // An index of 1 asks for a move, and other values for a copy.
    return Place(r->window, sources, FilePath(r->text1), r->index == 1);
  }

  // Returns 1 if the path was added and 0 if it was there already, whatever its case.
  int32_t AddFavorite(const wchar_t* path) {
    for (const std::wstring& f : favorites_)
      if (_wcsicmp(f.c_str(), path) == 0) return 0;
    favorites_.emplace_back(path);
    return 1;
  }

  std::vector<std::wstring> favorites_;
  std::vector<std::pair<std::wstring, int>> icons_;
};

}  // namespace

HRESULT GetCExpStorageFS(IExpStorage** storage) {
  if (!storage) return E_POINTER;
  *storage = new (std::nothrow) ExpStorageFS();
  return *storage ? S_OK : E_OUTOFMEMORY;
}

// Reads what QzExp_WritePathBlock wrote. It stops at an empty string or at the end of the block,
// and wcsnlen keeps a last path without a terminator within bounds. For "C:\a" the length is 4 and
// the next path starts at 5.
HRESULT QzExp_ReadPathBlock(const void* block, DWORD bytes, tQZLIST* list) {
  if (!block || !list) return E_POINTER;
  const auto* text = static_cast<const wchar_t*>(block);
  const size_t chars = bytes / sizeof(wchar_t);
  for (size_t at = 0; at < chars && text[at];) {
    const size_t length = wcsnlen(text + at, chars - at);
    const std::wstring path(text + at, length);
    const HRESULT hr = QzExp_AddPath(list, path.c_str());
    if (FAILED(hr)) return hr;
    at += length + 1;
  }
  return S_OK;
}

// Returns the bytes used, without the empty string at the end: "C:\a" takes 10. The first path
// that does not fit ends the writing, so later ones are left out even if they are shorter.
DWORD QzExp_WritePathBlock(const tQZLIST* list, void* block, DWORD capacity) {
  if (!block) return 0;
  ZeroMemory(block, capacity);
  DWORD at = 0;
  for (int i = 0; list && i < list->count; ++i) {
    const wchar_t* path = QzList_Item<QzExpPath>(list, i)->path;
    const DWORD bytes = static_cast<DWORD>((wcslen(path) + 1) * sizeof(wchar_t));
    if (at + bytes > capacity) break;
    memcpy(static_cast<uint8_t*>(block) + at, path, bytes);
    at += bytes;
  }
  return at;
}

// The list is handed to the caller once it is created, even if a later step fails. Stored
// favorites win over the folder, which serves only when none can be read. S_FALSE means an empty
// list.
HRESULT QzExplorer_GetMyFavorites(HQZMETRIC settings, int metric, const wchar_t* folder, tQZLIST** favorites) {
  if (!favorites) return E_POINTER;
  *favorites = QzExp_CreatePathList();
  if (!*favorites) return E_OUTOFMEMORY;
  std::vector<uint8_t> block(kFavoritesBytes, 0);
  DWORD bytes = kFavoritesBytes;
  if (settings && SUCCEEDED(QzGetMetricBinary(settings, metric, block.data(), &bytes)))
    return QzExp_ReadPathBlock(block.data(), bytes, *favorites);
  return folder && *folder ? QzExp_AddPath(*favorites, folder) : S_FALSE;
}

HRESULT QzExplorer_SaveMyFavorites(HQZMETRIC settings, int metric, const tQZLIST* favorites) {
  if (!settings) return E_INVALIDARG;
  std::vector<uint8_t> block(kFavoritesBytes, 0);
  // Only the bytes in use are stored, so a null or empty list is written with a length of 0.
  const DWORD bytes = QzExp_WritePathBlock(favorites, block.data(), kFavoritesBytes);
  return QzSetMetricBinary(settings, metric, block.data(), bytes);
}
