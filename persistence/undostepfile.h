// One of a project's two undo files (the undo file or the redo file): a
// temporary 32-bit RIFF file of form "UEDL" holding steps, oldest first. Each
// step is a 300-byte step header followed by its object records; the headers
// chain backwards through their previous-step offsets, so only the newest
// step's header is kept in memory.
#pragma once

#include <windows.h>

#include <cstdint>

struct QZPROJECT;
class IQzFileStream;

#pragma pack(push, 1)
struct UndoStepHeader {
  uint32_t list;         // "LIST"
  uint32_t listSize;     // 292 + the bytes of the step's records
  uint32_t listType;     // "edit"
  uint32_t formatId;     // "fmt "
  uint32_t formatSize;   // 280
  uint32_t headerSize;   // 300
  uint32_t opCode;
  uint32_t stepNumber;
  uint32_t recordCount;
  wchar_t text[128];     // zero-terminated, at most 127 characters
  uint32_t previous;     // file offset of the step below (the first step points at itself)
  uint32_t end;          // file offset just past this step
};

struct UndoItemHeader {
  uint32_t tag;
  uint32_t size;         // stored payload bytes + 24
  uint32_t payloadSize;  // bytes before compression; bit 31 when compressed
  uint32_t subKind;
  uint32_t key[4];
};
#pragma pack(pop)
static_assert(sizeof(UndoStepHeader) == 300, "undo step header is 300 bytes");
static_assert(sizeof(UndoItemHeader) == 32, "undo item header is 32 bytes");

constexpr uint32_t kUndoStepHeaderSize = 300;
constexpr uint32_t kUndoItemHeaderSize = 32;
constexpr uint32_t kUndoItemSizeBias = 24;     // an item's size counts the header after its first 8 bytes
constexpr uint32_t kUndoFirstStepOffset = 12;  // just past the RIFF header
constexpr uint32_t kUndoPayloadCompressed = 0x80000000u;
constexpr int kUndoStepTextMax = 127;

constexpr uint32_t UndoFourCC(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

// The bytes a record of the header takes in its file: size + 8, rounded up to even.
inline uint32_t UndoItem_FileLength(const UndoItemHeader& item) { return (item.size + 8 + 1) & ~1u; }

// State flags of a step file.
enum : uint32_t {
  kUndoFileOpen = 0x1,
  kUndoHoldRecording = 0x4,       // a recording step while recording runs
  kUndoHoldMixerRunning = 0x8,    // bus records while the host mixer runs
  kUndoHoldGraphDown = 0x10,      // the mixer graph was taken down for the job
  kUndoFileWritten = 0x20,
  kUndoHoldTrackChange = 0x40,    // track list changes: the preview outputs must be held
  kUndoHoldOutputsHeld = 0x80,
  kUndoHoldPendingMixer = 0x100,  // pending mixer changes must be applied first
};

enum UndoFileKind : int32_t { kUndoFileUndo = 1, kUndoFileRedo = 2 };

struct UndoStepFile {
  uint32_t flags;
  int32_t stopCount;
  uint32_t byteTotal;       // record bytes of the open step
  QZPROJECT* project;
  int32_t kind;
  wchar_t path[MAX_PATH];
  IQzFileStream* stream;
  HANDLE file;
  UndoStepHeader header;    // the open step's header while one is open, else the newest step's
  uint32_t newestStart;     // where the newest complete step's header is (12 when empty)
  uint32_t writeOffset;     // where the next step header goes
  uint32_t riffSize;        // 4 + the bytes of all steps
  int32_t stepCount;
  BOOL stepOpen;
};

// Creates the temporary file "<folder>\<prefix><unique>.tmp", opens it for
// reading and writing without sharing and writes the empty RIFF header.
// QZ_E_FILEMISSING when it cannot be created or opened; on failure nothing is left.
HRESULT UndoStepFile_Create(UndoStepFile* file, QZPROJECT* project, int32_t kind, const wchar_t* folder,
                            const wchar_t* prefix);
// Closes the file and deletes it.
void UndoStepFile_Destroy(UndoStepFile* file);
// Empties the file: RIFF header only, truncated after it. E_FAIL when it
// cannot be truncated.
HRESULT UndoStepFile_Clear(UndoStepFile* file);

HRESULT UndoStepFile_Seek(UndoStepFile* file, uint32_t offset);
HRESULT UndoStepFile_Tell(UndoStepFile* file, uint32_t* offset);
// QZ_E_UNDOSHORTWRITE on a short write.
HRESULT UndoStepFile_Write(UndoStepFile* file, const void* data, uint32_t bytes);
// QZ_E_SHORTRECORD on a short read.
HRESULT UndoStepFile_Read(UndoStepFile* file, void* data, uint32_t bytes);

// Opens a step at the write offset: E_FAIL when one is open already.
HRESULT UndoStepFile_BeginStep(UndoStepFile* file, uint32_t opCode, uint32_t stepNumber, const wchar_t* text);
// Closes the open step with its records: E_FAIL without one.
HRESULT UndoStepFile_EndStep(UndoStepFile* file);
// Forgets the open step (its bytes are overwritten by the next one).
void UndoStepFile_AbandonStep(UndoStepFile* file);
// Removes the newest complete step without applying it. E_FAIL when empty.
HRESULT UndoStepFile_RemoveTopStep(UndoStepFile* file);
// The text of the step `index` below the newest (0 the newest).
// E_INVALIDARG when the index is not below the step count.
HRESULT UndoStepFile_ReadStepText(UndoStepFile* file, int32_t index, wchar_t* buffer, int32_t size);
// The header of the step `index` below the newest.
HRESULT UndoStepFile_ReadStepHeader(UndoStepFile* file, int32_t index, UndoStepHeader* header);
