// The file-open object scripts reach as Tavro.FileOpen: a list of files to
// open as the user opens them (media, projects and the other kinds the open
// list knows), classified as they are added, then opened in one pass. Media
// only join the current project; a project among them replaces it, which
// closes the run's undo step before and opens a new one on the new project
// after. A sink the script gives hears of every file with its open type and
// status. The only service object that keeps state between calls.
#pragma once

#include <cstdint>

#include "scripting/objectbase.h"

struct OpenList;

// The open types of a classification (OpenType_Bit) that are media, and
// those that open as or into a project.
constexpr uint32_t kFileOpenMediaTypes = 0x1E;
constexpr uint32_t kFileOpenProjectTypes = 0x5E820;
// The sink's member that hears of each opened file (path, open type, status);
// a sink without it (a JScript function) is called itself.
constexpr wchar_t kFileOpenSinkMember[] = L"FileOpened";

class ScriptFileOpenObject final : public ScriptObject {
 public:
  static ScriptFileOpenObject* Create(ScriptRoot* root);  // count 1; null when out of memory

 protected:
  const ScriptMember* Members(int* count) const override;
  HRESULT Call(DISPID id, WORD flags, const ScriptArgs& args, VARIANT* result) override;

 private:
  explicit ScriptFileOpenObject(ScriptRoot* root) : ScriptObject(root) {}
  ~ScriptFileOpenObject() override;
  HRESULT AddFile(const ScriptArgs& args);
  HRESULT SetSink(const ScriptArgs& args);
  HRESULT OpenFiles(const ScriptArgs& args);
  HRESULT BeforeOpen();
  void AfterOpen(HRESULT result);
  void Report(const wchar_t* path, int type, HRESULT status);

  OpenList* list_ = nullptr;
  IDispatch* sink_ = nullptr;
  LONG option_ = 0;           // not 0: the files are added to the current project
  bool mediaOnly_ = false;
  bool replacesProject_ = false;
  bool reopenStep_ = false;   // the run's undo step was closed for a new project
  uint32_t types_ = 0;        // the open types the last classification found
};
