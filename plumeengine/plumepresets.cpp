/*
 * Turns a plug-in instance's persistent parameters into XML text and back, and keeps the list of
 * such files found in a plug-in folder and a user folder. Saving goes from the plug-in object
 * through the list to a preset, which builds the whole text in memory before it touches the file.
 * Loading walks the document and hands each value to the parameter with the same name and kind.
 * The plug-in's operations by name rescan both folders first, so entry pointers and indexes taken
 * before such a call are no longer valid. Writing and reading both rely on the thread's numeric
 * locale, from which printf and wcstod take the decimal sign.
 */
#include "plumeengine/plumepresets.h"

#include <shlobj.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <locale.h>

#include "kernel/fileio/qzdirectory.h"
#include "kernel/fileio/qzwholefile.h"
#include "kernel/vocabulary/results.h"
#include "plumeengine/plumeheap.h"
#include "plumeengine/plumeofxactions.h"
#include "plumeengine/plumeofxmodule.h"
#include "plumeengine/plumeparameter.h"
#include "plumeengine/plumeplugin.h"
#include "plumeengine/plumexmldom.h"

using plumexml::Attribute;
using plumexml::EachChild;
using plumexml::Same;
using plumexml::TextOf;

namespace {

// The numeric locale of this thread only is "English" (or C) while it lives.
class ThreadNumericLocale {
 public:
  ThreadNumericLocale() {
    // Per-thread mode has to be on before the first setlocale that changes anything, or the change
    // would reach the other threads.
    previous_mode_ = _configthreadlocale(_ENABLE_PER_THREAD_LOCALE);
    const char* now = setlocale(LC_NUMERIC, nullptr);
    // Copied into a string, because a later setlocale call may overwrite the text it returned.
    previous_ = now != nullptr ? now : "C";
    if (setlocale(LC_NUMERIC, "English") == nullptr) setlocale(LC_NUMERIC, "C");
  }
  // Undoes the constructor in reverse: the locale is put back while the thread still has its own,
  // then the mode.
  ~ThreadNumericLocale() {
    setlocale(LC_NUMERIC, previous_.c_str());
    // -1 is the failure result of _configthreadlocale, so there is no earlier mode to return to.
    if (previous_mode_ != -1) _configthreadlocale(previous_mode_);
  }
  ThreadNumericLocale(const ThreadNumericLocale&) = delete;
  ThreadNumericLocale& operator=(const ThreadNumericLocale&) = delete;

 private:
  int previous_mode_ = -1;
  std::string previous_;
};

// The order is the mapping: KindOfElement adds the index to kFirstKind and PlumePreset_Text
// subtracts it. Index 2, OfxParamTypeRGB, is therefore kind 6, and a changed order would put
// values under another type's element.
const wchar_t* const kElementNames[] = {
    L"OfxParamTypeBoolean",   L"OfxParamTypeChoice",    L"OfxParamTypeRGB",      L"OfxParamTypeRGBA",
    L"OfxParamTypeInteger",   L"OfxParamTypeInteger2D", L"OfxParamTypeInteger3D", L"OfxParamTypeDouble",
    L"OfxParamTypeDouble2D",  L"OfxParamTypeDouble3D",  L"OfxParamTypeString",   L"OfxParamTypeCustom",
};
constexpr int32_t kFirstKind = kPlumeParamBoolean;  // kinds 4 to 15 in table order
// Keys lie within a million hours (100-ns units), well inside a 64-bit time.
constexpr double kPresetLatestKeyUnits = 1e6 * 3600 * 1e7;

// The writer picks entry interpolation - 1 and the reader returns kPlumeKeyLinear + i, so a round
// trip relies on this order and on kPlumeKeyLinear being 1.
const wchar_t* const kInterpolationNames[] = {L"linear", L"fast", L"slow",   L"smooth",
                                             L"sharp",  L"hold", L"manual", L"split"};

// The result 0 means no parameter element; it cannot collide with a real kind, as those start at
// kFirstKind.
int32_t KindOfElement(const std::wstring& name) {
  for (int i = 0; i < 12; ++i) {
    if (Same(name, kElementNames[i])) return kFirstKind + i;
  }
  return 0;
}

std::string Utf8(const wchar_t* text) {
  if (text == nullptr || *text == L'\0') return std::string();
  // With length -1 the count includes the terminator: "ab" gives 3 bytes, and the resize below
  // cuts the string back to 2. A failed conversion starts from 1 byte and so ends as an empty
  // string.
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(bytes > 0 ? bytes : 1), '\0');
  if (bytes > 0) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), bytes, nullptr, nullptr);
  out.resize(out.size() - 1);
  return out;
}

// Character data: the five markup characters as entity references.
std::string Escaped(const wchar_t* text) {
  std::string out;
  // Going byte by byte cannot split a character: in UTF-8 the bytes of a multi-byte character are
  // all 0x80 or above and never equal one of the five markup characters.
  for (char c : Utf8(text)) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

// One formatted line, cut at 255 characters.
template <typename... Args>
void Line(std::string* out, const char* format, Args... args) {
  char line[256];
  snprintf(line, sizeof(line), format, args...);
  *out += line;
}

// The value text of a kind from ints, doubles or a text ("%d", "%f" forms).
void ValueText(std::string* out, int32_t kind, const int32_t* ints, const double* doubles, const wchar_t* text,
               const char* indent) {
  const char* open = "<OfxParamValue>";
  const char* close = "</OfxParamValue>\n";
  // The kind decides which of the three sources is read; the others are not looked at. A Choice is
  // written as its index, and doubles get six decimals, so a Double2D of 0.5 and 1 becomes
  // "0.500000 1.000000".
  switch (kind) {
    case kPlumeParamBoolean: Line(out, "%s%s%s%s", indent, open, ints[0] != 0 ? "true" : "false", close); break;
    case kPlumeParamChoice:
    case kPlumeParamInteger: Line(out, "%s%s%d%s", indent, open, ints[0], close); break;
    case kPlumeParamInteger2D: Line(out, "%s%s%d %d%s", indent, open, ints[0], ints[1], close); break;
    case kPlumeParamInteger3D: Line(out, "%s%s%d %d %d%s", indent, open, ints[0], ints[1], ints[2], close); break;
    case kPlumeParamDouble: Line(out, "%s%s%f%s", indent, open, doubles[0], close); break;
    case kPlumeParamDouble2D: Line(out, "%s%s%f %f%s", indent, open, doubles[0], doubles[1], close); break;
    case kPlumeParamRGB:
    case kPlumeParamDouble3D:
      Line(out, "%s%s%f %f %f%s", indent, open, doubles[0], doubles[1], doubles[2], close);
      break;
    case kPlumeParamRGBA:
      Line(out, "%s%s%f %f %f %f%s", indent, open, doubles[0], doubles[1], doubles[2], doubles[3], close);
      break;
    default:  // String and Custom: no length limit
      *out += indent;
      *out += open;
      *out += Escaped(text);
      *out += close;
  }
}

// A parameter without a curve adds nothing, which leaves just the static value that
// PlumePreset_Text has already written.
void WriteKeys(std::string* out, const CPlumePlugInParameter* param) {
  if (param->curve == nullptr) return;
  const int32_t kind = param->kind;
  for (int i = 0; i < param->curve->KeyCount(); ++i) {
    const PlumeParamKey* key = param->curve->KeyAt(i);
    // The key's time goes out as the curve holds it; ApplyKeyframe reads the number as frames and
    // converts it with the instance's rate.
    Line(out, "        <OfxParamKeyframe time=\"%f\">\n", key->time);
    // The value must be the first child, since ApplyKeyframe finds the key through it and ignores
    // the siblings that come earlier.
    ValueText(out, kind, key->ints, key->values, key->text, "            ");
    const int32_t interpolation = key->interpolation;
    // The range test also keeps the index inside the name table; a key with another interpolation
    // gets no such element.
    if (interpolation >= kPlumeKeyLinear && interpolation <= kPlumeKeySplit) {
      Line(out, "            <OfxParamKeyframeInterpolation>%ls</OfxParamKeyframeInterpolation>\n",
           kInterpolationNames[interpolation - 1]);
    }
    // Control points exist here for the double kinds alone, one pair per component. ApplyKeyframe
    // makes the same test when reading.
    if (PlumeParamKind_IsDouble(kind)) {
      for (int c = 0; c < PlumeParamKind_Components(kind); ++c) {
        Line(out, "            <OfxParamPrevControlPoint time=\"%f\" index=\"%d\">%f</OfxParamPrevControlPoint>\n",
             key->in_time[c], c, key->in_value[c]);
        Line(out, "            <OfxParamNextControlPoint time=\"%f\" index=\"%d\">%f</OfxParamNextControlPoint>\n",
             key->out_time[c], c, key->out_value[c]);
      }
    }
    *out += "        </OfxParamKeyframe>\n";
  }
}

// ---- Reading ----

// Up to `count` numbers from the first 255 characters, separated by spaces.
int ReadNumbers(const std::wstring& text, double* values, int count) {
  const std::wstring head = text.substr(0, 255);
  const wchar_t* at = head.c_str();
  int read = 0;
  // wcstod skips leading white space, so the separators need no step of their own.
  while (read < count) {
    wchar_t* end = nullptr;
    const double value = wcstod(at, &end);
    // A word that is no finite number ends the values (the writer writes none).
    if (end == at || !std::isfinite(value)) break;
    // Slots past the returned count keep what the caller put there: "0.5 x" with count 2 sets
    // values[0] to 0.5, returns 1 and leaves values[1] alone. Callers use this for their defaults.
    values[read++] = value;
    at = end;
  }
  return read;
}

// Whatever is not one of these three words, an empty text included, counts as false.
bool ReadBoolean(const std::wstring& text) {
  return Same(text, L"true") || Same(text, L"t") || Same(text, L"1");
}

// The value text into the parameter, statically or at a time (100-ns units).
void ApplyValue(CPlumePlugInParameter* param, const std::wstring& text, bool at, int64_t time) {
  const int32_t kind = param->kind;
  // Text kinds take the string whole, without parsing, so an empty element sets an empty text.
  if (PlumeParamKind_IsText(kind)) {
    if (at) {
      param->SetTextAt(kind, time, text.c_str());
    } else {
      param->SetText(kind, text.c_str());
    }
    return;
  }
  const int n = kind == kPlumeParamBoolean || kind == kPlumeParamChoice ? 1 : PlumeParamKind_Components(kind);
  if (PlumeParamKind_IsDouble(kind) || PlumeParamKind_IsColour(kind)) {
    double values[4] = {};
    // The current values are fetched first so that a short text changes just the leading
    // components: "1 0" for an RGBA sets red and green and keeps blue and alpha.
    param->GetDoubles(kind, values, n);
    ReadNumbers(text, values, n);
    if (at) {
      param->SetDoublesAt(kind, time, values, n);
    } else {
      param->SetDoubles(kind, values, n);
    }
    return;
  }
  int32_t ints[3] = {};
  param->GetInts(kind, ints, n);
  if (kind == kPlumeParamBoolean) {
    ints[0] = ReadBoolean(text) ? 1 : 0;
  } else {
    // Whole numbers are parsed as doubles too, so "3.7" gives 3. The clamp comes before the cast
    // because converting a double outside the int range is undefined: 3000000000 becomes
    // 2147483647.
    double numbers[3] = {ints[0] * 1.0, ints[1] * 1.0, ints[2] * 1.0};
    const int read = ReadNumbers(text, numbers, n);
    for (int i = 0; i < read; ++i) ints[i] = static_cast<int32_t>(std::clamp(numbers[i], -2147483648.0, 2147483647.0));
  }
  if (at) {
    param->SetIntsAt(kind, time, ints, n);
  } else {
    param->SetInts(kind, ints, n);
  }
}

HRESULT ApplyKeyframe(CPlumePlugIn* instance, CPlumePlugInParameter* param, IXMLDOMNode* keyframe) {
  std::wstring time_text;
  // A keyframe without a time is skipped with S_OK, so it does not fail the rest of the preset.
  if (!Attribute(keyframe, L"time", &time_text)) return S_OK;
  // Without a usable rate in the instance, frames are counted at 30 per second.
  const double rate = instance->frame_rate > 0.0 ? instance->frame_rate : 30.0;
  double frames = 0.0;
  // A time that is not a number leaves frames at 0, which places the key at the start.
  ReadNumbers(time_text, &frames, 1);
  // A key at a time no clip reaches is not read.
  const double units = frames * kPlumeTimeUnitsPerSecond / rate;
  // Written as a negated "less than" so that an infinite result fails as well. It has to stand
  // before the cast, which is undefined for a value that does not fit 64 bits.
  if (!(std::fabs(units) < kPresetLatestKeyUnits)) return S_OK;
  // Frame 15 at 30 frames per second is half a second, or 5000000 units of 100 ns.
  const int64_t time = static_cast<int64_t>(units);
  // Shared by the calls for the single children: the value element sets it, and the interpolation
  // and control point elements that follow use it.
  int key = -1;
  return EachChild(keyframe, [&](IXMLDOMNode* child, const std::wstring& name) -> HRESULT {
    std::wstring text;
    if (Same(name, L"OfxParamValue")) {
      TextOf(child, &text);
      ApplyValue(param, text, true, time);
      param->flags |= kPlumeParamValueChanged;
      // The key's index is looked up by time once the value is set. Without a curve or a match it
      // goes back to -1, and the test below then drops the later siblings.
      if (param->curve == nullptr || param->curve->FindKey(param->FrameTime(time), 0, &key) != S_OK) key = -1;
      return S_OK;
    }
    if (key < 0) return S_OK;  // children before the value are ignored
    if (Same(name, L"OfxParamKeyframeInterpolation")) {
      TextOf(child, &text);
      // An unknown word matches no entry and leaves the key's interpolation as it is.
      for (int i = 0; i < 8; ++i) {
        if (Same(text, kInterpolationNames[i])) param->curve->SetKeyInterpolation(key, kPlumeKeyLinear + i);
      }
      return S_OK;
    }
    const bool previous = Same(name, L"OfxParamPrevControlPoint");
    if ((previous || Same(name, L"OfxParamNextControlPoint")) && PlumeParamKind_IsDouble(param->kind)) {
      // The defaults stand in for missing or unreadable parts: the key's own time, component 0 and
      // value 0.
      double handle_time = param->curve->GetKeyTime(key);
      double index = 0.0;
      double value = 0.0;
      std::wstring attribute;
      if (Attribute(child, L"time", &attribute)) ReadNumbers(attribute, &handle_time, 1);
      if (Attribute(child, L"index", &attribute)) ReadNumbers(attribute, &index, 1);
      TextOf(child, &text);
      ReadNumbers(text, &value, 1);
      // Clamped before the cast, which would be undefined for an index such as 1e20; that one
      // becomes 8.
      const int component = static_cast<int>(std::clamp(index, -1.0, 8.0));  // the curve refuses what it lacks
      param->curve->SetKeyHandle(key, previous ? kPlumeHandleIn : kPlumeHandleOut, component, handle_time,
                                 value);
    }
    return S_OK;
  });
}

// Takes the static value and the keyframes in document order; other child elements are passed
// over.
HRESULT ApplyParameter(CPlumePlugIn* instance, CPlumePlugInParameter* param, IXMLDOMNode* element) {
  return EachChild(element, [&](IXMLDOMNode* child, const std::wstring& name) -> HRESULT {
    if (Same(name, L"OfxParamValue")) {
      std::wstring text;
      TextOf(child, &text);
      ApplyValue(param, text, false, 0);
      param->flags |= kPlumeParamValueChanged;
      return S_OK;
    }
    if (Same(name, L"OfxParamKeyframe")) return ApplyKeyframe(instance, param, child);
    return S_OK;
  });
}

HRESULT ApplyPreset(CPlumePlugIn* instance, IXMLDOMNode* preset) {
  return EachChild(preset, [&](IXMLDOMNode* child, const std::wstring& name) -> HRESULT {
    const int32_t kind = KindOfElement(name);
    if (kind == 0) return S_OK;  // OfxPlugin, OfxPluginVersion and others: read, not compared
    std::wstring param_name;
    if (!Attribute(child, L"name", &param_name)) return S_OK;
    CPlumePlugInParameter* param = instance->FindParameter(param_name.c_str());
    // An unknown name or a different kind skips the element without an error, so a preset applies
    // as far as it matches. Parameters it does not mention are not touched.
    if (param == nullptr || param->kind != kind) return S_OK;
    return ApplyParameter(instance, param, child);
  });
}

std::wstring ValidFileName(const wchar_t* text) {
  std::wstring name = text != nullptr ? text : L"";
  for (wchar_t& c : name) {
    // Each refused character is replaced by one underscore, so the length stays the same: "a:b"
    // becomes "a_b".
    if (c < 32 || wcschr(L"\\/:*?\"<>|", c) != nullptr) c = L'_';
  }
  return name;
}

}  // namespace

// These words are part of the path on disk, so changing one would cut users off from the presets
// they have saved. Compositor and General share a folder.
const wchar_t* PlumePreset_ContextFolder(int32_t context) {
  switch (context) {
    case kPlumeContextCompositor:
    case kPlumeContextGeneral: return L"General";
    case kPlumeContextFilter: return L"Filter";
    case kPlumeContextGenerator: return L"Generator";
    case kPlumeContextTransition: return L"Transition";
    case kPlumeContextRetimer: return L"Retimer";
    case kPlumeContextPaint: return L"Paint";
    default: return L"Unknown";
  }
}

std::string PlumePreset_Text(CPlumePlugIn* instance, bool with_keys) {
  // Has to exist before the first "%f" is formatted and lives until the text is complete.
  ThreadNumericLocale numbers;
  uint32_t major = 0;
  uint32_t minor = 0;
  instance->GetVersion(&major, &minor);
  std::string out = "<?xml version=\"1.0\"?>\n\n<OfxPreset>\n";
  out += "    <OfxPlugin>" + Escaped(instance->GetIdentifier()) + "</OfxPlugin>\n";
  Line(&out, "    <OfxPluginVersion>%d %d</OfxPluginVersion>\n", static_cast<int>(major), static_cast<int>(minor));
  for (CPlumePlugInParameter* param : instance->parameters) {
    const int32_t kind = param->kind;
    // The kind is tested before it indexes the name table; kinds outside the table are left out of
    // the preset.
    if ((param->flags & kPlumeParamPersistent) == 0 || kind < kFirstKind || kind > kPlumeParamCustom) continue;
    const char* element = nullptr;
    std::string type = Utf8(kElementNames[kind - kFirstKind]);
    // Points into the string above, which lives until the end of this pass and so covers the
    // closing tag too.
    element = type.c_str();
    Line(&out, "    <%s name=\"%s\">\n", element, Escaped(param->name).c_str());
    // The static value is written with or without keys, so a parameter with a curve still has one
    // when keys are left out.
    ValueText(&out, kind, param->int_value, param->double_value, param->text_value, "        ");
    if (with_keys) WriteKeys(&out, param);
    Line(&out, "    </%s>\n", element);
  }
  out += "</OfxPreset>";
  return out;
}

HRESULT PlumePreset_Read(CPlumePlugIn* instance, const wchar_t* path) {
  if (instance == nullptr || path == nullptr) return E_POINTER;
  IXMLDOMDocument* document = nullptr;
  IXMLDOMNode* root = nullptr;
  HRESULT hr = plumexml::LoadFile(path, &document, &root);
  // Only S_OK leads to the walk. Another success code, such as the S_FALSE with which MSXML
  // reports a failed load, is handed back as it is.
  if (hr == S_OK) {
    // Needed for wcstod: under a locale with a decimal comma, "0.5" would be read as 0.
    ThreadNumericLocale numbers;
    hr = EachChild(root, [&](IXMLDOMNode* child, const std::wstring& name) -> HRESULT {
      return Same(name, L"OfxPreset") ? ApplyPreset(instance, child) : S_OK;
    });
  }
  // Stands outside the branch so that whatever the loader handed out is released after a failure
  // too.
  if (root != nullptr) root->Release();
  if (document != nullptr) document->Release();
  return hr;
}

// ---- CPlumePreset ----

CPlumePreset::CPlumePreset(CPlumePresetList* list, const wchar_t* preset_name, const wchar_t* preset_path,
                           bool from_plugin)
    : owner(list),
      name(PlumeHeap_DuplicateString(preset_name)),
      path(PlumeHeap_DuplicateString(preset_path)),
      plugin_preset(from_plugin ? 1 : 0),
      file_exists(GetFileAttributesW(preset_path) != INVALID_FILE_ATTRIBUTES ? 1 : 0) {}

// Frees the object's own copies of the strings. The file on disk stays, and the list is just
// pointed to.
CPlumePreset::~CPlumePreset() {
  PlumeHeap_FreeString(&name);
  PlumeHeap_FreeString(&path);
}

HRESULT CPlumePreset::Save(CPlumePlugIn* instance, bool with_keys) {
  if (plugin_preset != 0 || instance == nullptr || path == nullptr) return E_FAIL;
  const std::string text = PlumePreset_Text(instance, with_keys);
  // Over a preset already there the new one takes its place only once
  // written whole: a failed write leaves the preset that was there.
  if (FAILED(QzFile_WriteWhole(path, text.data(), text.size()))) return QZ_E_SAVEFAILED;
  file_exists = 1;
  return S_OK;
}

HRESULT CPlumePreset::Load(CPlumePlugIn* instance) {
  // Asks the disk again instead of using file_exists, which dates from the scan or the last save.
  if (path == nullptr || GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) return E_FAIL;
  return PlumePreset_Read(instance, path);
}

// ---- CPlumePresetList ----

CPlumePresetList::CPlumePresetList(CPlumePlugIn* descriptor) : owner(descriptor) {
  // The identifier becomes a single folder name, so characters that Windows refuses there are
  // replaced first.
  const std::wstring id = ValidFileName(descriptor != nullptr ? descriptor->GetIdentifier() : nullptr);
  // For the identifier "a:blur" in the Filter context this gives "a_blur\Filter\".
  const std::wstring tail = id + L"\\" + PlumePreset_ContextFolder(descriptor != nullptr ? descriptor->context : 0) + L"\\";
  // Without a descriptor, a binding or a module path, plugin_folder stays empty and AddFolder
  // skips it.
  CPlumeModule* module = descriptor != nullptr && descriptor->binding != nullptr ? descriptor->binding->module : nullptr;
  if (module != nullptr && module->path != nullptr) {
    std::wstring folder = module->path;
    const size_t slash = folder.find_last_of(L'\\');
    // Keeps the path up to and including the last backslash: "C:\X\Win64\p.ofx" becomes
    // "C:\X\Win64\", and the "..\Presets\" added next leads to "C:\X\Presets\".
    folder.resize(slash != std::wstring::npos ? slash + 1 : 0);
    lstrcpynW(plugin_folder, (folder + L"..\\Presets\\" + tail).c_str(), MAX_PATH);
  }
  wchar_t documents[MAX_PATH] = {};
  // If the documents folder is not available, user_folder stays empty, and Add then refuses with
  // E_INVALIDARG.
  if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, documents))) {
    lstrcpynW(user_folder, (std::wstring(documents) + L"\\OFX Presets\\" + tail).c_str(), MAX_PATH);
  }
}

CPlumePresetList::~CPlumePresetList() { Clear(); }

// The list owns its entries, so every CPlumePreset pointer obtained from it dies here.
void CPlumePresetList::Clear() {
  for (CPlumePreset* preset : presets) delete preset;
  presets.clear();
}

// Does not scan; the list stays empty until Rescan. A null folder becomes an empty one, which
// AddFolder skips. File names are appended directly, hence the need for the closing backslash.
void CPlumePresetList::SetFolders(const wchar_t* plugin, const wchar_t* user) {
  Clear();
  lstrcpynW(plugin_folder, plugin != nullptr ? plugin : L"", MAX_PATH);
  lstrcpynW(user_folder, user != nullptr ? user : L"", MAX_PATH);
}

void CPlumePresetList::AddFolder(const wchar_t* folder, bool plugin_presets) {
  if (folder[0] == L'\0') return;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((std::wstring(folder) + L"*.XML").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    // Directories and files whose name starts with "@" are not listed.
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || found.cFileName[0] == L'@') continue;
    std::wstring preset_name = found.cFileName;
    // Only the last dot ends the name: "Soft.Glow.xml" is listed as "Soft.Glow".
    const size_t dot = preset_name.rfind(L'.');
    if (dot != std::wstring::npos) preset_name.resize(dot);
    auto* preset = new (std::nothrow)
        CPlumePreset(this, preset_name.c_str(), (std::wstring(folder) + found.cFileName).c_str(), plugin_presets);
    // When memory runs out this entry is left out and the scan goes on.
    if (preset != nullptr) presets.push_back(preset);
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

// The folder order matters to FindIndex, which returns the first match: a plug-in preset hides a
// user preset of the same name, and saving under that name fails with E_FAIL.
void CPlumePresetList::Rescan() {
  Clear();
  AddFolder(plugin_folder, true);
  AddFolder(user_folder, false);
}

CPlumePreset* CPlumePresetList::At(int index) const {
  return index >= 0 && index < Count() ? presets[static_cast<size_t>(index)] : nullptr;
}

int CPlumePresetList::FindIndex(const wchar_t* name) const {
  if (name == nullptr) return -1;
  for (int i = 0; i < Count(); ++i) {
    if (_wcsicmp(presets[static_cast<size_t>(i)]->name, name) == 0) return i;
  }
  return -1;
}

// The -1 for an unknown name fails the range check in At and becomes null.
CPlumePreset* CPlumePresetList::Find(const wchar_t* name) const { return At(FindIndex(name)); }

// Does not look for an entry of the same name; SavePreset does that before it comes here.
HRESULT CPlumePresetList::Add(CPlumePlugIn* instance, const wchar_t* name, bool with_keys) {
  if (instance == nullptr || name == nullptr || *name == L'\0' || user_folder[0] == L'\0') return E_INVALIDARG;
  const HRESULT made = QzCreateDirectory(user_folder);
  if (FAILED(made)) return made;
  auto* preset = new (std::nothrow)
      CPlumePreset(this, name, (std::wstring(user_folder) + name + L".xml").c_str(), false);
  if (preset == nullptr) return E_OUTOFMEMORY;
  // The entry joins the list before the file is written, so the list owns it whatever Save
  // returns. After a failed save it stays, with the file_exists its constructor found, until the
  // next Rescan.
  presets.push_back(preset);
  return preset->Save(instance, with_keys);
}

HRESULT CPlumePresetList::Delete(int index) {
  CPlumePreset* preset = At(index);
  if (preset == nullptr || preset->plugin_preset != 0) return E_FAIL;
  // Comes before the delete below because the path belongs to the entry and is freed with it.
  DeleteFileW(preset->path);
  delete preset;
  presets.erase(presets.begin() + index);
  return S_OK;
}

// ---- The plug-in object's preset operations ----

CPlumePresetList* CPlumePlugIn::PresetList() const {
  // An object with a descriptor uses the descriptor's list; one without uses its own.
  return descriptor != nullptr ? descriptor->presets : presets;
}

HRESULT CPlumePlugIn::SavePreset(const wchar_t* name) {
  CPlumePresetList* list = PresetList();
  if (list == nullptr) return E_FAIL;
  list->Rescan();
  // A name already listed is overwritten, otherwise a new preset is added; both are written
  // without keys. A null name finds nothing, and Add refuses it.
  if (CPlumePreset* preset = list->Find(name)) return preset->Save(this, false);
  return list->Add(this, name, false);
}

HRESULT CPlumePlugIn::LoadPreset(const wchar_t* name) {
  CPlumePresetList* list = PresetList();
  if (list == nullptr) return E_FAIL;
  list->Rescan();
  CPlumePreset* preset = list->Find(name);
  if (preset == nullptr) return E_FAIL;
  const HRESULT hr = preset->Load(this);
  // Other failures notify as well, because a walk that stopped midway may already have changed
  // some parameters. E_FAIL is what Load returns for a file that is gone.
  if (hr != E_FAIL) PlumeActions_NotifyAllChanged(this);
  return hr;
}

HRESULT CPlumePlugIn::DeletePreset(const wchar_t* name) {
  CPlumePresetList* list = PresetList();
  if (list == nullptr) return E_FAIL;
  list->Rescan();
  // An unknown name arrives as -1, for which Delete returns E_FAIL.
  return list->Delete(list->FindIndex(name));
}

int CPlumePlugIn::GetPresetCount() {
  CPlumePresetList* list = PresetList();
  if (list == nullptr) return 0;
  // Asking for the count scans the disk and replaces all entries, so pointers kept from earlier
  // must not be used afterwards.
  list->Rescan();
  return list->Count();
}
