/*
 * Formats MIDI messages as JSON lines on a writer thread. Both send methods push a Header and the
 * message bytes into the ring and count them in pushed_; the writer polls the ring, and WriteLine
 * counts each line in written_. Flush compares the two counters to learn when the messages pushed
 * before it have been written. Records without an origin wait in held_, which the writer alone
 * touches while it runs.
 */
#include "playback/devices/recorder_device.h"

#include <chrono>
#include <cstring>
#include <vector>

namespace frettle::playback {

std::unique_ptr<RecorderDevice> RecorderDevice::Open(const std::string& path, int port) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return nullptr;
  return std::unique_ptr<RecorderDevice>(new RecorderDevice(f, port));
}

// The thread starts in the body, not in the initializer list, because held_ and force_ are
// declared after writer_ and must be constructed first.
RecorderDevice::RecorderDevice(std::FILE* file, int port) : file_(file), port_(port) {
  writer_ = std::thread(&RecorderDevice::WriterMain, this);
}

RecorderDevice::~RecorderDevice() {
  stop_.store(true);
  // The join comes before fclose because the writer's last pass still writes the rest of the ring
  // and the held records.
  writer_.join();
  std::fclose(file_);
}

void RecorderDevice::SendShort(std::uint8_t status, std::uint8_t d1, std::uint8_t d2, const SendTime& time) {
  const Header h{time.sent, time.origin, 0};
  const std::uint8_t bytes[3] = {status, d1, d2};
  if (ring_.Push(&h, sizeof(h), bytes, static_cast<std::size_t>(ShortMessageLength(status)))) {
    pushed_.fetch_add(1, std::memory_order_release);
  } else {
    dropped_.fetch_add(1, std::memory_order_relaxed);
  }
}

void RecorderDevice::SendExclusive(const std::uint8_t* payload, std::size_t size, const SendTime& time) {
  const Header h{time.sent, time.origin, 1};
  if (ring_.Push(&h, sizeof(h), payload, size)) {
    pushed_.fetch_add(1, std::memory_order_release);
  } else {
    dropped_.fetch_add(1, std::memory_order_relaxed);
  }
}

void RecorderDevice::WriteLine(const std::vector<std::uint8_t>& record, Nanos origin) {
  Header h{};
  std::memcpy(&h, record.data(), sizeof(h));
  // A message sent 1,500,000 ns before the origin gets -1500.
  const std::int64_t us = (h.sent - origin) / 1000;
  std::string line = "{\"us\": " + std::to_string(us) + ", \"port\": " + std::to_string(port_) + ", \"msg\": [";
  bool first = true;
  auto add = [&](unsigned v) {
    if (!first) line += ", ";
    line += std::to_string(v);
    first = false;
  };
  if (h.exclusive) add(0xF0);
  for (std::size_t i = sizeof(h); i < record.size(); ++i) add(record[i]);
  line += "]}\n";
  std::fwrite(line.data(), 1, line.size(), file_);
  written_.fetch_add(1, std::memory_order_release);
}

// Writes the oldest record; `force` writes held records even without a known origin (relative
// to the first of them).
bool RecorderDevice::WriteOne(bool force) {
  static thread_local std::vector<std::uint8_t> record;
  if (!ring_.Pop(record)) {
    if (force && !held_.empty()) {
      Header first{};
      std::memcpy(&first, held_.front().data(), sizeof(first));
      for (const auto& r : held_) WriteLine(r, first.sent);
      held_.clear();
    }
    return false;
  }
  Header h{};
  std::memcpy(&h, record.data(), sizeof(h));
  if (h.origin == kNoOrigin) {
    held_.push_back(record);
    return true;
  }
  // The held records are older than this one, so they go first, now that the origin is known.
  for (const auto& r : held_) WriteLine(r, h.origin);
  held_.clear();
  WriteLine(record, h.origin);
  return true;
}

void RecorderDevice::WriterMain() {
  for (;;) {
    // stop_ is read before draining, so the pass that sees it also writes what was pushed before
    // it was set.
    const bool stopping = stop_.load();
    const bool force = stopping || force_.exchange(false);
    bool any = false;
    while (WriteOne(force)) any = true;
    if (stopping) break;
    if (!any) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  std::fflush(file_);
}

void RecorderDevice::Flush() {
  // Dropped messages are not in pushed_, so the wait does not count on them. Held records are,
  // hence force_, which makes the writer write them without an origin.
  const std::uint64_t target = pushed_.load(std::memory_order_acquire);
  force_.store(true);
  while (written_.load(std::memory_order_acquire) < target) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The writer flushes when it stops; between writes, make the file current for readers.
  // (fflush from this thread is safe: stdio locks the stream.)
  std::fflush(file_);
}

}  // namespace frettle::playback
