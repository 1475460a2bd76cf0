#include "timeline/edit/openers/sourceproject.h"

#include <string>

#include "kernel/base/qzservice.h"
#include "kernel/text/qzerrortext.h"
#include "kernel/text/qzlang.h"
#include "kernel/vocabulary/commandids.h"
#include "kernel/vocabulary/results.h"
#include "media/mediaopen.h"
#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/core/take.h"

namespace {

constexpr UINT kCmdEditSourceProject = CMD_TRACK_VIEW_EVENT_EDIT_SOURCE_PROJECT;
constexpr UINT IDS_NAMES_NO_PROJECT = 47062;  // detail: the file %s names no project

QzService<ITrackViewProjectOpener> g_projectOpener;  // none: the command waits

void AddNoProjectDetail(const wchar_t* path) {
  const wchar_t* format = QzGetString(nullptr, IDS_NAMES_NO_PROJECT);
  std::wstring text = format && *format ? format : L"The file %s names no project it was made from.";
  const size_t at = text.find(L"%s");
  if (at != std::wstring::npos) text.replace(at, 2, path ? path : L"");
  QzErrorHandler_DetailsAddString(QZ_E_NOTFOUND, text.c_str());
}

}  // namespace

ITrackViewProjectOpener* TrackView_InstallProjectOpener(ITrackViewProjectOpener* opener) {
  return g_projectOpener.Install(opener);
}

ITrackViewProjectOpener* TrackView_ProjectOpener() { return g_projectOpener.Installed(); }

HRESULT TrackView_SourceProjectOf(QZMEDIA* media, wchar_t* path, int chars) {
  if (!media || !path || chars < MAX_PATH) return E_INVALIDARG;
  path[0] = 0;
  // The media's open read the link (its own chunk, its side file or a nested
  // project's metadata) and keeps it with the record; a record listed but
  // never read (a take pasted by path) is read here, once, as a use reads it.
  if (!media->streamCount && !media->reader && !(media->flags & QZMEDIA_F_OFFLINE)) {
    const HRESULT read = Media_Reopen(media, FALSE);
    if (FAILED(read)) return read;
  }
  const wchar_t* project = media->linkedProjectPath;
  if (!project || !project[0]) return QZ_E_NOTFOUND;
  if (lstrlenW(project) >= chars) return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
  lstrcpynW(path, project, chars);
  return S_OK;
}

bool TrackView_SourceProjectCommandRuns(UINT id) { return id == kCmdEditSourceProject && g_projectOpener.Installed(); }

bool TrackView_RunSourceProjectCommand(TrackViewContext*, UINT id, QZEVENT* event, HRESULT* result) {
  ITrackViewProjectOpener* opener = g_projectOpener.Installed();
  if (!opener || id != kCmdEditSourceProject) return false;
  *result = S_OK;
  QZMEDIA* media = event && event->activeTake ? event->activeTake->media : nullptr;
  if (!media || (media->flags & QZMEDIA_F_OFFLINE) || !media->path[0]) return true;
  wchar_t project[MAX_PATH];
  const HRESULT found = TrackView_SourceProjectOf(media, project, MAX_PATH);
  if (found == QZ_E_NOTFOUND) AddNoProjectDetail(media->path);
  if (FAILED(found)) {
    *result = found;
    return true;
  }
  const HRESULT opened = opener->OpenProject(project);
  if (FAILED(opened)) *result = opened;
  return true;
}
