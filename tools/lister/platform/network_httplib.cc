#include <httplib.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "lister/platform/network.h"

namespace kyv_lister {

const bool kServeBuilt = true;
namespace {

// An idle event stream is sent a comment this often, so that a client that
// went away is noticed and dropped.
constexpr int kKeepAliveSeconds = 15;

// The connections served at once, in threads made as they are needed. While
// all are busy, the accepting thread waits here, so that further clients
// wait in the system's queue instead of in memory.
class BoundedPool : public httplib::TaskQueue {
 public:
  explicit BoundedPool(int max) : max_(std::size_t(max)) {}
  ~BoundedPool() override { shutdown(); }

  void enqueue(std::function<void()> fn) override {
    std::unique_lock<std::mutex> lock(mutex_);
    // Once stopping, a connection is still run (it must be closed) but
    // never waited for.
    freed_.wait(lock, [this] { return active_ < max_ || stopping_; });
    ++active_;
    jobs_.push_back(std::move(fn));
    if (idle_ == 0) {
      workers_.emplace_back([this] { Work(); });
    } else {
      work_.notify_one();
    }
  }

  void shutdown() override {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (stopped_) return;
      stopping_ = stopped_ = true;
    }
    work_.notify_all();
    freed_.notify_all();
    for (std::thread &worker : workers_) worker.join();
  }

  // Lets a waiting accept go on, for the server's stop.
  void Release() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    freed_.notify_all();
  }

 private:
  void Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      ++idle_;
      work_.wait(lock, [this] { return !jobs_.empty() || stopped_; });
      --idle_;
      if (jobs_.empty()) return;
      std::function<void()> job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      job();
      lock.lock();
      --active_;
      freed_.notify_one();
    }
  }

  const std::size_t max_;
  std::mutex mutex_;
  std::condition_variable work_;   // a job, or the end
  std::condition_variable freed_;  // a connection ended
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> workers_;
  std::size_t active_ = 0;  // connections queued or being served
  std::size_t idle_ = 0;    // workers waiting for a job
  bool stopping_ = false;
  bool stopped_ = false;
};

// "<p>a</p>\n<p>b</p>" as the data lines of one event.
std::string EventOf(const std::string &html) {
  std::string event;
  std::size_t at = 0;
  while (at <= html.size()) {
    std::size_t end = html.find('\n', at);
    if (end == std::string::npos) end = html.size();
    event += "data: " + html.substr(at, end - at) + "\n";
    at = end + 1;
  }
  return event + "\n";
}

class HttpPageServer : public PageServer {
 public:
  HttpPageServer(const ServerLimits &limits) : limits_(limits) {}

  ~HttpPageServer() override {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    published_.notify_all();
    if (pool_ != nullptr) pool_->Release();
    server_.stop();
    if (listener_.joinable()) listener_.join();
  }

  bool Start(const std::string &host, int port, std::string *error) {
    pool_ = new BoundedPool(limits_.max_clients);
    server_.new_task_queue = [this] { return pool_; };
    server_.set_read_timeout(limits_.timeout_seconds, 0);
    server_.set_write_timeout(limits_.timeout_seconds, 0);
    server_.set_keep_alive_timeout(limits_.timeout_seconds);
    server_.set_payload_max_length(0);  // no request has a body
    server_.Get("/", [this](const httplib::Request &, httplib::Response &res) {
      const std::lock_guard<std::mutex> lock(mutex_);
      res.set_header("Cache-Control", "no-store");
      res.set_header("X-Content-Type-Options", "nosniff");
      res.set_content(page_, "text/html; charset=utf-8");
    });
    server_.Get("/events", [this](const httplib::Request &,
                                  httplib::Response &res) { Stream(res); });
    const int bound = port == 0
                          ? server_.bind_to_any_port(host)
                          : (server_.bind_to_port(host, port) ? port : -1);
    if (bound < 0) {
      delete pool_;  // never handed to the server
      pool_ = nullptr;
      *error = "--serve cannot listen on " + host + ":" + std::to_string(port) +
               " (the address is not this machine's, or the port is taken "
               "or needs privileges)";
      return false;
    }
    url_ = "http://" +
           (host.find(':') != std::string::npos ? "[" + host + "]" : host) +
           ":" + std::to_string(bound) + "/";
    listener_ = std::thread([this] { server_.listen_after_bind(); });
    return true;
  }

  void Publish(const std::string &page, const std::string &event) override {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      page_ = page;
      event_ = EventOf(event);
      ++generation_;
    }
    published_.notify_all();
  }

  std::string url() const override { return url_; }

 private:
  // An event stream: the latest event each time there is a new one, and a
  // comment while there is none, until the client goes or the server stops.
  void Stream(httplib::Response &res) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (streams_ >= limits_.max_streams || stopping_) {
        res.status = 503;
        res.set_content("too many event streams\n", "text/plain");
        return;
      }
      ++streams_;
    }
    auto seen = std::make_shared<uint64_t>(0);
    res.set_header("Cache-Control", "no-store");
    res.set_chunked_content_provider(
        "text/event-stream",
        [this, seen](std::size_t, httplib::DataSink &sink) {
          std::string data;
          {
            std::unique_lock<std::mutex> lock(mutex_);
            published_.wait_for(
                lock, std::chrono::seconds(kKeepAliveSeconds),
                [&] { return stopping_ || generation_ != *seen; });
            if (stopping_) return false;
            if (generation_ != *seen) {
              *seen = generation_;
              data = event_;
            } else {
              data = ": still here\n\n";
            }
          }
          // A client that takes nothing for the timeout fails the write.
          return sink.write(data.data(), data.size());
        },
        [this](bool) {
          const std::lock_guard<std::mutex> lock(mutex_);
          --streams_;
        });
  }

  const ServerLimits limits_;
  httplib::Server server_;
  // The server's once it listens: it deletes it when it stops.
  BoundedPool *pool_ = nullptr;
  std::thread listener_;
  std::string url_;
  std::mutex mutex_;  // guards what follows
  std::condition_variable published_;
  std::string page_ = "<!DOCTYPE html>\n<title>Quenrix sessions</title>\n";
  std::string event_;
  uint64_t generation_ = 0;
  int streams_ = 0;
  bool stopping_ = false;
};

}  // namespace

std::unique_ptr<PageServer> StartPageServer(const std::string &host, int port,
                                            const ServerLimits &limits,
                                            std::string *error) {
  auto server = std::make_unique<HttpPageServer>(limits);
  if (!server->Start(host, port, error)) return nullptr;
  return server;
}

}  // namespace kyv_lister
