// The template functions every caller of a render class uses; the writer
// rows and their render class are declared in kernel/fileio/qzrenderformat.h.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/fileio/qzrenderformat.h"
#include "kernel/fileio/qzrenderinterfaces.h"

// Template blocks. Every function that hands out a template hands out a
// heap copy (QzFio_FreeTemplate frees it; null does nothing).
QZTEMPLATE* QzFio_AllocTemplate();
void QzFio_FreeTemplate(QZTEMPLATE* format);
QZTEMPLATE* QzFio_CopyTemplate(const QZTEMPLATE* format);
// Frees the template in the slot and puts `made` there.
void QzFio_SetTemplate(QZTEMPLATE** slot, QZTEMPLATE* made);
// The wave format the template's audio is written in (its first bytes are a
// WAVEFORMATEX; WAVEFORMATEXTENSIBLE when the tag is WAVE_FORMAT_EXTENSIBLE).
const WAVEFORMATEX* QzFio_TemplateWaveFormat(const QZTEMPLATE* format);
HRESULT QzFio_SetTemplateWaveFormat(QZTEMPLATE* format, const WAVEFORMATEX* wave);
// A basic template from a project's settings: audio (null for none), video
// stream count with its header (null for none), frame rate, field order,
// pixel aspect.
HRESULT QzFio_InitBasicTemplate(QZTEMPLATE* format, const WAVEFORMATEX* audio, uint32_t videoStreams,
                                const BITMAPINFOHEADER* header, double frameRate, int32_t fieldOrder,
                                double pixelAspect);
HRESULT QzFio_InitBasicAudioTemplate(QZTEMPLATE* format, const WAVEFORMATEX* audio);
// The class's template for the basic one: its own MakeTemplate, else the
// class's first template with the basic one's sizes, rates and audio format.
// Named "Project Settings".
HRESULT QzFio_MakeProjectDefaultTemplate(IQzRenderFileClass* renderClass, const QZTEMPLATE* basic, QZTEMPLATE** made);

struct QzTemplateList {
  int32_t count;
  QZTEMPLATE** items;
};
// The class's templates, copies; release with QzFio_ReleaseTemplateList.
HRESULT QzFio_GetTemplateList(IQzRenderFileClass* renderClass, QzTemplateList* list);
void QzFio_ReleaseTemplateList(QzTemplateList* list);
// A copy of the class's template of that name (compared exactly), or null.
QZTEMPLATE* QzFio_GetTemplateByName(IQzRenderFileClass* renderClass, const wchar_t* name);
// Bits per second of the template's audio (kind QZRENDER_KIND_AUDIO), video
// (QZRENDER_KIND_VIDEO) or both (0); 0 when it cannot tell.
int64_t QzFio_GetTemplateBitrate(const QZTEMPLATE* format, DWORD kind);
// The template's extension override, or the class's first extension.
HRESULT QzFio_GetDefaultRendererExtension(IQzRenderFileClass* renderClass, const QZTEMPLATE* format,
                                          wchar_t* buffer, int32_t capacity);
bool QzFio_IsRenderPluginAccessible(IQzRenderFileClass* renderClass);

// Builders of the classes' template tables.
QZTEMPLATE QzTemplate_Audio(const GUID& classId, const wchar_t* name, const wchar_t* description, QzSampleType type,
                            uint32_t rate, uint16_t channels, uint32_t container);
QZTEMPLATE QzTemplate_Video(const GUID& classId, const wchar_t* name, const wchar_t* description, int32_t width,
                            int32_t height, uint32_t compression, uint32_t bitCount, double frameRate,
                            double pixelAspect, int32_t fieldWord, uint32_t audioRate, uint32_t container);
