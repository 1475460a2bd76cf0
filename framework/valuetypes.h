// Self-describing typed value holders: one preference's names, type, version,
// default, range and current value.
#pragma once

#include <windows.h>

#include <cstdint>

// {BBB2DD23-9ECE-11D4-817F-00B0D0494062} and siblings.
extern const GUID QZTYPE_INT32;
extern const GUID QZTYPE_BOOL;
extern const GUID QZTYPE_STRING;
extern const GUID QZTYPE_DOUBLE;
extern const GUID QZTYPE_INT64;
extern const GUID QZTYPE_FLOATRGBA;

// Texts shared by the descriptors, each up to 63 characters plus terminator. Every descriptor
// below embeds this as `head`, the member name the template code relies on.
struct tQZTYPEDESC {
  wchar_t name[64];
  wchar_t displayName[64];
  wchar_t helpText[64];
};
void QzTypeDesc_SetTexts(tQZTYPEDESC* desc, const wchar_t* name, const wchar_t* displayName, const wchar_t* helpText);

// Descriptors are plain data copied byte for byte, and their exact size is the only check on their
// layout. This one is 388 bytes: 384 of text and 4 for the default. Changing a field changes the
// size callers must pass.
struct tQZTYPEDESC_BOOL {
  tQZTYPEDESC head;
  int32_t defaultValue;
};
struct tQZTYPEDESC_INT32 {
  tQZTYPEDESC head;
  // The holders act on the minimum, maximum and default; steps and hints are just carried along
  // for readers of the descriptor.
  int32_t minimum, maximum, smallStep, largeStep, defaultValue, hint1, hint2;
};
struct tQZTYPEDESC_DOUBLE {
  tQZTYPEDESC head;
  double minimum, maximum, smallStep, largeStep, defaultValue;
  int32_t precision, hint1, hint2;
};
enum : uint32_t {
  QZTYPE_STRING_FIXED = 1,   // fixed-capacity buffer allocated at Init
  QZTYPE_STRING_NARROW = 2,  // single-byte characters
};
struct tQZTYPEDESC_STRING {
  tQZTYPEDESC head;
  uint32_t flags;
  // Read only with QZTYPE_STRING_FIXED; it counts the terminator and must be at least 2.
  int32_t capacity;  // characters
  int32_t hint;
};

struct tQZTYPEINFO {
  GUID type;
  wchar_t name[64];
  wchar_t displayName[64];
  wchar_t helpText[64];
  uint8_t reserved[16];
};

// Both constants are 4 but belong to different words: the first is a bit in a holder's state, the
// second a bit in SetValue's flags argument.
enum : uint32_t {
  QZTYPE_STATE_MODIFIED = 4,
  QZTYPE_SET_NOMODIFY = 4,  // SetValue flag: do not mark modified
};

// Common interface for using a holder without knowing its value type. Call Init first, since it
// supplies the descriptor that limits and character width come from; ask GetValueSize for the room
// GetValue needs.
class CQzType {
 public:
  // Virtual so that a holder received from Clone can be deleted through this base.
  virtual ~CQzType() = default;
  virtual HRESULT Init(const void* descriptor, int size) = 0;
  virtual HRESULT GetInfo(tQZTYPEINFO* info) = 0;
  virtual HRESULT GetValue(void* buffer, int size, int* written) = 0;
  virtual HRESULT SetValue(const void* value, int size, uint32_t flags) = 0;
  virtual HRESULT GetValueSize(int* size) = 0;
  virtual HRESULT Validate(void* value, int size) = 0;
  virtual HRESULT Clone(CQzType** out) = 0;
  virtual HRESULT GetDescriptor(void* buffer, int size, int* written) = 0;
  virtual HRESULT GetDescriptorSize(int* size) = 0;

  uint32_t state = 0;
  // Carried over by Clone; the holders themselves never change it.
  uint32_t version = 0;
};

typedef HRESULT (*QzTypeCreateFn)(CQzType** out);

// A holder's descriptor and the queries answered from it alone; `Type` is
// the value type the holder names in GetInfo.
template <typename Desc, const GUID& Type>
class CQzDescribedType : public CQzType {
 public:
  HRESULT GetInfo(tQZTYPEINFO* info) override;
  HRESULT GetDescriptor(void* buffer, int size, int* written) override;
  HRESULT GetDescriptorSize(int* size) override;
  Desc desc{};

 protected:
  // The descriptor given (or `builtIn` when none is), checked for its size.
  HRESULT TakeDescriptor(const void* descriptor, int size, const Desc& builtIn);
};

// A holder of one value of fixed size T that starts at its descriptor's default.
template <typename Desc, typename T, const GUID& Type>
class CQzValueType : public CQzDescribedType<Desc, Type> {
 public:
  HRESULT GetValue(void* buffer, int size, int* written) override;
  HRESULT GetValueSize(int* size) override;
  // Stays 0 until Init replaces it with the descriptor's default.
  T value = 0;

 protected:
  HRESULT InitValue(const void* descriptor, int size, const Desc& builtIn);
};

// A number kept within its descriptor's minimum and maximum.
template <typename Desc, typename T, const GUID& Type>
class CQzRangedType : public CQzValueType<Desc, T, Type> {
 public:
  // Pulls an out-of-range number to the nearest limit and succeeds; only a null pointer or a wrong
  // size is refused.
  HRESULT SetValue(const void* value, int size, uint32_t flags) override;
  // Writes the corrected number back into the caller's buffer, so a caller can see what SetValue
  // would store.
  HRESULT Validate(void* value, int size) override;
};

// Made once, in valuetypes.cpp, for the holders below.
extern template class CQzDescribedType<tQZTYPEDESC_BOOL, QZTYPE_BOOL>;
extern template class CQzDescribedType<tQZTYPEDESC_INT32, QZTYPE_INT32>;
extern template class CQzDescribedType<tQZTYPEDESC_DOUBLE, QZTYPE_DOUBLE>;
extern template class CQzDescribedType<tQZTYPEDESC_STRING, QZTYPE_STRING>;
extern template class CQzValueType<tQZTYPEDESC_BOOL, int32_t, QZTYPE_BOOL>;
extern template class CQzValueType<tQZTYPEDESC_INT32, int32_t, QZTYPE_INT32>;
extern template class CQzValueType<tQZTYPEDESC_DOUBLE, double, QZTYPE_DOUBLE>;
extern template class CQzRangedType<tQZTYPEDESC_INT32, int32_t, QZTYPE_INT32>;
extern template class CQzRangedType<tQZTYPEDESC_DOUBLE, double, QZTYPE_DOUBLE>;

// Has no range, so it sits on the value base and brings its own SetValue and Validate, which check
// only pointer and size.
class CQzType_Bool_CheckBox : public CQzValueType<tQZTYPEDESC_BOOL, int32_t, QZTYPE_BOOL> {
 public:
  HRESULT Init(const void* descriptor, int size) override;
  HRESULT SetValue(const void* value, int size, uint32_t flags) override;
  HRESULT Validate(void* value, int size) override;
  HRESULT Clone(CQzType** out) override;
};

class CQzType_Int32_SliderEdit : public CQzRangedType<tQZTYPEDESC_INT32, int32_t, QZTYPE_INT32> {
 public:
  HRESULT Init(const void* descriptor, int size) override;
  HRESULT Clone(CQzType** out) override;
};

class CQzType_Double_SliderEdit : public CQzRangedType<tQZTYPEDESC_DOUBLE, double, QZTYPE_DOUBLE> {
 public:
  HRESULT Init(const void* descriptor, int size) override;
  HRESULT Clone(CQzType** out) override;
};

// Its value varies in length and lives in heap memory, so it skips the value base and handles
// storage, sizes and cloning itself.
class CQzType_String_Edit : public CQzDescribedType<tQZTYPEDESC_STRING, QZTYPE_STRING> {
 public:
  ~CQzType_String_Edit() override;
  HRESULT Init(const void* descriptor, int size) override;
  HRESULT GetValue(void* buffer, int size, int* written) override;
  HRESULT SetValue(const void* value, int size, uint32_t flags) override;
  HRESULT GetValueSize(int* size) override;
  HRESULT Validate(void* value, int size) override;
  HRESULT Clone(CQzType** out) override;
  // Owned GlobalAlloc memory, released by the destructor; a second holder must be made through
  // Clone to get its own block.
  void* buffer = nullptr;
  // Includes the terminator, and is 0 whenever buffer is null.
  int32_t capacity = 0;  // characters

 private:
  // Bytes per character, taken from the current descriptor; capacity times this is the value's
  // size in bytes.
  int CharSize() const { return (desc.flags & QZTYPE_STRING_NARROW) ? 1 : 2; }
};
