#include "shell/files/sourceprojectopener.h"

#include <string>

#include "interchange/open/openfiletype.h"
#include "interchange/open/openlist.h"
#include "kernel/text/qzerrortext.h"
#include "kernel/text/qzlang.h"
#include "kernel/vocabulary/opentypes.h"
#include "kernel/vocabulary/results.h"
#include "mediapool/explorer/sourceproject.h"

namespace {

constexpr UINT IDS_FILE_NOT_OPENED = 17116;  // detail: the file %s could not be opened

// The project loads by a queued job while the frame answers, so the menu or
// drop that asked has returned before the project it belongs to goes.
HRESULT QueueProjectOpen(const wchar_t* path) {
  BOOL queued = FALSE;
  return OpenList_OpenPath(path, OPENLIST_QUEUE_PROJECT, &queued);
}

class TimelineProjectOpener final : public ITrackViewProjectOpener {
 public:
  HRESULT OpenProject(const wchar_t* path) override {
    if (!path || !path[0]) return E_INVALIDARG;
    // A link may name a file moved or deleted since, or one that is no
    // project: nothing opens and the current project stays.
    const DWORD attributes = GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) ||
        GetFileOpenType(path) != OPENTYPE_PROJECT) {
      AddDetail(QZ_E_NOTFOUND, path);
      return QZ_E_NOTFOUND;
    }
    return QueueProjectOpen(path);
  }

  BOOL IsProjectFile(const wchar_t* path) override {
    return path && path[0] && GetFileOpenType(path) == OPENTYPE_PROJECT;
  }

 private:
  static void AddDetail(HRESULT code, const wchar_t* path) {
    const wchar_t* format = QzGetString(nullptr, IDS_FILE_NOT_OPENED);
    std::wstring text = format && *format ? format : L"The file %s could not be opened.";
    const size_t at = text.find(L"%s");
    if (at != std::wstring::npos) text.replace(at, 2, path);
    QzErrorHandler_DetailsAddString(code, text.c_str());
  }
};

// The media menu's Edit Source Project: the pool has checked that the project is there.
class MediaPoolProjectOpener final : public IMediaPoolProjectOpener {
 public:
  HRESULT OpenProject(const wchar_t* path) override { return QueueProjectOpen(path); }
};

}  // namespace

IMediaPoolProjectOpener* SourceProjectOpener_ForMediaPool() {
  static MediaPoolProjectOpener opener;
  return &opener;
}

ITrackViewProjectOpener* SourceProjectOpener_ForTimeline() {
  static TimelineProjectOpener opener;
  return &opener;
}
