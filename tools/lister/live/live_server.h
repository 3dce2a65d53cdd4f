// --serve: the live report served over HTTP while the logs are followed.
// The page is the report with a few lines of script that open the event
// stream and put each new body of the report in place of the old one; the
// events carry that body alone.
#ifndef KYV_TOOLS_LISTER_LIVE_LIVE_SERVER_H
#define KYV_TOOLS_LISTER_LIVE_LIVE_SERVER_H

#include <string>

#include "lister/live/live_file.h"
#include "lister/platform/network.h"

namespace kyv_lister {

// The pace of the served page when --refresh does not give one.
inline constexpr int kDefaultServeRefreshSeconds = 1;

// The report's document as served: its script added before </body>.
std::string ServedPage(const std::string &document);
// What goes between the document's <main> and </main>: each event's data.
std::string MainOf(const std::string &document);

// Publishes each document to server. REQUIRES: server outlives the writer.
PageWriter PublishTo(PageServer *server);

// "8080", "0.0.0.0:8080", "[::1]:8080": the host (the loopback address
// when none is given) and the port (0 to 65535); false for anything else.
bool ParseServeAddress(const std::string &text, std::string *host, int *port);

}  // namespace kyv_lister

#endif
