#pragma once
// Owned, intrusive, doubly linked lists with stable positions.
//
// Every list of the song (events of a real block, blocks of a track, tracks, real blocks,
// map entries, position records) is an OwnedList. A position names one element; it stays valid
// while other elements are inserted or removed, and becomes dangling only when its own element
// is deleted. A default position is "none" (end of iteration, not found, failure).

#include <cassert>
#include <cstddef>
#include <cstdint>

namespace frettle {

template <class T>
class OwnedList;

// Base of every list element: the two links. An element lives in at most one list at a time.
template <class T>
class ListHook {
 protected:
  ListHook() = default;
  // Copies never copy the links: a copy starts outside any list.
  ListHook(const ListHook&) {}
  ListHook& operator=(const ListHook&) { return *this; }
  ~ListHook() = default;

 private:
  friend class OwnedList<T>;
  T* prev_ = nullptr;
  T* next_ = nullptr;
};

// A place in an OwnedList<T>, or none.
template <class T>
class Position {
 public:
  Position() = default;
  Position(std::nullptr_t) {}
  explicit Position(T* element) : element_(element) {}

  explicit operator bool() const { return element_ != nullptr; }
  bool IsNone() const { return element_ == nullptr; }
  // The element at this position (nullptr for none).
  T* Element() const { return element_; }

  friend bool operator==(const Position&, const Position&) = default;

 private:
  T* element_ = nullptr;
};

template <class T>
class OwnedList {
 public:
  using Pos = Position<T>;

  OwnedList() = default;
  OwnedList(const OwnedList&) = delete;
  OwnedList& operator=(const OwnedList&) = delete;
  ~OwnedList() { RemoveAll(); }

  bool IsEmpty() const { return count_ == 0; }
  std::uint32_t GetCount() const { return count_; }
  Pos GetHeadPos() const { return Pos(head_); }
  Pos GetTailPos() const { return Pos(tail_); }
  T* GetHead() const { return head_; }
  T* GetTail() const { return tail_; }

  // The element at `pos`; `pos` moves to the next / previous one (none at the end).
  T* GetNext(Pos& pos) const {
    T* e = pos.Element();
    pos = Pos(e ? Next(e) : nullptr);
    return e;
  }
  T* GetPrev(Pos& pos) const {
    T* e = pos.Element();
    pos = Pos(e ? Prev(e) : nullptr);
    return e;
  }
  static T* GetAt(Pos pos) { return pos.Element(); }
  static T* Next(const T* e) { return static_cast<const ListHook<T>*>(e)->next_; }
  static T* Prev(const T* e) { return static_cast<const ListHook<T>*>(e)->prev_; }

  // Position of the element with 0-based `index`, or none.
  Pos FindIndex(std::uint32_t index) const {
    if (index >= count_) return {};
    T* e = head_;
    while (index-- > 0) e = Next(e);
    return Pos(e);
  }
  // Position of `element` when it is in this list, else none.
  Pos Find(const T* element) const {
    for (T* e = head_; e; e = Next(e))
      if (e == element) return Pos(e);
    return {};
  }
  // 0-based index of the element at `pos`, or -1.
  long IndexOf(Pos pos) const {
    long i = 0;
    for (T* e = head_; e; e = Next(e), ++i)
      if (e == pos.Element()) return i;
    return -1;
  }

  Pos AddHead(T* e) { return InsertBefore(GetHeadPos(), e); }
  Pos AddTail(T* e) { return InsertAfter(GetTailPos(), e); }

  // Inserts after `pos`; a none position appends.
  Pos InsertAfter(Pos pos, T* e) {
    Check(e);
    T* at = pos.Element();
    if (!at) at = tail_;
    Hook(e)->prev_ = at;
    Hook(e)->next_ = at ? Next(at) : head_;
    if (Hook(e)->next_) Hook(Hook(e)->next_)->prev_ = e; else tail_ = e;
    if (at) Hook(at)->next_ = e; else head_ = e;
    ++count_;
    return Pos(e);
  }
  // Inserts before `pos`; a none position inserts at the head.
  Pos InsertBefore(Pos pos, T* e) {
    T* at = pos.Element() ? pos.Element() : head_;
    if (!at) return InsertAfter({}, e);
    if (T* before = Prev(at)) return InsertAfter(Pos(before), e);
    Check(e);
    Hook(e)->prev_ = nullptr;
    Hook(e)->next_ = at;
    Hook(at)->prev_ = e;
    head_ = e;
    ++count_;
    return Pos(e);
  }

  // Unlinks the element at `pos` without deleting it; returns it (nullptr for none).
  T* RemoveAt(Pos pos) {
    T* e = pos.Element();
    if (!e) return nullptr;
    T* p = Prev(e);
    T* n = Next(e);
    if (p) Hook(p)->next_ = n; else head_ = n;
    if (n) Hook(n)->prev_ = p; else tail_ = p;
    Hook(e)->prev_ = Hook(e)->next_ = nullptr;
    --count_;
    return e;
  }
  // Unlinks and deletes the element at `pos`.
  void Del(Pos pos) { delete RemoveAt(pos); }
  // Empties the list without deleting anything and returns the former head; the elements stay
  // chained through Next, for a caller that deletes them in bulk (and never inserts them again).
  T* Detach() {
    T* head = head_;
    head_ = tail_ = nullptr;
    count_ = 0;
    return head;
  }
  // Deletes every element.
  void RemoveAll() {
    T* e = head_;
    while (e) {
      T* n = Next(e);
      delete e;
      e = n;
    }
    head_ = tail_ = nullptr;
    count_ = 0;
  }

 private:
  static ListHook<T>* Hook(T* e) { return static_cast<ListHook<T>*>(e); }
  static void Check([[maybe_unused]] T* e) {
    assert(e && !Hook(e)->prev_ && !Hook(e)->next_ && "element already in a list");
  }

  T* head_ = nullptr;
  T* tail_ = nullptr;
  std::uint32_t count_ = 0;
};

}  // namespace frettle
