// What an undo record holds beside its blocks: an object or memory block with the
// routine that frees it, so records can hold layers, lists, masks, rulers and
// plain blocks of kinds the undo code never names.
#pragma once
#include <cstdint>
#include <typeinfo>
#include <utility>

namespace zv {

// An object or memory block a record refers to, with the routine that frees it.
// Whether a record frees it depends on the command and on whether the record has
// been undone; a reference has no routine and is never freed. The routine gets
// a deep flag for lists whose entries are freed only in some states.
class CUndoHeld {
 public:
  using Deleter = void (*)(void* p, bool deep);
  using Sizer = uint64_t (*)(const void* p);

  CUndoHeld() = default;
  CUndoHeld(CUndoHeld&& o) noexcept { *this = std::move(o); }
  CUndoHeld& operator=(CUndoHeld&& o) noexcept;
  CUndoHeld(const CUndoHeld&) = delete;
  CUndoHeld& operator=(const CUndoHeld&) = delete;
  // Frees what it owns; a record detaches what its command says it must not free.
  ~CUndoHeld() { release(); }

  // Takes p over; deleted with delete (deep ignored).
  template <class T>
  static CUndoHeld own(T* p) {
    CUndoHeld h;
    h.m_p = p;
    h.m_type = &typeid(T);
    if (p) h.m_del = [](void* q, bool) { delete static_cast<T*>(q); };
    return h;
  }
  // Takes p over with a routine of the caller's.
  template <class T>
  static CUndoHeld own(T* p, Deleter del, Sizer size = nullptr) {
    CUndoHeld h;
    h.m_p = p;
    h.m_type = &typeid(T);
    h.m_del = p ? del : nullptr;
    h.m_size = size;
    return h;
  }
  // A plain block from safeGetMem, freed with freeMem.
  static CUndoHeld block(void* p);
  // Refers to p without owning it.
  template <class T>
  static CUndoHeld ref(T* p) {
    CUndoHeld h;
    h.m_p = p;
    h.m_type = &typeid(T);
    return h;
  }

  explicit operator bool() const { return m_p != nullptr; }
  void* get() const { return m_p; }
  // The held pointer when it was stored as a T; null otherwise.
  template <class T>
  T* as() const {
    return m_p && m_type && *m_type == typeid(T) ? static_cast<T*>(m_p) : nullptr;
  }
  uint64_t memSize() const { return m_p && m_size ? m_size(m_p) : 0; }
  // Frees what is held (when owned) and empties the slot.
  void release(bool deep = true);
  // Empties the slot without freeing; returns the pointer.
  void* detach();

 private:
  void* m_p = nullptr;
  const std::type_info* m_type = nullptr;
  Deleter m_del = nullptr;
  Sizer m_size = nullptr;
};

}  // namespace zv
