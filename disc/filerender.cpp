/*
 * Gives a disc's video and audio renders their titles, output names and render templates. The file
 * class id is the pivot: GetRenderFileClass turns it into a render class, which supplies the file
 * extension and, for sound, the stored template. Video fills a new template from MPEG parameters
 * made from its format row, while audio looks up a template by name and changes only the PCM one.
 * Templates are handed to the caller, and failures on the way come back as null.
 */
#include "disc/filerender.h"

#include <cwchar>
#include <cstring>

#include "kernel/fileio/qzfileiomgr.h"
#include "kernel/fileio/writers/renderformat.h"
#include "kernel/text/qzlang.h"

namespace {

constexpr UINT kStringRendering = 2032, kStringRenderingWhat = 16156, kStringVideo = 16613, kStringAudio = 16609;
constexpr uint32_t kDvdBitRate = 8000000;
// About half a second of frames in either system: 15 at 29.97 a second, 12 at 25.
constexpr uint32_t kNtscGroup = 15, kPalGroup = 12;
constexpr int kBitsPerByte = 8;

// The disc's sound templates.
const GUID kPcmTemplate = {0xdf36241f, 0xe8ea, 0x4b03, {0x9f, 0x3b, 0x57, 0x00, 0x8f, 0x18, 0xa9, 0x44}};
// This id and the next differ only in their third group, so compare whole GUIDs.
const GUID kAc3StereoTemplate = {0x151b943f, 0x8dac, 0x4b02, {0xbf, 0xd8, 0x3b, 0x45, 0x5c, 0xdf, 0x92, 0x00}};
const GUID kAc3SurroundTemplate = {0x151b943f, 0x8dac, 0x4b01, {0xbf, 0xd8, 0x3b, 0x45, 0x5c, 0xdf, 0x92, 0x00}};

// The classes keep their templates by name.
struct TemplateName {
  const GUID* id;
  const wchar_t* name;
};
// The lookup passes these names on as they stand, so each must match its class's own spelling to
// the character.
const TemplateName kTemplateNames[] = {
    {&kPcmTemplate, L"48,000 Hz, 16 Bit, Stereo, PCM"},
    {&kAc3StereoTemplate, L"AC-3 Stereo DVD"},
    {&kAc3SurroundTemplate, L"AC-3 5.1 DVD"},
};

// The format string must take exactly one wide string. The count of 255 leaves the array's last
// element at its initial zero, so a text cut there still ends.
std::wstring Formatted(UINT format, UINT what) {
  const wchar_t* pattern = QzGetString(nullptr, format);
  const wchar_t* word = QzGetString(nullptr, what);
  wchar_t text[256] = L"";
  _snwprintf(text, 255, pattern ? pattern : L"%s", word ? word : L"");
  return text;
}

// The last folder part and the last extension go: "C:\Work\My.Film.txt" gives "My.Film". A null
// path gives an empty stem.
std::wstring FileStem(const wchar_t* path) {
  std::wstring name = path ? path : L"";
  const size_t slash = name.find_last_of(L"\\/:");
  if (slash != std::wstring::npos) name.erase(0, slash + 1);
  const size_t dot = name.find_last_of(L'.');
  // A dot in first place is kept, since cutting there would leave no name at all.
  if (dot != std::wstring::npos && dot > 0) name.erase(dot);
  // A valid file name: the characters a file name may not hold become '_'.
  for (wchar_t& c : name)
    if (c < 32 || std::wcschr(L"<>:\"/\\|?*", c)) c = L'_';
  return name;
}

}  // namespace

// The title is kept in title_ even when a buffer is given. Without a buffer the result points into
// title_, so it holds only until the next title is made on this object.
const wchar_t* CQzFileRender::CopyTitle(const std::wstring& title, wchar_t* text, int size) {
  title_ = title;
  if (size <= 0 || !text) return title_.c_str();
  lstrcpynW(text, title_.c_str(), size);
  return text;
}

const wchar_t* CQzFileRender::GetTitle(wchar_t* text, int size) {
  const wchar_t* word = QzGetString(nullptr, kStringRendering);
  return CopyTitle(word ? word : L"", text, size);
}

// The caller owns the reference returned and must release it. The manager looks classes up by the
// GUID's text, which takes 39 characters with its terminator.
IQzRenderFileClass* CQzFileRender::GetRenderFileClass() const {
  IQzFileIOMgrForApp* manager = nullptr;
  if (FAILED(QzFileIOMgr_GetInstance(&manager)) || !manager) return nullptr;
  wchar_t text[64] = L"";
  StringFromGUID2(*GetFileClassId(), text, 64);
  IQzRenderFileClass* renderClass = nullptr;
  const HRESULT hr = manager->FindRenderFileClass(text, &renderClass);
  manager->Release();
  if (FAILED(hr)) {
    if (renderClass) renderClass->Release();
    return nullptr;
  }
  return renderClass;
}

// The buffer is emptied before the first step that can fail, so a failure past the argument check
// leaves an empty name.
HRESULT CQzFileRender::MakeOutputName(const wchar_t* projectName, wchar_t* name, int size) const {
  if (!name || size <= 0) return E_INVALIDARG;
  name[0] = 0;
  IQzRenderFileClass* renderClass = GetRenderFileClass();
  if (!renderClass) return E_FAIL;
  wchar_t extension[32] = L"";
  const HRESULT hr = QzFio_GetDefaultRendererExtension(renderClass, nullptr, extension, 32);
  renderClass->Release();
  if (FAILED(hr)) return hr;
  // A default extension in filter form loses its star: "*.ext" after the stem "Film" gives
  // "Film.ext".
  const std::wstring made = FileStem(projectName) + (extension[0] == L'*' ? extension + 1 : extension);
  lstrcpynW(name, made.c_str(), size);
  return S_OK;
}

// The initialiser zeroes every field not set below. The progressive flag is derived from the same
// fieldCode that is stored, so the two can't disagree.
_qzmpeg_generic_template_params DiscVideo_MpegParams(const DiscVideoFormat& row) {
  _qzmpeg_generic_template_params p{};
  p.size = kQzMpegParamsBytes;
  std::memcpy(p.signature, "sgmp", 4);
  p.system = kQzMpegParamsDvd;
  p.flags = kQzMpegParamsFlags | (row.widescreen ? kQzMpegParamsWidescreen : 0) |
            (row.fieldCode == kQzMpegFieldCodeProgressive ? kQzMpegParamsProgressive : 0);
  p.width = row.width;
  p.height = row.height;
  p.frameRate = row.frameRate;
  p.bitRate = kDvdBitRate;
  p.maxBitRate = kDvdBitRate;
  p.groupLength = row.ntsc ? kNtscGroup : kPalGroup;
  p.word60 = kQzMpegParamsWord60;
  p.fieldCode = row.fieldCode;
  return p;
}

const GUID* CQzVideoFileRender::GetFileClassId() const { return &CLSID_QzMpeg2RenderClass; }

const wchar_t* CQzVideoFileRender::GetTitle(wchar_t* text, int size) {
  return CopyTitle(Formatted(kStringRenderingWhat, kStringVideo), text, size);
}

// The row's width, height and frame rate reach the template through the MPEG parameters; its pixel
// aspect is passed directly. The caller frees the result with QzFio_FreeTemplate.
QZTEMPLATE* CQzVideoFileRender::MakeTemplate() {
  QZTEMPLATE* made = QzFio_AllocTemplate();
  if (!made) return nullptr;
  *made = QzTemplate_Video(CLSID_QzMpeg2RenderClass, L"DVD", L"", 0, 0, QzRenderFourCC('M', 'P', 'G', '2'), 24,
                           0.0, row_.pixelAspect, QZFIELDWORD_PROGRESSIVE, 48000, QZCONTAINER_DEFAULT);
  const _qzmpeg_generic_template_params params = DiscVideo_MpegParams(row_);
  if (FAILED(QzFio_MCTemplate_SetTemplateFromMPEGParams(made, &params))) {
    QzFio_FreeTemplate(made);
    return nullptr;
  }
  // Set after the parameters are applied, so the class id holds whatever that call wrote.
  made->classId = CLSID_QzMpeg2RenderClass;
  // Named by its row, so that a message about the render says what it is.
  const wchar_t* rowName = QzGetString(nullptr, row_.nameId);
  const std::wstring name = std::wstring(L"DVD ") + (rowName && rowName[0] ? rowName : L"video");
  lstrcpynW(made->name, name.c_str(), kQzTemplateNameChars);
  return made;
}

// Class and template are chosen as a pair, because MakeTemplate looks for the template inside that
// class. Any kind other than the two named gets AC-3 surround.
CQzAudioFileRender::CQzAudioFileRender(const DiscAudioFormat& row) : row_(row) {
  switch (row.kind) {
    case kDiscAudioPcm:
      classId_ = &CLSID_QzWaveFileClass;
      templateId_ = &kPcmTemplate;
      break;
    case kDiscAudioAc3Stereo:
      classId_ = &CLSID_QzAc3RenderClass;
      templateId_ = &kAc3StereoTemplate;
      break;
    default:
      classId_ = &CLSID_QzAc3RenderClass;
      templateId_ = &kAc3SurroundTemplate;
      break;
  }
}

const wchar_t* CQzAudioFileRender::GetTitle(wchar_t* text, int size) {
  return CopyTitle(Formatted(kStringRenderingWhat, kStringAudio), text, size);
}

// The class is only borrowed and keeps its reference; an id outside the table gives null.
QZTEMPLATE* Disc_FindTemplateById(IQzRenderFileClass* renderClass, const GUID& templateId) {
  if (!renderClass) return nullptr;
  for (const TemplateName& t : kTemplateNames)
    if (IsEqualGUID(*t.id, templateId)) return QzFio_GetTemplateByName(renderClass, t.name);
  return nullptr;
}

QZTEMPLATE* CQzAudioFileRender::MakeTemplate() {
  IQzRenderFileClass* renderClass = GetRenderFileClass();
  if (!renderClass) return nullptr;
  QZTEMPLATE* copy = Disc_FindTemplateById(renderClass, *templateId_);
  renderClass->Release();
  if (!copy) return nullptr;
  if (row_.kind == kDiscAudioPcm) {
    const WAVEFORMATEX* asked = QzFio_TemplateWaveFormat(copy);
    // Starting from the template's own format keeps its channel count, which the block size below
    // needs.
    WAVEFORMATEX wave = asked ? *asked : WAVEFORMATEX{};
    wave.wFormatTag = WAVE_FORMAT_PCM;
    wave.cbSize = 0;
    wave.nSamplesPerSec = row_.sampleRate;
    wave.wBitsPerSample = WORD(row_.bitsPerSample);
    // Block size comes before the byte rate, which is computed from it: 16 bits in stereo make 16
    // / 8 * 2 = 4 bytes, and at 48,000 Hz 192,000 bytes a second.
    wave.nBlockAlign = WORD(row_.bitsPerSample / kBitsPerByte * wave.nChannels);
    wave.nAvgBytesPerSec = wave.nSamplesPerSec * wave.nBlockAlign;
    if (FAILED(QzFio_SetTemplateWaveFormat(copy, &wave))) {
      QzFio_FreeTemplate(copy);
      return nullptr;
    }
  }
  // The AC-3 templates keep their own rate: our AC-3 class's template has no
  // room for the plug-ins' rate index (disc/ac3templates.h).
  return copy;
}
