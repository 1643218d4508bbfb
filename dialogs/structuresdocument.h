#pragma once
// What the structure dialogs of a canvas (Structure Hierarchy, Structure Selection,
// Overlay Structures, Extract Layout, Export to Text) ask of its document. The
// application implements it over its document (app/documentdialogs.cpp); the dialogs
// hold one for as long as they live, which the canvas keeps shorter than the document's
// life. Names are bytes, compared byte for byte. User-interface thread only.
#include <vector>

class CGDSLib;
class CGDSStructure;
class CWBrevnorScrWindow;
class ILoadDocument;
class IShellDocument;

class IStructuresDocument {
public:
    virtual ~IStructuresDocument() = default;

    // Every structure of the document's file, in file order.
    virtual void GetStructureList(std::vector<CGDSStructure*>& out) = 0;
    // The path of the layout file; null when unknown.
    virtual const char* GetFilePath() = 0;

    // --- top structures: entries by index, -1 for none
    virtual CGDSStructure* GetActiveTopStructure() = 0;
    virtual int GetActiveTopIndex() = 0;
    // The entry of a structure (not its row in a list of named structures).
    virtual int TopIndexOf(const CGDSStructure* s) = 0;
    // The entry of a name; -1 for a null or empty name or one that names no entry.
    virtual int FindTopStructure(const char* name) = 0;
    // Makes the entry active: a drawing of the canvas stops first; boxes, depth, title
    // and zoom limits follow; the canvas fits it (fit) or redraws where it is. Nothing
    // for an index outside the list.
    virtual void SetActiveTopStructure(int index, bool fit) = 0;
    // The index alone (nothing outside the list), and the entry's box from its structure.
    virtual void SetActiveTopIndex(int index) = 0;
    virtual void UpdateActiveTopBBox() = 0;

    // --- the overlay: a second top structure drawn over the active one
    virtual int GetOverlayTopIndex() = 0;
    virtual void SetOverlayTopIndex(int index) = 0;
    virtual CGDSStructure* GetOverlayTopStructure() = 0;
    // Boxes and hierarchy of the overlay structure prepared as the active one's are, so
    // that it is drawn and fitted.
    virtual void PrepareOverlayTopStructure() = 0;

    // The view's title again (file, active and overlay structure names), after a rename.
    virtual void UpdateViewTitle() = 0;

    // --- what the exports hand to the writers
    virtual IShellDocument* GetShellDocument() = 0;
    virtual ILoadDocument* GetLoadDocument() = 0;
};

// A dialog with a structure name field that follows the active structure (Go to
// Location, Extract Layout): the structure dialogs tell it when they switch or rename.
class IStructureNameField {
public:
    virtual ~IStructureNameField() = default;
    // The name as bytes; null leaves the field as it is.
    virtual void SetStructureName(const char* name) = 0;
};

// Tells the name fields of the canvas's dialogs the name of the active structure.
void TellActiveStructureName(CWBrevnorScrWindow* canvas, IStructuresDocument* document);
