// The program's own HRESULTs (facility 4): failures 0x8004xxxx (most
// 0x8004E0xx), successes 0x0004xxxx, and the system codes our areas answer
// with under names of their own. Every own result code is named here, once, and the code answers
// with these names; several names may share a value where areas give the same
// code their own meaning. Includes nothing of ours, so every library may.
#pragma once

#include <windows.h>

constexpr HRESULT QzFail(unsigned code) { return static_cast<HRESULT>(0x8004E000u | code); }
constexpr HRESULT QzSuccess(unsigned code) { return static_cast<HRESULT>(0x0004E000u | code); }

// Program-wide failures.
constexpr HRESULT QZ_E_FAIL = QzFail(0x00);            // generic failure of our own
constexpr HRESULT QZ_E_NOPROJECT = QzFail(0x01);       // no project is open
constexpr HRESULT QZ_E_SYSOBJECT = QzFail(0x03);       // a system object could not be created
constexpr HRESULT QZ_E_SAVEFAILED = QzFail(0x06);      // saving the project failed
constexpr HRESULT QZ_E_FILEMISSING = QzFail(0x07);     // file missing or not opened or created, or slot empty
constexpr HRESULT QZ_E_SHORTRECORD = QzFail(0x08);     // short record / not a project file
constexpr HRESULT QZ_E_WRITEFAILED = QzFail(0x09);     // a write failed or was short
constexpr HRESULT QZ_E_NOTFOUND = QzFail(0x0A);        // no such command, element or entry
constexpr HRESULT QZ_E_MALFORMED = QzFail(0x0B);       // malformed text or stream data
constexpr HRESULT QZ_E_CANCELLED = QzFail(0x0C);       // the user cancelled
constexpr HRESULT QZ_E_EMPTYNAME = QzFail(0x0D);       // empty name
constexpr HRESULT QZ_E_NODIALOG = QzFail(0x0E);        // a dialog could not be made
constexpr HRESULT QZ_E_NOWINDOW = QzFail(0x0F);        // a window could not be made
constexpr HRESULT QZ_E_NOCODEC = QzFail(0x11);        // the codec a stream needs is missing
constexpr HRESULT QZ_E_OBSOLETE = QzFail(0x16);        // obsolete pre-release record
constexpr HRESULT QZ_E_THREADEXCEPTION = QzFail(0x17); // unhandled exception in a thread
constexpr HRESULT QZ_E_NOLIST = QzFail(0x1B);          // a list or queue not created
constexpr HRESULT QZ_E_NOTCREATED = QzFail(0x1B);      // the object it works on was not made or set up
constexpr HRESULT QZ_E_TIMEOUT = QzFail(0x2C);         // gave up after the time allowed
constexpr HRESULT QZ_E_NOREADER = QzFail(0x47);        // no file-format plug-in reads the file
constexpr HRESULT QZ_E_NOTRIFF = QzFail(0x80);         // a RIFF file's id could not be read
constexpr HRESULT QZ_E_READERLOCKED = QzFail(0x86);    // the reader plug-in of the file is locked
constexpr HRESULT QZ_S_READERLOCKED = QzSuccess(0x16); // opened, but the file-I/O manager reports its reader locked
constexpr HRESULT QZ_E_OPENTYPEUNKNOWN = QzFail(0x16); // an open-list entry of a type nothing opens
constexpr HRESULT QZ_E_UNKNOWNSIZE = QzFail(0x83);     // a record of an unknown size
constexpr HRESULT QZ_E_NEWERVERSION = QzFail(0x89);    // a record of a newer version
constexpr HRESULT QZ_E_COMMONCONTROLS = QzFail(0x701); // the common controls could not be set up

// Program-wide successes.
constexpr HRESULT QZ_S_NOTRUN = QzSuccess(0x01);       // not run (disabled, busy, nothing to do)
constexpr HRESULT QZ_S_MEDIAMISSING = QzSuccess(0x02); // media are missing
constexpr HRESULT QZ_S_MEDIANOTFOUND = QzSuccess(0x03);
constexpr HRESULT QZ_S_STREAMPROPS = QzSuccess(0x07);  // stored stream properties not applied
constexpr HRESULT QZ_S_NOUSERPRESET = QzSuccess(0x09);
constexpr HRESULT QZ_S_FEATURESNOTLOADED = QzSuccess(0x10);  // an open left out parts it has no room for

// Rendering to media files.
constexpr HRESULT QZ_E_RENDERUNTITLEDLINK = QzFail(0x0D);   // a project link asked of an untitled project
constexpr HRESULT QZ_E_RENDERAUDIOLIMIT = QzFail(0x2A);     // audio beyond 24-bit integer PCM or 192,000 Hz
constexpr HRESULT QZ_E_RENDERNAMEEXISTS = QzFail(0x32);     // a name or copy target that already exists
constexpr HRESULT QZ_E_RECORDEDNAMEINVALID = QzFail(0x0D);   // a recorded file renamed to no valid file name
constexpr HRESULT QZ_E_RECORDEDNAMEEXISTS = QzFail(0x32);    // a recorded file renamed to a name in its folder
constexpr HRESULT QZ_E_RENDERNOPASSES = QzFail(0x3B);       // a render job without passes
constexpr HRESULT QZ_E_RENDERTARGETISMEDIA = QzFail(0x51);  // the target is a media file of the project
constexpr HRESULT QZ_E_RENDERNOPLAYER = QzFail(0xA6);       // no program opens the rendered file
constexpr HRESULT QZ_E_FOLDERREADONLY = QzFail(0x09);       // a folder that takes no new file
constexpr HRESULT QZ_E_SHORTWRITE = QzFail(0x39);           // fewer bytes written than asked
constexpr HRESULT QZ_E_TEMPLATEDAMAGED = QzFail(0xA5);      // a stored render template that does not hold together
constexpr HRESULT QZ_E_NOTEMPLATE = QzFail(0xA5);           // no render template was given
constexpr HRESULT QZ_E_TEMPLATEEXTENSION = QzFail(0xAF);    // a template's format extension is missing or short
constexpr HRESULT QZ_S_MEDIA_COPY_RENAMED = QzSuccess(0x0B); // a media copy got a numbered name
// The Make Movie wizard.
constexpr HRESULT QZ_E_RENDERWIZNOSPACE = QzFail(0x02);     // the estimated size may not fit: the user stopped
constexpr HRESULT QZ_E_RENDERWIZMAILSIZE = QzFail(0x3A);    // a movie too large to mail: the user stopped
constexpr HRESULT QZ_E_NODISCRECORDER = QzFail(0xD0);       // no disc recorder (or no disc library) on this computer

// The media records, lists and their persistence.
constexpr HRESULT QZ_E_WRONGSTREAMTYPE = QzFail(0x00);    // a typed stream asked of another type
constexpr HRESULT QZ_E_MEDIABUSY = QzFail(0x05);          // a stream is playing, held or analysed
constexpr HRESULT QZ_E_MEDIAOPEN = QzFail(0x07);          // the media file could not be opened
constexpr HRESULT QZ_E_SHORTHEADER = QzFail(0x08);        // fewer header bytes than the header size
constexpr HRESULT QZ_E_MEDIANOTFOUND = QzFail(0x0A);      // file, entry or item not found
constexpr HRESULT QZ_E_STREAMSCHANGED = QzFail(0x0B);     // number or types of streams changed
constexpr HRESULT QZ_E_CODECMISSING = QzFail(0x11);       // no codec for the stream
constexpr HRESULT QZ_E_UNKNOWNFORMAT = QzFail(0x35);      // unknown or damaged format
constexpr HRESULT QZ_E_SHORTREAD = QzFail(0x38);          // the stream ended inside an item
constexpr HRESULT QZ_E_BUFFERTOOSMALL = QzFail(0x3C);     // the caller's buffer is too small
constexpr HRESULT QZ_E_HEADERSIZE = QzFail(0x83);         // a record header of an unknown size
constexpr HRESULT QZ_E_ITEMSKIPPED = QzFail(0x84);        // an effect or region could not be read
constexpr HRESULT QZ_E_DUPLICATEKEY = QzFail(0xA9);       // the key is listed already
constexpr HRESULT QZ_E_MEDIAHELD = QzFail(0xAA);          // held exclusively elsewhere
constexpr HRESULT QZ_E_BADITEMHEADER = QzFail(0xB0);      // item header size or version wrong

constexpr HRESULT QZ_S_NOPROXYINTERFACE = QzSuccess(0x01);  // the stream offers no audio proxy
constexpr HRESULT QZ_S_SOMEOFFLINE = QzSuccess(0x02);       // some media stayed offline
constexpr HRESULT QZ_S_MEDIAOFFLINE = QzSuccess(0x03);      // the record read is offline
constexpr HRESULT QZ_S_STREAMSFAILED = QzSuccess(0x08);     // some streams could not be opened

// Media files: audio proxies, stretch markers, line-21 captions, video profiles.
constexpr HRESULT QZ_E_NOTPROXY = QzFail(0x0B);        // not a proxy file
constexpr HRESULT QZ_E_PROXYMISSING = QzFail(0x0A);
constexpr HRESULT QZ_S_PROXYTRUNCATED = QzSuccess(0x0C);  // cut where the format changed
// A short or inconsistent stretch stream.
constexpr HRESULT QZ_E_STRETCHDAMAGED = QzFail(0xA2);
// A line-21 byte fails its parity.
constexpr HRESULT QZ_E_LINE21PARITY = QzFail(0xA1);
constexpr HRESULT QZ_E_PROFILEABSENT = QzFail(0x08);   // a line is missing or empty
// A proxy whose stamp no longer matches its source (a success: it is made again).
constexpr HRESULT QZ_S_PROXYSTALE = S_FALSE;
// A caption whose line-21 encoding would not fit in one caption's data.
constexpr HRESULT QZ_E_CAPTIONTOOLONG = HRESULT_FROM_WIN32(ERROR_BUFFER_OVERFLOW);
constexpr HRESULT QZ_E_PROFILEWRITE = QzFail(0x09);    // a line could not be written

// Failures of the system decoders.
constexpr HRESULT QZ_E_DECODERSTALLED = QzFail(0xC0);  // the decoder gave no sample where one was due
constexpr HRESULT QZ_E_NOVIDEOTYPE = QzFail(0xC1);     // the decoder offers no picture layout we convert
constexpr HRESULT QZ_E_IMAGETOOLARGE = QzFail(0xC2);   // a still larger than a DIB may be
constexpr HRESULT QZ_E_DECODERCRASHED = QzFail(0xC3);  // the decoders ended the checker's process on the file

// 64-bit RIFF chunks.
// The end of the file while a header or payload was expected:
constexpr HRESULT QZ_E_CHUNKEND = static_cast<HRESULT>(0x80070026);  // ERROR_HANDLE_EOF
// A chunk or file header whose size cannot be right (below its header's size,
// or a header that is not the expected one):
constexpr HRESULT QZ_E_BADCHUNK = QZ_E_SHORTRECORD;
// A chunk or list searched for is not within the bytes given:
constexpr HRESULT QZ_E_CHUNKNOTFOUND = QZ_E_NOTFOUND;

// DV frames.
constexpr HRESULT DV_E_NOTDIF = QzFail(0x0B);          // not a DIF frame
constexpr HRESULT DV_E_NOTFOUND = QzFail(0x0A);        // pack or time code not found
constexpr HRESULT DV_E_UNSUPPORTED = QzFail(0x00);     // unsupported format or audio rate
constexpr HRESULT DV_E_TOOFEWSAMPLES = QzFail(0x23);

// Audio output, peak files, the transport and its sync.
// No output device of the kind exists, or it refused the format.
constexpr HRESULT QZ_E_NOAUDIODEVICE = QzFail(0xA4);
constexpr HRESULT QZ_E_PEAKFILECREATE = QzFail(0x07);  // the peak file cannot be created
constexpr HRESULT QZ_E_PEAKFILEWRITE = QzFail(0x09);   // writing the peak file failed
constexpr HRESULT QZ_S_PEAKFILENOTWRITTEN = QzSuccess(0x0F);  // peaks kept in memory: no place took the file
constexpr HRESULT QZ_S_SYNC_UNAVAILABLE = QzSuccess(0x05);    // no MIDI engine, port or generator
constexpr HRESULT QZ_S_STOPEVERYTHING = QzSuccess(0x0D);      // the host asks the transport to stop everything
constexpr HRESULT QZ_S_MIDITHRU = QzSuccess(0x12);            // the MIDI input is passed through
// The MIDI metronome's click step: no clicks wanted (off, no count-in), or the block's clicks were sent.
constexpr HRESULT QZ_S_MIDINOCLICKS = QZ_S_MIDITHRU;
constexpr HRESULT QZ_S_MIDICLICKSSENT = QzSuccess(0x14);

// The audio engine's disk reader.
constexpr HRESULT QZ_E_DISKREADER_NOQUEUE = QZ_E_SYSOBJECT;  // a queue or system object could not be made
constexpr HRESULT QZ_E_DISKREADER_READ = QzFail(0x08);      // a block's read failed
constexpr HRESULT QZ_E_DISKREADER_CANCELLED = QZ_E_CANCELLED; // a load was cancelled by a flush or purge
constexpr HRESULT QZ_E_DISKREADER_NOSTREAM = QzFail(0xA3);  // the stream has no audio reader
// Frames a read asked for but could not copy (nothing in the block): a read failure.
constexpr HRESULT QZ_E_PEAKREADER_NODATA = QZ_E_DISKREADER_READ;

// Mixer and effects.
// The kernel mixer's success code for a request that needs nothing done.
constexpr HRESULT QZ_S_NOTAPPLICABLE = static_cast<HRESULT>(0x00041203);
constexpr HRESULT QZ_E_FXCHAINFULL = QzFail(0x2E);
// A video effect chain is full: the effect was not added and the chain is unchanged.
constexpr HRESULT QZ_E_VIDEOFXCHAINFULL = QZ_E_FXCHAINFULL;
constexpr HRESULT QZ_E_FXNOTTRACKINSERT = QzFail(0x2F);  // the effect may not be a track insert
constexpr HRESULT QZ_E_FXWRONGTRACKTYPE = QzFail(0x30);  // the effect is not for this kind of track
constexpr HRESULT QZ_E_FXNOTCREATED = QzFail(0x84);
constexpr HRESULT QZ_E_FXPASSTHROUGH = QzFail(0x87);
constexpr HRESULT QZ_S_FXPRESETFAILED = QzSuccess(0x09);
// A stored mixer record of a version this reader does not take; the stream
// position is put back to the record's start.
constexpr HRESULT QZ_E_MIXERRECORDVERSION = QzFail(0x1C);

// Editing, media bins and track groups.
// The project lock: a wait that ran out of tries.
constexpr HRESULT QZ_E_LOCKTIMEOUT = HRESULT_FROM_WIN32(ERROR_TIMEOUT);
// A project folder (media, prerendered files, ...) could not be created.
constexpr HRESULT QZ_E_CANNOTMAKEFOLDER = static_cast<HRESULT>(0x80070052);  // ERROR_CANNOT_MAKE
constexpr HRESULT QZ_E_FOLDERNOTMADE = QZ_E_CANNOTMAKEFOLDER;
// Success codes of Event_UseTrimmedCopy.
constexpr HRESULT QZ_S_COPYMEDIAMISSING = QzSuccess(0x03);   // the copy's record could not be had
constexpr HRESULT QZ_S_NORANGE = QzSuccess(0x07);            // no used range covers the event
constexpr HRESULT QZ_S_TAKESTREAMUNUSABLE = QzSuccess(0x08); // missing, offline or excluded
// The stored stream properties could not be applied.
constexpr HRESULT QZ_S_STREAMPROPSDROPPED = QzSuccess(0x07);
constexpr HRESULT QZ_E_BINEXISTS = QzFail(0x32);
constexpr HRESULT QZ_E_GROUPNOTCONTIGUOUS = QzFail(0x45);  // the tracks to group are not side by side

// The project stream, project files and nested projects.
constexpr HRESULT QZ_E_OBSOLETE_DETAIL = QzFail(0x84);
constexpr HRESULT QZ_E_METADATA_SHORT = QzFail(0x38);
constexpr HRESULT QZ_E_METADATA_HEADER = QzFail(0xB0);
constexpr HRESULT QZ_E_NOTPROJECTFILE = QZ_E_SHORTRECORD;      // 0x8004E008
constexpr HRESULT QZ_E_TRACKLIMIT = QzFail(0x14);              // no room for another track of the type
constexpr HRESULT QZ_E_FXINSTANCE = QzFail(0x84);              // an effect instance could not be recreated
constexpr HRESULT QZ_E_FXPLACEHOLDER = QzFail(0x09);           // a list could not be opened for writing
constexpr HRESULT QZ_E_RECAPTURESHORT = QzFail(0x39);          // kept recapture bytes not all written back
constexpr HRESULT QZ_E_RECAPTUREREAD = QzFail(0x38);           // recapture bytes could not be kept
// The detail an oldest mixer list adds for a project that did not come from a
// file of the second or third class.
constexpr HRESULT QZ_S_MIXERSETTINGSLOST = QzSuccess(0x0E);
constexpr HRESULT QZ_S_NESTED_MEDIA_MISSING = QzSuccess(0x08);

// The undo buffer.
// A short write into an undo or redo file.
constexpr HRESULT QZ_E_UNDOSHORTWRITE = QzFail(0x09);
// Undo or Redo is held until the job's GUI side has stopped the transport,
// taken the mixer graph down or applied pending mixer changes.
constexpr HRESULT QZ_S_UNDOHELD = QzSuccess(0x02);
// The hold could not be resolved (the transport did not stop): the steps not
// done stay where they are.
constexpr HRESULT QZ_E_UNDOSTILLHELD = QzFail(0x0E);

// The plug-in explorer and chooser.
// An FX package could not be loaded (its name is the subject).
constexpr HRESULT QZ_E_FXPACKAGELOAD = QzFail(0x31);

// The motion windows.
// Pan/crop and track motion records: a pan/crop record without its keyframe
// list, and a short pan/crop chunk or video-motion record.
constexpr HRESULT QZ_E_PANCROP_NOLIST = QzFail(0x704);
constexpr HRESULT QZ_E_CUTSHORT = QZ_E_SHORTRECORD;
constexpr HRESULT QZ_E_VIDEOMOTION_SHORT = QZ_E_SHORTRECORD;
// No source frame to show (no event, take, stream or frame read).
constexpr HRESULT QZ_E_NOFRAME = QzFail(0x1D);
// An edit began while the window's undo step was still open.
constexpr HRESULT QZ_E_UNDO_STEP_OPEN = QzFail(0x05);

// Windows, toolbars, skins and key maps.
// Not a 32-bit image with alpha: the region is the full rectangle.
constexpr HRESULT QZSKINWND_E_NO_ALPHA = QzFail(0x03);
// The skin engine's failures.
constexpr HRESULT QZSKYN_E_NOSKIN = QzFail(0x01);        // the manager is not set up, or no skin file or folder of that name
constexpr HRESULT QZSKYN_E_GDIOBJECT = QzFail(0x03);     // a brush, font, bitmap or video object could not be made
constexpr HRESULT QZSKYN_E_NOELEMENT = QzFail(0x0A);     // no element of that name and kind
constexpr HRESULT QZSKYN_E_BADIMAGE = QzFail(0x0E);      // an image entry or resource is not an image
constexpr HRESULT QZSKYN_E_SOURCECLOSED = QzFail(0x1B);  // the skin source is not open
constexpr HRESULT QZSKYN_S_NOTHING = QzSuccess(0x01);    // an empty rectangle: nothing painted

// SetLog with the log already shown.
constexpr HRESULT QZLOGCTL_S_SAME_LOG = QzSuccess(0x01);
// A refused name or question; the edit did not happen.
constexpr HRESULT QZKEYS_E_REFUSED = QzFail(0x40);
// End found no target: nothing was dropped (a success code).
constexpr HRESULT QZDROP_S_NOTHING_DROPPED = QzSuccess(0x01);
// The toolbar has no button with that command.
constexpr HRESULT E_TOOLBAR_NO_BUTTON = QzFail(0x0A);

// The shell.
// The hosted runtime could not be started.
constexpr HRESULT QZ_E_CLRSTART = QzFail(0x60);
// The autosave copy could not be created.
constexpr HRESULT QZ_E_AUTOSAVECREATE = QzFail(0x06);
// A stored dock layout that does not fit together.
constexpr HRESULT QZ_E_DOCKLAYOUTDAMAGED = QzFail(0xA1);

// A bounded text operation cut its result.
#ifndef STRSAFE_E_INSUFFICIENT_BUFFER
#define STRSAFE_E_INSUFFICIENT_BUFFER ((HRESULT)0x8007007AL)
#endif

// The control surfaces' channel list and driver host.
constexpr HRESULT QZ_E_SURFACEUNKNOWNOBJECT = static_cast<HRESULT>(0x80041200);  // no such id, handle or cursor
constexpr HRESULT QZ_S_SURFACENOTAPPLICABLE = static_cast<HRESULT>(0x00041203);  // the request does not apply
constexpr HRESULT QZ_E_SURFACEUNKNOWNMIDIKIND = static_cast<HRESULT>(0x80041201);  // no such MIDI event kind
constexpr HRESULT QZ_E_SURFACEUNKNOWNTIMEBASE = static_cast<HRESULT>(0x80041100);  // a time base the host does not give
constexpr HRESULT QZ_E_SURFACENOPLUGIN = static_cast<HRESULT>(0x80040200);       // no such driver class

// The MPEG library of disc output (disc/mpeg/), beside the standard codes.
constexpr HRESULT MPEG_E_END_OF_DATA = static_cast<HRESULT>(0x80047000);  // no more data, or a read at or past the end
constexpr HRESULT MPEG_E_BAD_SYNTAX = static_cast<HRESULT>(0x80047001);   // a header does not follow its syntax
constexpr HRESULT MPEG_E_NOT_FOUND = static_cast<HRESULT>(0x80047002);    // a start-code search used up its byte limit
