#pragma once
// What the editing dialogs (Insert Cell, Layout Options, Object Properties) ask of a
// document. The application's document implements it; tests may use doubles.
// User-interface thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CGDSElement;
class CGDSLib;
class CGDSStructure;
struct CellPlacement;

class IEditDocument {
public:
    virtual ~IEditDocument() = default;

    // The library edited (the one of the document's own file), or null.
    virtual CGDSLib* GetEditLibrary() const = 0;
    // The name of the active top structure, or null.
    virtual const char* GetActiveTopStructureName() = 0;
    // The document's structures, in its list's order.
    virtual void GetStructureList(std::vector<CGDSStructure*>& out) = 0;

    // --- Insert Cell
    // Whether a structure of that name is defined.
    virtual bool HasStructure(const std::string& name) = 0;
    // A new, empty structure (asks for its name and view size in the New Cell dialog,
    // `name` filled in) made the active one; false when nothing was made.
    virtual bool NewCell(const std::string& name) = 0;
    // Whether placing target into the active structure would make it place itself.
    virtual bool WouldPlaceItself(CGDSStructure* target) = 0;
    // Hands the structure and the placement to the canvas, which lets the user place it;
    // false (the record dropped) when placing could not start.
    virtual bool StartInsertCell(CGDSStructure* s, std::unique_ptr<CellPlacement> placement) = 0;

    // --- Layout Options
    // New UNITS (a database unit in user units and in metres). False, with the reason,
    // for values that are not finite numbers greater than 0; `changed` tells whether
    // anything changed (the canvas then draws anew).
    virtual bool ApplyUnits(double userUnitsPerDbUnit, double metersPerDbUnit, bool* changed, std::string* why) = 0;

    // --- Object Properties: changing an element the selection holds
    // Before the first change (a drawing that reads the layout stops).
    virtual void BeginElementEdit() = 0;
    // The element to the list of another (layer, datatype) of its structure, with a style
    // for the pair; false when it could not move.
    virtual bool MoveElementToLayer(CGDSElement* e, CGDSStructure* owner, int layer, int datatype) = 0;
    // After the changes: the element's box, its structure's and those above, and the
    // canvas drawn anew.
    virtual void EndElementEdit(CGDSElement* e, CGDSStructure* owner) = 0;
};
