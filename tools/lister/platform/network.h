// The lister's own small HTTP server for the live page, one implementation
// per build: network_httplib.cc (Debian's cpp-httplib owns the sockets and
// the parsing of requests), network_none.cc (a build without it). It
// answers two paths and nothing else: "/" with the page last published,
// "/events" with a stream of Server-Sent Events that carries each new
// publication; no file is ever read and no request writes anything.
#ifndef KYV_TOOLS_LISTER_PLATFORM_NETWORK_H
#define KYV_TOOLS_LISTER_PLATFORM_NETWORK_H

#include <memory>
#include <string>

namespace kyv_lister {

// Whether this build can serve at all.
extern const bool kServeBuilt;

struct ServerLimits {
  // Connections served at once; further ones wait to be accepted until one
  // ends.
  int max_clients = 256;
  // Event streams open at once; a further one is answered 503.
  int max_streams = 64;
  // A client that sends nothing, or takes none of what it is sent, for this
  // long is dropped.
  int timeout_seconds = 5;
};

class PageServer {
 public:
  // Stops serving and closes every connection.
  virtual ~PageServer() = default;
  // From now on "/" answers page, and every open event stream is sent
  // event (its lines as the data lines of one event).
  // Never waits for a client: each stream holds the latest event alone,
  // so a slow one skips to the newest and buffers no more than that.
  virtual void Publish(const std::string &page, const std::string &event) = 0;
  // Where it listens, as a URL: "http://127.0.0.1:8080/".
  virtual std::string url() const = 0;
};

// Listens on host (a name or an address; "[::1]" without its brackets) at
// port (0: one the system picks). Null with a one-line *error when it
// cannot.
std::unique_ptr<PageServer> StartPageServer(const std::string &host, int port,
                                            const ServerLimits &limits,
                                            std::string *error);

}  // namespace kyv_lister

#endif
