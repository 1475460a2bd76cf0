#include "render/makemovie/disclibrary.h"

#include "kernel/base/qzservice.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/text/qzlang.h"
#include "kernel/vocabulary/results.h"

namespace {

constexpr UINT kStringNoRecorder = 47420;
constexpr UINT kStringBurnFailed = 47421;

// Without a library installed: no recorder and nothing to burn with.
class NoDiscLibrary final : public IDiscLibrary {
 public:
  std::vector<std::wstring> Recorders() override { return {}; }
  HRESULT OpenRecorder(int, HDISCRECORDER* recorder) override {
    // Cleared on failure, so a caller that closes whatever was opened finds null.
    if (recorder) *recorder = nullptr;
    return QZ_E_NODISCRECORDER;
  }
  bool CanTestWrite(int) override { return false; }
  void CloseRecorder(HDISCRECORDER) override {}
  HRESULT CreateDataBurner(IDiscDataBurner** burner) override {
    if (burner) *burner = nullptr;
    return QZ_E_NODISCRECORDER;
  }
  IDiscBurnProgress* CreateProgress(HWND owner, const wchar_t* text, bool) override {
    // A real window even here, so DataCd_Burn gets past its progress check and ends with the box
    // that says no recorder is there.
    return DataCd_CreateOwnProgress(owner, text);
  }
  HRESULT FreeBlocks(HDISCRECORDER, uint64_t* blocks) override {
    if (blocks) *blocks = 0;
    return QZ_E_NODISCRECORDER;
  }
  HRESULT CheckCapacity(HWND owner, HDISCRECORDER recorder, uint64_t) override {
    // The user is told here, so the caller needs only the failure code.
    ShowErrorBox(owner, QZ_E_NODISCRECORDER, recorder);
    return E_ABORT;
  }
  HRESULT GetMediaInfo(HDISCRECORDER, bool* rewritable) override {
    if (rewritable) *rewritable = false;
    return QZ_E_NODISCRECORDER;
  }
  bool IsDiscBlank(HDISCRECORDER) override { return false; }
  HRESULT Erase(HDISCRECORDER, int32_t) override { return QZ_E_NODISCRECORDER; }
  HRESULT Eject(HDISCRECORDER) override { return QZ_E_NODISCRECORDER; }
  void ShowErrorBox(HWND owner, HRESULT result, HDISCRECORDER) override {
    if (SUCCEEDED(result) || result == QZ_E_CANCELLED) return;
    const UINT id = result == QZ_E_NODISCRECORDER ? kStringNoRecorder : kStringBurnFailed;
    QzErrorHandler_ShowText(owner, nullptr, QzGetString(nullptr, id), MB_OK | MB_ICONERROR);
  }
};

QzService<IDiscLibrary, NoDiscLibrary> g_library;
// Until DiscRecorder_Remember is called, the first recorder is the one opened.
int g_lastRecorder = 0;

}  // namespace

IDiscLibrary* DiscLibrary_Install(IDiscLibrary* library) {
  // Read before Install replaces it.
  IDiscLibrary* previous = g_library.Installed();
  g_library.Install(library);
  return previous;
}

IDiscLibrary* DiscLibrary_Get() { return &g_library.Get(); }

void DiscRecorder_Remember(int index) { g_lastRecorder = index; }

HRESULT DiscRecorder_OpenLast(HDISCRECORDER* recorder) {
  return DiscLibrary_Get()->OpenRecorder(g_lastRecorder, recorder);
}
