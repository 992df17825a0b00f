#include "engine/evnt.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <vector>

namespace frettle {

// ---- Event pool ----------------------------------------------------------------------------
//
// Fixed-size slots in chunks of kSlots events, each with a bitmap of free slots. Slots are handed
// out lowest first, so a song built after another was deleted still fills memory in address
// order (a free list would chain cache misses through scattered slots). A chunk that becomes
// empty is given back, except the one that new slots come from.
//
// Each thread claims a whole bitmap word (up to 64 free slots) at a time under the lock and then
// hands those slots out without it; frees take the lock, a whole event list at once when a list
// is deleted. Claimed slots count as in use in their chunk until handed out or, when the thread
// ends, returned.

namespace {

struct Chunk;

// One thread's claimed slots. Trivially destructible so that it stays usable while the thread's
// other thread-local objects are destroyed; `bits` is read by other threads for the statistics.
struct Claim {
  unsigned char* base = nullptr;     // slot of bit 0
  std::atomic<std::uint64_t> bits{0};  // claimed slots not yet handed out
  Chunk* chunk = nullptr;
  Claim* prev = nullptr;  // registry links, under the pool lock
  Claim* next = nullptr;
  bool registered = false;
  bool closed = false;  // the thread is ending: no more claims
};

thread_local Claim t_claim;

class EvntPool;
EvntPool& Pool();

// Returns the thread's claim when the thread ends.
struct ClaimCloser {
  ~ClaimCloser();
};
thread_local ClaimCloser t_claim_closer;

constexpr std::size_t kSlot = sizeof(CEvnt);
constexpr std::uint32_t kSlots = 16384;
constexpr std::uint32_t kWords = kSlots / 64;

struct Chunk {
  unsigned char* slots;
  std::uint32_t live;        // slots not free in the bitmap (in use or claimed)
  std::uint32_t searchWord;  // no free slot below this word
  bool inPartial;
  std::uint64_t freeBits[kWords];  // 1 = free
};

class EvntPool {
 public:
  void* Allocate() noexcept {
    Claim& claim = t_claim;
    const std::uint64_t b = claim.bits.load(std::memory_order_relaxed);
    if (b != 0) [[likely]] {
      claim.bits.store(b & (b - 1), std::memory_order_relaxed);
      return claim.base + static_cast<std::size_t>(std::countr_zero(b)) * kSlot;
    }
    return AllocateSlow(claim);
  }

  void Free(void* p) noexcept {
    if (!p) return;
    std::lock_guard lock(mutex_);
    FreeLocked(static_cast<unsigned char*>(p));
  }

  void FreeBatch(void* const* p, std::size_t n) noexcept {
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < n; ++i) FreeLocked(static_cast<unsigned char*>(p[i]));
  }

  // The thread ends: its unused slots go back to their chunk.
  void Close(Claim& claim) noexcept {
    std::lock_guard lock(mutex_);
    claim.closed = true;
    if (claim.registered) {
      (claim.prev ? claim.prev->next : claims_) = claim.next;
      if (claim.next) claim.next->prev = claim.prev;
      claim.registered = false;
    }
    const std::uint64_t bits = claim.bits.exchange(0, std::memory_order_relaxed);
    if (bits == 0) return;
    Chunk* c = claim.chunk;
    const auto w = static_cast<std::uint32_t>(static_cast<std::size_t>(claim.base - c->slots) / kSlot / 64);
    c->freeBits[w] |= bits;
    if (w < c->searchWord) c->searchWord = w;
    const auto n = static_cast<std::uint32_t>(std::popcount(bits));
    c->live -= n;
    held_ -= n;
    AfterFree(c);
  }

  EvntPoolStats Stats() {
    std::lock_guard lock(mutex_);
    std::size_t claimed = 0;
    for (const Claim* c = claims_; c; c = c->next)
      claimed += static_cast<std::size_t>(std::popcount(c->bits.load(std::memory_order_relaxed)));
    return {held_ - claimed, chunks_.size() * (kSlots * kSlot + sizeof(Chunk)), claimed};
  }

 private:
  void* AllocateSlow(Claim& claim) noexcept {
    std::lock_guard lock(mutex_);
    if (!current_ || current_->live == kSlots) {
      current_ = nullptr;
      while (!partial_.empty()) {
        Chunk* c = partial_.back();
        partial_.pop_back();
        c->inPartial = false;
        if (c->live < kSlots) {
          current_ = c;
          break;
        }
      }
      if (!current_ && !(current_ = NewChunk())) return nullptr;
    }
    Chunk* c = current_;
    std::uint32_t w = c->searchWord;
    while (c->freeBits[w] == 0) ++w;
    c->searchWord = w;
    std::uint64_t bits = c->freeBits[w];
    if (claim.closed) bits &= ~bits + 1;  // the lowest slot only
    c->freeBits[w] &= ~bits;
    const auto n = static_cast<std::uint32_t>(std::popcount(bits));
    c->live += n;
    held_ += n;
    unsigned char* base = c->slots + std::size_t{w} * 64 * kSlot;
    void* p = base + static_cast<std::size_t>(std::countr_zero(bits)) * kSlot;
    if (!claim.closed) {
      if (!claim.registered) Register(claim);
      claim.chunk = c;
      claim.base = base;
      claim.bits.store(bits & (bits - 1), std::memory_order_relaxed);
    }
    return p;
  }

  void Register(Claim& claim) noexcept {
    (void)&t_claim_closer;  // constructs it, so that it runs when the thread ends
    claim.prev = nullptr;
    claim.next = claims_;
    if (claims_) claims_->prev = &claim;
    claims_ = &claim;
    claim.registered = true;
  }

  // The chunk holding `bytes`. A small cache by address keeps it cheap when a song's lists,
  // each in chunks of its own, are deleted side by side.
  Chunk* ChunkOf(const unsigned char* bytes) noexcept {
    Chunk*& cached = lookup_[(reinterpret_cast<std::uintptr_t>(bytes) >> 16) % kLookup];
    Chunk* c = cached;
    if (c && bytes >= c->slots && bytes < c->slots + kSlots * kSlot) return c;
    auto it = std::upper_bound(chunks_.begin(), chunks_.end(), bytes,
                               [](const unsigned char* b, const Chunk* k) { return b < k->slots; });
    assert(it != chunks_.begin() && "not an event slot");
    return cached = *(it - 1);
  }

  void FreeLocked(unsigned char* bytes) noexcept {
    Chunk* c = ChunkOf(bytes);
    const std::size_t index = static_cast<std::size_t>(bytes - c->slots) / kSlot;
    const auto w = static_cast<std::uint32_t>(index / 64);
    c->freeBits[w] |= std::uint64_t{1} << (index % 64);
    if (w < c->searchWord) c->searchWord = w;
    --c->live;
    --held_;
    AfterFree(c);
  }

  // A chunk with a new free slot: given back when empty, else listed for reuse.
  void AfterFree(Chunk* c) noexcept {
    if (c == current_) return;
    if (c->live == 0) {
      ReleaseChunk(c);
      return;
    }
    if (!c->inPartial) {
      try {
        partial_.push_back(c);
        c->inPartial = true;
      } catch (...) {
        // Not listed: its free slots are found again once the chunk empties.
      }
    }
  }

  Chunk* NewChunk() noexcept {
    auto* c = static_cast<Chunk*>(std::malloc(sizeof(Chunk)));
    if (!c) return nullptr;
    c->slots = static_cast<unsigned char*>(std::malloc(kSlots * kSlot));
    if (!c->slots) {
      std::free(c);
      return nullptr;
    }
    c->live = 0;
    c->searchWord = 0;
    c->inPartial = false;
    std::fill(std::begin(c->freeBits), std::end(c->freeBits), ~std::uint64_t{0});
    try {
      chunks_.insert(std::upper_bound(chunks_.begin(), chunks_.end(), c,
                                      [](const Chunk* a, const Chunk* b) { return a->slots < b->slots; }),
                     c);
    } catch (...) {
      std::free(c->slots);
      std::free(c);
      return nullptr;
    }
    return c;
  }

  void ReleaseChunk(Chunk* c) noexcept {
    chunks_.erase(std::lower_bound(chunks_.begin(), chunks_.end(), c,
                                   [](const Chunk* a, const Chunk* b) { return a->slots < b->slots; }));
    if (c->inPartial) partial_.erase(std::find(partial_.begin(), partial_.end(), c));
    for (Chunk*& cached : lookup_)
      if (cached == c) cached = nullptr;
    std::free(c->slots);
    std::free(c);
  }

  std::mutex mutex_;
  std::vector<Chunk*> chunks_;   // sorted by slot address
  std::vector<Chunk*> partial_;  // chunks with free slots, other than current_
  Chunk* current_ = nullptr;     // where claims are made
  static constexpr std::size_t kLookup = 64;
  Chunk* lookup_[kLookup] = {};  // recently freed-into chunks, by address bits 16-21
  Claim* claims_ = nullptr;      // registered claims of live threads
  std::size_t held_ = 0;         // slots in use or claimed
};

static_assert(sizeof(CEvnt) >= sizeof(void*) && sizeof(CEvnt) % alignof(CEvnt) == 0);
static_assert(alignof(CEvnt) <= alignof(std::max_align_t));

// Never destroyed: events in static objects may outlive any ordinary static.
EvntPool& Pool() {
  static EvntPool* pool = new EvntPool;
  return *pool;
}

ClaimCloser::~ClaimCloser() { Pool().Close(t_claim); }

const std::string kEmpty;

std::atomic<std::uint64_t> g_f7_count{0};

}  // namespace

void CEvnt::CountF7() { g_f7_count.fetch_add(1, std::memory_order_relaxed); }

std::uint64_t GetF7EvntCount() { return g_f7_count.load(std::memory_order_relaxed); }

EvntPoolStats GetEvntPoolStats() { return Pool().Stats(); }

// CEvnt is final, so every request is one slot.
void* CEvnt::operator new([[maybe_unused]] std::size_t size) {
  assert(size == sizeof(CEvnt));
  void* p = Pool().Allocate();
  if (!p) throw std::bad_alloc();
  return p;
}

void* CEvnt::operator new([[maybe_unused]] std::size_t size, const std::nothrow_t&) noexcept {
  assert(size == sizeof(CEvnt));
  return Pool().Allocate();
}

void CEvnt::operator delete(void* p) noexcept { Pool().Free(p); }
void CEvnt::operator delete(void* p, const std::nothrow_t&) noexcept { Pool().Free(p); }

void CEvnt::DeleteAll(OwnedList<CEvnt>& list) noexcept {
  OwnedList<CEvnt>* one = &list;
  DeleteAll(&one, 1);
}

// The lists are walked side by side: each step starts one load per list, so the cache misses
// of following the links overlap instead of queuing behind one another.
void CEvnt::DeleteAll(OwnedList<CEvnt>* const* lists, std::size_t count) noexcept {
  constexpr std::size_t kWays = 16;
  constexpr std::size_t kBatch = 256;
  void* batch[kBatch];
  std::size_t n = 0;
  for (std::size_t first = 0; first < count; first += kWays) {
    CEvnt* at[kWays];
    std::size_t ways = 0;
    for (std::size_t i = first; i < count && i < first + kWays; ++i)
      if (CEvnt* head = lists[i]->Detach()) at[ways++] = head;
    while (ways > 0) {
      for (std::size_t w = 0; w < ways;) {
        CEvnt* e = at[w];
        // A list read from a file mostly lies in ascending slots: fetch ahead on that guess.
        __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(e) + 8 * sizeof(CEvnt)));
        CEvnt* next = OwnedList<CEvnt>::Next(e);
        e->~CEvnt();
        batch[n++] = e;
        if (n == kBatch) {
          Pool().FreeBatch(batch, n);
          n = 0;
        }
        if (next) {
          at[w++] = next;
        } else {
          at[w] = at[--ways];
        }
      }
    }
  }
  if (n) Pool().FreeBatch(batch, n);
}

// ---- Payload ---------------------------------------------------------------------------------

struct CEvnt::Texts {
  std::string mci;
  std::string file;
};

// Header of the owned block; `size` payload bytes follow it.
struct CEvnt::Extra {
  std::uint32_t size;
  Texts* texts;
  std::uint8_t* Bytes() { return reinterpret_cast<std::uint8_t*>(this + 1); }
};

namespace {

bool IsMetaTypeWithFixedLength(std::uint8_t type, std::uint32_t size) {
  int len = MetaLength(type);
  return len < 0 || static_cast<std::uint32_t>(len) == size;
}

}  // namespace

int MetaLength(std::uint8_t metaType) {
  switch (metaType) {
    case 0x00: return 2;
    case 0x20: return 1;
    case 0x2F: return 0;
    case 0x51: return 3;
    case 0x54: return 5;
    case 0x58: return 4;
    case 0x59: return 2;
    default: return -1;
  }
}

bool IsChordEvnt(const CEvnt& e) {
  if (e.GetStatus() != 0xFF || e.GetMetaType() != 0x7F || e.GetSzData() != 7) return false;
  const std::uint8_t* d = e.GetData();
  return d[0] == 0x43 && d[1] == 0x7B && d[2] == 0x01;
}

CEvnt::CEvnt(const CEvnt& other)
    : ListHook<CEvnt>(),
      time_(other.time_),
      gate_time_(other.gate_time_),
      meta_type_(other.meta_type_) {
  PutStatus(other.status_);
  std::memcpy(post_, other.post_, sizeof post_);
  if (other.extra_) {
    if (!StorePayload(other.GetData(), other.GetSzData())) throw std::bad_alloc();
    if (other.extra_->texts) {
      if (!EnsureTexts()) throw std::bad_alloc();
      *extra_->texts = *other.extra_->texts;
    }
  }
}

CEvnt& CEvnt::operator=(const CEvnt& other) {
  if (this == &other) return *this;
  CEvnt copy(other);
  Release();
  time_ = copy.time_;
  gate_time_ = copy.gate_time_;
  PutStatus(copy.status_);
  std::memcpy(post_, copy.post_, sizeof post_);
  meta_type_ = copy.meta_type_;
  extra_ = copy.extra_;
  copy.extra_ = nullptr;
  return *this;
}

std::uint32_t CEvnt::GetSzData() const { return extra_ ? extra_->size : 0; }

const std::uint8_t* CEvnt::GetData() const {
  return extra_ && extra_->size ? extra_->Bytes() : nullptr;
}

const std::string& CEvnt::GetMciCommand() const {
  return extra_ && extra_->texts ? extra_->texts->mci : kEmpty;
}

const std::string& CEvnt::GetFileName() const {
  return extra_ && extra_->texts ? extra_->texts->file : kEmpty;
}

bool CEvnt::EnsureTexts() {
  if (!extra_) {
    extra_ = static_cast<Extra*>(std::malloc(sizeof(Extra)));
    if (!extra_) return false;
    extra_->size = 0;
    extra_->texts = nullptr;
  }
  if (!extra_->texts) extra_->texts = new (std::nothrow) Texts;
  return extra_->texts != nullptr;
}

bool CEvnt::SetMciCommand(const std::string& text) {
  if (text.empty() && !(extra_ && extra_->texts)) return true;
  if (!EnsureTexts()) return false;
  extra_->texts->mci = text;
  return true;
}

bool CEvnt::SetFileName(const std::string& text) {
  if (text.empty() && !(extra_ && extra_->texts)) return true;
  if (!EnsureTexts()) return false;
  extra_->texts->file = text;
  return true;
}

// The new block is built before the old one goes, so `bytes` may point into the old payload.
bool CEvnt::StorePayload(const std::uint8_t* bytes, std::uint32_t size) {
  if (size == 0) {
    GmemFree();
    return true;
  }
  if (!bytes) {
    GmemFree();
    return false;
  }
  auto* block = static_cast<Extra*>(std::malloc(sizeof(Extra) + size));
  if (!block) {
    GmemFree();
    return false;
  }
  block->size = size;
  block->texts = extra_ ? extra_->texts : nullptr;
  std::memcpy(block->Bytes(), bytes, size);
  std::free(extra_);
  extra_ = block;
  return true;
}

void CEvnt::GmemFree() {
  if (!extra_) return;
  if (!extra_->texts) {
    std::free(extra_);
    extra_ = nullptr;
    return;
  }
  if (extra_->size) {
    extra_->size = 0;
    if (auto* smaller = static_cast<Extra*>(std::realloc(extra_, sizeof(Extra)))) extra_ = smaller;
  }
}

void CEvnt::Release() {
  if (!extra_) return;
  delete extra_->texts;
  std::free(extra_);
  extra_ = nullptr;
}

void CEvnt::Get(_EDT_EVNT& e) const {
  e.Status = status_;
  e.Post1 = post_[0];
  e.Post2 = post_[1];
  e.Post3 = post_[2];
  e.Post4 = post_[3];
  e.MetaType = meta_type_;
  e.Time = time_;
  e.GateTime = gate_time_;
  e.SzData = GetSzData();
  e.Data = GetData();
  e.MciCommand = GetMciCommand();
  e.FileName = GetFileName();
}

// ---- Whole-event setters ----------------------------------------------------------------------

bool CEvnt::SetMeta(std::uint32_t time, std::uint8_t metaType, std::uint32_t size, const std::uint8_t* bytes,
                    std::uint32_t offset) {
  status_ = 0xFF;
  meta_type_ = metaType;
  time_ = time;
  gate_time_ = 0;
  return StorePayload(bytes ? bytes + offset : nullptr, size);
}

bool CEvnt::SetSys(std::uint32_t time, std::uint32_t size, const std::uint8_t* bytes, std::uint32_t offset,
                   std::uint8_t status) {
  if (status != 0xF0 && status != 0xF7) return false;
  PutStatus(status);
  time_ = time;
  gate_time_ = 0;
  return StorePayload(bytes ? bytes + offset : nullptr, size);
}

bool CEvnt::SetSyng(std::uint32_t size, const std::uint8_t* bytes, std::uint32_t offset) {
  gate_time_ = 0;
  return StorePayload(bytes ? bytes + offset : nullptr, size);
}

bool CEvnt::SetTs(std::uint32_t time, const std::uint8_t bytes[4]) { return SetMeta(time, 0x58, 4, bytes); }

bool CEvnt::SetTempo(std::uint32_t time, const std::uint8_t bytes[3]) { return SetMeta(time, 0x51, 3, bytes); }

bool CEvnt::Set(const _EDT_EVNT& e) {
  switch (e.Status) {
    case 0xF0:
    case 0xF7: return SetSysEx(e);
    case 0xFF: return SetMetaEvnt(e);
    default: break;
  }
  switch (e.Status >> 4) {
    case 0x0:
    case 0x9: return SetNoteOn(e);
    case 0x1: return SetNrpn(e);
    case 0x2: return SetRpn(e);
    case 0x3: return SetVce(e);
    case 0x4: return SetWave(e);
    case 0x5: return SetMci(e);
    case 0x6: return SetSyng(e);
    case 0xA:
    case 0xB:
    case 0xE: return Set3(e);
    case 0xC:
    case 0xD: return Set2(e);
    default: return false;
  }
}

// Kinds without payload drop one left over from an earlier kind of the same event.
bool CEvnt::SetNoteOn(const _EDT_EVNT& e) {
  GmemFree();
  PutStatus(e.Status);
  post_[0] = e.Post1;
  post_[1] = e.Post2;
  time_ = e.Time;
  gate_time_ = e.GateTime;
  return true;
}

bool CEvnt::Set3(const _EDT_EVNT& e) {
  GmemFree();
  PutStatus(e.Status);
  post_[0] = e.Post1;
  post_[1] = e.Post2;
  time_ = e.Time;
  gate_time_ = 0;
  return true;
}

bool CEvnt::Set2(const _EDT_EVNT& e) {
  GmemFree();
  PutStatus(e.Status);
  post_[0] = e.Post1;
  time_ = e.Time;
  gate_time_ = 0;
  return true;
}

bool CEvnt::SetNrpn(const _EDT_EVNT& e) {
  GmemFree();
  PutStatus(e.Status);
  post_[0] = e.Post1;
  post_[1] = e.Post2;
  post_[2] = e.Post3;
  post_[3] = e.Post4;
  time_ = e.Time;
  gate_time_ = 0;
  return true;
}

bool CEvnt::SetRpn(const _EDT_EVNT& e) { return SetNrpn(e); }

bool CEvnt::SetVce(const _EDT_EVNT& e) {
  GmemFree();
  PutStatus(e.Status);
  post_[0] = e.Post1;
  post_[1] = e.Post2;
  post_[2] = e.Post3;
  time_ = e.Time;
  gate_time_ = 0;
  return true;
}

bool CEvnt::SetWave(const _EDT_EVNT& e) {
  GmemFree();
  if (!SetFileName(e.FileName)) return false;
  PutStatus(e.Status);
  time_ = e.Time;
  gate_time_ = e.GateTime;
  return true;
}

bool CEvnt::SetMci(const _EDT_EVNT& e) {
  GmemFree();
  if (!SetMciCommand(e.MciCommand) || !SetFileName(e.FileName)) return false;
  PutStatus(e.Status);
  time_ = e.Time;
  gate_time_ = 0;
  return true;
}

bool CEvnt::SetSyng(const _EDT_EVNT& e) {
  PutStatus(e.Status);
  post_[0] = e.Post1;
  post_[1] = e.Post2;
  time_ = e.Time;
  gate_time_ = e.GateTime;
  return StorePayload(e.Data, e.SzData);
}

bool CEvnt::SetSysEx(const _EDT_EVNT& e) {
  PutStatus(e.Status);
  time_ = e.Time;
  gate_time_ = e.GateTime;
  return StorePayload(e.Data, e.SzData);
}

// Meta types 0x80-0xFF are no meta events of a Standard MIDI File: refused.
bool CEvnt::SetMetaEvnt(const _EDT_EVNT& e) {
  if (e.MetaType >= 0x80 || !IsMetaTypeWithFixedLength(e.MetaType, e.SzData)) return false;
  status_ = 0xFF;
  meta_type_ = e.MetaType;
  time_ = e.Time;
  gate_time_ = e.GateTime;
  return StorePayload(e.Data, e.SzData);
}

// ---- Cursor setters ---------------------------------------------------------------------------

namespace {

bool Has(const _EDT_SMF& cur, std::uint32_t n) {
  if (!cur.Image) return false;
  if (cur.Size == 0) return true;
  return cur.Offset <= cur.Size && n <= cur.Size - cur.Offset;
}

}  // namespace

bool CEvnt::ReadVarLenQnt(_EDT_SMF& cur, std::uint32_t& value) {
  value = 0;
  std::uint32_t offset = cur.Offset;
  for (;;) {
    _EDT_SMF probe = cur;
    probe.Offset = offset;
    if (!Has(probe, 1)) return false;
    std::uint8_t b = cur.Image[offset++];
    value = (value << 7) | (b & 0x7F);
    if (!(b & 0x80)) break;
  }
  cur.Offset = offset;
  return true;
}

bool CEvnt::Set(_EDT_SMF& cur) {
  switch (cur.Status) {
    case 0xF0:
    case 0xF7: return SetSysEx(cur);
    case 0xFF: return SetMetaEvnt(cur);
    default: break;
  }
  switch (cur.Status >> 4) {
    case 0x9: return SetNoteOn(cur);
    case 0xA:
    case 0xB:
    case 0xE: return Set3(cur);
    case 0xC:
    case 0xD: return Set2(cur);
    default: return false;
  }
}

bool CEvnt::SetSysEx(_EDT_SMF& cur) {
  _EDT_SMF c = cur;
  std::uint32_t len = 0;
  if (!ReadVarLenQnt(c, len) || !Has(c, len)) return false;
  if (!SetSys(c.Tick, len, c.Image, c.Offset, c.Status)) return false;
  c.Offset += len;
  cur = c;
  return true;
}

bool CEvnt::SetMetaEvnt(_EDT_SMF& cur) {
  _EDT_SMF c = cur;
  if (!Has(c, 1)) return false;
  std::uint8_t type = c.Image[c.Offset++];
  std::uint32_t len = 0;
  if (!ReadVarLenQnt(c, len) || !Has(c, len)) return false;
  if (!SetMeta(c.Tick, type, len, c.Image, c.Offset)) return false;
  c.Offset += len;
  cur = c;
  return true;
}

bool CEvnt::SetNoteOn(_EDT_SMF& cur) {
  if (!Has(cur, 2)) return false;
  GmemFree();
  PutStatus(cur.Status);
  post_[0] = cur.Image[cur.Offset];
  post_[1] = cur.Image[cur.Offset + 1];
  time_ = cur.Tick;
  gate_time_ = cur.Tick;
  cur.Offset += 2;
  return true;
}

bool CEvnt::Set3(_EDT_SMF& cur) {
  if (!Has(cur, 2)) return false;
  GmemFree();
  PutStatus(cur.Status);
  post_[0] = cur.Image[cur.Offset];
  post_[1] = cur.Image[cur.Offset + 1];
  time_ = cur.Tick;
  gate_time_ = 0;
  cur.Offset += 2;
  return true;
}

bool CEvnt::Set2(_EDT_SMF& cur) {
  if (!Has(cur, 1)) return false;
  GmemFree();
  PutStatus(cur.Status);
  post_[0] = cur.Image[cur.Offset];
  time_ = cur.Tick;
  gate_time_ = 0;
  cur.Offset += 1;
  return true;
}

bool CEvnt::PackSysex(const std::uint8_t* bytes, std::uint32_t length) {
  if (status_ != 0xF0 || GetSzData() == 0) return false;
  if (length == 0) return true;
  if (!bytes) return false;
  std::uint32_t old = extra_->size;
  if (length > UINT32_MAX - old - sizeof(Extra)) return false;
  auto* grown = static_cast<Extra*>(std::realloc(extra_, sizeof(Extra) + old + length));
  if (!grown) return false;
  extra_ = grown;
  std::memcpy(extra_->Bytes() + old, bytes, length);
  extra_->size = old + length;
  return true;
}

}  // namespace frettle
