/*
 * Keeps a project's texts and data blocks as copies on the process heap, with their sizes in
 * bytes. The text and data setters all go through ReplaceBlock. Blocks are freed only by an object
 * whose owner_ points to itself; assignment copies the pointers together with the source's owner_,
 * so the assigned object merely borrows the blocks.
 */
#include "kernel/qzlinkprojectinfo.h"

#include <cstring>
#include <initializer_list>

#include "kernel/qzresult.h"

namespace {

// Copies before it frees, so a failed allocation leaves the old block and size in place, and data
// may point into the old block. Null data or zero bytes clear the field.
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
  // "ab" takes (2 + 1) x 2 = 6 bytes; null and empty text both give 0, which stores no block.
  const uint32_t bytes = text && text[0] ? static_cast<uint32_t>((lstrlenW(text) + 1) * sizeof(wchar_t)) : 0;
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
  // Zeroing the whole object works only while the class has no virtual functions and no members
  // that need construction. Init cannot be used here, as it would read owner_ before it has a
  // value.
  memset(static_cast<void*>(this), 0, sizeof(*this));
  owner_ = this;
}

CQzLinkProjectInfo::~CQzLinkProjectInfo() { FreeMemory(); }

HRESULT CQzLinkProjectInfo::Init() {
  FreeMemory();
  memset(static_cast<void*>(this), 0, sizeof(*this));
  owner_ = this;
  return S_OK;
}

void CQzLinkProjectInfo::FreeMemory() {
  if (owner_ == this) {
    for (void* block : {static_cast<void*>(projectPath_), static_cast<void*>(commandLine_),
                        static_cast<void*>(templateName_), templateData_, appTemplateData_,
                        static_cast<void*>(creatorAppInfo_), static_cast<void*>(creatorAppWindowClassName_),
                        projectData_})
      FreeBlock(block);
  }
  // Version and renderer GUID survive the wipe; Init clears them as well.
  const uint32_t version = version_;
  const GUID guid = rendererGuid_;
  memset(static_cast<void*>(this), 0, sizeof(*this));
  owner_ = this;
  version_ = version;
  rendererGuid_ = guid;
}

CQzLinkProjectInfo& CQzLinkProjectInfo::operator=(const CQzLinkProjectInfo& other) {
  if (this != &other) {
    FreeMemory();
    // The blocks are not duplicated, so other has to outlive this object's use of them and keep
    // them unchanged.
    memcpy(static_cast<void*>(this), static_cast<const void*>(&other), sizeof(*this));
  }
  return *this;
}

HRESULT CQzLinkProjectInfo::SetVersion(uint32_t version) {
  version_ = version;
  return S_OK;
}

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

HRESULT CQzLinkProjectInfo::GetProjectPath(wchar_t* buffer, int chars) const {
  if (!buffer) return E_POINTER;
  if (chars <= 0) return E_INVALIDARG;
  buffer[0] = 0;
  if (!projectPath_) return S_FALSE;
  const int length = lstrlenW(projectPath_);
  // Cuts to chars - 1 characters plus the terminator: a path of 5 characters needs chars to be 6,
  // and with 5 the caller gets 4 characters and the error.
  lstrcpynW(buffer, projectPath_, chars);
  return length < chars ? S_OK : STRSAFE_E_INSUFFICIENT_BUFFER;
}
