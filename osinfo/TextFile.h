// osinfo's output of bytes: to standard output, and a whole text put in place of a file, never
// half-written.
#pragma once

#include <string>

// Writes text to standard output as it stands, LF line ends and all (stdio would make them CR LF):
// false when it cannot.
bool WriteStandardOutput(const std::string& text);

// Writes text to folder\name so that a reader at any moment finds the old file or the new one
// whole: first to a temporary file in the same folder whose name does not end as name does,
// then renamed over name in one step. Returns "" when done, else what went wrong, with nothing
// left behind.
std::string ReplaceTextFile(const std::string& folder, const std::string& name,
                            const std::string& text);
