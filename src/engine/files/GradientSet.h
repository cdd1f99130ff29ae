// The user's list of gradient presets (CGradMngr) and its file, the gradient set
// (.zgs): a "GRST" head and one "ZGRD" record per gradient. The list may hold a
// special first entry that always runs from the foreground colour to white; it is
// never written to a file.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "brush/Gradient.h"
#include "files/ChunkUtil.h"

namespace zv {

constexpr uint32_t kTagGradSet = chunkTag("GRST");
constexpr uint32_t kTagGradRecord = chunkTag("ZGRD");
constexpr uint32_t kGradHeadBytes = 32;
constexpr uint32_t kGradRecordHeadBytes = 36;

enum : TStatus {
  ST_GRAD_RECORD_SMALL = 11,
  ST_GRAD_CANNOT_WRITE = 20,
  ST_GRAD_NOTHING = 37,
  ST_GRAD_NOT_ADDED = 48,
};

// What the list takes from the application profile; the desktop program keeps it in
// step with the profile and saves it back.
struct SGradProfile {
  SGradAttr attr{0, gtLinear, gmNormal, grTimes, 1};
  uint32_t colorFG = 0x000000, colorBG = 0xFFFFFF;  // sBGRA of the current colours
};

class CGradMngr {
 public:
  explicit CGradMngr(bool sp, SGradProfile* profile = nullptr);

  bool useSpecialIndex(bool sw);
  bool hasSpecialGrad() const { return FSpecialIdx >= 0; }
  bool isSpecialIdx(int32_t idx) const { return FSpecialIdx >= 0 && idx == FSpecialIdx; }
  bool isUsingSpecialGrad() const { return hasSpecialGrad() && FGradIdx == FSpecialIdx; }
  CGradObj* getSpecialGrad() const { return hasSpecialGrad() ? getGrad(FSpecialIdx) : nullptr; }
  int32_t getSpecialIdx() const { return FSpecialIdx; }

  int32_t count() const { return int32_t(FList.size()); }
  bool isValidIndex(int32_t idx) const { return idx >= 0 && idx < count(); }
  bool hasCurGrad() const { return count() > 0 && isValidIndex(FGradIdx); }
  CGradObj* getGrad(int32_t idx) const { return isValidIndex(idx) ? FList[size_t(idx)].get() : nullptr; }
  CGradObj* getActiveGrad() const { return hasCurGrad() ? getGrad(FGradIdx) : nullptr; }
  int32_t getCurIndex() const { return FGradIdx; }
  CGradObj* getCurModGrad() const { return FModGrad.get(); }

  int32_t reset();
  int32_t setCurGrad(int32_t n);
  int32_t appendGrad(uint32_t c0, uint32_t c1);
  int32_t appendGrad(std::unique_ptr<CGradObj> grad);
  // Before idx (an invalid idx appends); the index it went to, -1 on failure.
  int32_t insertGrad(int32_t idx, std::unique_ptr<CGradObj> grad);
  bool deleteGrad(int32_t idx);
  CGradObj* makeModifiedGrad();
  bool changeModGradAttr(const SGradAttr& attr, bool newid);
  bool setColors(uint32_t fore, uint32_t back);
  void GetCommonAttr(SGradAttr& a) const;
  void SetCommonAttr(const SGradAttr& a);
  void saveProfile();
  bool makeDefault();
  bool createTestGrad();

  bool Modified() const { return FModified; }
  void setModified(bool v);
  const std::string& LastPath() const { return FLastPath; }
  void setLastPath(const std::string& p);
  std::function<void(CGradMngr&)> OnChange;

  // With a message on failure (the label of the set and the status).
  bool load(const std::string& path, bool append);
  bool save(const std::string& path);

 private:
  friend TStatus ReadGradFile(const std::string& path, CGradMngr& list, bool append, int32_t* missing);
  void notify() {
    if (OnChange) OnChange(*this);
  }
  std::unique_ptr<CGradObj> makeSpecial() const;

  int32_t FSpecialIdx = -1;
  int32_t FGradIdx = -1;
  std::vector<std::unique_ptr<CGradObj>> FList;
  std::unique_ptr<CGradObj> FModGrad;
  SGradAttr FComAttr{0, gtLinear, gmNormal, grTimes, 1};
  bool FModified = false;
  std::string FLastPath;
  SGradProfile FOwnProfile;
  SGradProfile* FProfile;
};

// One record at the stream position; on failure the stream is cut back where it began.
TStatus WriteGradRecord(TStream& s, const CColorSlotGroup& stops, const SGradAttr& attr);
// One record from the stream position into the group and attributes; on failure the
// stream goes back to the record's start.
TStatus ReadGradRecord(TStream& s, CColorSlotGroup& stops, SGradAttr& attr);

// Saves through a temporary file: a failure leaves any previous file as it was.
TStatus WriteGradFile(const std::string& path, CGradMngr& list);
// Reads into a new list and takes it over only when at least one record was read; the
// number of records the head promised but the file did not give lands in *missing.
TStatus ReadGradFile(const std::string& path, CGradMngr& list, bool append, int32_t* missing = nullptr);

}  // namespace zv
