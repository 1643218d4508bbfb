#pragma once
// What the layer dialogs ask of a document: its layer map to copy from, and a
// way to take settings back. The application's document implements it; tests
// use doubles. User-interface thread only.
#include "database/layerstatus.h"

class ILayersDocument {
public:
    virtual ~ILayersDocument() = default;

    // The document's styles by key (owned by the document).
    virtual LayerMap& GetLayerMap() = 0;
    // Copies every style of `layers` whose key the document holds into the
    // document's style, when they differ; other keys are ignored. The caller
    // has stopped any drawing that reads the styles.
    virtual void SetLayers(const LayerMap& layers) = 0;
    // The document's file path; null when it has none.
    virtual const char* GetFilePath() const = 0;
};
