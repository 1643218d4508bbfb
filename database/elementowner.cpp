#include "database/elementowner.h"

// Weak fallbacks; the structure and library code replaces them with its own definitions.

__attribute__((weak)) CGDSLib* ElementOwnerLibrary(const CGDSStructure*)
{
    return nullptr;
}

__attribute__((weak)) double ElementLibraryUnit(const CGDSLib*)
{
    return 1.0;
}

__attribute__((weak)) const char* ElementLibraryName(const CGDSLib*, int)
{
    return nullptr;
}

__attribute__((weak)) void ElementLibraryNoteSteps(CGDSLib*, uint32_t, uint32_t)
{
}

__attribute__((weak)) bool ElementFindFirstReal(CGDSStructure*, int& layer, int& datatype)
{
    layer = -1;
    datatype = -1;
    return false;
}
