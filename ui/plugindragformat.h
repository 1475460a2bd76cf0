// What a drag of plug-ins and FX packages out of the plug-in explorer
// carries: an OLE data object with the clipboard format "Tavro Plug-In
// Drag" (registered by name), whose global memory block is pointer-free so
// that any window of the program can read it:
//
//   PlugInDragHeader, then `count` records, each a PlugInDragRecord of
//   `size` bytes: the fixed part and, right after it, `stateBytes` bytes of
//   the plug-in's saved state.
//
// A plug-in record (kind 8) names an audio plug-in by class or a video
// plug-in by id string and kind. An FX package (kind 9) is followed by one
// plug-in record per plug-in of its chain (memberOf = the package record's
// index), each with its saved state: audio states as the model saves one
// plug-in (AudioFx_SaveState), video states as an instance record
// (CVideoPluginInstance::Persist). A receiver adds the plug-ins of a drop
// as one undo step, applying the states where they are given. A media
// generator, and a media generator package (its first plug-in at the
// package's settings), travel as a generated medium (kind 0) with its path.
#pragma once

#include <windows.h>
#include <ole2.h>

#include <cstdint>
#include <string>
#include <vector>

inline constexpr wchar_t kPlugInDragFormatName[] = L"Tavro Plug-In Drag";
constexpr uint32_t kPlugInDragMagic = 0x44505654;  // "TVPD"
constexpr uint32_t kPlugInDragVersion = 1;
constexpr int kPlugInDragTextChars = 260;

// Record kinds (the open-list kinds of the entries).
enum : uint32_t {
  kPlugInDragMedia = 0,
  kPlugInDragPlugIn = 8,
  kPlugInDragPackage = 9,
};
// Record flags.
enum : uint32_t {
  kPlugInDragVideo = 0x1,
  kPlugInDragPackageMedia = 0x2,  // packages: bit 0 of the package's media flags
  kPlugInDragFolder = 0x4,        // a dragged folder: no plug-in
  kPlugInDragTrackOptimized = 0x8,  // audio: fit to be a track effect
};

struct PlugInDragHeader {
  uint32_t magic;
  uint32_t version;
  uint32_t count;
  uint32_t sourceProcess;   // the process id of the drag's source
  uint64_t sourceWindow;    // the source window (the explorer), for drags into itself
};

struct PlugInDragRecord {
  uint32_t size;        // bytes of the record and its state
  uint32_t kind;
  uint32_t flags;
  int32_t plugInClass;  // video: the descriptor's kind; packages: the package's chain type
  CLSID classId;        // audio: the class; packages: the package id
  int32_t presetIndex;  // video: the preset the new instance selects (0 the default)
  int32_t nodeId;       // the entry in the source's plug-in tree (0 none)
  int32_t memberOf;     // -1, or the index of the package record this plug-in is part of
  uint32_t stateBytes;  // saved state following the record
  wchar_t idString[kPlugInDragTextChars];
  wchar_t name[kPlugInDragTextChars];
  wchar_t path[kPlugInDragTextChars];  // kind 0: the generated medium's path
};

// One record read back, with its state.
struct PlugInDragItem {
  PlugInDragRecord record;
  std::vector<uint8_t> state;
};
struct PlugInDrag {
  PlugInDragHeader header{};
  std::vector<PlugInDragItem> items;
};

// The registered clipboard format.
CLIPFORMAT PlugInDrag_Format();
// Builds the global memory block of the items; null without memory.
HGLOBAL PlugInDrag_Write(const PlugInDrag& drag);
// Reads a block; QZ_E_MALFORMED for anything that does not check out.
HRESULT PlugInDrag_Read(HGLOBAL block, PlugInDrag* drag);
// Whether the data object offers the format, and reading it from one.
BOOL PlugInDrag_Offered(IDataObject* data);
HRESULT PlugInDrag_FromData(IDataObject* data, PlugInDrag* drag);
// A data object offering the block (a copy for each GetData) and, when the
// drag holds generated media, CF_HDROP with their paths; one reference.
IDataObject* PlugInDrag_CreateDataObject(const PlugInDrag& drag);

// The plug-ins a receiver adds: the plug-in records that are not folders
// and, for each package, its member records (the package records themselves left out).
std::vector<const PlugInDragItem*> PlugInDrag_PlugIns(const PlugInDrag& drag);
