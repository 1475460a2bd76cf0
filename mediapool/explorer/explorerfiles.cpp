#include "mediapool/explorer/explorerfiles.h"

#include <shellapi.h>
#include <shlwapi.h>

#include <algorithm>
#include <cwctype>
#include <cstring>

#include "framework/appprefs.h"
#include "framework/shortcut.h"
#include "kernel/audio/qzsidefiles.h"
#include "kernel/fileio/qzfileiomgr.h"
#include "kernel/text/qzlang.h"
#include "kernel/text/qzprintf.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/ui/qzfileexthidden.h"
#include "kernel/ui/qzmsgboxcheck.h"
#include "media/medialist.h"
#include "media/mediamarkers.h"
#include "media/mediaopen.h"
#include "media/mediarecord.h"
#include "media/streamtexts.h"
#include "mediapool/explorer/sourceproject.h"
#include "model/core/project.h"
#include "model/core/projectlength.h"
#include "model/core/projectlock.h"
#include "model/edit/takeedit.h"
#include "model/services/transport.h"

namespace {

const wchar_t* const kProgramExtensions[] = {L".cda", L".tav", L".kx", L".cdz", L".txt",
                                             L".edl", L".tav_archive", L".lnk", L".cdp", L".aaf"};
constexpr wchar_t kShortcut[] = L".lnk";
constexpr UINT IDS_CHANGE_EXTENSION = 18094, IDS_RENAME = 18095, IDS_NAME_EXISTS = 18096, IDS_CANNOT_RENAME = 18097;
constexpr UINT IDS_PATH_TOO_LONG = 18098, IDS_DELETE_IN_USE = 1830, IDS_CONFIRM_DELETE_IN_USE = 17390;
constexpr UINT IDS_STILL = 17268, IDS_AUDIO = 17414, IDS_VIDEO = 17415, IDS_UNKNOWN_STREAM = 17370;
constexpr UINT IDS_NO_ATTRIBUTES = 17359, IDS_PROGRESSIVE = 17855, IDS_INTERLACED = 17856, IDS_VIDEO_LINE = 16527;
constexpr uint32_t kStatusStart = 8, kStatusDone = 2048;
constexpr uint32_t kRefreshDeleted = 0x60;
constexpr int kInfoChars = 259;

QZPROJECT* g_project = nullptr;

std::wstring ExplorerFilesText(UINT id, const wchar_t* fallback) {
  const wchar_t* t = QzGetString(nullptr, id);
  return t && *t ? t : fallback;
}

bool LessNoCase(const std::wstring& a, const std::wstring& b) { return lstrcmpiW(a.c_str(), b.c_str()) < 0; }

std::wstring ExtensionOf(const wchar_t* path) {
  const wchar_t* name = PathFindFileNameW(path);
  const wchar_t* dot = wcsrchr(name, L'.');
  return dot ? std::wstring(dot) : std::wstring();
}

void Insert(ExplorerExtensionList* list, std::wstring extension) {
  if (extension.empty()) return;
  if (extension[0] != L'.') extension.insert(extension.begin(), L'.');
  auto at = std::lower_bound(list->items.begin(), list->items.end(), extension, LessNoCase);
  if (at != list->items.end() && lstrcmpiW(at->c_str(), extension.c_str()) == 0) return;
  list->items.insert(at, extension);
}

// Resolves a shortcut to its target (the path itself otherwise).
std::wstring Resolved(const wchar_t* path) {
  wchar_t target[MAX_PATH] = {};
  if (lstrcmpiW(ExtensionOf(path).c_str(), kShortcut) == 0 && QzResolveShortcut(path, target, MAX_PATH) == S_OK &&
      target[0])
    return target;
  return path;
}

std::wstring AttributesOf(const MediaStream& s) { return MediaStream_GetAttributesText(&s); }

// Adds a line when it fits with one character to spare.
void AppendLine(std::wstring* text, const std::wstring& line) {
  std::wstring candidate = *text;
  if (!candidate.empty()) candidate += L"\n";
  candidate += line;
  if (static_cast<int>(candidate.size()) < kInfoChars) *text = candidate;
}

int Ask(HWND owner, UINT text, const wchar_t* fallback, UINT caption, const wchar_t* captionFallback, UINT style,
        const wchar_t* subject = nullptr) {
  std::wstring t = ExplorerFilesText(text, fallback);
  if (subject) t = QzFormat(t.c_str(), subject);
  return QzErrorHandler_ShowText(owner, ExplorerFilesText(caption, captionFallback).c_str(), t.c_str(), style);
}

bool ShellRename(HWND owner, const wchar_t* from, const wchar_t* to, bool quiet) {
  // Double-terminated lists.
  std::wstring a(from), b(to);
  a.push_back(0);
  b.push_back(0);
  SHFILEOPSTRUCTW op{};
  op.hwnd = owner;
  op.wFunc = FO_RENAME;
  op.pFrom = a.c_str();
  op.pTo = b.c_str();
  op.fFlags = static_cast<FILEOP_FLAGS>(FOF_NOCONFIRMATION | FOF_NOERRORUI | (quiet ? FOF_SILENT : 0));
  return SHFileOperationW(&op) == 0 && !op.fAnyOperationsAborted;
}

bool IsBlank(const std::wstring& s) {
  return std::all_of(s.begin(), s.end(), [](wchar_t c) { return std::iswspace(c) != 0; });
}

}  // namespace

bool ExplorerExtensionList::Contains(const std::wstring& extension) const {
  return std::binary_search(items.begin(), items.end(), extension, LessNoCase);
}

const ExplorerExtensionList* Explorer_BuildExtensionList() {
  // Built once the file readers are known; until then (no file-I/O manager yet) built again each time.
  static ExplorerExtensionList list;
  static bool withReaders = false;
  if (withReaders) return &list;
  list = [] {
    ExplorerExtensionList made;
    for (const wchar_t* e : kProgramExtensions) Insert(&made, e);
    IQzFileIOMgrForApp* manager = nullptr;
    if (SUCCEEDED(QzFileIOMgr_GetInstance(&manager)) && manager) {
      withReaders = true;
      int32_t cursor = 0;
      IQzReadFileClass* fileClass = nullptr;
      while (manager->EnumFileClasses(&cursor, &fileClass) == S_OK && fileClass) {
        wchar_t extensions[1024] = {};
        if (SUCCEEDED(fileClass->GetExtensions(extensions, 1024))) {
          for (wchar_t* part = extensions; part && *part;) {
            wchar_t* semi = wcschr(part, L';');
            if (semi) *semi = 0;
            Insert(&made, part);
            part = semi ? semi + 1 : nullptr;
          }
        }
        fileClass->Release();
        fileClass = nullptr;
      }
      manager->Release();
    }
    return made;
  }();
  return &list;
}

int Explorer_FileFilter(const ExplorerExtensionList* list, BOOL isFile, const wchar_t* path) {
  if (!isFile) return 1;
  if (!list || !path) return 0;
  const std::wstring extension = ExtensionOf(path);
  if (lstrcmpiW(extension.c_str(), kShortcut) == 0) {
    std::wstring rest(path, wcslen(path) - extension.size());
    const std::wstring inner = ExtensionOf(rest.c_str());
    return inner.empty() || list->Contains(inner) ? 1 : 0;
  }
  return !extension.empty() && list->Contains(extension) ? 1 : 0;
}

extern "C" BOOL QzIsMatchWildCard(const wchar_t* pattern, const wchar_t* name) {
  if (!pattern || !*pattern || wcscmp(pattern, L"*") == 0 || wcscmp(pattern, L"*.*") == 0) return TRUE;
  if (!name || !*name) return FALSE;
  size_t wild = 0;
  while (pattern[wild] && pattern[wild] != L'*' && pattern[wild] != L'?') ++wild;
  for (size_t i = 0; i < wild; ++i)
    if (!name[i] || name[i] != pattern[i]) return FALSE;
  if (!pattern[wild]) return name[wild] == 0 ? TRUE : FALSE;
  if (!name[wild]) return FALSE;
  const size_t restart = wild;
  size_t p = 0, n = 0;
  ptrdiff_t anchor = -1;
  while (name[n]) {
    const wchar_t c = pattern[p];
    if (c == L'?') {
      ++p;
      ++n;
      continue;
    }
    if (c == L'*') {
      ++p;
      if (!pattern[p]) return TRUE;
      const wchar_t next = pattern[p];
      if (next == L'*' || next == L'?') continue;
      const wchar_t* found = wcschr(name + n, next);
      if (!found) {
        n = wcslen(name);
        break;
      }
      n = static_cast<size_t>(found - name);
      if (anchor < 0) anchor = static_cast<ptrdiff_t>(n);
      continue;
    }
    if (c && c == name[n]) {
      ++p;
      ++n;
      continue;
    }
    if (anchor < 0) return FALSE;
    n = static_cast<size_t>(anchor) + 1;
    anchor = -1;
    p = restart;
  }
  for (; pattern[p]; ++p)
    if (pattern[p] != L'*') return FALSE;
  return TRUE;
}

int Explorer_ClassifyFile(const wchar_t* path) {
  const std::wstring e = ExtensionOf(path);
  auto is = [&e](const wchar_t* x) { return lstrcmpiW(e.c_str(), x) == 0; };
  if (is(L".tav")) return 6;
  if (is(L".tav_archive")) return 19;
  if (is(L".edl")) return 12;
  if (is(L".aaf")) return 13;
  if (is(L".cda")) return 20;
  if (is(L".qzk")) return 21;
  if (is(L".dll")) return 7;
  MediaList* global = MediaList_GetGlobal();
  QZMEDIA* media = nullptr;
  if (!global || FAILED(global->FindOrCreate(path, nullptr, &media, 0, nullptr, 0)) || !media) return 1;
  const bool audio = media->FindStream(kMediaStreamAudio) != nullptr;
  const bool video = media->FindStream(kMediaStreamVideo) != nullptr;
  return audio && video ? 5 : video ? 4 : audio ? 3 : 2;
}

HRESULT Explorer_GetMediaInfoText(ExplorerTextRecord* record) {
  if (!record) return E_POINTER;
  const std::wstring path = Resolved(record->text);
  MediaList* global = MediaList_GetGlobal();
  if (!global) return E_UNEXPECTED;
  QZMEDIA* media = nullptr;
  HRESULT hr = global->FindOrCreate(path.c_str(), nullptr, &media, 0, nullptr, 0);
  if (FAILED(hr)) return hr;
  if (!media) return E_FAIL;
  global->AddUse(media, FALSE);
  IQzReadFile* reader = nullptr;
  hr = Media_OpenReader(media, &reader);
  if (FAILED(hr)) {
    global->Release(media, FALSE, nullptr, FALSE);
    return hr;
  }
  std::wstring text;
  for (int type : {kMediaStreamVideo, kMediaStreamAudio}) {
    const MediaStream* s = media->FindStream(type);
    if (!s) continue;
    const std::wstring label = type == kMediaStreamVideo ? ExplorerFilesText(IDS_VIDEO, L"Video") : ExplorerFilesText(IDS_AUDIO, L"Audio");
    std::wstring line;
    const std::wstring attributes = AttributesOf(*s);
    if (attributes.empty()) {
      line = label + L": " + ExplorerFilesText(IDS_NO_ATTRIBUTES, L"attributes unknown");
    } else if (type == kMediaStreamVideo && s->frameRate == 0) {
      line = ExplorerFilesText(IDS_STILL, L"Still image") + L": " + attributes;
    } else if (type == kMediaStreamVideo) {
      const int order = s->videoExtension.fieldWord;
      const std::wstring fields = order == 0 ? ExplorerFilesText(IDS_PROGRESSIVE, L"Progressive scan")
                                  : (order == 1 || order == 2) ? ExplorerFilesText(IDS_INTERLACED, L"Interlaced")
                                                               : std::wstring();
      line = QzFormat(ExplorerFilesText(IDS_VIDEO_LINE, L"%s: %s, $.3f fps, %s, %s").c_str(), label.c_str(), attributes.c_str(),
                      s->frameRate, fields.c_str(), Media_LengthText(s->length).c_str());
    } else {
      line = label + L": " + attributes + L", " + Media_LengthText(s->length);
    }
    wchar_t streamName[MAX_PATH] = {};
    const int index = s->streamIndex >= 0 ? s->streamIndex : 0;
    if (reader && SUCCEEDED(reader->GetStreamText(streamName, MAX_PATH, index, QZTEXT_FORMAT_NAME)) && streamName[0])
      line += std::wstring(L", ") + streamName;
    AppendLine(&text, line);
  }
  lstrcpynW(record->text, text.c_str(), MAX_PATH);
  // The media's markers and regions for the region list; freed by Explorer_ReleaseInfoRecord.
  if (!record->markers) record->markers = QzExp_CreateMarkerList();
  MediaMarkerList markers;
  if (record->markers && SUCCEEDED(media->ReadMediaMarkers(&markers, FALSE))) {
    for (const MediaMarkerEntry& m : markers) {
      QzExpMarker marker{};
      marker.position = m.position;
      marker.length = m.region ? m.length : 0;
      marker.region = m.region ? 1 : 0;
      lstrcpynW(marker.name, m.name.c_str(), static_cast<int>(std::size(marker.name)));
      QzList_InsertList(record->markers, record->markers->count, &marker, 1);
    }
  }
  if (reader) reader->Release();
  global->Release(media, FALSE, nullptr, FALSE);
  return S_OK;
}

HRESULT Explorer_GetFileInfoText(ExplorerTextRecord* record) {
  if (!record) return E_POINTER;
  const std::wstring path = record->text;
  const int type = Explorer_ClassifyFile(path.c_str());
  const wchar_t* text = nullptr;
  std::wstring held;
  switch (type) {
    case 2: case 3: case 4: case 5: return Explorer_GetMediaInfoText(record);
    case 6: held = ExplorerFilesText(17329, L"Project file"); break;
    case 7: held = ExplorerFilesText(1828, L"Plug-in library"); break;
    case 12: held = ExplorerFilesText(17324, L"Edit decision list"); break;
    case 13: held = ExplorerFilesText(18205, L"AAF file"); break;
    case 19: held = ExplorerFilesText(1826, L"Project archive"); break;
    case 20: held = ExplorerFilesText(16414, L"Digital audio from CD"); break;
    case 21: held = ExplorerFilesText(16415, L"Audio peak file"); break;
    default: return S_FALSE;
  }
  text = held.c_str();
  lstrcpynW(record->text, text, MAX_PATH);
  return S_OK;
}

void Explorer_ReleaseInfoRecord(ExplorerTextRecord* record) {
  if (!record) return;
  if (record->markers) QzList_Destroy(record->markers);
  record->markers = nullptr;
  record->controlList = nullptr;
}

namespace {

// The media record of a file (a shortcut's target), with the project link
// its open read; null when it does not open.
QZMEDIA* SourceMediaOf(const wchar_t* path) {
  MediaList* global = MediaList_GetGlobal();
  QZMEDIA* media = nullptr;
  if (!path || !global || FAILED(global->FindOrCreate(Resolved(path).c_str(), nullptr, &media, 0, nullptr, 0)))
    return nullptr;
  return media;
}

}  // namespace

bool Explorer_GetSourceProjectName(const wchar_t* path, wchar_t* name, int capacity) {
  const QZMEDIA* media = SourceMediaOf(path);
  if (!media || !media->linkedProjectPath || !*media->linkedProjectPath) return false;
  if (name && capacity > 0) lstrcpynW(name, PathFindFileNameW(media->linkedProjectPath), capacity);
  return true;
}

HRESULT Explorer_EditSourceProject(HWND owner, const wchar_t* path) {
  const QZMEDIA* media = SourceMediaOf(path);
  return media ? MediaPool_EditSourceProject(owner, media) : S_FALSE;
}

void Explorer_SetProject(QZPROJECT* project) { g_project = project; }

int Explorer_RenameFile(RenameRequest* r, BOOL discardSideList, BOOL showExtensions) {
  if (!r) return kRenameRefused;
  QZPROJECT* project = g_project ? g_project : App_CurrentProject;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  r->status = kStatusStart;
  const bool folder = PathIsDirectoryW(r->oldPath) != FALSE;
  // The caller's flag shows them; else the user's shell setting decides, for
  // the file types the system knows.
  const std::wstring hiddenExtension =
      showExtensions || folder ? L"" : QzExplorerHiddenExtension(PathFindFileNameW(r->oldPath), false);
  const bool hidden = !hiddenExtension.empty();
  if (!folder) {
    const std::wstring newName = PathFindFileNameW(r->newPath);
    if (newName.empty() || IsBlank(newName)) return kRenameRefused;
    const std::wstring oldExtension = ExtensionOf(r->oldPath), newExtension = ExtensionOf(r->newPath);
    if (hidden) {
      // The extension the list left out of the name the user edited.
      const std::wstring kept = std::wstring(r->newPath) + hiddenExtension;
      if (kept.size() >= MAX_PATH - 1) {
        Ask(r->owner, IDS_PATH_TOO_LONG, L"The path is too long.", IDS_CANNOT_RENAME, L"Error Renaming File",
            MB_OK | MB_ICONSTOP);
        return kRenameRefused;
      }
      lstrcpynW(r->newPath, kept.c_str(), MAX_PATH);
    } else if (lstrcmpiW(oldExtension.c_str(), newExtension.c_str()) != 0) {
      if (Ask(r->owner, IDS_CHANGE_EXTENSION,
              L"If you change a file name extension, the file may become unusable. Are you sure you want to change it?",
              IDS_RENAME, L"Rename", MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        return kRenameRefused;
    }
  }
  if (GetFileAttributesW(r->newPath) != INVALID_FILE_ATTRIBUTES) {
    // The name as the user typed it: without the extension they do not see.
    std::wstring named = PathFindFileNameW(r->newPath);
    if (hidden) named.resize(named.size() - hiddenExtension.size());
    Ask(r->owner, IDS_NAME_EXISTS, L"Cannot rename %s: a file with the name you specified already exists.",
        IDS_CANNOT_RENAME, L"Error Renaming File", MB_OK | MB_ICONSTOP, named.c_str());
    return kRenameRefused;
  }
  if (lstrlenW(r->newPath) >= MAX_PATH - 1) {
    Ask(r->owner, IDS_PATH_TOO_LONG, L"The path is too long.", IDS_CANNOT_RENAME, L"Error Renaming File",
        MB_OK | MB_ICONSTOP);
    return kRenameRefused;
  }
  std::vector<QzRenamePair> sides;
  if (!folder) {
    const HRESULT hr = QzFillRenameFilenamesList(&sides, r->oldPath, r->newPath);
    if (FAILED(hr)) {
      Ask(r->owner, IDS_PATH_TOO_LONG, L"The path is too long.", IDS_CANNOT_RENAME, L"Error Renaming File",
          MB_OK | MB_ICONSTOP);
      return kRenameRefused;
    }
    for (const QzRenamePair& p : sides)
      if (GetFileAttributesW(p.to) != INVALID_FILE_ATTRIBUTES) {
        Ask(r->owner, IDS_NAME_EXISTS, L"Cannot rename %s: a file with the name you specified already exists.",
            IDS_CANNOT_RENAME, L"Error Renaming File", MB_OK | MB_ICONSTOP, PathFindFileNameW(p.to));
        return kRenameRefused;
      }
  }
  MediaList* global = MediaList_GetGlobal();
  QZMEDIA* media = nullptr;
  if (global && SUCCEEDED(global->FindByPath(r->oldPath, &media)) && media) Media_ReleaseReaders(media, TRUE);
  size_t done = 0;
  bool failed = false;
  for (; done < sides.size(); ++done)
    if (!ShellRename(r->owner, sides[done].from, sides[done].to, true)) {
      failed = true;
      break;
    }
  if (!failed && !ShellRename(r->owner, r->oldPath, r->newPath, false)) failed = true;
  if (failed) {
    while (done-- > 0) ShellRename(r->owner, sides[done].to, sides[done].from, true);
    if (media) Media_Reopen(media, TRUE);
    return kRenameRefused;
  }
  if (!discardSideList)
    for (const QzRenamePair& p : sides) r->renamedSideFiles.emplace_back(p.from, p.to);
  r->status = kStatusDone;
  // No side file records a file name to bring up to date: the peak file and
  // the audio proxies are stamped with the source's last write, which the
  // rename keeps, and the linked-project record names the project, not the
  // media.
  // The same file under its new name: every take that played the old name
  // plays the new one, keeping its range (a take on the old name would be
  // offline, the file gone).
  if (media && project) {
    QZMEDIA* renamed = nullptr;
    if (SUCCEEDED(project->mediaList.FindOrCreate(r->newPath, nullptr, &renamed, 0, nullptr, 0)) && renamed &&
        renamed != media) {
      // The lookup's use of the new record stands for the list's use of the
      // old one, which goes back (the old record leaves once nothing holds it).
      if (Project_ReplaceMediaInTakes(project, media, renamed) == S_OK) Project_SetChanged(project, QZCHANGE_EVENT_CONTENT);
      project->mediaList.Release(media, TRUE, nullptr, FALSE);
    }
  }
  return kRenameDone;
}

int Explorer_ConfirmDelete(const std::vector<std::wstring>& paths, const std::vector<bool>& folders, HWND owner) {
  MediaList* global = MediaList_GetGlobal();
  if (!global) return kDeleteGoAhead;
  struct Collect {
    const std::vector<std::wstring>* paths;
    const std::vector<bool>* folders;
    std::vector<QZMEDIA*> found;
  } c{&paths, &folders, {}};
  global->ForEach(
      [](QZMEDIA* m, void* context) {
        auto* c = static_cast<Collect*>(context);
        if (m->useCount <= 0) return;
        for (size_t i = 0; i < c->paths->size(); ++i) {
          const std::wstring& p = (*c->paths)[i];
          const bool folder = i < c->folders->size() && (*c->folders)[i];
          const bool hit = folder ? StrCmpNIW(m->path, p.c_str(), static_cast<int>(p.size())) == 0 &&
                                        (m->path[p.size()] == L'\\' || p.back() == L'\\')
                                  : lstrcmpiW(m->path, p.c_str()) == 0;
          if (hit) {
            c->found.push_back(m);
            return;
          }
        }
      },
      &c);
  if (c.found.empty()) return kDeleteGoAhead;
  // The General page's "confirm deleting media files that are still in use",
  // which the question's check box turns off (kept with the preferences).
  int32_t& confirm = g_appPrefs.general.confirmDeleteMediaInUse;
  if (confirm) {
    std::wstring details;
    for (QZMEDIA* m : c.found) {
      wchar_t name[MAX_PATH] = {};
      m->GetName(name, MAX_PATH, kMediaNameFull);
      if (!details.empty()) details += L"\r\n";
      details += name;
    }
    const std::wstring text =
        ExplorerFilesText(IDS_DELETE_IN_USE, L"Some of the files you are deleting are in use. Delete them and set them offline?") +
        L"\r\n\r\n" + details;
    const std::wstring checkText =
        ExplorerFilesText(IDS_CONFIRM_DELETE_IN_USE, L"Confirm the deletion of media files that are still in use");
    BOOL checked = TRUE;
    const int answer =
        QzMsgBox_CustomCheck(owner, L"Delete", text.c_str(), MB_YESNO | MB_ICONEXCLAMATION, checkText.c_str(), &checked);
    if (answer != 0) confirm = checked ? 1 : 0;
    if (answer != IDYES) return kDeleteCancelled;
  }
  TransportClient_Suspend();
  QZPROJECT* project = g_project ? g_project : App_CurrentProject;
  {
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    for (QZMEDIA* m : c.found)
      if (SUCCEEDED(Media_ReleaseReaders(m, TRUE))) {
        m->ResetAudioPeaks(0, TRUE);
        m->flags |= QZMEDIA_F_REOPENED | QZMEDIA_F_CHANGED;
      }
    if (project) Project_UpdateLength(project, FALSE, FALSE);
    InterlockedOr(&RefreshFlags[2], static_cast<LONG>(kRefreshDeleted));
  }
  TransportClient_ResumeHeld();
  return kDeleteGoAhead;
}
