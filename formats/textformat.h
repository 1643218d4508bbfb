#pragma once
#include <string>

// printf into a std::string, for the readers' error messages.
std::string Printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
