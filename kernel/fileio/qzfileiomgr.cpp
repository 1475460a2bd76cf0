// The file-I/O manager: a list of file classes, the choice of a class for a
// path by the file's first bytes, and the program-wide instance.
#include "kernel/fileio/qzfileiomgr.h"

#include <algorithm>
#include <new>
#include <vector>

#include "kernel/fileio/qzfileformat.h"
#include "kernel/fileio/qzrenderformat.h"
#include "kernel/vocabulary/results.h"
#include "kernel/base/qzrefcounted.h"

const IID IID_IQzReadFileClass = {0x3b0d7b1e, 0x5c2a, 0x4e61, {0x9a, 0x0f, 0x7c, 0x1d, 0x2e, 0x3f, 0x4a, 0x50}};
const IID IID_IQzFileIOMgrForApp = {0xa0e3f1c2, 0x7b5d, 0x4c8e, {0x9d, 0x21, 0x6f, 0x4a, 0x3b, 0x2c, 0x1d, 0x07}};

namespace {

// A class that accepts the file's content, and how sure it is; the extension
// breaks ties between classes equally sure.
struct Candidate {
  IQzReadFileClass* fileClass;
  int32_t confidence;
};

class FileIOManager final : public QzComObject<IQzFileIOMgrForApp, IID_IQzFileIOMgrForApp> {
 public:
  FileIOManager() { InitializeCriticalSection(&lock_); }

  HRESULT STDMETHODCALLTYPE Init(DWORD flags) override {
    if (flags & QZFIO_CREATE_EMPTY) return S_OK;
    int32_t count = 0;
    const QzFileFormat* const* formats = QzFileFormat_BuiltIn(&count);
    for (int32_t i = 0; i < count; ++i) {
      IQzReadFileClass* fileClass = nullptr;
      HRESULT hr = QzFileFormat_CreateClass(formats[i], &fileClass);
      if (SUCCEEDED(hr)) hr = RegisterFileClass(fileClass);
      if (fileClass) fileClass->Release();
      if (FAILED(hr)) return hr;
    }
    const QzRenderFormat* const* writers = QzRenderFormat_BuiltIn(&count);
    for (int32_t i = 0; i < count; ++i) {
      IQzRenderFileClass* renderClass = nullptr;
      HRESULT hr = QzRenderFormat_CreateClass(writers[i], &renderClass);
      if (SUCCEEDED(hr)) hr = RegisterRenderFileClass(renderClass);
      if (renderClass) renderClass->Release();
      if (FAILED(hr)) return hr;
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE RegisterFileClass(IQzReadFileClass* fileClass) override {
    if (!fileClass) return E_POINTER;
    GUID id{};
    HRESULT hr = fileClass->GetClassId(&id);
    if (FAILED(hr)) return hr;
    Locked held(this);
    if (shutDown_) return E_UNEXPECTED;
    for (IQzReadFileClass*& known : classes_) {
      GUID knownId{};
      if (SUCCEEDED(known->GetClassId(&knownId)) && knownId == id) {
        fileClass->AddRef();
        known->Release();
        known = fileClass;
        return S_OK;
      }
    }
    try {
      classes_.push_back(fileClass);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    fileClass->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE UnregisterFileClass(REFGUID classId) override {
    Locked held(this);
    for (auto it = classes_.begin(); it != classes_.end(); ++it) {
      GUID id{};
      if (SUCCEEDED((*it)->GetClassId(&id)) && id == classId) {
        (*it)->Release();
        classes_.erase(it);
        return S_OK;
      }
    }
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE GetFileClassCount(int32_t* count) override {
    if (!count) return E_POINTER;
    Locked held(this);
    *count = static_cast<int32_t>(classes_.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE RegisterRenderFileClass(IQzRenderFileClass* renderClass) override {
    if (!renderClass) return E_POINTER;
    GUID id{};
    HRESULT hr = renderClass->GetClassId(&id);
    if (FAILED(hr)) return hr;
    Locked held(this);
    if (shutDown_) return E_UNEXPECTED;
    renderClass->AddRef();
    for (IQzRenderFileClass*& known : renderClasses_) {
      GUID knownId{};
      if (SUCCEEDED(known->GetClassId(&knownId)) && knownId == id) {
        known->Release();
        known = renderClass;
        return S_OK;
      }
    }
    try {
      renderClasses_.push_back(renderClass);
    } catch (const std::bad_alloc&) {
      renderClass->Release();
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetRenderFileClassCount(int32_t* count) override {
    if (!count) return E_POINTER;
    Locked held(this);
    *count = static_cast<int32_t>(renderClasses_.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetRenderFileClassByIndex(int32_t index, IQzRenderFileClass** renderClass) override {
    if (!renderClass) return E_POINTER;
    *renderClass = nullptr;
    Locked held(this);
    if (index < 0 || index >= static_cast<int32_t>(renderClasses_.size())) return E_INVALIDARG;
    *renderClass = renderClasses_[index];
    (*renderClass)->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE FindRenderFileClass(const wchar_t* text, IQzRenderFileClass** renderClass) override {
    if (!renderClass) return E_POINTER;
    *renderClass = nullptr;
    if (!text || !*text) return E_INVALIDARG;
    GUID wanted{};
    const bool byId = text[0] == L'{' && SUCCEEDED(CLSIDFromString(const_cast<wchar_t*>(text), &wanted));
    wchar_t dotted[64] = L".";
    if (text[0] != L'.') lstrcpynW(dotted + 1, text, 63);
    else lstrcpynW(dotted, text, 64);
    Locked held(this);
    for (IQzRenderFileClass* known : renderClasses_) {
      GUID id{};
      wchar_t name[128] = L"", extensions[128] = L"";
      known->GetClassId(&id);
      known->GetName(name, 128);
      known->GetExtensions(extensions, 128);
      const bool match = byId ? id == wanted
                              : lstrcmpiW(name, text) == 0 || QzFileFormat_HasExtension(dotted, extensions);
      if (match) {
        *renderClass = known;
        known->AddRef();
        return S_OK;
      }
    }
    return QZ_E_NOTFOUND;
  }
  HRESULT STDMETHODCALLTYPE Reserved11() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved12() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved13() override { return E_NOTIMPL; }

  HRESULT STDMETHODCALLTYPE GetFileClassByIndex(int32_t index, IQzReadFileClass** fileClass) override {
    if (!fileClass) return E_POINTER;
    *fileClass = nullptr;
    Locked held(this);
    if (index < 0 || index >= static_cast<int32_t>(classes_.size())) return E_INVALIDARG;
    *fileClass = classes_[index];
    (*fileClass)->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetFileClass(IQzReadFileClass** fileClass, REFGUID classId) override {
    if (!fileClass) return E_POINTER;
    *fileClass = nullptr;
    Locked held(this);
    if (shutDown_) return E_UNEXPECTED;
    for (IQzReadFileClass* known : classes_) {
      GUID id{};
      if (SUCCEEDED(known->GetClassId(&id)) && id == classId) {
        *fileClass = known;
        known->AddRef();
        return S_OK;
      }
    }
    return QZ_E_NOREADER;
  }
  HRESULT STDMETHODCALLTYPE FindFileClass(const wchar_t* path, IQzReadFileClass** fileClass) override {
    if (!fileClass) return E_POINTER;
    *fileClass = nullptr;
    std::vector<Candidate> candidates;
    HRESULT hr = Candidates(path, &candidates);
    if (FAILED(hr)) return hr;
    *fileClass = candidates.front().fileClass;
    for (size_t i = 1; i < candidates.size(); ++i) candidates[i].fileClass->Release();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Reserved17() override { return E_NOTIMPL; }

  HRESULT STDMETHODCALLTYPE OpenFile(const wchar_t* path, IQzReadFile** reader, DWORD flags) override {
    GUID any{};
    return OpenFileWithClass(path, reader, &any, flags);
  }
  HRESULT STDMETHODCALLTYPE OpenFileWithClass(const wchar_t* path, IQzReadFile** reader, GUID* classId,
                                              DWORD flags) override {
    if (!reader) return E_POINTER;
    *reader = nullptr;
    if (!path || !*path || !classId) return E_INVALIDARG;
    std::vector<Candidate> candidates;
    HRESULT hr;
    if (*classId != GUID{}) {
      IQzReadFileClass* named = nullptr;
      hr = GetFileClass(&named, *classId);
      if (FAILED(hr)) return hr;
      candidates.push_back({named, QZPROBE_CERTAIN});
    } else {
      hr = Candidates(path, &candidates);
      if (FAILED(hr)) return hr;
    }
    // The surest class first; when it cannot open the file the next one may,
    // and the surest class's failure is the answer when none can. A class
    // certain of the content that finds it damaged has the last word: the
    // file is what it reads and is broken, and no other class is handed it
    // (the system decoders can stall for long on such files).
    HRESULT first = S_OK;
    bool settled = false;
    for (Candidate& c : candidates) {
      if (!*reader && !settled) {
        IQzReadFile* opened = nullptr;
        HRESULT tried = OpenWith(c.fileClass, path, flags, &opened);
        if (SUCCEEDED(tried)) {
          *reader = opened;
          c.fileClass->GetClassId(classId);
        } else {
          if (first == S_OK) first = tried;
          if (tried == QZ_E_MALFORMED && c.confidence >= QZPROBE_CERTAIN) {
            first = tried;
            settled = true;
          }
        }
      }
      c.fileClass->Release();
    }
    return *reader ? S_OK : first;
  }
  HRESULT STDMETHODCALLTYPE Reserved20() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved21() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Shutdown() override {
    std::vector<IQzReadFileClass*> released;
    std::vector<IQzRenderFileClass*> writers;
    {
      Locked held(this);
      shutDown_ = true;
      released.swap(classes_);
      writers.swap(renderClasses_);
    }
    for (IQzReadFileClass* c : released) c->Release();
    for (IQzRenderFileClass* c : writers) c->Release();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Reserved23() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved24() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved25() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved26() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved27() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved28() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved29() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved30() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved31() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved32() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved33() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved34() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved35() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved36() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumFileClasses(int32_t* cursor, IQzReadFileClass** fileClass) override {
    if (!cursor || !fileClass) return E_POINTER;
    *fileClass = nullptr;
    Locked held(this);
    if (*cursor < 0) return E_INVALIDARG;
    if (*cursor >= static_cast<int32_t>(classes_.size())) return S_FALSE;
    *fileClass = classes_[(*cursor)++];
    (*fileClass)->AddRef();
    return S_OK;
  }

 private:
  struct Locked {
    explicit Locked(FileIOManager* m) : m(m) { EnterCriticalSection(&m->lock_); }
    ~Locked() { LeaveCriticalSection(&m->lock_); }
    FileIOManager* m;
  };

  ~FileIOManager() {
    for (IQzReadFileClass* c : classes_) c->Release();
    DeleteCriticalSection(&lock_);
  }

  // The classes that accept the file, surest first, each with a reference.
  HRESULT Candidates(const wchar_t* path, std::vector<Candidate>* out) {
    if (!path || !*path) return E_INVALIDARG;
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return HRESULT_FROM_WIN32(GetLastError());
    BYTE head[QZFIO_PROBE_BYTES];
    DWORD got = 0;
    LARGE_INTEGER size{};
    const BOOL read = ReadFile(file, head, sizeof(head), &got, nullptr) && GetFileSizeEx(file, &size);
    const DWORD error = GetLastError();
    CloseHandle(file);
    if (!read) return HRESULT_FROM_WIN32(error);
    Locked held(this);
    if (shutDown_) return E_UNEXPECTED;
    try {
      for (IQzReadFileClass* c : classes_) {
        int32_t sure = QZPROBE_NO;
        if (FAILED(c->Probe(head, got, size.QuadPart, nullptr, &sure)) || sure <= QZPROBE_NO) continue;
        wchar_t extensions[256] = L"";
        if (SUCCEEDED(c->GetExtensions(extensions, ARRAYSIZE(extensions))) &&
            QzFileFormat_HasExtension(path, extensions))
          ++sure;
        out->push_back({c, sure});
      }
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    if (out->empty()) return QZ_E_NOREADER;
    std::stable_sort(out->begin(), out->end(),
                     [](const Candidate& a, const Candidate& b) { return a.confidence > b.confidence; });
    for (Candidate& c : *out) c.fileClass->AddRef();
    return S_OK;
  }

  static HRESULT OpenWith(IQzReadFileClass* fileClass, const wchar_t* path, DWORD flags, IQzReadFile** out) {
    IQzReadFile* reader = nullptr;
    HRESULT hr = fileClass->CreateReader(&reader);
    if (SUCCEEDED(hr) && !reader) hr = E_FAIL;
    if (SUCCEEDED(hr)) hr = reader->SetPath(path);
    if (SUCCEEDED(hr)) hr = reader->Open(flags, 0);
    if (FAILED(hr)) {
      if (reader) reader->Release();
      return hr;
    }
    *out = reader;
    return S_OK;
  }

  CRITICAL_SECTION lock_;
  std::vector<IQzReadFileClass*> classes_;
  std::vector<IQzRenderFileClass*> renderClasses_;
  bool shutDown_ = false;
};

IQzFileIOMgrForApp* g_instance = nullptr;
SRWLOCK g_instanceLock = SRWLOCK_INIT;

}  // namespace

HRESULT QzFileIOMgr_Create(DWORD flags, IQzFileIOMgrForApp** manager) {
  if (!manager) return E_POINTER;
  *manager = nullptr;
  FileIOManager* created = new (std::nothrow) FileIOManager();
  if (!created) return E_OUTOFMEMORY;
  HRESULT hr = created->Init(flags);
  if (FAILED(hr)) {
    created->Shutdown();
    created->Release();
    return hr;
  }
  *manager = created;
  return S_OK;
}

void QzFileIOMgr_SetInstance(IQzFileIOMgrForApp* manager) {
  if (manager) manager->AddRef();
  AcquireSRWLockExclusive(&g_instanceLock);
  IQzFileIOMgrForApp* old = g_instance;
  g_instance = manager;
  ReleaseSRWLockExclusive(&g_instanceLock);
  if (old) old->Release();
}

HRESULT QzFileIOMgr_GetInstance(IQzFileIOMgrForApp** manager) {
  if (!manager) return E_POINTER;
  AcquireSRWLockShared(&g_instanceLock);
  *manager = g_instance;
  if (g_instance) g_instance->AddRef();
  ReleaseSRWLockShared(&g_instanceLock);
  return *manager ? S_OK : E_UNEXPECTED;
}
