// The Render As dialog (2140): the output file, the format (every writer
// plug-in), the format's templates with their description, the project's
// settings first, and the options: render the loop region only, save the
// project's markers, save a path reference to the project. The format and
// template chosen last are remembered per format for the program's life.
#pragma once

#include <windows.h>

#include "render/rendercore.h"

struct QZPROJECT;

enum : int {
  IDD_RENDER_AS = 2140,
  IDC_RENDER_AS_PATH = 1001,
  IDC_RENDER_AS_FORMAT = 1076,
  IDC_RENDER_AS_TEMPLATE = 1071,
  IDC_RENDER_AS_DESCRIPTION = 1247,
  IDC_RENDER_AS_LOOP_ONLY = 1419,
  IDC_RENDER_AS_MARKERS = 1002,
  IDC_RENDER_AS_LINK = 1003,
};

// Runs the dialog over `owner` on a target seeded with the project's path:
// IDOK with the target filled (class, template, path, options), IDCANCEL.
// `loopStart`/`loopLength` is the timeline's loop region (length 0: none).
INT_PTR RenderAsDlg_Run(HWND owner, QZPROJECT* project, RenderTarget* target, int64_t loopStart, int64_t loopLength);
