// The tool window's side of the keyboard: the shortcut table as it sees it, the state of
// held tool keys (a tool key held past the profile's start time is a temporary tool that
// ends with the key), and the modifier-key temporary tools of the document window.
#pragma once
#include <QObject>
#include <QTimer>
#include <cstdint>

#include "brush/ToolModes.h"

namespace zv {

// The shortcut table of the application, as the tool window reads it. Keys are the
// virtual-key numbers of the shortcut file.
class IToolShortCuts {
 public:
  virtual ~IToolShortCuts() = default;
  virtual bool getCommandFromKey(uint16_t key, bool shift, bool ctrl, bool alt, uint16_t& command) const = 0;
  // The detail that a repeated press of the detail's key goes on to.
  virtual TToolDetail getNextTool(TToolKind kind, TToolDetail d) const = 0;
};

enum TToolWindowState : uint8_t {
  twsToolModeChanged = 1, twsToolShiftMode = 2, twsHookKey = 4, twsHookMouse = 8, twsHookSysMode = 16
};

// The key state of one tool window (made by it, parented to it).
class TToolKeys : public QObject {
  Q_OBJECT
 public:
  explicit TToolKeys(QObject* parent);
  uint8_t FToolWindowStatus = 0;
  QTimer FToolShiftTimer;
  TToolDetail FOldToolMode = tdPencil6;
  TToolSubKind FOldToolSubKind = tskDrawLocus;
  bool FPalettesMinimized = false;
  const IToolShortCuts* shortCuts = nullptr;
  bool has(TToolWindowState s) const { return FToolWindowStatus & s; }
  void set(TToolWindowState s, bool on) {
    FToolWindowStatus = on ? uint8_t(FToolWindowStatus | s) : uint8_t(FToolWindowStatus & ~s);
  }
};

// The command numbers the tool window carries out. The numbers are stored in shortcut
// files: they never change.
enum : uint16_t {
  // The tools, by detail: a tool's newest brush generation has its own number, its
  // older generations a number of the tool's run.
  kCmdToolPencil = 833, kCmdToolPencil5 = 512, kCmdToolPencil4 = 513, kCmdToolPencil3 = 514,
  kCmdToolEraser = 834, kCmdToolSeedEraser = 531, kCmdToolEraser5 = 528, kCmdToolEraser4 = 529,
  kCmdToolEraser3 = 530,
  kCmdToolWaterColor = 835, kCmdToolWaterColor5 = 544, kCmdToolWaterColor4 = 545, kCmdToolWaterColor3 = 547,
  kCmdToolAirBrush = 836, kCmdToolAirBrush5 = 560, kCmdToolAirBrush4 = 561, kCmdToolAirBrush3 = 562,
  kCmdToolBlur4 = 576, kCmdToolFingerTip4 = 592, kCmdToolSpread4 = 608, kCmdToolBlur3 = 577,
  kCmdToolFingerTip3 = 593,
  kCmdToolBurn4 = 624, kCmdToolDodge4 = 640, kCmdToolBurn3 = 625, kCmdToolDodge3 = 641,
  kCmdToolFillRectangle = 656, kCmdToolFillEllipse = 657, kCmdToolFillPolygon = 658, kCmdToolFillLasso = 659,
  kCmdToolSeedFill = 672, kCmdToolGradient = 673,
  kCmdToolSelectRectangle = 688, kCmdToolSelectEllipse = 689, kCmdToolSelectPolygon = 690,
  kCmdToolSelectLasso = 691,
  kCmdToolMagicWand = 704, kCmdToolLayerMove = 720, kCmdToolLayerMoveWithSelection = 721,
  kCmdToolFillText = 736, kCmdToolSelectText = 737,
  kCmdToolRuler = 832, kCmdToolTrim = 752, kCmdToolSpuit = 768,
  kCmdToolGrabber = 784,  // both the hand's details, position and rotation
  kCmdToolZoom = 800,
  kCmdToolSwapColors = 816, kCmdToolDefaultColors = 817,
  // The other group's steps.
  kCmdOpacity10 = 1344, kCmdOpacity100 = 1353,
  kCmdBrushPrev = 1354, kCmdBrushNext = 1355, kCmdNibUp = 1356, kCmdNibDown = 1357, kCmdNibRotCW = 1358,
  kCmdNibRotACW = 1359, kCmdLayerUp = 1360, kCmdLayerDown = 1361, kCmdLayerPrevSel = 1362,
  kCmdLayerNextSel = 1363, kCmdStrokeFirst = 1365, kCmdStrokeLast = 1371, kCmdMinNibUp = 1373, kCmdMinNibDown = 1374
};

// The tool kind a tool command selects, none (false) for other commands.
bool toolKindOfCommand(uint16_t command, TToolKind& kind);

}  // namespace zv
