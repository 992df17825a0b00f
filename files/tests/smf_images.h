#pragma once
// Hand-built file images for the reader tests: chunks from raw event bytes, so that malformed
// files can be written exactly.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/editor.h"
#include "files/doc.h"
#include "files/smf.h"

namespace frettle::test {

using Bytes = std::vector<std::uint8_t>;

inline void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

inline Bytes U32(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
          static_cast<std::uint8_t>(v)};
}

inline Bytes Chunk(const char* id, const Bytes& body) {
  Bytes out(id, id + 4);
  Append(out, U32(static_cast<std::uint32_t>(body.size())));
  Append(out, body);
  return out;
}

// A chunk whose length field says `length` whatever the body holds.
inline Bytes ChunkWithLength(const char* id, std::uint32_t length, const Bytes& body) {
  Bytes out(id, id + 4);
  Append(out, U32(length));
  Append(out, body);
  return out;
}

inline Bytes Header(std::uint16_t format, std::uint16_t tracks, std::uint16_t division) {
  return Chunk("MThd", {static_cast<std::uint8_t>(format >> 8), static_cast<std::uint8_t>(format),
                        static_cast<std::uint8_t>(tracks >> 8), static_cast<std::uint8_t>(tracks),
                        static_cast<std::uint8_t>(division >> 8), static_cast<std::uint8_t>(division)});
}

inline const Bytes kEndOfTrack = {0x00, 0xFF, 0x2F, 0x00};

// A format-0 file of one MTrk chunk with `events` (an end of track is added).
inline Bytes Smf0(const Bytes& events, std::uint16_t division = 480) {
  Bytes body = events;
  Append(body, kEndOfTrack);
  Bytes out = Header(0, 1, division);
  Append(out, Chunk("MTrk", body));
  return out;
}

// A format-1 file, one MTrk chunk per entry (an end of track is added to each).
inline Bytes Smf1(const std::vector<Bytes>& chunks, std::uint16_t division = 480) {
  Bytes out = Header(1, static_cast<std::uint16_t>(chunks.size()), division);
  for (const Bytes& c : chunks) {
    Bytes body = c;
    Append(body, kEndOfTrack);
    Append(out, Chunk("MTrk", body));
  }
  return out;
}

// A VN file: format-0 MTrk, VNIH and VNKM chunks (end of track added to each).
inline Bytes Vn(const Bytes& mtrk, const Bytes& vnih, const Bytes& vnkm) {
  Bytes out = Header(0, 1, 480);
  for (auto [id, events] : {std::pair{"MTrk", &mtrk}, std::pair{"VNIH", &vnih}, std::pair{"VNKM", &vnkm}}) {
    Bytes body = *events;
    Append(body, kEndOfTrack);
    Append(out, Chunk(id, body));
  }
  return out;
}

// A variable-length quantity.
inline Bytes VarLen(std::uint32_t v) {
  Bytes out = {static_cast<std::uint8_t>(v & 0x7F)};
  while ((v >>= 7) != 0) out.insert(out.begin(), static_cast<std::uint8_t>(0x80 | (v & 0x7F)));
  return out;
}

// A meta event after `delta` ticks (data shorter than 128 bytes).
inline Bytes Meta(std::uint32_t delta, std::uint8_t type, const Bytes& data) {
  Bytes out = VarLen(delta);
  Append(out, {0xFF, type});
  Append(out, VarLen(static_cast<std::uint32_t>(data.size())));
  Append(out, data);
  return out;
}
inline Bytes Meta(std::uint32_t delta, std::uint8_t type, const std::string& data) {
  return Meta(delta, type, Bytes(data.begin(), data.end()));
}
inline Bytes Tempo(std::uint32_t delta, std::uint32_t usec) {
  return Meta(delta, 0x51, Bytes{static_cast<std::uint8_t>(usec >> 16), static_cast<std::uint8_t>(usec >> 8),
                                 static_cast<std::uint8_t>(usec)});
}

inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) Append(out, p);
  return out;
}

// Loads an image with the reader the document uses (no document): the song and the result.
inline bool LoadImage(CEditor& song, const Bytes& image) {
  _EDT_FILE file;
  CheckFileFormat(image.data(), static_cast<std::uint32_t>(image.size()), file);
  CSmf smf;
  return song.Load(file, smf) != 0;
}

// Song events of one track (all blocks), at song ticks.
struct Ev {
  std::uint32_t tick;
  std::uint8_t status;
  std::uint8_t p1, p2;
  std::uint32_t gate;
  std::uint8_t meta;
  std::string data;
};

inline std::vector<Ev> Events(const CEditor& song, int track) {
  std::vector<Ev> out;
  const CTrk* trk = song.GetTrk(track);
  for (BlkPos b = trk->GetHeadPos(); b;) {
    const CBlk* blk = trk->GetNext(b);
    for (EvntPos p = blk->GetHeadPos(); p;) {
      const CEvnt& e = *blk->GetNext(p);
      out.push_back({blk->GetTimeTop() + e.GetTime(), e.GetStatus(), e.GetPost1(), e.GetPost2(), e.GetGateTime(),
                     e.GetMetaType(),
                     e.GetSzData() ? std::string(reinterpret_cast<const char*>(e.GetData()), e.GetSzData())
                                   : std::string()});
    }
  }
  return out;
}

inline std::vector<Ev> Notes(const CEditor& song, int track) {
  std::vector<Ev> out;
  for (const Ev& e : Events(song, track))
    if ((e.status >> 4) == 0x9) out.push_back(e);
  return out;
}

}  // namespace frettle::test
