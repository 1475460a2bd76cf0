/*
 * Builds keyboard events one by one and hands each whole sequence to the system in a single
 * SendInput call, so other input cannot fall between its keys.
 */
#include "shell/tests/journeys/harness/keyinput.h"

namespace journey {

INPUT KeyInput(WORD key, bool up) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  return input;
}

INPUT CharInput(wchar_t c, bool up) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  // With KEYEVENTF_UNICODE the scan field carries the UTF-16 unit and the virtual key stays 0.
  input.ki.wScan = c;
  input.ki.dwFlags = KEYEVENTF_UNICODE | (up ? KEYEVENTF_KEYUP : 0);
  return input;
}

// Two keys with a modifier held make six events: modifier down, first down and up, second down and
// up, modifier up.
void TapKeys(const std::vector<WORD>& keys, WORD held) {
  std::vector<INPUT> input;
  if (held) input.push_back(KeyInput(held, false));
  for (WORD key : keys) {
    input.push_back(KeyInput(key, false));
    input.push_back(KeyInput(key, true));
  }
  if (held) input.push_back(KeyInput(held, true));
  SendInput(static_cast<UINT>(input.size()), input.data(), sizeof(INPUT));
}

void TypeOverField(const std::wstring& text) {
  std::vector<INPUT> input = {KeyInput(VK_END, false), KeyInput(VK_END, true), KeyInput(VK_SHIFT, false),
                              KeyInput(VK_HOME, false), KeyInput(VK_HOME, true), KeyInput(VK_SHIFT, true)};
  // An empty text types nothing, so the field's content stays, selected.
  for (wchar_t c : text) {
    input.push_back(CharInput(c, false));
    input.push_back(CharInput(c, true));
  }
  SendInput(static_cast<UINT>(input.size()), input.data(), sizeof(INPUT));
}

}  // namespace journey
