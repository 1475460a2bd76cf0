/*
 * Collects paths, gives each an open type and opens them in list order. Adding a path settles its
 * type from its form, attributes, name and content; the streams of a media entry are probed later,
 * by classification, which runs either on its own to yield a mask or inside the opening pass.
 * Since a project is put in front of the media, it is opened before them and they go into the
 * project that is current by then.
 */
#include "shell/files/openlist.h"

#include <new>
#include <string>

#include "kernel/fileio/qzlinkprojectinfo.h"
#include "kernel/fileio/qzprojectlinkriff.h"
#include "kernel/vocabulary/results.h"
#include "kernel/text/qzerrortext.h"
#include "kernel/text/qzlang.h"
#include "kernel/text/qzprintf.h"
#include "kernel/ui/qzerrorbox.h"
#include "media/mediaopen.h"
#include "media/mediarecord.h"
#include "media/readers/metamediapath.h"
#include "model/services/undorecorder.h"
#include "persistence/projectfile.h"
#include "persistence/projectsave.h"
#include "shell/app/framecontext.h"
#include "shell/files/mediaimport.h"
#include "shell/files/projectfiles.h"
#include "timeline/edit/addmedia.h"

namespace {

constexpr wchar_t kProjectExtension[] = L".tav";
constexpr wchar_t kOpenListStepText[] = L"OpenList_OpenFiles";

// The length test is strict, so a path that is nothing but ".tav" does not match, while "C:\.tav"
// does. Case is ignored.
bool HasExtension(const wchar_t* path, const wchar_t* extension) {
  const int length = lstrlenW(path), ext = lstrlenW(extension);
  return length > ext && lstrcmpiW(path + length - ext, extension) == 0;
}

// The type of a media file by its streams; the open's failure when it does not open.
int TypeByStreams(const wchar_t* path, HRESULT* status) {
  QZMEDIA* media = nullptr;
  const HRESULT hr = Media_Create(path, nullptr, &media, nullptr, 1);
  int type = OPEN_TYPE_UNOPENABLE;
  if (SUCCEEDED(hr) && media) {
    const bool audio = media->GetStreamOfType(2, 0) != nullptr;
    const bool video = media->GetStreamOfType(3, 0) != nullptr;
    type = audio && video ? OPEN_TYPE_MEDIA_AUDIO_VIDEO
           : audio        ? OPEN_TYPE_MEDIA_AUDIO
           : video        ? OPEN_TYPE_MEDIA_VIDEO
                          : OPEN_TYPE_MEDIA_NO_STREAMS;
  }
  // Done outside the success branch, so a media object handed back along with a failure is
  // released too.
  if (media) Media_Destroy(media);
  if (status) *status = FAILED(hr) ? hr : S_OK;
  return type;
}

void ClassifyEntry(OpenListEntry& e) {
  // Only type 1 is probed, and probing leaves 2 to 5 or 22. An entry classified once is therefore
  // not opened again when the list is classified a second time.
  if (e.type == OPEN_TYPE_MEDIA) e.type = TypeByStreams(e.path, &e.status);
  // An entry typed 22 when it was added has never been probed and still carries S_OK. It gets a
  // reason here, because OpenList_OpenFiles reports the status: a folder, for example, gets
  // ERROR_DIRECTORY. A failure from probing is kept.
  if (e.type == OPEN_TYPE_UNOPENABLE && SUCCEEDED(e.status)) {
    const DWORD attributes = GetFileAttributesW(e.path);
    e.status = attributes == INVALID_FILE_ATTRIBUTES ? HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)
               : (attributes & FILE_ATTRIBUTE_DIRECTORY) ? HRESULT_FROM_WIN32(ERROR_DIRECTORY)
                                                         : QZ_E_NOREADER;
  }
}

// The entry that did not open, for the box that reports the list.
void ReportFailed(const OpenListEntry& e, HRESULT hr) {
  const wchar_t* format = QzGetString(nullptr, IDS_OPEN_ENTRY_FAILED);
  const std::wstring text = QzFormat(format && *format ? format : L"The file %s could not be opened.", e.path);
  QzErrorHandler_DetailsAddString(hr, text.c_str());
}

HRESULT OpenMediaEntry(const OpenListEntry& e) {
  MediaAddRequest request{};
  lstrcpynW(request.path, e.path, MAX_PATH);
  request.length = -1;
  request.attached = -1;
  const HRESULT hr = TrackView_AddMediaAtCursor(&request, nullptr, -1);
  // Without a main timeline the media join the project's media.
  return hr == 1 ? MediaImport_AddToProject(e.path) : hr;
}

}  // namespace

int GetFileOpenType(const wchar_t* path) {
  if (!path || !path[0]) return OPEN_TYPE_UNOPENABLE;
  // This test comes before the attributes are read: a path of this form with no file of that name
  // on disk would otherwise come out as 22.
  MetaMediaDescriptor pseudo{};
  if (SUCCEEDED(MetaMediaPath_Parse(path, &pseudo))) return OPEN_TYPE_MEDIA;  // made of other files
  const DWORD attributes = GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return OPEN_TYPE_UNOPENABLE;
  // The name decides without a look inside, so any existing file ending in .tav counts as a
  // project. A project under another name is recognised by its content below.
  if (HasExtension(path, kProjectExtension)) return OPEN_TYPE_PROJECT;
  int64_t size = 0;
  int idClass = 0;
  return ProjectFile_GetIdClassByPath(path, &size, &idClass) ? OPEN_TYPE_PROJECT : OPEN_TYPE_MEDIA;
}

HRESULT OpenList_Add(OpenList** list, const wchar_t* path) {
  if (!list) return E_POINTER;
  // Longer paths are refused so that the copy below cannot cut them short: 259 characters still
  // fit with the terminator, 260 do not.
  if (!path || !path[0] || lstrlenW(path) >= MAX_PATH) return E_INVALIDARG;
  if (!*list) {
    *list = new (std::nothrow) OpenList;
    if (!*list) return E_OUTOFMEMORY;
  }
  // Zeroing also sets the status to S_OK, which ClassifyEntry reads as "no reason known yet".
  OpenListEntry entry{};
  lstrcpynW(entry.path, path, MAX_PATH);
  entry.type = GetFileOpenType(path);
  std::vector<OpenListEntry>& entries = (*list)->entries;
  try {
    // Looking at the front entry is enough to find a project, because this function puts one
    // nowhere else. Adding a.wav, then existing files p.tav and q.tav, leaves p.tav, a.wav.
    if (entry.type != OPEN_TYPE_PROJECT) {
      entries.push_back(entry);
    } else if (entries.empty() || entries.front().type != OPEN_TYPE_PROJECT) {
      entries.insert(entries.begin(), entry);  // the project opens first, the media join it
    }
  } catch (const std::bad_alloc&) {
    // A list created by this call stays in *list even now, so the caller has to free it after a
    // failure as well.
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT OpenList_AddLinkedProject(OpenList** list, const wchar_t* mediaPath) {
  if (!list || !mediaPath || !mediaPath[0]) return E_INVALIDARG;
  const std::wstring linkPath = std::wstring(mediaPath) + kQzProjectLinkSuffix;
  CQzLinkProjectInfo link;
  if (FAILED(link.Init()) || FAILED(ProjectLinkRiff_LoadInfoFromFile(linkPath.c_str(), &link))) return QZ_E_NOTFOUND;
  wchar_t project[MAX_PATH];
  // Success codes other than S_OK are refused too, so the buffer is read only after a plain S_OK.
  if (link.GetProjectPath(project, MAX_PATH) != S_OK) return E_NOTIMPL;
  const DWORD attributes = GetFileAttributesW(project);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return QZ_E_NOTFOUND;
  return OpenList_Add(list, project);
}

void OpenList_Free(OpenList* list) { delete list; }

bool OpenList_IsEmpty(const OpenList* list) { return !list || list->entries.empty(); }

uint32_t OpenList_Classify(OpenList* list) {
  uint32_t mask = 0;
  if (!list) return 0;
  for (OpenListEntry& e : list->entries) {
    ClassifyEntry(e);
    // Type 5 sets bit 4 and type 6 sets bit 5, so a project with one audio-video file gives 0x30.
    mask |= OpenType_Bit(e.type);
  }
  return mask;
}

int OpenList_ProcessType7Entries(OpenList* list) {
  if (!list) return 0;
  std::erase_if(list->entries, [](const OpenListEntry& e) { return e.type == OPEN_TYPE_PLUGIN; });
  return 0;
}

HRESULT OpenList_OpenFirstDirect(OpenList* list) {
  if (!list) return 0;
  for (size_t i = 0; i < list->entries.size(); ++i) {
    if (list->entries[i].type != OPEN_TYPE_PROJECT) continue;
    // A copy, because the erase below shifts or destroys the element while its path is still
    // needed. The entry leaves the list before the open, so a project that fails to open is gone
    // from it as well.
    const OpenListEntry entry = list->entries[i];
    list->entries.erase(list->entries.begin() + static_cast<ptrdiff_t>(i));
    const HRESULT hr = App_OpenProjectFile(entry.path);
    if (FAILED(hr)) {
      QzErrorHandler_MsgBox(Frame_GetWindow(), MB_ICONERROR, IDS_PROJECT_OPEN_FAILED, hr, entry.path, 0);
    }
    return hr;
  }
  return 0;
}

HRESULT OpenList_OpenFiles(OpenList* list) {
  if (OpenList_IsEmpty(list)) return 1;
  HRESULT result = 1;
  QZPROJECT* stepProject = nullptr;  // the project whose undo step holds the list's media
  for (OpenListEntry& e : list->entries) {
    ClassifyEntry(e);
    HRESULT hr;
    if (e.type == OPEN_TYPE_PROJECT) {
      // The step belongs to the project that is about to be replaced, so it is closed while that
      // project is still current. Media after the new project begin a step of their own.
      if (stepProject) {
        UndoEnd(stepProject, FALSE);
        stepProject = nullptr;
      }
      hr = App_OpenProjectFile(e.path);
    } else if (OpenType_IsMedia(e.type)) {
      // Read anew for each entry, as a project earlier in the list may have changed it. The step
      // begins with the first media entry, not with the list. If it cannot begin, the media are
      // still added and the next one tries again.
      QZPROJECT* project = App_CurrentProject;
      if (!stepProject && project && SUCCEEDED(UndoBegin(project, kUndoOpOpenList, kOpenListStepText)))
        stepProject = project;
      hr = OpenMediaEntry(e);
      // Marked only when a media entry was really added; a step whose media all failed ends
      // without the mark.
      if (SUCCEEDED(hr) && stepProject) UndoMarkModified(stepProject);
    } else {
      hr = FAILED(e.status) ? e.status : QZ_E_NOREADER;
    }
    if (FAILED(hr)) ReportFailed(e, hr);
    // Each entry overwrites the result before it: a bad file followed by a good one returns the
    // good one's result, and the failure remains only in the error details.
    result = hr;
  }
  if (stepProject) UndoEnd(stepProject, FALSE);
  return result;
}

HRESULT OpenList_OpenPath(const wchar_t* path) {
  OpenList* list = nullptr;
  HRESULT hr = OpenList_Add(&list, path);
  if (SUCCEEDED(hr)) hr = OpenList_OpenFiles(list);
  OpenList_Free(list);
  return hr;
}
