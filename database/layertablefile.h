#pragma once
// The layer table file: the display settings of a set of layers as comma-separated
// text, so that a layer scheme travels from one layout to another. Two forms:
//   2D, 11 columns: visible, layer, datatype, fill solid, draw hatch, fill colour
//       ("r g b"), fill pattern index, outline colour, outline type (pen style),
//       outline width, description;
//   3D, 14 columns: the 2D ones, then z-order, height and z-level.
// A header line comes first, then one row per layer in key order (by layer, then
// datatype, the layer without datatype (-1) first).
//
// Reading never adds a layer: it changes only styles a map already holds. Files
// come from outside, so a file is read and checked whole before anything
// changes; one bad row refuses the whole file, naming its line and column.
// User-interface thread only (the styles hold wx colours and brushes).
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "database/layerstatus.h"

enum class LayerTableForm { Form2D, Form3D };

// Number of columns of a form: 11 or 14.
int LayerTableColumns(LayerTableForm form);
// The header line of a form, without its line end.
const char* LayerTableHeader(LayerTableForm form);

// Longest line a reader accepts, in bytes.
constexpr std::size_t kLayerTableMaxLine = 65536;

// One data row, checked.
struct LayerTableRow {
    int line = 0;  // 1-based line number in the file
    std::int32_t layer = 0;
    std::int32_t datatype = -1;
    bool visible = true;
    bool fillSolid = true;
    bool drawHatch = true;
    std::uint8_t fill[3] = {0, 0, 0};
    std::uint8_t outline[3] = {0, 0, 0};
    std::int32_t patternIndex = -1;  // only 0..21 selects a pattern; any other value keeps the layer's
    std::int32_t penStyle = kPenSolid;  // 100..104
    std::int32_t penWidth = 1;          // 0..100
    std::string description;            // empty keeps the layer's own
    bool has3D = false;                 // read in the 3D form: the three values below count
    std::int32_t order3D = 0;           // >= 0
    float height3D = 0.0f;              // finite
    float zLevel3D = 0.0f;              // finite
};

struct LayerTableError {
    std::string message;  // the whole text for the user
    int line = 0;         // 0 when the file could not be opened or written
    int column = 0;       // 1-based
};

// --- writing

// The table text: the header and one row per style of `layers`, in key order
// (an entry without a style writes nothing). Descriptions holding a comma or a
// double quote are quoted (a quote doubled); line ends in them become blanks.
std::string FormatLayerTable(const LayerMap& layers, LayerTableForm form);
void WriteLayerTable(std::ostream& out, const LayerMap& layers, LayerTableForm form);
// Writes the table to `path` through a temporary file renamed over it, so a
// failed write keeps the old file. False with "Error opening file:%s" when the
// file cannot be created, "Error writing file:%s" when a write fails.
bool WriteLayerTableFile(const std::string& path, const LayerMap& layers, LayerTableForm form,
                         LayerTableError& error);

// --- reading

// Reads and checks every line of a table of `form`. Skipped: comment lines
// ("//"), header lines (beginning "Visible" in any case), and rows with fewer
// columns than the form has (so the 3D reader skips every 2D row; the 2D
// reader reads the first 11 columns of a 3D row). Every other row must be
// sound, whether or not it names a layer anyone holds: whole numbers in 32
// bits, a colour of exactly three whole numbers (each taken modulo 256),
// outline type 100-104, width 0-100, z-order 0 or more, finite height and
// z-level. A flag is cleared only by exactly "0". A UTF-8 byte-order mark is
// skipped; lines end in CR, LF or CR LF, the last may have no end. `name` names
// the file in messages. False at the first bad row, NUL byte, line over
// kLayerTableMaxLine bytes or read error, with `rows` empty and the message
// "Error reading layer file %s: line %d, column %d: ...".
bool ReadLayerTable(std::istream& in, const std::string& name, LayerTableForm form,
                    std::vector<LayerTableRow>& rows, LayerTableError& error);
// The same for a file; "Error opening file:%s" when it cannot be opened.
bool ReadLayerTableFile(const std::string& path, LayerTableForm form, std::vector<LayerTableRow>& rows,
                        LayerTableError& error);

// Applies rows, in order, to the styles `layers` holds under the rows' keys
// (MakeLayerKey), so a later row for the same layer wins; rows for other layers
// are skipped. A row sets the flags, both colours (and a solid fill brush),
// the pattern (only for a layer that has one, and an index 0..21), pen style
// and width, the description when not empty, and its 3D values when it has
// them. Returns how many rows were applied; `changed`, when given, receives
// each changed key once, in the order first changed.
int ApplyLayerTableRows(const std::vector<LayerTableRow>& rows, LayerMap& layers,
                        std::vector<LayerKey>* changed = nullptr);
