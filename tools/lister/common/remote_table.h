// Values kept per remote word, compactly: a log may name millions of
// distinct remotes, and the summary and --by remote keep a value for each.
// The words stand one after the other in one arena, the entries in one
// array in the order they came, and an open-addressed index of 32-bit
// slots finds them: no allocation per remote.
#ifndef KYV_TOOLS_LISTER_COMMON_REMOTE_TABLE_H
#define KYV_TOOLS_LISTER_COMMON_REMOTE_TABLE_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace kyv_lister {

template <typename Value>
class RemoteTable {
 public:
  // The value kept for word, value-initialised when the word is new.
  // REQUIRES: word.size() < 256, and fewer than 2^32 - 1 words.
  Value &operator[](std::string_view word) {
    return entries_[Number(word)].value;
  }

  // The word's number, its place in the order the words came (from 0),
  // the word added when new. REQUIRES: as operator[].
  uint32_t Number(std::string_view word) { return Number(word, Hash(word)); }

  // The same, with hash = HashIn(word.data(), word.size(), ...) made by
  // the caller. REQUIRES: as operator[].
  uint32_t Number(std::string_view word, std::size_t hash) {
    if (2 * (entries_.size() + 1) > slots_.size()) Grow();
    uint32_t &slot = SlotOf(word, hash);
    if (slot == 0) {
      Entry entry{};
      entry.word_at = words_.size() & kWordAtMask;
      entry.word_size = word.size() & 0xff;
      entries_.push_back(entry);
      words_.append(word);
      slot = uint32_t(entries_.size());
    }
    return slot - 1;
  }

  // The word of a number Number gave. REQUIRES: number < size().
  std::string_view Word(uint32_t number) const {
    return WordOf(entries_[number]);
  }

  // The value kept for word, or null.
  Value *Find(std::string_view word) {
    if (slots_.empty()) return nullptr;
    const uint32_t slot = SlotOf(word);
    return slot == 0 ? nullptr : &entries_[slot - 1].value;
  }

  const Value *Find(std::string_view word) const {
    if (slots_.empty()) return nullptr;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = Hash(word) & mask;; at = (at + 1) & mask) {
      const uint32_t slot = slots_[at];
      if (slot == 0) return nullptr;
      if (WordOf(entries_[slot - 1]) == word) return &entries_[slot - 1].value;
    }
  }

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

  // Calls fn(word, value) for each word, in the order they came.
  template <typename Fn>
  void ForEach(Fn fn) const {
    for (const Entry &entry : entries_) fn(WordOf(entry), entry.value);
  }

  // The bytes the table holds, for measuring.
  std::size_t bytes_held() const {
    return words_.capacity() + entries_.capacity() * sizeof(Entry) +
           slots_.capacity() * sizeof(uint32_t);
  }

  // The hash of the n bytes at p, where readable bytes from p may be read
  // (n <= readable): the last piece is read whole when it fits, its bytes
  // past n masked off, so a word inside a larger field costs no byte loop.
  // Eight bytes a step, each a multiply and a shift: a byte-at-a-time hash
  // was a tenth of a listing's time.
  static std::size_t HashIn(const char *p, std::size_t n,
                            std::size_t readable) {
    constexpr uint64_t kOdd = 0x9e3779b97f4a7c15u;
    uint64_t hash = n * kOdd;
    std::size_t at = 0;
    for (; at + 8 <= n; at += 8) {
      uint64_t eight;
      std::memcpy(&eight, p + at, 8);
      hash = (hash ^ eight) * kOdd;
      hash ^= hash >> 29;
    }
    uint64_t rest = 0;
    const std::size_t left = n - at;
    if (std::endian::native == std::endian::little && at + 8 <= readable) {
      std::memcpy(&rest, p + at, 8);
      rest &= left == 0 ? 0 : ~uint64_t{0} >> (64 - 8 * left);
    } else {
      for (std::size_t i = 0; i < left; ++i) {
        rest |= uint64_t{static_cast<unsigned char>(p[at + i])} << (8 * i);
      }
    }
    hash = (hash ^ rest) * kOdd;
    return std::size_t(hash ^ hash >> 32);
  }

 private:
  static constexpr uint64_t kWordAtMask = (uint64_t{1} << 56) - 1;
  struct Entry {
    uint64_t word_at : 56;  // in words_
    uint64_t word_size : 8;
    Value value;
  };

  std::string_view WordOf(const Entry &entry) const {
    return {words_.data() + entry.word_at, std::size_t(entry.word_size)};
  }

  // Whether entry's word is word: a remote is a few dozen bytes, compared
  // in overlapping pieces of eight where they cover it, with no call.
  bool SameWord(const Entry &entry, std::string_view word) const {
    const std::size_t n = word.size();
    if (entry.word_size != n) return false;
    const char *a = words_.data() + entry.word_at;
    const char *b = word.data();
    if (n < 8 || n > 32) return std::memcmp(a, b, n) == 0;
    const auto differ = [&](std::size_t at) {
      uint64_t x, y;
      std::memcpy(&x, a + at, 8);
      std::memcpy(&y, b + at, 8);
      return x ^ y;
    };
    uint64_t diff = differ(0) | differ(n - 8);
    if (n > 16) diff |= differ(8) | differ(n - 16);
    return diff == 0;
  }

  // The slot that holds word, or the free one where it would go.
  // REQUIRES: a free slot.
  uint32_t &SlotOf(std::string_view word) { return SlotOf(word, Hash(word)); }
  uint32_t &SlotOf(std::string_view word, std::size_t hash) {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
      uint32_t &slot = slots_[at];
      if (slot == 0 || SameWord(entries_[slot - 1], word)) return slot;
    }
  }

  static std::size_t Hash(std::string_view word) {
    return HashIn(word.data(), word.size(), word.size());
  }

  // Twice the slots, at least 16, the entries placed again: the index is
  // never more than half full.
  void Grow() {
    const std::size_t size = slots_.empty() ? 16 : 2 * slots_.size();
    slots_.assign(size, 0);
    const std::size_t mask = size - 1;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      std::size_t at = Hash(WordOf(entries_[i])) & mask;
      while (slots_[at] != 0) at = (at + 1) & mask;
      slots_[at] = uint32_t(i + 1);
    }
  }

  std::string words_;
  std::vector<Entry> entries_;
  std::vector<uint32_t> slots_;  // an entry's index + 1; 0 when free
};

}  // namespace kyv_lister

#endif
