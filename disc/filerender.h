// The file renderers of a disc's streams: a disc format row turned into
// what a render job needs (the file-format class, a template, the output
// file's name and the progress title). The video kind renders a row of the
// disc video table with the MPEG-2 class, the audio kind a row of the disc
// audio table with the wave class (PCM) or the AC-3 class.
#pragma once

#include <windows.h>

#include <string>

#include "disc/discformats.h"
#include "kernel/fileio/qzrenderinterfaces.h"
#include "kernel/fileio/writers/mpegtemplateparams.h"

class CQzFileRender {
 public:
  virtual ~CQzFileRender() = default;
  // A new template (QzFio_FreeTemplate frees it) or null.
  virtual QZTEMPLATE* MakeTemplate() = 0;
  virtual const GUID* GetFileClassId() const = 0;
  // Copies the title; with a size of 0 or less returns the text without copying.
  virtual const wchar_t* GetTitle(wchar_t* text, int size);

  // The class from the program's file-I/O manager (a reference), or null.
  IQzRenderFileClass* GetRenderFileClass() const;
  // The project's name without folder and extension, made a valid file
  // name, with the class's default extension.
  HRESULT MakeOutputName(const wchar_t* projectName, wchar_t* name, int size) const;

 protected:
  const wchar_t* CopyTitle(const std::wstring& title, wchar_t* text, int size);
  std::wstring title_;
};

class CQzVideoFileRender final : public CQzFileRender {
 public:
  explicit CQzVideoFileRender(const DiscVideoFormat& row) : row_(row) {}
  QZTEMPLATE* MakeTemplate() override;
  const GUID* GetFileClassId() const override;
  const wchar_t* GetTitle(wchar_t* text, int size) override;
  const DiscVideoFormat& Row() const { return row_; }

 private:
  DiscVideoFormat row_;
};

class CQzAudioFileRender final : public CQzFileRender {
 public:
  explicit CQzAudioFileRender(const DiscAudioFormat& row);
  QZTEMPLATE* MakeTemplate() override;
  const GUID* GetFileClassId() const override { return classId_; }
  const wchar_t* GetTitle(wchar_t* text, int size) override;
  const GUID& TemplateId() const { return *templateId_; }

 private:
  DiscAudioFormat row_;
  const GUID* classId_;
  const GUID* templateId_;
};

// The MPEG parameter record of a disc video row.
_qzmpeg_generic_template_params DiscVideo_MpegParams(const DiscVideoFormat& row);
// A copy of the class's template of a disc template id, or null.
QZTEMPLATE* Disc_FindTemplateById(IQzRenderFileClass* renderClass, const GUID& templateId);
