// What each system's file (FileSystemPosix.cpp, FileSystemWindows.cpp) gives
// FileSystem.cpp, where FileSystem.h's logic that is the same on every system
// is written once: the shape of a path, and the few calls that differ.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pelmaro::fs::platform {

// Whether `c` separates the parts of a path: "/", and on Windows "\\" too.
bool isSeparator(char c);

// The length of the root that begins `path` ("/"; on Windows also "C:/", "C:"
// and "//" before a server's name), and whether it makes the path absolute
// ("C:" alone is a drive's current folder, not absolute).
std::size_t rootLength(std::string_view path, bool& absolute);

// A relative `path` joined to the current folder; `path` itself when the
// system cannot tell the current folder.
std::string fromCurrentFolder(const std::string& path);

// Creates the one folder `path`: 0, or the errno value of the failure (EEXIST
// when something of that name exists).
int makeFolder(const std::string& path);

// A copy of the descriptor `descriptor` that child processes do not get; -1
// when none can be made.
int copyOfDescriptor(int descriptor);

// The system's null device opened for writing, not given to child processes;
// -1 when it cannot be opened.
int openNullDevice();

} // namespace pelmaro::fs::platform
