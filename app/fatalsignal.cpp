/*
 * Chains a handler in front of the fatal-signal handlers already installed, so the signal number
 * is known when the toolkit's handler later calls QvrReportFatalSignalAndExit.
 * QvrRememberFatalSignals saves each previous handler in g_next, at the same index the signal has
 * in kFatalSignals. RememberAndForward stores the signal in g_lastSignal, calls the saved handler,
 * and ends the process itself if that handler returns.
 */
#include "app/fatalsignal.h"

#include <csignal>
#include <cstring>
#include <unistd.h>

namespace {
// Written in the handler and read by the reporter; sig_atomic_t keeps each access atomic with
// respect to signal delivery.
volatile sig_atomic_t g_lastSignal = 0;

const int kFatalSignals[] = {SIGFPE, SIGILL, SIGBUS, SIGSEGV};
struct sigaction g_next[sizeof(kFatalSignals) / sizeof(kFatalSignals[0])];

const char* SignalName(int sig)
{
    switch (sig) {
    case SIGFPE: return "Floating point exception";
    case SIGILL: return "Illegal instruction";
    case SIGBUS: return "Bus error";
    case SIGSEGV: return "Segmentation fault";
    default: return "Unknown signal";
    }
}

// Uses write rather than stdio and loops over partial writes. It gives up on an error or a
// zero-byte write.
void WriteAll(const char* text)
{
    size_t left = std::strlen(text);
    while (left > 0) {
        ssize_t n = ::write(STDERR_FILENO, text, left);
        if (n <= 0)
            return;
        text += n;
        left -= static_cast<size_t>(n);
    }
}

// Records the signal, then hands over to the handler installed before (the toolkit's).
void RememberAndForward(int sig, siginfo_t* info, void* context)
{
    g_lastSignal = sig;
    for (size_t i = 0; i < sizeof(kFatalSignals) / sizeof(kFatalSignals[0]); ++i) {
        if (kFatalSignals[i] != sig)
            continue;
        const struct sigaction& next = g_next[i];
        if (next.sa_flags & SA_SIGINFO) {
            if (next.sa_sigaction)
                next.sa_sigaction(sig, info, context);
        } else if (next.sa_handler != SIG_DFL && next.sa_handler != SIG_IGN) {
            next.sa_handler(sig);
        }
    }
    // Nobody ended the process: do it here.
    QvrReportFatalSignalAndExit();
}
}  // namespace

void QvrRememberFatalSignals()
{
    for (size_t i = 0; i < sizeof(kFatalSignals) / sizeof(kFatalSignals[0]); ++i) {
        struct sigaction mine;
        std::memset(&mine, 0, sizeof(mine));
        mine.sa_sigaction = &RememberAndForward;
        mine.sa_flags = SA_SIGINFO;
        sigemptyset(&mine.sa_mask);
        struct sigaction before;
        // A previous handler that is already ours is not saved, so a second call never makes the
        // handler forward to itself.
        if (sigaction(kFatalSignals[i], &mine, &before) == 0 && before.sa_sigaction != &RememberAndForward)
            g_next[i] = before;
    }
}

void QvrReportFatalSignalAndExit()
{
    const int sig = g_lastSignal;
    // Digits are produced from the last one backwards: for 11, two '1' characters go in before the
    // terminator, and printing starts at number + pos. Twelve bytes hold every digit of an int,
    // and a negative value prints as 0.
    char number[12];
    int n = sig < 0 ? 0 : sig;
    int pos = sizeof(number) - 1;
    number[pos] = '\0';
    do {
        number[--pos] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0 && pos > 0);
    WriteAll("QVREdit: fatal signal ");
    WriteAll(number + pos);
    WriteAll(" (");
    WriteAll(SignalName(sig));
    WriteAll(")\n");
    // _exit ends the process without running atexit handlers or flushing streams.
    _exit(3);
}
