#pragma once
// The record of one cell placement: what the Insert Cell dialog asked for (a single or
// an array reference with its transform and steps, user units) and what the canvas
// shows while the user places it (the outline of the instances).
#include <array>
#include <vector>

class CGDSStructure;

struct CellPlacement {
    enum Kind { kSingle = 10, kArray = 11 };  // the stream record numbers of SREF and AREF

    CGDSStructure* structure = nullptr;  // not owned; set by the canvas when placing starts
    int kind = kSingle;
    // One ring of four corners (x, y pairs, user units) per instance shown, relative to
    // the point the reference is placed at: where that instance lands.
    std::vector<std::array<double, 8>> outline;
    int savedMouseMode = 0;  // the mode to return to when placing ends
    // Doubles all the way to the reference: a float would save 0.1 as 0.10000000149.
    double magnification = 1.0;
    double angle = 0.0;  // degrees
    int reflectX = 0;    // 1: reflected about the x axis
    int rows = 0;        // array only
    int columns = 0;
    double rowVectorX = 0, rowVectorY = 0;  // from one row to the next
    double colVectorX = 0, colVectorY = 0;  // from one column to the next

    // Above this many instances only the four corner instances are outlined.
    static constexpr long long kMaxOutlined = 900;
    // Instances of the placement (1 for a single reference; 64-bit, never overflowing).
    long long InstanceCount() const;
    // The outline for the structure's box (xmin, ymin, xmax, ymax, user units); empty
    // without a box.
    void BuildOutline(const double* box);
};
