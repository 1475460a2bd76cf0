/*
 * Keeps one template memory and one settings store for the whole program, and makes, lists, scores
 * and measures the templates of a render class. RenderTemplateMRU_Init records the store first;
 * the custom template calls and the save at exit then use it until RenderTemplateMRU_SaveAndFree
 * clears it. Templates made from a project or a wave format take one path: a basic template is
 * filled on the stack, then the kernel turns it into one of the class. Entry 0 of a loaded list is
 * reserved for the project's settings, which is why the scoring starts at entry 1.
 */
#include "render/rendertemplates.h"

#include <cmath>

#include "kernel/fileio/writers/templatestore.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/vocabulary/results.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/track.h"
#include "model/core/tracklist.h"
#include "model/mixer/audioproperties.h"
#include "model/video/videocontext.h"
#include "render/rendercore.h"

namespace {

// Both touched on the GUI thread only.
QzTemplateMemory* g_memory = nullptr;
// Has to stay open until RenderTemplateMRU_SaveAndFree returns, because the save at exit still
// writes to it.
HQZMETRIC g_store = nullptr;  // the caller's, not owned

}  // namespace

HRESULT RenderTemplateMRU_Init(HQZMETRIC store, int32_t maxEntries) {
  g_store = store;
  const HRESULT memory = FioTemplateMRU_InitIfNot(&g_memory, store, kTemplateMemoryMetric,
                                                  maxEntries > 0 ? maxEntries : kTemplateMemoryDefaultEntries);
  const HRESULT custom = QzFio_LoadCustomTemplates(store);
  // Both loads have run by now, so a failed memory does not keep the custom templates from being
  // read. Outright failures are reported ahead of damage: a damaged memory with a custom load
  // failing as E_FAIL gives E_FAIL.
  if (FAILED(memory) && memory != QZ_E_TEMPLATEDAMAGED) return memory;
  if (FAILED(custom) && custom != QZ_E_TEMPLATEDAMAGED) return custom;
  return FAILED(memory) ? memory : FAILED(custom) ? custom : S_OK;
}

void RenderTemplateMRU_SaveAndFree(bool save) {
  // The save comes before the free that empties g_memory. Without a store the remembered names are
  // simply dropped.
  if (save && g_memory && g_store) FioTemplateMRU_Save(g_memory, g_store, kTemplateMemoryMetric);
  FioTemplateMRU_Free(&g_memory);
  QzFio_LoadCustomTemplates(nullptr);
  g_store = nullptr;
}

const wchar_t* Render_GetMRUTemplateName(int32_t slot, const GUID& classId) {
  const wchar_t* name = FioTemplateMRU_GetMRUTemplate(g_memory, slot, classId);
  return name ? name : L"";
}

HRESULT Render_SetMRUTemplateName(int32_t slot, const GUID& classId, const wchar_t* name) {
  // A name can be remembered with no memory set up: an empty one of the default size is made on
  // first use.
  if (!g_memory) {
    const HRESULT hr = FioTemplateMRU_InitIfNot(&g_memory, nullptr, kTemplateMemoryMetric, kTemplateMemoryDefaultEntries);
    if (FAILED(hr)) return hr;
  }
  return FioTemplateMRU_SetMRUTemplate(g_memory, slot, classId, name);
}

HRESULT Render_SaveCustomTemplate(const QZTEMPLATE* format) { return QzFio_SaveCustomTemplate(g_store, format); }

HRESULT Render_DeleteCustomTemplate(const GUID& classId, const wchar_t* name) {
  return QzFio_DeleteCustomTemplate(g_store, classId, name);
}

namespace {

// A track of the type that plays: not muted, by itself, a solo or its parent.
bool HasAudibleTrack(const QZPROJECT* project, int32_t type) {
  // One audible track is enough; empty entries in the list are passed over.
  for (int i = 0; i < Project_GetTrackCount(project); ++i) {
    const QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, i);
    if (track && track->type == type && !(track->flags & QZTRACK_F_EFFECTIVE_MUTE)) return true;
  }
  return false;
}

// No limit on the template's sound.
constexpr AudioLimits kNoAudioLimits{0, 0};

// The project's settings as a template of the class, its sound at most `limits` (0: none).
HRESULT ProjectTemplateWithin(QZTEMPLATE** out, IQzRenderFileClass* renderClass, QZPROJECT* project,
                              const AudioLimits& limits) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (!renderClass || !project) return E_INVALIDARG;
  WAVEFORMATEX mix{}, file{};
  // When any of these tests fails, the template gets no sound: the wave format is still filled in
  // below, but a null is passed in its place.
  const bool audio = HasAudibleTrack(project, QZTRACK_AUDIO) && Project_GetMasterBus(project) &&
                     SUCCEEDED(Project_GetAudioFormats(project, &mix, &file)) && mix.nSamplesPerSec;
  uint32_t rate = mix.nSamplesPerSec;
  // The sample rate and channels come from the mix format, the bit depth from the file format,
  // with 16 when that gives none.
  uint32_t bits = file.wBitsPerSample ? file.wBitsPerSample : 16;
  // Limits only lower a value. With limits of 48000 and 16, a 96000 Hz, 24-bit project gives 48000
  // Hz and 16 bits, while a 44100 Hz one keeps its rate.
  if (limits.mostRate && rate > limits.mostRate) rate = limits.mostRate;
  if (limits.mostBits && bits > limits.mostBits) bits = limits.mostBits;
  _qzwaveformat qz{};
  qz.Init(QzSampleType_FromBits(false, bits), rate, mix.nChannels ? mix.nChannels : 2);
  WAVEFORMATEXTENSIBLE wfx{};
  qz.ToWfx(&wfx);
  int32_t pixelFormat = 0, size[2] = {0, 0}, rotation = 0, stereo = 0;
  tQZVIDEOEXTENSION ext{};
  Project_GetVideoFormat(project, Project_GetActiveVideoContext(project, FALSE), &pixelFormat, &ext, size, &rotation,
                         &stereo, nullptr);
  BITMAPINFOHEADER header{};
  header.biSize = sizeof(header);
  header.biWidth = size[0];
  header.biHeight = size[1];
  header.biPlanes = 1;
  header.biBitCount = 24;
  // The size and frame rate start at zero, so a context that supplies none of them counts as no
  // video.
  const bool video = HasAudibleTrack(project, QZTRACK_VIDEO) && size[0] > 0 && size[1] > 0 && ext.frameRate > 0;
  QZTEMPLATE basic{};
  HRESULT hr = QzFio_InitBasicTemplate(&basic, audio ? &wfx.Format : nullptr, video ? 1 : 0, &header, ext.frameRate,
                                       ext.fieldWord, ext.pixelAspect > 0 ? ext.pixelAspect : 1.0);
  if (FAILED(hr)) return hr;
  return QzFio_MakeProjectDefaultTemplate(renderClass, &basic, out);
}

}  // namespace

HRESULT Render_MakeProjectDefaultTemplate(QZTEMPLATE** out, IQzRenderFileClass* renderClass, QZPROJECT* project) {
  return ProjectTemplateWithin(out, renderClass, project, kNoAudioLimits);
}

HRESULT Render_MakeCustomBaseTemplate(QZTEMPLATE** out, IQzRenderFileClass* renderClass, QZPROJECT* project,
                                      const AudioLimits& limits) {
  return ProjectTemplateWithin(out, renderClass, project, limits);
}

HRESULT Render_LoadTemplateList(QzTemplateList* list, IQzRenderFileClass* renderClass, QZPROJECT* project) {
  if (!list || !renderClass) return E_POINTER;
  QzFio_ReleaseTemplateList(list);
  HRESULT hr = QzFio_GetTemplateList(renderClass, list);
  if (FAILED(hr)) return hr;
  QZTEMPLATE* own = nullptr;
  // Putting the project's settings in is optional: if they cannot be made, the class's own first
  // template stays at entry 0 and the load still succeeds.
  if (project && list->count > 0 && SUCCEEDED(RenderTarget_MakeProjectTemplate(project, renderClass, &own)) && own)
    QzFio_SetTemplate(&list->items[0], own);
  return S_OK;
}

HRESULT Render_CreateTemplateFromWaveFormat(QZTEMPLATE** out, IQzRenderFileClass* renderClass,
                                            const WAVEFORMATEX* wave) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (!renderClass || !wave) return E_INVALIDARG;
  QZTEMPLATE basic{};
  HRESULT hr = QzFio_InitBasicAudioTemplate(&basic, wave);
  if (FAILED(hr)) return hr;
  return QzFio_MakeProjectDefaultTemplate(renderClass, &basic, out);
}

int32_t RenderTemplate_ScoreMatch(const QzTemplateList& list, QZPROJECT* project, bool needAudio, bool needVideo,
                                  int32_t minimum) {
  int32_t pixelFormat = 0, size[2] = {0, 0}, rotation = 0, stereo = 0;
  tQZVIDEOEXTENSION ext{};
  if (project)
    Project_GetVideoFormat(project, Project_GetActiveVideoContext(project, FALSE), &pixelFormat, &ext, size,
                           &rotation, &stereo, nullptr);
  // Widths are compared as displayed, so 1440 at a pixel aspect of 1.25 equals 1800 at 1.0. The
  // comparison is exact, with no tolerance for rounded aspects.
  const double width = double(size[0]) * ext.pixelAspect;
  int32_t best = 0, bestScore = minimum;
  for (int32_t i = 1; i < list.count; ++i) {
    const QZTEMPLATE* t = list.items[i];
    if (!t || (needAudio && !t->audioStreams) || (needVideo && !t->videoStreams)) continue;
    const double w = double(t->width) * t->videoExtension.pixelAspect;
    int32_t score = 1;
    if (w == width) score += 2;
    else if (w == width / 2) score += 1;
    // The half is a whole-number division: 1080 gives 540, and 405 gives 202.
    if (t->height == size[1]) score += 2;
    else if (t->height == size[1] / 2) score += 1;
    if (t->videoExtension.frameRate == ext.frameRate) score += 2;
    if (t->videoExtension.pixelAspect == ext.pixelAspect) score += 2;
    if (t->videoExtension.fieldWord == ext.fieldWord) score += 2;
    // A full match scores 11; half the width and height with all else equal scores 9. The strict
    // comparison leaves a tie with the earlier template, and a minimum of 11 or more always yields
    // 0.
    if (score > bestScore) {
      bestScore = score;
      best = i;
    }
  }
  return best;
}

int32_t Render_GetTemplateBitrate(const QZTEMPLATE* format, DWORD kind) {
  const int64_t bits = QzFio_GetTemplateBitrate(format, kind);
  if (bits <= 0) return bits < 0 ? int32_t(bits) : 0;
  if ((bits >> 32) > 0) return -1;
  // Rates from 2^31 up to 2^32 - 1 keep their bits but turn negative: 3,000,000,000 returns as
  // -1,294,967,296, and a cast to uint32_t gives the rate back.
  return int32_t(uint32_t(bits));
}

bool Render_CheckPluginAccessible(HWND owner, IQzRenderFileClass* renderClass) {
  if (!renderClass) return false;
  const HRESULT hr = renderClass->CheckAccessible();
  if (SUCCEEDED(hr)) return true;
  if (owner) {
    // Starts empty so that the error box has a valid string even if the class supplies no name.
    wchar_t name[128] = L"";
    renderClass->GetName(name, 128);
    QzErrorHandler_MsgBox(owner, MB_OK | MB_ICONERROR, 0, hr, name, 0);
  }
  return false;
}

QZTEMPLATE* Template_Clone(const QZTEMPLATE* format) { return QzFio_CopyTemplate(format); }

HRESULT Render_GetDefaultExtension(wchar_t* buffer, int32_t size, const RenderRequest* request) {
  if (!buffer || size <= 0 || !request) return E_INVALIDARG;
  return QzFio_GetDefaultRendererExtension(request->fileClass, request->format, buffer, size);
}
