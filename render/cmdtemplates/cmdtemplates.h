// Command markers' properties: the command properties dialog with the
// built-in commands and the caption markup of the caption commands, and the
// user's named command templates, kept in one program-wide list and stored
// as "cmdtemp.xml" (UTF-16) in the user's application-data folder.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

constexpr int kCommandCommentChars = 4000;
constexpr int kCommandParameterChars = 4000;
constexpr int kCommandNameChars = 1000;

// What the marker bar hands the dialog and takes back.
struct CommandEditRecord {
  HWND dialog;  // while the dialog is open
  int64_t position;
  wchar_t comment[kCommandCommentChars];
  wchar_t parameter[kCommandParameterChars];
  wchar_t command[kCommandNameChars];
};

constexpr int kTemplateNameChars = 260;
constexpr int kTemplateCommandChars = 500;
constexpr int kTemplateParameterChars = 3500;
constexpr int kTemplateCommentChars = 3500;

// One template of the list.
struct CommandTemplate {
  wchar_t name[kTemplateNameChars];
  wchar_t command[kTemplateCommandChars];
  wchar_t parameter[kTemplateParameterChars];
  wchar_t comment[kTemplateCommentChars];
};

// The dialog's controls (dialog 187).
enum : int {
  IDD_COMMAND_PROPERTIES = 187,
  IDC_COMMAND_TOOLBAR = 1052,
  IDC_COMMAND_SAVE_TEMPLATE = 1050,
  IDC_COMMAND_DELETE_TEMPLATE = 1051,
  IDC_COMMAND_COMMAND = 1858,
  IDC_COMMAND_TEMPLATE = 1859,
  IDC_COMMAND_PARAMETER = 1860,
  IDC_COMMAND_POSITION = 1861,
  IDC_COMMAND_COMMENT = 1862,
};

// The built-in commands (strings 46001 to 46014) and the untitled template's name.
constexpr UINT kBuiltInCommandFirst = 46001;
constexpr UINT kBuiltInCommandLast = 46014;
constexpr UINT kCaptionCommandFirst = 46011;
constexpr UINT kUntitledTemplate = 1649;

// 1 to 4 for the caption commands 608CC1 to 608CC4 (any letter case), else 0.
int CommandTemplate_GetCaptionKind(const wchar_t* command);

// The list. Load reads "cmdtemp.xml" into it (QZ_E_FILEMISSING when it
// cannot be opened, QZ_E_SHORTRECORD for a short read, QZ_E_NOTFOUND without
// a TEMPLATES element, QZ_E_MALFORMED when it is no XML; the list keeps what
// was there). Save writes the list (QZ_E_SAVEFAILED when the file cannot be
// created, QZ_E_WRITEFAILED when a line was written short).
HRESULT CommandTemplates_Load();
HRESULT CommandTemplates_Save();
// At shutdown: saves the list when there is one and destroys it.
void CommandTemplates_SaveAndFree();
// Replaces the command, parameter and comment of the template of that name
// (any letter case) or appends a new one.
HRESULT CommandTemplates_Store(const wchar_t* name, const CommandEditRecord* record);
// E_FAIL when there is no template of that name.
HRESULT CommandTemplates_Delete(const wchar_t* name);
// The first template equal to the record (any letter case): S_OK with its
// name, else the untitled name and 1.
HRESULT CommandTemplates_FindForRecord(const CommandEditRecord* record, wchar_t* name, int size);
// The template's texts into the open dialog; E_FAIL when there is none.
HRESULT CommandTemplates_Apply(HWND dialog, const wchar_t* name);
// Every template name in list order.
void CommandTemplates_FillCombo(HWND combo);
// The list (created on first use), its count and items.
int CommandTemplates_Count();
const CommandTemplate* CommandTemplates_At(int index);
// Empties and destroys the list without saving it.
void CommandTemplates_Free();

// The file's path: the per-user application-data folder of this version and
// "cmdtemp.xml"; tests name another (null: the program's).
std::wstring CommandTemplates_FilePath();
void CommandTemplates_SetFilePath(const wchar_t* path);
// A text as the file stores it: "&" (unless it already reads "&amp;"), "<" and ">" escaped.
std::wstring CommandTemplates_Escape(const wchar_t* text);
