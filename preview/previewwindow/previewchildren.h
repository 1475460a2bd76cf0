// The preview window's children: the toolbar host of the header bar, the
// output area the preview objects draw in, and the status bar.
#pragma once

#include <windows.h>

#include <cstdint>

struct VideoPreviewWindow;

constexpr wchar_t kPreviewToolbarHostClass[] = L"Tavro.Class.VideoPreview.Transport";
constexpr wchar_t kPreviewOutputClass[] = L"Tavro.Class.VideoPreview.Output";
constexpr wchar_t kPreviewStatusClass[] = L"Tavro.VideoPreviewStatus";

HRESULT PreviewChildren_RegisterClasses();
HRESULT PreviewToolbar_RegisterClass();
HRESULT PreviewOutputArea_RegisterClass();
HRESULT PreviewStatus_RegisterClass();
void PreviewChildren_UnregisterClasses();

HWND PreviewToolbar_CreateHost(VideoPreviewWindow* w);
HWND PreviewToolbar_GetToolbar(VideoPreviewWindow* w);
// Lays the toolbar's buttons out in rows of `width` pixels, so that none is
// cut off in a narrow column: the rows (1 where they fit in one).
int PreviewToolbar_WrapTo(VideoPreviewWindow* w, int width);
// Applies the remembered quality and size again (after keeping up).
void PreviewToolbar_RestoreRemembered(VideoPreviewWindow* w);
HWND PreviewOutputArea_Create(VideoPreviewWindow* w);
// The picture rectangle of output 0 in the output window.
RECT PreviewOutputArea_PictureRect(VideoPreviewWindow* w);
int PreviewOutputArea_DisplayStatus(VideoPreviewWindow* w);
HWND PreviewStatus_Create(VideoPreviewWindow* w);
void PreviewStatus_LayoutCells(VideoPreviewWindow* w);
// Fills the eight status texts as painting shows them.
void PreviewStatus_FormatTexts(VideoPreviewWindow* w);
// The tooltip of a value cell (4 to 7): the value in full when the cell shows
// it shortened or cut off, else empty (no tip).
const wchar_t* PreviewStatus_TipText(VideoPreviewWindow* w, int cell);
void PreviewStatus_Animate(VideoPreviewWindow* w);

// The flag that keeps the preview size when the trimmer's height is synchronised.
int32_t VideoPreview_KeepSizeOnSync();
