// The VST preset extension of an audio plug-in instance: the programs of a
// VST effect, chosen by index, renamed, and kept in program (.fxp) and bank
// (.fxb) files (kernel/audio/qzvstpresetfiles.h). The instance's parameter
// values stay what the program sends the effect: a program chosen or read
// from a file becomes the instance's values, and the values the instance has
// are the current program's when it is written. The extension names files
// by path: the windows that offer it ask the user for them.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <cstdint>

// {F88AC773-68BC-4D34-B539-17AD4208BA07}
extern const IID IID_IQzVstPresets;
struct IQzVstPresets : public IUnknown {
  // The program file's program becomes the current program (its name and values).
  virtual HRESULT STDMETHODCALLTYPE LoadProgramFile(const wchar_t* path) = 0;
  virtual HRESULT STDMETHODCALLTYPE SaveProgramFile(const wchar_t* path) = 0;
  // Every program of the bank file, then program 0 chosen.
  virtual HRESULT STDMETHODCALLTYPE LoadBankFile(const wchar_t* path) = 0;
  virtual HRESULT STDMETHODCALLTYPE SaveBankFile(const wchar_t* path) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetProgramCount(int* count) = 0;
  // Program n's name; QZ_E_NOTFOUND past the end.
  virtual HRESULT STDMETHODCALLTYPE GetProgramName(int index, wchar_t* buffer, int size) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCurrentProgram(int* index) = 0;
  virtual HRESULT STDMETHODCALLTYPE SelectProgram(int index) = 0;
  // Renames the current program (cut to what a program name holds).
  virtual HRESULT STDMETHODCALLTYPE RenameProgram(const wchar_t* name) = 0;
};

// The programs of a processor's effect, as the instance reaches them. Calls
// come on the GUI thread; each is guarded (a call that throws answers a failure).
class CQzVstPrograms {
 public:
  virtual int32_t UniqueId() = 0;
  virtual int32_t Version() = 0;
  virtual int32_t ProgramCount() = 0;
  virtual int32_t ParamCount() = 0;
  virtual HRESULT CurrentProgram(int32_t* index) = 0;
  virtual HRESULT SetProgram(int32_t index) = 0;
  // name: at least kQzVstProgramNameBytes.
  virtual HRESULT ProgramName(int32_t index, char* name) = 0;
  virtual HRESULT SetProgramName(const char* name) = 0;
  // The effect's own values, and values handed to it at once.
  virtual HRESULT GetValue(int32_t param, float* value) = 0;
  virtual HRESULT SetValue(int32_t param, float value) = 0;

 protected:
  virtual ~CQzVstPrograms() = default;
};

struct IMediaParams;
// The extension of an instance (`owner`, its values `values`) over its
// processor's programs; E_NOINTERFACE for an effect without programs.
HRESULT QzVstPresets_Create(IUnknown* owner, IMediaParams* values, CQzVstPrograms* programs, void** out);
