// The preferences of rendering: several audio streams per file, the render
// progress window's close and open-folder choices, the media format of take
// copies, the media copy options of a save, the last choices of the format
// dialog, and the rendered frames the Video Preview shows while a render runs.
#pragma once

#include <windows.h>

#include <cstdint>

struct AppRenderPrefs {
  int32_t enableMultiStreamRender = 0;     // "Enable Multi Stream Render", metric 10927: a stream per bus
  int32_t closeRenderDialogOnComplete = 0; // "Close Render Dialog on Complete", metric 10617
  // "Open Folder After Render Options", metric 10853: bit 0 an explorer command
  // line, bit 1 "/select", bit 2 "/e", bit 3 "/n".
  int32_t openFolderAfterRenderOptions = 7;
  int32_t useMediaFormatOnCopyExternal = 1;  // "Use media format on Copy External", metric 10482
  int32_t takeRenderKeepsPitch = 0;        // metric 10462: 0 sets the new take's pitch-locked bit
  // A save with copied media: trimmed copies of the used parts (metric 10583)
  // instead of the whole files, with this much more before and after each
  // part (metric 10584, 100-ns units).
  int32_t trimmedMediaCopies = 0;
  int64_t mediaCopyHandles = 20000000;
  // The Video Preview shows the frames a render makes (metric 11338) and the
  // frame number in its status bar, one frame in every so many (metric 11339,
  // at least 1) and the last one.
  int32_t showProgressInPreview = 1;  // "Show progress in Video Preview window while rendering"
  int32_t previewUpdateEvery = 5;     // "Update Preview Every X Frames"
};
