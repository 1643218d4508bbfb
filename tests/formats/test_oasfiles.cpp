// The OASIS reader on files written by other tools.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "formats/gdserror.h"
#include "formats/gdsreader.h"
#include "formats/loader.h"
#include "oastestutil.h"

using namespace oastest;

namespace {

const std::string kData = QVR_TESTDATA_DIR;

void FindFiles(const std::string& dir, std::vector<std::string>& out)
{
    DIR* d = opendir(dir.c_str());
    if (!d)
        return;
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string path = dir + "/" + name;
        struct stat st;
        if (stat(path.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            FindFiles(path, out);
        else if (name.find(".oas") != std::string::npos)
            out.push_back(path);
    }
    closedir(d);
    std::sort(out.begin(), out.end());
}

std::unique_ptr<COASReader> ReadFile(const std::string& path)
{
    std::unique_ptr<COASReader> r(new COASReader());
    r->SetFileType(CLoader::GetFileType(path.c_str()));
    r->ParseFile(path.c_str());
    return r;
}

bool IsNegative(const std::string& path)
{
    for (const char* n : {"/t2.3.oas", "/t2.5.oas", "/t3.3.oas", "/t3.4.oas", "/t3.6.oas", "/t3.7.oas", "/t3.8.oas",
                          "/t3.11.oas"})
        if (path.size() > std::strlen(n) && path.compare(path.size() - std::strlen(n), std::string::npos, n) == 0)
            return true;
    return false;
}

}  // namespace

TEST(OasFiles, EveryValidFileLoadsAndTheNegativeOnesFail)
{
    std::vector<std::string> files;
    FindFiles(kData + "/oasis", files);
    FindFiles(kData + "/gz", files);
    ASSERT_GT(files.size(), 50u);
    for (const std::string& f : files) {
        SCOPED_TRACE(f);
        std::string error;
        std::unique_ptr<COASReader> r;
        try {
            r = ReadFile(f);
        } catch (const COASError& e) {
            error = e.GetMessage();
        } catch (const CGDSError& e) {
            error = e.GetMessage();
        }
        if (IsNegative(f)) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(error, "");
        if (!r)
            continue;
        ASSERT_EQ(r->GetLibraries().size(), 1u);
    }
}
