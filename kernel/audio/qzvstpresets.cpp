/*
 * Moves programs between three places: the instance's parameter values, the effect's own programs,
 * and program or bank files. Loading parses the whole file before the effect is touched, then
 * writes to the effect and from there to the instance. Saving a program takes the name from the
 * effect and the values from the instance. Saving a bank has to walk the effect through its
 * programs, because values can be read and set only for the current one, and afterwards returns to
 * the program it started from.
 */
#include "kernel/audio/qzvstpresets.h"

#include <medparam.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "kernel/audio/qzvstabi.h"
#include "kernel/audio/qzvstpresetfiles.h"
#include "kernel/vocabulary/results.h"

const IID IID_IQzVstPresets = {0xf88ac773, 0x68bc, 0x4d34, {0xb5, 0x39, 0x17, 0xad, 0x42, 0x08, 0xba, 0x07}};

namespace {

// A text that does not fit makes the conversion fail without a terminator, so the last byte is set
// to zero by hand; at most 23 bytes of name remain.
std::string Narrowed(const wchar_t* text) {
  char bytes[kQzVstProgramNameBytes] = {};
  WideCharToMultiByte(CP_ACP, 0, text ? text : L"", -1, bytes, kQzVstProgramNameBytes, nullptr, nullptr);
  bytes[kQzVstProgramNameBytes - 1] = 0;
  return bytes;
}

// The extension of one instance, made when it is asked for: it holds the
// instance (its values) and reaches the effect through the instance's processor.
class VstPresets final : public IQzVstPresets {
 public:
  VstPresets(IUnknown* owner, IMediaParams* values, CQzVstPrograms* programs)
      : owner_(owner), values_(values), programs_(programs) {
    // This one reference keeps the owner alive, and values_ and programs_ are used uncounted on
    // the strength of it.
    owner_->AddRef();
  }

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IQzVstPresets)) {
      *out = static_cast<IQzVstPresets*>(this);
      AddRef();
      return S_OK;
    }
    // Other interfaces, IUnknown included, are answered by the owner, so a caller comparing
    // identities sees the instance and not this object.
    return owner_->QueryInterface(iid, out);
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ULONG(InterlockedIncrement(&refs_)); }
  // Counts this object alone; the owner's reference is given back in the destructor when the count
  // reaches zero.
  STDMETHODIMP_(ULONG) Release() override {
    const LONG left = InterlockedDecrement(&refs_);
    if (!left) delete this;
    return ULONG(left);
  }

  STDMETHODIMP LoadProgramFile(const wchar_t* path) override {
    std::vector<uint8_t> bytes;
    HRESULT hr = QzVstFile_ReadAll(path, &bytes);
    QzVstProgramData program;
    if (SUCCEEDED(hr)) hr = QzVstFxp_Read(bytes.data(), bytes.size(), Owner(), &program);
    if (FAILED(hr)) return hr;
    return Apply(program);
  }

  STDMETHODIMP SaveProgramFile(const wchar_t* path) override {
    QzVstProgramData program;
    HRESULT hr = Current(&program);
    return SUCCEEDED(hr) ? QzVstFile_WriteAll(path, QzVstFxp_Write(Owner(), program)) : hr;
  }

  STDMETHODIMP LoadBankFile(const wchar_t* path) override {
    std::vector<uint8_t> bytes;
    HRESULT hr = QzVstFile_ReadAll(path, &bytes);
    QzVstBankData bank;
    if (SUCCEEDED(hr)) hr = QzVstFxb_Read(bytes.data(), bytes.size(), Owner(), &bank);
    if (FAILED(hr)) return hr;
    // A bank of 16 programs read into an effect with 8 fills those 8 and ignores the others; a
    // bank of 4 leaves the effect's last 4 as they were.
    const int32_t count = std::min<int32_t>(programs_->ProgramCount(), int32_t(bank.programs.size()));
    for (int32_t i = 0; i < count && SUCCEEDED(hr); ++i) {
      // Put writes to whichever program is current, so the effect is switched first. The
      // instance's values stay out of this loop and follow in SelectProgram.
      hr = programs_->SetProgram(i);
      if (SUCCEEDED(hr)) hr = Put(bank.programs[size_t(i)]);
    }
    if (SUCCEEDED(hr)) hr = SelectProgram(0);
    return hr;
  }

  STDMETHODIMP SaveBankFile(const wchar_t* path) override {
    int32_t current = 0;
    HRESULT hr = programs_->CurrentProgram(&current);
    // The effect hears the instance's values first: they are the current program's.
    for (int32_t p = 0; p < programs_->ParamCount() && SUCCEEDED(hr); ++p) {
      MP_DATA v = 0.0f;
      hr = values_->GetParam(DWORD(p), &v);
      if (SUCCEEDED(hr)) hr = programs_->SetValue(p, v);
    }
    QzVstBankData bank;
    bank.current = current;
    for (int32_t i = 0; i < programs_->ProgramCount() && SUCCEEDED(hr); ++i) {
      // Read gets its values from the current program, so the switch must come before it.
      hr = programs_->SetProgram(i);
      QzVstProgramData program;
      if (SUCCEEDED(hr)) hr = Read(i, &program);
      bank.programs.push_back(program);
    }
    // Back to the program the user had, with the instance's values.
    const HRESULT back = programs_->SetProgram(current);
    // The instance's values are sent again after the switch back. This runs even when the walk
    // above failed, and a value that cannot be restored does not fail the save.
    for (int32_t p = 0; p < programs_->ParamCount() && SUCCEEDED(back); ++p) {
      MP_DATA v = 0.0f;
      if (SUCCEEDED(values_->GetParam(DWORD(p), &v))) programs_->SetValue(p, v);
    }
    // The first failure is the one reported, and with a failure of either kind the file is not
    // written.
    if (SUCCEEDED(hr)) hr = back;
    return SUCCEEDED(hr) ? QzVstFile_WriteAll(path, QzVstFxb_Write(Owner(), bank)) : hr;
  }

  STDMETHODIMP GetProgramCount(int* count) override {
    if (!count) return E_POINTER;
    *count = programs_->ProgramCount();
    return S_OK;
  }

  STDMETHODIMP GetProgramName(int index, wchar_t* buffer, int size) override {
    if (!buffer || size <= 0) return E_POINTER;
    // Cleared first, so that the failures below leave an empty string in the buffer.
    buffer[0] = 0;
    if (index < 0 || index >= programs_->ProgramCount()) return QZ_E_NOTFOUND;
    char name[kQzVstProgramNameBytes] = {};
    const HRESULT hr = programs_->ProgramName(index, name);
    if (FAILED(hr)) return hr;
    MultiByteToWideChar(CP_ACP, 0, name, -1, buffer, size);
    // The conversion writes no terminator when the buffer is too small: with a size of 8, at most
    // 7 characters of the name remain.
    buffer[size - 1] = 0;
    return S_OK;
  }

  STDMETHODIMP GetCurrentProgram(int* index) override {
    if (!index) return E_POINTER;
    // Starts at 0 because the caller's index is written even when the call fails.
    int32_t current = 0;
    const HRESULT hr = programs_->CurrentProgram(&current);
    *index = current;
    return hr;
  }

  // The effect's program, and its values become the instance's.
  STDMETHODIMP SelectProgram(int index) override {
    // If the effect refuses the index the loop does not run, and the instance keeps its values.
    HRESULT hr = programs_->SetProgram(index);
    for (int32_t p = 0; p < programs_->ParamCount() && SUCCEEDED(hr); ++p) {
      float v = 0.0f;
      hr = programs_->GetValue(p, &v);
      if (SUCCEEDED(hr)) hr = values_->SetParam(DWORD(p), v);
    }
    return hr;
  }

  STDMETHODIMP RenameProgram(const wchar_t* name) override {
    if (!name) return E_POINTER;
    return programs_->SetProgramName(Narrowed(name).c_str());
  }

 private:
  ~VstPresets() { owner_->Release(); }

  // Its parameter count sets how many values a written program has and is the count a file must
  // show to be accepted.
  QzVstFileOwner Owner() { return QzVstFileOwner{programs_->UniqueId(), programs_->Version(), programs_->ParamCount()}; }

  // The current program as the instance has it: the effect's name, the instance's values.
  HRESULT Current(QzVstProgramData* program) {
    int32_t current = 0;
    HRESULT hr = programs_->CurrentProgram(&current);
    // Zeroed, so a failed call that writes nothing yields an empty name.
    char name[kQzVstProgramNameBytes] = {};
    if (SUCCEEDED(hr)) hr = programs_->ProgramName(current, name);
    program->name = name;
    for (int32_t p = 0; p < programs_->ParamCount() && SUCCEEDED(hr); ++p) {
      MP_DATA v = 0.0f;
      hr = values_->GetParam(DWORD(p), &v);
      program->values.push_back(v);
    }
    return hr;
  }

  // Program i as the effect keeps it.
  HRESULT Read(int32_t i, QzVstProgramData* program) {
    // The name is asked for by index but the values below are not: the caller must have made i the
    // current program.
    char name[kQzVstProgramNameBytes] = {};
    HRESULT hr = programs_->ProgramName(i, name);
    program->name = name;
    for (int32_t p = 0; p < programs_->ParamCount() && SUCCEEDED(hr); ++p) {
      float v = 0.0f;
      hr = programs_->GetValue(p, &v);
      program->values.push_back(v);
    }
    return hr;
  }

  // The program's name and values into the effect's current program.
  HRESULT Put(const QzVstProgramData& program) {
    // Touches the effect only; Apply adds the instance's side.
    HRESULT hr = programs_->SetProgramName(program.name.c_str());
    for (size_t p = 0; p < program.values.size() && SUCCEEDED(hr); ++p) hr = programs_->SetValue(int32_t(p), program.values[p]);
    return hr;
  }

  // A program file's program: the effect's current program and the instance's values.
  HRESULT Apply(const QzVstProgramData& program) {
    HRESULT hr = Put(program);
    // Runs only after the effect has taken the name and all values, so a refusal there leaves the
    // instance unchanged. The file reader has already matched the number of values to the
    // parameter count.
    for (size_t p = 0; p < program.values.size() && SUCCEEDED(hr); ++p) hr = values_->SetParam(DWORD(p), program.values[p]);
    return hr;
  }

  // Starts at 1 for the pointer that QzVstPresets_Create hands out, which is why no AddRef is made
  // there.
  LONG refs_ = 1;
  IUnknown* owner_;
  IMediaParams* values_;  // the owner's, held through it
  CQzVstPrograms* programs_;
};

}  // namespace

HRESULT QzVstPresets_Create(IUnknown* owner, IMediaParams* values, CQzVstPrograms* programs, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // Checked after the out pointer is cleared, so a caller that gets a failure also gets null.
  if (!owner || !values || !programs || programs->ProgramCount() <= 0) return E_NOINTERFACE;
  auto* made = new (std::nothrow) VstPresets(owner, values, programs);
  if (!made) return E_OUTOFMEMORY;
  *out = static_cast<IQzVstPresets*>(made);
  return S_OK;
}
