// frettle-cli dump: the loaded song's tracks and notes (JSON) or a readable event listing.

#include <algorithm>
#include <cstdio>
#include <string>

#include "cli/json.h"
#include "cli/song_load.h"
#include "files/doc.h"
#include "platform/text.h"

namespace frettle::cli {
namespace {

constexpr const char* kUsage = "dump FILE [--json] [--progress]";

bool IsNote(const CEvnt& e) {
  const std::uint8_t kind = e.GetStatus() >> 4;
  return e.GetStatus() < 0xF0 && (kind == 0x9 || kind == 0x0);
}

void Hex(std::string& out, const std::uint8_t* d, std::uint32_t n, std::uint32_t limit) {
  char buf[4];
  for (std::uint32_t i = 0; i < n && i < limit; ++i) {
    std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", d[i]);
    out += buf;
  }
  if (n > limit) out += " ...";
}

std::string Describe(const CEvnt& e) {
  char buf[96];
  const std::uint8_t st = e.GetStatus();
  std::string out;
  if (st == 0xFF) {
    const std::uint8_t type = e.GetMetaType();
    std::snprintf(buf, sizeof buf, "FF %02X  ", type);
    out = buf;
    if (type >= 0x01 && type <= 0x07) {
      out += "\"" + SjisToUtf8(std::string_view(reinterpret_cast<const char*>(e.GetData()), e.GetSzData())) + "\"";
    } else {
      Hex(out, e.GetData(), e.GetSzData(), 32);
    }
  } else if (st == 0xF0 || st == 0xF7) {
    std::snprintf(buf, sizeof buf, "%02X     ", st);
    out = buf;
    Hex(out, e.GetData(), e.GetSzData(), 32);
  } else if (IsNote(e)) {
    std::snprintf(buf, sizeof buf, "%02X     key %u vel %u gate %u", st, e.GetPost1(), e.GetPost2(), e.GetGateTime());
    out = buf;
  } else if ((st >> 4) == 0xC || (st >> 4) == 0xD) {
    std::snprintf(buf, sizeof buf, "%02X     %02X", st, e.GetPost1());
    out = buf;
  } else {
    std::snprintf(buf, sizeof buf, "%02X     %02X %02X", st, e.GetPost1(), e.GetPost2());
    out = buf;
  }
  return out;
}

}  // namespace

int RunDump(const Args& args) {
  SongArgs parsed("dump", {"json", "progress"}, {});
  if (const int rc = parsed.Parse(args, kUsage); rc >= 0) return rc;
  const bool json = parsed.Has("json");

  CK7WDoc doc;
  const bool loaded = LoadSong(doc, parsed.File(), parsed.Has("progress"));
  const CEditor& song = doc.GetSong();

  bool ok = true;
  if (json) {
    JsonWriter w;
    w.BeginObject().Key("tracks").BeginArray();
    for (int i = 1; loaded && i < kTrkMax; ++i) {
      const CTrk* trk = song.GetTrk(i);
      if (!trk || trk->IsEmpty()) continue;
      std::uint32_t notes = 0, events = 0, end = 0;
      for (BlkPos b = trk->GetHeadPos(); b;) {
        const CBlk* blk = trk->GetNext(b);
        end = std::max(end, blk->GetTimeEnd());
        events += blk->GetNum();
        for (EvntPos p = blk->GetHeadPos(); p;) notes += IsNote(*blk->GetNext(p)) ? 1 : 0;
      }
      w.BeginObject();
      w.Key("index").Value(i).Key("channel").Value(static_cast<int>(trk->GetCh()));
      w.Key("transEnable").Value(trk->GetTransEnable() != 0).Key("name").Value(SjisToUtf8(trk->GetName()));
      w.Key("notes").Value(notes).Key("events").Value(events);
      w.Key("top").Value(trk->GetHead()->GetTimeTop()).Key("end").Value(end);
      w.EndObject();
    }
    w.EndArray().Key("notes").BeginArray();
    for (int i = 1; loaded && i < kTrkMax; ++i) {
      const CTrk* trk = song.GetTrk(i);
      if (!trk) continue;
      for (BlkPos b = trk->GetHeadPos(); b;) {
        const CBlk* blk = trk->GetNext(b);
        for (EvntPos p = blk->GetHeadPos(); p;) {
          const CEvnt& e = *blk->GetNext(p);
          if (!IsNote(e)) continue;
          w.BeginArray().Value(i).Value(blk->GetTimeTop() + e.GetTime()).Value(static_cast<int>(e.GetPost1()));
          w.Value(static_cast<int>(e.GetPost2())).Value(e.GetGateTime()).EndArray();
        }
      }
    }
    w.EndArray().EndObject();
    ok = PrintLine(w.str());
  } else if (loaded) {
    std::string out;
    for (int i = 0; i < kTrkMax; ++i) {
      const CTrk* trk = song.GetTrk(i);
      if (!trk || trk->IsEmpty()) continue;
      out += "Track " + std::to_string(i);
      if (i == 0) out += " (master)";
      if (i > 0) out += ", channel " + std::to_string(trk->GetCh() + 1);
      if (!trk->GetName().empty()) out += ", \"" + SjisToUtf8(trk->GetName()) + "\"";
      out += "\n";
      for (BlkPos b = trk->GetHeadPos(); b;) {
        const CBlk* blk = trk->GetNext(b);
        out += "  " + blk->GetName() + ": ticks " + std::to_string(blk->GetTimeTop()) + " to " +
               std::to_string(blk->GetTimeEnd()) + ", " + std::to_string(blk->GetNum()) + " events\n";
        for (EvntPos p = blk->GetHeadPos(); p;) {
          const CEvnt& e = *blk->GetNext(p);
          const std::uint32_t t = blk->GetTimeTop() + e.GetTime();
          char head[48];
          std::snprintf(head, sizeof head, "  %10u  %-12s ", t, MeasureText(song, t).c_str());
          out += head + Describe(e) + "\n";
          if (out.size() > (1u << 20)) {  // keep memory flat on big songs
            ok = ok && std::fwrite(out.data(), 1, out.size(), stdout) == out.size();
            out.clear();
          }
        }
      }
    }
    ok = ok && std::fwrite(out.data(), 1, out.size(), stdout) == out.size();
  }
  if (!ok) {
    std::fprintf(stderr, "frettle-cli: cannot write the output\n");
    return 1;
  }
  return loaded ? 0 : 1;
}

}  // namespace frettle::cli
