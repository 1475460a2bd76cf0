/*
 * Turns a project's folder slots into a summary of coded text items, and back again. One table
 * pairs each code with its slot and both directions walk it, so a row added there is written and
 * read alike. The managed-folders flag has no row: both functions handle it after the slots, as
 * decimal text.
 */
#include "persistence/projectfolders.h"

#include <cwchar>

#include "model/core/project.h"

namespace {

constexpr DWORD kManagedCode = QzSummaryCode("pmng");
constexpr int kSlotChars = 260;

// Rows are found by code, not by position, and the slot numbers do not follow the row order:
// "prec" comes after "ppre" yet uses slot 19 to its 21. Slots 15 and 22 have no row, so neither
// function touches them.
struct SlotCode {
  DWORD code;
  int slot;         // index into QZPROJECT::folderSlots
  int folderClass;  // subfolder-name slots: the class whose default name it takes, else 0
};

// In the order the summary lists them.
const SlotCode kSlots[] = {
    {QzSummaryCode("pmed"), 16, 0}, {QzSummaryCode("pgmu"), 17, 0}, {QzSummaryCode("prmd"), 18, 0},
    {QzSummaryCode("prnd"), 20, 0}, {QzSummaryCode("ppre"), 21, 0}, {QzSummaryCode("prec"), 19, 0},
    {QzSummaryCode("pcap"), 0, 0},  {QzSummaryCode("pavc"), 1, 0},  {QzSummaryCode("pvob"), 2, 0},
    {QzSummaryCode("pcdx"), 10, 0}, {QzSummaryCode("pgtm"), 13, 0}, {QzSummaryCode("ppix"), 14, 0},
    {QzSummaryCode("pmix"), 11, 0}, {QzSummaryCode("ptak"), 12, 0}, {QzSummaryCode("pblu"), 3, 0},
    {QzSummaryCode("pvcd"), 5, 0},  {QzSummaryCode("pppt"), 6, 0},  {QzSummaryCode("pkto"), 7, 0},
    {QzSummaryCode("pmul"), 8, 0},  {QzSummaryCode("pdao"), 9, 0},  {QzSummaryCode("fmed"), 23, 2},
    {QzSummaryCode("fgmu"), 24, 3}, {QzSummaryCode("frmd"), 25, 4}, {QzSummaryCode("frnd"), 27, 7},
    {QzSummaryCode("fpre"), 28, 5}, {QzSummaryCode("frec"), 26, 6}, {QzSummaryCode("fdim"), 29, 8},
    {QzSummaryCode("fblu"), 30, 9}, {QzSummaryCode("nblu"), 4, 0},
};

void CopySlot(wchar_t* slot, const wchar_t* text) {
  if (!text) {
    slot[0] = L'\0';
    return;
  }
  wcsncpy(slot, text, kSlotChars - 1);
  // wcsncpy writes no terminator when the text fills its count: a 300-character path keeps its
  // first 259 characters and ends here.
  slot[kSlotChars - 1] = L'\0';
}

}  // namespace

const QZFOLDERTABLE* ProjectFolders_GetAccessors() { return &FolderTable_Preferences; }
const QZFOLDERTABLE* ProjectFolders_GetAccessorsV2() { return &FolderTable_ProjectFolders; }

HRESULT ProjectFolders_BuildFolderSummary(QZPROJECT* project, HQZSUMMARY* summary) {
  if (!summary) return E_POINTER;
  *summary = nullptr;
  if (!project) return E_INVALIDARG;
  // Filled under a local handle, so the caller's pointer stays null until every item is in.
  HQZSUMMARY built = nullptr;
  HRESULT hr = QzSummary_Create(&built);
  if (FAILED(hr)) return hr;
  for (const SlotCode& row : kSlots) {
    hr = QzSummary_SetItem(built, row.code, project->folderSlots[row.slot]);
    if (FAILED(hr)) break;
  }
  if (SUCCEEDED(hr)) {
    wchar_t flag[16];
    swprintf(flag, 16, L"%d", project->mediaInProjectFolders);
    hr = QzSummary_SetItem(built, kManagedCode, flag);
  }
  if (FAILED(hr)) {
    QzSummary_Destroy(built);
    return hr;
  }
  *summary = built;
  return S_OK;
}

HRESULT ProjectFolders_ApplyFolderSummary(QZPROJECT* project, HQZSUMMARY summary) {
  if (!project) return E_INVALIDARG;
  HRESULT first = S_OK;
  const QZFOLDERTABLE* defaults = FolderTable_GetDefault();
  for (const SlotCode& row : kSlots) {
    if (!row.folderClass || !defaults || !defaults->getClassSubfolderName) continue;
    HRESULT hr = defaults->getClassSubfolderName(project->folderSlots[row.slot], kSlotChars, row.folderClass);
    // A failure stops nothing: the later rows, the slots and the flag are still handled, and the
    // first failure is what the caller gets.
    if (FAILED(hr) && SUCCEEDED(first)) first = hr;
  }
  for (const SlotCode& row : kSlots) CopySlot(project->folderSlots[row.slot], QzSummary_GetItem(summary, row.code));
  const wchar_t* managed = QzSummary_GetItem(summary, kManagedCode);
  // A missing item, "0" or text that is no number clears the flag; "1" or another nonzero number
  // sets it.
  Project_SetMediaInProjectFolders(project, managed && wcstol(managed, nullptr, 10) != 0);
  return first;
}
