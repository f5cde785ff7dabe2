// What a signal that ends the toolbox (SIGINT, SIGTERM, SIGHUP) must not leave behind: the
// temporary files and folders of a save or a run, and the process groups of programs it runs.
// While a SignalGuard lives, those signals wait in the threads it covers and are taken by one
// watcher thread, which removes whatever is registered, kills the registered process groups
// and then ends the process by the same signal (so its parent sees how it ended). Everything
// registered is created and registered under CleanupLock(), which the watcher holds while it
// cleans: nothing is made between its cleaning and the end.
#pragma once

#include <sys/types.h>

#include <csignal>
#include <filesystem>
#include <mutex>

class SignalGuard {
 public:
  // Blocks the signals in the calling thread (and so in every thread it starts from then on)
  // and starts the watcher once per process.
  SignalGuard();
  // The calling thread's signals as they were; one that came meanwhile now takes its course.
  ~SignalGuard();
  SignalGuard(const SignalGuard&) = delete;
  SignalGuard& operator=(const SignalGuard&) = delete;

 private:
  sigset_t previous_;
};

// The signals a SignalGuard holds back; a program started from a guarded thread gets them
// unblocked and at their defaults.
const sigset_t& GuardedSignals();

std::mutex& CleanupLock();

// Call with CleanupLock() held. A file or a folder (removed with its contents) to remove on a
// signal, and a process group to kill; the number undoes the registration.
int RemoveOnSignal(const std::filesystem::path& path);
void KeepAfterSignal(int registration);
int KillOnSignal(pid_t processGroup);
