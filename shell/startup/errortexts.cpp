#include "shell/startup/errortexts.h"

#include <iterator>

#include "kernel/text/qzerrortext.h"
#include "kernel/vocabulary/discresults.h"
#include "kernel/vocabulary/results.h"

namespace {

// The texts are strings of the program's string table
// (shell/resources/strings.rc, 45560 on). Where areas give one value
// meanings of their own, the text is worded to be true of each of them; the
// values whose meanings have nothing in common (0x8004E000, 0x8004E00E,
// 0x8004E087, 0x8004E0C1) keep their number, as does 0x8004E002 (the user
// chose to stop). A cancel shows no box, so it has no text. The control
// surfaces' and the disc MPEG library's own codes read as their areas' words.
constexpr QZERRORTABLEENTRY kProgramErrorTexts[] = {
    {QZ_E_NOCODEC, 45560},
    {QZ_E_NOREADER, 45561},
    {QZ_E_NOPROJECT, 45562},
    {QZ_E_SYSOBJECT, 45563},
    {QZ_E_MEDIABUSY, 45564},
    {QZ_E_SAVEFAILED, 45565},
    {QZ_E_FILEMISSING, 45566},
    {QZ_E_SHORTRECORD, 45567},
    {QZ_E_WRITEFAILED, 45568},
    {QZ_E_NOTFOUND, 45569},
    {QZ_E_MALFORMED, 45570},
    {QZ_E_NOWINDOW, 45571},
    {QZ_E_TRACKLIMIT, 45572},
    {QZ_E_THREADEXCEPTION, 45573},
    {QZ_E_MIXERRECORDVERSION, 45574},
    {QZ_E_NOFRAME, 45575},
    {DV_E_TOOFEWSAMPLES, 45576},
    {QZ_E_RENDERAUDIOLIMIT, 45577},
    {QZ_E_TIMEOUT, 45578},
    {QZ_E_FXCHAINFULL, 45579},
    {QZ_E_FXNOTTRACKINSERT, 45580},
    {QZ_E_FXWRONGTRACKTYPE, 45581},
    {QZ_E_FXPACKAGELOAD, 45582},
    {QZ_E_RENDERNAMEEXISTS, 45583},
    {QZ_E_UNKNOWNFORMAT, 45584},
    {QZ_E_SHORTREAD, 45585},
    {QZ_E_SHORTWRITE, 45586},
    {QZ_E_RENDERWIZMAILSIZE, 45587},
    {QZ_E_RENDERNOPASSES, 45588},
    {QZ_E_BUFFERTOOSMALL, 45589},
    {QZKEYS_E_REFUSED, 45590},
    {QZ_E_GROUPNOTCONTIGUOUS, 45591},
    {QZ_E_RENDERTARGETISMEDIA, 45592},
    {QZ_E_CLRSTART, 45593},
    {QZ_E_NOTRIFF, 45594},
    {QZ_E_UNKNOWNSIZE, 45595},
    {QZ_E_ITEMSKIPPED, 45596},
    {QZ_E_READERLOCKED, 45597},
    {QZ_E_NEWERVERSION, 45598},
    {QZ_E_STRETCHDAMAGED, 45599},
    {QZ_E_DISKREADER_NOSTREAM, 45600},
    {QZ_E_NOAUDIODEVICE, 45601},
    {QZ_E_TEMPLATEDAMAGED, 45602},
    {QZ_E_RENDERNOPLAYER, 45603},
    {QZ_E_DUPLICATEKEY, 45604},
    {QZ_E_MEDIAHELD, 45605},
    {QZ_E_TEMPLATEEXTENSION, 45606},
    {QZ_E_BADITEMHEADER, 45607},
    {QZ_E_DECODERSTALLED, 45608},
    {QZ_E_IMAGETOOLARGE, 45609},
    {QZ_E_DECODERCRASHED, 45610},
    {QZ_E_DISC_NOMEDIUM, 45611},
    {QZ_E_DISC_MEDIUMUNUSABLE, 45612},
    {QZ_E_DISC_NOTREDBOOK, 45613},
    {QZ_E_DISC_NOTESTWRITE, 45614},
    {QZ_E_DISC_NAMETOOLONG, 45615},
    {QZ_E_DISC_TOODEEP, 45616},
    {QZ_E_DISC_FILETOOLARGE, 45617},
    {QZ_E_NODISCRECORDER, 45618},
    {QZ_E_DISC_NOTBLANK, 45619},
    {QZ_E_CDNOTALIGNED, 45620},
    {QZ_E_COMMONCONTROLS, 45621},
    {QZ_E_PANCROP_NOLIST, 45622},
    {QZ_E_EMPTYNAME, 45623},
    {QZ_E_OBSOLETE, 45624},
    {QZ_E_NOTCREATED, 45625},
    {QZ_E_DOCKLAYOUTDAMAGED, 45626},
    {QZ_E_SURFACEUNKNOWNOBJECT, 45627},
    {QZ_E_SURFACEUNKNOWNMIDIKIND, 45628},
    {QZ_E_SURFACEUNKNOWNTIMEBASE, 45629},
    {MPEG_E_END_OF_DATA, 45630},
    {MPEG_E_BAD_SYNTAX, 45631},
    {MPEG_E_NOT_FOUND, 45632},
    // The system's words ("Sharing violation.") tell a user nothing to do.
    {HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION), 45633},
};

}  // namespace

const QZERRORTABLEENTRY* ProgramErrorTexts_Table(int* count) {
  if (count) *count = int(std::size(kProgramErrorTexts));
  return kProgramErrorTexts;
}

void ProgramErrorTexts_Install() {
  QzErrorHandler_RemoveErrorTable(kProgramErrorTexts);
  QzErrorHandler_AddErrorTable(nullptr, kProgramErrorTexts, int(std::size(kProgramErrorTexts)));
}

void ProgramErrorTexts_Uninstall() { QzErrorHandler_RemoveErrorTable(kProgramErrorTexts); }
