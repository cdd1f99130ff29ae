/*
 * Lets the user set the floor filter's values and give the ceiling and the floor a texture each,
 * previewing as they go. The parameters live in the base form's record bytes, while the texture
 * images and their source sizes live in the form's own record; Floor() joins the two. The preview
 * kernel receives the parameter bytes and takes the images from the open form through one shared
 * pointer, set in Attach and cleared by the destructor. On OK the values are stored for Repeat,
 * the preview core is reverted and destroyed, and the filter then runs with the joined record.
 */
#include "dialogs/filters/FloorDialog.h"

#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <cmath>
#include <cstring>
#include <numbers>

#include "document/Paper.h"
#include "pixels/channel.h"
#include "ui/ModCtrls.h"
#include "ui/Trackbar.h"

namespace zv {

namespace {

// The number rows among the keys: offset across, eye height, offset along.
constexpr int kRowX = 0, kRowEye = 1, kRowZ = 2;

// The open dialog's record; the preview kernel takes its textures.
TFormFloor4* gOpenFloor = nullptr;

// Without a core or a paper the layer's texture counts as 72 dpi.
int32_t paperDpi(const CFlt4Core* core) {
  return core && core->paper() ? core->paper()->PaperDPI() : 72;
}

}  // namespace

// Refuses to draw when no form is open or the bytes are not exactly one parameter block. The
// texture fields are written again after the copy, so flags and sizes agree with the images even
// if the bytes were taken before a texture changed.
bool floorDialogKernel(sFlt4Params* p, const void* obj, int32_t len) {
  if (!gOpenFloor || !obj || len != kFltFloorParamLen) return false;
  SFltFloor f = gOpenFloor->Floor();
  std::memcpy(&f.sfloor, obj, sizeof f.sfloor);
  gOpenFloor->textureFields(f.sfloor);
  return floorKernel(p, &f, kFltFloorLen);
}

TFormFloor4::TFormFloor4(QWidget* parent) : TFormFilter(*findFilter("floor"), parent) {
  initFltFloor(m_floor);
  // The base constructor has sized the body by now, so its height is where the two texture rows
  // can start.
  const int top = m_body->height() + 4;
  const char* names[2] = {QT_TR_NOOP("Ceiling texture"), QT_TR_NOOP("Floor texture")};
  for (int i = 0; i < 2; ++i) {
    const int y = top + i * 26;
    auto* l = new QLabel(QObject::tr(names[i]), m_body);
    l->setGeometry(0, y, 100, 22);
    m_browse[i] = new QPushButton(QObject::tr("Browse..."), m_body);
    m_browse[i]->setGeometry(100, y, 54, 22);
    m_clear[i] = new QPushButton(QObject::tr("Layer"), m_body);
    m_clear[i]->setGeometry(156, y, 48, 22);
    QObject::connect(m_browse[i], &QPushButton::clicked, this, [this, i] {
      const QString path = QFileDialog::getOpenFileName(this, QObject::tr("Texture"), QString(),
                                                        QObject::tr("Images (*.png *.jpg *.jpeg *.bmp *.gif)"));
      if (path.isEmpty()) return;
      // A failed load leaves the earlier texture in place, so there is nothing new to preview.
      if (!LoadTexture(i, path)) {
        QMessageBox::warning(this, windowTitle(), QObject::tr("The image file cannot be opened.\n") + path);
        return;
      }
      ValueChange(false);
    });
    QObject::connect(m_clear[i], &QPushButton::clicked, this, [this, i] {
      if (ClearTexture(i)) ValueChange(false);
    });
  }
  layoutBody(208, top + 54);
  enableTextureButtons();
  // The record keeps the offsets plus 50 and the eye's distance below the ceiling; the
  // rows show them as the painter sets them.
  const QList<TNumEdit*> edits = m_body->findChildren<TNumEdit*>();
  // Rows are found by their position among the body's number boxes, so adding or reordering boxes
  // there moves what kRowX, kRowEye and kRowZ point at. The size checks only skip missing rows.
  for (int row : {kRowX, kRowZ})
    if (row < edits.size()) {
      TNumMngr* n = edits[row]->Associate();
      n->SetValues(0, -999, 999);
      n->SetWraps(true, -50, 50);
      n->SetValueDefault(0);
    }
  if (kRowEye < edits.size()) {
    TNumMngr* n = edits[kRowEye]->Associate();
    n->SetValues(0, -100, 100);
    n->SetValueDefault(0);
    n->Amount = n->AmountLow = n->AmountHigh = 1;
    edits[kRowEye]->SetFormatString("%1.0f");
  }
  // Default leaves the rows at the record's defaults; these three start at 0.
  QObject::connect(m_default, &QPushButton::clicked, this, [this] {
    // Qt runs slots in the order they were connected, so this one follows any the base constructor
    // put on the button, and its zeros stand.
    const QList<TNumEdit*> e = m_body->findChildren<TNumEdit*>();
    for (int row : {kRowX, kRowEye, kRowZ})
      if (row < e.size()) e[row]->Associate()->SetValue(0);
  });
}

TNumMngr* TFormFloor4::OffsetX() const {
  const QList<TNumEdit*> e = m_body->findChildren<TNumEdit*>();
  return kRowX < e.size() ? e[kRowX]->Associate() : nullptr;
}
TNumMngr* TFormFloor4::EyeHeight() const {
  const QList<TNumEdit*> e = m_body->findChildren<TNumEdit*>();
  return kRowEye < e.size() ? e[kRowEye]->Associate() : nullptr;
}

// The base form fills the rows from the raw record first; the three relative rows are then
// overwritten. A recorded x of 50 shows as 0. With a skyheight of 300, a recorded y of 75 shows as
// 75 * 200 / 300 - 100 = -50. ReadControls does the reverse, so both must change together.
void TFormFloor4::LoadControls() {
  TFormFilter::LoadControls();
  SFltFloorParam p;
  std::memcpy(&p, m_model.CurParam().bytes, sizeof p);
  const QList<TNumEdit*> edits = m_body->findChildren<TNumEdit*>();
  const QList<TGraphicTrackbar*> bars = m_body->findChildren<TGraphicTrackbar*>();
  // The flag is put back to what it was rather than cleared, because Attach calls this with it
  // already set.
  const bool was = m_updateNow;
  m_updateNow = true;
  const auto show = [&](int row, double v) {
    if (row >= edits.size() || row >= bars.size() || !std::isfinite(v)) return;
    edits[row]->Associate()->SetValue(float(v));
    bars[row]->SetPosition(edits[row]->Associate()->Position());
  };
  show(kRowX, double(p.x) - 50);
  show(kRowZ, double(p.z) - 50);
  // A skyheight of 0 would divide by zero, so the eye then shows halfway between the planes.
  show(kRowEye, p.skyheight > 0 ? std::round(double(p.y) * 200.0 / p.skyheight - 100.0) : 0.0);
  m_updateNow = was;
}

TFormFloor4::~TFormFloor4() {
  // Another form may have registered itself since; its pointer must stay.
  if (gOpenFloor == this) gOpenFloor = nullptr;
}

bool TFormFloor4::Attach(CFlt4Core* core) {
  if (!core || !core->FlowImage() || !core->FlowImage()->Image()) return false;
  m_core = core;
  // The form is registered and both textures are set before the base Attach, so a preview started
  // from there already finds them. If the base fails, the registration lasts until the destructor.
  gOpenFloor = this;
  for (int i = 0; i < 2; ++i) setTexture(i, *core->FlowImage()->Image(), core->maskRect(), {}, paperDpi(core));
  m_loaded[0] = m_loaded[1] = false;
  if (!TFormFilter::Attach(core)) return false;
  // The dialog always opens as the form was laid out: the far colour chosen, the layer
  // kept and the planes endless, whatever the last run chose (that serves Repeat).
  const SFilterInfo& f = m_model.filter();
  SFltRecord& r = m_model.CurParam();
  std::string why;
  // These keys change the record, not the controls. LoadControls has to follow before anything
  // reads the controls, or the old boxes would be written back over them.
  for (auto [key, v] : {std::pair{"transparent", "0"}, {"keep-layer", "1"}, {"infinite", "1"}})
    setFilterKey(f, r, key, v, why);
  m_updateNow = true;
  LoadControls();
  m_updateNow = false;
  ValueChange(false);
  return true;
}

// When no texture can be made from the rectangle, the plane keeps its former image, path and
// sizes.
void TFormFloor4::setTexture(int i, const TMTC& img, const sRect& r, const std::string& path, int32_t dpi) {
  std::shared_ptr<TMTC> t = makeFloorTexture(img, r);
  if (!t) return;
  m_floor.stex[i].tc = std::move(t);
  m_floor.stex[i].path = path;
  m_floor.stex[i].dpi = dpi;
  // The plane repeats by the source's own size, whatever size the texture image has.
  const uint16_t w = uint16_t(std::min(r.x1 - r.x0, 65535)), h = uint16_t(std::min(r.y1 - r.y0, 65535));
  (i == 0 ? m_floor.sfloor.tex0w : m_floor.sfloor.tex1w) = w;
  (i == 0 ? m_floor.sfloor.tex0h : m_floor.sfloor.tex1h) = h;
}

bool TFormFloor4::LoadTexture(int i, const QString& path) {
  QImage q(path);
  if (q.isNull() || q.width() < 1 || q.height() < 1) return false;
  // A fixed format of four bytes a pixel lets each row be copied whole, whatever the file's own
  // format was.
  q = q.convertToFormat(QImage::Format_ARGB32);
  TMTC img(q.width(), q.height());
  if (!img.isEnable()) return false;
  for (int y = 0; y < q.height(); ++y)
    std::memcpy(img.pixel(0, y), q.constScanLine(y), size_t(q.width()) * 4);
  // Qt gives dots per metre: 3780 * 0.0254 rounds to 96 dpi. A file that states no resolution
  // counts as 72.
  const int32_t dpi = q.dotsPerMeterX() > 0 ? int32_t(std::lround(q.dotsPerMeterX() * 0.0254)) : 72;
  setTexture(i, img, rectOfSize(img.size()), path.toStdString(), dpi);
  m_loaded[i] = true;
  enableTextureButtons();
  return true;
}

bool TFormFloor4::ClearTexture(int i) {
  if (!m_core || !m_core->FlowImage() || !m_core->FlowImage()->Image()) return false;
  const TMTC& flow = *m_core->FlowImage()->Image();
  // The layer's picture as the flow image shows it, not the rectangle the dialog opened with.
  const sSize vs = m_core->FlowImage()->viewSize;
  // Without a usable view size the whole flow image serves. The view is cut to the image's bounds,
  // and if nothing is left the plane keeps its texture.
  sRect view = vs.x > 0 && vs.y > 0 ? rectOfSize(vs) : rectOfSize(flow.size());
  if (!intersectRect(view, rectOfSize(flow.size()))) return false;
  setTexture(i, flow, view, {}, paperDpi(m_core));
  m_loaded[i] = false;
  enableTextureButtons();
  return true;
}

void TFormFloor4::enableTextureButtons() {
  for (int i = 0; i < 2; ++i)
    if (m_clear[i]) m_clear[i]->setEnabled(m_loaded[i]);
}

// The base form must read first: the eye's y is worked out from the skyheight in the record, and
// the three relative rows replace what the base wrote for them.
void TFormFloor4::ReadControls() {
  TFormFilter::ReadControls();
  {
    SFltRecord& r = m_model.CurParam();
    SFltFloorParam p;
    // The record is a plain byte array, so it is edited through a typed copy and written back.
    std::memcpy(&p, r.bytes, sizeof p);
    const QList<TNumEdit*> edits = m_body->findChildren<TNumEdit*>();
    const auto value = [&](int row) {
      return row < edits.size() ? int32_t(fltRoundHalfAway(edits[row]->Associate()->Value())) : 0;
    };
    // The inverse of LoadControls: an offset of -50 is recorded as 0, and an eye at -50 under a
    // skyheight of 300 as 50 * 1.5 = 75.
    p.x = value(kRowX) + 50;
    p.z = value(kRowZ) + 50;
    p.y = float(value(kRowEye) + 100) * (float(p.skyheight) / 200.0f);
    std::memcpy(r.bytes, &p, sizeof p);
  }
  // The parts of the record the rows do not carry: which textures are loaded and their
  // sources' sizes, and the version of records made now.
  SFltRecord& r = m_model.CurParam();
  SFltFloorParam p;
  std::memcpy(&p, r.bytes, sizeof p);
  textureFields(p);
  std::memcpy(r.bytes, &p, sizeof p);
}

void TFormFloor4::textureFields(SFltFloorParam& p) const {
  // Bit 0 stands for a loaded ceiling and bit 1 for a loaded floor, so a floor alone gives 2. The
  // sizes are filled in for layer textures as well.
  p.texTypeFlag = uint8_t((m_loaded[0] ? 1 : 0) | (m_loaded[1] ? 2 : 0));
  p.tex0w = m_floor.sfloor.tex0w;
  p.tex0h = m_floor.sfloor.tex0h;
  p.tex1w = m_floor.sfloor.tex1w;
  p.tex1h = m_floor.sfloor.tex1h;
  p.version = 3;
}

SFltFloor TFormFloor4::Floor() {
  SFltFloor f = m_floor;
  // This copy overwrites the texture sizes along with the parameters, which is why textureFields
  // comes after it.
  std::memcpy(&f.sfloor, m_model.CurParam().bytes, sizeof f.sfloor);
  textureFields(f.sfloor);
  return f;
}

void TFormFloor4::accept() {
  ReadControls();
  // Repeat's values: the record's, with a loaded texture and its source's size.
  const SFltFloor f = Floor();
  const SFltFloorParam& p = f.sfloor;
  // Starts from the stored values, so a texture loaded in an earlier run stays in them when this
  // run uses the layer; the loaded flags tell which one applies.
  SFloorLast l = lastFloorParams();
  // The record keeps its angles in radians and Repeat's values whole degrees: 1.5708 becomes 90.
  const auto deg = [](float rad) { return int32_t(std::lround(double(rad) * 180.0 / std::numbers::pi)); };
  l.x = p.x - 50;
  l.z = p.z - 50;
  l.heading = deg(p.head);
  l.pitch = deg(p.pitch);
  l.distance = p.eye2scr;
  l.height = p.skyheight;
  l.y = p.skyheight > 0 ? int32_t(std::lround(double(p.y) * 200.0 / p.skyheight - 100.0)) : 0;
  l.transparent = p.clear != 0;
  l.farColour = p.farcol.u32() | 0xFF000000u;
  l.opacity = p.alpha;
  l.farDistance = p.maxfar;
  l.infinite = p.drawfar != 0;
  l.keepLayer = p.useOrgPic != 0;
  l.ceiling = (p.texEnbFlag & 1) != 0;
  l.floor = (p.texEnbFlag & 2) != 0;
  l.ceilingLoaded = m_loaded[0];
  l.floorLoaded = m_loaded[1];
  if (m_loaded[0]) l.ceilingTex = f.stex[0].tc, l.ceilingW = p.tex0w, l.ceilingH = p.tex0h;
  if (m_loaded[1]) l.floorTex = f.stex[1].tc, l.floorW = p.tex1w, l.floorH = p.tex1h;
  l.preview = CheckBoxPreview->isChecked();
  setLastFloorParams(l);
  TFormFilter::accept();
}

bool ExecFloorDialog(QWidget* parent, CFlt4Core& core, SFltFloor& record) {
  TFormFloor4 dlg(parent);
  if (!dlg.Attach(&core)) return false;
  bool ok = false;
  try {
    // The core is reverted whether the dialog ends by OK, Cancel or an exception, because the
    // caller applies the filter itself. The record is written only on OK.
    ok = dlg.exec() == QDialog::Accepted;
  } catch (...) {
    core.Revert(false);
    throw;
  }
  core.Revert(false);
  if (ok) record = dlg.Floor();
  return ok;
}

bool TQtFilterWindow::floorCommand(TPaper& paper, TFlowImage* flow, int32_t idx, bool useLast) {
  return doFilterFloorDialog(paper, flow, idx, useLast, *this);
}

bool doFilterFloorDialog(TPaper& paper, TFlowImage* flow, int32_t idx, bool useLast, TQtFilterWindow& win) {
  if (useLast) return doFilterFloor(paper, flow, idx, nullptr, win);
  if (!flow || !win.canAcceptEditCmd(paper)) return false;
  SFltFloor r;
  {
    // The block ends the preview core before the real run. The preview hook is declared after the
    // core, so it is removed while the core still exists.
    CFlt4Core core(&paper, flow, idx, floorDialogKernel, true);
    if (!core.CheckParams()) {
      // Only a lack of memory is reported; other refusals end quietly.
      if (core.lackedMemory()) paper.err_memHandler();
      return false;
    }
    const TQtFilterWindow::TPreviewShown shown(win, core);
    if (!ExecFloorDialog(win.parent(), core, r)) return false;
  }
  return doFilterFloor(paper, flow, idx, &r, win);
}

}  // namespace zv
