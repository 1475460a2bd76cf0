// The program's side of the render templates: the template memory (the last
// template chosen per use and format, kept in the settings store) and the
// user's own templates, read at start-up and written back as they change.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/base/qzmetric.h"
#include "kernel/fileio/qzrenderinterfaces.h"
#include "kernel/fileio/writers/renderformat.h"

struct QZPROJECT;
struct RenderRequest;

// Slots of the template memory: the use that chose the template.
enum : int32_t {
  kTemplateSlotRenderAs = 1,
  kTemplateSlotNewTrack = 2,
  kTemplateSlotPreview = 3,
  kTemplateSlotPrerender = 4,
};

// At start-up: the memory (at most `maxEntries`) and the custom templates
// from the store (null: an empty memory and no custom templates that last
// past the session). QZ_E_TEMPLATEDAMAGED when something stored was refused
// (what was sound is taken; the built-in templates are always there).
HRESULT RenderTemplateMRU_Init(HQZMETRIC store, int32_t maxEntries);
// At exit: the memory written to the store given at start-up when `save`, then freed.
void RenderTemplateMRU_SaveAndFree(bool save);
// The remembered template name of the slot and class; "" when none.
const wchar_t* Render_GetMRUTemplateName(int32_t slot, const GUID& classId);
HRESULT Render_SetMRUTemplateName(int32_t slot, const GUID& classId, const wchar_t* name);
// A template of the user's, kept in the store given at start-up.
HRESULT Render_SaveCustomTemplate(const QZTEMPLATE* format);
// Removes the user's template of the class and name from the list and the
// store: S_FALSE when there is none (a built-in template is never removed).
HRESULT Render_DeleteCustomTemplate(const GUID& classId, const wchar_t* name);

// The class's templates with the project's own settings ("Project Settings",
// QzFio_MakeProjectDefaultTemplate) as entry 0 in place of the class's first.
// A previous list is released first.
HRESULT Render_LoadTemplateList(QzTemplateList* list, IQzRenderFileClass* renderClass, QZPROJECT* project);
// The template of the project's settings for the class: the project's audio
// format when the master bus takes part and an audio track that is not
// muted exists, the active video context's format when a video track that
// is not muted exists. E_INVALIDARG without an out pointer.
HRESULT Render_MakeProjectDefaultTemplate(QZTEMPLATE** out, IQzRenderFileClass* renderClass, QZPROJECT* project);
// The most a template's sound may take (0: no limit).
struct AudioLimits {
  uint32_t mostRate;  // samples per second
  uint32_t mostBits;  // bits per sample
};
// What a template of the user's starts from where the class lists none that
// fits: the project's settings as Render_MakeProjectDefaultTemplate makes
// them, the sound's rate and bits at most `limits`.
HRESULT Render_MakeCustomBaseTemplate(QZTEMPLATE** out, IQzRenderFileClass* renderClass, QZPROJECT* project,
                                      const AudioLimits& limits);
// A template of the class for a wave format alone (take render, the command line).
HRESULT Render_CreateTemplateFromWaveFormat(QZTEMPLATE** out, IQzRenderFileClass* renderClass, const WAVEFORMATEX* wave);
// The index of the template of the list that best fits the project's video
// (entries 1 on; entry 0, the project's settings, is never chosen): each
// template without the audio or video asked for is passed over; the others
// score 1, plus 2 for the same width x pixel aspect (1 for half of it), 2 for
// the same height (1 for half), 2 each for the same frame rate, pixel aspect
// and field order. The first above `minimum` and above every earlier one
// wins; 0 when none does.
int32_t RenderTemplate_ScoreMatch(const QzTemplateList& list, QZPROJECT* project, bool needAudio, bool needVideo,
                                  int32_t minimum);
// Bits per second of the template's audio, video or both (QZRENDER_KIND_*, 0
// both): 0 when the kernel cannot tell, -1 past 32 bits, else the kernel's answer.
int32_t Render_GetTemplateBitrate(const QZTEMPLATE* format, DWORD kind);
// Whether the class's encoder is on this machine; when it is not and an
// owner is given, the error box says why.
bool Render_CheckPluginAccessible(HWND owner, IQzRenderFileClass* renderClass);
// A heap copy of the template (QzFio_FreeTemplate frees it), or null.
QZTEMPLATE* Template_Clone(const QZTEMPLATE* format);
// The default extension of the request's class and template (with its dot).
HRESULT Render_GetDefaultExtension(wchar_t* buffer, int32_t size, const RenderRequest* request);
