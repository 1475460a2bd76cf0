// Red-eye reduction: the window that shows a media's first frame in an image
// view whose image area edits the media's red-eye regions, the picture it
// renders (corrected, at screen size), and the correction itself. The regions
// belong to the media record, so the render engine corrects every frame it
// draws of the media the same way.
#pragma once

#include <windows.h>

struct QZMEDIA;
struct QZPROJECT;
struct ImageViewSource;

constexpr WORD kRedEyeDialogId = 3765;
constexpr WORD kRedEyeViewId = 1001;
constexpr double kRedEyeStrength = 0.2;
constexpr int kRedEyeLargestSide = 4096;
constexpr int kUndoOpRedEye = 1116;

// Shows the window modally: 1 when the regions did not change, 0 when they did.
int RedEye_ShowDialog(HWND owner, QZMEDIA* media);
// The media pool's and the timeline's command: one undo step around the
// window, marked changed only when the regions changed. `stepText`
// "mediapool_redeye" or "trkview_redeye".
HRESULT RedEye_RunCommand(HWND owner, QZPROJECT* project, QZMEDIA* media, const wchar_t* stepText);
// Corrects the region (the picture's pixels; row 0 at `firstRow`, rows
// `stride` bytes apart, negative for a bottom-up picture walked from its top)
// of a picture `size` large. Pixel types 27, 28, 29 and 32; E_NOTIMPL for others.
HRESULT RedEye_ApplyToPixels(void* firstRow, SIZE size, int stride, const RECT& region, int pixelType,
                             double strength);
// The picture of the source: the media's frame at time 0 (or the placeholder),
// the area of it (whole frame when null) at the target's size (the area's
// when null), corrected in every region that touches the area.
bool RedEye_RenderPicture(ImageViewSource* source, const RECT* target, const RECT* area);
