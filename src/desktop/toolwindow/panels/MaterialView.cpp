/*
 * Shows a reference picture, pointer information and a magnified neighbourhood in three views. The
 * material view owns a private document window: a chosen file is decoded, copied into a fresh
 * paper and kept as the picture. Its zoom and angle travel through the number fields of the shared
 * exchange, which points at that window while the view lives. The information view turns each
 * update into label texts, the option deciding what the two numbers mean. The loupe view settles
 * on a centre, refreshes the merged image where needed and hands it to the loupe control.
 */
#include "toolwindow/panels/MaterialView.h"

#include <QCursor>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "docview/ViewGeometry.h"
#include "docwindow/DrawWindow.h"
#include "files/ImageFiles.h"
#include "ui/UIColor.h"

namespace zv {

namespace {
constexpr size_t kRecentMax = 10;
// Limits the paper, not the kept picture: an image of 12000 x 800 gets a paper of 10000 x 800,
// while FMaterial stays at full size.
constexpr int32_t kMaxMaterialSide = 10000;

QString num(float v) {
  char b[32];
  std::snprintf(b, sizeof b, "%0.1f", double(v));
  return QString::fromLatin1(b);
}
}  // namespace

float MaterialZoomStep(float percent, bool zoomIn) {
  // The table counts 36000 as 100 %. Rounding up lets a percentage cut to a few decimals land on
  // its step: 133.333 gives 47999.88 and so 48000. The small subtraction keeps a product a hair
  // above a whole number from being lifted to the next one.
  const int32_t z = int32_t(std::ceil(double(percent) * 36000.0 / 100.0 - 1e-9));
  const int32_t* t = TViewGeometry::kZoomTable;
  const int n = TViewGeometry::kZoomSteps;
  int32_t next = z;
  if (zoomIn) {
    // Relies on the table rising: the first entry above z is the next step up. Zooming out
    // searches from the far end for the first entry below z.
    for (int i = 0; i < n; ++i)
      if (t[i] > z) {
        next = t[i];
        break;
      }
  } else {
    for (int i = n - 1; i >= 0; --i)
      if (t[i] < z) {
        next = t[i];
        break;
      }
  }
  // No step lies further in this direction, so the caller gets its own value back, without a trip
  // through the rounded table unit.
  if (next == z) return percent;
  return float(double(next) * 100.0 / 36000.0);
}

// ---- material ------------------------------------------------------------------------------

TMaterialView::TMaterialView(TStroke& pen, TViewExchange& exchange, QWidget* parent)
    : QWidget(parent), FExchange(exchange) {
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(2, 2, 2, 2);
  FMaterialWindow = std::make_unique<TDrawWindow>(pen, this);
  FMaterialWindow->isToolTarget = false;
  FMaterialWindow->SetFixToolSubMode(tskGrabberPosition, true);
  v->addWidget(FMaterialWindow.get(), 1);
  auto* h = new QHBoxLayout;
  // A row of tool buttons and two numbers, packed as a tool bar.
  h->setSpacing(2);
  // Puts each button into the row as it is made, so the order of the calls is the order on screen.
  auto make = [&](TzVGlyphType g) {
    auto* b = new TzVGlyphButton(this);
    b->SetGlyphType(g);
    b->setFixedSize(22, 22);
    h->addWidget(b);
    return b;
  };
  FBtnMaterialZoomOut = make(zgZoomOut);
  FBtnMaterialZoomIn = make(zgZoomIn);
  EdtMaterialScale = new TNumEdit(this);
  // The field edits the exchange's number, so a typed zoom takes the same path to the window as
  // one from the zoom buttons.
  EdtMaterialScale->SetAssociate(&FExchange.NumMaterialScale);
  // Wide enough for every zoom, in the font the window shows.
  EdtMaterialScale->setFixedWidth(EdtMaterialScale->WidthForRange());
  h->addWidget(EdtMaterialScale);
  EdtMaterialRotate = new TNumEdit(this);
  EdtMaterialRotate->SetAssociate(&FExchange.NumMaterialRotate);
  EdtMaterialRotate->setFixedWidth(EdtMaterialRotate->WidthForRange());
  h->addWidget(EdtMaterialRotate);
  FBtnMaterialFlipHorizontal = make(zgFlipHorizontal);
  // Flip and eyedropper sit in groups of their own, so pressing one leaves the other alone, and a
  // pressed button may be released again.
  FBtnMaterialFlipHorizontal->SetGroupIndex(3001);
  FBtnMaterialFlipHorizontal->SetAllowAllUp(true);
  FBtnMaterialEyedropper = make(zgSpuit);
  FBtnMaterialEyedropper->SetGroupIndex(3002);
  FBtnMaterialEyedropper->SetAllowAllUp(true);
  h->addStretch(1);
  FBtnMaterialOpen = make(zgCreate);
  FBtnMaterialDelete = make(zgDelete);
  v->addLayout(h);
  // From here on the exchange can send zoom and angle to this window; the destructor withdraws the
  // pointer.
  FExchange.MaterialWindow = FMaterialWindow.get();
  FBtnMaterialZoomIn->OnClick = [this](TItemPicker*) { BtnMaterialZoomInClick(); };
  FBtnMaterialZoomOut->OnClick = [this](TItemPicker*) { BtnMaterialZoomOutClick(); };
  FBtnMaterialFlipHorizontal->OnDown = [this](TItemPicker*) { BtnMaterialFlipHorizontalDown(); };
  FBtnMaterialEyedropper->OnDown = [this](TItemPicker* b) { BtnMaterialEyedropperDown(b->Down()); };
  FBtnMaterialOpen->OnClick = [this](TItemPicker*) { BtnMaterialOpenClick(); };
  FBtnMaterialDelete->OnClick = [this](TItemPicker*) { BtnMaterialDeleteClick(); };
  UpdateMaterialView();
}

// The pointer is cleared only if it is still ours, so a view registered later keeps its place.
// FMaterialWindow is also a Qt child of this widget; as a member it is destroyed before the
// QWidget base deletes its children, and it leaves the child list then, so it is not deleted
// twice.
TMaterialView::~TMaterialView() {
  if (FExchange.MaterialWindow == FMaterialWindow.get()) FExchange.MaterialWindow = nullptr;
}

// Newest first, without duplicates: with a, b, c in the list, opening b gives b, a, c. The oldest
// entries beyond kRecentMax drop off.
void TMaterialView::remember(const std::string& path) {
  FRecent.erase(std::remove(FRecent.begin(), FRecent.end(), path), FRecent.end());
  FRecent.insert(FRecent.begin(), path);
  if (FRecent.size() > kRecentMax) FRecent.resize(kRecentMax);
}

// Builds a new paper from the picture and takes ownership of it on success. The old paper goes
// first, so after a false result the earlier picture can't be shown again and LoadMaterial has to
// clear the rest.
bool TMaterialView::showPicture(std::unique_ptr<TMTC> img, const std::string& name, int dpi) {
  TDrawWindow& w = *FMaterialWindow;
  const int32_t iw = std::min(img->width(), kMaxMaterialSide), ih = std::min(img->height(), kMaxMaterialSide);
  w.DeletePaper();
  // Files without a usable resolution count as 72 dpi.
  if (!w.CreateNewPaper(name, iw, ih, dpi > 0 ? dpi : 72, false, false)) return false;
  TPaper& p = *w.Paper();
  // The reference is no document: nothing of it is recorded.
  if (CEventRecorder* rec = p.getEventRecorder()) rec->stopRecording();
  if (!p.bltToLayer(p.ActiveLayer(), *img, 0, 0, 255)) return false;
  p.EventLayerActive(p.FlowImage(), p.ActiveLayer(), emLayerImage);
  // The merged image is made from the layers, so this has to follow the copy into the active
  // layer.
  p.makeMergedImage();
  w.UpdateFirstView();
  // One picture, one owner: the shown one replaces whatever was shown before.
  FMaterial = std::move(img);
  return true;
}

// Failures come in two kinds. A missing file or an unreadable picture returns before anything is
// touched; a failure while building the paper empties the view, because the previous paper is
// already gone.
bool TMaterialView::LoadMaterial(const std::string& path, bool rememberPath) {
  std::error_code ec;
  // The error_code form reports a bad path as false instead of throwing.
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  int dpi = 0;
  std::unique_ptr<TMTC> img = LoadImageFile(path, &dpi);
  if (!img || img->width() <= 0 || img->height() <= 0) return false;
  if (!showPicture(std::move(img), path, dpi)) {
    FMaterialWindow->DeletePaper();
    FMaterial.reset();
    FMaterialPath.clear();
    UpdateMaterialView();
    return false;
  }
  FMaterialPath = path;
  remember(path);
  // The recent list is reordered for each loaded file, but LastMaterialPath changes only when the
  // caller asks for it; a pick from the recent list does not.
  if (rememberPath) LastMaterialPath = path;
  UpdateMaterialView();
  return true;
}

void TMaterialView::BtnMaterialOpenClick() {
  if (!OpenDialog) return;
  const std::string f = OpenDialog();
  // An empty answer means no file was chosen, and the present picture stays.
  if (!f.empty()) LoadMaterial(f);
  UpdateMaterialView();
}

// Empties the view but leaves the recent list and LastMaterialPath alone, so the picture can be
// opened again from there.
void TMaterialView::BtnMaterialDeleteClick() {
  FMaterialWindow->DeletePaper();
  FMaterialWindow->update();
  FMaterial.reset();
  FMaterialPath.clear();
  UpdateMaterialView();
}

void TMaterialView::BtnMaterialZoomInClick() {
  // Sets the number rather than the window: the number's OnChange in the exchange does the
  // zooming, which keeps field and window in step.
  FExchange.NumMaterialScale.SetValue(MaterialZoomStep(FExchange.NumMaterialScale.Value(), true));
}
void TMaterialView::BtnMaterialZoomOutClick() {
  FExchange.NumMaterialScale.SetValue(MaterialZoomStep(FExchange.NumMaterialScale.Value(), false));
}

void TMaterialView::BtnMaterialFlipHorizontalDown() {
  if (!FMaterialWindow->Paper()) return;
  FMaterialWindow->dispatchReverse();
  FMaterialWindow->update();
}

void TMaterialView::BtnMaterialEyedropperDown(bool down) {
  // Releasing the button goes back to the grabber set in the constructor, so this window never
  // gets a painting tool from here.
  FMaterialWindow->SetFixToolSubMode(down ? tskSpuitForeground : tskGrabberPosition, true);
}

void TMaterialView::MRUMaterialFileListMRUItemClick(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    FRecent.erase(std::remove(FRecent.begin(), FRecent.end(), path), FRecent.end());
    return;
  }
  LoadMaterial(path, false);
}

void TMaterialView::UpdateMaterialView() {
  // Paper and picture must both be present; in the constructor neither is, so the view starts with
  // its controls disabled.
  const bool has = FMaterialWindow->Paper() != nullptr && FMaterial != nullptr;
  for (QWidget* w : {static_cast<QWidget*>(FBtnMaterialZoomIn), static_cast<QWidget*>(FBtnMaterialZoomOut),
                     static_cast<QWidget*>(FBtnMaterialFlipHorizontal), static_cast<QWidget*>(FBtnMaterialEyedropper),
                     static_cast<QWidget*>(EdtMaterialScale), static_cast<QWidget*>(EdtMaterialRotate),
                     static_cast<QWidget*>(FMaterialWindow.get()), static_cast<QWidget*>(FBtnMaterialDelete)})
    w->setEnabled(has);
  // Opening stays possible without a picture, as it is the way to get one.
  FBtnMaterialOpen->setEnabled(true);
}

// ---- information ---------------------------------------------------------------------------

TInformationView::TInformationView(QWidget* parent) : QWidget(parent) {
  // Fixed places: the pointer's position above the etched horizontal line, its colour
  // below it, the selection and the tool's pair right of the etched vertical line.
  auto lab = [&](const QString& t, int x, int y, int w, bool right) {
    auto* l = new QLabel(t, this);
    l->setGeometry(x, y, w, 14);
    if (right) l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
  };
  // Every row lies inside the panel's fixed height (96).
  lab(QStringLiteral("X"), 8, 6, 12, false);
  LblInfX = lab({}, 20, 6, 78, true);
  lab(QStringLiteral("Y"), 8, 22, 12, false);
  LblInfY = lab({}, 20, 22, 78, true);
  lab(QStringLiteral("R"), 8, 46, 12, false);
  LblInfCol1 = lab({}, 20, 46, 32, true);
  lab(QStringLiteral("G"), 8, 60, 12, false);
  LblInfCol2 = lab({}, 20, 60, 32, true);
  lab(QStringLiteral("B"), 8, 74, 12, false);
  LblInfCol3 = lab({}, 20, 74, 32, true);
  PBoxInfCol = new QWidget(this);
  PBoxInfCol->setGeometry(66, 50, 28, 28);
  // The swatch is a plain QWidget; its painting is done in eventFilter.
  PBoxInfCol->installEventFilter(this);
  lab(QStringLiteral("X"), 112, 6, 14, false);
  LblSelX = lab({}, 126, 6, 64, true);
  lab(QStringLiteral("Y"), 112, 20, 14, false);
  LblSelY = lab({}, 126, 20, 64, true);
  lab(QStringLiteral("W"), 112, 34, 14, false);
  LblSelW = lab({}, 126, 34, 64, true);
  lab(QStringLiteral("H"), 112, 48, 14, false);
  LblSelH = lab({}, 126, 48, 64, true);
  // The captions of the tool's pair start empty because they depend on the option; iuoOffsetUV
  // sets them to U and V.
  StaticOpt1 = lab({}, 112, 66, 14, false);
  LblOpt1 = lab({}, 126, 66, 64, true);
  StaticOpt2 = lab({}, 112, 80, 14, false);
  LblOpt2 = lab({}, 126, 80, 64, true);
  // More than the rows need: the first layout sizes the window of these views by it.
  setMinimumSize(196, 104);
  // A replaceable default: the global cursor is mapped into the window and then to paper
  // coordinates at level 0. Setting an empty function makes UpdateInfomationView use the x and y
  // it was given.
  PaperCursorPos = [](TDrawWindow* w) {
    const QPoint c = w->mapFromGlobal(QCursor::pos());
    return w->View().ViewPos2PaperPos(TPoint{c.x(), c.y()}, 0);
  };
}

void TInformationView::SetInfomationColor(uint32_t argb) {
  // This can only withdraw validity, never grant it: UpdateInfomationView sets the flag from
  // canPickupColor first. A fully transparent colour counts as no colour. For 0xFFFF8000 the
  // labels read 255, 128 and 0.
  FInfColValid = FInfColValid && (argb >> 24) != 0;
  if (FInfColValid) {
    LblInfCol1->setNum(int((argb >> 16) & 255));
    LblInfCol2->setNum(int((argb >> 8) & 255));
    LblInfCol3->setNum(int(argb & 255));
    FInfCol = argb;
  } else {
    for (QLabel* l : {LblInfCol1, LblInfCol2, LblInfCol3}) l->clear();
  }
  PBoxInfCol->update();
}

void TInformationView::UpdateInfomationView(TDrawWindow* w, TInfomationUpdateOption option, float x, float y) {
  // Without a window or an option everything is blanked, including selection and offset values
  // that other options leave standing.
  if (!w || option == iuoNone) {
    for (QLabel* l : {LblInfX, LblInfY, LblInfCol1, LblInfCol2, LblInfCol3, LblSelX, LblSelY, LblSelW, LblSelH,
                      StaticOpt1, StaticOpt2, LblOpt1, LblOpt2})
      l->clear();
    FInfColValid = false;
    PBoxInfCol->update();
    return;
  }
  // Taken before the switch because x and y mean different things per option: a position, a size
  // or an offset. Each case then leaves in x and y what the pointer labels are to show.
  const TPointF mouse = PaperCursorPos ? PaperCursorPos(w) : TPointF{x, y};
  switch (option) {
    case iuoStandard: {
      // Picks at the nearest whole position, so 12.6 becomes 13, while the labels show the
      // unrounded pointer.
      const QPoint p(int(std::trunc(x + 0.5f)), int(std::trunc(y + 0.5f)));
      FInfColValid = w->canPickupColor(p);
      if (FInfColValid)
        SetInfomationColor(w->pickUpColor(p, TDrawWindow::CPS_MERGEDIMAGE).u32());
      else
        SetInfomationColor(0);
      x = mouse.x;
      y = mouse.y;
      break;
    }
    case iuoSelectStart:
      LblSelX->setText(num(x));
      LblSelY->setText(num(y));
      break;
    case iuoSelectEnd:
      // Here x and y are the selection's width and height, so the pointer labels need the mouse
      // position instead.
      LblSelW->setText(num(x));
      LblSelH->setText(num(y));
      x = mouse.x;
      y = mouse.y;
      break;
    case iuoOffsetUV:
      StaticOpt1->setText(QStringLiteral("U"));
      StaticOpt2->setText(QStringLiteral("V"));
      LblOpt1->setText(num(x));
      LblOpt2->setText(num(y));
      // The pointer labels show the shifted place: a pointer at 100 with an offset of 5 reads 105.
      x = mouse.x + x;
      y = mouse.y + y;
      break;
    default:
      // iuoOffsetAD also ends here: the pair is cleared and x and y are shown as passed.
      for (QLabel* l : {StaticOpt1, StaticOpt2, LblOpt1, LblOpt2}) l->clear();
      break;
  }
  LblInfX->setText(num(x));
  LblInfY->setText(num(y));
}

bool TInformationView::eventFilter(QObject* o, QEvent* e) {
  if (o == PBoxInfCol && e->type() == QEvent::Paint) {
    QPainter p(PBoxInfCol);
    // QPainter's drawRect covers one pixel more than the rectangle's width and height, so the 28
    // pixel box is framed with 27; the fill below then covers the 26 x 26 inside.
    const QRect r = PBoxInfCol->rect().adjusted(0, 0, -1, -1);
    p.setPen(QColorOf(WithAlpha(FInfColValid ? ThemeWindowFrame : ThemeGrayText, 255)));
    p.drawRect(r);
    p.fillRect(r.adjusted(1, 1, 0, 0),
               FInfColValid ? QColor::fromRgb(FInfCol | 0xFF000000u) : QColorOf(WithAlpha(Theme3DFace, 255)));
    // Returning true ends the paint event here, so the widget's own handler does not run.
    return true;
  }
  return QWidget::eventFilter(o, e);
}

void TInformationView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Each etched line is a shadow line with a highlight one pixel beside it; both halves must move
  // together.
  p.setPen(QColorOf(WithAlpha(Theme3DShadow, 255)));
  p.drawLine(104, 4, 104, 92);
  p.drawLine(4, 41, 100, 41);
  p.setPen(QColorOf(WithAlpha(Theme3DHighlight, 255)));
  p.drawLine(105, 4, 105, 92);
  p.drawLine(4, 42, 100, 42);
}

// ---- loupe -------------------------------------------------------------------------------------

void TLoupeView::UpdateLoupeView(TDrawWindow* w, int x, int y, bool hold) {
  // While a held stroke runs the centre stays where it was last stored; otherwise it follows the
  // pointer and is stored for the next hold.
  if (hold && LoupeStroking)
    x = FLoupeCenter.x, y = FLoupeCenter.y;
  else
    FLoupeCenter = {x, y};
  TPaper* p = w ? w->Paper() : nullptr;
  if (!p) {
    FLoupe.ClearImage();
    return;
  }
  FLoupe.SetBGStatus(p->isVisCanvasColor(), p->isVisBGPattern());
  // While a stroke runs at another level than 0, level 0 of the merged image is refreshed around
  // the centre before it is read.
  if (w->View().GetImageIndex() != 0 && w->isStrokingNow()) {
    const double m = FLoupe.Magnification();
    const int lw = FLoupe.width(), lh = FLoupe.height();
    const int ex = int(std::ceil(lw * m)), ey = int(std::ceil(lh * m));
    // The box reaches the magnified loupe size to each side: with a width of 100 and a
    // magnification of 2 it starts 200 left of x and is 400 wide.
    const sBox box{x - ex, y - ey, int(std::ceil(2 * lw * m)), int(std::ceil(2 * lh * m))};
    p->UpdateMergedImage(0, &box);
  }
  // Without a merged image the loupe keeps what it showed.
  if (const TTC* merged = p->readVRAM()) FLoupe.DrawImages(*merged, x, y, w->View().FViewRad);
}

}  // namespace zv
