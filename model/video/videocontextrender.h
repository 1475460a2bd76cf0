// A render's hold on the project's active video context: for the time of a
// render the context takes the output's frame size, frame rate, pixel aspect
// and field order, so that everything that asks the project for its format
// (the engine, generated media, plug-ins, the preview) sees the output's;
// the last hold's release gives the context back the project's own format.
// Holds nest (a render per view, renders queued behind one another). While
// a hold lasts, the project's own format is kept aside: a format change
// (Project_SetVideoFormat) goes to the kept format, which the release
// brings back, and saving and the properties sheet read the kept one.
// GUI thread.
#pragma once

#include <windows.h>

#include <cstdint>

#include "model/video/videocontext.h"

struct QZPROJECT;

// The format a render asks of the active context.
struct QZRENDERVIDEOFORMAT {
  int32_t width;
  int32_t height;
  double frameRate;
  double pixelAspect;
  int32_t fieldWord;
};

// The first hold keeps the active context's own settings aside; every hold
// puts `output` into the context. E_INVALIDARG for an empty format or a
// project without an active context.
HRESULT Project_HoldVideoContextForRender(QZPROJECT* project, const QZRENDERVIDEOFORMAT& output);
// Ends one hold; the last brings back the project's own format (what else
// changed meanwhile, the preview's quality or scale, stays). S_FALSE when
// nothing held the context.
HRESULT Project_ReleaseRenderVideoContext(QZPROJECT* project);
// How many holds are open (0: the context shows the project's own format).
int32_t Project_GetRenderVideoContextHolds(const QZPROJECT* project);
// The context's settings as the project keeps them: while a render holds it,
// the kept ones; else the context's. False for no context.
bool Project_GetOwnVideoContextSettings(QZPROJECT* project, int index, QZVIDEOCONTEXTSETTINGS* settings);
// Inside the model: the kept settings of the index while a render holds it, else null.
QZVIDEOCONTEXTSETTINGS* Project_RenderKeptVideoSettings(QZPROJECT* project, int index);
// Frees what a hold keeps (the project's end).
void Project_FreeRenderVideoContext(QZPROJECT* project);
