#include "lister/live/live_server.h"

namespace kyv_lister {
namespace {

constexpr char kLoopback[] = "127.0.0.1";
constexpr int kMaxPort = 65535;

// Opens the event stream and puts each body in place; counts the updates
// on <html data-updates> and tells the console the summary's first figure,
// for whoever wants to know that it happened without a reload.
// EventSource reconnects by itself after a drop.
constexpr char kScript[] =
    "<script>\n"
    "(function () {\n"
    "  var updates = 0;\n"
    "  new EventSource('/events').onmessage = function (e) {\n"
    "    document.querySelector('main').innerHTML = e.data;\n"
    "    document.documentElement.setAttribute('data-updates', ++updates);\n"
    "    var first = document.querySelector('#summary dd');\n"
    "    console.log('quenrix-sessions: update ' + updates + ', sessions ' +\n"
    "                (first ? first.textContent : '?'));\n"
    "  };\n"
    "})();\n"
    "</script>\n";

}  // namespace

std::string ServedPage(const std::string &document) {
  const std::size_t body_end = document.rfind("</body>");
  if (body_end == std::string::npos) return document;
  return document.substr(0, body_end) + kScript + document.substr(body_end);
}

std::string MainOf(const std::string &document) {
  // Text from the log is escaped, so the report's own tags are the only
  // ones of these names.
  const std::size_t open = document.find("<main>");
  const std::size_t close = document.rfind("</main>");
  if (open == std::string::npos || close == std::string::npos || close < open) {
    return "";
  }
  return document.substr(open + 6, close - open - 6);
}

PageWriter PublishTo(PageServer *server) {
  return [server](const std::string &document, std::string *) {
    server->Publish(ServedPage(document), MainOf(document));
    return true;
  };
}

bool ParseServeAddress(const std::string &text, std::string *host, int *port) {
  std::string port_text = text;
  *host = kLoopback;
  const std::size_t colon = text.rfind(':');
  if (colon != std::string::npos) {
    std::string name = text.substr(0, colon);
    port_text = text.substr(colon + 1);
    if (name.size() >= 2 && name.front() == '[' && name.back() == ']') {
      name = name.substr(1, name.size() - 2);
    } else if (name.find(':') != std::string::npos) {
      return false;  // an IPv6 address needs its brackets
    }
    if (name.empty()) return false;
    *host = name;
  }
  if (port_text.empty() || port_text.size() > 5) return false;
  int value = 0;
  for (const char c : port_text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value > kMaxPort) return false;
  *port = value;
  return true;
}

}  // namespace kyv_lister
