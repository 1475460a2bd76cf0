// The wizard's disc streams page: the video and the audio stream a
// disc-authoring application takes for a DVD or a Blu-ray disc, rendered one
// after the other with fixed formats and templates chosen from the project.
#pragma once

#include <windows.h>

#include "kernel/fileio/qzrenderinterfaces.h"
#include "render/makemovie/renderwizsheet.h"

struct QZPROJECT;

// The classes and templates of the streams.
const GUID& RenderWiz_DiscVideoClassId();
const GUID& RenderWiz_DiscAudioClassId(int kind);
// The stereo template of the kind's audio, or the 5.1 one for a DVD of a 5.1 project.
const GUID& RenderWiz_DiscAudioTemplateId(int kind, QZPROJECT* project);
// The DVD's video template: widescreen or 4:3, 25 fps or other rates.
const GUID& RenderWiz_DvdVideoTemplateId(QZPROJECT* project, bool widescreen);
// The DVD's video row of the disc video table (discstreamformats.h): PAL at
// 25 fps, the NTSC film rows at 24 fps, NTSC otherwise; 16:9 or 4:3.
int RenderWiz_DvdVideoRow(QZPROJECT* project, bool widescreen);
// The Blu-ray disc's video template by the project's frame width and rate.
const GUID& RenderWiz_PickBluRayVideoTemplate(QZPROJECT* project);
// Whether the project's frame is widescreen (width x pixel aspect / height of at least 1.75).
bool RenderWiz_IsWidescreen(QZPROJECT* project);

// A copy of the class's template of the id; S_FALSE and null when the class has none of that id.
HRESULT RenderWiz_FindTemplateById(IQzRenderFileClass* renderClass, const GUID& templateId, QZTEMPLATE** format);
// The target takes the stream's class and template: the class's creation
// error is returned; a template the class lacks leaves the target's
// previous template and answers the lookup's success code. A DVD's streams
// come from the disc formats the program installs (discstreamformats.h): the
// video a row of the disc video table as a DVD video object, the sound the
// AC-3 class's.
HRESULT RenderWiz_SetDiscVideoTemplate(RenderWizTarget* target, QZPROJECT* project, int kind);
HRESULT RenderWiz_SetDiscAudioTemplate(RenderWizTarget* target, QZPROJECT* project, int kind);
// The streams' file extensions (empty when the class cannot be made).
HRESULT RenderWiz_GetDiscVideoExtension(wchar_t* text, int size, int kind);
HRESULT RenderWiz_GetDiscAudioExtension(wchar_t* text, int size, int kind);
// Renders one stream into the target path as a job and waits for it.
HRESULT RenderWiz_RenderDiscStream(RenderWizState* state, QZPROJECT* project, RenderWizTarget* target, HWND page);
