#include "plumeengine/plumeparamdump.h"

#include <algorithm>
#include <cwchar>
#include <iterator>
#include <string>

#include "plumeengine/plumelog.h"
#include "plumeengine/plumeparameter.h"

namespace {

const wchar_t* DumpTextOrNull(const wchar_t* text) { return text != nullptr ? text : L"NULL"; }

struct DumpDoubleTypeName {
  uint32_t bit;
  const wchar_t* name;
};

// The bits OfxParamPropDoubleType sets on one-dimensional doubles, and on two- and three-dimensional ones.
constexpr DumpDoubleTypeName kDumpDoubleTypes1D[] = {{1, L"fPlain"},        {2, L"fAngle"},
                                             {4, L"fScale"},        {8, L"fTime"},
                                             {16, L"fAbsoluteTime"}, {32, L"fNormalizedX"},
                                             {64, L"fNormalizedXAbsolute"}, {128, L"fNormalizedY"},
                                             {256, L"fNormalizedYAbsolute"}};
constexpr DumpDoubleTypeName kDumpDoubleTypesND[] = {
    {1, L"fPlain"}, {2, L"fScale"}, {4, L"fNormalizedXY"}, {8, L"fNormalizedXYAbsolute"}};

// By string mode, single line (0) to label (4).
constexpr const wchar_t* kDumpStringModes[] = {L"Single Line", L"Multi-Line", L"File Path", L"Directory Path", L"Label"};

std::wstring DumpNumber(double value) {
  wchar_t text[64];
  swprintf(text, 64, L"%g", value);
  return text;
}

// "(a, b, c)" of the first `count` values.
std::wstring DumpIntTuple(const int32_t* values, int count) {
  std::wstring out = L"(";
  for (int i = 0; i < count; ++i) out += (i ? L", " : L"") + std::to_wstring(values[i]);
  return out + L")";
}

std::wstring DumpDoubleTuple(const double* values, int count) {
  std::wstring out = L"(";
  for (int i = 0; i < count; ++i) out += (i ? L", " : L"") + DumpNumber(values[i]);
  return out + L")";
}

// The label in a column of its own; a longer one keeps a space before the "=".
constexpr size_t kDumpLabelColumn = 19;

void DumpLine(CPlumeLog* log, const wchar_t* label, const std::wstring& value) {
  std::wstring padded = label;
  padded.resize(std::max(padded.size() + 1, kDumpLabelColumn), L' ');
  log->Write(kPlumeLogCallTrace, L"         %s= %s", padded.c_str(), value.c_str());
}

void DumpIntLimits(CPlumeLog* log, const CPlumePlugInParameter& p, int n) {
  DumpLine(log, L"Default", DumpIntTuple(p.int_default, n));
  DumpLine(log, L"Value", DumpIntTuple(p.int_value, n));
  DumpLine(log, L"Minimum", DumpIntTuple(p.int_min, n));
  DumpLine(log, L"Maximum", DumpIntTuple(p.int_max, n));
  DumpLine(log, L"Display Minimum", DumpIntTuple(p.int_display_min, n));
  DumpLine(log, L"Display Maximum", DumpIntTuple(p.int_display_max, n));
}

void DumpDoubleLimits(CPlumeLog* log, const CPlumePlugInParameter& p, int n) {
  const bool one = n == 1;
  const DumpDoubleTypeName* types = one ? kDumpDoubleTypes1D : kDumpDoubleTypesND;
  const size_t type_count = one ? std::size(kDumpDoubleTypes1D) : std::size(kDumpDoubleTypesND);
  for (size_t i = 0; i < type_count; ++i) {
    DumpLine(log, types[i].name, (p.double_type & types[i].bit) != 0 ? L"YES" : L"NO");
  }
  DumpLine(log, L"Default", DumpDoubleTuple(p.double_default, n));
  DumpLine(log, L"Value", DumpDoubleTuple(p.double_value, n));
  DumpLine(log, L"Minimum", DumpDoubleTuple(p.double_min, n));
  DumpLine(log, L"Maximum", DumpDoubleTuple(p.double_max, n));
  DumpLine(log, L"Display Minimum", DumpDoubleTuple(p.double_display_min, n));
  DumpLine(log, L"Display Maximum", DumpDoubleTuple(p.double_display_max, n));
  if (!one) {
    for (int i = 0; i < n; ++i) {
      log->Write(kPlumeLogCallTrace, L"         Dimension Label %d  = '%s'", i, DumpTextOrNull(p.dimension_labels[i]));
    }
  }
  DumpLine(log, L"Increment", DumpNumber(p.increment));
  DumpLine(log, L"Digits", std::to_wstring(p.digits));
}

void DumpTexts(CPlumeLog* log, const CPlumePlugInParameter& p) {
  DumpLine(log, L"Value", std::wstring(L"'") + DumpTextOrNull(p.text_value) + L"'");
  DumpLine(log, L"Default", std::wstring(L"'") + DumpTextOrNull(p.default_text) + L"'");
}

}  // namespace

void PlumeParamDump_Values(CPlumeLog* log, const CPlumePlugInParameter& p) {
  if (log == nullptr) return;
  switch (p.kind) {
    case kPlumeParamPage:
      if (p.children == nullptr || p.children->empty()) {
        log->Write(kPlumeLogCallTrace, L"         NO CHILDREN FOR PAGE hlstChildren = 0x%p", static_cast<const void*>(p.children));
        break;
      }
      for (const PlumePageChild& child : *p.children) {
        log->Write(kPlumeLogCallTrace, L"         Child              = Parent '%s', Index %d, Parameter '%s'",
                   DumpTextOrNull(child.page != nullptr ? child.page->name : nullptr), child.index,
                   DumpTextOrNull(child.child != nullptr ? child.child->name : nullptr));
      }
      break;
    case kPlumeParamGroup:
      DumpLine(log, L"Group Open", std::to_wstring(p.group_open));
      break;
    case kPlumeParamBoolean:
    case kPlumeParamChoice:
      DumpLine(log, L"Default", std::to_wstring(p.int_default[0]));
      DumpLine(log, L"Value", std::to_wstring(p.int_value[0]));
      if (p.kind != kPlumeParamChoice) break;
      if (p.options.empty()) {
        log->Write(kPlumeLogCallTrace, L"         NO CHOICES FOR CHOICE hlstChoices = 0x%p", static_cast<const void*>(&p.options));
        break;
      }
      for (const PlumeChoiceOption& option : p.options) {
        log->Write(kPlumeLogCallTrace, L"         Choice %-12d= '%s'", option.index, DumpTextOrNull(option.text));
      }
      break;
    case kPlumeParamRGB:
    case kPlumeParamRGBA: {
      const int n = p.kind == kPlumeParamRGB ? 3 : 4;
      DumpLine(log, L"Default", DumpDoubleTuple(p.double_default, n));
      DumpLine(log, L"Value", DumpDoubleTuple(p.double_value, n));
      break;
    }
    case kPlumeParamInteger:
    case kPlumeParamInteger2D:
    case kPlumeParamInteger3D:
      DumpIntLimits(log, p, p.kind - kPlumeParamInteger + 1);
      break;
    case kPlumeParamDouble:
    case kPlumeParamDouble2D:
    case kPlumeParamDouble3D:
      DumpDoubleLimits(log, p, p.kind - kPlumeParamDouble + 1);
      break;
    case kPlumeParamString: {
      DumpTexts(log, p);
      const bool known = p.string_mode >= kPlumeStringSingleLine && p.string_mode <= kPlumeStringLabel;
      DumpLine(log, L"String Mode", known ? kDumpStringModes[p.string_mode] : std::to_wstring(p.string_mode));
      DumpLine(log, L"File Path Exists", p.file_path_exists ? L"YES" : L"NO");
      break;
    }
    case kPlumeParamCustom:
      DumpTexts(log, p);
      break;
    default:  // push buttons keep no values
      break;
  }
}
