#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class wxString;

// Small helpers shared by the database, the readers and the drawing code.

// Pointer to the last '.' of the file-name part of the path (directories are not searched),
// or null when there is none or the path is null.
const char* GetFileExtension(const char* path);
// Pointer to the character after the last '/', or the whole path without one; null for null.
const char* GetFileNameFromPath(const char* path);
// True when the path names an existing file that is not a directory.
bool FileExists(const char* path);

// A number the user typed: blanks around it allowed, "." (or the locale's separator) as
// the decimal point. False for anything else and for NaN and infinities.
bool ParseFiniteNumber(const wxString& text, double* value);

// Bytes from a file (a name, a label) for display: UTF-8 when they are valid UTF-8, else
// Latin-1, so that no byte is lost. Empty for null.
wxString TextFromBytes(const char* bytes);

// 0 when the first n bytes are equal; else at the first difference 1 or -1, the bytes
// compared as signed 8-bit values.
int32_t CompareBytes(const void* data, const void* pattern, int n);
// True when a == b, or when a and b are at most maxSteps representable floats apart
// (never for NaN).
bool FloatsNearlyEqual(float a, float b, int maxSteps);
// False for a null text; else true when an element equals the text exactly.
bool StringListContains(const std::vector<std::string>& list, const char* text);

// The application's and its maker's names, and the maker's addresses: the download page
// and the support address (shown in the out-of-memory message), and the home page.
extern const char* const kQvrAppName;     // "QVREdit"
extern const char* const kQvrVendorName;  // "Korvanex"
extern const char* const kQvrWebAddress;
extern const char* const kQvrSupportAddress;
extern const char* const kQvrHomePage;
// The out-of-memory text, filled with the two addresses.
std::string OutOfMemoryText();

// Last resort when memory runs out: on the user-interface thread a message box titled
// "Info" with the out-of-memory text, from any other thread (or without a running
// application) the text on stderr; then the process ends with exit code -300.
[[noreturn]] void FatalOutOfMemory();

// Samples the available address space into a process-wide value; always true.
bool CheckAvailableMemory();
// The value of the last CheckAvailableMemory.
uint64_t GetAvailableMemory();

// Opens a link (web page or mailto:) with the desktop's default handler. The link is
// passed as one argument to the launcher, never through a shell. False when it could
// not be started.
bool OpenUrlInBrowser(const char* link);
// Tests: receives the links in place of the launcher (empty: the launcher again).
// Returns the hook there was.
std::function<bool(const char* link)> SetOpenUrlHook(std::function<bool(const char* link)> hook);
