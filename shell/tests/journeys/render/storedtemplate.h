// A render template of the user's, kept in the program's settings as the
// template editor keeps it (a copy of a built-in template with some of its
// settings changed), while the object lives.
#pragma once

#include <windows.h>

#include <functional>

#include "kernel/fileio/qzrenderformat.h"

namespace journey {

class StoredTemplate {
 public:
  // The copy of the built-in template `builtIn`, named `name`, as `change` leaves it.
  StoredTemplate(const wchar_t* builtIn, const wchar_t* name, const std::function<void(QZTEMPLATE*)>& change);
  ~StoredTemplate();
  StoredTemplate(const StoredTemplate&) = delete;
  StoredTemplate& operator=(const StoredTemplate&) = delete;
  bool Stored() const { return stored_; }

 private:
  HKEY key_ = nullptr;
  int id_ = 0;
  bool stored_ = false;
};

}  // namespace journey
