#pragma once
// Work handed to the main thread by other threads (the session layer's receive
// thread). The main loop runs it between frames; a modal message box loop runs
// it too.
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace kv {

class MainThreadQueue {
 public:
  using Work = std::function<void()>;

  // Called on any thread: queues work and returns at once.
  void Post(Work work);

  // Called on a worker thread: queues work and blocks until the main thread
  // has run it, or until Cancel() releases the waiter (then the work is
  // dropped if it has not started). Returns true when the work ran.
  bool RunAndWait(Work work);

  // The same, with a tag naming the owner of the work, so that one owner can
  // release its own waiters without touching anybody else's.
  bool RunAndWait(Work work, const void* tag);

  // Called on the main thread: runs everything queued now. Returns the number
  // of items run.
  int RunPending();

  // Releases every worker blocked in RunAndWait and drops their pending work.
  // Used by a closing session so that its thread can end without a deadlock.
  void CancelWaiting();

  // Releases only the waiters whose work carries this tag.
  void CancelWaiting(const void* tag);

  // Called whenever work is queued (the main loop pushes a wake-up event).
  void SetWakeHook(std::function<void()> hook);

  // For main loops without an event source of their own (tools, tests): waits
  // until work is queued or the time is up. Returns true when work is queued.
  bool WaitForWork(int timeout_ms);

  // Number of items queued now.
  size_t Pending();

  static MainThreadQueue& Instance();

 private:
  struct Waiter;
  struct Item {
    Work work;
    std::shared_ptr<Waiter> waiter;
    const void* tag = nullptr;
  };
  void Push(Item item);

  std::mutex mutex_;
  std::condition_variable queued_;
  std::deque<Item> items_;
  std::function<void()> wake_;
};

}  // namespace kv
