// The filter dialogs on Qt: the base form that binds a filter's keys to number models,
// track bars and check boxes and talks to the filter core through TFilterDialogModel,
// the preview frame of the dialogs that show one, and the levels dialog with its
// histogram and level track bars.
#pragma once
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QElapsedTimer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "brush/Gradient.h"
#include "document/commands/PaperFilterDialog.h"
#include "filters/Histogram.h"
#include "dialogs/filters/PreviewFrame.h"
#include "ui/ModCtrls.h"
#include "ui/NumMngr.h"
#include "ui/PopBase.h"
#include "ui/Trackbar.h"

namespace zv {

class CHistogram;
class CGradMngr;
class TLightColourSwatch;

// The preview frame: the filter's result on a crop of the layer, with its zoom bar.
class TPreviewFilterWidget : public TPreviewFrameWidget {
 public:
  TPreviewFilterWidget(QWidget* parent, TPreviewFilterModel& model);
  // Redraws the picture (fast: the unfiltered pixels, while panning or zooming).
  void Redraw(const void* argp, int32_t args, bool fast);

 protected:
  SPreviewGeometry& geometry() override { return m_model.geometry(); }
  const TMTC* crop() const override { return m_model.Crop(); }

 private:
  TPreviewFilterModel& m_model;
};

class TFormFilter : public TDialogBaseForm {
 public:
  TFormFilter(const SFilterInfo& f, QWidget* parent = nullptr);
  ~TFormFilter() override;
  // False when the core is not ready; the dialog must then not be shown.
  virtual bool Attach(CFlt4Core* core);
  TFilterDialogModel& Model() { return m_model; }
  QCheckBox* CheckBoxPreview = nullptr;

  // The preview box's stored state of each dialog for the program's run.
  static bool& StoredPreview(uint8_t code);
  // The tool window's foreground and background colours: the tiles and the clouds and
  // rock open with them as their colours 1 and 2 (each keeping the record's alpha). Set
  // before Attach.
  void SetCellColours(uint32_t fg, uint32_t bg) { m_cells = {fg, bg}; }
  // The document window's smooth zoom, which the preview frame follows.
  void SetSmoothZoom(bool on) {
    if (m_frame) m_frame->SetSmoothZoom(on);
  }
  // Clouds and rock: the contrast of each mode, the softness, the fixed-size box and the
  // tile size, kept for the program's run.
  struct SCloudsLast {
    int contrast[2] = {100, 100};  // clouds, rock
    int softness = 50;
    bool fixed = true;
    int width = 256, height = 256;
  };
  static SCloudsLast& StoredClouds();
  QRadioButton *RadioClouds = nullptr, *RadioRock = nullptr;
  QCheckBox* CheckFixedSize = nullptr;
  // Chromatic aberration: simple (one horizontal and one vertical shift, red one way and
  // blue the other) or detailed (a shift per channel); the mode and the simple shifts are
  // kept for the program's run.
  struct SAberrationLast {
    int mode = 0;
    int h = 5, v = 5;
  };
  static SAberrationLast& StoredAberration();
  QComboBox* ComboMode = nullptr;
  void SetMode(int mode);
  // Colour balance: the three values move together while it is checked.
  QCheckBox* CheckBoxSync = nullptr;
  static bool& StoredSync();

 protected:
  void showEvent(QShowEvent* e) override;
  void accept() override;
  virtual void LoadControls();
  virtual void ReadControls();
  // A control changed: continuous (a drag) or discrete.
  void ValueChange(bool continuous);
  void Previewed();
  uint32_t now() const { return uint32_t(m_clock.elapsed()); }
  // Sizes the body to bodyW x bodyH and places the buttons beside it.
  void layoutBody(int bodyW, int bodyH);

  TFilterDialogModel m_model;
  std::unique_ptr<TPreviewFilterModel> m_frameModel;
  TPreviewFilterWidget* m_frame = nullptr;
  QWidget* m_body = nullptr;  // where a dialog lays its controls
  CHistogram* m_areaHist = nullptr;  // the effect area's colour tables over the rows
  QPushButton* m_default = nullptr;
  QPushButton* m_auto = nullptr;  // sets a key from the effect area's histogram
  bool m_updateNow = false;
  std::optional<std::pair<uint32_t, uint32_t>> m_cells;

 private:
  struct SRow {
    const SFltKey* key;
    std::unique_ptr<TNumMngr> num;
    TGraphicTrackbar* bar = nullptr;
    TNumEdit* edit = nullptr;
    QCheckBox* check = nullptr;
    // A colour shown as a swatch; picking keeps the record's alpha.
    TLightColourSwatch* swatch = nullptr;
    uint32_t colour = 0;
    // Angles kept in radians shown in degrees.
    double scale = 1;
    // Two planes as two boxes (bit 0, bit 1), one of them always checked.
    QCheckBox* check2 = nullptr;
    // A choice of two shown as radio buttons: the first stands for 1.
    QRadioButton *radio1 = nullptr, *radio0 = nullptr;
    // A colour's opacity in percent: the row it belongs to, and the swatch's opacity row.
    int alphaOf = -1, alphaRow = -1;
    // A whole number shown in percent of perCent (record = shown x perCent / 100).
    double perCent = 0;
    // A blend-mode position shown as the list of the blend modes' names (index + 1).
    QComboBox* combo = nullptr;
    QLabel* label = nullptr;
    // The index of the simple setting the row shows (apart from the record's keys), or -1.
    int easy = -1;
  };
  std::vector<SRow> m_rows;
  SRow* rowOf(const char* key);
  // The clouds and rock: the contrast shown belongs to the mode on.
  int m_contrast[2] = {100, 100};
  int32_t m_layerW = 20, m_layerH = 20;
  void cloudsModeChanged();
  void applyCellColours();
  // A number's value as the dialog shows it, from the record's.
  static double shownValue(const SRow& row, double recorded);
  // The value a number row opens at and Default sets, in shown units.
  static double openingValue(const SRow& row);
  // The record's seed, drawn from the clock when the dialog opens and by "New seed".
  const SFltKey* m_seedKey = nullptr;
  void newSeed();
  void enableDependents();
  QTimer m_timer;
  QElapsedTimer m_clock;
  void buildRows();
  // The row is pushed after the call, at the index the call finds free.
  void addNumberRow(SRow& row, int y, float def, float lo, float hi, bool turns);
  void applyColouriseRange();
  void mirrorSynchronised(size_t from, bool byBar);
};

// Levels: the channel list, the histogram of the effect area, the input bar (black,
// middle, white) and the output bar (black, white), their numbers, linear, default, auto.
class CHistogram : public QWidget {
 public:
  explicit CHistogram(QWidget* parent);
  void SetHistogram(const SHistogram& h) {
    m_h = h;
    update();
  }
  void SetType(int t) {
    m_type = t;
    update();
  }  // 0 RGB, 1 R, 2 G, 3 B, 4 luminance
  const SHistogram& Histogram() const { return m_h; }
  // The picture as drawn (258 x 102).
  QImage Picture() const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  SHistogram m_h;
  int m_type = 0;
};

class TLevelsTrackbar : public QWidget {
 public:
  enum Part { ltpMin, ltpMax, ltpMid, ltpNone };
  TLevelsTrackbar(QWidget* parent, bool input);
  float black = 0, white = 1, middle = 0.5f;
  int channel = 0;  // 0 RGB, 1 red, 2 green, 3 blue: the output bar's colour
  std::function<void(Part)> OnChange;
  // The part a press at x (relative to the bar's left end) takes.
  Part HitTest(int x) const;
  void SetFromPointer(Part p, int x);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent*) override { m_down = ltpNone; }

 private:
  bool m_input;
  Part m_down = ltpNone;
  int barWidth() const { return std::max(width() - 6, 1); }
};

class TFormLevels4 : public TFormFilter {
 public:
  explicit TFormLevels4(QWidget* parent = nullptr);
  bool Attach(CFlt4Core* core) override;
  CHistogram* Histogram() const { return m_hist; }
  void AutoAdjust();
  void SelectChannel(int c);

 protected:
  void LoadControls() override;
  void ReadControls() override;

 private:
  QComboBox* m_channel;
  CHistogram* m_hist;
  TLevelsTrackbar *m_in, *m_out;
  TNumMngr m_iMin, m_iMid, m_iMax, m_oMin, m_oMax;
  QCheckBox* m_linear;
  int m_chan = 0;
  void fromModels();
  void keepBlackBelowWhite(bool blackMoved);
};

// Runs the filter's dialog over the core: true with the record on OK. cells: the tool
// window's foreground and background colours, when known; smoothZoom: the document
// window's, which the preview frame follows.
bool ExecFilterDialog(const SFilterInfo& f, CFlt4Core& core, SFltRecord& record, QWidget* parent,
                      std::optional<std::pair<uint32_t, uint32_t>> cells = {}, bool smoothZoom = true);

// The document window's side of the filter commands: dialogs on this desktop. With the
// program's gradient list the gradient map takes its current gradient (Repeat) or the
// one chosen in its dialog.
class TQtFilterWindow : public IFilterWindow {
 public:
  explicit TQtFilterWindow(QWidget* parent, CGradMngr* gradients = nullptr)
      : m_parent(parent), m_gradients(gradients) {}
  bool runDialog(const SFilterInfo& f, CFlt4Core& core, SFltRecord& record) override {
    const TPreviewShown shown(*this, core);
    return ExecFilterDialog(f, core, record, m_parent, m_cells, m_smoothZoom);
  }
  // Shows a preview on the document in its window (the window redraws what the layer now holds).
  std::function<void()> onDocumentPreview;
  // Passes a dialog's previews on the document to onDocumentPreview while it runs.
  class TPreviewShown {
   public:
    TPreviewShown(TQtFilterWindow& w, CFlt4Core& core) : m_core(core) {
      core.OnPreview = [&w] {
        if (w.onDocumentPreview) w.onDocumentPreview();
      };
    }
    ~TPreviewShown() { m_core.OnPreview = nullptr; }
    TPreviewShown(const TPreviewShown&) = delete;
    TPreviewShown& operator=(const TPreviewShown&) = delete;

   private:
    CFlt4Core& m_core;
  };
  // The tool window's foreground and background colours for the dialogs that open with them.
  void SetCellColours(uint32_t fg, uint32_t bg) { m_cells = {fg, bg}; }
  void cellColours(uint32_t& fg, uint32_t& bg) const override {
    IFilterWindow::cellColours(fg, bg);
    if (m_cells) fg = m_cells->first, bg = m_cells->second;
  }
  void SetSmoothZoom(bool on) { m_smoothZoom = on; }
  // A copy held by the window: the dialog replaces it with its choice, so the command
  // that asked for it before the dialog runs with what was chosen.
  const CColorSlotGroup* currentGradient() override;
  bool runGradientMapDialog(CFlt4Core& core, bool& reverse) override;
  // The custom 5 x 5's dialog over a preview (defined with that dialog).
  bool runCustomDialog(CFlt4Core& core, SFltCustom& values) override;
  // The floor's own dialog with its textures (defined with that dialog).
  bool floorCommand(TPaper& paper, TFlowImage* flow, int32_t idx, bool useLast) override;
  QWidget* parent() const { return m_parent; }

 private:
  QWidget* m_parent;
  CGradMngr* m_gradients;
  std::unique_ptr<CColorSlotGroup> m_chosen;
  std::optional<std::pair<uint32_t, uint32_t>> m_cells;
  bool m_smoothZoom = true;
};

}  // namespace zv
