#include "timeline/edit/openers/sourceproject.h"

#include <string>

#include "kernel/base/qzservice.h"
#include "kernel/fileio/qzlinkprojectinfo.h"
#include "kernel/fileio/qzreadinterfaces.h"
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

// The link of the reader: on the file itself (a rendered file, its own chunk
// or the side file beside it), else on its metadata (a project used as media).
IQzReadProjectLinkMeta* LinkOf(IQzReadFile* reader) {
  IQzReadProjectLinkMeta* link = nullptr;
  if (SUCCEEDED(reader->QueryInterface(IID_IQzReadProjectLinkMeta, reinterpret_cast<void**>(&link))) && link)
    return link;
  IQzReadMeta* meta = nullptr;
  if (FAILED(reader->GetMetadata(&meta)) || !meta) return nullptr;
  link = nullptr;
  if (FAILED(meta->QueryInterface(IID_IQzReadProjectLinkMeta, reinterpret_cast<void**>(&link)))) link = nullptr;
  meta->Release();
  return link;
}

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
  IQzReadFile* reader = nullptr;
  HRESULT hr = Media_OpenReader(media, &reader);
  if (FAILED(hr)) return hr;
  if (!reader) return E_FAIL;
  IQzReadProjectLinkMeta* link = LinkOf(reader);
  hr = QZ_E_NOTFOUND;
  if (link) {
    CQzLinkProjectInfo info;
    hr = info.Init();
    if (SUCCEEDED(hr)) hr = ProjectLinkReadMeta_LoadInfo(link, &info);
    if (SUCCEEDED(hr)) hr = info.GetProjectPath(path, chars) == S_OK && path[0] ? S_OK : QZ_E_NOTFOUND;
    link->Release();
  }
  reader->Release();
  if (FAILED(hr)) path[0] = 0;
  return hr;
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
