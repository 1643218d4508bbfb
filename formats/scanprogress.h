#pragma once
// Progress of a scan pass (stage 1 of a load with scanning): the main frame's progress
// dialog, the "scanning" text in status field 0, and Cancel.
#include <cstdint>
#include <string>

class CScanProgress {
public:
    // Opens "Scan File <name> (Stage 1)" for a file of `size` bytes (0 when unknown);
    // `gzip`: positions are compressed bytes.
    void Start(const char* path, uint64_t size, bool gzip);
    // Whether a report is due at the position (bytes, or compressed bytes for gzip).
    bool Due(uint64_t position) const { return position >= m_nextBytes; }
    // Reports the position when it passed the next threshold. False when the user
    // pressed Cancel and did not resume: the scan is to end with "Canceled scanning!".
    bool Report(uint64_t position);
    // The closing blank in status field 0.
    void Finish();

private:
    uint64_t m_size = 0;
    bool m_gzip = false;
    double m_next = 0;  // the fraction of the next report
    uint64_t m_nextBytes = 0;
};
