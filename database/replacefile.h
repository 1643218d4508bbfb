#pragma once
#include <cstdio>
#include <string>

// A new version of a file, written beside it under a temporary name and renamed
// over it only once every byte is on disk, so that a failed or interrupted write
// never leaves a half-written file in place of the old one. A symbolic link is
// followed: its target is replaced, the link stays. The new file keeps the old
// one's permissions (the usual ones for a new file). A target that exists but is no
// regular file (a device such as /dev/null, a pipe) is written directly and never
// replaced: renaming over it would put a file in the device's place. A file the user
// may not write is refused, as opening it for writing would be.
class CReplacingFile {
public:
    CReplacingFile() = default;
    // An uncommitted file is abandoned.
    ~CReplacingFile();
    CReplacingFile(const CReplacingFile&) = delete;
    CReplacingFile& operator=(const CReplacingFile&) = delete;

    // Creates the temporary file beside `path`. False, with errno set, when it
    // cannot be created or `path` is a file the user may not write.
    bool Open(const char* path);
    // The temporary file, open for binary writing; null when not open.
    FILE* Stream() const { return m_file; }
    // Flushes, syncs and closes the temporary file and renames it over the
    // target. False, with errno set, when any step fails; the temporary file is
    // removed then and the old file is as it was.
    bool Commit();
    // Closes and removes the temporary file; nothing when none is open.
    void Abandon();

private:
    std::string m_target;
    std::string m_temp;
    FILE* m_file = nullptr;
    bool m_direct = false;  // writing straight to a device or pipe
};
