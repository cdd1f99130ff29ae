#include "document/commands/PaperFilterDialog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "document/Paper.h"
#include "filters/FilterCodes.h"
#include "filters/Histogram.h"
#include "pixels/channel.h"
#include "pixels/vtc.h"

namespace zv {

TFilterDialogModel::TFilterDialogModel(const SFilterInfo& f) : m_filter(f) {}

SFltRecord TFilterDialogModel::openingValues(const SFilterInfo& f) {
  const SFltRecord last = lastFilterValues(f);
  SFltRecord r;
  r.len = recordLength(f.record);
  // The blur, neighbourhood, stylize, distortion and generator dialogs open with their
  // last-used values; the radial blur's centre opens in the middle of the area.
  static constexpr const char* kOpenLast[] = {"gaussian-blur", "noise", "mosaic", "median", "motion-blur",
                                              "radial-blur", "emboss", "diffuse", "tiles", "halftone",
                                              "polar", "wave", "twirl", "clouds-rock", "plasma"};
  const bool openLast = std::any_of(std::begin(kOpenLast), std::end(kOpenLast),
                                    [&](const char* n) { return std::strcmp(f.name, n) == 0; });
  for (const SFltKey& k : f.keys) {
    // Flags (linear, colourise aside) and the single-value dialogs keep their last values.
    const bool keep = (k.kind == eFltKeyKind::flag && std::strcmp(k.name, "colourise") != 0) ||
                      f.code == kFltPosterize ||
                      (f.code == kFltThreshold && std::strcmp(k.name, "threshold") == 0) ||
                      (openLast && !(f.code == kFltRadialBlur &&
                                     (std::strcmp(k.name, "x") == 0 || std::strcmp(k.name, "y") == 0)));
    const double v = keep ? filterKeyValue(last, k) : k.def;
    std::string why;
    // A float in full: six decimals would move a reopened Single (a wave's phase) off the
    // value last recorded, so OK on an unchanged dialog would record something else.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    setFilterKey(f, r, k.name, k.kind == eFltKeyKind::float32 ? std::string(buf) : std::to_string(int64_t(v)), why);
  }
  if (f.code == kFltThreshold) r.bytes[1] = 1;  // the dialog's threshold uses the colour-keeping table
  return r;
}

bool TFilterDialogModel::Attach(CFlt4Core* core, bool previewChecked) {
  if (!core || !core->CheckParams()) return false;
  m_core = core;
  m_cur = openingValues(m_filter);
  m_pre = SFltRecord{};
  m_pre.len = m_cur.len;
  m_preview = m_prePreview = previewChecked;
  return true;
}

bool TFilterDialogModel::NeedsUpdate() const {
  return m_preview != m_prePreview || std::memcmp(m_cur.bytes, m_pre.bytes, sizeof m_cur.bytes) != 0;
}

bool TFilterDialogModel::CanUpdateAll(bool force) {
  if (!m_core || (!force && !NeedsUpdate())) return false;
  m_pre = m_cur;
  m_prePreview = m_preview;
  if (!m_preview) return false;
  ++m_previews;
  return m_core->Updates(m_cur.data(), m_cur.len);
}

bool TFilterDialogModel::ValueChange(eSync kind, uint32_t nowMs) {
  m_lastTime = nowMs;
  m_timer = kind == syncDelayed;
  return kind == syncNow && CanUpdateAll(false);
}

bool TFilterDialogModel::TimerTick(uint32_t nowMs) {
  if (!m_timer || nowMs - m_lastTime < kPreviewDelayMs) return false;
  m_timer = false;
  return CanUpdateAll(false);
}

void TFilterDialogModel::SetPreviewChecked(bool on) {
  m_preview = on;
  m_prePreview = on;
  if (!m_core) return;
  if (on) {
    m_pre = m_cur;
    ++m_previews;
    m_core->Updates(m_cur.data(), m_cur.len);
  } else {
    m_core->Revert(false);
  }
}

void TFilterDialogModel::Ok() {
  storeLastFilterValues(m_filter, m_cur);
}

// ---- the preview frame ----

TPreviewFilterModel::TPreviewFilterModel(int32_t boxW, int32_t boxH) {
  m_geo.boxW = std::max(boxW, 1);
  m_geo.boxH = std::max(boxH, 1);
}

bool TPreviewFilterModel::Attach(CFlt4Core* core) {
  if (!core || !core->CheckParams()) return false;
  m_core = core;
  CBlockVMTC& s = *core->LayerData()->imageTC;
  m_geo.srcW = s.Width();
  m_geo.srcH = s.Height();
  m_geo.dstW = m_geo.cropW = std::min(m_geo.boxW, m_geo.srcW);
  m_geo.dstH = m_geo.cropH = std::min(m_geo.boxH, m_geo.srcH);
  m_geo.setZoom(100.0);
  const sRect& r = core->maskRect();
  // The frame opens on what the filter will change: the painted part of the area when
  // there is one (the middle of a large layer is often still empty), else the area.
  sRect shown = r, painted;
  if (core->LayerData()->findRect(painted) && intersectRect(painted, r)) shown = painted;
  m_geo.centreOn(shown.x0, shown.y0, shown.x1, shown.y1);
  return rectArea(r) > 0;
}

bool TPreviewFilterModel::Render(const void* argp, int32_t args, bool fast) {
  if (!m_core) return false;
  CBlockVMTC& layer = *m_core->LayerData()->imageTC;
  const sBox crop{m_geo.srcLeft, m_geo.srcTop, m_geo.cropW, m_geo.cropH};
  auto img = std::make_unique<TMTC>(crop.w, crop.h);
  if (!img->isEnable()) return false;
  img->fillAll(0);
  auto copyFrom = [&](CBlockVMTC& from) {
    sPos dp{0, 0};
    sBox b = crop;
    if (b.x < 0) dp.x = -b.x, b.w += b.x, b.x = 0;
    if (b.y < 0) dp.y = -b.y, b.h += b.y, b.y = 0;
    if (b.w > 0 && b.h > 0) from.bltTo(*img, dp, b, 255, false);
  };
  if (fast) {
    TMTC* flow = m_core->FlowImage() ? m_core->FlowImage()->Image() : nullptr;
    if (!flow) return false;
    sPos dp{0, 0};
    sBox b = crop;
    img->copyArea(*flow, dp, b);
    m_crop = std::move(img);
    return true;
  }
  // The layer's own pixels under the crop are kept and put back afterwards, so a preview
  // on the document stays whole while the frame computes from the backup.
  const sRect view = boxToRect(crop);
  sRect area = view;
  if (!intersectRect(area, rectOfSize({layer.Width(), layer.Height()}))) area = {0, 0, 0, 0};
  const sBox ab = rectToBox(area);
  TMTC keep(std::max(ab.w, 1), std::max(ab.h, 1));
  if (!keep.isEnable()) return false;
  if (ab.w > 0 && ab.h > 0) {
    sPos dp{0, 0};
    sBox b = ab;
    layer.bltTo(keep, dp, b, 255, false);
  }
  auto putBack = [&](bool fromBackup) {
    if (ab.w <= 0 || ab.h <= 0) return;
    sPos dp{ab.x, ab.y};
    if (fromBackup) {
      sBox b = ab;
      layer.copyArea(*m_core->bkupTC(), dp, b);
    } else {
      sBox b{0, 0, ab.w, ab.h};
      layer.bltFrom(keep, dp, b, 255);
    }
  };
  putBack(true);
  bool ok = false;
  try {
    ok = m_core->Filter(argp, args, &view);
  } catch (...) {
    putBack(false);
    throw;
  }
  if (ok) copyFrom(layer);
  putBack(false);
  if (!ok) return false;
  m_crop = std::move(img);
  return true;
}

}  // namespace zv
