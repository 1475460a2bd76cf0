// Render templates kept in the settings store: the user's own templates of
// each render class (made in the template editor), which the classes list
// after their built-in ones, and the template memory, the last template
// name chosen per slot (the dialog or use that chose it) and class.
//
// Custom templates live in a sub-key of the store, one binary value each.
// A stored block is checked before it is taken (its size and version, its
// class, terminated texts, stream counts, an audio format a writer can
// write, a frame size, rate, pixel aspect, field order and quality in
// range): a damaged one is refused with QZ_E_TEMPLATEDAMAGED and left out,
// and the built-in templates stay as they are.
//
// The custom list is program-wide and guarded by its own lock; any thread
// may read it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/base/qzlog.h"
#include "kernel/base/qzmetric.h"
#include "kernel/fileio/qzrenderinterfaces.h"

// The template memory's metric id and its default number of entries.
constexpr int kTemplateMemoryMetric = 1200;
constexpr int kTemplateMemoryDefaultEntries = 20;
// The sub-key of the custom templates.
constexpr wchar_t kCustomTemplatesKey[] = L"Render Templates";

// S_OK when the block is a template a writer can be given; else
// QZ_E_TEMPLATEDAMAGED. Besides the ranges above: the video coding
// (compression and bit count, a DV frame size) and the container must be
// ones the class's own templates hold, an extensible audio format must be of
// the PCM or float sub-format with its valid bits within the sample size.
HRESULT QzFio_CheckTemplate(const void* block, size_t bytes);
// True when the class's writer writes the template's video coding and
// container (those of the class's own templates; a DV frame size is left to
// the DV writer, which refuses others as it writes) and, for an extensible
// audio format, its sub-format and valid bits. Every writer is given only
// such templates.
struct QzRenderFormat;
bool QzFio_IsWritableCoding(const QzRenderFormat* format, const QZTEMPLATE* t);
// Where the custom template reader writes a line for each stored template it
// leaves out (closed until its owner opens it: the lines are dropped).
CLog& QzFio_TemplateStoreLog();

// Reads the store's custom templates (replacing those read before): S_OK
// when all were taken, QZ_E_TEMPLATEDAMAGED when one or more were refused
// (the others are taken). `store` null forgets them all.
HRESULT QzFio_LoadCustomTemplates(HQZMETRIC store);
// Adds the template (or replaces the custom one of its class and name) and
// writes the custom list to the store (null: kept for the session only).
// E_INVALIDARG for a name of one of the class's built-in templates or an
// empty name; QZ_E_TEMPLATEDAMAGED for a template that does not pass the check.
HRESULT QzFio_SaveCustomTemplate(HQZMETRIC store, const QZTEMPLATE* format);
// Removes the class's custom template of that name; S_FALSE when none.
HRESULT QzFio_DeleteCustomTemplate(HQZMETRIC store, const GUID& classId, const wchar_t* name);
// The class's custom templates: how many, and a copy of one (the caller frees it).
int32_t QzFio_CountCustomTemplates(const GUID& classId);
QZTEMPLATE* QzFio_CopyCustomTemplate(const GUID& classId, int32_t index);
// True when the class has a built-in template of that name (compared exactly).
bool QzFio_IsBuiltInTemplateName(const GUID& classId, const wchar_t* name);
// True when the template is one of the user's (its class and name).
bool QzFio_IsCustomTemplate(const QZTEMPLATE* format);

// The template memory (the kernel's template MRU record).
struct QzTemplateMemory {
  struct Entry {
    int32_t slot;
    GUID classId;
    std::wstring name;
  };
  int32_t maxEntries = kTemplateMemoryDefaultEntries;
  std::vector<Entry> entries;  // the most recent first
};
// Makes the memory unless there is one: read from the store's value `id`
// when `store` is given (a damaged value is ignored: the memory starts
// empty and the result is QZ_E_TEMPLATEDAMAGED), at most `maxEntries`.
HRESULT FioTemplateMRU_InitIfNot(QzTemplateMemory** memory, HQZMETRIC store, int id, int32_t maxEntries);
// The remembered name, or null.
const wchar_t* FioTemplateMRU_GetMRUTemplate(const QzTemplateMemory* memory, int32_t slot, const GUID& classId);
HRESULT FioTemplateMRU_SetMRUTemplate(QzTemplateMemory* memory, int32_t slot, const GUID& classId,
                                      const wchar_t* name);
HRESULT FioTemplateMRU_Save(const QzTemplateMemory* memory, HQZMETRIC store, int id);
void FioTemplateMRU_Free(QzTemplateMemory** memory);
