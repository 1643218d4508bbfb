#pragma once

class CGDSElement;

// The placement of a reference in user units: where its copy (0, 0) lands, the steps
// between columns and rows, the counts and the transform of the referenced structure.
struct RefPlacement {
    double originX = 0.0;
    double originY = 0.0;
    double colStepX = 0.0;
    double colStepY = 0.0;
    double rowStepX = 0.0;
    double rowStepY = 0.0;
    int columns = 0;
    int rows = 0;
    double mag = 1.0;
    double angle = 0.0;  // degrees, counter-clockwise
    bool reflected = false;
};

// Maps (x, y) of the referenced structure by the placement's magnification, reflection,
// rotation and origin (copy 0, 0).
void PlacePoint(const RefPlacement& p, double& x, double& y);

// Stores a placed box (user units) in the reference element as database units, rounded
// outward and clamped to int32 (an empty box for a non-finite one or an unusable unit).
void StoreRefBox(CGDSElement* e, const double box[4]);
