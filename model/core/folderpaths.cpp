/*
 * Finds the folder for a kind of file, such as recordings or renders, and stores the user's choice
 * of it. Two function tables do the work: one reads mostly application preferences, the other
 * builds folders beside the project file from a project slot or a class subfolder name. The public
 * Project_ functions pick the project's own table if it has one, else the default, and forward the
 * call. Both tables share the kind rows, which tie a kind to its class, its project slot and its
 * preference text. The get operations return S_FALSE for a plain success and S_OK only when the
 * call created the folder.
 */
#include "model/core/folderpaths.h"

#include <shlobj.h>

#include <cstddef>
#include <string>

#include "framework/appprefs.h"
#include "kernel/fileio/qzdirectory.h"
#include "kernel/text/qzlang.h"
#include "kernel/vocabulary/results.h"
#include "model/core/project.h"
#include "model/core/projectfolders.h"

namespace {


// Kinds can share a project slot: kinds 2 and 14 both use slot 18, so setting one in a project
// changes the other, although their preference texts are separate.
struct FolderKindRow {
  int kind;
  int folderClass;
  int projectSlot;    // index into QZPROJECT::folderSlots
  size_t prefOffset;  // offset of the preference text in AppPrefs
};

// Storing offsets instead of pointers keeps the table constant; PreferenceSlot adds the offset to
// g_appPrefs to reach the text.
#define PREF(field) offsetof(AppPrefs, field)
// Looked up in order; the first row of a kind wins.
const FolderKindRow kKinds[] = {
    {0, 2, 16, PREF(folders.mediaPath)},
    {1, 3, 17, PREF(folders.generatedMusicPath)},
    {2, 4, 18, PREF(folders.renderedMediaPath)},
    {3, 7, 20, PREF(folders.renderPath)},
    {4, 5, 21, PREF(prerenderFolderPath)},
    {5, 6, 19, PREF(recordPath)},
    {16, 8, 22, PREF(folders.discImagesPath)},
    {17, 9, 3, PREF(folders.bdBurnImagePath)},
    {6, 10, 1, PREF(folders.importedMediaPath)},
    {7, 2, 2, PREF(folders.vobImportPath)},
    {8, 2, 0, PREF(folders.capturePath)},
    {9, 2, 10, PREF(folders.cdExtractPath)},
    {10, 2, 13, PREF(folders.getMediaPath)},
    {12, 2, 15, PREF(folders.photoPath)},
    {11, 4, 14, PREF(folders.snapshotSavePath)},
    {13, 4, 11, PREF(folders.mixToNewTrackPath)},
    {14, 4, 18, PREF(folders.newTakesPath)},
    {18, 8, 5, PREF(folders.vcdBurnImagePath)},
    {19, 8, 6, PREF(folders.printToTapeImagePath)},
    {20, 8, 7, PREF(folders.kintoRenderImagePath)},
    {21, 8, 8, PREF(folders.multimediaBurnImagePath)},
    {22, 8, 9, PREF(folders.daoBurnImagePath)},
};
#undef PREF

struct FolderClassRow {
  int folderClass;
  UINT subfolderString;
  int projectSlot;  // subfolder-name slot, -1 for none
};
const FolderClassRow kClasses[] = {
    {2, 18501, 23}, {3, 18502, 24}, {4, 18503, 25}, {5, 18505, 28}, {6, 18506, 26},
    {7, 18504, 27}, {8, 18507, 29}, {9, 18508, 30}, {10, 18558, -1},
};

const FolderKindRow* FindKind(int kind) {
  for (const FolderKindRow& row : kKinds)
    if (row.kind == kind) return &row;
  return nullptr;
}

const FolderClassRow* FindClass(int folderClass) {
  for (const FolderClassRow& row : kClasses)
    if (row.folderClass == folderClass) return &row;
  return nullptr;
}

// The field has to be a character array inside AppPrefs with room for 260 characters, because
// WriteSlot writes up to that size.
wchar_t* PreferenceSlot(const FolderKindRow& row) {
  return reinterpret_cast<wchar_t*>(reinterpret_cast<char*>(&g_appPrefs) + row.prefOffset);
}

// The null for a missing project is turned into E_INVALIDARG by WriteSlot; a caller that reads the
// text has to test the project first.
wchar_t* ProjectSlot(QZPROJECT* project, const FolderKindRow& row) {
  return project ? project->folderSlots[row.projectSlot] : nullptr;
}

// Copies the folder out and creates it when asked; the get operations' result.
HRESULT Deliver(const wchar_t* path, wchar_t* dst, int size, BOOL create) {
  // The copy is cut to the caller's buffer, and the folder is then created from that copy, so a
  // short buffer also shortens the folder that is made.
  lstrcpynW(dst, path ? path : L"", size);
  if (!create) return S_FALSE;
  // Has to be asked before the creation, since afterwards the directory exists either way and S_OK
  // could not be told from S_FALSE.
  const BOOL existed = QzIsDirectory(dst);
  if (FAILED(QzCreateDirectory(dst))) return QZ_E_CANNOTMAKEFOLDER;
  return existed ? S_FALSE : S_OK;
}

// Checks the buffer and the kind; an unknown kind leaves an empty path.
HRESULT CheckGet(wchar_t* dst, int size, int kind, const FolderKindRow** row) {
  if (!dst || size <= 0) return E_INVALIDARG;
  dst[0] = 0;
  *row = FindKind(kind);
  return *row ? S_OK : E_INVALIDARG;
}

HRESULT WriteSlot(wchar_t* slot, const wchar_t* path) {
  if (!slot || !path) return E_INVALIDARG;
  lstrcpynW(slot, path, 260);
  return S_OK;
}

// Preference-folder table.

HRESULT PrefGet(wchar_t* dst, int size, QZPROJECT* project, BOOL create, int kind) {
  const FolderKindRow* row = nullptr;
  HRESULT hr = CheckGet(dst, size, kind, &row);
  if (FAILED(hr)) return hr;
  // Print-to-tape shares the prerender folder here: swapping the row before the next test also
  // makes it use the project's prerender slot.
  if (kind == QZFOLDER_PRINT_TO_TAPE) row = FindKind(QZFOLDER_PRERENDER);
  // Only these two kinds are read from the project; the others come from the preferences even when
  // a project is given.
  const bool projectKept = row->kind == QZFOLDER_PRERENDER || row->kind == QZFOLDER_RECORD;
  const wchar_t* text = projectKept && project ? ProjectSlot(project, *row) : PreferenceSlot(*row);
  return Deliver(text, dst, size, create);
}

HRESULT PrefSet(const wchar_t* path, QZPROJECT* project, int kind) {
  const FolderKindRow* row = FindKind(kind);
  if (!row) return E_INVALIDARG;
  return WriteSlot(ProjectSlot(project, *row), path);
}

HRESULT PrefGetRaw(wchar_t* dst, int size, QZPROJECT* /*project*/, BOOL create, int kind) {
  const FolderKindRow* row = nullptr;
  HRESULT hr = CheckGet(dst, size, kind, &row);
  if (FAILED(hr)) return hr;
  return Deliver(PreferenceSlot(*row), dst, size, create);
}

HRESULT PrefSetRaw(const wchar_t* path, QZPROJECT* project, int /*flag*/, int kind) {
  const FolderKindRow* row = FindKind(kind);
  if (!row) return E_INVALIDARG;
  const bool projectKept = kind == QZFOLDER_PRERENDER || kind == QZFOLDER_RECORD;
  // For the two project-kept kinds a null project gives a null slot, which WriteSlot rejects; the
  // other kinds need no project.
  return WriteSlot(projectKept ? ProjectSlot(project, *row) : PreferenceSlot(*row), path);
}

// Preference folders have no class subfolders, so the name is empty for any class and the call
// still succeeds.
HRESULT PrefClassName(wchar_t* dst, int size, int /*folderClass*/) {
  if (!dst || size <= 0) return E_INVALIDARG;
  dst[0] = 0;
  return S_OK;
}

// Fills the last entry of both tables.
HRESULT Reserved() { return S_OK; }

// Project-folder table.

HRESULT ProjectClassName(wchar_t* dst, int size, int folderClass) {
  if (!dst || size <= 0) return E_INVALIDARG;
  dst[0] = 0;
  const FolderClassRow* row = FindClass(folderClass);
  if (!row) return QZ_E_NOTFOUND;
  QzLoadString(nullptr, row->subfolderString, dst, size);
  return S_OK;
}

// The subfolder of the kind's class: the project's own name for it, else the default.
std::wstring SubfolderName(QZPROJECT* project, const FolderKindRow& row) {
  const FolderClassRow* folderClass = FindClass(row.folderClass);
  if (!folderClass) return {};
  // The slot test comes first because class 10 has slot -1, which would index before the array;
  // that class always takes its name from string 18558.
  if (project && folderClass->projectSlot >= 0 && project->folderSlots[folderClass->projectSlot][0])
    return project->folderSlots[folderClass->projectSlot];
  return QzGetString(nullptr, folderClass->subfolderString);
}

// The preference folder wins over the user's documents folder. The result ends in a backslash so
// that a subfolder can be appended directly, or is empty when neither source gives a path.
std::wstring DefaultDocumentsFolder() {
  std::wstring folder = g_appPrefs.folders.defaultFolder;
  if (folder.empty()) {
    wchar_t documents[MAX_PATH] = {};
    if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, documents)))
      folder = documents;
  }
  if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
  return folder;
}

// The folder the project-folder table gives for the kind.
void BuildProjectFolder(QZPROJECT* project, const FolderKindRow& row, const wchar_t* slot, wchar_t* out) {
  const std::wstring subfolder = SubfolderName(project, row);
  // An untitled project has no file location to build on, so without a slot text it gets the
  // subfolder below the default folder, as a null project does. Once it has a slot text it goes
  // through ProjectFolders_BuildPath like a saved one.
  if (!project || (project->untitled && !slot[0])) {
    std::wstring path = DefaultDocumentsFolder() + subfolder;
    if (!path.empty() && path.back() != L'\\') path += L'\\';
    lstrcpynW(out, path.c_str(), 260);
    return;
  }
  ProjectFolders_BuildPath(out, 260, project->path, slot, subfolder.c_str());
}

HRESULT ProjectGet(wchar_t* dst, int size, QZPROJECT* project, BOOL create, int kind) {
  const FolderKindRow* row = nullptr;
  HRESULT hr = CheckGet(dst, size, kind, &row);
  if (FAILED(hr)) return hr;
  wchar_t path[260] = {};
  BuildProjectFolder(project, *row, project ? ProjectSlot(project, *row) : L"", path);
  return Deliver(path, dst, size, create);
}

HRESULT ProjectSet(const wchar_t* path, QZPROJECT* project, int kind) {
  const FolderKindRow* row = FindKind(kind);
  // An empty path is refused here; a slot is emptied through ProjectSetRaw, by choosing the
  // derived folder.
  if (!row || !project || !path || !path[0]) return E_INVALIDARG;
  return WriteSlot(ProjectSlot(project, *row), path);
}

// Returns the slot text as stored, which may be relative, where ProjectGet returns the resolved
// folder. With an empty slot the two give the same answer.
HRESULT ProjectGetRaw(wchar_t* dst, int size, QZPROJECT* project, BOOL create, int kind) {
  const FolderKindRow* row = nullptr;
  HRESULT hr = CheckGet(dst, size, kind, &row);
  if (FAILED(hr)) return hr;
  const wchar_t* slot = project ? ProjectSlot(project, *row) : L"";
  if (!slot[0]) return ProjectGet(dst, size, project, create, kind);
  lstrcpynW(dst, slot, size);
  if (!create) return S_FALSE;
  // The stored text may be relative; the folder made is the resolved one.
  wchar_t resolved[260] = {};
  BuildProjectFolder(project, *row, slot, resolved);
  const BOOL existed = QzIsDirectory(resolved);
  if (FAILED(QzCreateDirectory(resolved))) return QZ_E_CANNOTMAKEFOLDER;
  return existed ? S_FALSE : S_OK;
}

std::wstring WithBackslash(const wchar_t* path) {
  std::wstring text(path ? path : L"");
  if (!text.empty() && text.back() != L'\\' && text.back() != L'/') text += L'\\';
  return text;
}

// Case and a missing final separator do not matter, so "C:\Media" equals "c:\media\". Separators
// inside the text are not converted: "C:/Media" and "C:\Media" differ.
bool SameFolder(const wchar_t* a, const wchar_t* b) {
  return lstrcmpiW(WithBackslash(a).c_str(), WithBackslash(b).c_str()) == 0;
}

// Whether `path` lies in `folder` (or is it), without regard to case.
bool InsideFolder(const std::wstring& folder, const wchar_t* path) {
  // The closing backslash keeps the match on whole folder names: "C:\Proj\" is not a prefix of
  // "C:\Project2\", though "C:\Proj" would be one of "C:\Project2". An empty folder contains
  // nothing.
  const std::wstring outer = WithBackslash(folder.c_str()), inner = WithBackslash(path);
  return !outer.empty() && inner.size() >= outer.size() &&
         CompareStringOrdinal(inner.c_str(), static_cast<int>(outer.size()), outer.c_str(),
                              static_cast<int>(outer.size()), TRUE) == CSTR_EQUAL;
}

// Sets the folder only when it changes it: the folder it is already is left
// as it is (S_FALSE), and so is one outside the project's folder unless
// forced; the kind's folder beside the project empties the slot, so that the
// folder follows the project file when it moves.
HRESULT ProjectSetRaw(const wchar_t* path, QZPROJECT* project, int force, int kind) {
  const FolderKindRow* row = FindKind(kind);
  if (!row || !project || !path || !path[0]) return E_INVALIDARG;
  wchar_t* slot = ProjectSlot(project, *row);
  wchar_t current[260] = {};
  BuildProjectFolder(project, *row, slot, current);
  // This test precedes the force test, so even a forced call returns S_FALSE when the folder stays
  // the same.
  if (SameFolder(current, path)) return S_FALSE;
  wchar_t projectFolder[260] = {};
  ProjectFolders_GetProjectFolder(project->path, projectFolder, 260);
  // An untitled project has no folder of its own, so the default folder decides what counts as
  // inside.
  const std::wstring home = project->untitled ? DefaultDocumentsFolder() : std::wstring(projectFolder);
  if (!force && !InsideFolder(home, path)) return S_FALSE;
  wchar_t derived[260] = {};
  // The empty slot text yields the folder the kind would have without a choice of its own, which
  // is compared with the new path.
  BuildProjectFolder(project, *row, L"", derived);
  if (SameFolder(derived, path)) {
    slot[0] = L'\0';
    return S_OK;
  }
  wchar_t stored[260] = {};
  // An untitled project keeps the path as given, as there is no project location to make it
  // relative to; the comma expression then yields S_OK.
  HRESULT hr = project->untitled ? (lstrcpynW(stored, path, 260), S_OK)
                                 : ProjectFolders_MakeRelative(stored, 260, project->path, path);
  if (FAILED(hr)) return hr;
  // Written only after the conversion has succeeded, so a failure leaves the earlier choice in
  // place.
  return WriteSlot(ProjectSlot(project, *row), stored);
}

// Null until FolderTable_ChooseDefault runs; until then the default follows the
// useProjectFolderPrefs preference at each call, and afterwards changes to that preference have no
// effect on it.
const QZFOLDERTABLE* g_defaultTable;

const QZFOLDERTABLE* TableOf(const QZPROJECT* project) {
  if (project && project->folderTable) return static_cast<const QZFOLDERTABLE*>(project->folderTable);
  return FolderTable_GetDefault();
}

}  // namespace

const QZFOLDERTABLE FolderTable_Preferences = {PrefGet, PrefSet, PrefGetRaw, PrefSetRaw, PrefClassName, Reserved};
const QZFOLDERTABLE FolderTable_ProjectFolders = {ProjectGet,    ProjectSet,       ProjectGetRaw,
                                                  ProjectSetRaw, ProjectClassName, Reserved};

const QZFOLDERTABLE* FolderTable_GetDefault() {
  if (g_defaultTable) return g_defaultTable;
  return g_appPrefs.useProjectFolderPrefs ? &FolderTable_Preferences : &FolderTable_ProjectFolders;
}

void Project_SetMediaInProjectFolders(QZPROJECT* project, BOOL managed) {
  if (!project) return;
  // The flag and the table are set together so that they agree; from here on the project no longer
  // follows the default table.
  project->mediaInProjectFolders = managed ? 1 : 0;
  project->folderTable = managed ? &FolderTable_ProjectFolders : &FolderTable_Preferences;
}

// Affects projects without a table of their own, as TableOf looks at the project's table first.
void FolderTable_ChooseDefault(BOOL folderPreferenceFlag) {
  g_defaultTable = folderPreferenceFlag ? &FolderTable_Preferences : &FolderTable_ProjectFolders;
}

HRESULT Project_GetFolderPath(wchar_t* dst, int size, QZPROJECT* project, BOOL create, int kind) {
  return TableOf(project)->getFolder(dst, size, project, create, kind);
}

HRESULT Project_SetFolderPath(const wchar_t* path, QZPROJECT* project, int kind) {
  return TableOf(project)->setFolder(path, project, kind);
}

HRESULT Project_GetFolderPathRaw(wchar_t* dst, int size, QZPROJECT* project, BOOL create, int kind) {
  return TableOf(project)->getFolderRaw(dst, size, project, create, kind);
}

// The flag is the force switch of the project-folder table, letting a folder outside the project's
// be stored; the preference table ignores it.
HRESULT Project_SetFolderPathRaw(const wchar_t* path, QZPROJECT* project, int flag, int kind) {
  return TableOf(project)->setFolderRaw(path, project, flag, kind);
}

// Gives -1 for an unknown kind, so the result has to be checked before it indexes folderSlots.
int FolderKind_ProjectSlot(int kind) {
  const FolderKindRow* row = FindKind(kind);
  return row ? row->projectSlot : -1;
}

// The -1 can mean an unknown class or, for class 10, one without a name slot in the project.
int FolderClass_ProjectSlot(int folderClass) {
  const FolderClassRow* row = FindClass(folderClass);
  return row ? row->projectSlot : -1;
}

UINT FolderClass_SubfolderString(int folderClass) {
  const FolderClassRow* row = FindClass(folderClass);
  return row ? row->subfolderString : 0;
}

// The buffer is optional, so a call can merely create the folder. Creation uses the full
// preference text even if the copy was cut, and success is S_OK whether or not the folder existed.
HRESULT App_GetDefaultFolder(wchar_t* dst, int size, QZPROJECT*, BOOL create) {
  if (dst && size > 0) lstrcpynW(dst, g_appPrefs.folders.defaultFolder, size);
  if (create && FAILED(QzCreateDirectory(g_appPrefs.folders.defaultFolder))) return QZ_E_FOLDERNOTMADE;
  return S_OK;
}
