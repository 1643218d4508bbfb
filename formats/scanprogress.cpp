#include "formats/scanprogress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "database/dbutils.h"
#include "formats/gdsreader.h"
#include "formats/loadservices.h"
#include "formats/textformat.h"

void CScanProgress::Start(const char* path, uint64_t size, bool gzip)
{
    m_size = size;
    m_gzip = gzip;
    m_next = 0;
    m_nextBytes = 0;
    if (ILoadFrame* frame = GetLoadFrame()) {
        const char* base = path ? GetFileNameFromPath(path) : nullptr;
        frame->CreateProgressDialog(Printf("Scan File %s (Stage 1)", base ? base : (path ? path : "")),
                                    "Wait until the process terminates or press [Cancel]");
        frame->ShowProgressDialog(true);
    }
}

bool CScanProgress::Report(uint64_t position)
{
    if (position < m_nextBytes)
        return true;
    // A size of 0 (unknown) reports nothing but the end.
    if (!m_size) {
        m_nextBytes = UINT64_MAX;
        return true;
    }
    const double fraction = std::min(1.0, double(position) / double(m_size));
    const double step = GetProgressStep();
    // The next threshold lies above the fraction reached, however far a long record went
    // (the small terms keep a fraction that lands on a threshold from being rounded below it).
    m_next = std::max(m_next + step, (std::floor(fraction / step + 1e-9) + 1.0) * step);
    m_nextBytes = fraction >= 1.0 ? UINT64_MAX
                                  : std::min(m_size, uint64_t(std::ceil(m_next * double(m_size) - 1e-6)));
    ILoadFrame* frame = GetLoadFrame();
    if (!frame)
        return true;
    char text[64];
    std::snprintf(text, sizeof text, m_gzip ? "scanning %.2f%% unzipped" : "scanning %.2f%%", fraction * 100.0);
    frame->SetStatusMessage(text, 0);
    return frame->UpdateProgress(int(fraction * 100.0 + 1e-6)) || frame->AskResumeProgress();
}

void CScanProgress::Finish()
{
    if (ILoadFrame* frame = GetLoadFrame())
        frame->SetStatusMessage(" ", 0);
}
