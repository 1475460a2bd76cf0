// The template editor (2141): a render template's name, description, frame
// size, frame rate, pixel aspect, field order and quality, and its sample
// rate, channels and sample format, edited into a template of the user's of
// the same class. OK keeps the dialog open, with the reason in its status
// line, while the name is empty or a built-in template's, or a setting is
// out of range.
#pragma once

#include <windows.h>

#include "kernel/fileio/qzrenderinterfaces.h"

enum : int {
  IDD_TEMPLATE_EDITOR = 2141,
  IDC_TEMPLATE_NAME = 1101,
  IDC_TEMPLATE_DESCRIPTION = 1102,
  IDC_TEMPLATE_VIDEO_GROUP = 1110,
  IDC_TEMPLATE_WIDTH = 1111,
  IDC_TEMPLATE_HEIGHT = 1112,
  IDC_TEMPLATE_FRAME_RATE = 1113,
  IDC_TEMPLATE_PIXEL_ASPECT = 1114,
  IDC_TEMPLATE_FIELD_ORDER = 1115,
  IDC_TEMPLATE_QUALITY = 1116,
  IDC_TEMPLATE_AUDIO_GROUP = 1120,
  IDC_TEMPLATE_SAMPLE_RATE = 1121,
  IDC_TEMPLATE_CHANNELS = 1122,
  IDC_TEMPLATE_SAMPLE_FORMAT = 1123,
  IDC_TEMPLATE_STATUS = 1130,
};

// Sample formats in the order of the editor's list.
enum : int {
  kTemplateSamplePcm16 = 0,
  kTemplateSamplePcm24 = 1,
  kTemplateSamplePcm32 = 2,
  kTemplateSampleFloat32 = 3,
};

// Runs the editor over `owner` on a copy of `start`: IDOK with `result` the
// edited template (checked: it can be given to a writer), IDCANCEL.
INT_PTR TemplateEditorDlg_Run(HWND owner, const QZTEMPLATE* start, QZTEMPLATE* result);
