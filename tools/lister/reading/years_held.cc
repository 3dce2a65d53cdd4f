// The held sessions of a placer: each record as held (its remote a number),
// in chunks in memory, and past the bound of all placers' chunks, in a
// temporary file.
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>

#include "lister/platform/file_system.h"
#include "lister/reading/years.h"
#include "words/word_bytes.h"

namespace kyv_lister {
namespace {

constexpr std::size_t kHeldBytes = 28;

// The chunks' size and the bound for placers made from now on, and the
// records in the chunks all placers keep in memory.
std::atomic<unsigned> g_chunk_shift{kHeldChunkShift};
std::atomic<std::size_t> g_memory_bound{kHeldMemoryBytes / kHeldBytes};
std::atomic<std::size_t> g_in_memory{0};
// Each temporary file's number, never used again: what a thread's read
// chunks are known by.
std::atomic<uint64_t> g_spill_files{0};

}  // namespace

void SetHeldSpillForTests(unsigned chunk_shift, std::size_t memory_sessions) {
  g_chunk_shift = chunk_shift < kHeldChunkShift ? chunk_shift : kHeldChunkShift;
  g_memory_bound = memory_sessions;
}

void ResetHeldSpill() {
  g_chunk_shift = kHeldChunkShift;
  g_memory_bound = kHeldMemoryBytes / kHeldBytes;
}

struct YearPlacer::HeldList::Spill {
  ~Spill() { ReleaseHeld(&file); }
  // what: "cannot keep its sessions in", say; reason: the system's.
  void Fail(const char *what, const std::string &reason) {
    std::lock_guard<std::mutex> lock(mutex);
    if (error.empty()) {
      error = std::string(what) + " a temporary file in " + folder +
              (reason.empty() ? "" : ": " + reason);
    }
    failed = true;
  }

  HeldFile file;
  std::string folder;
  uint64_t number = 0;
  std::atomic<bool> failed{false};
  std::mutex mutex;
  std::string error;
};

YearPlacer::HeldList::HeldList()
    : shift_(g_chunk_shift),
      mask_((std::size_t{1} << shift_) - 1),
      read_shift_(shift_ < kReadShift ? shift_ : kReadShift),
      read_mask_((std::size_t{1} << read_shift_) - 1) {}

YearPlacer::HeldList::HeldList(HeldList &&other) noexcept : HeldList() {
  *this = std::move(other);
}

YearPlacer::HeldList::~HeldList() { Release(); }

YearPlacer::HeldList &YearPlacer::HeldList::operator=(
    HeldList &&other) noexcept {
  if (this == &other) return *this;
  Release();
  shift_ = other.shift_;
  mask_ = other.mask_;
  read_shift_ = other.read_shift_;
  read_mask_ = other.read_mask_;
  chunks_ = std::move(other.chunks_);
  spilled_ = other.spilled_;
  size_ = other.size_;
  spill_ = std::move(other.spill_);
  file_ = other.file_;
  other.file_ = 0;
  other.chunks_.clear();
  other.spilled_ = 0;
  other.size_ = 0;
  return *this;
}

void YearPlacer::HeldList::Release() {
  g_in_memory -= chunks_.size() << shift_;
  chunks_.clear();
  spill_.reset();
  file_ = 0;
  spilled_ = 0;
  size_ = 0;
}

bool YearPlacer::HeldList::failed() const {
  return spill_ && spill_->failed.load(std::memory_order_relaxed);
}

std::string YearPlacer::HeldList::error() const {
  if (!failed()) return std::string();
  std::lock_guard<std::mutex> lock(spill_->mutex);
  return spill_->error;
}

void YearPlacer::HeldList::NewChunk() {
  const std::size_t records = mask_ + 1;
  // Once a list is written out, each chunk goes to the file as it fills.
  if (!chunks_.empty() && !failed() &&
      (spilled_ != 0 || g_in_memory + records > g_memory_bound) && WriteOut()) {
    return;
  }
  chunks_.emplace_back(new Held[records]);
  g_in_memory += records;
}

bool YearPlacer::HeldList::WriteOut() {
  static_assert(sizeof(Held) == kHeldBytes, "a held record's size");
  if (!spill_) {
    spill_ = std::make_unique<Spill>();
    spill_->folder = TemporaryFolder();
    spill_->number = ++g_spill_files;
    file_ = spill_->number;
    std::string reason;
    if (!MakeTemporaryFile(&spill_->file, &reason)) {
      spill_->Fail("cannot keep its sessions in", reason);
      return false;
    }
  }
  const std::size_t bytes = sizeof(Held) << shift_;
  for (std::size_t i = 0; i < chunks_.size(); ++i) {
    std::string reason;
    if (!WriteHeld(spill_->file, uint64_t(spilled_ + i) * bytes,
                   reinterpret_cast<const char *>(chunks_[i].get()), bytes,
                   &reason)) {
      spill_->Fail("cannot keep its sessions in", reason);
      return false;
    }
  }
  // The first chunk's memory takes the next records.
  spilled_ += chunks_.size();
  g_in_memory -= (chunks_.size() - 1) << shift_;
  chunks_.resize(1);
  return true;
}

YearPlacer::Held YearPlacer::HeldList::ReadSpilled(std::size_t i) const {
  // The two pieces this thread read last, of any list: a walk forwards or
  // backwards reads each piece once, and a look ahead into the next one
  // keeps the current one.
  struct Cached {
    uint64_t file = 0;
    std::size_t piece = 0;
    std::unique_ptr<Held[]> held;
  };
  thread_local Cached cached[2];
  thread_local unsigned older = 0;
  const std::size_t piece = i >> read_shift_;
  for (unsigned k = 0; k < 2; ++k) {
    if (cached[k].file == file_ && cached[k].piece == piece) {
      older = 1 - k;
      t_last = {file_, piece, cached[k].held.get()};
      return cached[k].held[i & read_mask_];
    }
  }
  Cached &into = cached[older];
  // The piece read last is about to be another.
  if (t_last.held == into.held.get()) t_last = {};
  if (!into.held) into.held.reset(new Held[std::size_t{1} << kReadShift]);
  into.file = 0;
  const std::size_t bytes = sizeof(Held) << read_shift_;
  std::size_t count = 0;
  if (!ReadHeld(spill_->file, uint64_t(piece) * bytes,
                reinterpret_cast<char *>(into.held.get()), bytes, &count) ||
      count != bytes) {
    spill_->Fail("cannot read its sessions back from", "");
    return Held{};
  }
  into.file = file_;
  into.piece = piece;
  older = 1 - older;
  t_last = {file_, piece, into.held.get()};
  return into.held[i & read_mask_];
}

namespace {

// The remote word of a record as RemoteWord gives it (up to its NUL, its
// last blank dropped), and whether it is ASCII.
struct RemoteSpan {
  std::size_t size = 0;
  bool ascii = true;
};

// Eight bytes of the field a step: the NUL and the high bits of the bytes
// before it found together, so that the bytes after the NUL are never
// judged. REQUIRES: a little-endian machine for the pieces read whole.
RemoteSpan RemoteSpanOf(const SessionRecord &record) {
  constexpr std::size_t kField = sizeof record.Remote;
  const char *const remote = record.Remote;
  RemoteSpan span;
  uint64_t high = 0;
  std::size_t at = 0;
  bool ended = false;
  if (std::endian::native == std::endian::little) {
    for (; at + 8 <= kField; at += 8) {
      uint64_t eight;
      std::memcpy(&eight, remote + at, 8);
      const uint64_t zeros = kyv::ZeroBytes(eight);
      if (zeros != 0) {
        const std::size_t before = std::size_t(std::countr_zero(zeros)) / 8;
        if (before != 0) high |= eight & (~uint64_t{0} >> (64 - 8 * before));
        at += before;
        ended = true;
        break;
      }
      high |= eight;
    }
  }
  for (; !ended && at < kField; ++at) {
    if (remote[at] == '\0') break;
    high |= uint64_t{static_cast<unsigned char>(remote[at])};
  }
  span.size = at;
  span.ascii = (high & kyv::kHighBits) == 0;
  if (span.size > 0 && remote[span.size - 1] == ' ') --span.size;
  return span;
}

}  // namespace

void YearPlacer::Hold(const SessionRecord &record) {
  static_assert(sizeof(Held) == 28, "the manual gives a held session's size");
  held_.push_back({record.StartTime, record.Duration, record.ConnectSpeed,
                   record.EndFirstNumber, record.EndSecondNumber,
                   RemoteNumber(record), record.Direction});
}

uint32_t YearPlacer::RemoteNumber(const SessionRecord &record) {
  // Most remotes are ASCII, the same text in every charset: told, measured
  // and hashed in the record's field without a call.
  const RemoteSpan span = RemoteSpanOf(record);
  const std::string_view word(record.Remote, span.size);
  if (span.ascii) {
    return remotes_.Number(word,
                           RemoteTable<bool>::HashIn(record.Remote, span.size,
                                                     sizeof record.Remote));
  }
  // The others made UTF-8 in place: no allocation per session.
  char utf8[kRemoteMax * kUtf8PerByte];
  std::string_view text(utf8,
                        std::size_t(WriteUtf8Of(word, charset_, utf8) - utf8));
  Session cut;
  if (text.size() > kRemoteTextMax) {
    SetRemote(text, &cut);
    text = cut.remote_name();
  }
  return remotes_.Number(text);
}

}  // namespace kyv_lister
