/*
 * Queues work for the main thread from any thread and lets a worker block until its work has run.
 * Post and RunAndWait both go through Push, which appends under mutex_, wakes WaitForWork and
 * calls the wake hook. RunPending, on the main thread, drains a snapshot of the queue. Each
 * RunAndWait item carries a shared Waiter, which RunPending marks finished after running the work
 * and CancelWaiting marks finished without running it.
 */
#include "platform/main_queue.h"

#include <utility>

namespace kv {

// Shared between the waiting worker and the main thread that runs its work.
struct MainThreadQueue::Waiter {
  std::mutex mutex;
  std::condition_variable cv;
  bool finished = false;  // the work ran, or was dropped
  bool ran = false;
};

// The hook is copied under the lock and called after the lock is released, so a hook that touches
// the queue again does not lock mutex_ twice.
void MainThreadQueue::Push(Item item) {
  std::function<void()> wake;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    items_.push_back(std::move(item));
    wake = wake_;
  }
  queued_.notify_all();
  if (wake) wake();
}

void MainThreadQueue::Post(Work work) { Push(Item{std::move(work), nullptr, nullptr}); }

bool MainThreadQueue::RunAndWait(Work work) { return RunAndWait(std::move(work), nullptr); }

// This must not run on the main thread: only RunPending or CancelWaiting set finished, so the
// caller would block the very thread that runs them.
bool MainThreadQueue::RunAndWait(Work work, const void* tag) {
  auto waiter = std::make_shared<Waiter>();
  Push(Item{std::move(work), waiter, tag});
  std::unique_lock<std::mutex> lock(waiter->mutex);
  waiter->cv.wait(lock, [&] { return waiter->finished; });
  return waiter->ran;
}

int MainThreadQueue::RunPending() {
  // Only what is queued now runs; items are taken one at a time so that the
  // ones still waiting stay visible to CancelWaiting.
  size_t budget;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    budget = items_.size();
  }
  int count = 0;
  // Work queued by the work being run waits for the next call, since budget was taken first.
  for (; budget > 0; --budget) {
    Item item;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (items_.empty()) break;
      item = std::move(items_.front());
      items_.pop_front();
    }
    ++count;
    if (!item.waiter) {
      item.work();
      continue;
    }
    // The destructor releases the waiter with ran set even when the work throws, so a worker is
    // never left waiting on work that has started.
    struct Done {
      std::shared_ptr<Waiter> w;
      ~Done() {
        std::lock_guard<std::mutex> lock(w->mutex);
        w->finished = true;
        w->ran = true;
        w->cv.notify_all();
      }
    } done{item.waiter};
    item.work();
  }
  return count;
}

void MainThreadQueue::CancelWaiting() {
  std::deque<Item> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = items_.begin(); it != items_.end();) {
      if (it->waiter) {
        dropped.push_back(std::move(*it));
        it = items_.erase(it);
      } else {
        ++it;
      }
    }
  }
  // Waiters are signalled after mutex_ is released; each wakes with finished set and ran false, so
  // RunAndWait returns false. Work that RunPending has already taken is no longer in items_, so it
  // still completes normally.
  for (auto& item : dropped) {
    std::lock_guard<std::mutex> lock(item.waiter->mutex);
    item.waiter->finished = true;
    item.waiter->cv.notify_all();
  }
}

void MainThreadQueue::CancelWaiting(const void* tag) {
  std::deque<Item> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = items_.begin(); it != items_.end();) {
      if (it->waiter && it->tag == tag) {
        dropped.push_back(std::move(*it));
        it = items_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& item : dropped) {
    std::lock_guard<std::mutex> lock(item.waiter->mutex);
    item.waiter->finished = true;
    item.waiter->cv.notify_all();
  }
}

void MainThreadQueue::SetWakeHook(std::function<void()> hook) {
  std::lock_guard<std::mutex> lock(mutex_);
  wake_ = std::move(hook);
}

bool MainThreadQueue::WaitForWork(int timeout_ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  return queued_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                          [&] { return !items_.empty(); });
}

size_t MainThreadQueue::Pending() {
  std::lock_guard<std::mutex> lock(mutex_);
  return items_.size();
}

MainThreadQueue& MainThreadQueue::Instance() {
  static MainThreadQueue queue;
  return queue;
}

}  // namespace kv
