// The access letters of a popup menu and its submenus, for tests of the
// program's menus: within one popup a letter has to name one item, or the
// key only runs the first item that has it (Windows steps between them).
#pragma once

#include <windows.h>

#include <cwctype>
#include <map>
#include <string>
#include <vector>

namespace menuletters {

// The letter after an item's mark, lower case; 0 when it has none. The text
// ends at a tab or a backspace (the item's keys).
inline wchar_t LetterOf(const wchar_t* text) {
  for (const wchar_t* p = text; *p && *p != L'\t' && *p != L'\b'; ++p) {
    if (*p != L'&') continue;
    if (p[1] == L'&') {
      ++p;
      continue;
    }
    return static_cast<wchar_t>(towlower(p[1]));
  }
  return 0;
}

// The text without its marks and keys.
inline std::string PlainText(const wchar_t* text) {
  std::string plain;
  for (const wchar_t* p = text; *p && *p != L'\t' && *p != L'\b'; ++p)
    if (*p != L'&') plain.push_back(static_cast<char>(*p < 128 ? *p : '?'));
  return plain;
}

// One line for each item whose letter an item above it in the same popup
// already has: "path: "Properties" and "Reverse" share the letter r".
inline void CollectClashes(HMENU menu, const std::string& path, std::vector<std::string>* clashes) {
  std::map<wchar_t, std::string> taken;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    wchar_t text[256] = {};
    GetMenuStringW(menu, static_cast<UINT>(i), text, 256, MF_BYPOSITION);
    const std::string plain = PlainText(text);
    if (const wchar_t letter = LetterOf(text)) {
      const auto [at, fresh] = taken.emplace(letter, plain);
      if (!fresh)
        clashes->push_back(path + ": \"" + plain + "\" and \"" + at->second + "\" share the letter " +
                           static_cast<char>(letter));
    }
    if (HMENU sub = GetSubMenu(menu, i)) CollectClashes(sub, path + " > " + plain, clashes);
  }
}

inline std::vector<std::string> Clashes(HMENU menu, const std::string& name) {
  std::vector<std::string> clashes;
  if (menu) CollectClashes(menu, name, &clashes);
  return clashes;
}

}  // namespace menuletters
