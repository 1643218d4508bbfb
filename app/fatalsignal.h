#pragma once
// Fatal signals (segmentation fault, bus error, illegal instruction, floating
// point exception): the toolkit routes them to the application's
// OnFatalException, which must not open a dialog inside a signal handler.

// Call right after wxHandleFatalExceptions(true): remembers which signal
// arrived before the toolkit's handler runs.
void QvrRememberFatalSignals();

// Writes "QVREdit: fatal signal <n> (<name>)" to stderr and ends the process
// with exit code 3. Async-signal-safe.
[[noreturn]] void QvrReportFatalSignalAndExit();
