/*
 * Keeps the items of a project link as heap blocks with their byte sizes, and moves them between
 * memory and streams. Loading walks the item numbers, reads each item's stream whole and stores
 * the bytes through the setters; writing fetches the bytes through the getters and sends them to a
 * stream. Ownership hangs on owner_: an object frees its blocks only while owner_ points to
 * itself. An assigned copy keeps the source's owner_, so it merely borrows the blocks and must not
 * be read after the owner has freed them.
 */
#include "kernel/fileio/qzlinkprojectinfo.h"

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "kernel/fileio/qzreadinterfaces.h"
#include "kernel/vocabulary/results.h"

namespace {

// Makes the new copy before the old block goes, so `data` may point into the old block, and a
// failed allocation leaves field and size as they were. Null data or zero bytes clears the field.
// `owned` false leaves the old block alone, since it belongs to another object.
HRESULT ReplaceBlock(void** field, uint32_t* size, const void* data, uint32_t bytes, bool owned) {
  void* copy = nullptr;
  if (data && bytes) {
    copy = HeapAlloc(GetProcessHeap(), 0, bytes);
    if (!copy) return E_OUTOFMEMORY;
    memcpy(copy, data, bytes);
  }
  if (owned && *field) HeapFree(GetProcessHeap(), 0, *field);
  *field = copy;
  *size = copy ? bytes : 0;
  return S_OK;
}

// Text blocks hold the terminator; their size counts bytes.
HRESULT ReplaceText(wchar_t** field, uint32_t* size, const wchar_t* text, bool owned) {
  // Null and empty text both give 0 and so clear the field; "ab" gives (2 + 1) * 2 = 6 bytes.
  const uint32_t bytes = text && text[0] ? static_cast<uint32_t>((lstrlenW(text) + 1) * sizeof(wchar_t)) : 0;
  // The block goes through a void* local because ReplaceBlock takes a void**; on failure it still
  // holds the old pointer, so writing it back changes nothing.
  void* block = *field;
  const HRESULT hr = ReplaceBlock(&block, size, text, bytes, owned);
  *field = static_cast<wchar_t*>(block);
  return hr;
}

void FreeBlock(void* block) {
  if (block) HeapFree(GetProcessHeap(), 0, block);
}

}  // namespace

CQzLinkProjectInfo::CQzLinkProjectInfo() {
  // The object is wiped as raw bytes here and in Init and FreeMemory, so the class must not gain
  // virtual functions or members with constructors of their own, such as strings.
  memset(static_cast<void*>(this), 0, sizeof(*this));
  owner_ = this;
}

CQzLinkProjectInfo::~CQzLinkProjectInfo() { FreeMemory(); }

HRESULT CQzLinkProjectInfo::Init() {
  // Blocks must go before the wipe, which would lose their pointers. Unlike FreeMemory alone, this
  // also resets the version and the renderer GUID.
  FreeMemory();
  memset(static_cast<void*>(this), 0, sizeof(*this));
  owner_ = this;
  return S_OK;
}

// Frees the blocks if this object owns them, and otherwise just forgets the borrowed pointers.
// Either way the object ends up empty and its own owner, with version and renderer GUID kept, so
// calling it twice does no harm.
void CQzLinkProjectInfo::FreeMemory() {
  if (owner_ == this) {
    for (void* block : {static_cast<void*>(projectPath_), static_cast<void*>(commandLine_),
                        static_cast<void*>(templateName_), templateData_, appTemplateData_,
                        static_cast<void*>(creatorAppInfo_), static_cast<void*>(creatorAppWindowClassName_),
                        projectData_})
      FreeBlock(block);
  }
  const uint32_t version = version_;
  const GUID guid = rendererGuid_;
  memset(static_cast<void*>(this), 0, sizeof(*this));
  owner_ = this;
  version_ = version;
  rendererGuid_ = guid;
}

CQzLinkProjectInfo& CQzLinkProjectInfo::operator=(const CQzLinkProjectInfo& other) {
  // Without this test, self-assignment would free and wipe the very data to be copied.
  if (this != &other) {
    FreeMemory();
    // The byte copy takes owner_ along, which is what marks this object as a borrower. After b = a
    // and c = b, both b and c name a as the owner.
    memcpy(static_cast<void*>(this), static_cast<const void*>(&other), sizeof(*this));
  }
  return *this;
}

HRESULT CQzLinkProjectInfo::SetVersion(uint32_t version) {
  version_ = version;
  return S_OK;
}

// Each setter passes owner_ == this as `owned`, so setting an item on a borrowing copy does not
// free the lender's block.
#define QZLINK_TEXT_SETTER(Name, field)                                          \
  HRESULT CQzLinkProjectInfo::Set##Name(const wchar_t* text) {                  \
    return ReplaceText(&field##_, &field##Size_, text, owner_ == this);             \
  }
#define QZLINK_DATA_SETTER(Name, field)                                          \
  HRESULT CQzLinkProjectInfo::Set##Name(const void* data, uint32_t size) {       \
    return ReplaceBlock(&field##_, &field##Size_, data, size, owner_ == this);       \
  }
QZLINK_TEXT_SETTER(ProjectPath, projectPath)
QZLINK_TEXT_SETTER(CommandLine, commandLine)
QZLINK_TEXT_SETTER(TemplateName, templateName)
QZLINK_TEXT_SETTER(CreatorAppInfo, creatorAppInfo)
QZLINK_TEXT_SETTER(CreatorAppWindowClassName, creatorAppWindowClassName)
QZLINK_DATA_SETTER(TemplateData, templateData)
QZLINK_DATA_SETTER(AppTemplateData, appTemplateData)
QZLINK_DATA_SETTER(ProjectData, projectData)
#undef QZLINK_TEXT_SETTER
#undef QZLINK_DATA_SETTER

HRESULT CQzLinkProjectInfo::SetRendererGuid(const GUID& guid) {
  rendererGuid_ = guid;
  return S_OK;
}

// A missing path gives S_FALSE and an empty string. A path that does not fit is cut, still
// terminated, and reported as a failure: 10 characters need `chars` of at least 11.
HRESULT CQzLinkProjectInfo::GetProjectPath(wchar_t* buffer, int chars) const {
  if (!buffer) return E_POINTER;
  if (chars <= 0) return E_INVALIDARG;
  buffer[0] = 0;
  if (!projectPath_) return S_FALSE;
  const int length = lstrlenW(projectPath_);
  lstrcpynW(buffer, projectPath_, chars);
  return length < chars ? S_OK : STRSAFE_E_INSUFFICIENT_BUFFER;
}

namespace {

// Reads from the stream's current position to its end, growing the buffer by one chunk per pass.
// The limit is tested before each read, so a stream that never ends cannot grow the buffer without
// bound.
HRESULT ReadWhole(IStream* stream, std::vector<uint8_t>* bytes) {
  constexpr ULONG kChunk = 64 * 1024;
  bytes->clear();
  for (;;) {
    const size_t at = bytes->size();
    if (at >= kProjectLinkItemLimit) return QZ_E_MALFORMED;
    bytes->resize(at + kChunk);
    ULONG read = 0;
    const HRESULT hr = stream->Read(bytes->data() + at, kChunk, &read);
    // Cuts off the part of the chunk that was not filled, so the next read continues right behind
    // the last byte.
    bytes->resize(at + read);
    if (FAILED(hr)) return hr;
    // Streams report their end either with S_FALSE or with S_OK and no bytes, and both are
    // accepted; a short read with S_OK just goes round again.
    if (read == 0 || hr == S_FALSE) return S_OK;
  }
}

// The text of a text item's bytes, cut at the first terminator.
std::wstring TextOf(const uint8_t* bytes, uint32_t size) {
  // An odd last byte is dropped: 7 bytes give 3 characters. The bytes need no terminator, since
  // the string supplies its own.
  std::wstring text(size / sizeof(wchar_t), L'\0');
  if (!text.empty()) memcpy(text.data(), bytes, text.size() * sizeof(wchar_t));
  const size_t end = text.find(L'\0');
  if (end != std::wstring::npos) text.resize(end);
  return text;
}

HRESULT GetItemStream(IQzReadProjectLinkMeta* meta, int item, IStream** stream) {
  switch (item) {
    case PROJECTLINK_PROJECT_PATH: return meta->GetProjectPathStream(stream);
    case PROJECTLINK_COMMAND_LINE: return meta->GetCommandLineStream(stream);
    case PROJECTLINK_RENDERER_GUID: return meta->GetRendererGuidStream(stream);
    case PROJECTLINK_TEMPLATE_NAME: return meta->GetTemplateNameStream(stream);
    case PROJECTLINK_TEMPLATE_DATA: return meta->GetTemplateDataStream(stream);
    case PROJECTLINK_APP_TEMPLATE_DATA: return meta->GetAppTemplateDataStream(stream);
    case PROJECTLINK_PROJECT_DATA: return meta->GetProjectDataStream(stream);
    case PROJECTLINK_CREATOR_APP_INFO: return meta->GetCreatorAppInfoStream(stream);
    case PROJECTLINK_CREATOR_APP_WINDOW_CLASS: return meta->GetCreatorAppWindowClassNameStream(stream);
  }
  return E_INVALIDARG;
}

}  // namespace

// Stores one item's raw bytes, with null data allowed only for size 0. The setters copy, so the
// caller keeps its buffer and the temporary strings may die at the end of each call.
HRESULT ProjectLink_StoreItem(CQzLinkProjectInfo* info, int item, const void* data, uint32_t size) {
  if (!info || (size && !data)) return E_POINTER;
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  switch (item) {
    case PROJECTLINK_PROJECT_PATH: return info->SetProjectPath(TextOf(bytes, size).c_str());
    case PROJECTLINK_COMMAND_LINE: return info->SetCommandLine(TextOf(bytes, size).c_str());
    case PROJECTLINK_RENDERER_GUID: {
      // The GUID has a fixed size, so an empty item is malformed here, while for text and data
      // items it merely clears the field.
      if (size != sizeof(GUID)) return QZ_E_MALFORMED;
      GUID guid;
      memcpy(&guid, data, sizeof(guid));
      return info->SetRendererGuid(guid);
    }
    case PROJECTLINK_TEMPLATE_NAME: return info->SetTemplateName(TextOf(bytes, size).c_str());
    case PROJECTLINK_TEMPLATE_DATA: return info->SetTemplateData(data, size);
    case PROJECTLINK_APP_TEMPLATE_DATA: return info->SetAppTemplateData(data, size);
    case PROJECTLINK_PROJECT_DATA: return info->SetProjectData(data, size);
    case PROJECTLINK_CREATOR_APP_INFO: return info->SetCreatorAppInfo(TextOf(bytes, size).c_str());
    case PROJECTLINK_CREATOR_APP_WINDOW_CLASS: return info->SetCreatorAppWindowClassName(TextOf(bytes, size).c_str());
  }
  return E_INVALIDARG;
}

// Lends a pointer into `info`, valid only until that item is replaced or the blocks are freed.
// S_FALSE with null and 0 means the item is not set.
HRESULT ProjectLink_ItemBytes(CQzLinkProjectInfo* info, int item, const void** bytes, uint32_t* bytesSize) {
  if (!info || !bytes || !bytesSize) return E_POINTER;
  *bytes = nullptr;
  *bytesSize = 0;
  const void* data = nullptr;
  uint32_t size = 0;
  switch (item) {
    case PROJECTLINK_PROJECT_PATH: data = info->GetProjectPath(); size = info->GetProjectPathSize(); break;
    case PROJECTLINK_COMMAND_LINE: data = info->GetCommandLineW(); size = info->GetCommandLineSize(); break;
    case PROJECTLINK_RENDERER_GUID:
      // A GUID has no size field to show that it is missing, so all zeros stands for not set.
      if (*info->GetRendererGuid() != GUID{}) {
        data = info->GetRendererGuid();
        size = sizeof(GUID);
      }
      break;
    case PROJECTLINK_TEMPLATE_NAME: data = info->GetTemplateName(); size = info->GetTemplateNameSize(); break;
    case PROJECTLINK_TEMPLATE_DATA: data = info->GetTemplateData(); size = info->GetTemplateDataSize(); break;
    case PROJECTLINK_APP_TEMPLATE_DATA: data = info->GetAppTemplateData(); size = info->GetAppTemplateDataSize(); break;
    case PROJECTLINK_PROJECT_DATA: data = info->GetProjectData(); size = info->GetProjectDataSize(); break;
    case PROJECTLINK_CREATOR_APP_INFO: data = info->GetCreatorAppInfo(); size = info->GetCreatorAppInfoSize(); break;
    case PROJECTLINK_CREATOR_APP_WINDOW_CLASS:
      data = info->GetCreatorAppWindowClassName();
      size = info->GetCreatorAppWindowClassNameSize();
      break;
    default:
      return E_INVALIDARG;
  }
  if (!data || !size) return S_FALSE;
  *bytes = data;
  *bytesSize = size;
  return S_OK;
}

HRESULT ProjectLink_WriteItemToStream(CQzLinkProjectInfo* info, int item, IStream* stream) {
  if (!info || !stream) return E_POINTER;
  const void* data = nullptr;
  uint32_t size = 0;
  HRESULT hr = ProjectLink_ItemBytes(info, item, &data, &size);
  // This also passes on S_FALSE for an item that is not set, in which case nothing was written.
  if (hr != S_OK) return hr;
  ULONG written = 0;
  hr = stream->Write(data, size, &written);
  if (FAILED(hr)) return hr;
  // A stream may succeed and still take fewer bytes; that counts as a full medium.
  return written == size ? S_OK : STG_E_MEDIUMFULL;
}

HRESULT ProjectLinkReadMeta_LoadInfo(IQzReadProjectLinkMeta* meta, CQzLinkProjectInfo* info) {
  if (!meta || !info) return E_POINTER;
  // Items left from an earlier load must not mix with the new ones.
  info->Init();
  int found = 0;
  std::vector<uint8_t> bytes;
  for (int item = 0; item < PROJECTLINK_ITEM_COUNT; ++item) {
    IStream* stream = nullptr;
    HRESULT hr = GetItemStream(meta, item, &stream);
    // A missing item is normal and is skipped; any other failure ends the whole load.
    if (hr == QZ_E_NOTFOUND) continue;
    // Success without a stream is turned into a failure before the stream is used.
    if (SUCCEEDED(hr) && !stream) hr = E_POINTER;
    if (SUCCEEDED(hr)) hr = ReadWhole(stream, &bytes);
    // The stream is released on the failure paths too, before the result is looked at.
    if (stream) stream->Release();
    if (SUCCEEDED(hr)) hr = ProjectLink_StoreItem(info, item, bytes.data(), static_cast<uint32_t>(bytes.size()));
    if (FAILED(hr)) {
      // Drops the items already stored, so the caller gets either a complete load or an empty
      // object.
      info->Init();
      return hr;
    }
    ++found;
  }
  // An item that is present but empty still counts as found.
  return found ? S_OK : QZ_E_NOTFOUND;
}
