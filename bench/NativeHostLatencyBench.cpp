// Start-to-reply time of the native host as the browser sees it: start the program, write one
// "desktopStatus" frame, read the whole reply. Beside it, the same harness drives a one-file Python
// host as the baseline. Run inside a session bus (dbus-run-session) for representative numbers.
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Returns false when the program could not be run or its reply was not one frame.
bool startWriteRead(const std::vector<std::string>& command) {
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
    for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]})
        posix_spawn_file_actions_addclose(&actions, fd);

    std::vector<char*> argv;
    for (const std::string& part : command)
        argv.push_back(const_cast<char*>(part.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(toChild[0]);
    close(fromChild[1]);
    if (spawned != 0) {
        close(toChild[1]);
        close(fromChild[0]);
        return false;
    }

    static const std::string payload = "{\"type\":\"desktopStatus\"}";
    const auto length = static_cast<std::uint32_t>(payload.size());
    std::string request(4, '\0');
    std::memcpy(request.data(), &length, 4);
    request += payload;
    const bool wrote =
        write(toChild[1], request.data(), request.size()) == static_cast<ssize_t>(request.size());
    close(toChild[1]);

    std::string reply;
    char buffer[256];
    for (ssize_t got; (got = read(fromChild[0], buffer, sizeof buffer)) > 0;)
        reply.append(buffer, static_cast<std::size_t>(got));
    close(fromChild[0]);
    int status = 0;
    waitpid(pid, &status, 0);

    std::uint32_t replyLength = 0;
    if (reply.size() >= 4)
        std::memcpy(&replyLength, reply.data(), 4);
    return wrote && reply.size() >= 4 && replyLength == reply.size() - 4 && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

void run(benchmark::State& state, const std::vector<std::string>& command) {
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const bool ok = startWriteRead(command);
        const auto end = std::chrono::steady_clock::now();
        if (!ok) {
            state.SkipWithError("the host did not answer with one frame");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}

void PondrelNativeHost(benchmark::State& state) {
    run(state, {NATIVE_HOST_PROGRAM});
}
void PythonHostBaseline(benchmark::State& state) {
    run(state, {PYTHON_PROGRAM, PYTHON_HOST_SCRIPT});
}

// 200 single runs each; the median of those is the number that matters.
BENCHMARK(PondrelNativeHost)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(200)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(PythonHostBaseline)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(200)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

} // namespace
