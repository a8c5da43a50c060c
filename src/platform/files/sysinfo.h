// The system around the program: free disk space and its mount point, free
// memory, and the user's command shell.
#pragma once

#include <array>
#include <string>

namespace dt {

// Free bytes of the file system that holds the current directory, as far
// as an ordinary user may use them.
double disk_free();

// The mount point of that file system (shown where a drive letter stood),
// ending in '/'.
std::string disk_mount_point();

// In bytes: [0] the machine's total memory, [1] the memory available to
// start new work without swapping (MemAvailable), [2] free swap space.
std::array<double, 3> memory_free();

// Bytes this process may still take: the memory and swap the machine has
// free, or less where a limit on the process's address space says so.
double memory_for_data();

}  // namespace dt
