#pragma once
// The rows of the structure lists of the Structure Hierarchy, Structure Selection and
// Overlay Structures dialogs: the named structures of the document's file, in file
// order, in a virtual list control, with the title line above it.
#include <vector>

#include <wx/string.h>

class CGDSStructure;
class myListCtrl3;
class wxStaticText;

class CStructureRows {
public:
    // The list control and title line of a dialog (either may be null: skipped).
    void Attach(myListCtrl3* list, wxStaticText* title);
    myListCtrl3* List() const { return m_list; }

    // Rows from the entries of `all` that have a name (the control is cleared first;
    // without entries it stays empty).
    void Fill(const std::vector<CGDSStructure*>& all);
    size_t Count() const { return m_shown.size(); }
    // The structure of a row; null outside the rows.
    CGDSStructure* At(long row) const;
    // The row of a structure; -1 when it has none.
    long RowOf(const CGDSStructure* s) const;
    // The row the list remembers as selected (-1: none).
    long Selected() const;
    // Selects a row in the control and remembers it. The control's selection event that
    // this may raise comes while Selecting() is true.
    void Select(long row);
    bool Selecting() const { return m_selecting; }
    // Remembers the row of a selection event.
    void Remember(long row);
    // "  Structures:%d (#%u)": the row count and the selected row plus one.
    void UpdateTitle();
    wxString TitleText() const;
    // The rows show the names anew (after a rename).
    void RefreshNames();

private:
    myListCtrl3* m_list = nullptr;
    wxStaticText* m_title = nullptr;
    std::vector<CGDSStructure*> m_shown;
    bool m_selecting = false;
};
