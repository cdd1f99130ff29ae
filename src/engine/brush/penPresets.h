// The nib list and the brush list of the tool window: owning lists with a current
// item, a modified flag, the path they were last read from or written to and a change
// event. Their files and the default start-up lists are in files/PenPresetFile.h.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "brush/modedef2.h"
#include "brush/penObjects.h"

namespace zv {

// What the two lists share: ownership, the current index, the flag, the path, the event.
template <class Obj, class Self>
class CPresetList {
 public:
  int32_t count() const { return int32_t(items.size()); }
  bool isValid(int32_t idx) const { return idx >= 0 && idx < count(); }
  bool isValidEx(int32_t idx) const { return idx >= -1 && idx < count(); }
  int32_t getCurIndex() const { return curIndex; }
  Obj* getObj(int32_t idx) const { return isValid(idx) ? items[size_t(idx)].get() : nullptr; }
  Obj* getCurObj() const { return getObj(curIndex); }
  bool setCurIndex(int32_t idx) {
    const bool ok = isValid(idx);
    if (ok) curIndex = idx;
    notify();
    return ok;
  }
  bool setCurIndexEx(int32_t idx) {
    const bool ok = isValidEx(idx);
    if (ok) curIndex = idx;
    notify();
    return ok;
  }
  bool Modified() const { return FModified; }
  void setModified(bool v) {
    FModified = v;
    notify();
  }
  // Clears the flag without telling anyone.
  void clearModifiedQuietly() { FModified = false; }
  const std::string& LastPath() const { return FLastPath; }
  void setLastPath(const std::string& p) {
    if (p == FLastPath) return;
    FLastPath = p;
    notify();
  }
  std::function<void(Self&)> OnChange;

  // -1 unless 0 <= idx <= count; the list takes obj over.
  int32_t insertObj(int32_t idx, std::unique_ptr<Obj> obj) {
    if (!obj || idx < 0 || idx > count()) return -1;
    items.insert(items.begin() + idx, std::move(obj));
    setModified(true);
    return idx;
  }
  int32_t appendObj(std::unique_ptr<Obj> obj) { return insertObj(count(), std::move(obj)); }
  bool deleteObj(int32_t idx) {
    if (!isValid(idx)) return false;
    items.erase(items.begin() + idx);
    if (curIndex > count() - 1) curIndex = count() - 1;
    setModified(true);
    return true;
  }
  // Empties the list; returns how many it held.
  int32_t reset() {
    const int32_t n = count();
    while (count() > 0) deleteObj(0);
    curIndex = -1;
    return n;
  }
  // Takes the item out of the list without freeing it (a failed read's undo).
  std::unique_ptr<Obj> detach(int32_t idx) {
    if (!isValid(idx)) return nullptr;
    auto o = std::move(items[size_t(idx)]);
    items.erase(items.begin() + idx);
    return o;
  }

 protected:
  void notify() {
    if (OnChange) OnChange(static_cast<Self&>(*this));
  }
  std::vector<std::unique_ptr<Obj>> items;
  int32_t curIndex = -1;
  bool FModified = false;
  std::string FLastPath;
};

class CPenShapeMngr : public CPresetList<CPenShapeObj, CPenShapeMngr> {
 public:
  // A new standard nib from the record; -1 when it cannot be added.
  int32_t appendShape(const SPenShapeData& d);
  int32_t appendShape(std::unique_ptr<CPenShapeObj> obj) { return appendObj(std::move(obj)); }
  int32_t appendShapeDup(const CPenShapeObj* src);
  int32_t insertShape(int32_t idx, std::unique_ptr<CPenShapeObj> obj) { return insertObj(idx, std::move(obj)); }
  bool deleteShape(int32_t idx) { return deleteObj(idx); }
  // The seven built-in nibs, added at the end; the first item becomes current.
  int32_t appendDefaultShapes();
  bool makeDefault();
};

// The nine paint modes the brush list keeps a brush of.
bool IsObsoleteMethodMode(TPaintMode m);

class CPenMethodMngr : public CPresetList<CPenMethodObj, CPenMethodMngr> {
 public:
  int32_t appendMethod(const SPenMethodData* mtd, const SPenShapeData* shp, const std::string* name);
  int32_t appendMethod(std::unique_ptr<CPenMethodObj> obj) { return appendObj(std::move(obj)); }
  int32_t appendMethodDup(const CPenMethodObj* src);
  int32_t insertMethod(int32_t idx, std::unique_ptr<CPenMethodObj> obj) { return insertObj(idx, std::move(obj)); }
  bool deleteMethod(int32_t idx) { return deleteObj(idx); }
  // Drops brushes of the obsolete modes; true when all nine modes are present.
  bool check();
  // Adds a default brush for every missing mode; true when all nine are present.
  bool makeDefault();
};

}  // namespace zv
