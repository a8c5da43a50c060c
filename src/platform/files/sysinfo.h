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

// Runs the user's shell ($SHELL, else /bin/sh): interactive for an empty
// command, `-c command` otherwise. The program ignores SIGINT and SIGQUIT
// while it waits; the shell starts with every signal at its default and
// none blocked. Returns the exit status, 128 + the signal when the shell
// was killed, 127 when it could not be started. Handing the terminal over
// is the caller's part.
int run_shell(const std::string& command);

}  // namespace dt
