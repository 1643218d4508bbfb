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
    std::string tmp = m_target + ".XXXXXX";
    std::vector<char> name(tmp.begin(), tmp.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0)
        return false;
    m_temp = name.data();
    struct stat st;
    mode_t mode;
    if (stat(m_target.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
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
    if (std::fflush(m_file) != 0 || fsync(fileno(m_file)) != 0)
        err = errno ? errno : EIO;
    FILE* f = m_file;
    m_file = nullptr;
    if (std::fclose(f) != 0 && err == 0)
        err = errno ? errno : EIO;
    if (err == 0 && std::rename(m_temp.c_str(), m_target.c_str()) != 0)
        err = errno ? errno : EIO;
    if (err != 0) {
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
