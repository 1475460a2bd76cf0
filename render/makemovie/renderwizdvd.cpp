/*
 * Renders a project as the separate video and audio streams of a DVD or Blu-ray disc, and runs the
 * wizard page that offers this. For each stream the page puts a file class and a template into the
 * shared target, then RenderWiz_RenderDiscStream checks it, asks the user, starts the job through
 * the host and waits. DVD streams get class and template from the installed disc formats; Blu-ray
 * streams find theirs by class id and template name. Video goes first, and audio follows only if
 * the video did not fail. The page's paths and choices live in the wizard's state and target, not
 * in the page object.
 */
#include "render/makemovie/renderwizdvd.h"

#include <cmath>
#include <cwchar>
#include <new>
#include <string>

#include "framework/appprefs.h"
#include "kernel/fileio/qzdirectory.h"
#include "kernel/fileio/qzfileiomgr.h"
#include "kernel/fileio/writers/renderformat.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/vocabulary/results.h"
#include "model/mixer/audioproperties.h"
#include "model/video/videocontext.h"
#include "render/makemovie/discstreamformats.h"
#include "render/makemovie/makemoviehost.h"
#include "render/makemovie/renderwizcontrols.h"
#include "render/makemovie/renderwizformats.h"
#include "render/makemovie/renderwizpaths.h"
#include "render/makemovie/renderwizrender.h"
#include "render/makemovie/renderwizitems.h"

namespace {

using namespace renderwiz;

constexpr UINT kRenderWizDvdStringFileExists = 17579;
constexpr UINT kRenderWizDvdStringNoSpace = 47403;
constexpr UINT kRenderWizDvdStringCannotRender = 47401;
constexpr UINT kRenderWizDvdAskOverwrite = MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2;
constexpr UINT kRenderWizDvdAskNoSpace = MB_OKCANCEL | MB_ICONWARNING;
constexpr int kHelpDvd = 90014;
constexpr int kHelpBluRay = 90075;
// Lies between 4:3 (1.333) and 16:9 (1.778), a little below the latter so that rounded pixel
// aspects still count as wide.
constexpr double kWidescreenRatio = 1.75;
// Narrower than the gap between 24 and 23.976, so a family must list both the whole rate and its
// 1000/1001 neighbour.
constexpr double kRateTolerance = 0.005;
constexpr int32_t kSurroundMasterBus = 2;
constexpr int kWidthAnamorphicHd = 1440;
constexpr DWORD kRenderWizDvdSaveDialogFlags = 0x808804;
constexpr uint32_t kDvdStereoRate = 192000, kDvdSurroundRate = 256000;  // AC-3 bits a second

// The ids of the kernel's disc templates.
const GUID kDvdWide25 = {0x460b63b6, 0xd93a, 0x4e9d, {0xa2, 0xa4, 0x7b, 0x88, 0x05, 0x11, 0x4f, 0xec}};
const GUID kDvdWideOther = {0xe88e7825, 0xdc80, 0x4262, {0x8c, 0xdc, 0xcb, 0x5c, 0x3a, 0x5e, 0x08, 0x00}};
const GUID kDvd43At25 = {0xd490314f, 0x8efe, 0x4127, {0x9d, 0xf5, 0x49, 0xc6, 0x8e, 0x05, 0x42, 0xc1}};
const GUID kDvd43Other = {0xac0b8ea3, 0x7802, 0x4de3, {0x8e, 0x8b, 0x55, 0x40, 0xa6, 0xd5, 0x79, 0xfa}};
const GUID kDvdAudioSurround = {0x151b943f, 0x8dac, 0x4b01, {0xbf, 0xd8, 0x3b, 0x45, 0x5c, 0xdf, 0x92, 0x00}};
const GUID kDvdAudioStereo = {0x151b943f, 0x8dac, 0x4b02, {0xbf, 0xd8, 0x3b, 0x45, 0x5c, 0xdf, 0x92, 0x00}};
const GUID kBluRayAudio = {0xdf36241f, 0xe8ea, 0x4b03, {0x9f, 0x3b, 0x57, 0x00, 0x8f, 0x18, 0xa9, 0x44}};
const GUID kBluRay1440Film = {0xf79d9f18, 0x4e7f, 0x48bc, {0x8f, 0xb2, 0x1b, 0x30, 0x24, 0xaa, 0xf3, 0x61}};
const GUID kBluRayFullFilm = {0xe0b26260, 0x5421, 0x49f2, {0xb6, 0x70, 0x96, 0xc8, 0xb4, 0xe5, 0xed, 0x15}};
const GUID kBluRay1440Pal = {0x2b765cc7, 0x6053, 0x4ed4, {0x9d, 0x55, 0xe5, 0x7b, 0xfa, 0x31, 0x05, 0xd7}};
const GUID kBluRayFullPal = {0x6cbd51f1, 0x4128, 0x422b, {0x9a, 0x21, 0x76, 0x05, 0x83, 0x52, 0x50, 0xcc}};
const GUID kBluRay1440Other = {0x32fe2b7d, 0xc255, 0x48e3, {0xa5, 0xff, 0x54, 0x67, 0x8c, 0x43, 0x85, 0x66}};
const GUID kBluRayFullOther = {0xf286c6f9, 0x5697, 0x4eec, {0x88, 0x5e, 0xe4, 0x8d, 0x0c, 0xdf, 0x3d, 0x89}};

// The kernel keeps its templates by name: the name of each template id.
struct TemplateName {
  const GUID* id;
  const wchar_t* name;
};
// The ids mean something only through this table: RenderWiz_FindTemplateById passes the name on to
// the file class. A name must therefore stay exactly as the class knows it, and an id without a
// row finds no template.
const TemplateName kTemplateNames[] = {
    {&kDvdWide25, L"DVD PAL Widescreen"},
    {&kDvdWideOther, L"DVD NTSC Widescreen"},
    {&kDvd43At25, L"DVD PAL"},
    {&kDvd43Other, L"DVD NTSC"},
    {&kDvdAudioSurround, L"AC-3 5.1 DVD"},
    {&kDvdAudioStereo, L"AC-3 Stereo DVD"},
    {&kBluRayAudio, L"48,000 Hz, 16 Bit, Stereo, PCM"},
    {&kBluRay1440Film, L"Blu-ray 1440 x 1080-24p"},
    {&kBluRayFullFilm, L"Blu-ray 1920 x 1080-24p"},
    {&kBluRay1440Pal, L"Blu-ray 1440 x 1080-50i"},
    {&kBluRayFullPal, L"Blu-ray 1920 x 1080-50i"},
    {&kBluRay1440Other, L"Blu-ray 1440 x 1080-60i"},
    {&kBluRayFullOther, L"Blu-ray 1920 x 1080-60i"},
};

const double kFilmFamily[] = {24000.0 / 1001.0, 24.0, 12.0, 12000.0 / 1001.0, 48.0, 48000.0 / 1001.0};
const double kPalFamily[] = {50.0, 25.0, 12.5};

template <size_t N>
bool InFamily(double rate, const double (&family)[N]) {
  for (double r : family)
    if (std::fabs(rate - r) < kRateTolerance) return true;
  return false;
}

// Returns the frame rate and fills two sizes and the pixel aspect. `size` must have room for width
// and height; both start at zero, which RenderWiz_IsWidescreen relies on to avoid a division by
// zero. An aspect that is not positive counts as square pixels.
double ProjectFormat(QZPROJECT* project, int32_t* size, double* aspect) {
  tQZVIDEOEXTENSION ext{};
  size[0] = size[1] = 0;
  const double rate = Project_GetVideoFormat(project, Project_GetActiveVideoContext(project, FALSE), nullptr, &ext,
                                             size, nullptr, nullptr, nullptr);
  *aspect = ext.pixelAspect > 0 ? ext.pixelAspect : 1.0;
  return rate;
}

// The manager looks classes up by the text form of their id, in braces, which with its terminator
// takes 39 of the 64 characters. The manager's reference is given back here; the class's reference
// belongs to the caller.
HRESULT CreateClass(const GUID& id, IQzRenderFileClass** renderClass) {
  *renderClass = nullptr;
  IQzFileIOMgrForApp* manager = nullptr;
  HRESULT hr = QzFileIOMgr_GetInstance(&manager);
  if (FAILED(hr)) return hr;
  wchar_t text[64] = L"";
  StringFromGUID2(id, text, 64);
  hr = manager->FindRenderFileClass(text, renderClass);
  manager->Release();
  return hr;
}

HRESULT SetStreamTemplate(RenderWizTarget* target, const GUID& classId, const GUID& templateId) {
  if (!target) return E_POINTER;
  IQzRenderFileClass* renderClass = nullptr;
  HRESULT hr = CreateClass(classId, &renderClass);
  if (FAILED(hr)) return hr;
  // The old class is released only once the new one is in hand, so a failed lookup leaves the
  // target as it was. From here on the class is replaced even if no template is found; the result
  // is then S_FALSE and the earlier template stays.
  if (target->render.fileClass) target->render.fileClass->Release();
  target->render.fileClass = renderClass;
  QZTEMPLATE* format = nullptr;
  hr = RenderWiz_FindTemplateById(renderClass, templateId, &format);
  if (FAILED(hr) || !format) return hr;
  QzFio_SetTemplate(&target->render.format, format);
  return hr;
}

// The target takes a disc stream's class and template (discstreamformats.h):
// a failure leaves the target as it was; a class without a template leaves
// the target's previous template (S_FALSE).
HRESULT TakeStream(RenderWizTarget* target, HRESULT made, IQzRenderFileClass* renderClass, QZTEMPLATE* format) {
  // A success code without a class is turned into QZ_E_NOCODEC, so callers need to test the result
  // alone.
  if (FAILED(made) || !renderClass) return FAILED(made) ? made : QZ_E_NOCODEC;
  if (target->render.fileClass) target->render.fileClass->Release();
  target->render.fileClass = renderClass;
  if (!format) return S_FALSE;
  QzFio_SetTemplate(&target->render.format, format);
  return S_OK;
}

// A null format asks for the class's default extension instead of a template's.
std::wstring Extension(IQzRenderFileClass* renderClass, const QZTEMPLATE* format) {
  wchar_t text[32] = L"";
  QzFio_GetDefaultRendererExtension(renderClass, format, text, 32);
  return text;
}

bool RenderWizDvdExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
bool RenderWizDvdIsFolder(const std::wstring& path) {
  const DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

const GUID& RenderWiz_DiscVideoClassId() { return CLSID_QzMpeg2RenderClass; }

const GUID& RenderWiz_DiscAudioClassId(int kind) {
  return kind == kRenderWizBluRay ? CLSID_QzWaveFileClass : CLSID_QzAc3RenderClass;
}

// A Blu-ray disc has one audio template whatever the project. For a DVD the master bus decides,
// and a missing project counts as stereo.
const GUID& RenderWiz_DiscAudioTemplateId(int kind, QZPROJECT* project) {
  if (kind == kRenderWizBluRay) return kBluRayAudio;
  return project && Project_GetMasterBusMode(project) == kSurroundMasterBus ? kDvdAudioSurround : kDvdAudioStereo;
}

bool RenderWiz_IsWidescreen(QZPROJECT* project) {
  int32_t size[2];
  double aspect = 1.0;
  ProjectFormat(project, size, &aspect);
  // Compares the displayed shape, not the stored one: 720 x 480 with pixels of 1.2121 shows as 873
  // wide, a ratio of 1.82, and is wide; with pixels of 0.9091 it is 1.36 and is not. A height of
  // zero gives false.
  return size[1] > 0 && size[0] * aspect / size[1] >= kWidescreenRatio;
}

const GUID& RenderWiz_DvdVideoTemplateId(QZPROJECT* project, bool widescreen) {
  int32_t size[2];
  double aspect = 1.0;
  // An exact comparison, unlike the Blu-ray choice: 25.0 takes the PAL templates and each other
  // rate the NTSC ones.
  const bool pal = ProjectFormat(project, size, &aspect) == 25.0;
  if (widescreen) return pal ? kDvdWide25 : kDvdWideOther;
  return pal ? kDvd43At25 : kDvd43Other;
}

// Picks by rate family first and stored width second. 23.976 at 1440 wide gives the 1440 24p
// template, 25 at 1920 the full 50i one, and 29.97, which is in neither family, the 60i one. A
// width other than 1440 takes the 1920 template.
const GUID& RenderWiz_PickBluRayVideoTemplate(QZPROJECT* project) {
  int32_t size[2];
  double aspect = 1.0;
  const double rate = ProjectFormat(project, size, &aspect);
  const bool anamorphic = size[0] == kWidthAnamorphicHd;
  if (InFamily(rate, kFilmFamily)) return anamorphic ? kBluRay1440Film : kBluRayFullFilm;
  if (InFamily(rate, kPalFamily)) return anamorphic ? kBluRay1440Pal : kBluRayFullPal;
  return anamorphic ? kBluRay1440Other : kBluRayFullOther;
}

HRESULT RenderWiz_FindTemplateById(IQzRenderFileClass* renderClass, const GUID& templateId, QZTEMPLATE** format) {
  if (!renderClass || !format) return E_POINTER;
  *format = nullptr;
  for (const TemplateName& t : kTemplateNames) {
    if (!IsEqualGUID(*t.id, templateId)) continue;
    *format = QzFio_GetTemplateByName(renderClass, t.name);
    break;
  }
  // S_FALSE covers two cases, an id missing from the table and a class that has no template of
  // that name. As it passes SUCCEEDED, callers must test the pointer too.
  return *format ? S_OK : S_FALSE;
}

int RenderWiz_DvdVideoRow(QZPROJECT* project, bool widescreen) {
  int32_t size[2];
  double aspect = 1.0;
  // ProjectFormat is called for its rate; the shape comes from the caller, because the user can
  // change it with the page's widescreen box.
  return MakeMovie_DiscFormats().VideoRow(ProjectFormat(project, size, &aspect), widescreen);
}

HRESULT RenderWiz_SetDiscVideoTemplate(RenderWizTarget* target, QZPROJECT* project, int kind) {
  if (kind == kRenderWizBluRay)
    return SetStreamTemplate(target, RenderWiz_DiscVideoClassId(), RenderWiz_PickBluRayVideoTemplate(project));
  // The Blu-ray branch leaves this test to SetStreamTemplate; here the target is read just below.
  if (!target) return E_POINTER;
  // A DVD's video: the disc format row of the project's rate and shape.
  IQzRenderFileClass* renderClass = nullptr;
  QZTEMPLATE* format = nullptr;
  // The target's widescreen flag chooses the row, so the page must set it before this call.
  const HRESULT hr = MakeMovie_DiscFormats().MakeVideoStream(RenderWiz_DvdVideoRow(project, target->widescreen != 0),
                                                             &renderClass, &format);
  return TakeStream(target, hr, renderClass, format);
}

HRESULT RenderWiz_SetDiscAudioTemplate(RenderWizTarget* target, QZPROJECT* project, int kind) {
  if (kind == kRenderWizBluRay)
    return SetStreamTemplate(target, RenderWiz_DiscAudioClassId(kind), RenderWiz_DiscAudioTemplateId(kind, project));
  if (!target) return E_POINTER;
  // A DVD's sound: AC-3, 5.1 for a 5.1 project.
  const bool surround = IsEqualGUID(RenderWiz_DiscAudioTemplateId(kind, project), kDvdAudioSurround);
  IQzRenderFileClass* renderClass = nullptr;
  QZTEMPLATE* format = nullptr;
  const HRESULT hr = MakeMovie_DiscFormats().MakeAudioStream(surround, surround ? kDvdSurroundRate : kDvdStereoRate,
                                                             &renderClass, &format);
  return TakeStream(target, hr, renderClass, format);
}

HRESULT RenderWiz_GetDiscVideoExtension(wchar_t* text, int size, int kind) {
  if (!text || size <= 0) return E_INVALIDARG;
  // Emptied first, so a caller that ignores the result sees no extension after a failure.
  text[0] = 0;
  IQzRenderFileClass* renderClass = nullptr;
  HRESULT hr = CreateClass(RenderWiz_DiscVideoClassId(), &renderClass);
  if (FAILED(hr)) return hr;
  std::wstring extension;
  if (kind == kRenderWizBluRay) {
    QZTEMPLATE* format = nullptr;
    // Every Blu-ray project asks the 1920 x 1080-60i template, whatever its own rate. If that
    // template is missing or names no extension, the class's default is used.
    RenderWiz_FindTemplateById(renderClass, kBluRayFullOther, &format);
    extension = format && format->extension[0] ? Extension(renderClass, format) : Extension(renderClass, nullptr);
    QzFio_FreeTemplate(format);
  } else {
    extension = Extension(renderClass, nullptr);
  }
  renderClass->Release();
  // An extension in filter form loses its star: "*.m2v" becomes ".m2v", which can be appended to a
  // path.
  if (!extension.empty() && extension[0] == L'*') extension.erase(0, 1);
  lstrcpynW(text, extension.c_str(), size);
  return S_OK;
}

HRESULT RenderWiz_GetDiscAudioExtension(wchar_t* text, int size, int kind) {
  if (!text || size <= 0) return E_INVALIDARG;
  text[0] = 0;
  IQzRenderFileClass* renderClass = nullptr;
  HRESULT hr = CreateClass(RenderWiz_DiscAudioClassId(kind), &renderClass);
  if (FAILED(hr)) return hr;
  lstrcpynW(text, Extension(renderClass, nullptr).c_str(), size);
  renderClass->Release();
  return S_OK;
}

// Renders one stream from a target whose path, class and template are already set. The steps share
// `hr`: once one fails, the later ones are skipped, but the clean-up at the end still runs.
// Success means that the host accepted the job; how the job ended must be read from the host's
// ExitCode afterwards.
HRESULT RenderWiz_RenderDiscStream(RenderWizState* state, QZPROJECT* project, RenderWizTarget* target, HWND page) {
  if (!state || !project || !target) return E_POINTER;
  IMakeMovieHost* host = MakeMovie_Host();
  HWND sheet = page ? GetParent(page) : nullptr;
  // Paired with the -1 at the end. There must be no return in between, or the count would stay
  // raised and the sheet hidden.
  host->AddModalBusy(1);
  if (sheet) ShowWindow(sheet, SW_HIDE);
  RenderTarget& render = target->render;
  HRESULT hr = S_OK;
  // Tested first because the message below reads the template's name. A class or template that
  // could not be set earlier ends here as E_ABORT.
  if (!render.fileClass || !render.format) {
    hr = E_ABORT;
  } else if (const HRESULT accessible = render.fileClass->CheckAccessible(); FAILED(accessible)) {
    RenderWiz_AskAbout(page, kRenderWizDvdStringCannotRender, render.format->name, MB_OK | MB_ICONWARNING);
    hr = E_ABORT;
  }
  if (SUCCEEDED(hr)) {
    DWORD kinds = 0;
    render.fileClass->GetOutputKinds(&kinds);
    render.kinds = kinds;
    if (RenderWizDvdExists(render.path) && RenderWiz_AskAbout(page, kRenderWizDvdStringFileExists, render.path, kRenderWizDvdAskOverwrite) != IDYES)
      hr = E_ABORT;
  }
  if (SUCCEEDED(hr)) {
    // The stream's own estimate (the disc formats' rule) decides whether it may not fit.
    const uint64_t size = MakeMovie_DiscFormats().EstimateStreamBytes(RenderWiz_RenderLength(*state, *target),
                                                                      QzFio_GetTemplateBitrate(render.format, 0));
    wchar_t root[MAX_PATH] = L"";
    lstrcpynW(root, render.path, MAX_PATH);
    ULARGE_INTEGER available{};
    // An estimate of 0 means unknown and skips the check, as does a path without a drive letter,
    // such as a network share. Otherwise the path is cut to its root: "D:\films\a.mpg" becomes
    // "D:\".
    if (size && root[0] && root[1] == L':') {
      root[2] = L'\\';
      root[3] = 0;
      // Compared in whole kilobytes, the need rounded up and the free space rounded down. A stream
      // of 1025 bytes needs 2 and 2047 free bytes count as 1, so the user is asked; OK goes on all
      // the same.
      if (GetDiskFreeSpaceExW(root, &available, nullptr, nullptr) && (size + 1023) / 1024 > available.QuadPart / 1024) {
        wchar_t text[64] = L"";
        RenderWiz_SizeText(size, text, 64);
        if (RenderWiz_AskAbout(page, kRenderWizDvdStringNoSpace, text, kRenderWizDvdAskNoSpace) != IDOK) hr = E_ABORT;
      }
    }
  }
  if (SUCCEEDED(hr)) {
    Project_SetPreviewQuality(project, Project_GetActiveVideoContext(project, FALSE), state->previewQuality, TRUE);
    host->EnableFrameWindows(TRUE);
    // Copied before the job gets the target, and remembered as a preference only once the job has
    // been accepted.
    const std::wstring folder = RenderWiz_FolderOf(render.path);
    hr = host->StartRender(project, &render);
    if (SUCCEEDED(hr)) lstrcpynW(g_appPrefs.makeMovie.discStreamFolder, folder.c_str(), MAX_PATH);
  }
  // Runs after refusals and failures too, so a target serves for one call. Next therefore sets
  // class and template again before each stream.
  RenderWizTarget_Release(target);
  host->WaitIdle();
  if (sheet) ShowWindow(sheet, SW_SHOW);
  host->AddModalBusy(-1);
  return hr;
}

namespace {


// Has no fields of its own: everything that must outlast a page change is kept in State() and
// Target().
class CRenderWizRenderDVD final : public CRenderWizPage {
 protected:
  int HelpTopic() const override { return State().kind == kRenderWizBluRay ? kHelpBluRay : kHelpDvd; }
  INT_PTR OnMessage(HWND page, UINT message, WPARAM wParam, LPARAM lParam) override {
    switch (message) {
      case WM_COMMAND:
        return OnCommand(page, LOWORD(wParam), HIWORD(wParam));
      case WM_NOTIFY:
        // The shared handler picks out the sheet's notifications and calls back for the page's
        // activation and its Next button.
        return OnRenderingPageNotify(
            page, lParam, IDD_RENDERWIZ_BURNDISC, [this](HWND p) { return SetActive(p); }, [this](HWND p) { return Next(p); });
    }
    return FALSE;
  }

 private:
  INT_PTR SetActive(HWND page) {
    RenderWizState& state = State();
    RenderWizTarget& target = Target();
    target.render.loopRegionOnly = g_appPrefs.makeMovie.loopRegionOnly;
    target.render.stretchToFrame = g_appPrefs.makeMovie.stretchToFrame;
    // Worked out afresh on each activation, so a choice made in the widescreen box lasts until the
    // page is entered again.
    target.widescreen = RenderWiz_IsWidescreen(Project()) ? 1 : 0;
    HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    // Entering the page again allows another render; while this is set, Next goes straight to the
    // last page.
    state.rendered = 0;
    wchar_t video[32] = L"", audio[32] = L"";
    RenderWiz_GetDiscVideoExtension(video, 32, state.kind);
    RenderWiz_GetDiscAudioExtension(audio, 32, state.kind);
    RenderWiz_BuildDefaultPath(Project(), state.moviePath, state.kind, MAX_PATH, FALSE, FALSE);
    // The count leaves room for the terminator: after a base path of 250 characters, at most 260 -
    // 250 - 1 = 9 more are added.
    if (state.moviePath[0]) wcsncat(state.moviePath, video, MAX_PATH - wcslen(state.moviePath) - 1);
    RenderWiz_BuildDefaultPath(Project(), state.audioPath, state.kind, MAX_PATH, FALSE, FALSE);
    if (state.audioPath[0]) wcsncat(state.audioPath, audio, MAX_PATH - wcslen(state.audioPath) - 1);
    // If the path was too long for its whole extension, the two differ here and the box is left
    // empty instead of showing a cut-off name.
    if (_wcsicmp(RenderWiz_ExtensionOf(state.moviePath).c_str(), video) != 0) state.moviePath[0] = 0;
    SetDlgItemTextW(page, IDC_DVD_VIDEO, state.moviePath);
    if (_wcsicmp(RenderWiz_ExtensionOf(state.audioPath).c_str(), audio) != 0) state.audioPath[0] = 0;
    SetDlgItemTextW(page, IDC_DVD_AUDIO, state.audioPath);
    SetCursor(previous);
    if (state.singleTarget) {
      CentreSheet();
      SetButtons(kWizNext);
    } else {
      SetButtons(kWizBack | kWizNext);
    }
    UpdateControls(page);
    return Answer(0);
  }

  // The stream path of an edit box: false when the user refused its folder or an overwrite.
  bool Wanted(HWND page, int edit, std::wstring* folder, std::wstring* path, bool* wanted) const {
    const std::wstring typed = DialogText(page, edit);
    *wanted = false;
    std::wstring f = RenderWiz_FolderOf(typed);
    // A box without a folder is not an error: `wanted` stays false and the stream is left out.
    if (f.empty()) return true;
    wchar_t checked[MAX_PATH] = L"";
    lstrcpynW(checked, f.c_str(), MAX_PATH);
    // The host may rewrite the folder after asking the user, so the path is put together again
    // from the checked folder and the typed file name.
    if (!MakeMovie_Host()->ValidateFolder(page, checked, MAX_PATH)) return false;
    *folder = checked;
    *path = *folder + L"\\" + RenderWiz_FileNameOf(typed);
    if (RenderWizDvdExists(*path)) {
      if (RenderWiz_AskAbout(page, kRenderWizDvdStringFileExists, path->c_str(), kRenderWizDvdAskOverwrite) != IDYES) return false;
      // With the file gone, the existence test in RenderWiz_RenderDiscStream does not put the same
      // question a second time.
      DeleteFileW(path->c_str());
    }
    *wanted = true;
    return true;
  }

  // Reads both boxes before rendering anything, so a refused folder or overwrite keeps the user on
  // the page with no job started. Answer(-1) stays on the page; GoTo moves on to the last one.
  INT_PTR Next(HWND page) {
    RenderWizState& state = State();
    RenderWizTarget& target = Target();
    IMakeMovieHost* host = MakeMovie_Host();
    if (state.rendered) return GoTo(IDD_RENDERWIZ_FINISH);
    std::wstring videoFolder, videoPath, audioFolder, audioPath;
    bool videoWanted = false, audioWanted = false;
    if (!Wanted(page, IDC_DVD_VIDEO, &videoFolder, &videoPath, &videoWanted)) return Answer(-1);
    if (!Wanted(page, IDC_DVD_AUDIO, &audioFolder, &audioPath, &audioWanted)) return Answer(-1);
    // With both boxes empty there is nothing to render.
    if (!audioWanted && !videoWanted) return Answer(-1);
    HWND sheet = SheetWindow();
    EnableWindow(sheet, FALSE);
    // The count nests: RenderWiz_RenderDiscStream adds its own, and this outer one keeps the
    // program busy between the two streams.
    host->AddModalBusy(1);
    HRESULT hr = S_OK;
    int exitCode = 0;
    if (videoWanted) {
      QzCreateDirectory(videoFolder.c_str());
      if (_wcsicmp(videoPath.c_str(), target.render.path) != 0 && RenderWizDvdIsFolder(videoFolder)) {
        lstrcpynW(target.render.path, videoPath.c_str(), MAX_PATH);
        state.pathEdited = 1;
      }
      RenderWiz_SetDiscVideoTemplate(&target, Project(), state.kind);
      hr = RenderWiz_RenderDiscStream(&state, Project(), &target, page);
      // `hr` tells whether the job could start and the exit code how it ended: 0 for success, 1
      // for cancelled, 2 for failed. Both must be good before the path is kept as the movie's.
      exitCode = host->ExitCode();
      if (SUCCEEDED(hr) && exitCode == 0) lstrcpynW(state.moviePath, videoPath.c_str(), MAX_PATH);
    } else {
      state.moviePath[0] = 0;  // no video stream was rendered
    }
    // With no video wanted, `hr` and `exitCode` still hold their starting values, so the audio is
    // rendered alone.
    if (SUCCEEDED(hr) && audioWanted && exitCode == 0) {
      // Both streams share one target, so the path is saved here and put back after the audio
      // render; otherwise the target would go on naming the audio file.
      const std::wstring remembered = target.render.path;
      QzCreateDirectory(audioFolder.c_str());
      lstrcpynW(target.render.path, audioPath.c_str(), MAX_PATH);
      RenderWiz_SetDiscAudioTemplate(&target, Project(), state.kind);
      hr = RenderWiz_RenderDiscStream(&state, Project(), &target, page);
      exitCode = host->ExitCode();
      state.pathEdited = 1;
      lstrcpynW(target.render.path, remembered.c_str(), MAX_PATH);
      lstrcpynW(state.audioPath, audioPath.c_str(), MAX_PATH);
    } else if (!audioWanted) {
      state.audioPath[0] = 0;
    }
    host->AddModalBusy(-1);
    EnableWindow(sheet, TRUE);
    // `rendered` is still 0 at this point, so Next can be tried again. The preferences below are
    // stored only after every wanted stream succeeded.
    if (FAILED(hr) || exitCode != 0) return Answer(-1);
    state.rendered = 1;
    g_appPrefs.makeMovie.loopRegionOnly = target.render.loopRegionOnly;
    g_appPrefs.makeMovie.stretchToFrame = target.render.stretchToFrame;
    return GoTo(IDD_RENDERWIZ_FINISH);
  }

  INT_PTR OnCommand(HWND page, int id, int code) {
    RenderWizState& state = State();
    RenderWizTarget& target = Target();
    // Other notifications, such as typing in an edit box, are left alone; Next reads the boxes'
    // text itself.
    if (code != BN_CLICKED) return FALSE;
    switch (id) {
      case IDC_DVD_VIDEO_BROWSE:
      case IDC_DVD_AUDIO_BROWSE: {
        const bool video = id == IDC_DVD_VIDEO_BROWSE;
        wchar_t extension[32] = L"";
        if (video) RenderWiz_GetDiscVideoExtension(extension, 32, state.kind);
        else RenderWiz_GetDiscAudioExtension(extension, 32, state.kind);
        // Browsing works directly on the state's path, which is both the name first offered and
        // the result, and the box is then refreshed from it.
        wchar_t* path = video ? state.moviePath : state.audioPath;
        if (RenderWiz_BrowseSaveFile(page, path, MAX_PATH, extension, kRenderWizDvdSaveDialogFlags)) {
          SetDlgItemTextW(page, video ? IDC_DVD_VIDEO : IDC_DVD_AUDIO, path);
          state.pathEdited = 1;
        }
        break;
      }
      case IDC_RENDER_LOOP_ONLY: target.render.loopRegionOnly = Checked(page, id); break;
      case IDC_RENDER_STRETCH: target.render.stretchToFrame = Checked(page, id); break;
      case IDC_RENDER_PATH_REFERENCE:
        target.render.linkMode = Checked(page, id) ? RENDER_LINK_EMBED : RENDER_LINK_NONE;
        break;
      case IDC_RENDER_MARKERS: target.render.saveMarkers = Checked(page, id); break;
      case IDC_DVD_WIDESCREEN: target.widescreen = Checked(page, id); break;
      default: return FALSE;
    }
    UpdateControls(page);
    return TRUE;
  }

  // Brings the controls in line with the target, on activation and after each handled click. It
  // changes nothing in the target, so it can be called at any time.
  void UpdateControls(HWND page) const {
    const RenderWizTarget& target = Target();
    DWORD capabilities = 0;
    IQzRenderFileClass* videoClass = nullptr;
    // The class is created just to ask for its capabilities and released at once. Without it they
    // stay 0 and the markers box is disabled.
    if (SUCCEEDED(CreateClass(RenderWiz_DiscVideoClassId(), &videoClass)) && videoClass) {
      videoClass->GetCapabilities(&capabilities);
      videoClass->Release();
    }
    for (int id : {IDC_DVD_VIDEO_LABEL, IDC_DVD_AUDIO_LABEL, IDC_DVD_VIDEO, IDC_DVD_AUDIO, IDC_DVD_VIDEO_BROWSE,
                   IDC_DVD_AUDIO_BROWSE})
      Enable(page, id, true);
    const bool loopRegion = target.render.length > 0;
    Enable(page, IDC_RENDER_LOOP_ONLY, loopRegion);
    // Without a loop region the box is shown clear and disabled, but the target keeps its flag, so
    // the preference is not lost.
    Check(page, IDC_RENDER_LOOP_ONLY, loopRegion && target.render.loopRegionOnly);
    Check(page, IDC_RENDER_STRETCH, target.render.stretchToFrame != 0);
    Enable(page, IDC_RENDER_PATH_REFERENCE, target.projectSaved != 0);
    Check(page, IDC_RENDER_PATH_REFERENCE, target.render.linkMode == RENDER_LINK_EMBED);
    Check(page, IDC_RENDER_MARKERS, target.render.saveMarkers != 0);
    Enable(page, IDC_RENDER_MARKERS, (capabilities & QZRENDER_CAP_MARKERS) != 0);
    Check(page, IDC_DVD_WIDESCREEN, target.widescreen != 0);
    // The widescreen choice affects only the DVD's video row; Blu-ray templates are picked from
    // the project's format alone.
    Show(page, IDC_DVD_WIDESCREEN, State().kind != kRenderWizBluRay);
  }
};

}  // namespace

// Returns null when memory runs out, as the allocation does not throw.
CQzPropertyPage* RenderWizRenderDVD_Create(UINT) { return new (std::nothrow) CRenderWizRenderDVD(); }
