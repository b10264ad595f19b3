#include "tests/support/jack.h"

#include <RtMidi.h>
#include <jack/jack.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>

static void Quiet(const char*) {}

static bool Answers(const std::string& name)
{
    jack_set_error_function(Quiet);
    jack_set_info_function(Quiet);
    jack_status_t status;
    jack_client_t* client = jack_client_open("vornak-test-probe", (jack_options_t)(JackNoStartServer | JackServerName),
                                             &status, name.c_str());
    if (!client) return false;
    jack_client_close(client);
    return true;
}

// Whether any jackd runs on the machine (its processes named so in /proc).
static bool AnyJackdRuns()
{
    namespace fs = std::filesystem;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc", ec)) {
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        if (comm && std::getline(comm, name) && name == "jackd") return true;
    }
    return false;
}

// A server killed without its shutdown (a test killed by its timeout takes
// its server along) leaves its entry in JACK's shared registry, and after
// eight such entries no server starts ("Too many servers already active").
// With no jackd running, nothing of JACK's in /dev/shm is in use, but for
// the registry this process's own JACK library has mapped once it has been a
// client: so only before the process's first server.
static void RemoveStaleJackState()
{
    namespace fs = std::filesystem;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator("/dev/shm", ec))
        if (entry.path().filename().string().rfind("jack", 0) == 0) fs::remove_all(entry.path(), ec);
}

// Held while a server starts: no other test's cleaning may run meanwhile.
struct StartLock {
    int fd = open("/tmp/vornak-test-jack.lock", O_CREAT | O_RDWR, 0666);
    StartLock() { if (fd >= 0) flock(fd, LOCK_EX); }
    ~StartLock() { if (fd >= 0) close(fd); }
};

bool StartJackServer(JackServer* server, std::string* error, int period_frames)
{
    StartLock lock;
    static bool first = true;
    if (first && !AnyJackdRuns()) RemoveStaleJackState();
    first = false;
    static std::atomic<int> count{0};
    server->name = "vornak-test-" + std::to_string(getpid()) + "-" + std::to_string(count++);
    std::string period = std::to_string(period_frames);
    int pid = fork();
    if (pid < 0) {
        *error = "cannot fork for jackd";
        return false;
    }
    if (pid == 0) {
        // A test killed by its timeout takes its server along.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        dup2(devnull, 1);
        dup2(devnull, 2);
        execl("/usr/bin/jackd", "jackd", "--no-realtime", "-n", server->name.c_str(), "-d", "dummy", "-r", "48000",
              "-p", period.c_str(), (char*)nullptr);
        _exit(127);
    }
    server->pid = pid;
    for (int i = 0; i < 200; i++) {
        if (Answers(server->name)) return true;
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            server->pid = -1;
            *error = "jackd ended at once (status " + std::to_string(status) + "); is jackd2 installed?";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    *error = "jackd did not answer within 20 s";
    StopJackServer(server);
    return false;
}

void StopJackServer(JackServer* server)
{
    if (server->pid <= 0) return;
    kill(server->pid, SIGTERM);
    for (int i = 0; i < 100; i++) {
        if (waitpid(server->pid, nullptr, WNOHANG) == server->pid) {
            server->pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(server->pid, SIGKILL);
    waitpid(server->pid, nullptr, 0);
    server->pid = -1;
}

void UseJackServer(const JackServer& server)
{
    setenv("JACK_DEFAULT_SERVER", server.name.c_str(), 1);
}

std::string JackEnvironment(const JackServer& server)
{
    return "JACK_DEFAULT_SERVER=" + server.name;
}

std::unique_ptr<RtMidiOut> OpenJackSender(const std::string& client, std::string* error)
{
    try {
        std::unique_ptr<RtMidiOut> out(new RtMidiOut(RtMidi::UNIX_JACK, client));
        out->openVirtualPort("out");
        return out;
    } catch (const RtMidiError& e) {
        *error = e.getMessage();
        return nullptr;
    }
}

void SendMidi(RtMidiOut* out, const std::vector<unsigned char>& message)
{
    std::vector<unsigned char> copy = message;
    out->sendMessage(&copy);
}
