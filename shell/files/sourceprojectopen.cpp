#include "shell/files/sourceprojectopen.h"

#include "interchange/open/openlist.h"
#include "mediapool/mediapoolsourceproject.h"

namespace {

// The project loads by a queued job while the frame answers, so the media
// menu that asked has returned before the project it belongs to goes.
class OpenListProjectOpener final : public IMediaPoolProjectOpener {
 public:
  HRESULT OpenProject(const wchar_t* path) override {
    OpenList* list = nullptr;
    HRESULT hr = OpenList_Add(&list, path);
    if (SUCCEEDED(hr) && list) hr = OpenList_OpenFiles(list, OPENLIST_QUEUE_PROJECT);
    OpenList_Free(list);
    return hr;
  }
};
OpenListProjectOpener g_sourceProjectOpener;

}  // namespace

IMediaPoolProjectOpener* SourceProject_Opener() { return &g_sourceProjectOpener; }
