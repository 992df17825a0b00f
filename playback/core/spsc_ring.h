#pragma once
// Lock-free single-producer/single-consumer rings: the only way data crosses into and out of the
// real-time thread. Capacities are powers of two; Push returns false when full, never blocks.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace frettle::playback {

inline constexpr std::size_t kCacheLine = 64;

template <typename T, std::size_t N>
class SpscRing {
  static_assert(N >= 2 && (N & (N - 1)) == 0, "capacity must be a power of two");

 public:
  bool Push(const T& item) {
    const std::size_t w = write_.load(std::memory_order_relaxed);
    if (w - read_.load(std::memory_order_acquire) >= N) return false;
    items_[w & (N - 1)] = item;
    write_.store(w + 1, std::memory_order_release);
    return true;
  }
  // The oldest item, or nullptr when empty. Valid until Pop.
  const T* Front() const {
    const std::size_t r = read_.load(std::memory_order_relaxed);
    if (r == write_.load(std::memory_order_acquire)) return nullptr;
    return &items_[r & (N - 1)];
  }
  void Pop() { read_.store(read_.load(std::memory_order_relaxed) + 1, std::memory_order_release); }
  // Consumer side: drops everything queued so far.
  void Clear() { read_.store(write_.load(std::memory_order_acquire), std::memory_order_release); }
  // The item `i` places after the oldest (i < Size()); consumer side.
  const T& At(std::size_t i) const { return items_[(read_.load(std::memory_order_relaxed) + i) & (N - 1)]; }
  std::size_t Size() const {
    return write_.load(std::memory_order_acquire) - read_.load(std::memory_order_acquire);
  }
  static constexpr std::size_t Capacity() { return N; }

 private:
  alignas(kCacheLine) std::atomic<std::size_t> write_{0};
  alignas(kCacheLine) std::atomic<std::size_t> read_{0};
  alignas(kCacheLine) std::array<T, N> items_{};
};

// Variable-length records (a small header and bytes) in one byte ring, for messages of any
// length (exclusive data) out of the real-time thread. The buffer is allocated once.
class ByteRing {
 public:
  explicit ByteRing(std::size_t capacity_pow2) : buffer_(capacity_pow2), mask_(capacity_pow2 - 1) {}

  // Writes header + body as one record; false (nothing written) when it does not fit.
  bool Push(const void* header, std::size_t header_size, const void* body, std::size_t body_size) {
    const std::uint32_t total = static_cast<std::uint32_t>(header_size + body_size);
    const std::size_t need = sizeof(total) + total;
    const std::size_t w = write_.load(std::memory_order_relaxed);
    if (need > buffer_.size() - (w - read_.load(std::memory_order_acquire))) return false;
    Copy(w, &total, sizeof(total));
    Copy(w + sizeof(total), header, header_size);
    if (body_size) Copy(w + sizeof(total) + header_size, body, body_size);
    write_.store(w + need, std::memory_order_release);
    return true;
  }

  // Reads the oldest record into `out` (resized; consumer side may allocate). False when empty.
  bool Pop(std::vector<std::uint8_t>& out) {
    const std::size_t r = read_.load(std::memory_order_relaxed);
    if (r == write_.load(std::memory_order_acquire)) return false;
    std::uint32_t total = 0;
    Read(r, &total, sizeof(total));
    out.resize(total);
    if (total) Read(r + sizeof(total), out.data(), total);
    read_.store(r + sizeof(total) + total, std::memory_order_release);
    return true;
  }

  bool Empty() const {
    return read_.load(std::memory_order_acquire) == write_.load(std::memory_order_acquire);
  }

 private:
  void Copy(std::size_t at, const void* src, std::size_t n) {
    const auto* s = static_cast<const std::uint8_t*>(src);
    for (std::size_t i = 0; i < n; ++i) buffer_[(at + i) & mask_] = s[i];
  }
  void Read(std::size_t at, void* dst, std::size_t n) const {
    auto* d = static_cast<std::uint8_t*>(dst);
    for (std::size_t i = 0; i < n; ++i) d[i] = buffer_[(at + i) & mask_];
  }

  std::vector<std::uint8_t> buffer_;
  std::size_t mask_;
  alignas(kCacheLine) std::atomic<std::size_t> write_{0};
  alignas(kCacheLine) std::atomic<std::size_t> read_{0};
};

}  // namespace frettle::playback
