/*
 * Builds the number rows and check boxes of an option frame and keeps a row's number, slider and
 * edit on one value. A change of the model or the slider enters ValueChange, which moves the other
 * half, calls rowSynced and passes the sender on to OnChange. FValueUpdate stays set through that
 * report, so a listener that sets a number of the same frame gets no second report and must use
 * keepInStep to move the slider.
 */
#include "toolwindow/options/OptFrame.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace zv {

namespace {
constexpr int kRowH = 22, kEditW = 40, kUnitW = 22;

class TSpaceEater : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject*, QEvent* e) override {
    // Both press and release are eaten, since a check box toggles on the release that follows a
    // press.
    if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease) return false;
    return static_cast<QKeyEvent*>(e)->key() == Qt::Key_Space;
  }
};
}  // namespace

void swallowSpace(QCheckBox* c) {
  // The check box is the filter's parent and so deletes it.
  c->installEventFilter(new TSpaceEater(c));
}

void SNumRow::setVisible(bool on) {
  tbr->setVisible(on);
  edt->setVisible(on);
  if (unit) unit->setVisible(on);
}

void SNumRow::place(int y) {
  tbr->move(tbr->x(), y);
  edt->move(edt->x(), y + 2);
  if (unit) unit->move(unit->x(), y + 3);
}

int SNumRow::top() const {
  return tbr->y();
}

int SNumRow::bottom() const {
  return tbr->y() + tbr->height();
}

TOptFrame::TOptFrame(QWidget* parent) : QWidget(parent) {
  setAutoFillBackground(true);
}

TOptFrame::~TOptFrame() {
  // The edits unbind from their models before the models go.
  for (auto& r : FRows) r->edt->SetAssociate(nullptr);
}

SNumRow& TOptFrame::addRow(const QString& caption, const QString& unit, const char* format, float value, float lo,
                           float hi, int y) {
  auto row = std::make_unique<SNumRow>();
  SNumRow& r = *row;
  r.num.SetValues(value, lo, hi);
  r.num.SetValueDefault(value);
  r.tbr = new TLabeledGraphicTrackbar(this);
  r.tbr->SetCaption(caption);
  // With a row width of 192 the slider spans 2 to 126, the edit 128 to 168 and the unit 170 to
  // 192.
  r.tbr->setGeometry(2, y, FRowWidth - kEditW - kUnitW - 6, kRowH);
  r.tbr->FocusControl = this;
  r.edt = new TNumLabelEdit(this);
  r.edt->SetFormatString(format);
  r.edt->SetAssociate(&r.num);
  r.edt->setGeometry(FRowWidth - kEditW - kUnitW - 2, y + 2, kEditW, kRowH - 4);
  if (!unit.isEmpty()) {
    r.unit = new QLabel(unit, this);
    r.unit->setGeometry(FRowWidth - kUnitW, y + 3, kUnitW, kRowH - 6);
    r.unit->installEventFilter(this);
  }
  // Set after the start values, so those are not reported. The raw row pointer stays good when
  // FRows grows, because the rows live on the heap and only their owners move.
  r.num.OnChange = [this, p = &r](TNumMngr*) { ValueChange(&p->num); };
  r.tbr->OnChange = [this](TLabeledGraphicTrackbar* t) { ValueChange(t); };
  r.tbr->installEventFilter(this);
  FRows.push_back(std::move(row));
  // No rowSynced here: a derived frame is still making its members.
  const SFlagGuard g(FValueUpdate);
  r.tbr->SetPosition(r.num.Position());
  return r;
}

QCheckBox* TOptFrame::addCheck(const QString& caption, int y, bool checked) {
  auto* c = new QCheckBox(caption, this);
  c->setGeometry(6, y, FRowWidth - 8, 18);
  c->setChecked(checked);
  connect(c, &QCheckBox::toggled, this, [this, c] { ValueChange(c); });
  return c;
}

// For numbers changed while reports are off: it does the slider half of ValueChange and never
// calls OnChange.
void TOptFrame::keepInStep(SNumRow& r) {
  SFlagGuard g(FValueUpdate);
  r.tbr->SetPosition(r.toSlider ? r.toSlider(r.num) : r.num.Position());
  rowSynced(r);
}

void TOptFrame::ValueChange(const void* sender) {
  if (FValueUpdate) return;
  bool reported = false;
  {
    SFlagGuard g(FValueUpdate);
    for (auto& r : FRows) {
      if (sender == &r->num) {
        r->tbr->SetPosition(r->toSlider ? r->toSlider(r->num) : r->num.Position());
        rowSynced(*r);
        reported = true;
        break;
      }
      if (sender == r->tbr) {
        const float p = r->tbr->Position();
        if (r->fromSlider)
          r->fromSlider(r->num, p);
        else
          r->num.SetPosition(p);
        rowSynced(*r);
        reported = true;
        break;
      }
    }
    if (!reported) reported = syncOther(sender);
    if (reported && OnChange) OnChange(sender);
  }
}

// Compares with direct children only; a control nested deeper, or a sender that is no child, needs
// an override to be reported.
bool TOptFrame::syncOther(const void* sender) {
  // The frame's own check boxes and lists report as they are.
  for (const QObject* c : children())
    if (c == sender) return true;
  return false;
}

void TOptFrame::report(const void* sender) {
  ValueChange(sender);
}

bool TOptFrame::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::MouseButtonPress && qobject_cast<QLabel*>(o)) {
    // A click on a unit label takes the focus away from the edits.
    if (QWidget* t = FocusTarget ? FocusTarget : parentWidget()) t->setFocus();
  }
  return QWidget::eventFilter(o, e);
}

void TOptFrame::mousePressEvent(QMouseEvent* e) {
  if (QWidget* t = FocusTarget ? FocusTarget : parentWidget()) t->setFocus();
  QWidget::mousePressEvent(e);
}

}  // namespace zv
