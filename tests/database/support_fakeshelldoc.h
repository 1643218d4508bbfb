#pragma once
#include <cfloat>
#include <cstdint>
#include <map>

#include "database/layerstyletable.h"
#include "database/shellservices.h"

// Test double of the document services: real style table, boxes and feature
// sizes; what the structure would tell the real document (its index, its
// library's unit and smallest steps) is registered by the test.
class FakeShellDocument : public IShellDocument {
public:
    struct StructureInfo {
        std::int64_t index = -1;
        bool hasLibrary = true;
        double unit = 1.0;
        std::int64_t minDx = INT32_MAX, minDy = INT32_MAX;
    };

    LayerStatus* GetLayerStyle(std::int32_t layer, std::int32_t datatype) override { return styles.Get(layer, datatype); }
    LayerStatus* GetOrCreateLayerStyle(std::int32_t layer, std::int32_t datatype) override
    {
        return styles.GetOrCreate(layer, datatype);
    }
    void SetLayerStyle(LayerStatus* style) override { styles.Set(style); }
    double GetUserUnitsPerDbUnit() const override { return userUnits; }
    void SetUserUnitsPerDbUnit(double v) override { userUnits = v; }
    double GetMetersPerDbUnit() const override { return meters; }
    void SetMetersPerDbUnit(double v) override { meters = v; }
    void AddTopBBox(const double* box, CGDSStructure* s) override
    {
        auto it = structures.find(s);
        if (box && it != structures.end())
            boxes.Unite(it->second.index, box);
    }
    void UpdateFeatureSizes(CGDSStructure* s) override
    {
        auto it = structures.find(s);
        if (it != structures.end() && it->second.hasLibrary)
            features.Raise(it->second.unit, it->second.minDx, it->second.minDy);
    }

    CLayerStyleTable styles;
    CTopBoxTable boxes;
    CFeatureSizes features;
    double userUnits = FLT_MAX;
    double meters = FLT_MAX;
    std::map<const CGDSStructure*, StructureInfo> structures;
};
