/*
 * Reads a plug-in module's XML resource files and puts their labels, hints, descriptions and
 * option texts on a plug-in and its parameters. Load opens a default file and, when a language is
 * given, a second one. ApplyTo then walks each loaded file from resource to plug-in, set, context
 * and parameter, with the language file last so that its texts win. The walk reaches its target
 * through plugin_, which ApplyTo sets at its start and clears at its end. Message and progress
 * texts go into two tables that Find searches.
 */
#include "plumeengine/plumeresources.h"

#include <cwchar>

#include "plumeengine/plumeheap.h"
#include "plumeengine/plumeofxhostprops.h"
#include "plumeengine/plumeparameter.h"
#include "plumeengine/plumeplugin.h"
#include "plumeengine/plumexmldom.h"

using plumexml::Attribute;
using plumexml::EachChild;
using plumexml::NameOf;
using plumexml::Same;
using plumexml::TextOf;

namespace {

const wchar_t* const kParameterElements[] = {
    L"OfxParamTypeDouble",  L"OfxParamTypeDouble2D", L"OfxParamTypeDouble3D", L"OfxParamTypeInteger",
    L"OfxParamTypeInteger2D", L"OfxParamTypeInteger3D", L"OfxParamTypeBoolean", L"OfxParamTypeChoice",
    L"OfxParamTypeRGB",     L"OfxParamTypeRGBA",     L"OfxParamTypePushButton", L"OfxParamTypeGroup",
};

const wchar_t* ContextName(int32_t context) {
  switch (context) {
    case kPlumeContextFilter: return L"OfxImageEffectContextFilter";
    case kPlumeContextGenerator: return L"OfxImageEffectContextGenerator";
    case kPlumeContextTransition: return L"OfxImageEffectContextTransition";
    case kPlumeContextRetimer: return L"OfxImageEffectContextRetimer";
    case kPlumeContextPaint: return L"OfxImageEffectContextPaint";
    case kPlumeContextCompositor:
    case kPlumeContextGeneral: return L"OfxImageEffectContextGeneral";
    default: return L"Unknown";
  }
}

// A missing attribute places no limit and matches, while one that is present but empty matches
// nothing. A set marked "all" or "default" passes for any host or language.
bool Matches(IXMLDOMNode* node, const wchar_t* attribute, const std::wstring& wanted) {
  std::wstring value;
  if (!Attribute(node, attribute, &value)) return true;
  if (value.empty()) return false;
  return Same(value, wanted.c_str()) || Same(value, L"all") || Same(value, L"default");
}

}  // namespace

void PlumeResourceText::Unload() {
  // Each pointer is set to null after its release, so a second Unload does nothing. Texts obtained
  // from Find end with the tables.
  for (IUnknown** held : {reinterpret_cast<IUnknown**>(&default_node_), reinterpret_cast<IUnknown**>(&default_document_),
                          reinterpret_cast<IUnknown**>(&language_node_), reinterpret_cast<IUnknown**>(&language_document_)}) {
    if (*held != nullptr) (*held)->Release();
    *held = nullptr;
  }
  tables_[0].clear();
  tables_[1].clear();
}

HRESULT PlumeResourceText::LoadDocument(const std::wstring& path, IXMLDOMDocument** document, IXMLDOMNode** node) {
  return plumexml::LoadFile(path, document, node);
}

HRESULT PlumeResourceText::Load(const wchar_t* folder, const wchar_t* module_path, const wchar_t* language) {
  language_ = language != nullptr ? language : L"";
  // Both start as failed, so ApplyTo passes over a file that was not found.
  default_status_ = language_status_ = E_FAIL;
  std::wstring name = module_path != nullptr ? module_path : L"";
  const size_t slash = name.find_last_of(L"\\/");
  if (slash != std::wstring::npos) name = name.substr(slash + 1);
  const size_t dot = name.rfind(L'.');
  if (dot != std::wstring::npos) name.resize(dot);
  // The module "C:\P\Blur.ofx" with folder "R\" and language "de" leads to "R\Blur.xml" and
  // "R\Blur.de.xml". The folder is joined as it is and must bring its own closing backslash.
  const std::wstring base = std::wstring(folder != nullptr ? folder : L"") + name;
  const std::wstring default_path = base + L".xml";
  if (GetFileAttributesW(default_path.c_str()) != INVALID_FILE_ATTRIBUTES) {
    Unload();
    default_status_ = LoadDocument(default_path, &default_document_, &default_node_);
  }
  if (!language_.empty()) {
    const std::wstring language_path = base + L"." + language_ + L".xml";
    if (GetFileAttributesW(language_path.c_str()) != INVALID_FILE_ATTRIBUTES) {
      language_status_ = LoadDocument(language_path, &language_document_, &language_node_);
    }
  }
  // How each file fared is kept in its status field; a module without resource files is no error.
  return S_OK;
}

HRESULT PlumeResourceText::ApplyTo(CPlumePlugIn* plugin) {
  plugin_ = plugin;
  HRESULT hr = S_OK;
  if (default_status_ == S_OK && default_node_ != nullptr) hr = Walk(default_node_);
  // When both files are walked, the result of this second walk is the one returned.
  if (language_status_ == S_OK && language_node_ != nullptr) hr = Walk(language_node_);
  plugin_ = nullptr;
  return hr;
}

HRESULT PlumeResourceText::Walk(IXMLDOMNode* document) {
  return EachChild(document, [&](IXMLDOMNode* resource, const std::wstring& name) -> HRESULT {
    if (!Same(name, L"OfxImageEffectResource")) return S_OK;
    return EachChild(resource, [&](IXMLDOMNode* plugin, const std::wstring& element) -> HRESULT {
      std::wstring id;
      if (!Same(element, L"OfxPlugin") || !Attribute(plugin, L"name", &id)) return S_OK;
      // Identifiers are compared ignoring case; elements for other plug-ins are skipped, so one
      // file can serve several.
      if (_wcsicmp(id.c_str(), plugin_->GetIdentifier()) != 0) return S_OK;
      return ApplyPlugIn(plugin);
    });
  });
}

HRESULT PlumeResourceText::ApplyPlugIn(IXMLDOMNode* plugin) {
  wchar_t host[64] = {};
  // The host identifier is a narrow string and is widened once here for the comparison with each
  // set's attribute.
  MultiByteToWideChar(CP_ACP, 0, kPlumeHostIdentifier, -1, host, 64);
  return EachChild(plugin, [&](IXMLDOMNode* set, const std::wstring& name) -> HRESULT {
    if (!Same(name, L"OfxResourceSet")) return S_OK;
    if (!Matches(set, L"ofxHost", host) || !Matches(set, L"ofxLocale", language_)) return S_OK;
    return ApplySet(set);
  });
}

HRESULT PlumeResourceText::ApplySet(IXMLDOMNode* set) {
  return EachChild(set, [&](IXMLDOMNode* child, const std::wstring& name) -> HRESULT {
    std::wstring text;
    const bool has_text = TextOf(child, &text);
    // An element without text passes null to the setters, not an empty string.
    const wchar_t* value = has_text ? text.c_str() : nullptr;
    if (Same(name, L"OfxPropLabel")) {
      plugin_->SetLabel(value);
    } else if (Same(name, L"OfxImageEffectPluginPropGrouping")) {
      plugin_->SetGrouping(value);
    } else if (Same(name, L"OfxPropPluginDescription")) {
      plugin_->SetDescription(value);
    } else if (Same(name, L"OfxImageEffectContext")) {
      std::wstring context;
      // A context element applies when it names the plug-in's own context or "default"; both may
      // occur in a set, and the later one then wins where they overlap.
      if (Attribute(child, L"name", &context) &&
          (Same(context, ContextName(plugin_->context)) || Same(context, L"default"))) {
        return ApplyContext(child);
      }
    }
    return S_OK;
  });
}

HRESULT PlumeResourceText::ApplyContext(IXMLDOMNode* context) {
  return EachChild(context, [&](IXMLDOMNode* child, const std::wstring& name) -> HRESULT {
    if (Same(name, L"OfxMessage") || Same(name, L"OfxProgress")) {
      std::wstring id, text;
      if (!Attribute(child, L"name", &id)) return S_OK;
      const bool has_text = TextOf(child, &text);
      Store(Same(name, L"OfxMessage") ? kPlumeResourceMessage : kPlumeResourceProgress, id, has_text ? &text : nullptr);
      return S_OK;
    }
    for (const wchar_t* element : kParameterElements) {
      if (Same(name, element)) return ApplyParameter(child);
    }
    return S_OK;
  });
}

HRESULT PlumeResourceText::ApplyParameter(IXMLDOMNode* element) {
  std::wstring name;
  if (!Attribute(element, L"name", &name)) return S_OK;
  CPlumePlugInParameter* param = plugin_->FindParameter(name.c_str());
  if (param == nullptr) return S_OK;
  // Counts the option elements alone, so labels and hints between them do not shift the numbering.
  // An option without text still uses up its index, which keeps the following ones in place.
  int option = 0;
  return EachChild(element, [&](IXMLDOMNode* child, const std::wstring& tag) -> HRESULT {
    std::wstring text;
    const bool has_text = TextOf(child, &text);
    const wchar_t* value = has_text ? text.c_str() : nullptr;
    if (Same(tag, L"OfxPropLabel")) {
      param->SetLabel(value);
    } else if (Same(tag, L"OfxParamPropHint")) {
      param->SetHint(value);
    } else if (Same(tag, L"OfxParamPropChoiceOption")) {
      param->SetChoiceOptionLabel(option++, value);
    }
    return S_OK;
  });
}

void PlumeResourceText::Store(int table, const std::wstring& id, const std::wstring* text) {
  for (auto& entry : tables_[table]) {
    // An id already stored is overwritten, which is how the language file replaces a default text.
    // A missing text is kept as an empty string, so Find returns "" for it and null just for an
    // unknown id.
    if (entry.first == id) {
      entry.second = text != nullptr ? *text : std::wstring();
      return;
    }
  }
  tables_[table].emplace_back(id, text != nullptr ? *text : std::wstring());
}

// The result points into the table and is good until that entry is stored again, the table grows
// or Unload runs. Ids are compared exactly, case included.
const wchar_t* PlumeResourceText::Find(int table, const wchar_t* id) const {
  if (id == nullptr || table < 0 || table > 1) return nullptr;
  for (const auto& entry : tables_[table]) {
    if (entry.first == id) return entry.second.c_str();
  }
  return nullptr;
}

const wchar_t* PlumeResourceText::Find(int table, const char* id) const {
  if (id == nullptr) return nullptr;
  wchar_t wide[260] = {};
  // The conversion may fill 259 of the 260 zeroed characters, so the last one always stays a
  // terminator.
  MultiByteToWideChar(CP_ACP, 0, id, -1, wide, 259);
  return Find(table, wide);
}
