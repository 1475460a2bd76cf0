// The Make Movie wizard: one sheet that owns the state every page reads and
// writes, the four entry points of the frame's commands (Make Movie, Create
// CD, Web Page, E-mail) with their page sets, the kinds of destination the
// wizard leads to, and what every page shares (the banner, the title font,
// help, the sheet's buttons and the hand-off of a choice to a frame command).
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/dib/qzdib.h"
#include "kernel/fileio/writers/renderformat.h"
#include "render/rendercore.h"
#include "ui/propertysheet.h"

struct QZPROJECT;

// Where the movie goes. The values are stored in the last-target preference.
enum RenderWizKind : int32_t {
  kRenderWizDvCamera = 1,
  kRenderWizHdvCamera = 2,
  kRenderWizVideoCd = 3,
  kRenderWizDataCd = 4,
  kRenderWizBluRay = 5,
  kRenderWizEmail = 6,
  kRenderWizHardDisk = 7,
  kRenderWizWebPage = 8,
  kRenderWizVideoSite = 9,
  kRenderWizCommunitySite = 10,
  kRenderWizKintoDevice = 11,
  kRenderWizDvd = 12,
};

// The pages' dialogs.
enum : UINT {
  IDD_RENDERWIZ_RENDER = 257,
  IDD_RENDERWIZ_CREATECD = 258,
  IDD_RENDERWIZ_FINISH = 259,
  IDD_RENDERWIZ_INFO = 261,
  IDD_RENDERWIZ_DVD = 507,
  IDD_RENDERWIZ_DEST = 522,
  IDD_RENDERWIZ_KINTO = 523,
  IDD_RENDERWIZ_BURNDISC = 536,
  IDD_RENDERWIZ_DEVICE = 537,
  IDD_RENDERWIZ_PUBLISH = 539,
};

// Controls every page shares.
enum : int {
  IDC_RENDERWIZ_BANNER = 1816,
  IDC_RENDERWIZ_TITLE = 492,
  IDC_RENDERWIZ_FINISH_TITLE = 1834,
};

// The sheet's buttons (PSM_SETWIZBUTTONS bits).
enum : DWORD {
  kWizBack = PSWIZB_BACK,
  kWizNext = PSWIZB_NEXT,
  kWizFinish = PSWIZB_FINISH,
};

// What the pages share of one run.
struct RenderWizState {
  int32_t rendered;                 // the render page of this run produced its output
  wchar_t moviePath[MAX_PATH];      // the movie; for discs the video stream
  wchar_t audioPath[MAX_PATH];      // the disc's audio stream
  QzTemplateList templates;         // the templates of the chosen format
  int32_t useExistingFile;          // a file that exists instead of a render
  int32_t noTemplates;              // the chosen format offers no usable template
  int32_t pathEdited;               // the user chose the path: a template change keeps folder and name
  int32_t singleTarget;             // Create CD, E-mail, Web page: no way back to the destination
  int32_t kind;                     // RenderWizKind
  uint64_t size;                    // estimated output bytes, or the existing file's size
  int64_t projectLength;            // 100-ns units
  int32_t templateWidth, templateHeight;
  int32_t previewQuality;           // the active video context's, when the wizard opened
  wchar_t webPagePath[MAX_PATH];    // the viewer page written for a web page
};

// The render settings the wizard fills: the render core's target and what
// the wizard keeps beside it.
struct RenderWizTarget {
  RenderTarget render;    // path, class, template, kinds, loop region, markers, link
  DWORD contentFlags;     // QZRENDER_KIND_AUDIO / _VIDEO: what the project holds
  int32_t hasAudio;
  int32_t videoStreams;   // 1 when the project has video
  int32_t widescreen;     // disc video in the widescreen format
  int32_t projectSaved;   // the project has a file: a path reference is possible
  int32_t classIndex;     // the file-I/O manager's index of the chosen class
  int32_t templateIndex;  // in the state's template list
};

// Fills the target from the project: what it holds, the loop region, whether it is saved.
void RenderWizTarget_Init(QZPROJECT* project, RenderWizTarget* target);
// Lets go of the target's class and template.
void RenderWizTarget_Release(RenderWizTarget* target);

class CRenderWizSheet : public CQzPropertySheet {
 public:
  explicit CRenderWizSheet(QZPROJECT* project);
  ~CRenderWizSheet() override;

  // The frame's commands. Each stops the transport first (its failure ends
  // the command; nothing to stop that could not be stopped, QZ_S_NOTRUN, ends
  // it without a sheet), then runs its pages; the result of the run.
  static HRESULT RunMakeMovie(QZPROJECT* project);
  static HRESULT RunCreateCd(QZPROJECT* project);
  static HRESULT RunEmail(QZPROJECT* project);
  static HRESULT RunWebPage(QZPROJECT* project);

  RenderWizState& State() { return state_; }
  RenderWizTarget& Target() { return target_; }
  QZPROJECT* Project() const { return project_; }
  const QZDIB* Banner() const { return banner_; }

  // The sheet of the wizard that runs, or null.
  static CRenderWizSheet* Running();

 private:
  HRESULT Run(UINT titleId, const QzPropertyPageRow* rows, int count, int32_t kind, BOOL singleTarget);

  QZDIB* banner_ = nullptr;
  RenderWizState state_{};
  RenderWizTarget target_{};
  QZPROJECT* project_ = nullptr;
};

// What every page of the wizard does alike. A page's own handling goes in
// its OnMessage; the base paints the banner, answers help, fits the title
// font and keeps the sheet.
class CRenderWizPage : public CQzPropertyPage {
 public:
  INT_PTR DlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) final;

 protected:
  // The page's help topic.
  virtual int HelpTopic() const = 0;
  // Whether the page centres the sheet on the frame and fits its title font when it opens.
  virtual bool CentresOnOpen() const { return false; }
  virtual bool FitsTitleFont() const { return false; }
  virtual INT_PTR OnMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) = 0;

  CRenderWizSheet* WizSheet() const { return static_cast<CRenderWizSheet*>(Sheet()); }
  RenderWizState& State() const { return WizSheet()->State(); }
  RenderWizTarget& Target() const { return WizSheet()->Target(); }
  QZPROJECT* Project() const { return WizSheet()->Project(); }
  HWND SheetWindow() const { return GetParent(PageWindow()); }

  void SetButtons(DWORD buttons) const;
  void CentreSheet() const;
  // The answer of a notification: the template of the page to show (0 for
  // the next in sheet order, -1 to stay).
  INT_PTR Answer(LRESULT value) const;
  INT_PTR GoTo(UINT dialogId) const;
  // Ends the wizard and leaves the work to a frame command.
  void HandOff(UINT command) const;

  // The wizard buttons on a page that renders: Set Active and Next (or
  // Finish) run the page's own steps; Back goes to `backPage` unless a
  // render runs or the wizard has a single target (the page stays); Cancel
  // stops the render that runs. FALSE for other notifications.
  template <class SetActiveStep, class NextStep>
  INT_PTR OnRenderingPageNotify(HWND page, LPARAM lParam, UINT backPage, SetActiveStep setActive,
                                NextStep next) const {
    switch (reinterpret_cast<const NMHDR*>(lParam)->code) {
      case PSN_SETACTIVE: return setActive(page);
      case PSN_WIZNEXT:
      case PSN_WIZFINISH: return next(page);
      case PSN_WIZBACK: return BackUnlessRendering(backPage);
      case PSN_RESET: return CancelRendering();
    }
    return FALSE;
  }
  INT_PTR BackUnlessRendering(UINT backPage) const;
  INT_PTR CancelRendering() const;
};

// Draws the banner image centred in the banner frame of a page.
void RenderWiz_PaintHeader(HWND page, HDC dc, const QZDIB* banner);
// Gives the title label the large UI font when its text fits in it.
void RenderWiz_FitTitleFont(HWND page, int labelId);
// The resource string's text.
const wchar_t* RenderWiz_String(UINT id);
// Shows a text box over the owner with the box's style; the button pressed.
int RenderWiz_Box(HWND owner, const wchar_t* text, UINT style);
int RenderWiz_StringBox(HWND owner, UINT id, UINT style);

// The page factories (one for each page class).
CQzPropertyPage* RenderWizDest_Create(UINT userData);
CQzPropertyPage* RenderWizBurnDisc_Create(UINT userData);
CQzPropertyPage* RenderWizInfo_Create(UINT userData);
CQzPropertyPage* RenderWizRender_Create(UINT userData);
CQzPropertyPage* RenderWizRenderDVD_Create(UINT userData);
CQzPropertyPage* RenderWizRenderKINTO_Create(UINT userData);
CQzPropertyPage* RenderWizPublish_Create(UINT userData);
CQzPropertyPage* RenderWizSaveToDevice_Create(UINT userData);
CQzPropertyPage* RenderWizFinish_Create(UINT userData);
