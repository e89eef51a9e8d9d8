// osinfo's output of bytes: to standard output, and a whole text put in place of a file, never
// half-written. Every call goes through the file seam, so that a test can make any one fail.
#pragma once

#include <cstdint>
#include <string>

#include "FileApi.h"

// The system's words for an error code, in the user's language, without the full stop and line
// end it puts after them; "error N" when it has none.
std::string SystemWords(fileapi::Api& api, std::uint32_t error);

// Writes text to standard output as it stands, LF line ends and all (stdio would make them CR LF):
// "" when done, else what went wrong.
std::string WriteStandardOutput(fileapi::Api& api, const std::string& text);

// Why osinfo, run as SYSTEM or as an administrator on NT, must not write in folder, whose
// attributes are given: it is a reparse point, is owned by another than SYSTEM, the
// Administrators, TrustedInstaller and the user osinfo runs as, or lets another write, add or
// delete in it; "" when it may, and always off NT and for an ordinary user.
std::string UntrustedFolder(fileapi::Api& api, const std::string& folder, std::uint32_t attributes);

// The credentials of --push's --credentials FILE, its one line USER:PASSWORD (a line end after it
// is not theirs), in credentials: "" when read, else why not. As SYSTEM or an administrator on
// NT, osinfo refuses a file that anyone but SYSTEM, the Administrators, TrustedInstaller and the
// user it runs as may read or change, or whose folder such another may change, as UntrustedFolder
// does.
std::string ReadCredentials(fileapi::Api& api, const std::string& path, std::string& credentials);

// Writes text to folder\name so that a reader at any moment finds the old file or the new one
// whole: first to a new temporary file in the same folder, of a name no other user can
// foresee and that does not end as name does, then renamed over name in one step; not in a
// folder that UntrustedFolder refuses. Returns "" when done, else what went wrong, with the old
// file as it was and nothing else left behind.
std::string ReplaceTextFile(fileapi::Api& api, const std::string& folder, const std::string& name,
                            const std::string& text);

// osinfo --prometheus (folder null: standard output) or --textfile folder (in place of
// folder\zorvik_osinfo.prom): the exit status of the writing, 0 or 1 with complaint set.
int PutMetrics(fileapi::Api& api, const char* folder, const std::string& text,
               std::string& complaint);
