// The stored values of one OpenFX parameter in the scan's parameter dump:
// the lines that follow its kind line, laid out as the kind keeps its
// values (page children, group state, defaults and values, choices, limits,
// the double types, texts).
#pragma once

class CPlumeLog;
class CPlumePlugInParameter;

void PlumeParamDump_Values(CPlumeLog* log, const CPlumePlugInParameter& param);
