/*
 * Keeps the nib and the brush preset that owns one, including how their pictures, ripmaps and
 * icons are taken over, copied and released. A picture nib is set up through attachImage or
 * attachRipmap, which drop the former picture and let takePicture derive zoom and size. MakeRipmap
 * later moves the picture from FOwnImage into a list of reduced copies, while shapeCH goes on
 * pointing at the same picture. A preset's copy passes its nib on to the nib's own copy. Running
 * out of memory for a picture, ripmap or icon is caught here and reported as false or null.
 */
#include "brush/penObjects.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

#include "pixels/ScaleImage.h"
#include "pixels/channel.h"

namespace zv {

namespace {

// Nibs and brush presets count apart.
std::atomic<int32_t> g_nibCounter{1};
std::atomic<int32_t> g_methodCounter{1};

constexpr int32_t kMaxIconSide = 128;

// A copy of src, or an exception when it cannot be made.
std::unique_ptr<TChannel> cloneChannel(const TChannel& src) {
  // A channel can come out disabled without throwing, so that case is turned into bad_alloc here.
  // A source that is itself disabled passes through as a disabled copy, which attachImage then
  // refuses.
  auto c = std::make_unique<TChannel>(src);
  if (src.isEnable() && !c->isEnable()) throw std::bad_alloc();
  return c;
}

// The position of sample j along an axis of source length s that has n samples.
float samplePos(bool halved, int32_t s, int32_t n, int32_t j) {
  // A halved axis steps by exactly 2. With s = 8 and n = 4 the positions are 0.5, 2.5, 4.5, 6.5;
  // with s = 5 and n = 3 the extent is taken as 6 and they are -0.5, 1.5, 3.5.
  if (!halved) return 0.5f + static_cast<float>(j);
  const bool even = (s % 2) == 0;
  const float extent = static_cast<float>(even ? s : s + 1);
  return (even ? 0.5f : -0.5f) + static_cast<float>(j) * extent / static_cast<float>(n);
}

// src with its width and/or height halved (rounded up), sampled bilinearly;
// places outside the picture count as empty (255).
std::unique_ptr<TChannel> halve(const TChannel& src, bool hx, bool hy) {
  const int32_t sw = src.width(), sh = src.height();
  const int32_t nw = hx ? (sw + 1) / 2 : sw, nh = hy ? (sh + 1) / 2 : sh;
  auto d = std::make_unique<TChannel>(nw, nh);
  if (!d->isEnable()) throw std::bad_alloc();
  for (int32_t y = 0; y < nh; ++y) {
    const float py = samplePos(hy, sh, nh, y);
    for (int32_t x = 0; x < nw; ++x) *d->byteAt(x, y) = src.GetBilinerValue(samplePos(hx, sw, nw, x), py, 255);
  }
  return d;
}

}  // namespace

TPenRipmap::~TPenRipmap() = default;

// Makes a deep copy or returns null, never a partial list. Each entry is dereferenced, so the
// source must hold no empty slots.
TPenRipmapRef CopyRipmap(const TPenRipmap& src) {
  try {
    auto r = std::make_shared<TPenRipmap>();
    r->columns.reserve(src.columns.size());
    for (const auto& col : src.columns) {
      std::vector<std::unique_ptr<TChannel>> c;
      c.reserve(col.size());
      for (const auto& ch : col) c.push_back(cloneChannel(*ch));
      r->columns.push_back(std::move(c));
    }
    return r;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

SPenParam InitPenParam(float radiusPx) {
  SPenParam p{};
  // The radius is stored in hundredths of a pixel: 10 becomes 1000.
  p.radius = static_cast<int32_t>(std::nearbyint(static_cast<double>(radiusPx) * 100.0));
  p.radiusMin = 1000;
  p.flatRate = 1000;
  p.degree = 0;
  return p;
}

SPenShapeData ClearedPenShapeData() {
  SPenShapeData d;
  d.map = {GMAP_LINEAR, 0, 0};
  d.param = InitPenParam(10);
  d.attr = {0};
  return d;
}

// True means the record changed. An identical one returns early and spares the call to buildMap,
// which in any case runs only while mapMaxIdx is not negative.
bool CGradeMapObj::setParam(const SGradeMapParam& p) {
  if (std::memcmp(&p, &mapParam, sizeof p) == 0) return false;
  mapParam = p;
  if (mapMaxIdx >= 0) buildMap();
  return true;
}

// ---- CPenShapeObj ----

CPenShapeObj::CPenShapeObj() : Fid(g_nibCounter.fetch_add(1)), penParam(InitPenParam(10)) {}

// Takes no number from the counter; the nib still gets one as soon as a picture is attached,
// through takePicture.
CPenShapeObj::CPenShapeObj(SUnnumbered) : penParam(InitPenParam(10)) {}

CPenShapeObj::~CPenShapeObj() {
  releaseImage();
}

int32_t CPenShapeObj::setNewID() {
  const int32_t old = Fid;
  Fid = g_nibCounter.fetch_add(1);
  return old;
}

int32_t CPenShapeObj::setID(int32_t n) {
  const int32_t old = Fid;
  Fid = n;
  return old;
}

// The record is filled in even when the answer is false; the result only tells whether it applies
// to this nib.
bool CPenShapeObj::getFormerData(TzV2PenAttr& a) const {
  a = zV2PenAttr;
  return enable && shapeType == pstStd;
}

bool CPenShapeObj::setDataOnly(const SGradeMapParam* map, const SPenParam* prm, const SPenAttr* atr) {
  if (map) gradMap = *map;
  if (prm) penParam = *prm;
  if (atr) penAttr = *atr;
  return true;
}

// Changes the type but does not free a picture. Callers that want it gone call releaseImage first,
// as copy and clearImage do.
bool CPenShapeObj::setData(const SGradeMapParam* map, const SPenParam* prm, const SPenAttr* atr) {
  enable = true;
  shapeType = pstStd;
  return setDataOnly(map, prm, atr);
}

bool CPenShapeObj::setData(const TzV2PenAttr& former, const SPenParam* prm, const SPenAttr* atr) {
  enable = true;
  shapeType = pstStd;
  zV2PenAttr = former;
  return setDataOnly(nullptr, prm, atr);
}

bool CPenShapeObj::copy(const CPenShapeObj& obj) {
  if (!obj.enable) return false;
  if (obj.shapeType == pstStd) {
    releaseImage();
    const bool r = setData(&obj.gradMap, &obj.penParam, &obj.penAttr);
    zV2PenAttr = obj.zV2PenAttr;
    return r;
  }
  if (obj.shapeType != pstImage || !obj.shapeCH) return false;
  // This has to come before setImage, because it sets the type to pstStd and attachImage then
  // makes it pstImage.
  if (!setData(&obj.gradMap, &obj.penParam, &obj.penAttr)) return false;
  zV2PenAttr = obj.zV2PenAttr;
  if (!setImage(*obj.shapeCH, false)) return false;
  // Attaching the picture has reset the zoom, so the source's zoom is applied last. The result is
  // ignored because an unchanged zoom also gives false. The ripmap is not copied; ImageRipmap
  // builds it on demand.
  changeZoom(obj.zoomRate);
  return true;
}

bool CPenShapeObj::setAntiOff(bool sw) {
  const int32_t v = sw ? 1 : 0;
  if (penAttr.antiOff == v) return false;
  penAttr.antiOff = v;
  return true;
}

void CPenShapeObj::ConvertToNewAirMapType() {
  // Round top is the starting point and stays for smooth edges and unlisted types. ABMAP_FLAT90
  // keeps it too and differs only in its flat rate.
  gradMap = {GMAP_ROUNDTOP, 0, 0};
  if (zV2PenAttr.SmoothEdge) return;
  switch (zV2PenAttr.AirMapType) {
    case ABMAP_FLAT90:
      gradMap.flatRate = 1000;
      break;
    case ABMAP_CIRCLE:
      gradMap.mapType = GMAP_CIRCLE;
      break;
    case ABMAP_LINEAR:
      gradMap.mapType = GMAP_LINEAR;
      break;
    case ABMAP_PINTOP:
      gradMap.mapType = GMAP_PINTOP;
      break;
    default:
      break;
  }
}

bool CPenShapeObj::hasImage() const {
  return shapeType == pstImage && shapeCH && shapeCH->isEnable();
}

// For a picture this is the longer side times the zoom percentage: 64 at 150 gives 96. Otherwise
// the radius in hundredths is doubled and scaled in one division: 1000 / 50 = 20 pixels.
float CPenShapeObj::RealDiameter() const {
  if (hasImage()) return static_cast<float>(imageRadius) * static_cast<float>(zoomRate) / 100.0f;
  return static_cast<float>(penParam.radius) / 50.0f;
}

// shapeCH only borrows from FOwnImage or the ripmap list, so it is cleared along with them. The
// shape type is left for the caller to set.
void CPenShapeObj::releaseImage() {
  if (!shapeCH) return;
  if (FHasRipmap) {
    shapeChannelRipmap.reset();  // a shared list lives on with its other holders
    FHasRipmap = FRefRipmap = false;
  }
  FOwnImage.reset();
  shapeCH = nullptr;
  FreeIcon();
  zoomRng = {100, 100};
  zoomRate = 100;
  imageRadius = 0;
}

void CPenShapeObj::takePicture(bool ini) {
  const int32_t w = shapeCH->width(), h = shapeCH->height();
  const int32_t l = std::max(w, h), s = std::min(w, h);
  // Despite its name this holds the full longer side, unscaled.
  imageRadius = l;
  // The limits keep the zoomed short side at about 4 pixels or more and the long side at 2048 or
  // less. A 1024 x 20 picture gets 20 to 200 percent. For 4096 x 1 the range is empty (400 to 50)
  // and the zoom becomes 50.
  zoomRng.min = std::max(1, 400 / s);
  zoomRng.max = std::min(500, 204800 / l);
  zoomRate = std::min(std::max(100, zoomRng.min), zoomRng.max);  // the maximum wins an empty range
  // For a picture nib the radius field carries the zoom times 100. Both branches store the same
  // radius, but ini also resets the other pen parameters.
  if (ini)
    penParam = InitPenParam(static_cast<float>(zoomRate));
  else
    penParam.radius = zoomRate * 100;
  setNewID();
}

bool CPenShapeObj::attachImage(std::unique_ptr<TChannel> ch, bool ini) {
  // A picture without pixels has no zoom range to derive.
  if (!ch || !ch->isEnable() || ch->width() <= 0 || ch->height() <= 0) return false;
  // Released only after the checks, so a refused picture leaves the nib as it was.
  releaseImage();
  shapeType = pstImage;
  FOwnImage = std::move(ch);
  shapeCH = FOwnImage.get();
  takePicture(ini);
  return true;
}

// The copy is made before anything is released, so src may even be this nib's current picture.
bool CPenShapeObj::setImage(const TChannel& src, bool ini) {
  std::unique_ptr<TChannel> c;
  try {
    c = cloneChannel(src);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return attachImage(std::move(c), ini);
}

bool CPenShapeObj::attachRipmap(const TPenRipmapRef& ripmaps, bool ini, bool ref) {
  shapeType = pstImage;
  // Attaching the list already held changes neither zoom nor number.
  if (FHasRipmap && ripmaps == shapeChannelRipmap) return true;
  if (!ripmaps || ripmaps->columns.empty() || ripmaps->columns[0].empty() || !ripmaps->columns[0][0] ||
      !ripmaps->columns[0][0]->isEnable() || ripmaps->columns[0][0]->width() <= 0 ||
      ripmaps->columns[0][0]->height() <= 0)
    return false;
  // The list is shared or copied before the old picture goes, so a failed copy does not cost the
  // nib its picture.
  TPenRipmapRef list = ref ? ripmaps : CopyRipmap(*ripmaps);
  if (!list) return false;
  releaseImage();
  shapeChannelRipmap = std::move(list);
  FRefRipmap = ref;
  shapeCH = shapeChannelRipmap->columns[0][0].get();
  takePicture(ini);
  FHasRipmap = true;
  return true;
}

// False also when the zoom is already v. The radius must follow the zoom, as takePicture sets it.
bool CPenShapeObj::changeZoom(int32_t v) {
  if (!hasImage() || v == zoomRate || v < zoomRng.min || v > zoomRng.max) return false;
  zoomRate = v;
  penParam.radius = v * 100;
  return true;
}

bool CPenShapeObj::clearImage() {
  releaseImage();
  const SPenParam p = InitPenParam(10);
  return setData(nullptr, &p, nullptr);
}

bool CPenShapeObj::MakeRipmap() {
  if (!shapeCH) return false;
  if (FHasRipmap) return true;
  try {
    // Built beside the picture; the list takes the picture over only once the
    // whole build has succeeded, so a failure leaves the nib as it was.
    auto r = std::make_shared<TPenRipmap>();
    // Column i starts with both sides halved i times, and each further entry halves only the
    // height. A 16 x 16 picture gives 16x16, 16x8, 16x4, 16x2, then 8x8, 8x4, 8x2, then 4x4, 4x2,
    // then 2x2.
    r->columns.emplace_back();
    r->columns[0].push_back(nullptr);  // the picture's slot
    const TChannel* last = shapeCH;
    while (last->height() > 2) {
      r->columns[0].push_back(halve(*last, false, true));
      last = r->columns[0].back().get();
    }
    const TChannel* first = shapeCH;
    while (first->width() > 2) {
      std::vector<std::unique_ptr<TChannel>> col;
      col.push_back(halve(*first, true, true));
      while (col.back()->height() > 2) col.push_back(halve(*col.back(), false, true));
      r->columns.push_back(std::move(col));
      first = r->columns.back().front().get();
    }
    // Moving the pointer does not move the channel, so shapeCH stays valid.
    r->columns[0][0] = std::move(FOwnImage);
    shapeChannelRipmap = std::move(r);
    FHasRipmap = true;
    FRefRipmap = false;
    return true;
  } catch (const std::bad_alloc&) {
    return false;  // the nib keeps its picture and stays without a ripmap
  }
}

// The reference is empty when there is no picture or the build failed, and it follows later
// changes to the nib.
const TPenRipmapRef& CPenShapeObj::ImageRipmap() {
  if (!FHasRipmap) MakeRipmap();
  return shapeChannelRipmap;
}

// ---- CPenMethodObj ----

void ResetStrokeParam(SStrokeParam& s) {
  std::memset(&s, 0, sizeof s);
  s.opaque = 1000;
  s.prsGamma = 100;
  s.spacing = 100;
  s.smooth = 1;
  s.interpolateType = iptBSpline;
  s.startDist = 10;
  s.endDist = 10;
  s.autoSpace = 1;
}

SPenMethodData ResetPenMethodData() {
  SPenMethodData d;
  std::memset(&d, 0, sizeof d);
  d.renderAttr.renderVersion = prVersion6;
  ResetStrokeParam(d.strokeParam);
  return d;
}

CPenMethodObj::CPenMethodObj() : Fid(g_methodCounter.fetch_add(1)), methodData(ResetPenMethodData()) {}

CPenMethodObj::~CPenMethodObj() = default;

// Without a render attribute the preset is disabled, but its stored data stays.
bool CPenMethodObj::setData(const SPenRenderAttr* ratr, const SPenRenderOpt* ropt, const SStrokeParam* sprm) {
  enable = ratr != nullptr;
  if (!ratr) return false;
  methodData.renderAttr = *ratr;
  if (ropt) methodData.renderOpt = *ropt;
  if (sprm) methodData.strokeParam = *sprm;
  return true;
}

bool CPenMethodObj::setData(const SPenMethodData* d) {
  if (!d) return setData(nullptr, nullptr, nullptr);
  return setData(&d->renderAttr, &d->renderOpt, &d->strokeParam);
}

bool CPenMethodObj::attachShape(std::unique_ptr<CPenShapeObj> obj) {
  shapeObj = std::move(obj);
  return true;
}

// An existing nib is filled in place, not replaced.
bool CPenMethodObj::setShape(const CPenShapeObj* obj) {
  if (!obj) return false;
  if (!shapeObj) shapeObj = std::make_unique<CPenShapeObj>();
  return shapeObj->copy(*obj);
}

bool CPenMethodObj::setShape(const SPenShapeData* shp) {
  if (!shp) return false;
  if (!shapeObj) shapeObj = std::make_unique<CPenShapeObj>();
  return shapeObj->setData(*shp);
}

// The preset keeps its own number. A failed icon does not affect the result, whereas a failed nib
// does.
bool CPenMethodObj::copy(const CPenMethodObj& obj) {
  if (!obj.enable) return false;
  methodName = obj.methodName;
  setIcon(obj.orgIconTC.get());
  const bool data = setData(&obj.methodData);
  bool nib = true;
  if (obj.shapeObj) {
    nib = setShape(obj.shapeObj.get());
  } else {
    shapeObj.reset();
  }
  return data && nib;
}

bool CPenMethodObj::setIcon(const TMTC* tc) {
  // The old icons go first, so tc must not be this preset's own icon. Passing none counts as a
  // successful removal.
  orgIconTC.reset();
  curIconTC.reset();
  if (!tc || !tc->isEnable()) return true;
  try {
    if (tc->width() <= kMaxIconSide && tc->height() <= kMaxIconSide) {
      orgIconTC = std::make_unique<TMTC>(*tc);
      if (!orgIconTC->isEnable()) orgIconTC.reset();
    } else {
      orgIconTC = makeFittedImage({kMaxIconSide, kMaxIconSide}, *tc, true, false, 0);
    }
    // The small icon is made from the stored one, already reduced if a side exceeded 128. If it
    // comes out disabled, the stored icon remains, yet the result and hasIcon are false.
    if (orgIconTC && orgIconTC->isEnable()) curIconTC = makeFittedImage({32, 32}, *orgIconTC, false, false, 0);
  } catch (const std::bad_alloc&) {
    orgIconTC.reset();
    curIconTC.reset();
  }
  if (!orgIconTC) return false;
  return curIconTC && curIconTC->isEnable();
}

bool CPenMethodObj::hasIcon() const {
  return orgIconTC && orgIconTC->isEnable() && curIconTC && curIconTC->isEnable();
}

}  // namespace zv
