/*
 * Keeps an ordered list of gradients with one current entry, and saves it to and loads it from a
 * binary file. Attribute edits go to a working copy of the current entry, FModGrad, which is made
 * anew when the selection changes. FSpecialIdx and FGradIdx are positions in FList, so code that
 * inserts or erases entries has to keep both in step. Loading gathers the records aside, then
 * replaces or extends the list and applies the profile's colours and the shared attributes.
 */
#include "files/GradientSet.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "files/FileText.h"
#include "platform/Notice.h"
#include "platform/Texts.h"

namespace zv {

namespace {

constexpr const char* kGradSetLabel = "gradient set";

// The profile keeps colours as pixels (blue first); stops hold red first.
uint32_t bgraToWord(uint32_t c, uint8_t tag) {
  // Red and blue change places, green stays, and the tag takes the top byte: 0x00FF8000 with tag 1
  // becomes 0x010080FF.
  return ((c >> 16) & 0xFFu) | (c & 0xFF00u) | ((c & 0xFFu) << 16) | uint32_t(tag) << 24;
}

}  // namespace

// ---------------------------------------------------------------- the list

CGradMngr::CGradMngr(bool sp, SGradProfile* prof) : FProfile(prof ? prof : &FOwnProfile) {
  // The special entry has to exist before the attributes are set: SetCommonAttr keeps them in that
  // entry when there is one, otherwise in FComAttr.
  useSpecialIndex(sp);
  SetCommonAttr(FProfile->attr);
}

std::unique_ptr<CGradObj> CGradMngr::makeSpecial() const {
  auto g = std::make_unique<CGradObj>(0x00000000u, 0xFFFFFFFFu, shownText16("** Two colours **"));
  g->copyGradAttr(FProfile->attr);
  g->attr.enbAttr = 0;
  return g;
}

// Shifts FGradIdx so that it keeps naming the same gradient; if the removed special entry was
// current, nothing is selected afterwards. OnChange is not called.
bool CGradMngr::useSpecialIndex(bool sw) {
  if (!sw && FSpecialIdx >= 0) {
    FList.erase(FList.begin() + FSpecialIdx);
    if (FGradIdx == FSpecialIdx) {
      FGradIdx = -1;
      FModGrad.reset();
    } else if (FGradIdx > FSpecialIdx) {
      --FGradIdx;
    }
    FSpecialIdx = -1;
  } else if (sw && FSpecialIdx < 0) {
    FList.insert(FList.begin(), makeSpecial());
    if (FGradIdx >= 0) ++FGradIdx;
    FSpecialIdx = 0;
  }
  return true;
}

// Empties the list, special entry included, and returns the former count. The modified flag and
// last path stay, and OnChange is not called.
int32_t CGradMngr::reset() {
  const int32_t old = count();
  FList.clear();
  FSpecialIdx = -1;
  FGradIdx = -1;
  FModGrad.reset();
  return old;
}

// Pulls an index out of range to the nearest end: with 5 entries, 9 selects 4. The working copy is
// rebuilt, so edits in it are lost even when the same entry is chosen again.
int32_t CGradMngr::setCurGrad(int32_t n) {
  if (FList.empty()) {
    FGradIdx = -1;
    FModGrad.reset();
    return -1;
  }
  FGradIdx = std::clamp(n, 0, count() - 1);
  makeModifiedGrad();
  notify();
  return FGradIdx;
}

int32_t CGradMngr::appendGrad(uint32_t c0, uint32_t c1) {
  try {
    return appendGrad(std::make_unique<CGradObj>(c0, c1, u""));
  } catch (...) {
    return -1;
  }
}

// Takes the gradient over in any case: if the list cannot grow, it is freed and -1 comes back. The
// selection does not move.
int32_t CGradMngr::appendGrad(std::unique_ptr<CGradObj> grad) {
  try {
    FList.push_back(std::move(grad));
  } catch (...) {
    return -1;
  }
  setModified(true);
  return count() - 1;
}

int32_t CGradMngr::insertGrad(int32_t idx, std::unique_ptr<CGradObj> grad) {
  if (!grad) return -1;
  if (!isValidIndex(idx)) return appendGrad(std::move(grad));
  FList.insert(FList.begin() + idx, std::move(grad));
  // The special entry and the current one keep naming the same gradients.
  if (FSpecialIdx >= idx) ++FSpecialIdx;
  if (FGradIdx >= idx) ++FGradIdx;
  setModified(true);
  return idx;
}

bool CGradMngr::deleteGrad(int32_t idx) {
  if (!isValidIndex(idx)) return false;
  FList.erase(FList.begin() + idx);
  if (FSpecialIdx == idx)
    FSpecialIdx = -1;
  else if (FSpecialIdx > idx)
    --FSpecialIdx;
  // The current entry and its index keep naming the same gradient.
  if (idx == FGradIdx) {
    if (FList.empty()) {
      FGradIdx = -1;
      FModGrad.reset();
    } else {
      // The entry is already erased, so idx now names its successor. With 5 entries, deleting
      // current entry 1 selects the former entry 2, and deleting current entry 4 selects 3.
      setCurGrad(std::min(idx, count() - 1));
    }
  } else if (idx < FGradIdx) {
    --FGradIdx;
  }
  setModified(true);
  return true;
}

// Overwrites the working copy with the current entry, reusing the object, so pointers from
// getCurModGrad survive a change of selection. Without a current entry the old copy is left alone.
CGradObj* CGradMngr::makeModifiedGrad() {
  CGradObj* cur = getActiveGrad();
  if (!cur) return nullptr;
  if (!FModGrad) FModGrad = std::make_unique<CGradObj>();
  FModGrad->copy(*cur);
  return FModGrad.get();
}

// Changes the working copy alone; the list entry keeps its attributes, and the next
// makeModifiedGrad discards the change.
bool CGradMngr::changeModGradAttr(const SGradAttr& attr, bool newid) {
  if (!FModGrad) return false;
  FModGrad->copyGradAttr(attr);
  if (newid) FModGrad->setNewID();
  return true;
}

bool CGradMngr::setColors(uint32_t fore, uint32_t back) {
  if (FList.empty()) return false;
  // The top byte becomes 0xFF, which replaces the tags ReadGradFile puts into fore and back.
  for (auto& g : FList) g->getColorSlotGroup()->setColors(fore | 0xFF000000u, back | 0xFF000000u);
  makeModifiedGrad();
  return true;
}

void CGradMngr::GetCommonAttr(SGradAttr& a) const {
  const CGradObj* sp = getSpecialGrad();
  a = sp ? sp->attr : FComAttr;
}

// Sets the attributes for the entries whose enbAttr is 0; the others keep their own. It works on a
// copy because the constructor passes the profile's own attr, which saveProfile overwrites at the
// end.
void CGradMngr::SetCommonAttr(const SGradAttr& a) {
  SGradAttr c = a;
  c.enbAttr = 0;
  if (c.gradRepCnt < 1) c.gradRepCnt = 1;
  // With a special entry present, the loop below updates that entry instead, and FComAttr keeps
  // what it held.
  if (!hasSpecialGrad()) FComAttr = c;
  for (auto& g : FList)
    if (!g->attr.enbAttr) g->copyGradAttr(c);
  saveProfile();
}

void CGradMngr::saveProfile() {
  GetCommonAttr(FProfile->attr);
}

bool CGradMngr::createTestGrad() {
  try {
    auto add = [&](int32_t n, std::initializer_list<std::pair<uint32_t, int32_t>> stops) {
      auto g = std::make_unique<CGradObj>();
      int32_t i = 0;
      // Stop words have red in the low byte, so 0xFFFF0000 is blue. In each sample the weights
      // before the last stop add up to 65536, as 21845 + 0 + 21845 + 0 + 21846 in the fourth.
      for (auto [c, w] : stops) g->getColorSlotGroup()->setColor(i++, c, 255, w);
      g->setDefaultName(n);
      g->refresh();
      FList.push_back(std::move(g));
    };
    add(1, {{0xFF000000u, 65536}, {0xFFFFFFFFu, 65536}});
    add(2, {{0xFF000000u, 65536}, {0xFF00FFFFu, 65536}});
    add(3, {{0xFFFF0000u, 32768}, {0xFF00FF00u, 32768}, {0xFF0000FFu, 65536}});
    add(4, {{0xFFFF0000u, 21845},
            {0xFFFF0000u, 0},
            {0xFF00FF00u, 21845},
            {0xFF00FF00u, 0},
            {0xFF0000FFu, 21846},
            {0xFF0000FFu, 65536}});
    return true;
  } catch (...) {
    return false;
  }
}

bool CGradMngr::makeDefault() {
  if (!createTestGrad()) return false;
  if (!hasCurGrad()) setCurGrad(0);
  setModified(false);
  return true;
}

// Notifies even when the flag keeps its value, because appending, inserting and deleting report
// their changes through this call.
void CGradMngr::setModified(bool v) {
  FModified = v;
  notify();
}

void CGradMngr::setLastPath(const std::string& p) {
  if (p == FLastPath) return;
  FLastPath = p;
  notify();
}

bool CGradMngr::load(const std::string& path, bool append) {
  return warnUnlessRead(kGradSetLabel, ReadGradFile(path, *this, append));
}

bool CGradMngr::save(const std::string& path) {
  return warnUnlessSaved(kGradSetLabel, WriteGradFile(path, *this));
}

// ---------------------------------------------------------------- records

TStatus WriteGradRecord(TStream& s, const CColorSlotGroup& stops, const SGradAttr& attr) {
  if (!stops.isPacked()) return ST_GRAD_CANNOT_WRITE;
  const std::u16string& name = stops.getName();
  const uint32_t nameBytes = uint32_t(name.size()) * 2;
  // The byte length of the name goes into 16 bits: 0x7FFF characters make 65534 bytes, and one
  // more would overflow.
  if (name.size() > 0x7FFF) return ST_GRAD_CANNOT_WRITE;
  const uint32_t pad = ((nameBytes + 3) & ~3u) - nameBytes;
  const int32_t n = stops.EndIdx() + 1;
  return GuardedChunkWrite(s, [&](TStream& st) -> TStatus {
    std::vector<uint8_t> b(kGradRecordHeadBytes + nameBytes + pad + size_t(n) * sizeof(sCRSlot), 0);
    putLE32(b.data(), kTagGradRecord);
    // The size leaves out the tag and itself, hence 28 for the rest of the 36-byte head. Two stops
    // and a three-character name, padded from 6 to 8 bytes, give 48 + 8 + 28 = 84.
    putLE32(b.data() + 4, uint32_t(n) * 24 + nameBytes + pad + 28);
    putLE16(b.data() + 8, attr.enbAttr ? 1 : 0);
    putLE16(b.data() + 10, 2);
    putLE16(b.data() + 12, attr.gradType);
    putLE16(b.data() + 14, attr.gradMap);
    putLE16(b.data() + 16, attr.gradRep);
    putLE16(b.data() + 18, uint16_t(attr.gradRepCnt));
    putLE16(b.data() + 30, uint16_t(n));
    putLE16(b.data() + 32, 24);
    putLE16(b.data() + 34, uint16_t(nameBytes));
    for (size_t i = 0; i < name.size(); ++i) putLE16(b.data() + 36 + 2 * i, uint16_t(name[i]));
    uint8_t* p = b.data() + kGradRecordHeadBytes + nameBytes + pad;
    for (int32_t i = 0; i < n; ++i) {
      const sCRSlot* sl = stops.getSlot(i);
      if (!sl) return ST_GRAD_CANNOT_WRITE;
      // The stop is stored as it lies in memory, so the layout of sCRSlot is part of the file
      // format and its size has to stay 24.
      std::memcpy(p + size_t(i) * 24, sl, 24);
    }
    return st.WriteBuffer(b.data(), int64_t(b.size()));
  });
}

TStatus ReadGradRecord(TStream& s, CColorSlotGroup& stops, SGradAttr& attr) {
  const int64_t start = s.getPosition();
  auto fail = [&](TStatus st) {
    s.setPosition(start);
    return st;
  };
  try {
    uint8_t h[kGradRecordHeadBytes];
    if (s.ReadBuffer(h, sizeof h) != ST_OK) return fail(ST_READ_FAILED);
    if (getLE32(h) != kTagGradRecord) return fail(ST_WRONG_TAG);
    const uint16_t version = getLE16(h + 10);
    if (version > 2) return fail(ST_BAD_VERSION);
    const uint32_t size = getLE32(h + 4);
    SGradAttr a{};
    a.enbAttr = getLE16(h + 8) & 1;
    a.gradType = uint8_t(std::min<uint16_t>(getLE16(h + 12), 3));
    a.gradMap = uint8_t(std::min<uint16_t>(getLE16(h + 14), 2));
    a.gradRep = uint8_t(std::min<uint16_t>(getLE16(h + 16), 2));
    a.gradRepCnt = getLE16(h + 18);
    const uint32_t nameBytes = getLE16(h + 34);
    const uint32_t pad = ((nameBytes + 3) & ~3u) - nameBytes;
    if (int64_t(size) < int64_t(nameBytes) + 28 + pad) return fail(ST_GRAD_RECORD_SMALL);
    std::u16string name;
    if (nameBytes) {
      if (version >= 2) {
        if (TStatus st = ReadWideString(s, nameBytes, name)) return fail(st);
      } else {
        std::string t;
        if (TStatus st = ReadAnsiString(s, nameBytes, t)) return fail(st);
        name = fileUtf8ToUtf16(t);
      }
    }
    if (pad && !s.setPosition(s.getPosition() + pad)) return fail(ST_READ_FAILED);
    // Stops are collected in a local group, so the caller's stops and attr stay untouched if a
    // later read fails.
    CColorSlotGroup g(16);
    g.setName(name);
    int64_t r = int64_t(size) - (int64_t(nameBytes) + 28 + pad);
    // The number of stops follows from the record size, not from the count in the head: size 84
    // with a 6-byte name leaves 48 bytes, so two stops. A remainder under 24 bytes is not read.
    for (int32_t i = 0; r >= 24; ++i, r -= 24) {
      sCRSlot sl;
      if (s.ReadBuffer(&sl, 24) != ST_OK) return fail(ST_READ_FAILED);
      if (!g.setColor(i, sl)) return fail(ST_GRAD_NOT_ADDED);
    }
    if (g.SlotMaxIdx() + 1 < 2) return fail(ST_GRAD_CANNOT_WRITE);
    stops = std::move(g);
    attr = a;
    return ST_OK;
  } catch (...) {
    return fail(ST_EXCEPTION);
  }
}

// ---------------------------------------------------------------- files

TStatus WriteGradFile(const std::string& path, CGradMngr& list) {
  const int32_t records = list.count() - (list.hasSpecialGrad() ? 1 : 0);
  if (records <= 0) return ST_GRAD_NOTHING;
  const TStatus st = SaveFileSafely(path, [&](TStream& s) -> TStatus {
    uint8_t h[kGradHeadBytes] = {};
    putLE32(h, kTagGradSet);
    putLE32(h + 4, 24);
    putLE16(h + 8, 2);
    putLE16(h + 10, uint16_t(records));
    putLE32(h + 12, list.isUsingSpecialGrad() ? 1 : 0);
    int32_t cur = list.getCurIndex();
    // The stored index counts entries without the special one: with that at 0, current entry 3 is
    // stored as 2. No selection is stored as 0xFFFF.
    if (list.hasSpecialGrad() && !list.isUsingSpecialGrad() && cur > list.getSpecialIdx()) --cur;
    putLE16(h + 16, uint16_t(cur));
    putLE16(h + 18, list.hasSpecialGrad() ? uint16_t(list.getSpecialIdx()) : 0xFFFF);
    if (s.WriteBuffer(h, sizeof h) != ST_OK) return ST_WRITE_FAILED;
    for (int32_t i = 0; i < list.count(); ++i) {
      if (list.isSpecialIdx(i)) continue;
      const CGradObj* g = list.getGrad(i);
      if (TStatus e = WriteGradRecord(s, *g->getColorSlotGroup(), g->attr)) return e;
    }
    return ST_OK;
  });
  if (st == ST_OK) {
    list.setLastPath(path);
    list.setModified(false);
  }
  return st;
}

// A status other than ST_OK does not mean the list is unchanged: if the file breaks off after some
// good records, those are taken over and the reason is still returned.
TStatus ReadGradFile(const std::string& path, CGradMngr& list, bool append, int32_t* missing) try {
  if (missing) *missing = 0;
  TStatus why = ST_OK;
  auto f = safeCreateFileStream(path, fmOpenRead | fmShareDenyWrite, &why);
  if (!f) return why == ST_FILE_NOT_FOUND ? ST_FILE_NOT_FOUND : ST_FILE_NOT_OPEN;
  uint8_t h[kGradHeadBytes];
  if (f->ReadBuffer(h, sizeof h) != ST_OK) return ST_READ_FAILED;
  if (getLE32(h) != kTagGradSet) return ST_WRONG_TAG;
  if (getLE32(h + 4) != 24) return ST_WRONG_SIZE;
  const uint16_t version = getLE16(h + 8);
  if (version > 2) return ST_BAD_VERSION;
  const int32_t wantedAll = getLE16(h + 10);
  if (wantedAll == 0) return ST_GRAD_NOTHING;
  const uint32_t fore = bgraToWord(list.FProfile->colorFG, kColTagFore);
  const uint32_t back = bgraToWord(list.FProfile->colorBG, kColTagBack);

  // The user's list stays as it was until the file has given at least one record.
  std::vector<std::unique_ptr<CGradObj>> got;
  // An older file that replaces the list gets a foreground-to-background gradient in front. It
  // does not count as read, so a file without one good record is still refused.
  if (!append && version < 2) got.push_back(std::make_unique<CGradObj>(fore, back, u""));
  int64_t remaining = f->getSize() - kGradHeadBytes;
  int32_t wanted = wantedAll, read = 0;
  TStatus loop = ST_OK;
  while (wanted > 0 && remaining > 0) {
    uint8_t rh[8];
    if (f->ReadBuffer(rh, 8) != ST_OK) {
      loop = ST_READ_FAILED;
      break;
    }
    const uint32_t size = getLE32(rh + 4);
    if (int64_t(size) > remaining - 8) {
      loop = ST_SEEK_FAILED;
      break;
    }
    const int64_t body = f->getPosition();
    // ReadGradRecord expects the tag, so the 8 bytes are given back first. A record with another
    // tag or bad contents is passed over and does not lower wanted.
    if (getLE32(rh) == kTagGradRecord && f->setPosition(body - 8)) {
      auto g = std::make_unique<CGradObj>();
      SGradAttr a{};
      if (ReadGradRecord(*f, *g->getColorSlotGroup(), a) == ST_OK) {
        g->attr = a;
        g->refresh();
        got.push_back(std::move(g));
        ++read;
        --wanted;
      }
    }
    // The next record is found from the size field, wherever ReadGradRecord stopped.
    if (!f->setPosition(body + size)) {
      loop = ST_SEEK_FAILED;
      break;
    }
    remaining -= int64_t(size) + 8;
  }
  if (read == 0) return ST_GRAD_NOTHING;

  if (!append) list.reset();
  for (auto& g : got) list.FList.push_back(std::move(g));
  if (!append) {
    // Version 2 files, and older ones with the flag bit set, open at the first entry. Otherwise
    // the stored index moves up by one for the gradient put in front: 2 becomes 3.
    const bool first = version >= 2 || (getLE32(h + 12) & 1);
    const int32_t stored = int16_t(getLE16(h + 16));
    list.setCurGrad(first ? 0 : std::clamp(stored + 1, 0, list.count() - 1));
    list.setLastPath(path);
  }
  list.setColors(fore, back);
  SGradAttr ca;
  list.GetCommonAttr(ca);
  // Setting the shared attributes to their present values passes them on to the new entries that
  // have none of their own.
  list.SetCommonAttr(ca);
  list.setModified(append);
  warnUnreadEntries(wantedAll, read, missing, kGradSetLabel);
  return loop;
} catch (...) {
  // A file may still ask for more than can be had; it is refused, not fatal.
  return ST_EXCEPTION;
}

}  // namespace zv
