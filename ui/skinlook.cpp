#include "ui/skinlook.h"

#include "kernel/base/qzservice.h"

namespace {
QzService<IQzSkinLook> g_look;  // none: the system's colours, no skin switch on
}

IQzSkinLook* QzSkinLook_Install(IQzSkinLook* look) { return g_look.Install(look); }

IQzSkinLook* QzSkinLook_Get() { return g_look.Installed(); }

BOOL Skin_IsOn(QZSKINSWITCH which) { return g_look && g_look->IsOn(which); }

BOOL Skin_IsOnFor(QZSKINSWITCH which) { return Skin_IsOn(QZSKIN_ON) && Skin_IsOn(which); }

COLORREF Skin_GetColor(int index) { return g_look ? g_look->Color(index) : GetSysColor(index); }

HBRUSH Skin_GetBrush(int index) {
  HBRUSH brush = g_look ? g_look->Brush(index) : nullptr;
  return brush ? brush : GetSysColorBrush(index);
}

void Skin_FillClientWithFace(HWND window, HDC dc) {
  RECT client;
  GetClientRect(window, &client);
  const COLORREF old = SetBkColor(dc, Skin_GetColor(QZSKINCOLOR_FACE));
  ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &client, nullptr, 0, nullptr);
  SetBkColor(dc, old);
}
