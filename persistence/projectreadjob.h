// What a reader of a part of a project file asks of the job that reads the
// file: where the file came from, and the error details it collects for the
// user. The project file reader's job implements it.
#pragma once

#include <windows.h>

struct IProjectReadJob {
  // True when the project came from a file of the second or third file class.
  virtual BOOL CameFromOlderFileClass() const = 0;
  // Adds a detail (a code and the resource string that explains it).
  virtual void AddErrorDetail(HRESULT code, UINT stringId) = 0;

 protected:
  ~IProjectReadJob() = default;
};
