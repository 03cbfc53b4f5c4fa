#pragma once
// Auto-reset events. Events made from the same WaitGroup can be waited on
// together (the receive thread waits for "message arrived" or "stop").
#include <condition_variable>
#include <memory>
#include <mutex>

namespace kv::net {

class WaitGroup {
 public:
  std::mutex mutex;
  std::condition_variable cv;
};

class WaitableEvent {
 public:
  explicit WaitableEvent(std::shared_ptr<WaitGroup> group = std::make_shared<WaitGroup>())
      : group_(std::move(group)) {}

  void Set() {
    {
      std::lock_guard<std::mutex> lock(group_->mutex);
      signalled_ = true;
    }
    group_->cv.notify_all();
  }

  // Waits for this event alone; true when signalled within the time (then reset).
  bool WaitFor(int timeout_ms) {
    std::unique_lock<std::mutex> lock(group_->mutex);
    if (!group_->cv.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                             [&] { return signalled_; }))
      return false;
    signalled_ = false;
    return true;
  }

  // Waits without a time limit until one of two events of the same group is
  // signalled, resets it and returns its index. The second one wins when
  // both are set (it is the stop event of the receive thread).
  static int WaitAny(WaitableEvent& first, WaitableEvent& second) {
    std::unique_lock<std::mutex> lock(first.group_->mutex);
    first.group_->cv.wait(lock, [&] { return first.signalled_ || second.signalled_; });
    if (second.signalled_) {
      second.signalled_ = false;
      return 1;
    }
    first.signalled_ = false;
    return 0;
  }

  const std::shared_ptr<WaitGroup>& group() const { return group_; }

 private:
  std::shared_ptr<WaitGroup> group_;
  bool signalled_ = false;  // guarded by group_->mutex
};

}  // namespace kv::net
