/*
 * Turns a row of the writer table into a COM render class and gives callers the helpers that make,
 * copy, list and measure templates. The render class numbers the row's built-in templates first
 * and the user's own from the template store after them, and hands out heap copies that the caller
 * frees. A request for a writer passes the accessibility check and the coding check before the
 * row's createWriter runs. A project's default template starts from one of the class's templates
 * and takes the project's sizes, rates and audio over it.
 */
#include "kernel/fileio/writers/renderformat.h"
#include "kernel/fileio/writers/templatestore.h"

#include <cwchar>
#include <new>

#include "kernel/base/qzrefcounted.h"
#include "kernel/fileio/qzfileformat.h"
#include "kernel/fileio/qzfileiomgr.h"
#include "kernel/fileio/writers/mpeg2writer.h"
#include "kernel/vocabulary/results.h"

const IID IID_IQzRenderProgress = {0xb2c41e70, 0x5a0d, 0x4f7b, {0x8c, 0x19, 0x3e, 0x6a, 0x7d, 0x2f, 0x9c, 0x03}};
const IID IID_IQzRenderFile = {0xb2c41e70, 0x5a0d, 0x4f7b, {0x8c, 0x19, 0x3e, 0x6a, 0x7d, 0x2f, 0x9c, 0x01}};
const IID IID_IQzRenderFileClass = {0xb2c41e70, 0x5a0d, 0x4f7b, {0x8c, 0x19, 0x3e, 0x6a, 0x7d, 0x2f, 0x9c, 0x02}};

namespace {

// The copy is cut to fit and still terminated, so the buffer is usable even when the result is a
// failure. Text as long as the capacity does not fit, because the terminator needs a place: 8
// characters want a capacity of 9.
HRESULT CopyText(const wchar_t* text, wchar_t* buffer, int32_t capacity) {
  if (!buffer || capacity <= 0) return E_INVALIDARG;
  lstrcpynW(buffer, text, capacity);
  return wcslen(text) < size_t(capacity) ? S_OK : STRSAFE_E_INSUFFICIENT_BUFFER;
}

// Answers the interface from one table row. It keeps the pointer and copies nothing, so the row
// has to outlive the object. The row's class id, templates and createWriter are used here without
// a test, since QzRenderFormat_CreateClass refuses a row that lacks one of them.
class TableRenderClass final : public QzComObject<IQzRenderFileClass, IID_IQzRenderFileClass> {
 public:
  explicit TableRenderClass(const QzRenderFormat* format) : format_(format) {}
  HRESULT STDMETHODCALLTYPE GetClassId(GUID* classId) override {
    if (!classId) return E_POINTER;
    *classId = *format_->classId;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetOutputKinds(DWORD* kinds) override {
    if (!kinds) return E_POINTER;
    *kinds = format_->kinds;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetCapabilities(DWORD* capabilities) override {
    if (!capabilities) return E_POINTER;
    *capabilities = format_->capabilities;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateRenderFile(const QZTEMPLATE* format, IQzRenderFile** file) override {
    if (!file) return E_POINTER;
    *file = nullptr;
    // A block of another size has another layout, so its size word is compared before any other
    // field is read.
    if (!format || format->size != sizeof(QZTEMPLATE)) return E_INVALIDARG;
    // Accessibility comes before the coding check, so an inaccessible class reports its own error
    // whatever the template holds.
    const HRESULT usable = CheckAccessible();
    if (FAILED(usable)) return usable;
    // A coding or container the writer does not write is refused before it is made.
    if (!QzFio_IsWritableCoding(format_, format)) return QZ_E_TEMPLATEDAMAGED;
    return format_->createWriter(format, file);
  }
  // E_NOTIMPL is the answer QzFio_MakeProjectDefaultTemplate waits for before it builds the
  // template itself; another failure code would end that function.
  HRESULT STDMETHODCALLTYPE MakeTemplate(const QZTEMPLATE*, const QZTEMPLATE*, QZTEMPLATE** made) override {
    if (made) *made = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetName(wchar_t* buffer, int32_t capacity) override {
    return CopyText(format_->name, buffer, capacity);
  }
  HRESULT STDMETHODCALLTYPE GetExtensions(wchar_t* buffer, int32_t capacity) override {
    return CopyText(format_->extensions, buffer, capacity);
  }
  // The built-in templates, then the user's own of the class.
  HRESULT STDMETHODCALLTYPE GetTemplateCount(int32_t* count) override {
    if (!count) return E_POINTER;
    // The row's function sets the count and the store's number is added to it, so this order must
    // stay. GetTemplate relies on the same split between built-in and custom indexes.
    format_->templates(count);
    *count += QzFio_CountCustomTemplates(*format_->classId);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTemplate(int32_t index, QZTEMPLATE** format) override {
    if (!format) return E_POINTER;
    *format = nullptr;
    int32_t count = 0;
    const QZTEMPLATE* const* all = format_->templates(&count);
    if (index < 0) return E_INVALIDARG;
    // Indexes past the built-in templates go on into the store: with 5 built-in ones, index 7 asks
    // for the class's custom template 2. Null from there may mean a template deleted since the
    // count was taken, and is reported as a bad index.
    if (index >= count) {
      *format = QzFio_CopyCustomTemplate(*format_->classId, index - count);
      return *format ? S_OK : E_INVALIDARG;
    }
    *format = QzFio_CopyTemplate(all[index]);
    return *format ? S_OK : E_OUTOFMEMORY;
  }
  // A row without an accessibility function counts as accessible.
  HRESULT STDMETHODCALLTYPE CheckAccessible() override { return format_->accessible ? format_->accessible() : S_OK; }

 private:
  ~TableRenderClass() = default;
  const QzRenderFormat* format_;
};

}  // namespace

HRESULT QzRenderFormat_CreateClass(const QzRenderFormat* format, IQzRenderFileClass** renderClass) {
  if (!renderClass) return E_POINTER;
  *renderClass = nullptr;
  // The accessible function is not demanded here because CheckAccessible handles its absence.
  if (!format || !format->classId || !format->templates || !format->createWriter) return E_INVALIDARG;
  *renderClass = new (std::nothrow) TableRenderClass(format);
  return *renderClass ? S_OK : E_OUTOFMEMORY;
}

QZTEMPLATE* QzFio_AllocTemplate() {
  QZTEMPLATE* t = new (std::nothrow) QZTEMPLATE{};
  if (t) {
    t->size = sizeof(QZTEMPLATE);
    t->version = QZTEMPLATE_VERSION;
  }
  return t;
}

void QzFio_FreeTemplate(QZTEMPLATE* format) { delete format; }

// Null stands both for a block of the wrong size and for a failed allocation; the caller cannot
// tell them apart.
QZTEMPLATE* QzFio_CopyTemplate(const QZTEMPLATE* format) {
  if (!format || format->size != sizeof(QZTEMPLATE)) return nullptr;
  return new (std::nothrow) QZTEMPLATE(*format);
}

// The slot takes ownership of `made`, which may be null to empty it. Putting in the template the
// slot already holds frees nothing, otherwise the slot would keep a dead pointer.
void QzFio_SetTemplate(QZTEMPLATE** slot, QZTEMPLATE* made) {
  if (!slot) return;
  if (*slot != made) QzFio_FreeTemplate(*slot);
  *slot = made;
}

const WAVEFORMATEX* QzFio_TemplateWaveFormat(const QZTEMPLATE* format) {
  return format ? reinterpret_cast<const WAVEFORMATEX*>(format->audioFormat) : nullptr;
}

HRESULT QzFio_SetTemplateWaveFormat(QZTEMPLATE* format, const WAVEFORMATEX* wave) {
  if (!format || !wave) return E_INVALIDARG;
  // The cbSize of a plain PCM format is not relied on, so just the 18 bytes of WAVEFORMATEX are
  // taken. Other tags add their extension: WAVE_FORMAT_EXTENSIBLE with cbSize 22 takes 40 bytes.
  const uint32_t bytes = sizeof(WAVEFORMATEX) + (wave->wFormatTag == WAVE_FORMAT_PCM ? 0 : wave->cbSize);
  if (bytes > kQzTemplateAudioFormatBytes) return E_INVALIDARG;
  // Clearing first keeps the tail of a longer earlier format from staying behind a shorter one.
  // For the same reason `wave` must not point into this template's own audioFormat.
  std::memset(format->audioFormat, 0, sizeof(format->audioFormat));
  std::memcpy(format->audioFormat, wave, bytes);
  _qzwaveformat qz{};
  // The extension repeats the channels, mask and valid bits in the template's own fields. A format
  // InitAsWfx refuses still succeeds here, with the extension left as it was.
  if (SUCCEEDED(qz.InitAsWfx(wave, bytes))) {
    format->audioExtension.size = QZAUDIOEXTENSION_SIZE;
    format->audioExtension.channels = qz.channels;
    format->audioExtension.channelMask = qz.channelMask;
    format->audioExtension.validBits = qz.validBits;
  }
  return S_OK;
}

// The template is wiped before anything is tested but its pointer, so after a failed audio format
// it holds only its size and version. No class id is set: the result describes a project, not one
// class's output.
HRESULT QzFio_InitBasicTemplate(QZTEMPLATE* format, const WAVEFORMATEX* audio, uint32_t videoStreams,
                                const BITMAPINFOHEADER* header, double frameRate, int32_t fieldOrder,
                                double pixelAspect) {
  if (!format) return E_POINTER;
  *format = QZTEMPLATE{};
  format->size = sizeof(QZTEMPLATE);
  format->version = QZTEMPLATE_VERSION;
  if (audio) {
    HRESULT hr = QzFio_SetTemplateWaveFormat(format, audio);
    if (FAILED(hr)) return hr;
    format->audioStreams = 1;
  }
  // A stream count without a header, or a header with a count of 0, leaves the template without
  // video.
  if (videoStreams && header) {
    format->videoStreams = videoStreams;
    format->width = header->biWidth;
    // A negative biHeight marks a bitmap stored top row first; the template holds the plain size,
    // so -480 becomes 480.
    format->height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    format->compression = header->biCompression;
    format->bitCount = header->biBitCount;
    format->videoExtension.size = sizeof(tQZVIDEOEXTENSION);
    format->videoExtension.reserved1 = -1;
    format->videoExtension.frameRate = frameRate;
    format->videoExtension.pixelAspect = pixelAspect;
    format->videoExtension.fieldWord = fieldOrder;
  }
  return S_OK;
}

HRESULT QzFio_InitBasicAudioTemplate(QZTEMPLATE* format, const WAVEFORMATEX* audio) {
  return QzFio_InitBasicTemplate(format, audio, 0, nullptr, 0, 0, 1.0);
}

namespace {

// Whether one of the class's DV templates has the basic template's frame size.
bool IsDvFrameSize(IQzRenderFileClass* renderClass, const QZTEMPLATE* basic) {
  // The count stays 0 if the call fails, so the loop is skipped and the size counts as not found.
  int32_t count = 0;
  renderClass->GetTemplateCount(&count);
  bool found = false;
  for (int32_t i = 0; i < count && !found; ++i) {
    QZTEMPLATE* t = nullptr;
    if (FAILED(renderClass->GetTemplate(i, &t)) || !t) continue;
    found = t->compression == QzFourCC_DVSD && t->width == basic->width && t->height == basic->height;
    QzFio_FreeTemplate(t);
  }
  return found;
}

// The class's first template of uncompressed video, or null.
QZTEMPLATE* FirstUncompressed(IQzRenderFileClass* renderClass) {
  // The template found passes to the caller, who frees it; those looked at before it are freed
  // here.
  int32_t count = 0;
  renderClass->GetTemplateCount(&count);
  for (int32_t i = 0; i < count; ++i) {
    QZTEMPLATE* t = nullptr;
    if (FAILED(renderClass->GetTemplate(i, &t)) || !t) continue;
    if (t->videoStreams && t->compression == BI_RGB) return t;
    QzFio_FreeTemplate(t);
  }
  return nullptr;
}

}  // namespace

// Asks the class first and builds a template only when the class has no MakeTemplate of its own.
// The template in `made` belongs to the caller.
HRESULT QzFio_MakeProjectDefaultTemplate(IQzRenderFileClass* renderClass, const QZTEMPLATE* basic, QZTEMPLATE** made) {
  if (!made) return E_POINTER;
  *made = nullptr;
  if (!renderClass || !basic) return E_INVALIDARG;
  HRESULT hr = renderClass->MakeTemplate(basic, nullptr, made);
  // Success and real failures alike end here; only E_NOTIMPL goes on.
  if (hr != E_NOTIMPL) return hr;
  QZTEMPLATE* first = nullptr;
  hr = renderClass->GetTemplate(0, &first);
  if (FAILED(hr)) return hr;
  // DV holds only its own frame sizes: a project of another size (720 x 486,
  // say) takes the coding of the class's first uncompressed template instead.
  if (basic->videoStreams && first->compression == QzFourCC_DVSD && !IsDvFrameSize(renderClass, basic)) {
    // When the class has no uncompressed template either, the DV one stays, with the project's
    // frame size put over it below.
    if (QZTEMPLATE* plain = FirstUncompressed(renderClass)) {
      QzFio_FreeTemplate(first);
      first = plain;
    }
  }
  DWORD kinds = 0;
  renderClass->GetOutputKinds(&kinds);
  QZTEMPLATE* t = first;
  lstrcpynW(t->name, L"Project Settings", kQzTemplateNameChars);
  lstrcpynW(t->description, L"The project's frame size, frame rate, pixel aspect and audio format.",
            kQzTemplateDescriptionChars);
  // Three cases: class and project both have audio, and the project's format replaces the
  // template's; the project has none, and the stream is switched off; the class writes no audio
  // but the project has some, and the template's own audio fields stay.
  if ((kinds & QZRENDER_KIND_AUDIO) && basic->audioStreams) {
    std::memcpy(t->audioFormat, basic->audioFormat, sizeof(t->audioFormat));
    t->audioExtension = basic->audioExtension;
    t->audioStreams = basic->audioStreams;
    // Integer PCM writers keep their own sample coding when the project mixes in float.
    const WAVEFORMATEX* own = QzFio_TemplateWaveFormat(first);
    (void)own;
  } else if (!basic->audioStreams) {
    t->audioStreams = 0;
  }
  // Size, rate, aspect and field order come from the project, while compression and bit count stay
  // those of the class's template, since they say what its writer can write.
  if ((kinds & QZRENDER_KIND_VIDEO) && basic->videoStreams) {
    t->videoStreams = basic->videoStreams;
    t->width = basic->width;
    t->height = basic->height;
    t->videoExtension.frameRate = basic->videoExtension.frameRate;
    t->videoExtension.pixelAspect = basic->videoExtension.pixelAspect;
    t->videoExtension.fieldWord = basic->videoExtension.fieldWord;
  } else if (!basic->videoStreams) {
    t->videoStreams = 0;
  }
  *made = t;
  return S_OK;
}

HRESULT QzFio_GetTemplateList(IQzRenderFileClass* renderClass, QzTemplateList* list) {
  if (!list) return E_POINTER;
  *list = QzTemplateList{};
  if (!renderClass) return E_INVALIDARG;
  int32_t count = 0;
  HRESULT hr = renderClass->GetTemplateCount(&count);
  if (FAILED(hr)) return hr;
  // At least one slot is allocated, so an empty list still has an array, and the slots start as
  // null.
  list->items = new (std::nothrow) QZTEMPLATE*[count > 0 ? count : 1]{};
  if (!list->items) return E_OUTOFMEMORY;
  for (int32_t i = 0; i < count; ++i) {
    hr = renderClass->GetTemplate(i, &list->items[i]);
    if (FAILED(hr)) {
      QzFio_ReleaseTemplateList(list);
      return hr;
    }
    // The count grows only after a slot is filled, so a release after a failure halfway frees
    // exactly the copies already made.
    list->count = i + 1;
  }
  return S_OK;
}

// Takes a list that is empty or was released before: the reset at the end leaves no array to walk
// or free a second time.
void QzFio_ReleaseTemplateList(QzTemplateList* list) {
  if (!list) return;
  for (int32_t i = 0; list->items && i < list->count; ++i) QzFio_FreeTemplate(list->items[i]);
  delete[] list->items;
  *list = QzTemplateList{};
}

// Templates are searched in index order and the first match wins, so with a table class a built-in
// template comes before a custom one. The copies that do not match are freed on the way.
QZTEMPLATE* QzFio_GetTemplateByName(IQzRenderFileClass* renderClass, const wchar_t* name) {
  if (!renderClass || !name) return nullptr;
  int32_t count = 0;
  if (FAILED(renderClass->GetTemplateCount(&count))) return nullptr;
  for (int32_t i = 0; i < count; ++i) {
    QZTEMPLATE* t = nullptr;
    if (FAILED(renderClass->GetTemplate(i, &t))) continue;
    if (wcscmp(t->name, name) == 0) return t;
    QzFio_FreeTemplate(t);
  }
  return nullptr;
}

// Adds up the streams that `kind` asks for; a stream the template does not have adds nothing.
int64_t QzFio_GetTemplateBitrate(const QZTEMPLATE* format, DWORD kind) {
  if (!format) return 0;
  int64_t bits = 0;
  if ((kind == 0 || kind == QZRENDER_KIND_AUDIO) && format->audioStreams) {
    const WAVEFORMATEX* w = QzFio_TemplateWaveFormat(format);
    bits += int64_t(w->nAvgBytesPerSec) * 8;
  }
  if ((kind == 0 || kind == QZRENDER_KIND_VIDEO) && format->videoStreams) {
    const double rate = format->videoExtension.frameRate;
    if (format->compression == QzFourCC_DVSD) {
      // DV has a fixed frame size in bytes and the rate is rounded to whole frames: 144,000 * 8 *
      // 25 for 576 lines and 120,000 * 8 * 30 for 29.97 frames a second both give 28,800,000.
      bits += int64_t(format->height == 576 ? 144000 : 120000) * 8 * int64_t(rate + 0.5);
    } else if (format->compression == 0) {
      // Rows are padded to whole 32-bit words: 722 pixels of 24 bits are 17,328 bits, which become
      // 542 words or 2,168 bytes, not 2,166.
      bits += int64_t(double(((format->bitCount * format->width + 31) / 32) * 4) * format->height * rate * 8);
    } else if (IsEqualGUID(format->classId, CLSID_QzMpeg2RenderClass)) {
      bits += QzMpeg2_TemplateSettings(*format).bitRate;  // the encoder's rate of the picture size
    } else {
      // The audio bits added above are dropped too, because a sum without the video would pass for
      // the whole rate.
      return 0;  // a lossy coder's rate depends on the pictures
    }
  }
  return bits;
}

// The template's own extension wins and the class is asked only without one. The buffer is emptied
// first, so it holds an empty string when this fails.
HRESULT QzFio_GetDefaultRendererExtension(IQzRenderFileClass* renderClass, const QZTEMPLATE* format,
                                          wchar_t* buffer, int32_t capacity) {
  if (!buffer || capacity <= 0) return E_INVALIDARG;
  buffer[0] = 0;
  wchar_t list[128] = L"";
  if (format && format->extension[0]) lstrcpynW(list, format->extension, 128);
  else if (!renderClass || FAILED(renderClass->GetExtensions(list, 128))) return E_FAIL;
  // Extensions are parted by semicolons and the first is the default: a list of mpg;mpeg gives
  // mpg.
  wchar_t* semi = wcschr(list, L';');
  if (semi) *semi = 0;
  lstrcpynW(buffer, list, capacity);
  return S_OK;
}

bool QzFio_IsRenderPluginAccessible(IQzRenderFileClass* renderClass) {
  return renderClass && SUCCEEDED(renderClass->CheckAccessible());
}

// Builds one table entry by value. QZSAMPLE_NONE leaves the audio format empty and the stream
// count 0, which QzTemplate_Video uses for silent templates.
QZTEMPLATE QzTemplate_Audio(const GUID& classId, const wchar_t* name, const wchar_t* description, QzSampleType type,
                            uint32_t rate, uint16_t channels, uint32_t container) {
  QZTEMPLATE t{};
  t.size = sizeof(QZTEMPLATE);
  t.version = QZTEMPLATE_VERSION;
  t.classId = classId;
  lstrcpynW(t.name, name, kQzTemplateNameChars);
  lstrcpynW(t.description, description, kQzTemplateDescriptionChars);
  if (type != QZSAMPLE_NONE) {
    _qzwaveformat qz{};
    qz.Init(type, rate, channels);
    // The format passes through the extensible structure, whose first member is the WAVEFORMATEX
    // that is handed on; its tag and cbSize decide how much of it is kept.
    WAVEFORMATEXTENSIBLE wfx{};
    qz.ToWfx(&wfx);
    QzFio_SetTemplateWaveFormat(&t, &wfx.Format);
    t.audioStreams = 1;
  }
  t.container = container;
  t.quality = 95;
  return t;
}

QZTEMPLATE QzTemplate_Video(const GUID& classId, const wchar_t* name, const wchar_t* description, int32_t width,
                            int32_t height, uint32_t compression, uint32_t bitCount, double frameRate,
                            double pixelAspect, int32_t fieldWord, uint32_t audioRate, uint32_t container) {
  // The audio builder fills the common fields, quality included. Sound is 16-bit stereo PCM at
  // audioRate, and a rate of 0 means no sound.
  QZTEMPLATE t = QzTemplate_Audio(classId, name, description, audioRate ? QZSAMPLE_PCM16 : QZSAMPLE_NONE, audioRate,
                                  2, container);
  t.videoStreams = 1;
  t.width = width;
  t.height = height;
  t.compression = compression;
  t.bitCount = bitCount;
  t.videoExtension.size = sizeof(tQZVIDEOEXTENSION);
  t.videoExtension.reserved1 = -1;
  t.videoExtension.frameRate = frameRate;
  t.videoExtension.pixelAspect = pixelAspect;
  t.videoExtension.fieldWord = fieldWord;
  return t;
}
