// The nib, the brush preset and the grade-map object as far as the brush
// parameter conversions read and write them: their records, the nib's picture
// with its zoom and ripmap, and the preset's data, name and stored icon. The
// preset lists, their files, icons for the tool window and the grade table
// itself belong elsewhere.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "brush/penRecords.h"
#include "pixels/exUtils.h"

namespace zv {

class TChannel;
class TMTC;

enum ePenShapeType : uint8_t { pstStd, pstImage, pstMaxNum };

#pragma pack(push, 1)
// The records of a standard tip together, as a nib hands them out.
struct SPenShapeData {
  SGradeMapParam map;
  SPenParam param;
  SPenAttr attr;
};
#pragma pack(pop)
static_assert(sizeof(SPenShapeData) == 29);
// The cleared record: a linear grade map and a round tip of radius 10 pixels.
SPenShapeData ClearedPenShapeData();

// The scaled copies of a nib's picture: column k holds the picture with its
// width halved k times, and channel j of it the height halved k + j times.
struct TPenRipmap {
  std::vector<std::vector<std::unique_ptr<TChannel>>> columns;
  ~TPenRipmap();
};
// A ripmap is shared between a nib and the brush sets that refer to it, so a
// reference can never outlive the list it points at.
using TPenRipmapRef = std::shared_ptr<TPenRipmap>;

// A new list of new lists of copies of every channel; none when memory runs out.
TPenRipmapRef CopyRipmap(const TPenRipmap& src);

// Pen parameters initialised from a radius in pixels.
SPenParam InitPenParam(float radiusPx);

// The fall-off table of the fourth-generation renderer (alpha x 65536 by distance and by
// squared distance); the conversions use its parameters only. Create builds the table.
class CGradeMapObj {
 public:
  CGradeMapObj() = default;
  explicit CGradeMapObj(const SGradeMapParam& p) : mapParam(p) {}
  bool Create(int32_t max);
  bool start(int32_t max);
  bool buildMap();
  bool isEnable() const { return enable; }
  const SGradeMapParam& Param() const { return mapParam; }
  int32_t MaxIndex() const { return mapMaxIdx; }
  const std::vector<int32_t>& MapTable() const { return mapAry; }
  // Returns whether the record differed; a built table follows it.
  bool setParam(const SGradeMapParam& p);

 private:
  bool enable = true;
  std::vector<int32_t> mapAry, sqMapAry;
  SGradeMapParam mapParam{GMAP_LINEAR, 0, 0};
  int32_t mapMaxIdx = -1;
};

// One nib: a standard tip (the records) or an image tip (an 8-bit picture, 0
// where the tip is solid, 255 where it is empty, with its zoom and ripmap).
class CPenShapeObj {
 public:
  // A disabled standard tip of radius 10 pixels with a new identifier.
  CPenShapeObj();
  // The same without an identifier, for a nib that is only shown (a brush's sample):
  // the nibs a document records keep the identifiers they would have had.
  struct SUnnumbered {};
  explicit CPenShapeObj(SUnnumbered);
  ~CPenShapeObj();
  CPenShapeObj(const CPenShapeObj&) = delete;
  CPenShapeObj& operator=(const CPenShapeObj&) = delete;

  int32_t ID() const { return Fid; }
  int32_t setNewID();
  int32_t setID(int32_t n);
  bool isEnable() const { return enable; }
  ePenShapeType getShapeType() const { return shapeType; }
  const std::u16string& Name() const { return Fname; }
  void setName(const std::u16string& n) { Fname = n; }

  const SGradeMapParam& getGradeMap() const { return gradMap; }
  const SPenParam& getPenParam() const { return penParam; }
  const SPenAttr& getPenAttr() const { return penAttr; }
  bool isAntiOff() const { return penAttr.antiOff != 0; }
  bool getFormerData(TzV2PenAttr& a) const;
  void setFormerData(const TzV2PenAttr& a) { zV2PenAttr = a; }

  // Whichever records are given are copied; always true.
  bool setDataOnly(const SGradeMapParam* map, const SPenParam* prm, const SPenAttr* atr);
  // An enabled standard tip; a picture the nib may hold is kept but unused.
  bool setData(const SGradeMapParam* map, const SPenParam* prm, const SPenAttr* atr);
  // The same with the former attribute; the grade map is kept.
  bool setData(const TzV2PenAttr& former, const SPenParam* prm, const SPenAttr* atr);
  bool setData(const SPenShapeData& d) { return setData(&d.map, &d.param, &d.attr); }
  // Makes this nib a copy of obj (not its name; an image copy gets a new identifier).
  bool copy(const CPenShapeObj& obj);

  float getRadiusMinSingle() const { return static_cast<float>(penParam.radiusMin) / 1000.0f; }
  bool setAntiOff(bool sw);
  // The grade map from the former attribute, and the former attribute from the grade map.
  void ConvertToNewAirMapType();

  // ---- the picture ----
  bool hasImage() const;
  const TChannel* Image() const { return shapeCH; }
  int32_t getZoomRate() const { return zoomRate; }
  sRange ZoomRange() const { return zoomRng; }
  float getImageScale() const { return static_cast<float>(zoomRate) / 100.0f; }
  int32_t ImageR() const { return imageRadius; }
  bool HasRipmap() const { return FHasRipmap; }
  bool isRefRipmap() const { return FRefRipmap; }
  // The ripmap, built on first use; none when it cannot be.
  const TPenRipmapRef& ImageRipmap();
  float RealDiameter() const;
  float RealRadius() const { return RealDiameter() / 2; }

  // Takes ch over; with ini the pen parameters start from a radius of the zoom rate.
  bool attachImage(std::unique_ptr<TChannel> ch, bool ini);
  bool setImage(const TChannel& src, bool ini);
  // With ref the nib shares the list, without it takes a deep copy.
  bool attachRipmap(const TPenRipmapRef& ripmaps, bool ini, bool ref);
  bool changeZoom(int32_t v);
  bool clearImage();
  bool MakeRipmap();
  // No icons are cached by this build; kept for the callers that free them.
  void FreeIcon() {}

 private:
  void releaseImage();
  void takePicture(bool ini);

  bool enable = false;
  ePenShapeType shapeType = pstStd;
  int32_t Fid = 0;
  SGradeMapParam gradMap{GMAP_LINEAR, 0, 0};
  SPenParam penParam{};
  SPenAttr penAttr{0};
  TzV2PenAttr zV2PenAttr{0, 0};
  std::u16string Fname;
  sRange zoomRng{100, 100};
  int32_t zoomRate = 100;
  TChannel* shapeCH = nullptr;              // the picture: FOwnImage's or the ripmap's first channel
  std::unique_ptr<TChannel> FOwnImage;      // the picture when there is no ripmap
  bool FHasRipmap = false, FRefRipmap = false;
  float shapeScale = 0;
  TPenRipmapRef shapeChannelRipmap;
  int32_t imageRadius = 0;
};

// One brush preset: a named brush of one paint mode with its own nib.
class CPenMethodObj {
 public:
  CPenMethodObj();
  ~CPenMethodObj();
  CPenMethodObj(const CPenMethodObj&) = delete;
  CPenMethodObj& operator=(const CPenMethodObj&) = delete;

  int32_t ID() const { return Fid; }
  bool isEnable() const { return enable; }
  const std::string& Name() const { return methodName; }
  void setName(const std::string& n) { methodName = n; }
  const SPenMethodData& data() const { return methodData; }
  const SPenRenderAttr& getRenderAttr() const { return methodData.renderAttr; }
  const SStrokeParam& getStrokeParam() const { return methodData.strokeParam; }

  // Without ratr the brush is disabled and the result false; otherwise the
  // attribute and whichever other parts are given are copied.
  bool setData(const SPenRenderAttr* ratr, const SPenRenderOpt* ropt, const SStrokeParam* sprm);
  bool setData(const SPenMethodData* d);

  CPenShapeObj* getShapeObj() const { return shapeObj.get(); }
  bool hasShape() const { return shapeObj && shapeObj->isEnable(); }
  // Frees the current nib and takes obj (which may be none).
  bool attachShape(std::unique_ptr<CPenShapeObj> obj);
  // Creates the nib when missing and makes it a copy of obj (or that standard tip).
  bool setShape(const CPenShapeObj* obj);
  bool setShape(const SPenShapeData* shp);
  // The name, stored icon, data and nib of obj; false when obj is not enabled.
  bool copy(const CPenMethodObj& obj);

  // The stored icon: a copy of tc, fitted into 128 x 128 when larger, and the 32 x 32
  // icon of the list made from it; none removes both.
  bool setIcon(const TMTC* tc);
  const TMTC* getOrgIconTC() const { return orgIconTC.get(); }
  const TMTC* getIconTC() const { return curIconTC.get(); }
  bool hasIcon() const;

 private:
  bool enable = false;
  int32_t Fid = 0;
  std::string methodName;
  SPenMethodData methodData{};
  std::unique_ptr<CPenShapeObj> shapeObj;
  std::unique_ptr<TMTC> orgIconTC;
  std::unique_ptr<TMTC> curIconTC;
};

// Stroke parameters reset: opacity 1000, gamma 100, spacing 100, smoothing 1,
// B-spline, start and end distance 10, automatic spacing, the rest zero.
void ResetStrokeParam(SStrokeParam& s);
// The reset method data: render attribute, options and stroke parameters reset.
SPenMethodData ResetPenMethodData();

}  // namespace zv
