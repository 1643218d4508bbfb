// Starting wx in a test executable. Under a loaded Xvfb the display can refuse a
// connection now and then; the toolkit cannot be initialised twice in one
// process, so a failed start runs the executable again (a few times), and the
// toolkit's own reason goes to stderr instead of a log box nobody shows.
#pragma once

#include <wx/init.h>
#include <wx/log.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>

namespace qvrtest {

inline bool StartWxOrRunAgain(int& argc, char** argv)
{
    wxLog::SetActiveTarget(new wxLogStderr);
    if (wxEntryStart(argc, argv))
        return true;
    const char* tries = std::getenv("QVR_TEST_WX_START_TRY");
    const int n = tries ? std::atoi(tries) : 0;
    if (n >= 3)
        return false;
    std::fprintf(stderr, "wx did not start; running the tests again (try %d)\n", n + 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    setenv("QVR_TEST_WX_START_TRY", std::to_string(n + 1).c_str(), 1);
    // The command line as started: GoogleTest has taken its flags out of argv.
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::vector<std::string> args;
    for (std::string a; std::getline(in, a, '\0');)
        args.push_back(a);
    std::vector<char*> av;
    for (std::string& a : args)
        av.push_back(a.data());
    av.push_back(nullptr);
    if (!args.empty())
        execv("/proc/self/exe", av.data());
    return false;
}

} // namespace qvrtest
