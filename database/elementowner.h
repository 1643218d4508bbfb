#pragma once
#include <cstdint>

class CGDSStructure;
class CGDSLib;

// What an element asks of the structure that owns it and of that structure's library,
// kept to a few free functions so that the element needs neither class's definition.
// The structure and library code define them (gdsstructure.cpp, gdslib.cpp).

// The registry index of the owner's library (0 without one), and the library of an index
// (null for 0 or an index no library holds). Defined with the library (gdslib.cpp).
uint16_t ElementOwnerLibraryIndex(const CGDSStructure* owner);
CGDSLib* ElementLibraryAt(uint16_t index);
// The library's unit: the size of a database unit in user units (the first UNITS value).
double ElementLibraryUnit(const CGDSLib* lib);
// The name-table string at index, or null beyond the table.
const char* ElementLibraryName(const CGDSLib* lib, int index);
// Lowers the library's smallest non-zero x and y steps to dx and dy where they are smaller
// (a 0 leaves the step alone).
void ElementLibraryNoteSteps(CGDSLib* lib, uint32_t dx, uint32_t dy);
// The structure's index in its library's name table (-1 without one), and the defined
// structure at a name index of the library (null when none).
int ElementStructureNameIndex(const CGDSStructure* s);
CGDSStructure* ElementLibraryStructure(const CGDSLib* lib, int nameIndex);
// Layer and datatype of the first non-reference element under the structure; false when
// there is none.
bool ElementFindFirstReal(CGDSStructure* target, int& layer, int& datatype);
