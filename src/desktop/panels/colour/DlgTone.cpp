/*
 * Edits the tones of a set through a working tone, FToneObj, that is built anew from the controls.
 * Choosing a list entry runs ListViewChange, which fills the controls with FValueUpdate set and
 * then calls ValueChange(nullptr) once; a user's edit reaches the same ValueChange with the
 * changed control as Sender. FIsPat8Tone picks the source: the pattern controls for a generated
 * screen, or the ink channel FToneCh for a bitmap. The preview is handed a raw pointer, so it is
 * cleared before the tone it was given is replaced. ButtonOKClick stores a copy, which leaves the
 * working tone free for further edits.
 */
#include "panels/colour/DlgTone.h"
#include "ui/ShownText.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <algorithm>
#include <cstdio>

#include "profile/AppProfile.h"
#include "files/ImageFiles.h"
#include "files/ToneSet.h"
#include "platform/FileDialog.h"
#include "platform/Notice.h"
#include "ui/Appearance.h"

namespace zv {

std::function<bool()> TFormToneEditor::HasActiveDocument;
std::function<const TMTC*(std::u16string&)> TFormToneEditor::ActiveDocumentImage;
// The editor the tone lists open (defined here, so that it is set before any list runs).
std::function<bool(TToneListView*, bool)> TToneListView::RunEditor =
    RunSetEditor<TFormToneEditor, TToneListView>;

namespace {
// The bitmap box draws the preview image inside its frame.
class TShapeBox : public QWidget {
 public:
  TShapeBox(TFormToneEditor* f, QWidget* parent) : QWidget(parent), form(f) {}
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, QColorOf(WithAlpha(ThemeGrayText, 255)));
    p.setPen(QColorOf(WithAlpha(Theme3DShadow, 255)));
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(QColorOf(WithAlpha(Theme3DHighlight, 255)));
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
    p.setPen(QColorOf(WithAlpha(ThemeWindowFrame, 255)));
    // drawRect paints one pixel more than the rectangle's size, so in the 64 x 60 box this line
    // runs from 1 to 62 across and 1 to 58 down, which leaves 60 x 56 for the image at (2, 2).
    p.drawRect(r.adjusted(1, 1, -2, -2));
    if (!form->IsPat8Tone()) {
      const TMTC& w = form->WorkImage();
      // The QImage only wraps the pixels of the work image, without a copy, so it must not outlive
      // this call. The stride has to be width * 4, as the rows are read directly.
      const QImage img(reinterpret_cast<const uchar*>(w.pixel(0, 0)), w.width(), w.height(), w.width() * 4,
                       QImage::Format_RGB32);
      p.drawImage(2, 2, img);
    }
  }
  TFormToneEditor* form;
};

std::u16string toU16(const std::string& s) { return QString::fromStdString(s).toStdU16String(); }
}  // namespace

// A spacing of 300 / 55 with angle 0, density 10 and blur 10 gives the type name followed by
// "5.455px 0° 10, 10%". Angle, density and blur lose their fractions here, and a text longer than
// the buffer is cut off.
std::u16string ToneAutoName(int pattern, float spacing, float angle, float density, float blur) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "%s %1.4gpx %d%s %d, %d%%", GetTonePatTypeName(pattern), double(spacing), int(angle),
                "°", int(density), int(blur));
  return toU16(buf);
}

namespace {
// The width of the cell a bitmap repeats in along one axis (its whole side when none
// smaller divides it). Large bitmaps are pictures, not screens: their side is given.
int32_t repeatCell(const TChannel& c, bool across) {
  const int32_t w = c.m_dwWidth, h = c.m_dwHeight, n = across ? w : h;
  // The product is taken in 64 bits, as the sides of a huge bitmap could overflow 32.
  if (int64_t(w) * h > 512 * 512) return n;
  // Tries the divisors of the side from the smallest up, so the first match is the shortest
  // period: a row 0 255 0 255 fails at 1 and matches at 2. A bitmap of a single value gives 1.
  for (int32_t p = 1; p < n; ++p) {
    if (n % p) continue;
    bool same = true;
    // Each pixel is compared with the one p further on, so the loops stop p short of the edge
    // along the tested axis.
    for (int32_t y = 0; same && y < (across ? h : h - p); ++y)
      for (int32_t x = 0; same && x < (across ? w - p : w); ++x)
        same = *c.byteAt(x, y) == (across ? *c.byteAt(x + p, y) : *c.byteAt(x, y + p));
    if (same) return p;
  }
  return n;
}
}  // namespace

// Sets may hold entries saved without a name (the shipped set's two dot screens among
// them): the list shows a screen tone by the name the editor would make from its
// attributes, and a bitmap by its repeat cell and ink coverage. The set keeps them
// nameless, so no saved byte changes.
std::u16string ToneDisplayName(const CPat8& t) {
  if (!t.Fname.empty()) return t.Fname;
  if (const auto* tone = dynamic_cast<const CPat8Tone*>(&t)) {
    const SToneAttr& a = tone->tone();
    // A tone with no line count gets spacing 0 instead of a division by zero.
    return ToneAutoName(a.pattern, a.line > 0 ? a.dpi / a.line : 0.0f, a.degree, a.percent, float(a.band));
  }
  const TChannel* c = t.Image();
  if (!c || c->m_dwWidth <= 0 || c->m_dwHeight <= 0) return {};
  const int32_t cx = repeatCell(*c, true), cy = repeatCell(*c, false);
  uint64_t ink = 0;
  for (int32_t y = 0; y < c->m_dwHeight; ++y)
    for (int32_t x = 0; x < c->m_dwWidth; ++x) ink += *c->byteAt(x, y);
  // Full ink is 255 per pixel: an 8 x 8 bitmap with 16 full pixels gives 16 * 255 * 100 / (64 *
  // 255) = 25. The sum is kept in 64 bits so that the factor 100 cannot overflow it, and the
  // result is rounded down.
  const int percent = int(ink * 100 / (uint64_t(c->m_dwWidth) * uint64_t(c->m_dwHeight) * 255));
  const std::string cell = cx == cy ? std::to_string(cx) : std::to_string(cx) + "\u00D7" + std::to_string(cy);
  return toU16(trStd("Pattern") + " " + cell + "px " + std::to_string(percent) + "%");
}

TFormToneEditor::TFormToneEditor(CToneMngr& mngr, CAppProfile* profile, QWidget* parent)
    : TFormSetEditor(mngr, profile, &CAppProfile::EdtToneListType, parent) {
  setWindowTitle(tr("Screen Tones"));
  const auto model = [](TNumMngr& n, float v, float lo, float hi) {
    n.SetValues(v, lo, hi);
    n.SetValueDefault(v);
  };
  model(NumLineWidth, 8, 4, 128);
  model(NumDensity, 10, 1, 99);
  model(NumDegree, 0, 0, 90);
  model(NumBlur, 10, 0, 40);
  model(NumScale, 100, 1, 200);
  model(NumLeft, 0, 0, 99);
  model(NumTop, 0, 0, 99);

  auto* general = new QGroupBox(tr("General"), this);
  general->setGeometry(236, 8, 356, 92);
  (new QLabel(tr("Name"), general))->setGeometry(8, 20, 50, 18);
  EdtName = new QLineEdit(general);
  EdtName->setMaxLength(100);
  EdtName->setGeometry(70, 18, 278, 22);
  // The captions are marked with QT_TR_NOOP at the calls and translated here. The unit is read as
  // UTF-8 because the degree sign takes more than one byte.
  const auto row = [this](QWidget* parent, TNumMngr& n, const char* caption, const char* unit, int x, int y,
                          const char* fmt) {
    auto* l = new QLabel(tr(caption), parent);
    l->setGeometry(x, y + 2, 60, 18);
    auto* e = numEdit(parent, n, x + 62, y, fmt);
    auto* u = new QLabel(QString::fromUtf8(unit), parent);
    u->setGeometry(x + 112, y + 2, 24, 18);
    return e;
  };
  EdtScale = row(general, NumScale, QT_TR_NOOP("Zoom"), "%", 8, 44, "%1.0f");
  EdtLeft = row(general, NumLeft, QT_TR_NOOP("Left"), "px", 180, 44, "%1.0f");
  EdtTop = row(general, NumTop, QT_TR_NOOP("Top"), "px", 180, 68, "%1.0f");
  ChkInvert = new QCheckBox(tr("Invert"), general);
  ChkInvert->setGeometry(8, 70, 120, 18);

  auto* bitmap = new QGroupBox(tr("Bitmap"), this);
  bitmap->setGeometry(236, 104, 356, 84);
  BoxShape = new TShapeBox(this, bitmap);
  BoxShape->setGeometry(8, 18, 64, 60);
  BtnShapeLoad = new QPushButton(tr("Load..."), bitmap);
  BtnShapeLoad->setGeometry(80, 18, 100, 22);
  BtnShapeCreate = new QPushButton(tr("From Document"), bitmap);
  BtnShapeCreate->setGeometry(80, 44, 100, 22);
  BtnShapeRemove = new QPushButton(tr("Remove"), bitmap);
  BtnShapeRemove->setGeometry(188, 18, 100, 22);
  BtnShapeCreate->setEnabled(false);
  BtnShapeRemove->setEnabled(false);

  auto* pattern = new QGroupBox(tr("Pattern"), this);
  pattern->setGeometry(236, 192, 356, 168);
  CmbType = new QComboBox(pattern);
  CmbType->setGeometry(8, 18, 160, 22);
  // Items are added in pattern order, so the combo's index is the pattern number that ValueChange
  // and ListViewChange exchange with SToneAttr.
  for (int i = 0; i < tptMaxNum; ++i) CmbType->addItem(QString::fromUtf8(GetTonePatTypeName(i)));
  ChkAutoName = new QCheckBox(tr("Name from the attributes"), pattern);
  ChkAutoName->setGeometry(180, 20, 170, 18);
  EdtLineWidth = row(pattern, NumLineWidth, QT_TR_NOOP("Spacing"), "px", 8, 46, "%1.4g");
  EdtDensity = row(pattern, NumDensity, QT_TR_NOOP("Density"), "%", 8, 76, "%1.0f");
  EdtDegree = row(pattern, NumDegree, QT_TR_NOOP("Angle"), "°", 8, 106, "%1.0f");
  EdtBlur = row(pattern, NumBlur, QT_TR_NOOP("Blur"), "%", 8, 136, "%1.0f");
  // Holds the addresses of the members, since the bars do not exist yet; the order must match the
  // rows of edits above, which are also 30 pixels apart.
  TGraphicTrackbar** trks[4] = {&FTrkLineWidth, &FTrkDensity, &FTrkDegree, &FTrkBlur};
  for (int i = 0; i < 4; ++i) {
    *trks[i] = new TGraphicTrackbar(pattern);
    (*trks[i])->setGeometry(150, 50 + 30 * i, 196, 14);
    (*trks[i])->OnChange = [this, t = *trks[i]](TGraphicTrackbar*) { ValueChange(t); };
  }
  // textEdited fires for typing but not for setText, so the automatic name written by ValueChange
  // does not count as a name typed by the user.
  connect(EdtName, &QLineEdit::textEdited, this, [this] { ValueChange(EdtName); });
  connect(CmbType, &QComboBox::currentIndexChanged, this, [this] { ValueChange(CmbType); });
  connect(ChkInvert, &QCheckBox::clicked, this, [this] { ValueChange(ChkInvert); });
  connect(ChkAutoName, &QCheckBox::clicked, this, [this] { ValueChange(ChkAutoName); });
  connect(BtnShapeRemove, &QPushButton::clicked, this, [this] { BtnShapeRemoveClick(); });
  connect(BtnShapeLoad, &QPushButton::clicked, this, [this] {
    std::string path;
    if (!fileDialog().execFileDialog(0, FProfile ? FProfile->loadPath : std::string(), path)) return;
    std::unique_ptr<TMTC> img = LoadImageFile(path);
    if (img)
      SetPatternImage(*img, QFileInfo(QString::fromStdString(path)).completeBaseName().toStdU16String());
    else
      notice().showWarning(trStd("The image file cannot be opened: ") + path);
  });
  connect(BtnShapeCreate, &QPushButton::clicked, this, [this] {
    std::u16string name;
    // With no provider set, or no image returned, the working tone stays as it is.
    if (const TMTC* img = ActiveDocumentImage ? ActiveDocumentImage(name) : nullptr) SetPatternImage(*img, name);
  });
  BtnShapeCreate->setEnabled(HasActiveDocument && ActiveDocumentImage && HasActiveDocument());

  SToneAttr a;
  a.pattern = tptRound, a.dpi = 300, a.line = 55, a.percent = 10, a.degree = 0, a.band = 10, a.genName = true;
  FToneObj = FMngr.createTone(a, true, nullptr);
  FToneCh = std::make_unique<TChannel>();
  attachList();
  FTonePreview = new TTonePreview(this);
  FTonePreview->setGeometry(BoxPreview->geometry());
  // The size of BoxShape less the two frame pixels on each side. ListViewChange draws into this
  // image, so it is sized before the first call.
  FWorkTC.Resize(64 - 4, 60 - 4);
  CmbType->setCurrentIndex(0);
  // Passing each number as Sender moves its track bar to the starting value and builds a default
  // tone. FTonePreview must exist by now, because ValueChange uses it.
  for (TNumMngr* n : {&NumBlur, &NumDensity, &NumDegree, &NumLineWidth}) ValueChange(n);
  FList->SetSelectIndex(FList->SelectIndex());
  // Replaces the defaults by the selected tone. With nothing selected it returns at once, and the
  // default tone stays as the working one, which Apply would append.
  ListViewChange();
  UpdatePathLabel();
}

TFormToneEditor::~TFormToneEditor() {
  // Turns ValueChange, ListViewChange and ButtonOKClick into no-ops while the form is being torn
  // down.
  Destroying = true;
  FList->OnChange = nullptr;
  for (TNumMngr* n : {&NumLineWidth, &NumDensity, &NumDegree, &NumBlur, &NumScale, &NumLeft, &NumTop})
    n->OnChange = nullptr;
  // The preview is a child widget and is deleted after the members of this class, so it must let
  // go of FToneObj before that is destroyed.
  FTonePreview->SetTone(nullptr);
}

// Only a generated screen has pattern attributes, and only a bitmap can be removed. Name, zoom,
// offset and invert apply to both kinds and are not switched here.
void TFormToneEditor::UpdateControls() {
  for (QWidget* w : std::initializer_list<QWidget*>{CmbType, EdtLineWidth, EdtDensity, EdtDegree, EdtBlur, FTrkLineWidth,
                                                    FTrkDensity, FTrkDegree, FTrkBlur, ChkAutoName})
    w->setEnabled(FIsPat8Tone);
  BtnShapeRemove->setEnabled(!FIsPat8Tone);
}

// Keeps 100 % within the range whatever the tone reports, and never goes above 200: a range of 25
// to 400 becomes 25 to 200, and 150 to 180 becomes 100 to 180. So lo never exceeds hi, as
// std::clamp requires.
void TFormToneEditor::zoomRangeFrom(const CPat8& t) {
  const sRange r = t.getZoomRange();
  const float lo = r.min > 99 ? 100.0f : float(r.min);
  const float hi = float(std::min(std::max(r.max, 100), 200));
  NumScale.SetValues(std::clamp(NumScale.Value(), lo, hi), lo, hi);
}

void TFormToneEditor::ValueChange(const void* Sender) {
  // Setting a control from code can signal a change and lead back here, as CmbType does; the flag
  // stops such nested calls.
  if (FValueUpdate || Destroying) return;
  const TUpdating quiet = updating();
  const std::pair<TNumMngr*, TGraphicTrackbar*> pairs[] = {
      {&NumLineWidth, FTrkLineWidth}, {&NumDensity, FTrkDensity}, {&NumDegree, FTrkDegree}, {&NumBlur, FTrkBlur}};
  for (auto [n, t] : pairs) {
    const float span = n->ValueMax() - n->ValueMin();
    // Maps the number's range to 0..1 and back: density 50 in 1..99 puts the bar at 49 / 98 = 0.5,
    // and the bar at 0.5 gives 1 + 0.5 * 98 = 50. Only the partner of the sender is moved.
    if (Sender == n) t->SetPosition((n->Value() - n->ValueMin()) / span);
    if (Sender == t) n->SetValue(n->ValueMin() + t->Position() * span);
  }
  // A typed name ends automatic naming; otherwise the next step would overwrite it at once.
  if (Sender == EdtName) ChkAutoName->setChecked(false);
  if (ChkAutoName->isChecked())
    EdtName->setText(QString::fromStdU16String(
        ToneAutoName(CmbType->currentIndex(), NumLineWidth.Value(), NumDegree.Value(), NumDensity.Value(), NumBlur.Value())));
  if (FIsPat8Tone) {
    SToneAttr a;
    a.pattern = std::max(CmbType->currentIndex(), 0);
    // Only the ratio dpi / line carries the spacing, so line is fixed at 40: a spacing of 8 gives
    // 320 / 40, and ListViewChange divides it back to 8.
    a.dpi = NumLineWidth.Value() * 40;
    a.line = 40;
    a.percent = NumDensity.Value();
    a.degree = NumDegree.Value();
    a.band = int(NumBlur.Value() + 0.5f);
    a.genName = ChkAutoName->isChecked();
    a.name = EdtName->text().toStdU16String();
    // Assigning FToneObj deletes the old tone, so the preview drops its pointer first.
    FTonePreview->SetTone(nullptr);
    FToneObj = FMngr.createTone(a, true, nullptr);
  } else {
    if (!FToneCh || !FToneCh->isEnable()) return;
    FTonePreview->SetTone(nullptr);
    FToneObj = FMngr.createPattern(*FToneCh, 100, nullptr);
    if (FToneObj) FToneObj->setName(EdtName->text().toStdU16String());
  }
  if (!FToneObj) return;
  // The limits depend on the tone just built, so they are renewed before zoom and offset are read
  // from the controls below.
  zoomRangeFrom(*FToneObj);
  const sSize ofs = FToneObj->getOfsSize();
  NumLeft.SetValues(NumLeft.Value(), 0, float(ofs.x));
  NumTop.SetValues(NumTop.Value(), 0, float(ofs.y));
  FToneObj->Fnega = ChkInvert->isChecked();
  FToneObj->ofs = {int(NumLeft.Value() + 0.5f), int(NumTop.Value() + 0.5f)};
  FToneObj->zoom = int(NumScale.Value() + 0.5f);
  FTonePreview->SetTone(FToneObj.get());
  ButtonOK->setEnabled(true);
}

void TFormToneEditor::ListViewChange() {
  if (Destroying) return;
  CPat8* t = FList->GetSelectItemRef();
  if (!t) return;
  FTonePreview->SetTone(t);
  auto* tone = dynamic_cast<CPat8Tone*>(t);
  FIsPat8Tone = tone != nullptr;
  UpdateControls();
  {
    // The controls fill quietly; the working tone is rebuilt once from all of them.
    FValueUpdate = true;
    if (tone) {
      const SToneAttr& a = tone->tone();
      CmbType->setCurrentIndex(a.pattern);
      // A tone without a line count shows the default spacing instead of dividing by zero.
      NumLineWidth.SetValue(a.line > 0 ? a.dpi / a.line : NumLineWidth.ValueDefault());
      NumDensity.SetValue(a.percent);
      NumDegree.SetValue(a.degree);
      NumBlur.SetValue(float(a.band));
      EdtName->setText(QString::fromStdU16String(a.name));
      ChkAutoName->setChecked(a.genName);
    } else {
      FWorkTC.fillAll(WithAlpha(ThemeGrayText, 255));
      CPat8* alias = FList->AliasRef();
      const TChannel* img = alias ? alias->Image() : nullptr;
      // The editor gets its own copy of the pixels, row by row, from which ValueChange can rebuild
      // the pattern without touching the set.
      FToneCh = std::make_unique<TChannel>();
      if (img) {
        FToneCh->Resize(img->m_dwWidth, img->m_dwHeight);
        for (int32_t y = 0; y < img->m_dwHeight; ++y)
          std::copy_n(img->byteAt(0, y), img->m_dwWidth, FToneCh->byteAt(0, y));
        DrawPatternPreview(*FToneCh);
      }
      EdtName->setText(QString::fromStdU16String(alias ? alias->Fname : t->Fname));
      CmbType->setCurrentIndex(0);
      for (TNumMngr* n : {&NumLineWidth, &NumDensity, &NumDegree, &NumBlur}) n->Reset();
      ChkAutoName->setChecked(false);
    }
    const std::pair<TNumMngr*, TGraphicTrackbar*> pairs[] = {
        {&NumLineWidth, FTrkLineWidth}, {&NumDensity, FTrkDensity}, {&NumDegree, FTrkDegree}, {&NumBlur, FTrkBlur}};
    // The bars are set here because the ValueChange(nullptr) below matches no sender and would
    // leave them where they were.
    for (auto [n, trk] : pairs) trk->SetPosition((n->Value() - n->ValueMin()) / (n->ValueMax() - n->ValueMin()));
    zoomRangeFrom(*t);
    NumScale.SetValue(float(t->zoom));
    const sSize ofs = t->getOfsSize();
    NumLeft.SetValues(float(t->ofs.x), 0, float(ofs.x));
    NumTop.SetValues(float(t->ofs.y), 0, float(ofs.y));
    ChkInvert->setChecked(t->Fnega);
    // Must be cleared before the call below, which would otherwise return without building the
    // working tone.
    FValueUpdate = false;
  }
  ValueChange(nullptr);
  BoxShape->update();
  // ValueChange has just enabled Apply, but loading a tone is not an edit.
  ButtonOK->setEnabled(false);
}

// Draws the ink channel centred in FWorkTC, shrunk to fit but never enlarged. It paints only the
// pattern's own area, so callers fill the image with the background first.
void TFormToneEditor::DrawPatternPreview(const TChannel& ch) {
  const int W = FWorkTC.width(), H = FWorkTC.height(), cw = ch.m_dwWidth, chh = ch.m_dwHeight;
  if (W < 1 || H < 1 || cw < 1 || chh < 1) return;
  int a = cw, n = chh;
  if (cw > W || chh > H) {
    // Compares the aspect ratios without dividing. A 120 x 56 pattern in the 60 x 56 image is
    // limited by its width: a = 60, n = 60 * 56 / 120 = 28, and top = 14.
    if (int64_t(W) * chh < int64_t(H) * cw)
      a = W, n = int(int64_t(W) * chh / cw);
    else
      a = int(int64_t(H) * cw / chh), n = H;
  }
  // A very long, thin pattern still draws at least one pixel each way.
  a = std::max(a, 1), n = std::max(n, 1);
  // Source pixels per drawn pixel, with 10 fractional bits: 120 pixels drawn on 60 give 2048, or
  // 2.0.
  const int64_t sx = int64_t(cw) * 1024 / a, sy = int64_t(chh) * 1024 / n;
  const int left = (W - a) / 2, top = (H - n) / 2;
  for (int r = 0; r < n; ++r) {
    auto* dst = reinterpret_cast<uint32_t*>(FWorkTC.pixel(left, top + r));
    for (int c = 0; c < a; ++c) {
      int sum = 0;
      for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
          // Takes 4 x 4 samples spread over the source area of one drawn pixel. At a step of 2048
          // they lie 512, half a source pixel, apart; at full size all 16 hit the same pixel.
          const int x = std::clamp(int((sx * c + (sx / 4) * j) >> 10), 0, cw - 1);
          const int y = std::clamp(int((sy * r + (sy / 4) * i) >> 10), 0, chh - 1);
          sum += *ch.byteAt(x, y);
        }
      // The 16 samples add up to at most 4080, and 4080 >> 4 = 255, so full ink comes out black
      // and no ink white.
      const uint32_t v = uint32_t(255 - (sum >> 4));
      dst[c] = v | v << 8 | v << 16 | 0xFF000000u;
    }
  }
}

// The returned pointer still belongs to FToneObj and is good only until the working tone is next
// replaced.
CPat8* TFormToneEditor::SetPatternImage(const TMTC& image, const std::u16string& name) {
  const bool old = FValueUpdate;
  FValueUpdate = true;
  auto ch = std::make_unique<TChannel>();
  CPat8* made = nullptr;
  if (ch->Resize(image.width(), image.height()) && image.makeLumaChannel(*ch) && ch->isEnable()) {
    // Luminance is high for white, while the channel holds ink, so it is inverted: white 255
    // becomes 0 and black 0 becomes 255.
    for (int32_t y = 0; y < ch->m_dwHeight; ++y) {
      uint8_t* p = ch->byteAt(0, y);
      for (int32_t x = 0; x < ch->m_dwWidth; ++x) p[x] ^= 255;
    }
    // The pattern is made before any member is changed, so a failure leaves the current working
    // tone in place.
    if (auto pat = FMngr.createPattern(*ch, 100, nullptr)) {
      FTonePreview->SetTone(nullptr);
      FToneObj = std::move(pat);
      FToneObj->setName(name);
      EdtName->setText(QString::fromStdU16String(name));
      FToneCh = std::move(ch);
      FWorkTC.fillAll(WithAlpha(ThemeGrayText, 255));
      DrawPatternPreview(*FToneCh);
      FTonePreview->SetTone(FToneObj.get());
      FIsPat8Tone = false;
      UpdateControls();
      ButtonOK->setEnabled(true);
      BoxShape->update();
      made = FToneObj.get();
    }
  }
  // Restores the earlier state instead of clearing it, so a caller that had already silenced
  // changes stays silent.
  FValueUpdate = old;
  return made;
}

// Returns to a generated screen built from the pattern controls. Both branches end with automatic
// naming on; setChecked does not emit clicked, so ValueChange is called by hand.
void TFormToneEditor::BtnShapeRemoveClick() {
  if (FIsPat8Tone) return;
  FIsPat8Tone = true;
  FWorkTC.fillAll(WithAlpha(ThemeGrayText, 255));
  BoxShape->update();
  UpdateControls();
  if (ChkAutoName->isChecked()) {
    ValueChange(ChkAutoName);
  } else {
    ChkAutoName->setChecked(true);
    ValueChange(ChkAutoName);
  }
}

void TFormToneEditor::ButtonOKClick() {
  if (Destroying || !FToneObj) return;
  TFormPresetEditor::ButtonOKClick();
  std::unique_ptr<CPat8> copy = CopyTone(*FToneObj);
  // The stored tone gets an ID of its own, distinct from the working tone it was copied from.
  copy->setNewID();
  const int s = FList->SelectIndex();
  // The copy goes in first and the old tone out after it, so that a set of one tone is
  // replaced too instead of growing.
  if (FList->IsValidIndex(s)) {
    // With s = 2 the copy takes place 2, the old tone moves to 3 and is deleted there, and 2 is
    // made current again.
    FMngr.insertPattern(s, std::move(copy));
    FMngr.deletePattern(s + 1);
    FMngr.setCurPat(s);
  } else {
    FMngr.appendPattern(std::move(copy));
  }
  FMngr.makeModifiedPattern();
  FList->UpdateDisplayPosition(true);
  FList->DrawItems(true);
  ButtonOK->setEnabled(false);
  UpdatePathLabel();
}

// Revert reads the set again from its last path and ignores append.
bool TFormToneEditor::loadSet(bool revert, bool append) {
  // The list is reloaded even when the file dialog was cancelled.
  if (revert)
    LoadToneSet(FMngr, FMngr.LastPath(), false);
  else
    LoadToneSet(FMngr, append);
  return true;
}

void TFormToneEditor::saveSet() { SaveToneSet(FMngr); }

bool ShowToneEditor(CToneMngr& mngr) { return ShowSetEditor<TFormToneEditor>(mngr); }

}  // namespace zv
