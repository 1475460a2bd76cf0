// Project file associations of the current user: whether the project file
// type still opens with this program, and taking it back when the user
// agrees. Only the current user's keys are written, and only when asked.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

enum : UINT {
  IDS_ASSOC_QUESTION = 556,  // "Do you want to associate the following file types with the %s software?"
  IDS_ASSOC_NOTIFY = 557,    // "N&otify me if other applications modify these file associations."
};

constexpr int kFileAssocProgIdMax = 15;
constexpr wchar_t kProjectExtension[] = L".tav";
constexpr wchar_t kProjectProgId[] = L"tavro100";

struct FileAssocEntry {
  uint32_t associated;
  wchar_t progId[kFileAssocProgIdMax + 1];
  wchar_t extension[MAX_PATH];
  wchar_t description[MAX_PATH];
};

typedef std::vector<FileAssocEntry> FileAssocList;

// E_INVALIDARG for an empty extension or a ProgID longer than 15 characters.
HRESULT FileAssoc_AddEntry(FileAssocList* list, const wchar_t* extension, const wchar_t* progId,
                           const wchar_t* description);
// The program's own entries (the project file type).
HRESULT FileAssoc_AddProgramEntries(FileAssocList* list);
void FileAssoc_Check(FileAssocEntry* entry);
void FileAssoc_Register(FileAssocEntry* entry);
int FileAssoc_AnyMissing(FileAssocList* list);
// Checks every entry and asks once about those not associated; a Yes
// registers them. Returns the notify check box as the user left it.
BOOL FileAssoc_CheckAndAsk(FileAssocList* list, BOOL notify, const wchar_t* question);
// Creates or opens the key and writes a REG_SZ value of `bytes` bytes.
bool Registry_SetString(HKEY root, const wchar_t* subKey, const wchar_t* valueName, const wchar_t* text, DWORD bytes);

// Answers the question with its check box in place of the user (tests):
// (question, in/out notify) → IDYES or IDNO.
struct IFileAssocAnswers {
  virtual int AnswerAssociation(const wchar_t* question, BOOL* notify) = 0;

 protected:
  ~IFileAssocAnswers() = default;
};
// Installs the answers (null takes them back: the box asks); returns the ones
// they replace.
IFileAssocAnswers* FileAssoc_InstallAnswers(IFileAssocAnswers* answers);

// The start-up check: when the preference is on and a type is not
// associated, queues command 33240. Returns 1 when it was queued.
int FileAssoc_StartupCheck();
