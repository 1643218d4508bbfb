#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "database/shellservices.h"

class CGDSStructure;
class CLoader;

// What loading and saving ask of the main frame. The application's main frame
// implements it and registers itself with SetLoadFrame; without one (tests,
// command-line tools) every frame call is skipped.
class ILoadFrame {
public:
    virtual ~ILoadFrame() = default;

    // Replaces the progress dialog by a new one (maximum 100, cancel button,
    // application-modal, hidden when done, time estimates, smooth bar).
    virtual void CreateProgressDialog(const std::string& title, const std::string& message) = 0;
    // False once the user pressed Cancel.
    virtual bool UpdateProgress(int value) = 0;
    // After a Cancel: true to go on, false to stop.
    virtual bool AskResumeProgress() = 0;
    virtual void DestroyProgressDialog() = 0;
    virtual void SetStatusMessage(const char* text, int field) = 0;
    // Shows the hourglass cursor while a file loads.
    virtual void SetBusyCursor() = 0;
    // The "Skip scanning" preference (on by default).
    virtual bool IsSkipScanning() const = 0;
    // Height and z-level step of the 3D settings of new layer styles.
    virtual float Get3DHeightStep() const = 0;
};

ILoadFrame* GetLoadFrame();
// Null unregisters. Returns the previous frame.
ILoadFrame* SetLoadFrame(ILoadFrame* frame);

// What the loader, the readers and the GDS-II writer ask of the document on
// top of the model's services.
class ILoadDocument : public IShellDocument {
public:
    // File path and LoadFileType of the document's file.
    virtual void SetFilePath(const char* path) = 0;
    virtual const char* GetFilePath() const = 0;
    virtual void SetFileType(int type) = 0;
    // Records a (layer, datatype) pair in every top-structure entry.
    virtual void AddLayerToTopStructures(int layer, int datatype) = 0;
    // After a file was merged into the document's library.
    virtual void AddFileTopStructures(CLoader* loader) = 0;
    // The structure shown, or null.
    virtual CGDSStructure* GetActiveTopStructure() = 0;
    // Every structure of the libraries read from the document's file, in order.
    virtual void GetStructureList(std::vector<CGDSStructure*>& out) = 0;
};

// The address space below which a read ends the program (exit code -200).
constexpr uint64_t kLowMemoryLimit = 49152000;
