/*
 * Saves a file by writing a temporary sibling and renaming it over the target, or by writing
 * straight into a target that exists and is no regular file. Open resolves a link, picks the mode
 * and opens the stream; the caller writes through Stream; then Commit flushes, syncs, closes and
 * renames, or Abandon closes and unlinks. A non-empty m_temp marks a temporary file still on disk,
 * which Abandon (run again by Open and the destructor) removes.
 */
#include "database/replacefile.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The file the path leads to: a link is followed, so that saving replaces its target.
std::string ResolveTarget(const char* path)
{
    struct stat st;
    // lstat sees the link itself; realpath resolves the whole chain of links, and when it fails
    // the path is used as given.
    if (lstat(path, &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = realpath(path, nullptr)) {
            std::string s(real);
            std::free(real);
            return s;
        }
    }
    return path;
}

}  // namespace

CReplacingFile::~CReplacingFile()
{
    Abandon();
}

bool CReplacingFile::Open(const char* path)
{
    Abandon();
    if (!path || !*path) {
        errno = ENOENT;
        return false;
    }
    m_target = ResolveTarget(path);
    struct stat st;
    // stat follows links and fails for a missing target, which then gets a temporary file like a
    // regular one.
    m_direct = stat(m_target.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
    if (m_direct) {
        if (S_ISDIR(st.st_mode)) {
            errno = EISDIR;
            return false;
        }
        m_file = std::fopen(m_target.c_str(), "wb");
        return m_file != nullptr;
    }
    // A file the user may not write stays as it is: renaming over it would replace it
    // all the same, since that needs only the folder's permission.
    if (access(m_target.c_str(), F_OK) == 0 && access(m_target.c_str(), W_OK) != 0)
        return false;
    std::string tmp = m_target + ".XXXXXX";
    // mkstemp rewrites the XXXXXX in place and opens the name exclusively, so it needs a writable
    // copy of the name.
    std::vector<char> name(tmp.begin(), tmp.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0)
        return false;
    m_temp = name.data();
    mode_t mode;
    if (stat(m_target.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        // The umask can only be read by setting it, so it is set back at once; with umask 022 a
        // new file gets 0644.
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    fchmod(fd, mode);
    m_file = fdopen(fd, "wb");
    if (!m_file) {
        const int err = errno;
        close(fd);
        unlink(m_temp.c_str());
        m_temp.clear();
        errno = err;
        return false;
    }
    return true;
}

bool CReplacingFile::Commit()
{
    if (!m_file) {
        errno = EBADF;
        return false;
    }
    int err = 0;
    if (std::fflush(m_file) != 0 || (!m_direct && fsync(fileno(m_file)) != 0))
        err = errno ? errno : EIO;
    // The member is cleared before fclose so that Abandon never closes the stream a second time,
    // even when fclose fails.
    FILE* f = m_file;
    m_file = nullptr;
    if (std::fclose(f) != 0 && err == 0)
        err = errno ? errno : EIO;
    if (err == 0 && !m_direct && std::rename(m_temp.c_str(), m_target.c_str()) != 0)
        err = errno ? errno : EIO;
    if (err != 0) {
        if (!m_temp.empty())
            unlink(m_temp.c_str());
        m_temp.clear();
        errno = err;
        return false;
    }
    m_temp.clear();
    return true;
}

void CReplacingFile::Abandon()
{
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    if (!m_temp.empty()) {
        unlink(m_temp.c_str());
        m_temp.clear();
    }
}
