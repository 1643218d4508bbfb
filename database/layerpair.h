#pragma once
#include <cstdint>

// One (layer, datatype) pair as a reader's layer registry owns it. Layer lists of a
// structure point at these records, so that the read path matches lists by identity.
struct LayerPair {
    int32_t layer;
    int32_t datatype;
};

// Hands out the registry record of a pair (created on first use); null when the pair
// cannot be registered (layer -1, no current library).
class CLayerRegistry {
public:
    virtual ~CLayerRegistry() = default;
    virtual LayerPair* GetLayerRecord(int layer, int datatype) = 0;
};
