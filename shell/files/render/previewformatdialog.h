// The format dialog (209) of Preview in Player and Prerender Video: a format
// of the file-I/O manager's render classes, one of its templates (the ones
// the use can take: at most one audio stream of at most two channels, video
// only when video is asked for) with its description, Custom (the template
// editor), and the options loop region only, stretch to the output frame
// and use the project's output rotation. Each use remembers its format for
// the program's life and its template in the template memory.
#pragma once

#include <windows.h>

#include "render/rendercore.h"

struct QZPROJECT;

enum : int {
  IDD_PREVIEW_FORMAT = 209,
  IDC_PREVIEW_FORMAT_LABEL = 1766,
  IDC_PREVIEW_FORMAT_CLASS = 1076,
  IDC_PREVIEW_FORMAT_TEMPLATE = 1071,
  IDC_PREVIEW_FORMAT_DESCRIPTION = 1247,
  IDC_PREVIEW_FORMAT_LOOP_ONLY = 1419,
  IDC_PREVIEW_FORMAT_STRETCH = 1428,
  IDC_PREVIEW_FORMAT_ROTATION = 1995,
  IDC_PREVIEW_FORMAT_CUSTOM = 1053,
};

// What the dialog is for.
enum : DWORD {
  kPreviewFormatPrerender = 0x1,   // Prerender Video's titles and template memory
  kPreviewFormatNeedVideo = 0x2,   // only formats and templates with video
  kPreviewFormatMatchVideo = 0x4,  // the template that best fits the project's frame first
};

// Shows the dialog over `owner` on a copy of `target` (its loop region and
// stretch choices shown in their boxes); on OK the target gets the class, a
// copy of the template, the chosen kinds and the options. 0 on
// OK, 1 when cancelled. `loopLength` > 0 enables "loop region only".
int PreviewFormatDlg_Run(HWND owner, QZPROJECT* project, DWORD flags, RenderTarget* target, int64_t loopLength);

// The options of the last OK (for the callers' requests).
struct PreviewFormatOptions {
  bool loopOnly;
  bool stretch;
  bool useRotation;
};
PreviewFormatOptions PreviewFormatDlg_LastOptions();
// Forgets the formats and options chosen before (as at start-up); the
// templates remembered per format are the render templates' memory.
void PreviewFormatDlg_ForgetChoices();
