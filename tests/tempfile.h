#pragma once
// Files a test writes. Each TempFile is a path in a numbered folder of its own under
// this process's temporary folder, removed with everything in it when the TempFile
// goes: a test reads only what it wrote itself, whatever ran before it in the process.
//
// A death test's child ends with the parent's folders still in use: only the process
// that made a folder removes it.
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace gdstest {

namespace tempfile_detail {

inline void RemoveTree(const std::string& path)
{
    nftw(path.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return ::remove(p); }, 16,
         FTW_DEPTH | FTW_PHYS);
}

}  // namespace tempfile_detail

// This process's temporary folder, with a closing slash; removed at exit.
inline std::string TempDir()
{
    struct Folder {
        std::string path;
        pid_t owner = getpid();
        Folder()
        {
            std::string pattern = ::testing::TempDir() + "qvr_test_XXXXXX";
            std::vector<char> buf(pattern.begin(), pattern.end());
            buf.push_back('\0');
            path = mkdtemp(buf.data()) ? std::string(buf.data()) + "/" : std::string();
        }
        ~Folder()
        {
            if (!path.empty() && getpid() == owner)
                tempfile_detail::RemoveTree(path);
        }
    };
    static Folder folder;
    return folder.path.empty() ? ::testing::TempDir() : folder.path;
}

class TempFile {
public:
    // `name` (which may hold folders below it, made as needed by the caller) in a fresh,
    // empty folder.
    explicit TempFile(const std::string& name)
    {
        static std::atomic<int> count{0};
        m_folder = TempDir() + std::to_string(++count) + "/";
        ::mkdir(m_folder.c_str(), 0700);
        m_path = m_folder + name;
    }
    ~TempFile()
    {
        if (getpid() == m_owner)
            tempfile_detail::RemoveTree(m_folder);
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const std::string& Path() const { return m_path; }
    operator const std::string&() const { return m_path; }
    const char* c_str() const { return m_path.c_str(); }
    // The file's folder, with a closing slash: room for files that go with it.
    const std::string& Folder() const { return m_folder; }

private:
    std::string m_folder;
    std::string m_path;
    pid_t m_owner = getpid();
};

}  // namespace gdstest
