#pragma once
// Finding the sample layouts of the test data by walking its folders.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace testfiles {

// Appends every file below `dir` (links followed) whose name `wanted` accepts.
template <class Wanted>
void FindFiles(const std::string& dir, const Wanted& wanted, std::vector<std::string>& out)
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
            FindFiles(path, wanted, out);
        else if (wanted(name))
            out.push_back(path);
    }
    closedir(d);
}

// True when the name is longer than the suffix and ends with it.
inline bool HasSuffix(const std::string& name, const std::string& suffix)
{
    return name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Every GDS-II file of the test data, plain and compressed, sorted.
inline std::vector<std::string> GdsTestDataFiles()
{
    std::vector<std::string> files;
    FindFiles(std::string(QVR_TESTDATA_DIR) + "/gds", [](const std::string& n) { return HasSuffix(n, ".gds"); }, files);
    FindFiles(std::string(QVR_TESTDATA_DIR) + "/gz", [](const std::string& n) { return HasSuffix(n, ".gds.gz"); }, files);
    std::sort(files.begin(), files.end());
    return files;
}

// A test name for a test-data file: its path below the test data, other than letters and
// digits made '_'.
inline std::string TestDataName(const std::string& path)
{
    std::string n = path.substr(std::string(QVR_TESTDATA_DIR).size());
    for (char& c : n)
        if (!isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return n;
}

}  // namespace testfiles
