// What the wizard's render pages share about formats: the file-format classes
// offered for each kind, the format and template lists of a page, the choice
// of the template that fits the project best, and the template information
// (description, estimated size, free space and download time).
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/fileio/writers/renderformat.h"
#include "render/makemovie/renderwizsheet.h"

struct QZPROJECT;

// The classes a kind offers: with mode 1 only the listed ones, with mode 2 every class but them.
enum : int {
  kRenderWizClassesOnly = 1,
  kRenderWizClassesExcept = 2,
};
struct RenderWizClassList {
  const GUID* const* ids;
  int count;
  int mode;
};
RenderWizClassList RenderWiz_ClassesForKind(int kind);
// The default format's class: the video one for a project with video, else the audio one.
const GUID& RenderWiz_DefaultVideoClass();
const GUID& RenderWiz_DefaultAudioClass();

// The connection speeds of the download estimate, bytes per second.
struct RenderWizSpeed {
  UINT stringId;
  uint32_t bytesPerSecond;
};
const RenderWizSpeed* RenderWiz_Speeds(int* count);
constexpr int kRenderWizDefaultSpeed = 2;  // 56K

// The class of the format combo's selection (the caller releases it); E_UNEXPECTED for none.
HRESULT RenderWiz_GetSelectedFileClass(HWND page, IQzRenderFileClass** renderClass);
// Fills the format combo with the kind's classes and selects the one used last, or the default.
void RenderWiz_FillFormatList(HWND page, RenderWizState* state, QZPROJECT* project, RenderWizTarget* target);
// Fills the template combo with the selected class's templates the kind may
// use and selects one (the requested index, the one remembered, the best
// fit); 0 when the class reports no plug-in id, else 1.
int RenderWiz_FillTemplateList(HWND page, RenderWizState* state, QZPROJECT* project, RenderWizTarget* target,
                               int requested);
void RenderWiz_OnTemplateChanged(HWND page, RenderWizState* state, QZPROJECT* project, RenderWizTarget* target);
// The description, the size estimate, the download time, the output path and the free space.
void RenderWiz_UpdateTemplateInfo(HWND page, RenderWizState* state, QZPROJECT* project, RenderWizTarget* target);
// A click on one of the render options (loop region only, stretch, path
// reference, markers) kept in the target; the template's information follows
// the loop region. False for any other item.
bool RenderWiz_ApplyRenderOption(HWND page, int id, RenderWizState* state, QZPROJECT* project,
                                 RenderWizTarget* target);

// Whether the kind may use the template: one audio stream at most, the
// project's video streams, an e-mail's bit rates, the handheld's profile, a
// known version.
bool RenderWiz_OffersTemplate(int kind, const RenderWizTarget& target, const QZTEMPLATE& format);
// The template's device profile (2: the handheld's), 0 for none.
int32_t RenderTemplate_DeviceProfile(const QZTEMPLATE& format);

// The template of the list that fits the project's frame best (index 0 is
// the project's own settings, never chosen); 0 when none scores above the minimum.
int RenderTemplate_ScoreMatch(QZPROJECT* project, const QzTemplateList& list, int minimumScore, bool needAudio,
                              bool needVideo);
// The index of the template to offer first.
int Render_PickBestTemplate(int hasAudio, int videoStreams, const GUID& classId, const QzTemplateList& list,
                            QZPROJECT* project);
// The class's templates with the project's own settings first.
HRESULT Render_LoadTemplateList(QZPROJECT* project, IQzRenderFileClass* renderClass, QzTemplateList* list);

// Bytes of a render of `length` (100-ns units) at `bitsPerSecond`.
uint64_t RenderWiz_EstimateSize(int64_t length, int64_t bitsPerSecond);
// The download time (100-ns units) of `size` bytes at `bytesPerSecond`.
int64_t RenderWiz_DownloadTime(uint64_t size, uint32_t bytesPerSecond);
// The length the render covers: the loop region when only it is rendered and it has a length.
int64_t RenderWiz_RenderLength(const RenderWizState& state, const RenderWizTarget& target);
// "1.23 MB" and the like.
void RenderWiz_SizeText(uint64_t bytes, wchar_t* text, int size);
