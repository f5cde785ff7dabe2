#include "toolbox/cli/signal_cleanup.h"

#include <pthread.h>
#include <unistd.h>

#include <map>
#include <system_error>
#include <thread>
#include <variant>

namespace {

struct Registry {
  std::mutex lock;
  int next = 0;
  std::map<int, std::variant<std::filesystem::path, pid_t>> entries;
};

Registry& TheRegistry() {
  static Registry* registry = new Registry;  // never destroyed: the watcher may use it to the end
  return *registry;
}

// Only the signals that are not ignored: a blocked signal is queued even when it is ignored,
// and one that nohup set aside must stay set aside.
sigset_t WatchedSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction now {};
    if (sigaction(signal, nullptr, &now) == 0 && now.sa_handler != SIG_IGN) sigaddset(&set, signal);
  }
  return set;
}

[[noreturn]] void Watch(sigset_t set) {
  int signal = 0;
  while (sigwait(&set, &signal) != 0) {
  }
  Registry& registry = TheRegistry();
  registry.lock.lock();  // held to the end: nothing new is made once the cleaning has begun
  for (const auto& [number, entry] : registry.entries)
    if (const pid_t* group = std::get_if<pid_t>(&entry)) ::kill(-*group, SIGKILL);
  for (const auto& [number, entry] : registry.entries) {
    if (const auto* path = std::get_if<std::filesystem::path>(&entry)) {
      std::error_code ec;
      std::filesystem::remove_all(*path, ec);
    }
  }
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
  ::_exit(128 + signal);
}

}  // namespace

const sigset_t& GuardedSignals() {
  static const sigset_t set = WatchedSignals();
  return set;
}

SignalGuard::SignalGuard() {
  pthread_sigmask(SIG_BLOCK, &GuardedSignals(), &previous_);
  static std::once_flag started;
  std::call_once(started, [] {
    const sigset_t& set = GuardedSignals();
    if (!sigismember(&set, SIGINT) && !sigismember(&set, SIGTERM) && !sigismember(&set, SIGHUP)) return;
#if defined(__EMSCRIPTEN__)
    return;  // the page's program: no signal ever comes to it, and it starts no thread
#endif
    std::thread(Watch, set).detach();
  });
}

SignalGuard::~SignalGuard() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

std::mutex& CleanupLock() { return TheRegistry().lock; }

int RemoveOnSignal(const std::filesystem::path& path) {
  Registry& registry = TheRegistry();
  registry.entries.emplace(registry.next, path);
  return registry.next++;
}

int KillOnSignal(pid_t processGroup) {
  Registry& registry = TheRegistry();
  registry.entries.emplace(registry.next, processGroup);
  return registry.next++;
}

void KeepAfterSignal(int registration) { TheRegistry().entries.erase(registration); }
