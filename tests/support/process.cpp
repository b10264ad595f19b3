/*
 * Runs child programs for tests and gathers what they print. StartChild puts the child's stdout
 * and stderr on two pipes; WaitForOutput, ReadOutputFor and WaitForExit then read them through
 * Pump, which appends to child->out and child->err and sets a descriptor to -1 once its pipe has
 * ended. WaitForExit reaps the child and fills in status, so it comes last. The other functions
 * search gathered text, run a shell command, read a process's memory use or check a finished run.
 */
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

static double Now()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

bool StartChild(ChildProcess* child, const std::vector<std::string>& argv,
                const std::string& cwd, const std::vector<std::string>& env)
{
    int out[2], err[2];
    if (argv.empty() || pipe(out) != 0) return false;
    if (pipe(err) != 0) { close(out[0]); close(out[1]); return false; }
    int pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        dup2(out[1], 1);
        dup2(err[1], 2);
        close(out[0]); close(out[1]); close(err[0]); close(err[1]);
        int devnull = open("/dev/null", O_RDONLY);
        if (devnull >= 0) dup2(devnull, 0);
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
        // putenv keeps the pointer it is given, hence the copy. These entries add to the inherited
        // environment or replace its values.
        for (const std::string& e : env) putenv(strdup(e.c_str()));
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        // No PATH search: argv[0] must be a path, and a relative one is resolved after the chdir.
        // Failure shows up as exit status 127.
        execv(args[0], args.data());
        _exit(127);
    }
    // While the parent held a write end, the pipes would never report their end, and the draining
    // loop in WaitForExit would not finish.
    close(out[1]);
    close(err[1]);
    // Pump reads until nothing is left; on a blocking pipe its last read would hang.
    fcntl(out[0], F_SETFL, O_NONBLOCK);
    fcntl(err[0], F_SETFL, O_NONBLOCK);
    child->pid = pid;
    child->out_fd = out[0];
    child->err_fd = err[0];
    return true;
}

// Reads whatever is available within the timeout. Returns false once both
// pipes are closed.
static bool Pump(ChildProcess* child, double timeout)
{
    // poll skips a descriptor of -1 and clears its revents, so a closed pipe can stay in the
    // array.
    pollfd fds[2] = {{child->out_fd, POLLIN, 0}, {child->err_fd, POLLIN, 0}};
    int n = 0;
    if (child->out_fd >= 0) n++;
    if (child->err_fd >= 0) n++;
    if (n == 0) return false;
    poll(fds, 2, (int)(timeout * 1000));
    int* fd_of[2] = {&child->out_fd, &child->err_fd};
    std::string* text_of[2] = {&child->out, &child->err};
    for (int i = 0; i < 2; i++) {
        if (*fd_of[i] < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        char buf[4096];
        for (;;) {
            ssize_t got = read(*fd_of[i], buf, sizeof buf);
            if (got > 0) { text_of[i]->append(buf, (size_t)got); continue; }
            if (got == 0 || (errno != EAGAIN && errno != EINTR)) { close(*fd_of[i]); *fd_of[i] = -1; }
            break;
        }
    }
    return child->out_fd >= 0 || child->err_fd >= 0;
}

bool WaitForOutput(ChildProcess* child, const std::string& text, double seconds)
{
    double end = Now() + seconds;
    while (child->out.find(text) == std::string::npos) {
        double left = end - Now();
        if (left <= 0) return false;
        // Looks once more when both pipes have ended, since that same Pump may have brought the
        // text.
        if (!Pump(child, left < 0.05 ? left : 0.05) && child->out.find(text) == std::string::npos)
            return false;
    }
    return true;
}

void ReadOutputFor(ChildProcess* child, double seconds)
{
    double end = Now() + seconds;
    for (double left = seconds; left > 0; left = end - Now())
        if (!Pump(child, left < 0.05 ? left : 0.05)) return;
}

bool WaitForExit(ChildProcess* child, double seconds)
{
    double end = Now() + seconds;
    bool killed = false;
    for (;;) {
        int wstatus = 0;
        int r = waitpid(child->pid, &wstatus, WNOHANG);
        if (r == child->pid) {
            while (Pump(child, 0.01)) {}
            // Follows the shell's convention for signals: a child ended by SIGKILL (9) gets 137.
            child->status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
            return !killed;
        }
        // After the kill the loop goes on, so the child is still reaped and its output kept, but
        // the result is false.
        if (!killed && Now() > end) {
            kill(child->pid, SIGKILL);
            killed = true;
        }
        // Reading while waiting matters: a child blocked on a full pipe would never exit.
        Pump(child, 0.02);
    }
}

int RunShell(const std::string& command)
{
    int r = system(command.c_str());
    return WIFEXITED(r) ? WEXITSTATUS(r) : 128 + WTERMSIG(r);
}

std::string NextLineStartingWith(ChildProcess* child, size_t* seen, const std::string& prefix, double seconds)
{
    for (double waited = 0; waited < seconds; waited += 0.1) {
        // *seen moves past each complete line, matching or not, so the next call resumes there. A
        // line without its newline yet is left for a later round.
        for (size_t end; (end = child->out.find('\n', *seen)) != std::string::npos;) {
            std::string line = child->out.substr(*seen, end - *seen);
            *seen = end + 1;
            if (line.rfind(prefix, 0) == 0) return line;
        }
        ReadOutputFor(child, 0.1);
    }
    return "";
}

std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& prefix)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, prefix.size(), prefix) == 0) lines.push_back(line);
    return lines;
}

long ResidentKb(int pid)
{
    // pid 0 means this process; the result is -1 when the file can't be read or has no VmRSS line.
    std::ifstream status(pid ? "/proc/" + std::to_string(pid) + "/status" : std::string("/proc/self/status"));
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

void ExpectOneLineRefusal(const ChildProcess& run, int status)
{
    EXPECT_EQ(run.status, status) << run.err;
    EXPECT_EQ(run.out, "");
    // Must come before the newline check: on an empty string find gives npos and size() - 1 wraps
    // round to the same value, so that check would pass.
    ASSERT_FALSE(run.err.empty());
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    EXPECT_EQ(run.err.rfind("vornak: ", 0), 0u) << run.err;
}
