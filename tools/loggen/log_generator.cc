#include "loggen/log_generator.h"

#include <cstdio>
#include <cstring>

namespace kyv_loggen {
namespace {

constexpr uint32_t kSecondsPerDay = 86400;
constexpr uint32_t kNodes = 40;
constexpr uint32_t kDaysPerMonth = 28;  // every stamp stays a real date
constexpr const char *kCrLf = "\r\n";

const char *const kSpeeds[] = {"33600/ARQ/V34/LAPM/V42BIS", "28800/ARQ/V34",
                               "14400/ARQ/V32b", "9600/ARQ", "2400"};
const char *const kPlainSpeeds[] = {"33600", "28800", "14400", "9600", "2400"};
const char *const kWords[] = {"lorem",  "ipsum",   "dolor", "sit",
                              "amet",   "quenrix", "modem", "mail",
                              "packet", "night",   "line",  "caller"};

}  // namespace

const char *KindName(LogKind kind) {
  switch (kind) {
    case LogKind::kRealistic:
      return "realistic";
    case LogKind::kNoRemote:
      return "no_remote";
    case LogKind::kDialWithoutBar:
      return "dial_without_bar";
    case LogKind::kEndWithoutSlash:
      return "end_without_slash";
    case LogKind::kHugeLine:
      return "huge_line";
    case LogKind::kNotALog:
      return "not_a_log";
    case LogKind::kEmptyLines:
      return "empty_lines";
    case LogKind::kOneCharLines:
      return "one_char_lines";
  }
  return "?";
}

LogGenerator::LogGenerator(LogKind kind, uint32_t seed)
    : kind_(kind), state_(seed * 2654435761u + 1u) {}

// xorshift32: small, and the same everywhere.
uint32_t LogGenerator::Next() {
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  return state_;
}

void LogGenerator::Advance(uint32_t lo, uint32_t hi) {
  second_of_day_ += lo + Below(hi - lo + 1);
  while (second_of_day_ >= kSecondsPerDay) {
    second_of_day_ -= kSecondsPerDay;
    if (++day_ > kDaysPerMonth) {
      day_ = 1;
      month_ = month_ % 12 + 1;
    }
  }
}

void LogGenerator::Line(std::string *out, const std::string &message) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%02u.%02u %02u:%02u:%02u ", day_, month_,
                second_of_day_ / 3600, second_of_day_ / 60 % 60,
                second_of_day_ % 60);
  *out += stamp;
  *out += message;
  *out += kCrLf;
}

std::string LogGenerator::Address(uint32_t node) const {
  char text[32];
  // Without a slash where the log must hold none.
  std::snprintf(
      text, sizeof text,
      kind_ == LogKind::kEndWithoutSlash ? "2:50%02u.%u" : "2:50%02u/%u",
      node % 30 + 10, node * 7 + 1);
  return text;
}

void LogGenerator::Body(std::string *out, bool end_line, bool blanks,
                        bool long_session) {
  const uint32_t node = Below(kNodes);
  Advance(1, 4);
  Line(out, "EMSI handshake");
  if (kind_ != LogKind::kNoRemote) {
    Advance(0, 2);
    Line(out, "Remote system:");
    Line(out, Address(node) + "@fidonet Point " + std::to_string(node) +
                  ", Sysop " + kWords[node % 12]);
  }
  const uint32_t files = long_session ? 40 + Below(160) : 1 + Below(4);
  for (uint32_t i = 0; i < files; ++i) {
    Advance(2, 60);
    char text[64];
    std::snprintf(text, sizeof text, "%s %08x.pkt (%u KB)",
                  i % 2 == 0 ? "Sending" : "Receiving", Next(), Below(400));
    Line(out, text);
  }
  Advance(2, 120);
  if (!end_line) {
    Line(out, "Carrier lost");
    return;
  }
  const uint32_t sent = Below(500);
  const uint32_t received = Below(500);
  char text[64];
  if (kind_ == LogKind::kEndWithoutSlash) {
    std::snprintf(text, sizeof text, "End EMSI session: %u %u", sent, received);
  } else if (blanks) {
    std::snprintf(text, sizeof text, "End EMSI session:  %u / %u ", sent,
                  received);
  } else {
    std::snprintf(text, sizeof text, "End EMSI session: %u/%u", sent, received);
  }
  Line(out, text);
  Advance(0, 2);
  Line(out, "Hang up");
}

void LogGenerator::AppendEntry(std::string *out) {
  const std::size_t before = out->size();
  Entry(out);
  if (kind_ != LogKind::kEmptyLines && kind_ != LogKind::kOneCharLines) return;
  // A run of filler lines of thrice the entry's length.
  const char *line = kind_ == LogKind::kEmptyLines ? "\n" : "x\n";
  const std::size_t line_length = std::strlen(line);
  const std::size_t run = 3 * (out->size() - before);
  for (std::size_t n = 0; n < run; n += line_length) *out += line;
}

void LogGenerator::Entry(std::string *out) {
  Advance(60, 5400);
  if (kind_ == LogKind::kNotALog) {
    std::string line;
    for (uint32_t i = 0, n = 4 + Below(10); i < n; ++i) {
      line += kWords[Below(12)];
      line += ' ';
    }
    *out += line + kCrLf;
    return;
  }
  const bool plain = kind_ == LogKind::kEndWithoutSlash;
  const char *speed = plain ? kPlainSpeeds[Below(5)] : kSpeeds[Below(5)];
  const std::string bar = kind_ == LogKind::kDialWithoutBar ? "" : " |";
  const std::string dial = "Dial: " + Address(Below(kNodes)) + " (555-0" +
                           std::to_string(100 + Below(900)) + ")" + bar;
  const uint32_t roll = Below(100);
  const bool blanks = Below(100) < 8;
  const bool long_session = Below(100) < 2;
  if (roll < 20) {  // dialled, answered on the next line
    Line(out, dial);
    *out += std::string("CONNECT ") + speed + kCrLf;
    Body(out, true, blanks, long_session);
  } else if (roll < 35) {  // dialled, answered on the dial line
    Line(out, dial + (bar.empty() ? " " : " > ") + "CONNECT " + speed);
    Body(out, true, blanks, long_session);
  } else if (roll < 50) {  // answered, on the same line
    Line(out, "Ring");
    Advance(3, 9);
    Line(out, std::string("Incoming call: CONNECT ") + speed);
    Body(out, true, blanks, long_session);
  } else if (roll < 65) {  // answered, on the next line
    Line(out, "Ring");
    Advance(3, 9);
    Line(out, "Incoming call: ");
    *out += std::string("CONNECT ") + speed + kCrLf;
    Body(out, true, blanks, long_session);
  } else if (roll < 75) {  // busy
    Line(out, dial);
    *out += std::string("BUSY") + kCrLf;
    Line(out, "Line busy, next try in 2 minutes");
  } else if (roll < 83) {  // no carrier
    Line(out, dial);
    *out += std::string("NO CARRIER") + kCrLf;
    Line(out, "Dial failed");
  } else if (roll < 88) {  // a failed dial right before one that connects
    Line(out, dial);
    *out += std::string("NO DIALTONE") + kCrLf;
    Line(out, dial);
    *out += std::string("CONNECT ") + speed + kCrLf;
    Body(out, true, blanks, long_session);
  } else if (roll < 93) {  // the carrier lost before the end line
    Line(out, "Ring");
    Line(out, std::string("Incoming call: CONNECT ") + speed);
    Body(out, false, false, false);
  } else {  // a quiet stretch: the mail program's own lines
    Line(out, "Modem initialised");
    Line(out, "Waiting for calls");
  }
}

std::string GenerateLog(LogKind kind, std::size_t size, uint32_t seed) {
  std::string out;
  out.reserve(size + 64 * 1024);
  LogGenerator generator(
      kind == LogKind::kHugeLine ? LogKind::kRealistic : kind, seed);
  if (kind == LogKind::kHugeLine) {
    while (out.size() < size / 20) generator.AppendEntry(&out);
    std::string line = "01.01 00:00:01 ";
    const std::size_t length = size / 10 * 9;
    while (line.size() < length) {
      line += kWords[line.size() % 12];
      line += ' ';
    }
    out += line + kCrLf;
  }
  while (out.size() < size) generator.AppendEntry(&out);
  return out;
}

}  // namespace kyv_loggen
