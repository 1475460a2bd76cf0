/*
 * Forwards the preview window's requests to the one IPreviewProgram held in g_program.
 * QuietPreviewProgram answers while none is installed, so callers need no null check.
 */
#include "preview/previewwindow/previewprogram.h"

#include "kernel/base/qzservice.h"

namespace {

// Without the program: nothing opens (S_FALSE), no snapshot joins the media
// and the Video Preview stays closed.
struct QuietPreviewProgram final : IPreviewProgram {
  HRESULT ShowProjectProperties(HWND, int32_t) override { return S_FALSE; }
  HRESULT ShowPreferences(HWND, int32_t) override { return S_FALSE; }
  void AddSnapshotToMedia(const wchar_t*) override {}
  void OpenVideoPreview() override {}
};

QzService<IPreviewProgram, QuietPreviewProgram> g_program;

}  // namespace

// The interface's destructor is protected, so the object cannot be deleted through this pointer.
// Whoever installs it keeps ownership and takes it back before destroying it.
IPreviewProgram* PreviewProgram_Install(IPreviewProgram* program) { return g_program.Install(program); }
void PreviewProgram_TakeBack(IPreviewProgram* program) { g_program.TakeBack(program); }
HRESULT PreviewProgram_ShowProjectProperties(HWND owner, int32_t page) {
  return g_program->ShowProjectProperties(owner, page);
}
HRESULT PreviewProgram_ShowPreferences(HWND owner, int32_t pageKey) { return g_program->ShowPreferences(owner, pageKey); }
void PreviewProgram_AddSnapshotToMedia(const wchar_t* path) { g_program->AddSnapshotToMedia(path); }
void PreviewProgram_OpenVideoPreview() { g_program->OpenVideoPreview(); }
