// The list of a document's selection masks: slots (possibly empty), the active
// index, a running number for default captions, the paper size and the largest
// preview size; and the operations the selection commands are built from.
// Operations that take a mask out of the list hand it back to the caller, who
// passes it to undo or lets it go.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pixels/ScaleImage.h"
#include "pixels/mask2.h"

namespace zv {

// How a coverage channel is combined with the existing mask.
enum eMaskAddType : int32_t { matNew = 0, matAdd = 1, matSub = 2, matAnd = 3 };

// The texts of the list.
extern const char* const kMaskCaptionText;       // the default caption, followed by a number
extern const char* const kExtendMaskFailedText;  // warning of makeExtendMask
extern const char* const kZoomMaskFailedText;    // debug output of the resized copies

// The menu caption of a combination mode; empty for any other value.
std::string maskAddTypeCaption(int32_t mat);

// The area-average resampler between two masks. Reading never commits a block
// of the source; the destination's blocks are committed as they are written.
class CScaleMaskImage : public CScaleImage8 {
 public:
  CBlockVCH* srcImg = nullptr;
  CBlockVCH* dstImg = nullptr;
  CScaleMaskImage(CBlockVCH* src, CBlockVCH* dst);
  const void* srcPixelAddr(int32_t x, int32_t y) override;
  void* dstPixelAddr(int32_t x, int32_t y) override;

 private:
  uint8_t FSpare = 0;  // stands in for a pixel whose block could not be had
};

// Resamples the whole of src onto the whole of dst; dst gives back uniform blocks.
bool resampleMask(CBlockVCH& src, CBlockVCH& dst);


class CMaskMngr {
 public:
  using Mask = std::unique_ptr<CMaskData>;

  explicit CMaskMngr(int32_t cap);
  ~CMaskMngr();
  CMaskMngr(const CMaskMngr&) = delete;
  CMaskMngr& operator=(const CMaskMngr&) = delete;

  // ---- properties ----
  int32_t ActiveIndex() const { return FCurIndex; }
  int32_t getCurIndex() const { return FCurIndex; }
  int32_t TotalNumber() const { return FTotalNum; }
  void setTotalNumber(int32_t n) { FTotalNum = n; }
  sSize PaperSize() const { return FPaperSize; }
  // Store the value when it changes and redraw every preview.
  void setMaxPreviewSize(sSize s);
  void setPaperSize(sSize s);

  // ---- slots and indexes ----
  bool chkIndex(int32_t idx) const { return idx >= 0 && idx < getMaskCount(); }
  int32_t getMaskCount() const { return int32_t(FItems.size()); }
  int32_t getMaxIndex() const { return getMaskCount() - 1; }
  CMaskData* getMask(int32_t idx) const { return chkIndex(idx) ? FItems[size_t(idx)].get() : nullptr; }
  CMaskData* getActiveMask() const { return getMask(FCurIndex); }
  bool hasMask(int32_t idx) const { return getMask(idx) != nullptr; }
  bool hasMask() const { return !FItems.empty(); }
  bool hasActiveMask() const { return hasMask(FCurIndex); }
  int32_t setCurIndex(int32_t idx);
  void chkCurIndex();
  void renumberIndex();
  int32_t resetTotalNum(int32_t n);
  bool setDefaultCaption(int32_t idx, int32_t d);
  int32_t insertAt(int32_t idx, Mask md);
  // Returns the replaced slot; for an invalid idx md is appended and null returned.
  Mask replaceAt(int32_t idx, Mask md);
  Mask removeAt(int32_t idx);
  void deleteAt(int32_t idx);
  int32_t deleteAll();
  int32_t insertMask(int32_t idx);
  int32_t insertMask(int32_t idx, Mask md);
  bool insertMask(int32_t idx, const TChannel& src, sSize sz, TPoint ofs, eMaskAddType mat);
  int32_t duplicateMask(int32_t idx);
  int32_t moveMask(int32_t dst, int32_t src);
  bool deleteMask(int32_t idx, Mask& md);
  bool removeMask(int32_t idx, Mask& md);
  bool replaceMask(int32_t idx, Mask& md);

  // ---- geometry and values ----
  // True when md has an image lying wholly on the paper.
  bool getMaskRect(const CMaskData* md, sRect& r) const;
  bool hasExtendSize(int32_t idx, sSize APaperSize) const;
  int32_t findMaxRect(sRect& ar) const;
  int32_t getMaskValue(int32_t AX, int32_t AY, int32_t AIndex) const;
  uint64_t calcMemSize() const;
  bool updatePreview(CMaskData* md);
  bool updatePreview() { return updatePreview(getActiveMask()); }
  void updatePreviewAll();

  // ---- building and combining ----
  // src is a coverage channel of size sz whose pixel (0, 0) lies at document
  // point -ofs: ofs is the view offset of a mask made from it.
  Mask createMask(int32_t idx, const TChannel& src, sSize sz, TPoint ofs, eMaskAddType mat);
  Mask createNewMask(int32_t idx, const TChannel& src, sSize sz, TPoint ofs);
  Mask createAddMask(int32_t idx, const TChannel& src, sSize sz, TPoint ofs);
  Mask createSubMask(int32_t idx, const TChannel& src, sSize sz, TPoint ofs);
  Mask createAndMask(int32_t idx, const TChannel& src, sSize sz, TPoint ofs);
  bool replaceMask(int32_t idx, const TChannel& src, sSize sz, TPoint ofs, Mask& mask, eMaskAddType mat);
  bool bindMask(int32_t dst, int32_t src, Mask& md, eMaskAddType mat);

  // ---- whole-mask operations ----
  bool invertMask(int32_t idx);
  bool invertMaskEx(int32_t idx, Mask& omd);
  bool makeExtendMask(CMaskData& md, Mask& nmd);
  bool cutOutside(int32_t idx, Mask& md);
  bool cutOutside(int32_t idx);
  bool shrinkSize(int32_t idx, Mask& md);
  bool shrinkSize(int32_t idx);

  // ---- resampling for a new paper size ----
  // All or nothing: when one mask cannot be made every slot stays as it was.
  std::unique_ptr<CMaskMngr> makeResizedCopyOld(sSize size) { return makeResizedCopy(size, 1); }
  std::unique_ptr<CMaskMngr> makeResizedCopyHQ(sSize size) { return makeResizedCopy(size, 2); }
  // In two steps, for a command that changes more than the masks: every mask
  // resampled aside (mode 1 the old routine, 2 the HQ one), false when
  // one cannot be made; then the slots traded for them, which trading again undoes.
  bool makeResolutionMasks(sSize size, int mode, std::vector<Mask>& made);
  void tradeMasks(std::vector<Mask>& made) noexcept;

 private:
  Mask makeResizeMask(int32_t idx, sSize size, int mode);
  std::unique_ptr<CMaskMngr> makeResizedCopy(sSize size, int mode);
  // Rebuilds the levels and the preview of a mask the list made.
  void finishMask(CMaskData& md);
  // A new mask of the union U of the existing mask and src, src copied in at its place.
  Mask unionWithSource(int32_t idx, CMaskData& old, const TChannel& src, sSize sz, TPoint ofs, sRect& oldInU);
  bool replaceSlotKeepingTitle(int32_t idx, Mask nmd, Mask& md);

  std::vector<Mask> FItems;
  int32_t FCurIndex = -1;
  int32_t FTotalNum = 0;
  sSize FMaxPreviewSize{0, 0};
  sSize FPaperSize{0, 0};
};

}  // namespace zv
