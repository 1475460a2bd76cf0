// What the plug-in list reads of the plug-in manager's own (Plume and
// OpenFX) plug-ins: how many there are, each one's object, and the few facts
// a descriptor answers from it. The plug-in manager implements it; the list
// is filled from it at start-up, and tests hand in a table of their own.
#pragma once

#include <windows.h>

#include <cstdint>

class CPlumePlugIn;  // the plug-in manager's object of one plug-in in one context

// The context a plug-in object was described for.
enum PlumeContext : int32_t {
  kPlumeContextMultiple = 0,  // several contexts; only during the scan
  kPlumeContextCompositor = 1,
  kPlumeContextGeneral = 2,
  kPlumeContextFilter = 3,
  kPlumeContextGenerator = 4,
  kPlumeContextTransition = 5,
  kPlumeContextRetimer = 6,
  kPlumeContextPaint = 7,
};

struct IPlumePlugInCatalog {
  virtual int Count() const = 0;
  // The plug-in object at the index; may be null (left out of the list).
  virtual CPlumePlugIn* At(int index) const = 0;
  // The plug-in's unique identifier (its OpenFX plug-in identifier).
  virtual const wchar_t* Identifier(const CPlumePlugIn* plugin) const = 0;
  virtual PlumeContext Context(const CPlumePlugIn* plugin) const = 0;
  // Whether the plug-in lists the GUID among the old effects it takes over.
  virtual bool DeclaresUpliftGuid(const CPlumePlugIn* plugin, REFGUID guid) const = 0;

 protected:
  ~IPlumePlugInCatalog() = default;
};
