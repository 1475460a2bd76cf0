// The second interface of the site that hosts a plug-in's property pages: a
// page asks it for another size. The site answers S_OK when the page area
// grew to the size, S_FALSE when it was already large enough.
#pragma once

#include <windows.h>
#include <unknwn.h>

// {CC5043F4-A277-42E7-92C5-6466CE8C77C7}
inline constexpr IID IID_IQzPropertyPageSiteEx = {0xcc5043f4, 0xa277, 0x42e7, {0x92, 0xc5, 0x64, 0x66, 0xce, 0x8c, 0x77, 0xc7}};

struct IQzPropertyPageSiteEx : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE RequestPageSize(LONG width, LONG height) = 0;
};
