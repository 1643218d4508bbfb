#pragma once
#include <cstddef>
#include <cstdio>
#include <string>

// An output file that is written under a temporary name beside its target and renamed
// over it only once every byte has reached the disk, so that a failed or abandoned
// write never leaves a half-written file in place of the old one. A link is followed:
// the file it leads to is replaced. The new file keeps the permissions of the one it
// replaces. A target that exists but is not a regular file (a device such as /dev/null,
// a pipe) is written directly, never replaced. Every failure throws CGDSError.
class CSafeOutputFile {
public:
    CSafeOutputFile() = default;
    // Removes the temporary file when Commit was not reached.
    ~CSafeOutputFile();
    CSafeOutputFile(const CSafeOutputFile&) = delete;
    CSafeOutputFile& operator=(const CSafeOutputFile&) = delete;

    // Creates the temporary file. When that fails, throws CGDSError with openMessage
    // (a format with one %s, the path) and the caption.
    void Open(const char* path, const char* openMessage, const char* caption);
    // Writes the bytes; throws "Cannot write file %s: <reason>" when they cannot be.
    void Write(const void* data, std::size_t n);
    // Flushes to the disk, closes and renames over the target.
    void Commit();
    // Closes and removes the temporary file (also done by the destructor).
    void Discard();

private:
    [[noreturn]] void Fail(int err);

    FILE* m_file = nullptr;
    bool m_direct = false;  // writing straight to a device or pipe
    std::string m_path;    // as given, for messages
    std::string m_target;  // the file replaced
    std::string m_tmp;
    std::string m_caption;
};
