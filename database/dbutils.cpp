/*
 * Gathers small shared helpers: path and file checks, number and text conversion, byte and float
 * comparisons, the out-of-memory exit, a sampled available-memory value and link opening through a
 * replaceable hook. Most are stateless. The memory value lives in a process-wide atomic and the
 * link hook in a function-local static.
 */
#include "database/dbutils.h"

#include "platform/memprobe.h"

#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/string.h>
#include <wx/thread.h>
#include <wx/utils.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

const char* const kQvrAppName = "QVREdit";
const char* const kQvrVendorName = "Korvanex";
const char* const kQvrWebAddress = "https://www.korvanex.com/download";
const char* const kQvrSupportAddress = "support@korvanex.com";
const char* const kQvrHomePage = "https://www.korvanex.com";

const char* GetFileExtension(const char* path)
{
    const char* name = GetFileNameFromPath(path);
    // Only the name part is searched, so "dir.d/file" gives null and "a.tar.gz" gives ".gz".
    return name ? std::strrchr(name, '.') : nullptr;
}

const char* GetFileNameFromPath(const char* path)
{
    if (!path)
        return nullptr;
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

bool ParseFiniteNumber(const wxString& text, double* value)
{
    wxString t = text;
    t.Trim(true).Trim(false);
    double v = 0;
    // The C-locale parse is tried first, then the current locale's, so "1.5" is accepted under any
    // locale.
    if (t.empty() || !(t.ToCDouble(&v) || t.ToDouble(&v)) || !std::isfinite(v))
        return false;
    if (value)
        *value = v;
    return true;
}

bool FileExists(const char* path)
{
    if (!path || !*path)
        return false;
    struct stat st;
    return stat(path, &st) == 0 && !S_ISDIR(st.st_mode);
}

wxString TextFromBytes(const char* bytes)
{
    if (!bytes)
        return wxString();
    wxString s = wxString::FromUTF8(bytes);
    // An empty result from non-empty input marks invalid UTF-8; Latin-1 then maps each byte to one
    // character.
    if (s.empty() && *bytes)
        s = wxString(bytes, wxConvISO8859_1);
    return s;
}

int32_t CompareBytes(const void* data, const void* pattern, int n)
{
    // Signed chars make byte 0x80 compare below 0x7F.
    const signed char* a = static_cast<const signed char*>(data);
    const signed char* b = static_cast<const signed char*>(pattern);
    for (int i = 0; i < n; ++i) {
        if (a[i] != b[i])
            return a[i] > b[i] ? 1 : -1;
    }
    return 0;
}

bool FloatsNearlyEqual(float a, float b, int maxSteps)
{
    if (a == b)
        return true;
    if (a != a || b != b)
        return false;   // NaN is near nothing
    int32_t ia, ib;
    std::memcpy(&ia, &a, sizeof ia);
    std::memcpy(&ib, &b, sizeof ib);
    // Negative floats count down from -0.0, so that steps across zero are counted too; the
    // difference needs 33 bits: take it in 64.
    int64_t oa = ia < 0 ? int64_t(INT32_MIN) - ia : ia;
    int64_t ob = ib < 0 ? int64_t(INT32_MIN) - ib : ib;
    int64_t diff = oa > ob ? oa - ob : ob - oa;
    return diff <= int64_t(maxSteps);
}

bool StringListContains(const std::vector<std::string>& list, const char* text)
{
    if (!text)
        return false;
    for (const std::string& s : list)
        if (s == text)
            return true;
    return false;
}

std::string OutOfMemoryText()
{
    char buf[512];
    std::snprintf(buf, sizeof buf,
                  "Canceled reading!\nNot enough memory.\nThis program will exit.\nYou may need another program "
                  "from our website:\n %s \nor contact us at %s.\n",
                  kQvrWebAddress, kQvrSupportAddress);
    return buf;
}

void FatalOutOfMemory()
{
    const std::string text = OutOfMemoryText();
    // A dialog may only be shown by the user-interface thread of a running application;
    // anywhere else the text goes to stderr, and the process ends without running the
    // static destructors under the feet of the other threads.
    if (wxTheApp && wxThread::IsMain() && wxTheApp->IsMainLoopRunning()) {
        wxMessageBox(wxString::FromUTF8(text.c_str()), "Info", wxOK | wxICON_ERROR);
        // std::exit runs atexit handlers and static destructors; the _exit below skips them.
        std::exit(-300);
    }
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
    _exit(-300);
}

static std::atomic<uint64_t> g_availableMemory{0};

bool CheckAvailableMemory()
{
    // Relaxed ordering is enough because the value is a standalone sample and orders no other
    // data.
    g_availableMemory.store(qvr::AvailableAddressSpace(), std::memory_order_relaxed);
    return true;
}

uint64_t GetAvailableMemory()
{
    return g_availableMemory.load(std::memory_order_relaxed);
}

namespace {
std::function<bool(const char*)>& UrlHook()
{
    // A function-local static is created on first use, so the hook exists whenever it is first
    // read or set.
    static std::function<bool(const char*)> hook;
    return hook;
}
}  // namespace

std::function<bool(const char*)> SetOpenUrlHook(std::function<bool(const char*)> hook)
{
    // The old hook is moved out before the new one is moved in, so the caller gets it back intact.
    std::function<bool(const char*)> old = std::move(UrlHook());
    UrlHook() = std::move(hook);
    return old;
}

bool OpenUrlInBrowser(const char* link)
{
    // Null or empty links are refused before the hook ever sees them.
    if (!link || !*link)
        return false;
    if (UrlHook())
        return UrlHook()(link);
    // wxLaunchDefaultBrowser hands the link to the desktop's opener as one argument.
    return wxLaunchDefaultBrowser(wxString::FromUTF8(link));
}
