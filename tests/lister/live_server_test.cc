// The served page's parts: --serve's addresses taken and refused, the
// report's body as an event's data, and the script added to the page alone.
#include "lister/live/live_server.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(LiveServer, TakesAddressesWithAPort) {
  // A bare port gets the loopback host, and the brackets around an IPv6 host are dropped:
  // "[::1]:8080" gives "::1".
  const struct {
    const char *text;
    const char *host;
    int port;
  } accepted[] = {
      {"8080", "127.0.0.1", 8080},
      {"0", "127.0.0.1", 0},
      {"65535", "127.0.0.1", 65535},
      {"0.0.0.0:80", "0.0.0.0", 80},
      {"localhost:8080", "localhost", 8080},
      {"[::1]:8080", "::1", 8080},
      {"[::]:1", "::", 1},
  };
  for (const auto &c : accepted) {
    std::string host;
    // Starts at -1 so that the "0" case passes only if the parser really stores the port.
    int port = -1;
    ASSERT_TRUE(kyv_lister::ParseServeAddress(c.text, &host, &port)) << c.text;
    EXPECT_EQ(host, c.host) << c.text;
    EXPECT_EQ(port, c.port) << c.text;
  }
  // 65536 is one above the highest port; "::1:80" lacks the brackets that would set the port
  // apart; "0x50" and " 80" show that a port is decimal digits alone.
  const char *refused[] = {"",      "x",      "65536",  "-1",    "80a",
                           ":80",   "host:",  "::1:80", "[]:80", "[::1]",
                           "1:2:3", "123456", "0x50",   " 80"};
  for (const char *text : refused) {
    std::string host;
    int port = 0;
    EXPECT_FALSE(kyv_lister::ParseServeAddress(text, &host, &port)) << text;
  }
}

TEST(LiveServer, SendsTheBodyAndServesThePageWithItsScript) {
  const std::string document =
      "<!DOCTYPE html>\n<html>\n<head></head>\n<body>\n<main>\n<h1>Q</h1>\n"
      "<p>&lt;main&gt; from a log</p>\n</main>\n</body>\n</html>\n";
  // The tags themselves are left out but the newlines inside them stay, and the escaped tag in the
  // text doesn't count as one.
  EXPECT_EQ(kyv_lister::MainOf(document),
            "\n<h1>Q</h1>\n<p>&lt;main&gt; from a log</p>\n");
  const std::string page = kyv_lister::ServedPage(document);
  const std::size_t script = page.find("<script>");
  ASSERT_NE(script, std::string::npos);
  // Up to the script the page equals the document up to its closing body tag, so nothing else was
  // altered before it.
  EXPECT_EQ(page.substr(0, script),
            document.substr(0, document.find("</body>")));
  EXPECT_NE(page.find("new EventSource('/events')"), std::string::npos);
  // The closing lines are 8 characters each, 16 together.
  EXPECT_EQ(page.substr(page.size() - 16), "</body>\n</html>\n");
  EXPECT_EQ(kyv_lister::MainOf("no body"), "");
}

}  // namespace
