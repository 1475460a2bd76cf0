// The linked-project information record: the project that travels with a
// rendered media file or is handed over from another application (its path,
// the command line and renderer that made the file, the render templates,
// the creating application and the serialised project). Plug-ins built
// against this declaration reach the fields through the inline accessors.
#pragma once

#include <windows.h>

#include <cstdint>

class CQzLinkProjectInfo {
 public:
  CQzLinkProjectInfo();
  ~CQzLinkProjectInfo();

  // Back to an empty record: frees what it owns, version 0.
  HRESULT Init();
  // Frees the owned blocks (only those of the record that made them: a copy
  // made with operator= shares them and frees nothing).
  void FreeMemory();

  // Each setter replaces the block with an owned copy; null or size 0 clears
  // it. E_OUTOFMEMORY leaves the old block.
  HRESULT SetVersion(uint32_t version);
  HRESULT SetProjectPath(const wchar_t* text);
  HRESULT SetCommandLine(const wchar_t* text);
  HRESULT SetRendererGuid(const GUID& guid);
  HRESULT SetTemplateName(const wchar_t* text);
  HRESULT SetTemplateData(const void* data, uint32_t size);
  HRESULT SetAppTemplateData(const void* data, uint32_t size);
  HRESULT SetCreatorAppInfo(const wchar_t* text);
  HRESULT SetCreatorAppWindowClassName(const wchar_t* text);
  HRESULT SetProjectData(const void* data, uint32_t size);

  // The project path into the caller's buffer (always terminated): S_OK,
  // S_FALSE without a path, E_POINTER / E_INVALIDARG for a bad buffer,
  // STRSAFE_E_INSUFFICIENT_BUFFER when it was cut.
  HRESULT GetProjectPath(wchar_t* buffer, int chars) const;

  // Copies the record as it is: the blocks are shared, not duplicated, and
  // only the record they came from releases them.
  CQzLinkProjectInfo& operator=(const CQzLinkProjectInfo& other);
  CQzLinkProjectInfo(const CQzLinkProjectInfo&) = delete;

#define QZLINK_ACCESSORS(Name, Type, field)                          \
  Type Get##Name() const { return field##_; }                        \
  Type* Get##Name##Ptr() { return &field##_; }                       \
  uint32_t Get##Name##Size() const { return field##Size_; }          \
  uint32_t* Get##Name##SizePtr() { return &field##Size_; }
  QZLINK_ACCESSORS(ProjectPath, wchar_t*, projectPath)
  QZLINK_ACCESSORS(TemplateName, wchar_t*, templateName)
  QZLINK_ACCESSORS(TemplateData, void*, templateData)
  QZLINK_ACCESSORS(AppTemplateData, void*, appTemplateData)
  QZLINK_ACCESSORS(CreatorAppInfo, wchar_t*, creatorAppInfo)
  QZLINK_ACCESSORS(CreatorAppWindowClassName, wchar_t*, creatorAppWindowClassName)
  QZLINK_ACCESSORS(ProjectData, void*, projectData)
#undef QZLINK_ACCESSORS
  // The command line's getter keeps the Windows name.
  wchar_t* GetCommandLineW() const { return commandLine_; }
  wchar_t** GetCommandLinePtr() { return &commandLine_; }
  uint32_t GetCommandLineSize() const { return commandLineSize_; }
  uint32_t* GetCommandLineSizePtr() { return &commandLineSize_; }
  GUID* GetRendererGuid() { return &rendererGuid_; }
  uint32_t GetVersion() const { return version_; }

 private:
  // The kernel-private header: the record that owns the blocks.
  const CQzLinkProjectInfo* owner_;
  uint32_t version_;
  wchar_t* projectPath_;
  uint32_t projectPathSize_;
  wchar_t* commandLine_;
  uint32_t commandLineSize_;
  GUID rendererGuid_;
  wchar_t* templateName_;
  uint32_t templateNameSize_;
  void* templateData_;
  uint32_t templateDataSize_;
  void* appTemplateData_;
  uint32_t appTemplateDataSize_;
  wchar_t* creatorAppInfo_;
  uint32_t creatorAppInfoSize_;
  wchar_t* creatorAppWindowClassName_;
  uint32_t creatorAppWindowClassNameSize_;
  void* projectData_;
  uint32_t projectDataSize_;
};

struct IQzReadProjectLinkMeta;
struct IStream;

// The record's items, in the order of the metadata reader's item getters.
enum ProjectLinkItem : int {
  PROJECTLINK_PROJECT_PATH,
  PROJECTLINK_COMMAND_LINE,
  PROJECTLINK_RENDERER_GUID,
  PROJECTLINK_TEMPLATE_NAME,
  PROJECTLINK_TEMPLATE_DATA,
  PROJECTLINK_APP_TEMPLATE_DATA,
  PROJECTLINK_PROJECT_DATA,
  PROJECTLINK_CREATOR_APP_INFO,
  PROJECTLINK_CREATOR_APP_WINDOW_CLASS,
  PROJECTLINK_ITEM_COUNT,
};

// Writes one item's bytes (texts with their terminator, the renderer's 16
// bytes) to the stream: S_OK, S_FALSE when the record does not hold the item
// (a zero renderer counts as absent), E_INVALIDARG for an unknown item.
HRESULT ProjectLink_WriteItemToStream(CQzLinkProjectInfo* info, int item, IStream* stream);
// The bytes of one item as the record holds them (not copied): S_OK, S_FALSE
// and nulls when the record does not hold it, E_INVALIDARG for an unknown item.
HRESULT ProjectLink_ItemBytes(CQzLinkProjectInfo* info, int item, const void** data, uint32_t* size);
// Stores one item's bytes as an owned copy (texts cut at their first
// terminator); QZ_E_MALFORMED for a renderer that is not 16 bytes.
HRESULT ProjectLink_StoreItem(CQzLinkProjectInfo* info, int item, const void* data, uint32_t size);
// Fills the record (emptied first) from a metadata reader's item streams.
// QZ_E_NOTFOUND when the source carries no item at all; QZ_E_MALFORMED for a
// renderer that is not 16 bytes or an item larger than the limit; a reader's
// other failure as it comes (the record is then left empty).
HRESULT ProjectLinkReadMeta_LoadInfo(IQzReadProjectLinkMeta* meta, CQzLinkProjectInfo* info);
// The largest item read from a source (the serialised project included).
constexpr uint32_t kProjectLinkItemLimit = 256u << 20;
