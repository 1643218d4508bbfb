#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "database/shellservices.h"

class CGDSScanLib;
class CGDSScanStructure;
class CGDSStructure;
class CLoader;
class wxWindow;

// What loading and saving ask of the main frame. The application's main frame
// implements it and registers itself with SetLoadFrame; without one (tests,
// command-line tools) every frame call is skipped.
class ILoadFrame {
public:
    virtual ~ILoadFrame() = default;

    // Replaces the progress dialog by a new one (maximum 100, cancel button,
    // application-modal, hidden when done, time estimates, smooth bar), over `parent`
    // (null: the main frame).
    virtual void CreateProgressDialog(const std::string& title, const std::string& message,
                                      wxWindow* parent = nullptr) = 0;
    virtual void ShowProgressDialog(bool show) = 0;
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
    // Stage 2 of a load with scanning: the user picks the structure to read among the
    // scanned ones, in a dialog titled `title`. False when the load is to be abandoned;
    // true to go on, with `chosen` the structure picked (null when there was none).
    virtual bool ChooseScannedStructure(const std::vector<CGDSScanStructure*>& structures,
                                        const std::string& title, CGDSScanStructure*& chosen) = 0;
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

    // --- the scan stage: maps of the catalogue's structures (see CScanNameIndex), empty
    // when the scan is skipped. A document that never scans may keep the defaults.
    // Throws CGDSError when the document already holds the name.
    virtual void AssignStrName(std::string_view name, CGDSScanStructure* structure);
    virtual void AddStrRef(std::string_view name, uint64_t count);
    // Flags as roots the structures whose names no reference names.
    virtual void FlagUnreferencedStructures();
    // Forgets what the library told the document (before it dies).
    virtual void WithdrawScanLib(const CGDSScanLib& lib);
};

// The address space below which a read ends the program (exit code -200).
constexpr uint64_t kLowMemoryLimit = 49152000;
