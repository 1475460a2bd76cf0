// The log file of one plug-in and context: beside the scan log, named by the
// binding's version, the plug-in's identifier, its entry in its module and
// the context, made valid as a file name.
#pragma once

#include <windows.h>

#include <string>

class CPlumePlugInManager;

// "plume_Ofx1_1_plugin_x86-'<identifier>' (<entry>, <context name>).log" in
// the scan log's folder; empty when the manager has no scan log path.
std::wstring PlumePlugInLog_Path(const CPlumePlugInManager* manager, const wchar_t* identifier, int entry,
                                 int32_t context);

// Characters no file name may hold (controls, \ / : * ? " < > |) made "_".
void PlumePlugInLog_ValidateName(std::wstring* name);
