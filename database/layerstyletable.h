#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "database/layerstatus.h"

// The document's styles, one per (layer, datatype) pair, owned by the table.
//
// Pairs of the common range live in a flat 256 x 257 array indexed by
// LayerTableSlot, so a lookup while drawing is one load; every other pair
// (GDS-II allows layers and datatypes up to 65535, OASIS more) lives in a map
// behind the same calls. Lookups and creation may run on the drawing thread
// while the user-interface thread looks styles up; changing a style's settings
// is left to the user-interface thread while no drawing runs.
class CLayerStyleTable {
public:
    CLayerStyleTable();
    ~CLayerStyleTable();
    CLayerStyleTable(const CLayerStyleTable&) = delete;
    CLayerStyleTable& operator=(const CLayerStyleTable&) = delete;

    // The style of the pair, or null; never creates one.
    LayerStatus* Get(std::int32_t layer, std::int32_t datatype) const;
    // The style of the pair, created from the layer's default when missing;
    // never null (allocation failure throws std::bad_alloc).
    LayerStatus* GetOrCreate(std::int32_t layer, std::int32_t datatype);
    // Takes ownership and stores the style under its own layer and datatype.
    // A style it replaces stays alive (others may still point at it) until the
    // table is cleared. Null is ignored.
    void Set(LayerStatus* style);

    // Releases and deletes every style.
    void Clear();
    // Number of pairs that have a style.
    std::size_t Count() const;
    // Every style, by key.
    std::vector<LayerStatus*> AllStyles() const;

private:
    std::atomic<LayerStatus*>* Slot(std::int32_t layer, std::int32_t datatype) const;

    std::unique_ptr<std::atomic<LayerStatus*>[]> m_slots;
    mutable std::mutex m_mutex;  // guards m_others and m_retired
    std::map<LayerKey, LayerStatus*> m_others;
    std::vector<LayerStatus*> m_retired;
};
