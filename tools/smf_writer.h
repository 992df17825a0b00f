#pragma once
// A small Standard MIDI File writer for the generators in this folder: events are collected at
// absolute ticks in any order and written as a chunk body in time order, with optional running
// status. Not a general library; it writes exactly what the generators ask for.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace frettle::tools {

using Bytes = std::vector<std::uint8_t>;

inline void PutVarLen(Bytes& out, std::uint32_t v) {
  std::uint8_t buf[5];
  int n = 0;
  buf[n++] = static_cast<std::uint8_t>(v & 0x7F);
  while ((v >>= 7) != 0) buf[n++] = static_cast<std::uint8_t>(0x80 | (v & 0x7F));
  while (n > 0) out.push_back(buf[--n]);
}

inline void PutU32(Bytes& out, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

inline void PutU16(Bytes& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}

inline void PutChunk(Bytes& out, const char id[4], const Bytes& body) {
  out.insert(out.end(), id, id + 4);
  PutU32(out, static_cast<std::uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
}

inline Bytes Header(std::uint16_t format, std::uint16_t tracks, std::uint16_t division) {
  Bytes out;
  const Bytes body = {static_cast<std::uint8_t>(format >> 8), static_cast<std::uint8_t>(format),
                      static_cast<std::uint8_t>(tracks >> 8), static_cast<std::uint8_t>(tracks),
                      static_cast<std::uint8_t>(division >> 8), static_cast<std::uint8_t>(division)};
  PutChunk(out, "MThd", body);
  return out;
}

// Events of one chunk. `order` breaks ties at one tick: lower first (note-offs use a lower order
// than note-ons so that a note ending where the next one starts is closed first).
class TrackBuilder {
 public:
  // A program change or channel pressure (one data byte).
  void Channel2(std::uint32_t tick, std::uint8_t status, std::uint8_t d1, int order = 5) {
    Add(tick, order, {status, d1});
  }
  // Any other channel message (two data bytes).
  void Channel3(std::uint32_t tick, std::uint8_t status, std::uint8_t d1, std::uint8_t d2, int order = 5) {
    Add(tick, order, {status, d1, d2});
  }
  // A note as a note-on and, when `off_status` is 0x80, a note-off message; otherwise a note-on
  // with velocity 0.
  void Note(std::uint32_t tick, std::uint32_t gate, std::uint8_t channel, std::uint8_t key,
            std::uint8_t velocity, std::uint8_t off_status = 0x90) {
    Channel3(tick, static_cast<std::uint8_t>(0x90 | channel), key, velocity, 6);
    if (off_status == 0x80) {
      Channel3(tick + gate, static_cast<std::uint8_t>(0x80 | channel), key, 64, 1);
    } else {
      Channel3(tick + gate, static_cast<std::uint8_t>(0x90 | channel), key, 0, 1);
    }
  }
  void Meta(std::uint32_t tick, std::uint8_t type, const Bytes& data, int order = 2) {
    Bytes ev = {0xFF, type};
    PutVarLen(ev, static_cast<std::uint32_t>(data.size()));
    ev.insert(ev.end(), data.begin(), data.end());
    Add(tick, order, std::move(ev));
  }
  void Meta(std::uint32_t tick, std::uint8_t type, std::string_view text, int order = 2) {
    Meta(tick, type, Bytes(text.begin(), text.end()), order);
  }
  void Tempo(std::uint32_t tick, std::uint32_t usec_per_quarter) {
    Meta(tick, 0x51,
         Bytes{static_cast<std::uint8_t>(usec_per_quarter >> 16), static_cast<std::uint8_t>(usec_per_quarter >> 8),
               static_cast<std::uint8_t>(usec_per_quarter)},
         0);
  }
  void TimeSignature(std::uint32_t tick, std::uint8_t numerator, std::uint8_t denominator_power) {
    Meta(tick, 0x58, Bytes{numerator, denominator_power, 24, 8}, 0);
  }
  // F0 + data (the data normally end with F7).
  void SysEx(std::uint32_t tick, const Bytes& data, int order = 3) {
    Bytes ev = {0xF0};
    PutVarLen(ev, static_cast<std::uint32_t>(data.size()));
    ev.insert(ev.end(), data.begin(), data.end());
    Add(tick, order, std::move(ev));
  }

  std::size_t size() const { return events_.size(); }

  // The chunk body in time order, ending with an end-of-track event at `end_tick` (or at the
  // last event when that is later).
  Bytes Body(bool running_status, std::uint32_t end_tick = 0) const {
    std::vector<const Event*> sorted;
    sorted.reserve(events_.size());
    for (const auto& e : events_) sorted.push_back(&e);
    std::stable_sort(sorted.begin(), sorted.end(), [](const Event* a, const Event* b) {
      return a->tick != b->tick ? a->tick < b->tick : a->order < b->order;
    });
    Bytes out;
    out.reserve(events_.size() * 4 + 8);
    std::uint32_t now = 0;
    std::uint8_t running = 0;
    for (const Event* e : sorted) {
      PutVarLen(out, e->tick - now);
      now = e->tick;
      const std::uint8_t status = e->bytes[0];
      if (status < 0xF0) {
        if (running_status && status == running) {
          out.insert(out.end(), e->bytes.begin() + 1, e->bytes.end());
        } else {
          out.insert(out.end(), e->bytes.begin(), e->bytes.end());
        }
        running = status;
      } else {
        out.insert(out.end(), e->bytes.begin(), e->bytes.end());  // leaves running status alone
      }
    }
    PutVarLen(out, end_tick > now ? end_tick - now : 0);
    out.insert(out.end(), {0xFF, 0x2F, 0x00});
    return out;
  }

 private:
  struct Event {
    std::uint32_t tick;
    int order;
    Bytes bytes;
  };
  void Add(std::uint32_t tick, int order, Bytes bytes) { events_.push_back({tick, order, std::move(bytes)}); }

  std::vector<Event> events_;
};

inline bool WriteFile(const std::string& path, const Bytes& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace frettle::tools
