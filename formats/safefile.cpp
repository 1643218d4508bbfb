/*
 * Carries out CSafeOutputFile's write-then-rename scheme with POSIX calls. Open resolves a
 * symbolic link to its target, creates a unique sibling with mkstemp and gives it the target's
 * permission bits. Write appends through stdio, and Commit flushes, fsyncs, closes and renames the
 * temporary file over the target. Discard runs at the start of Open and in the destructor, and
 * closes and unlinks whatever was not committed. A target that exists but is not a regular file is
 * opened directly and never renamed.
 */
#include "formats/safefile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "formats/gdserror.h"

namespace {

std::string Text(const char* fmt, const std::string& a, const std::string& b = std::string())
{
    // The buffer holds the format, both arguments and 64 spare bytes, so the expanded text is not
    // cut; a format with a single %s leaves b unused.
    std::vector<char> buf(std::strlen(fmt) + a.size() + b.size() + 64);
    std::snprintf(buf.data(), buf.size(), fmt, a.c_str(), b.c_str());
    return buf.data();
}

// The file the path leads to: a link is followed, so that saving replaces its target.
std::string ResolveTarget(const char* path)
{
    struct stat st;
    // Only a link is resolved; when realpath fails, as for a dangling link, the path is used as
    // given.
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

CSafeOutputFile::~CSafeOutputFile()
{
    Discard();
}

void CSafeOutputFile::Open(const char* path, const char* openMessage, const char* caption)
{
    Discard();
    m_caption = caption ? caption : "";
    m_path = path ? path : "";
    if (!path || !*path)
        throw CGDSError(Text(openMessage, m_path), m_caption, 0);
    m_target = ResolveTarget(path);
    struct stat st;
    // stat follows links, and a target that does not exist yet counts as regular and takes the
    // temporary-file route.
    m_direct = stat(m_target.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
    if (m_direct) {
        // A device or a pipe is written as it is: renaming over it would replace it.
        m_file = S_ISDIR(st.st_mode) ? nullptr : std::fopen(m_target.c_str(), "wb");
        if (!m_file)
            throw CGDSError(Text(openMessage, m_path), m_caption, 0);
        return;
    }
    // mkstemp replaces the six X characters and creates the file exclusively, beside the target so
    // that the final rename stays within one directory.
    std::string tmp = m_target + ".XXXXXX";
    std::vector<char> name(tmp.begin(), tmp.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0)
        throw CGDSError(Text(openMessage, m_path), m_caption, 0);
    m_tmp = name.data();
    // The new file gets the permissions of the one it replaces, or the usual ones.
    mode_t mode;
    if (stat(m_target.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        // The umask can only be read by setting it, so it is set to 0 and restored at once; with a
        // mask of 022 the mode becomes 0644.
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    fchmod(fd, mode);
    m_file = fdopen(fd, "wb");
    // When fdopen fails, the descriptor and the temporary file are released before the throw, so
    // Discard finds nothing left.
    if (!m_file) {
        close(fd);
        unlink(m_tmp.c_str());
        m_tmp.clear();
        throw CGDSError(Text(openMessage, m_path), m_caption, 0);
    }
}

void CSafeOutputFile::Fail(int err)
{
    // An err of 0, as after a short write that set no errno, is reported as EIO.
    throw CGDSError(Text("Cannot write file %s: %s", m_path, std::strerror(err ? err : EIO)), m_caption, 0);
}

void CSafeOutputFile::Write(const void* data, std::size_t n)
{
    if (n == 0)
        return;
    // errno is cleared first so that Fail reports only this write's error.
    errno = 0;
    if (!m_file || std::fwrite(data, 1, n, m_file) != n)
        Fail(errno);
}

void CSafeOutputFile::Commit()
{
    if (!m_file)
        Fail(EBADF);
    errno = 0;
    // The data is forced to disk before the rename, so the name never points to unwritten bytes;
    // devices and pipes skip fsync.
    if (std::fflush(m_file) != 0 || (!m_direct && fsync(fileno(m_file)) != 0))
        Fail(errno);
    FILE* f = m_file;
    // m_file is cleared before fclose so that Discard never closes the stream a second time, even
    // when fclose fails.
    m_file = nullptr;
    if (std::fclose(f) != 0)
        Fail(errno);
    if (m_direct)
        return;
    if (std::rename(m_tmp.c_str(), m_target.c_str()) != 0)
        Fail(errno);
    // After the rename the temporary name is gone, so Discard must not unlink it.
    m_tmp.clear();
}

void CSafeOutputFile::Discard()
{
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    if (!m_tmp.empty()) {
        unlink(m_tmp.c_str());
        m_tmp.clear();
    }
}
