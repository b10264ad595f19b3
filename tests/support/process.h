// Runs a program as a child process for end-to-end tests: its standard output
// and error are collected, lines can be waited for, and the exit status is
// reported like a shell would (signals as 128 + number).
#pragma once

#include <string>
#include <vector>

struct ChildProcess {
    int pid = -1;
    int out_fd = -1;
    int err_fd = -1;
    std::string out;   // everything read from standard output so far
    std::string err;   // everything read from standard error so far
    int status = -1;   // exit status once finished
};

// Starts argv[0] with the given arguments in directory cwd; env holds extra
// "NAME=value" settings on top of the test's own environment.
bool StartChild(ChildProcess* child, const std::vector<std::string>& argv,
                const std::string& cwd, const std::vector<std::string>& env = {});

// Reads output until standard output contains text or the time runs out.
bool WaitForOutput(ChildProcess* child, const std::string& text, double seconds);

// Reads output for the given time, or until the child closes its output.
void ReadOutputFor(ChildProcess* child, double seconds);

// Reads the rest of the output and waits for the exit; kills the child after
// the timeout. Returns false if it had to be killed.
bool WaitForExit(ChildProcess* child, double seconds);

// Runs a shell command and returns its exit status (output goes to the test's).
int RunShell(const std::string& command);

// Resident memory (VmRSS) of a process in kB, of this one for pid 0; -1 if
// it cannot be read.
long ResidentKb(int pid = 0);

// Reads the child's output until a standard output line after position
// *seen starts with prefix, and returns it; the lines passed over are done
// (*seen moves past them). Empty when none comes in time.
std::string NextLineStartingWith(ChildProcess* child, size_t* seen, const std::string& prefix,
                                 double seconds = 60);

// The lines of text that start with prefix, in order.
std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& prefix);

// Checks a run that ended as the program ends a refused start: the status,
// nothing on standard output and one line on standard error that starts
// with "vornak: ".
void ExpectOneLineRefusal(const ChildProcess& run, int status);
