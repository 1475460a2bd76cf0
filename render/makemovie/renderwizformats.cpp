/*
 * Fills the wizard's format and template combo boxes, chooses what they start on, and shows what a
 * render would cost in size, download time and disk space. A format item carries the class's index
 * in the file manager and a template item its index in state->templates, so a selection is
 * resolved through item data and not through its position. Filling the templates needs a format
 * selected first, because it loads the list of that class into the state. Each template choice is
 * stored in target->templateIndex, and the info update then derives the description, the estimate
 * and the output path from it.
 */
#include "render/makemovie/renderwizformats.h"

#include <shlwapi.h>

#include <cmath>
#include <cwchar>
#include <new>
#include <string>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/fileio/qzfileiomgr.h"
#include "kernel/text/qzerrortext.h"
#include "kernel/vocabulary/results.h"
#include "model/video/videocontext.h"
#include "render/makemovie/renderwizcontrols.h"
#include "render/makemovie/renderwizpaths.h"
#include "render/rendertemplates.h"
#include "render/makemovie/renderwizitems.h"

namespace {

using namespace renderwiz;

constexpr UINT kStringNoPlugins = 17627;
constexpr UINT kStringNoTemplateFits = 17581;
constexpr UINT kStringCannotRender = 47401;
constexpr int kTextChars = 260;
// Compared with the top byte of a template's version, not with the whole number.
constexpr uint32_t kMaxTemplateVersion = 2;
constexpr int64_t kEmailVideoLimit = 1200000;  // bits per second
constexpr int64_t kEmailAudioLimit = 300000;
constexpr int32_t kHandheldProfile = 2;
// A template must score more than this minimum, so one matching property is enough here.
constexpr int kScoreMinimumVideoDefault = 1;
// MPEG-2 templates have to score at least 8 of the 11 points, which a wrong frame size alone can
// prevent.
constexpr int kScoreMinimumMpeg2 = 7;
// Times are counted in units of 100 nanoseconds, ten million to the second.
constexpr double kNanoPerSecond = 1e7;
constexpr uint64_t kBitsPerByteTimesNano = 80000000;  // 8 bits x 10^7 units a second

// The formats a browser or a mail reader plays.
const GUID* const kWebClasses[] = {&CLSID_QzMp4RenderClass, &CLSID_QzWmvRenderClass, &CLSID_QzAviFileClass};
// The handheld's movies.
const GUID* const kHandheldClasses[] = {&CLSID_QzMp4RenderClass};
// The elementary streams of disc authoring are not files to keep.
const GUID* const kNotForFiles[] = {&CLSID_QzAc3RenderClass};

const RenderWizSpeed kSpeeds[] = {
    {47405, 1440}, {47406, 2880}, {47407, 5600}, {47408, 12800}, {47409, 38400}, {47410, 51200},
};

// The size is deduced from the array itself, so adding an id to a table needs no second edit; a
// plain pointer does not compile here.
template <size_t N>
constexpr int Count(const GUID* const (&)[N]) {
  return static_cast<int>(N);
}

// The caller releases the returned manager; null means there is none to ask.
IQzFileIOMgrForApp* Manager() {
  IQzFileIOMgrForApp* manager = nullptr;
  return SUCCEEDED(QzFileIOMgr_GetInstance(&manager)) ? manager : nullptr;
}

GUID ClassIdOf(IQzRenderFileClass* renderClass) {
  GUID id{};
  if (renderClass) renderClass->GetClassId(&id);
  return id;
}

bool Listed(const RenderWizClassList& list, const GUID& id) {
  for (int i = 0; i < list.count; ++i)
    if (IsEqualGUID(*list.ids[i], id)) return true;
  return false;
}

// Gives CB_ERR when the item does not exist, so the result is an index only for an item known to
// be there.
LRESULT ItemData(HWND page, int combo, LRESULT item) {
  return SendDlgItemMessageW(page, combo, CB_GETITEMDATA, static_cast<WPARAM>(item), 0);
}


// Text longer than 259 characters is cut to fit the buffer.
std::wstring Text(HWND page, int id) {
  wchar_t text[kTextChars] = L"";
  GetDlgItemTextW(page, id, text, kTextChars);
  return text;
}

// The bit rate of the template's streams the target holds; for kinds QZRENDER_KIND_*.
int64_t Bitrate(const QZTEMPLATE* format, DWORD contentFlags) {
  // Audio and video together are asked for as 0, and so is a target with neither kind; a single
  // kind passes its own flag.
  const DWORD both = QZRENDER_KIND_AUDIO | QZRENDER_KIND_VIDEO;
  return QzFio_GetTemplateBitrate(format, (contentFlags & both) == both ? 0 : contentFlags & both);
}

// Fractions of a second are dropped: 37230000000 units are 3723 seconds and give 1:02:03.
void TimeText(int64_t time, wchar_t* text, int size) {
  const int64_t seconds = time / 10000000;
  swprintf(text, static_cast<size_t>(size), L"%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

}  // namespace

// The mode decides how the ids are read: as the only classes offered, or as the ones left out. The
// result points into static tables, so the caller frees nothing.
RenderWizClassList RenderWiz_ClassesForKind(int kind) {
  switch (kind) {
    case kRenderWizEmail:
    case kRenderWizWebPage:
      return {kWebClasses, Count(kWebClasses), kRenderWizClassesOnly};
    case kRenderWizKintoDevice:
      return {kHandheldClasses, Count(kHandheldClasses), kRenderWizClassesOnly};
    default:
      return {kNotForFiles, Count(kNotForFiles), kRenderWizClassesExcept};
  }
}

// These two ids do more than preselect a format: the video one also decides which scoring
// Render_PickBestTemplate uses.
const GUID& RenderWiz_DefaultVideoClass() { return CLSID_QzAviFileClass; }
const GUID& RenderWiz_DefaultAudioClass() { return CLSID_QzWaveFileClass; }

const RenderWizSpeed* RenderWiz_Speeds(int* count) {
  if (count) *count = static_cast<int>(sizeof(kSpeeds) / sizeof(kSpeeds[0]));
  return kSpeeds;
}

// On success the caller owns a reference to the class and must release it. Apart from a null out
// pointer, every failure comes back as E_UNEXPECTED, whatever the manager answered.
HRESULT RenderWiz_GetSelectedFileClass(HWND page, IQzRenderFileClass** renderClass) {
  if (!renderClass) return E_POINTER;
  *renderClass = nullptr;
  const LRESULT item = SendDlgItemMessageW(page, IDC_RENDER_FORMAT, CB_GETCURSEL, 0, 0);
  if (item == CB_ERR) return E_UNEXPECTED;
  IQzFileIOMgrForApp* manager = Manager();
  if (!manager) return E_UNEXPECTED;
  const HRESULT hr = manager->GetRenderFileClassByIndex(static_cast<int32_t>(ItemData(page, IDC_RENDER_FORMAT, item)),
                                                        renderClass);
  manager->Release();
  return FAILED(hr) ? E_UNEXPECTED : S_OK;
}

// Offers the classes the wizard's kind allows and preselects one. The template list depends on
// this selection, so it has to be filled afterwards.
void RenderWiz_FillFormatList(HWND page, RenderWizState* state, QZPROJECT*, RenderWizTarget* target) {
  HWND combo = GetDlgItem(page, IDC_RENDER_FORMAT);
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  const RenderWizClassList list = RenderWiz_ClassesForKind(state->kind);
  const bool hasVideo = (target->contentFlags & QZRENDER_KIND_VIDEO) != 0;
  int videoDefault = -1, audioDefault = -1;
  // Without a manager the combo stays empty and the code below reports that no format is
  // available.
  if (IQzFileIOMgrForApp* manager = Manager()) {
    int32_t count = 0;
    manager->GetRenderFileClassCount(&count);
    for (int32_t i = 0; i < count; ++i) {
      IQzRenderFileClass* c = nullptr;
      if (FAILED(manager->GetRenderFileClassByIndex(i, &c)) || !c) continue;
      const GUID id = ClassIdOf(c);
      DWORD kinds = 0;
      c->GetOutputKinds(&kinds);
      const bool listed = Listed(list, id);
      // A target with video needs a class that can write video. A target with sound only accepts
      // video classes as well, as the kind check is skipped for it.
      const bool offered = (list.mode == kRenderWizClassesOnly ? listed : !listed) &&
                           (!hasVideo || (kinds & QZRENDER_KIND_VIDEO));
      if (offered) {
        // These are manager indices, the same numbers stored as item data, and not positions in
        // the combo.
        if (IsEqualGUID(id, RenderWiz_DefaultVideoClass())) videoDefault = i;
        if (IsEqualGUID(id, RenderWiz_DefaultAudioClass())) audioDefault = i;
        wchar_t name[128] = L"", extensions[64] = L"";
        c->GetName(name, 128);
        c->GetExtensions(extensions, 64);
        const std::wstring item = std::wstring(name) + L" (" + extensions + L")";
        const LRESULT at = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
        // Skipped classes make positions and manager indices differ, so the index travels with the
        // item.
        if (at >= 0) SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(i));
      }
      c->Release();
    }
    manager->Release();
  }
  const LRESULT items = SendMessageW(combo, CB_GETCOUNT, 0, 0);
  if (items <= 0) {
    RenderWiz_StringBox(page, kStringNoPlugins, MB_OKCANCEL | MB_ICONWARNING);
    EnableWindow(combo, FALSE);
    return;
  }
  int wanted = g_appPrefs.makeMovie.lastFormatIndex;
  // A stored index of -1 stands for no earlier choice and falls back to the default class, if that
  // was offered.
  if (wanted == -1) wanted = hasVideo ? videoDefault : audioDefault;
  if (wanted < 0) wanted = 0;
  // The last item is the fallback when the wanted class is not in the list: with classes 0, 1 and
  // 3 offered and 2 wanted, class 3 is selected.
  LRESULT select = items - 1;
  for (LRESULT i = 0; i < items; ++i)
    if (ItemData(page, IDC_RENDER_FORMAT, i) == wanted) {
      select = i;
      break;
    }
  SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(select), 0);
  // A single format leaves nothing to choose, so the combo is shown disabled.
  EnableWindow(combo, items > 1);
}

int32_t RenderTemplate_DeviceProfile(const QZTEMPLATE& format) {
  return format.container == QZCONTAINER_HANDHELD ? kHandheldProfile : 0;
}

// Tells whether a template suits both the wizard's kind and the target's streams. The video stream
// count must match exactly, so a sound-only target is never offered a template with video.
bool RenderWiz_OffersTemplate(int kind, const RenderWizTarget& target, const QZTEMPLATE& format) {
  if (format.audioStreams > 1) return false;
  if (static_cast<int32_t>(format.videoStreams) != target.videoStreams) return false;
  if (kind == kRenderWizEmail) {
    // A rate the template cannot tell counts as above any limit.
    const int64_t video = QzFio_GetTemplateBitrate(&format, QZRENDER_KIND_VIDEO);
    const int64_t audio = QzFio_GetTemplateBitrate(&format, QZRENDER_KIND_AUDIO);
    // With streams present the rate must be known and within the limit: video of 1000000 bits per
    // second passes and 1500000 does not. Without streams, the template passes only if the target
    // has none of that kind either.
    const bool videoFits = format.videoStreams ? video > 0 && video <= kEmailVideoLimit : target.videoStreams == 0;
    const bool audioFits = format.audioStreams ? audio > 0 && audio <= kEmailAudioLimit : !target.hasAudio;
    if (!videoFits || !audioFits) return false;
  }
  if (kind == kRenderWizKintoDevice && RenderTemplate_DeviceProfile(format) != kHandheldProfile) return false;
  // The top byte holds the part that counts: 0x02000001 gives 2 and is offered, 0x03000000 gives 3
  // and is refused.
  return (format.version >> 24) <= kMaxTemplateVersion;
}

// Replaces the list's content with the project's own settings, if they belong to this class,
// followed by the class's templates. The list must be zeroed or filled by an earlier call, since
// its old content is released first. It owns the new templates.
HRESULT Render_LoadTemplateList(QZPROJECT* project, IQzRenderFileClass* renderClass, QzTemplateList* list) {
  if (!renderClass || !list) return E_POINTER;
  QzFio_ReleaseTemplateList(list);
  QzTemplateList own{};
  HRESULT hr = QzFio_GetTemplateList(renderClass, &own);
  if (FAILED(hr)) return hr;
  // The project's own settings, as Render As offers them first.
  QZTEMPLATE* settings = nullptr;
  wchar_t extension[32] = L"";
  QzFio_GetDefaultRendererExtension(renderClass, nullptr, extension, 32);
  RenderTarget probe;
  RenderTarget_Init(&probe);
  // A made-up file name with the class's extension lets the project resolve its target. The
  // settings count only if that leads back to this same class, since another class may answer to
  // the extension.
  if (project && SUCCEEDED(RenderTarget_ForPath(&probe, project, (std::wstring(L"x") + extension).c_str(), nullptr)) &&
      IsEqualGUID(ClassIdOf(probe.fileClass), ClassIdOf(renderClass))) {
    settings = probe.format;
    // Ownership moves to settings; clearing the pointer keeps the probe's cleanup from freeing a
    // template still in use.
    probe.format = nullptr;
  }
  RenderTarget_Free(&probe);
  const int count = own.count + (settings ? 1 : 0);
  list->items = new (std::nothrow) QZTEMPLATE*[count > 0 ? count : 1]{};  // as QzFio_ReleaseTemplateList frees it
  if (!list->items) {
    QzFio_FreeTemplate(settings);
    QzFio_ReleaseTemplateList(&own);
    return E_OUTOFMEMORY;
  }
  int at = 0;
  if (settings) list->items[at++] = settings;
  for (int i = 0; i < own.count; ++i) {
    list->items[at++] = own.items[i];
    // Each template now belongs to the caller's list, so the release of own below must not find it
    // any more.
    own.items[i] = nullptr;
  }
  list->count = at;
  QzFio_ReleaseTemplateList(&own);
  return S_OK;
}

// Returns the index of the template closest to the project's active video format. Only scores
// above minimumScore count, and on a tie the earlier template stays. Entry 0 is not scored: it is
// the answer when nothing else qualifies, so a result of 0 does not mean that it matches or has
// the needed streams.
int RenderTemplate_ScoreMatch(QZPROJECT* project, const QzTemplateList& list, int minimumScore, bool needAudio,
                              bool needVideo) {
  tQZVIDEOEXTENSION ext{};
  int32_t size[2] = {0, 0};
  const double rate = Project_GetVideoFormat(project, Project_GetActiveVideoContext(project, FALSE), nullptr, &ext,
                                             size, nullptr, nullptr, nullptr);
  // A missing pixel aspect counts as square pixels, which keeps the width comparison below
  // meaningful.
  const double aspect = ext.pixelAspect > 0 ? ext.pixelAspect : 1.0;
  int best = 0, bestScore = minimumScore;
  for (int i = 1; i < list.count; ++i) {
    const QZTEMPLATE& t = *list.items[i];
    if ((needAudio && !t.audioStreams) || (needVideo && !t.videoStreams)) continue;
    // A full match gives 1 + 5 x 2 = 11. Half the width and half the height, with the rest equal,
    // give 9 and pass a minimum of 7; an unrelated frame size gives exactly 7 and does not.
    int score = 1;
    // Widths are compared after applying the pixel aspect, so frames stored with different pixel
    // shapes can still match in displayed width. Heights are compared as they are.
    const double projectWidth = size[0] * aspect, width = t.width * t.videoExtension.pixelAspect;
    if (width == projectWidth) score += 2;
    else if (width == projectWidth / 2) score += 1;
    if (t.height == size[1]) score += 2;
    else if (t.height == size[1] / 2) score += 1;
    if (t.videoExtension.frameRate == rate) score += 2;
    if (t.videoExtension.pixelAspect == aspect) score += 2;
    if (t.videoExtension.fieldWord == ext.fieldWord) score += 2;
    if (score > bestScore) {
      best = i;
      bestScore = score;
    }
  }
  return best;
}

// Chooses the scoring by class. Video for the default video class or MPEG-2 needs a minimum score
// and the right streams; all else takes the highest score below, without checking streams. The
// result can therefore be a template the wizard does not offer, which RenderWiz_FillTemplateList
// has to handle.
int Render_PickBestTemplate(int hasAudio, int videoStreams, const GUID& classId, const QzTemplateList& list,
                            QZPROJECT* project) {
  if (videoStreams) {
    if (IsEqualGUID(classId, RenderWiz_DefaultVideoClass()))
      return RenderTemplate_ScoreMatch(project, list, kScoreMinimumVideoDefault, hasAudio != 0, true);
    if (IsEqualGUID(classId, CLSID_QzMpeg2RenderClass))
      return RenderTemplate_ScoreMatch(project, list, kScoreMinimumMpeg2, hasAudio != 0, true);
  }
  tQZVIDEOEXTENSION ext{};
  int32_t size[2] = {0, 0};
  const double rate = Project_GetVideoFormat(project, Project_GetActiveVideoContext(project, FALSE), nullptr, &ext,
                                             size, nullptr, nullptr, nullptr);
  const double aspect = ext.pixelAspect;
  // Starting below zero lets entry 0 win at first, so some index results even when nothing
  // matches.
  int best = 0, bestScore = -1;
  for (int i = 0; i < list.count; ++i) {
    const QZTEMPLATE& t = *list.items[i];
    int score = 0;
    const double projectWidth = size[0] * aspect, width = t.width * t.videoExtension.pixelAspect;
    if (projectWidth == width) score += 2;
    else if (projectWidth / 2 == width) score += 1;
    if (t.height == size[1]) score += 2;
    else if (t.height == size[1] / 2) score += 1;
    if (t.videoExtension.frameRate == rate) score += 2;
    if (t.videoExtension.pixelAspect == aspect) score += 2;
    if (t.videoExtension.fieldWord == ext.fieldWord) score += 2;
    // The extra point makes entry 0 lose ties: if it and entry 3 both match with 10 points, entry
    // 3 reaches 11 and is chosen.
    if (i != 0) score += 1;
    if (score > bestScore) {
      best = i;
      bestScore = score;
    }
  }
  return best;
}

// Rebuilds the template combo for the selected format. The selection is, in order of preference,
// the requested index, the template name remembered for the class, the best match for the project,
// and the first item. The result is 1 in every case.
int RenderWiz_FillTemplateList(HWND page, RenderWizState* state, QZPROJECT* project, RenderWizTarget* target,
                               int requested) {
  IQzRenderFileClass* renderClass = nullptr;
  if (FAILED(RenderWiz_GetSelectedFileClass(page, &renderClass))) {
    RenderWiz_UpdateTemplateInfo(page, state, project, target);
    return 1;
  }
  HWND combo = GetDlgItem(page, IDC_RENDER_TEMPLATE);
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  // This frees the templates of the previous format, so pointers into the old list must not be
  // kept across this call.
  Render_LoadTemplateList(project, renderClass, &state->templates);
  const GUID classId = ClassIdOf(renderClass);
  const std::wstring remembered = Render_GetMRUTemplateName(kTemplateSlotRenderAs, classId);
  LRESULT selected = CB_ERR;
  for (int i = 0; i < state->templates.count; ++i) {
    const QZTEMPLATE& t = *state->templates.items[i];
    if (!RenderWiz_OffersTemplate(state->kind, *target, t)) continue;
    const LRESULT at = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.name));
    if (at < 0) continue;
    SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(i));
    // A requested index rules out the remembered name, even when the requested template was
    // filtered out above; the best match then decides.
    if (requested >= 0 ? i == requested : (!remembered.empty() && remembered == t.name)) selected = at;
  }
  const LRESULT items = SendMessageW(combo, CB_GETCOUNT, 0, 0);
  if (selected == CB_ERR && items > 0) {
    const int best = Render_PickBestTemplate(target->hasAudio, target->videoStreams, classId, state->templates, project);
    for (LRESULT i = 0; i < items; ++i)
      if (ItemData(page, IDC_RENDER_TEMPLATE, i) == best) selected = i;
    // The best match was sought in the whole list and may have been filtered out of the combo.
    if (selected == CB_ERR) selected = 0;
  }
  if (items > 0) {
    state->noTemplates = 0;
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
    target->templateIndex = static_cast<int32_t>(ItemData(page, IDC_RENDER_TEMPLATE, selected));
    EnableWindow(combo, TRUE);
  } else {
    // The info update reads this flag to explain the empty list, so it must be set before the call
    // below.
    state->noTemplates = 1;
    EnableWindow(combo, FALSE);
    target->templateIndex = 0;
  }
  renderClass->Release();
  RenderWiz_UpdateTemplateInfo(page, state, project, target);
  return 1;
}

// With nothing selected the target keeps its former index, and the info is refreshed all the same.
void RenderWiz_OnTemplateChanged(HWND page, RenderWizState* state, QZPROJECT* project, RenderWizTarget* target) {
  const LRESULT item = SendDlgItemMessageW(page, IDC_RENDER_TEMPLATE, CB_GETCURSEL, 0, 0);
  if (item != CB_ERR) target->templateIndex = static_cast<int32_t>(ItemData(page, IDC_RENDER_TEMPLATE, item));
  RenderWiz_UpdateTemplateInfo(page, state, project, target);
}

// The loop region's length counts only if it is above zero; otherwise the estimate covers the
// whole project.
int64_t RenderWiz_RenderLength(const RenderWizState& state, const RenderWizTarget& target) {
  if (target.render.loopRegionOnly && target.render.length > 0) return target.render.length;
  return state.projectLength;
}

// One minute, 600000000 units, at 8000000 bits per second gives 60000000 bytes. A length or rate
// of zero or less gives 0, which the page treats as no estimate.
uint64_t RenderWiz_EstimateSize(int64_t length, int64_t bitsPerSecond) {
  if (length <= 0 || bitsPerSecond <= 0) return 0;
  // length x rate / (8 x 10^7), without overflowing for long renders.
  const long double bytes = static_cast<long double>(length) * static_cast<long double>(bitsPerSecond) /
                            static_cast<long double>(kBitsPerByteTimesNano);
  return static_cast<uint64_t>(bytes);
}

// The result is in the same time units as a render length: 60000000 bytes at 5600 bytes per second
// take about 10714 seconds, shown as 2:58:34. A speed of 0 gives 0 and avoids the division.
int64_t RenderWiz_DownloadTime(uint64_t size, uint32_t bytesPerSecond) {
  if (!bytesPerSecond) return 0;
  return static_cast<int64_t>(static_cast<long double>(size) * kNanoPerSecond / bytesPerSecond);
}

// Zero bytes leave an empty text, which the info update takes as a sign to hide the size.
void RenderWiz_SizeText(uint64_t bytes, wchar_t* text, int size) {
  if (!text || size <= 0) return;
  text[0] = 0;
  if (bytes) StrFormatByteSizeW(static_cast<LONGLONG>(bytes), text, static_cast<UINT>(size));
}

// Refreshes everything that depends on format and template, and also writes state->size, the
// template's frame size and the target's path. It has to run after each change to one of its
// inputs, such as the loop option.
void RenderWiz_UpdateTemplateInfo(HWND page, RenderWizState* state, QZPROJECT* project, RenderWizTarget* target) {
  const bool handheld = state->kind == kRenderWizKintoDevice;
  // An existing file needs no template, so the estimate and the path are left as they are.
  if (state->useExistingFile) {
    SetDlgItemTextW(page, IDC_RENDER_DESCRIPTION, L"");
    Enable(page, IDC_RENDER_DESCRIPTION, true);
    return;
  }
  IQzRenderFileClass* renderClass = nullptr;
  if (FAILED(RenderWiz_GetSelectedFileClass(page, &renderClass))) {
    SetDlgItemTextW(page, IDC_RENDER_DESCRIPTION, L"");
    Enable(page, IDC_RENDER_DESCRIPTION, false);
    return;
  }
  const QZTEMPLATE* format = nullptr;
  // An empty combo leaves templateIndex at 0, which could still be a valid index of a filtered
  // template; the selection check keeps that one from being described. The pointer is borrowed
  // from the state's list and not freed here.
  if (SendDlgItemMessageW(page, IDC_RENDER_TEMPLATE, CB_GETCURSEL, 0, 0) != CB_ERR &&
      target->templateIndex >= 0 && target->templateIndex < state->templates.count)
    format = state->templates.items[target->templateIndex];
  if (!format) {
    SetDlgItemTextW(page, IDC_RENDER_DESCRIPTION, state->noTemplates ? RenderWiz_String(kStringNoTemplateFits) : L"");
    Enable(page, IDC_RENDER_DESCRIPTION, state->noTemplates != 0);
    SetDlgItemTextW(page, IDC_RENDER_SIZE, L"");
    Enable(page, IDC_RENDER_SIZE, false);
    renderClass->Release();
    return;
  }
  Enable(page, IDC_RENDER_DESCRIPTION, true);
  const HRESULT accessible = renderClass->CheckAccessible();
  if (FAILED(accessible)) {
    // No plug-in writes this format here: say so in place of an estimate.
    std::wstring why = RenderWiz_String(kStringCannotRender);
    const size_t at = why.find(L"%s");
    if (at != std::wstring::npos) why.replace(at, 2, format->name);
    SetDlgItemTextW(page, IDC_RENDER_DESCRIPTION, why.c_str());
    for (int id : {IDC_RENDER_SIZE_LABEL, IDC_RENDER_SIZE, IDC_RENDER_FREE_LABEL, IDC_RENDER_FREE}) Show(page, id, false);
    // Clears the estimate of the previously shown template, as the download time below is worked
    // out from it.
    state->size = 0;
  } else {
    SetDlgItemTextW(page, IDC_RENDER_DESCRIPTION, format->description);
    state->templateWidth = format->width;
    state->templateHeight = format->height;
    const int64_t bits = Bitrate(format, target->contentFlags);
    state->size = RenderWiz_EstimateSize(RenderWiz_RenderLength(*state, *target), bits);
    wchar_t sizeText[64] = L"";
    RenderWiz_SizeText(state->size, sizeText, 64);
    // An unknown rate or length gives no size, and the labels are hidden along with the values.
    if (!sizeText[0] || !state->size) {
      SetDlgItemTextW(page, IDC_RENDER_SIZE, L"");
      for (int id : {IDC_RENDER_SIZE_LABEL, IDC_RENDER_SIZE, IDC_RENDER_FREE_LABEL, IDC_RENDER_FREE})
        Show(page, id, false);
      if (!handheld)
        for (int id : {IDC_RENDER_DOWNLOAD_LABEL, IDC_RENDER_DOWNLOAD, IDC_RENDER_SPEED}) Show(page, id, false);
    } else {
      SetDlgItemTextW(page, IDC_RENDER_SIZE, sizeText);
      Enable(page, IDC_RENDER_SIZE, true);
      for (int id : {IDC_RENDER_SIZE_LABEL, IDC_RENDER_SIZE, IDC_RENDER_FREE_LABEL, IDC_RENDER_FREE})
        Show(page, id, true);
    }
  }
  // Points into the target, so both branches below change the path the render will use.
  wchar_t* path = target->render.path;
  if (handheld) {
    lstrcpynW(path, Text(page, IDC_KINTO_PATH).c_str(), MAX_PATH);
  } else {
    const LRESULT speed = SendDlgItemMessageW(page, IDC_RENDER_SPEED, CB_GETCURSEL, 0, 0);
    const uint32_t bytesPerSecond =
        speed == CB_ERR ? 0 : static_cast<uint32_t>(ItemData(page, IDC_RENDER_SPEED, speed));
    wchar_t download[64] = L"";
    if (bytesPerSecond) TimeText(RenderWiz_DownloadTime(state->size, bytesPerSecond), download, 64);
    SetDlgItemTextW(page, IDC_RENDER_DOWNLOAD, download);
    RenderWiz_BuildOutputPath(project, path, MAX_PATH, state->kind, renderClass, format, state->pathEdited);
    // The box is rewritten only if the path really differs, ignoring case, because setting the
    // text would reset the caret and selection of someone typing in it.
    if (_wcsicmp(path, Text(page, IDC_RENDER_PATH).c_str()) != 0) {
      SetDlgItemTextW(page, IDC_RENDER_PATH, path);
      SendDlgItemMessageW(page, IDC_RENDER_PATH, EM_SETSEL, 0, -1);
      SendDlgItemMessageW(page, IDC_RENDER_PATH, EM_SCROLLCARET, 0, 0);
    }
  }
  wchar_t freeText[64] = L"";
  wchar_t root[MAX_PATH] = L"";
  // Stripping to the root changes the buffer in place, so it works on a copy and the target's path
  // stays whole.
  lstrcpynW(root, path, MAX_PATH);
  if (PathStripToRootW(root) && lstrlenW(root) >= 2) {
    ULARGE_INTEGER available{};
    // The amount is what the current user may still use, which a quota can make smaller than the
    // free space of the disk. It is rounded down to whole kilobytes: 1000000 bytes become 999424.
    if (GetDiskFreeSpaceExW(root, &available, nullptr, nullptr))
      RenderWiz_SizeText(available.QuadPart / 1024 * 1024, freeText, 64);
  }
  SetDlgItemTextW(page, IDC_RENDER_FREE, freeText);
  renderClass->Release();
}

// Stores one checkbox in the target's render options. False means the control is not one of these
// options, so the caller can handle it elsewhere.
bool RenderWiz_ApplyRenderOption(HWND page, int id, RenderWizState* state, QZPROJECT* project,
                                 RenderWizTarget* target) {
  switch (id) {
    case IDC_RENDER_LOOP_ONLY:
      // The flag must be stored before the update, since the length behind the size estimate
      // depends on it. The other options do not enter the estimate and need no refresh.
      target->render.loopRegionOnly = Checked(page, id);
      RenderWiz_UpdateTemplateInfo(page, state, project, target);
      return true;
    case IDC_RENDER_STRETCH:
      target->render.stretchToFrame = Checked(page, id);
      return true;
    case IDC_RENDER_PATH_REFERENCE:
      target->render.linkMode = Checked(page, id) ? RENDER_LINK_EMBED : RENDER_LINK_NONE;
      return true;
    case IDC_RENDER_MARKERS:
      target->render.saveMarkers = Checked(page, id);
      return true;
    default:
      return false;
  }
}
