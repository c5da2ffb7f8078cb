// A private PulseAudio daemon with a null sink, for tests that go through a real sound server,
// and child processes (a keeper stream, parecord) that the tests start and stop by their id.
#pragma once

#include "test_support.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace testsupport {

// A program run in the background with the test's environment; stopped with a signal and
// waited for at scope end.
class Child {
public:
    explicit Child(std::vector<std::string> argv, const std::string& output = "/dev/null")
    {
        pid_ = fork();
        if (pid_ == 0) {
            std::FILE* out = std::freopen(output.c_str(), "w", stdout);
            std::FILE* err = std::freopen("/dev/null", "w", stderr);
            (void)out;
            (void)err;
            std::vector<char*> args;
            for (auto& a : argv)
                args.push_back(a.data());
            args.push_back(nullptr);
            execvp(args[0], args.data());
            _exit(127);
        }
    }
    ~Child() { stop(SIGTERM); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return pid_ > 0; }
    bool running()
    {
        if (pid_ <= 0)
            return false;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        return true;
    }
    // Sends the signal and waits for the program to end.
    void stop(int signal)
    {
        if (pid_ <= 0)
            return;
        kill(pid_, signal);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

// Starts its own daemon in a private runtime folder:
//   pulseaudio -D -n --exit-idle-time=-1 with module-null-sink and module-native-protocol-unix.
// Clients reach it through PULSE_SERVER, which the caller sets to server().
class PulseDaemon {
public:
    static constexpr const char* kSink = "vellora_test";

    PulseDaemon()
        : runtime_(dir_.path() / "run")
        , socket_((dir_.path() / "native").string())
        , log_((dir_.path() / "daemon.log").string())
    {
        std::filesystem::create_directories(runtime_);
        std::filesystem::create_directories(dir_.path() / "config");
        // The daemon keeps its cookie and settings under HOME and XDG_*; all of it stays in
        // the private folder.
        const std::string env = "HOME=" + dir_.path().string() + " XDG_RUNTIME_DIR=" + runtime_.string()
            + " XDG_CONFIG_HOME=" + (dir_.path() / "config").string() + " ";
        // We run as root here. --system=false keeps it a per-user daemon; as root it only warns
        // ("not intended to be run as root") and runs. No D-Bus here: it warns and goes on.
        // auth-anonymous lets the clients in without the cookie.
        const std::string command = env
            + "pulseaudio -D -n --system=false --exit-idle-time=-1 --disallow-exit --use-pid-file=yes "
              "--log-target=file:"
            + log_ + " -L 'module-null-sink sink_name=" + kSink
            + " format=s16le rate=44100 channels=2' -L 'module-native-protocol-unix socket=" + socket_
            + " auth-anonymous=1' 2>>" + log_;
        if (run(command) != 0)
            return;
        pid_ = readPid();
        for (int i = 0; i < 100 && !ready_; ++i) {
            ready_ = run("pactl --server=unix:" + socket_ + " info >/dev/null 2>&1") == 0;
            if (!ready_)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    ~PulseDaemon()
    {
        if (pid_ <= 0)
            return;
        kill(pid_, SIGTERM);
        // Not our child (it daemonised): wait until it is gone, so its folder can be removed.
        for (int i = 0; i < 100 && kill(pid_, 0) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    PulseDaemon(const PulseDaemon&) = delete;
    PulseDaemon& operator=(const PulseDaemon&) = delete;

    bool ready() const { return ready_; }
    std::string server() const { return "unix:" + socket_; }
    std::string log() const
    {
        std::ifstream in(log_);
        return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    }
    const std::filesystem::path& folder() const { return dir_.path(); }

private:
    pid_t readPid() const
    {
        std::ifstream in(runtime_ / "pulse" / "pid");
        pid_t pid = -1;
        in >> pid;
        return pid;
    }

    ScopedTempDir dir_;
    std::filesystem::path runtime_;
    std::string socket_;
    std::string log_;
    pid_t pid_ = -1;
    bool ready_ = false;
};

} // namespace testsupport
