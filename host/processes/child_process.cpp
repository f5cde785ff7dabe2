#include "host/processes/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "toolbox/cli/signal_cleanup.h"

extern char** environ;

namespace {

void CloseBoth(int fds[2]) {
  for (int i = 0; i < 2; ++i)
    if (fds[i] >= 0) close(fds[i]);
}

// What is kept of one output: its start and its end, with the count of the bytes between.
class Capture {
 public:
  void Add(const char* bytes, size_t count) {
    total_ += count;
    const size_t toHead = std::min(count, kKeptAtEachEnd - std::min(head_.size(), kKeptAtEachEnd));
    head_.append(bytes, toHead);
    bytes += toHead;
    count -= toHead;
    if (count == 0) return;
    tail_.append(bytes, count);
    if (tail_.size() > 2 * kKeptAtEachEnd) tail_.erase(0, tail_.size() - kKeptAtEachEnd);
  }
  std::string Text() const {
    const size_t kept = std::min(tail_.size(), kKeptAtEachEnd);
    const uint64_t skipped = total_ - head_.size() - kept;
    if (skipped == 0) return head_ + tail_;
    return head_ + "\n[" + std::to_string(skipped) + " bytes left out]\n" + tail_.substr(tail_.size() - kept);
  }

 private:
  static constexpr size_t kKeptAtEachEnd = 4096;
  std::string head_, tail_;
  uint64_t total_ = 0;
};

// A descriptor that becomes readable when the process ends, or -1 where the kernel has none.
int ProcessDescriptor(pid_t pid) {
#ifdef SYS_pidfd_open
  return int(syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

bool HasEnded(pid_t pid) {
  siginfo_t info{};
  return waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

}  // namespace

ToolboxRun RunChildProcess(const std::vector<std::string>& argv, int timeoutSeconds) {
  ToolboxRun run;
  if (argv.empty()) {
    run.error = "no program to run";
    return run;
  }
  int outPipe[2] = {-1, -1}, errPipe[2] = {-1, -1};
  if (pipe2(outPipe, O_CLOEXEC | O_NONBLOCK) != 0 || pipe2(errPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    run.error = std::strerror(errno);
    CloseBoth(outPipe);
    CloseBoth(errPipe);
    return run;
  }
  // The program's ends of the pipes block, as a program expects its outputs to.
  fcntl(outPipe[1], F_SETFL, 0);
  fcntl(errPipe[1], F_SETFL, 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  // A group of its own, so that whatever it starts ends with it; the signals a guarded toolbox
  // holds back reach it as they would any program.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t mask;
  pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  for (const int s : {SIGINT, SIGTERM, SIGHUP})
    if (sigismember(&GuardedSignals(), s)) sigdelset(&mask, s);
  posix_spawnattr_setsigmask(&attributes, &mask);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  int spawned = 0, registration = -1;
  {
    // Registered before a signal's cleanup can look: no program outlives the toolbox.
    const std::lock_guard<std::mutex> hold(CleanupLock());
    spawned = posix_spawn(&pid, args[0], &actions, &attributes, args.data(), environ);
    if (spawned == 0) registration = KillOnSignal(pid);
  }
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  close(outPipe[1]);
  close(errPipe[1]);
  if (spawned != 0) {
    run.error = std::strerror(spawned);
    close(outPipe[0]);
    close(errPipe[0]);
    return run;
  }
  run.started = true;

  // Until the program ends or its time is up, whatever it does with its outputs; afterwards
  // what it left in the pipes is read, and nothing of its group is left running.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  const int ended = ProcessDescriptor(pid);
  pollfd fds[3] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}, {ended, POLLIN, 0}};
  Capture captures[2];
  const auto drain = [&](int i) {
    char buffer[65536];
    for (;;) {
      const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        captures[i].Add(buffer, size_t(got));
        continue;
      }
      if (got < 0 && errno == EINTR) continue;
      if (got == 0 || errno != EAGAIN) {
        close(fds[i].fd);
        fds[i].fd = -1;
      }
      return;
    }
  };
  for (;;) {
    if (ended < 0 ? HasEnded(pid) : false) break;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      run.timedOut = true;
      break;
    }
    // Without a process descriptor the end is looked for every few milliseconds.
    const int wait = ended < 0 ? int(std::min<long long>(left.count(), 5)) : int(left.count());
    const int ready = poll(fds, 3, wait);
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    for (int i = 0; i < 2; ++i)
      if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP | POLLERR))) drain(i);
    if (ended >= 0 && (fds[2].revents & POLLIN)) break;
  }
  kill(-pid, SIGKILL);  // the group, while its leader is not yet waited for and its number is ours
  for (int i = 0; i < 2; ++i)
    if (fds[i].fd >= 0) drain(i);
  for (int i = 0; i < 2; ++i)
    if (fds[i].fd >= 0) close(fds[i].fd);
  if (ended >= 0) close(ended);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  {
    const std::lock_guard<std::mutex> hold(CleanupLock());
    KeepAfterSignal(registration);
  }
  run.out = captures[0].Text();
  run.err = captures[1].Text();
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status) && !run.timedOut) run.signal = WTERMSIG(status);
  return run;
}
