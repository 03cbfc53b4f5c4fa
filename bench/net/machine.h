#pragma once
// One machine for benchmarks and soak runs: a thread with its own main-thread
// loop and session layer on the real transport. Handlers run on that thread.
#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "net/dxplay.h"
#include "net/enet_transport.h"
#include "platform/main_queue.h"

namespace kv::net::bench {

inline constexpr const char* kAppGuid = "{4E3FBF94-F884-43AF-A2D4-03B79AB463EC}";

class Machine {
 public:
  // `setup` runs on the machine's thread once the layer is bound.
  Machine(uint16_t port, std::function<void(TDXPlay&)> setup) {
    thread_ = std::thread([this, port, setup = std::move(setup)] {
      auto play = std::make_unique<TDXPlay>(nullptr, &queue_);
      play->SetProvider(kTcpIpProviderName);
      play->SetGUID(kAppGuid);
      play->TCPIPSetting().Enabled = true;
      play->TCPIPSetting().Port = port;
      if (setup) setup(*play);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        play_ = play.get();
      }
      ready_.notify_all();
      while (!stop_) {
        queue_.WaitForWork(20);
        queue_.RunPending();
      }
      play.reset();
    });
    std::unique_lock<std::mutex> lock(mutex_);
    ready_.wait(lock, [&] { return play_ != nullptr; });
  }
  ~Machine() {
    stop_ = true;
    queue_.Post([] {});
    thread_.join();
  }
  void Do(const std::function<void(TDXPlay&)>& f) {
    std::exception_ptr error;
    queue_.RunAndWait([&] {
      try {
        f(*play_);
      } catch (...) {
        error = std::current_exception();
      }
    });
    if (error) std::rethrow_exception(error);
  }
  void Post(std::function<void(TDXPlay&)> f) {
    queue_.Post([this, f = std::move(f)] { f(*play_); });
  }

 private:
  MainThreadQueue queue_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable ready_;
  TDXPlay* play_ = nullptr;
};

}  // namespace kv::net::bench
