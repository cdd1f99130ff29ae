/*
 * Keeps the list that ties keys to commands: it names and groups commands, checks a wished key,
 * finds the command of a pressed one, and reads and writes the list as XML. Constant tables hold
 * the commands in rows, and the row decides a command's name and groups. Files store command, key
 * and modifiers but no groups, so entries read back carry smOther and sbOther until setType or
 * makeViewList fills them in. load() reads the file and then calls complete(), or takes the
 * defaults. An entry with key 0 is a command without a key.
 */
#include "app/ShortCut.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <array>
#include <cmath>

#include "app/MainCommands.h"
#include "app/ShortCutKeys.h"
#include "docwindow/DrawWindow.h"
#include "toolwindow/keys/ToolKeys.h"

namespace zv {

namespace {

// The names of the commands that keys reach but no menu item carries: the tools, the
// other group, and two menu-group commands without a menu item of their own. Menu
// commands take their names from the main command table (MainCommands.cpp).
// The opacity and stroke steps are runs of numbers the tool window reads by offset.
static_assert(kCmdOpacity100 - kCmdOpacity10 == 9 && kCmdStrokeLast - kCmdStrokeFirst == 6);

// commandKeyName looks here for a command to which the main table gives no key name. The texts are
// marked for translation but stay in the source language; lookups by name compare that form.
constexpr SShortCutCommand kKeyOnlyCommands[] = {
    {TDrawWindow::kCmdFillBack, QT_TR_NOOP("Fill with Background Colour")},
    {kCmdToolPencil, QT_TR_NOOP("Pencil")},
    {kCmdToolEraser, QT_TR_NOOP("Eraser")},
    {kCmdToolSeedEraser, QT_TR_NOOP("Seed Eraser")},
    {kCmdToolWaterColor, QT_TR_NOOP("Watercolour")},
    {kCmdToolAirBrush, QT_TR_NOOP("Airbrush")},
    {kCmdToolBlur4, QT_TR_NOOP("Blur")},
    {kCmdToolFingerTip4, QT_TR_NOOP("Smudge")},
    {kCmdToolSpread4, QT_TR_NOOP("Spread")},
    {kCmdToolBurn4, QT_TR_NOOP("Burn")},
    {kCmdToolDodge4, QT_TR_NOOP("Dodge")},
    {kCmdToolFillRectangle, QT_TR_NOOP("Rectangle Fill")},
    {kCmdToolFillEllipse, QT_TR_NOOP("Ellipse Fill")},
    {kCmdToolFillPolygon, QT_TR_NOOP("Polygon Fill")},
    {kCmdToolFillLasso, QT_TR_NOOP("Lasso Fill")},
    {kCmdToolSeedFill, QT_TR_NOOP("Bucket Fill")},
    {kCmdToolGradient, QT_TR_NOOP("Gradient")},
    {kCmdToolSelectRectangle, QT_TR_NOOP("Rectangle Selection")},
    {kCmdToolSelectEllipse, QT_TR_NOOP("Ellipse Selection")},
    {kCmdToolSelectPolygon, QT_TR_NOOP("Polygon Selection")},
    {kCmdToolSelectLasso, QT_TR_NOOP("Lasso Selection")},
    {kCmdToolMagicWand, QT_TR_NOOP("Magic Wand")},
    {kCmdToolLayerMove, QT_TR_NOOP("Move Layer")},
    {kCmdToolLayerMoveWithSelection, QT_TR_NOOP("Move Layer with Selection")},
    {kCmdToolFillText, QT_TR_NOOP("Text")},
    {kCmdToolSelectText, QT_TR_NOOP("Text Mask")},
    {kCmdToolRuler, QT_TR_NOOP("Ruler Edit")},
    {kCmdToolTrim, QT_TR_NOOP("Crop Tool")},
    {kCmdToolSpuit, QT_TR_NOOP("Eyedropper")},
    {kCmdToolGrabber, QT_TR_NOOP("Hand")},
    {kCmdToolZoom, QT_TR_NOOP("Zoom")},
    {kCmdToolSwapColors, QT_TR_NOOP("Swap Colours")},
    {kCmdToolDefaultColors, QT_TR_NOOP("Default Colours")},
    {TDrawWindow::kCmdFilterRepeatDialog, QT_TR_NOOP("Last Filter with Dialog")},
    {TDrawWindow::kCmdNextDocument, QT_TR_NOOP("Next Document")},
    {TDrawWindow::kCmdPrevDocument, QT_TR_NOOP("Previous Document")},
    {TDrawWindow::kCmdZoomIn, QT_TR_NOOP("Zoom View In")},
    {TDrawWindow::kCmdZoomOut, QT_TR_NOOP("Zoom View Out")},
    {TDrawWindow::kCmdFillBackCanvas, QT_TR_NOOP("Fill Canvas with Background Colour")},
    {kCmdOpacity10, QT_TR_NOOP("Tool Opacity 10%")},
    {kCmdOpacity10 + 1, QT_TR_NOOP("Tool Opacity 20%")},
    {kCmdOpacity10 + 2, QT_TR_NOOP("Tool Opacity 30%")},
    {kCmdOpacity10 + 3, QT_TR_NOOP("Tool Opacity 40%")},
    {kCmdOpacity10 + 4, QT_TR_NOOP("Tool Opacity 50%")},
    {kCmdOpacity10 + 5, QT_TR_NOOP("Tool Opacity 60%")},
    {kCmdOpacity10 + 6, QT_TR_NOOP("Tool Opacity 70%")},
    {kCmdOpacity10 + 7, QT_TR_NOOP("Tool Opacity 80%")},
    {kCmdOpacity10 + 8, QT_TR_NOOP("Tool Opacity 90%")},
    {kCmdOpacity100, QT_TR_NOOP("Tool Opacity 100%")},
    {kCmdBrushPrev, QT_TR_NOOP("Previous Brush")},
    {kCmdBrushNext, QT_TR_NOOP("Next Brush")},
    {kCmdNibUp, QT_TR_NOOP("Brush Size Up")},
    {kCmdNibDown, QT_TR_NOOP("Brush Size Down")},
    {kCmdMinNibUp, QT_TR_NOOP("Minimum Brush Size Up")},
    {kCmdMinNibDown, QT_TR_NOOP("Minimum Brush Size Down")},
    {kCmdNibRotCW, QT_TR_NOOP("Rotate Nib Clockwise")},
    {kCmdNibRotACW, QT_TR_NOOP("Rotate Nib Counter-clockwise")},
    {kCmdStrokeFirst, QT_TR_NOOP("Stroke: Freehand")},
    {kCmdStrokeFirst + 1, QT_TR_NOOP("Stroke: Straight Line")},
    {kCmdStrokeFirst + 2, QT_TR_NOOP("Stroke: Curve")},
    {kCmdStrokeFirst + 3, QT_TR_NOOP("Stroke: Polyline")},
    {kCmdStrokeFirst + 4, QT_TR_NOOP("Stroke: Rectangle")},
    {kCmdStrokeFirst + 5, QT_TR_NOOP("Stroke: Ellipse")},
    {kCmdStrokeLast, QT_TR_NOOP("Stroke: Polygon")},
    {kCmdLayerUp, QT_TR_NOOP("Move Layer Up")},
    {kCmdLayerDown, QT_TR_NOOP("Move Layer Down")},
    {kCmdLayerPrevSel, QT_TR_NOOP("Select Previous Layer")},
    {kCmdLayerNextSel, QT_TR_NOOP("Select Next Layer")},
    {TDrawWindow::kCmdNewLayerQuick, QT_TR_NOOP("New Layer without Dialog")},
};

// In the order the setup dialog lists them; the groups are row ranges (kSubRanges).
constexpr uint16_t kRowCommands[kShortCutCommandRows] = {
    0,
    // File
    16,
    17,
    18,
    19,
    20,
    21,
    22,
    23,
    24,
    25,
    26,
    33,
    28,
    29,
    30,
    32,
    // Edit
    48,
    49,
    50,
    51,
    52,
    53,
    54,
    TDrawWindow::kCmdFillBack,
    55,
    56,
    57,
    59,
    60,
    61,
    // Image
    64,
    65,
    66,
    67,
    68,
    69,
    70,
    71,
    72,
    73,
    // Layer
    80,
    110,
    81,
    82,
    83,
    84,
    85,
    86,
    87,
    112,
    113,
    114,
    115,
    116,
    117,
    118,
    88,
    89,
    90,
    91,
    92,
    93,
    94,
    95,
    96,
    97,
    98,
    99,
    100,
    101,
    102,
    111,
    103,
    104,
    105,
    106,
    107,
    119,
    108,
    109,
    // Select
    128,
    129,
    130,
    131,
    132,
    133,
    134,
    135,
    136,
    137,
    138,
    139,
    140,
    141,
    143,
    144,
    // Filter
    160,
    161,
    162,
    163,
    164,
    165,
    166,
    167,
    168,
    169,
    170,
    171,
    172,
    173,
    174,
    175,
    176,
    177,
    178,
    179,
    180,
    181,
    182,
    183,
    184,
    185,
    186,
    187,
    188,
    194,
    195,
    196,
    197,
    198,
    199,
    200,
    202,
    201,
    // View
    208,
    209,
    210,
    211,
    212,
    239,
    240,
    213,
    214,
    215,
    216,
    217,
    219,
    220,
    221,
    222,
    223,
    224,
    238,
    // Ruler
    1536,
    1537,
    1538,
    1539,
    1540,
    1541,
    1542,
    1543,
    // Event record
    225,
    226,
    227,
    228,
    229,
    230,
    231,
    232,
    237,
    58,
    1616,
    // Window
    256,
    257,
    258,
    259,
    260,
    276,
    277,
    273,
    261,
    262,
    263,
    264,
    265,
    275,
    266,
    267,
    268,
    269,
    270,
    271,
    274,
    278,
    279,
    // Help
    288,
    289,
    290,
    // Tools
    kCmdToolPencil,
    kCmdToolEraser,
    kCmdToolSeedEraser,
    kCmdToolWaterColor,
    kCmdToolAirBrush,
    kCmdToolBlur4,
    kCmdToolFingerTip4,
    kCmdToolSpread4,
    kCmdToolBurn4,
    kCmdToolDodge4,
    kCmdToolFillRectangle,
    kCmdToolFillEllipse,
    kCmdToolFillPolygon,
    kCmdToolFillLasso,
    kCmdToolSeedFill,
    kCmdToolGradient,
    kCmdToolSelectRectangle,
    kCmdToolSelectEllipse,
    kCmdToolSelectPolygon,
    kCmdToolSelectLasso,
    kCmdToolMagicWand,
    kCmdToolLayerMove,
    kCmdToolLayerMoveWithSelection,
    kCmdToolFillText,
    kCmdToolSelectText,
    kCmdToolRuler,
    kCmdToolTrim,
    kCmdToolSpuit,
    kCmdToolGrabber,
    kCmdToolZoom,
    kCmdToolSwapColors,
    kCmdToolDefaultColors,
    // Other
    TDrawWindow::kCmdFilterRepeatDialog,
    TDrawWindow::kCmdNextDocument,
    TDrawWindow::kCmdPrevDocument,
    TDrawWindow::kCmdZoomIn,
    TDrawWindow::kCmdZoomOut,
    cmdViewReset,
    TDrawWindow::kCmdFillBackCanvas,
    kCmdOpacity10,
    kCmdOpacity10 + 1,
    kCmdOpacity10 + 2,
    kCmdOpacity10 + 3,
    kCmdOpacity10 + 4,
    kCmdOpacity10 + 5,
    kCmdOpacity10 + 6,
    kCmdOpacity10 + 7,
    kCmdOpacity10 + 8,
    kCmdOpacity100,
    kCmdBrushPrev,
    kCmdBrushNext,
    kCmdNibUp,
    kCmdNibDown,
    kCmdMinNibUp,
    kCmdMinNibDown,
    kCmdNibRotCW,
    kCmdNibRotACW,
    kCmdStrokeFirst,
    kCmdStrokeFirst + 1,
    kCmdStrokeFirst + 2,
    kCmdStrokeFirst + 3,
    kCmdStrokeFirst + 4,
    kCmdStrokeFirst + 5,
    kCmdStrokeLast,
    kCmdLayerUp,
    kCmdLayerDown,
    kCmdLayerPrevSel,
    kCmdLayerNextSel,
    TDrawWindow::kCmdNewLayerQuick,
};

// The result is not null: command 0 and unknown commands give an empty string. A key name in the
// main table takes precedence over one in kKeyOnlyCommands.
const char* commandKeyName(uint16_t command) {
  if (command == 0) return "";
  if (const SMainCommand* c = findMainCommand(int32_t(command)); c && c->keyName) return c->keyName;
  for (const SShortCutCommand& k : kKeyOnlyCommands)
    if (k.command == command) return k.name;
  return "";
}

// The rows, named once on first use.
const std::array<SShortCutCommand, kShortCutCommandRows>& shortCutRows() {
  // Built on the first call and kept while the program runs, so spans and references to it stay
  // valid. Row 0 pairs command 0 with an empty name.
  static const auto table = [] {
    std::array<SShortCutCommand, kShortCutCommandRows> t{};
    for (size_t i = 0; i < t.size(); ++i) t[i] = {kRowCommands[i], commandKeyName(kRowCommands[i])};
    return t;
  }();
  return table;
}

// Covers the rows from first up to, but not including, first + rows: {17, 14} is rows 17 to 30. A
// row added to kRowCommands shifts the runs behind it, and the numbers in rowsOfGroup and
// mainTypeOfRow must follow.
struct SRange {
  int first, rows;
};
// By sub type, sbFile .. sbExchange.
constexpr SRange kSubRanges[sbOther] = {
    {1, 16},   {17, 14},  {31, 10},  {41, 40},  {81, 16},  {97, 38},  {135, 19}, {154, 8},   {162, 11}, {173, 23},
    {196, 3},  {199, 1},  {200, 2},  {202, 1},  {203, 1},  {204, 3},  {207, 2},  {209, 4},   {213, 2},  {215, 4},
    {219, 1},  {220, 2},  {222, 2},  {224, 1},  {225, 1},  {226, 1},  {227, 1},  {228, 1},   {229, 1}};

constexpr const char* kMainNames[] = {QT_TR_NOOP("Menu"), QT_TR_NOOP("Tool"), QT_TR_NOOP("Other"), ""};
// Indexed by sub type, with the empty last text for sbOther. The compiler does not check the
// order, so it must be kept in step with the enum and kSubRanges.
constexpr const char* kSubNames[kShortCutSubTypeCount] = {
    QT_TR_NOOP("File"),           QT_TR_NOOP("Edit"),         QT_TR_NOOP("Image"),      QT_TR_NOOP("Layer"),       QT_TR_NOOP("Select"),     QT_TR_NOOP("Filter"),
    QT_TR_NOOP("View"),           QT_TR_NOOP("Ruler"),        QT_TR_NOOP("Event"),      QT_TR_NOOP("Window"),      QT_TR_NOOP("Help"),       QT_TR_NOOP("Pencil"),
    QT_TR_NOOP("Eraser"),         QT_TR_NOOP("Watercolour"),  QT_TR_NOOP("Airbrush"),   QT_TR_NOOP("Blur"),        QT_TR_NOOP("Burn"),       QT_TR_NOOP("Figure Fill"),
    QT_TR_NOOP("Bucket"),         QT_TR_NOOP("Selection"),    QT_TR_NOOP("Magic Wand"), QT_TR_NOOP("Move Layer"),  QT_TR_NOOP("Text"),       QT_TR_NOOP("Ruler Edit"),
    QT_TR_NOOP("Crop"),           QT_TR_NOOP("Eyedropper"),   QT_TR_NOOP("Hand"),       QT_TR_NOOP("Zoom"),        QT_TR_NOOP("Swap Colours"), ""};

// By tool detail.
constexpr uint16_t kToolDetailCommands[kToolDetailCount] = {
    kCmdToolPencil, kCmdToolPencil5, kCmdToolPencil4, kCmdToolPencil3, kCmdToolEraser, kCmdToolSeedEraser,
    kCmdToolEraser5, kCmdToolEraser4, kCmdToolEraser3, kCmdToolWaterColor, kCmdToolWaterColor5, kCmdToolWaterColor4,
    kCmdToolWaterColor3, kCmdToolAirBrush, kCmdToolAirBrush5, kCmdToolAirBrush4, kCmdToolAirBrush3, kCmdToolBlur4,
    kCmdToolFingerTip4, kCmdToolSpread4, kCmdToolBlur3, kCmdToolFingerTip3, kCmdToolBurn4, kCmdToolDodge4,
    kCmdToolBurn3, kCmdToolDodge3, kCmdToolFillRectangle, kCmdToolFillEllipse, kCmdToolFillPolygon, kCmdToolFillLasso,
    kCmdToolSeedFill, kCmdToolGradient, kCmdToolSelectRectangle, kCmdToolSelectEllipse, kCmdToolSelectPolygon,
    kCmdToolSelectLasso, kCmdToolMagicWand, kCmdToolLayerMove, kCmdToolLayerMoveWithSelection, kCmdToolFillText,
    kCmdToolSelectText, kCmdToolRuler, kCmdToolTrim, kCmdToolSpuit, kCmdToolGrabber, kCmdToolGrabber, kCmdToolZoom};

// The commands that complete() expects a file of version 1.0 to mention. One that is absent there
// is entered without a key, so it does not get its default. Numbers without a row are erased again
// by complete().
std::vector<uint16_t> buildVersion1() {
  std::vector<uint16_t> v;
  auto range = [&v](int a, int b) {
    for (int i = a; i <= b; ++i) v.push_back(uint16_t(i));
  };
  v.push_back(0);
  range(16, 32);
  range(48, 61);
  range(64, 73);
  v.push_back(80);
  v.push_back(110);
  range(81, 109);
  range(128, 144);
  range(160, 201);
  range(208, 217);
  range(219, 224);
  v.push_back(238);
  range(225, 232);
  v.push_back(237);
  range(1536, 1543);
  range(256, 271);
  v.push_back(274);
  v.push_back(273);
  range(288, 290);
  range(kCmdToolPencil5, kCmdToolPencil3);
  v.push_back(kCmdToolEraser5);
  v.push_back(kCmdToolSeedEraser);
  range(kCmdToolEraser4, kCmdToolEraser3);
  range(kCmdToolWaterColor5, kCmdToolWaterColor4);
  v.push_back(kCmdToolWaterColor3);
  range(kCmdToolAirBrush5, kCmdToolAirBrush3);
  for (uint16_t c : {kCmdToolBlur4, kCmdToolFingerTip4, kCmdToolSpread4, kCmdToolBlur3, kCmdToolFingerTip3,
                     kCmdToolBurn4, kCmdToolDodge4, kCmdToolBurn3, kCmdToolDodge3})
    v.push_back(c);
  range(kCmdToolFillRectangle, kCmdToolFillLasso);
  range(kCmdToolSeedFill, kCmdToolGradient);
  range(kCmdToolSelectRectangle, kCmdToolSelectLasso);
  v.push_back(kCmdToolMagicWand);
  range(kCmdToolLayerMove, kCmdToolLayerMoveWithSelection);
  range(kCmdToolFillText, kCmdToolSelectText);
  for (uint16_t c : {kCmdToolRuler, kCmdToolTrim, kCmdToolSpuit, kCmdToolGrabber, kCmdToolZoom, kCmdToolSwapColors})
    v.push_back(c);
  v.push_back(1280);
  range(1312, 1313);
  range(1328, 1330);
  range(1344, 1357);
  range(1360, 1364);
  return v;
}

// The rows a group's lookups by name see.
SRange rowsOfGroup(TShortCutMainType m, TShortCutSubType s) {
  // Tools and other commands are searched as whole blocks, whatever the sub type: rows 199 to 230
  // and 231 to 267. For smMenu a sub type beyond sbHelp gives an empty range, so the lookup finds
  // nothing.
  switch (m) {
    case smMenu:
      return s <= sbHelp ? kSubRanges[s] : SRange{0, 0};
    case smTool:
      return {199, 32};
    case smEtc:
      return {231, 37};
    default:
      return {0, 0};
  }
}

// One default binding; mainTypeOfGroup derives the main type from the group. A command may have
// several rows, as 208 has three, and a key may serve several tools of one group, as 'G' does.
struct SDefault {
  TShortCutSubType group;
  uint16_t command, key;
  bool shift, ctrl, alt;
};

// The flags end a table row in the order shift, ctrl, alt: 'N', N, Y, N is Ctrl+N, and 'V', Y, Y,
// N is Shift+Ctrl+V.
constexpr bool N = false, Y = true;
// The default key table, in the order the list keeps it.
constexpr SDefault kDefaults[] = {
    {sbFile, 16, 'N', N, Y, N}, {sbFile, 17, 'V', Y, Y, N}, {sbFile, 18, 'O', N, Y, N},
    {sbFile, 19, 'O', N, Y, Y}, {sbFile, 20, 'W', N, Y, N}, {sbFile, 21, 'S', N, Y, N},
    {sbFile, 22, 'S', Y, Y, N}, {sbFile, 23, 'S', N, Y, Y}, {sbFile, 28, 'P', Y, Y, N},
    {sbFile, 29, 'P', N, Y, N}, {sbFile, 30, 'P', N, Y, Y}, {sbFile, 32, 'Q', N, Y, N},
    {sbEdit, 48, 'Z', N, Y, N}, {sbEdit, 49, 'Y', N, Y, N}, {sbEdit, 50, 'X', N, Y, N},
    {sbEdit, 51, 'C', N, Y, N}, {sbEdit, 52, 'C', Y, Y, N}, {sbEdit, 53, 'V', N, Y, N},
    {sbEdit, 54, VK_INSERT, N, N, N}, {sbEdit, 62, VK_INSERT, Y, N, N}, {sbEdit, 55, VK_DELETE, N, N, N},
    {sbEdit, 55, VK_BACK, N, N, N}, {sbEdit, 61, 'K', N, Y, N},
    {sbImage, 64, 'C', N, Y, Y}, {sbImage, 66, 'I', N, Y, Y}, {sbImage, 68, 'R', N, Y, N},
    {sbLayer, 80, 'N', Y, Y, N}, {sbLayer, 83, 'J', N, Y, N}, {sbLayer, 84, 'J', Y, Y, N},
    {sbLayer, 85, 'G', Y, Y, N}, {sbLayer, 93, 'E', N, Y, N}, {sbLayer, 94, 'E', Y, Y, N},
    {sbLayer, 103, 'T', N, Y, N},
    {sbSelect, 128, 'A', N, Y, N}, {sbSelect, 129, 'D', N, Y, N}, {sbSelect, 130, 'I', Y, Y, N},
    {sbFilter, 160, 'F', N, Y, N}, {sbFilter, 161, 'L', N, Y, N}, {sbFilter, 162, 'B', N, Y, N},
    {sbFilter, 164, 'U', N, Y, N}, {sbFilter, 165, 'U', Y, Y, N}, {sbFilter, 166, 'I', N, Y, N},
    {sbView, 208, VK_ADD, N, Y, N}, {sbView, 208, 0xBB, N, Y, N}, {sbView, 208, 0x74, N, N, N},
    {sbView, 209, VK_SUBTRACT, N, Y, N}, {sbView, 209, 0xBD, N, Y, N}, {sbView, 209, 0x75, N, N, N},
    {sbView, 210, 0x76, N, N, N}, {sbView, 239, 0x7B, N, N, N}, {sbView, 240, 0x7A, N, N, N},
    {sbView, 211, 0x77, N, N, N}, {sbView, 217, 0x79, N, N, N}, {sbView, 221, 'H', N, Y, N},
    {sbView, 222, 0x78, N, N, N}, {sbView, 223, 0xBA, N, Y, N},
    {sbEvent, 225, VK_RETURN, N, N, N}, {sbEvent, 226, VK_RETURN, N, Y, N}, {sbEvent, 237, VK_RETURN, Y, Y, N},
    {sbWindow, 261, '0', N, Y, N}, {sbWindow, 262, '1', N, Y, N}, {sbWindow, 263, '2', N, Y, N},
    {sbWindow, 264, '3', N, Y, N}, {sbWindow, 265, '4', N, Y, N}, {sbWindow, 266, '5', N, Y, N},
    {sbWindow, 267, '6', N, Y, N}, {sbWindow, 268, '7', N, Y, N}, {sbWindow, 269, '8', N, Y, N},
    {sbWindow, 270, '9', N, Y, N},
    {sbHelp, 288, VK_F1, N, N, N},
    {sbPencil, kCmdToolPencil, 'A', N, N, N}, {sbEraser, kCmdToolEraser, 'S', N, N, N},
    {sbEraser, kCmdToolSeedEraser, 'S', N, N, N}, {sbWaterColor, kCmdToolWaterColor, 'D', N, N, N},
    {sbAirBrush, kCmdToolAirBrush, 'F', N, N, N}, {sbBlur, kCmdToolBlur4, 'G', N, N, N},
    {sbBlur, kCmdToolFingerTip4, 'G', N, N, N}, {sbBlur, kCmdToolSpread4, 'G', N, N, N},
    {sbBurn, kCmdToolBurn4, 'H', N, N, N}, {sbBurn, kCmdToolDodge4, 'H', N, N, N},
    {sbFillRect, kCmdToolFillRectangle, 'P', N, N, N}, {sbFillRect, kCmdToolFillEllipse, 'P', N, N, N},
    {sbFillRect, kCmdToolFillPolygon, 'P', N, N, N}, {sbFillRect, kCmdToolFillLasso, 'P', N, N, N},
    {sbFill, kCmdToolSeedFill, 'K', N, N, N}, {sbFill, kCmdToolGradient, 'K', N, N, N},
    {sbSelectRect, kCmdToolSelectRectangle, 'M', N, N, N}, {sbSelectRect, kCmdToolSelectEllipse, 'M', N, N, N},
    {sbSelectRect, kCmdToolSelectPolygon, 'M', N, N, N}, {sbSelectRect, kCmdToolSelectLasso, 'M', N, N, N},
    {sbMagicWand, kCmdToolMagicWand, 'W', N, N, N}, {sbMoveLayer, kCmdToolLayerMove, 'V', N, N, N},
    {sbMoveLayer, kCmdToolLayerMoveWithSelection, 'V', N, N, N}, {sbType, kCmdToolFillText, 'T', N, N, N},
    {sbType, kCmdToolSelectText, 'T', N, N, N}, {sbCrop, kCmdToolTrim, 'C', N, N, N},
    {sbSpuit, kCmdToolSpuit, 'I', N, N, N}, {sbExchange, kCmdToolSwapColors, 'X', N, N, N},
    {sbOther, TDrawWindow::kCmdFilterRepeatDialog, 'F', N, Y, Y},
    {sbOther, TDrawWindow::kCmdNextDocument, 0x75, Y, Y, N},
    {sbOther, TDrawWindow::kCmdPrevDocument, 0x75, N, Y, N},
    {sbOther, TDrawWindow::kCmdZoomIn, VK_ADD, N, Y, Y}, {sbOther, TDrawWindow::kCmdZoomIn, 0xBB, N, Y, Y},
    {sbOther, TDrawWindow::kCmdZoomOut, VK_SUBTRACT, N, Y, Y},
    {sbOther, TDrawWindow::kCmdZoomOut, 0xBD, N, Y, Y},
    {sbOther, TDrawWindow::kCmdFillBackCanvas, VK_INSERT, N, Y, N}, {sbOther, kCmdOpacity10, '1', N, N, N},
    {sbOther, kCmdOpacity10 + 1, '2', N, N, N}, {sbOther, kCmdOpacity10 + 2, '3', N, N, N},
    {sbOther, kCmdOpacity10 + 3, '4', N, N, N}, {sbOther, kCmdOpacity10 + 4, '5', N, N, N},
    {sbOther, kCmdOpacity10 + 5, '6', N, N, N}, {sbOther, kCmdOpacity10 + 6, '7', N, N, N},
    {sbOther, kCmdOpacity10 + 7, '8', N, N, N}, {sbOther, kCmdOpacity10 + 8, '9', N, N, N},
    {sbOther, kCmdOpacity100, '0', N, N, N}, {sbOther, kCmdBrushPrev, 'E', N, N, N},
    {sbOther, kCmdBrushNext, 'R', N, N, N}, {sbOther, kCmdNibUp, VK_OEM_6, N, N, N},
    {sbOther, kCmdNibDown, VK_OEM_4, N, N, N}, {sbOther, kCmdMinNibUp, VK_OEM_6, Y, N, N},
    {sbOther, kCmdMinNibDown, VK_OEM_4, Y, N, N}, {sbOther, kCmdLayerUp, VK_OEM_6, N, Y, N},
    {sbOther, kCmdLayerDown, VK_OEM_4, N, Y, N}, {sbOther, kCmdLayerPrevSel, VK_OEM_6, N, N, Y},
    {sbOther, kCmdLayerNextSel, VK_OEM_4, N, N, Y}, {sbOther, TDrawWindow::kCmdNewLayerQuick, 'N', Y, Y, Y},
};
static_assert(sizeof kDefaults / sizeof kDefaults[0] == 127);

TShortCutMainType mainTypeOfGroup(TShortCutSubType s) {
  if (s <= sbHelp) return smMenu;
  if (s <= sbExchange) return smTool;
  return smEtc;
}

// The codes of Shift, Ctrl and Alt are consecutive, 16 to 18, so a range test finds them. setData
// and setKey refuse them as an entry's key.
bool isModifierKey(uint16_t key) {
  return key >= VK_SHIFT && key <= VK_MENU;
}

// These keys skip checkCombination and checkDuplication, so a second command on Enter is not
// reported as a duplicate.
bool isCheckExempt(uint16_t key) {
  return key == VK_RETURN || key == VK_ESCAPE || isModifierKey(key);
}

// A Boolean attribute as the writer spells it ("true", "false"); digits for old files.
bool parseBool(QStringView s, bool& out) {
  if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || s == QLatin1String("1") ||
      s == QLatin1String("-1")) {
    out = true;
    return true;
  }
  if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || s == QLatin1String("0")) {
    out = false;
    return true;
  }
  return false;
}

// Takes decimal 0 to 65535. Parsing as int first lets 65536 be refused instead of wrapping to 0.
// Absent or empty text fails too, and out then keeps its value.
bool parseU16(QStringView s, uint16_t& out) {
  bool ok = false;
  const int v = s.trimmed().toInt(&ok);
  if (!ok || v < 0 || v > 0xFFFF) return false;
  out = uint16_t(v);
  return true;
}

// A shortcut file is a few kilobytes; anything far larger is not one.
constexpr qint64 kMaxShortCutFile = 4 << 20;
// More entries than any list of commands and keys can need.
constexpr int kMaxEntries = 20000;

}  // namespace

std::span<const SShortCutCommand> shortCutCommands() {
  return shortCutRows();
}

int shortCutCommandRow(uint16_t command) {
  for (int i = 0; i < kShortCutCommandRows; ++i)
    if (shortCutRows()[i].command == command) return i;
  return -1;
}

TShortCutMainType mainTypeOfRow(int row) {
  if (row >= 0 && row <= 198) return smMenu;
  if (row >= 199 && row <= 230) return smTool;
  if (row >= 231 && row <= 267) return smEtc;
  return smOther;
}

// Row 20 lies in the second run, 17 to 30, and gives the group named Edit. Row 0 and the rows from
// 230 on lie in no run and give sbOther; row 230 is thus smTool with sbOther, and setType writes
// it the same groups again.
TShortCutSubType subTypeOfRow(int row) {
  for (int s = 0; s < sbOther; ++s)
    if (row >= kSubRanges[s].first && row < kSubRanges[s].first + kSubRanges[s].rows) return TShortCutSubType(s);
  return sbOther;
}

QString mainTypeName(TShortCutMainType t) {
  return QObject::tr(kMainNames[std::min<int>(t, smOther)]);
}

QString subTypeName(TShortCutSubType t) {
  return QObject::tr(kSubNames[std::min<int>(t, sbOther)]);
}

uint16_t toolDetailCommand(TToolDetail d) {
  return d < kToolDetailCount ? kToolDetailCommands[d] : 0;
}

std::span<const uint16_t> version1Commands() {
  static const std::vector<uint16_t> v = buildVersion1();
  return v;
}

// Built once, in the table's order. That order counts: getNextTool needs the entries of one tool
// group side by side, and lookups take the first match.
const CShortCutMngr& defaultShortCuts() {
  static const CShortCutMngr m = [] {
    CShortCutMngr d;
    for (const SDefault& e : kDefaults)
      d.setData(d.count(), mainTypeOfGroup(e.group), e.group, e.command, e.key, e.shift, e.ctrl, e.alt);
    return d;
  }();
  return m;
}

// ---- the list ---------------------------------------------------------------------

CShortCutMngr::CShortCutMngr(std::string presetPath) {
  // An empty path leaves shortCutPath empty, and then load() takes the defaults and save() returns
  // false. Otherwise "cfg" and "cfg/" both give "cfg/keyConfig.zsl".
  if (!presetPath.empty()) {
    if (presetPath.back() != '/') presetPath += '/';
    shortCutPath = presetPath + "keyConfig.zsl";
  }
}

CShortCutObj* CShortCutMngr::getObj(int idx) {
  return validIdx(idx) ? &FList[size_t(idx)] : nullptr;
}

const CShortCutObj* CShortCutMngr::getObj(int idx) const {
  return validIdx(idx) ? &FList[size_t(idx)] : nullptr;
}

// The first entry wins where a command has several. Null means no entry at all, unlike an entry
// with key 0; complete() fills in the former and leaves the latter alone.
const CShortCutObj* CShortCutMngr::getObjByCommand(uint16_t command) const {
  for (const CShortCutObj& o : FList)
    if (o.FCommand == command) return &o;
  return nullptr;
}

uint16_t CShortCutMngr::getCommand(int idx) const {
  return validIdx(idx) ? FList[size_t(idx)].FCommand : 0;
}

uint16_t CShortCutMngr::getKey(int idx) const {
  return validIdx(idx) ? FList[size_t(idx)].FKey : 0;
}

int CShortCutMngr::insertObj(int idx, const CShortCutObj& obj) {
  if (idx < 0 || idx > count()) return -1;
  FList.insert(FList.begin() + idx, obj);
  return idx;
}

bool CShortCutMngr::deleteObj(int idx) {
  if (!validIdx(idx)) return false;
  FList.erase(FList.begin() + idx);
  return true;
}

// Inserts a new entry before idx, or at the end when idx is count(), and overwrites nothing;
// setKey is the one that changes an entry. A modifier as the key or an index out of range gives
// -1.
int CShortCutMngr::setData(int idx, TShortCutMainType m, TShortCutSubType s, uint16_t command, uint16_t key,
                           bool shift, bool ctrl, bool alt) {
  if (isModifierKey(key)) return -1;
  CShortCutObj o;
  o.FMainType = m;
  o.FSubType = s;
  o.FCommand = command;
  o.FKey = key;
  o.FShift = shift;
  o.FCtrl = ctrl;
  o.FAlt = alt;
  return insertObj(idx, o);
}

// Changes the key in place and keeps command and groups. Duplicates are not looked for here;
// checkError does that. Key 0 is accepted and leaves the command unbound.
bool CShortCutMngr::setKey(int idx, uint16_t key, bool shift, bool ctrl, bool alt) {
  if (!validIdx(idx) || isModifierKey(key)) return false;
  CShortCutObj& o = FList[size_t(idx)];
  o.FKey = key;
  o.FShift = shift;
  o.FCtrl = ctrl;
  o.FAlt = alt;
  return true;
}

// Works from the end on one entry, the last that matches both command and key. With notDel the
// entry stays in its place with key 0 and no modifiers, otherwise it is erased.
void CShortCutMngr::deleteKey(uint16_t command, uint16_t key, bool shift, bool ctrl, bool alt, bool notDel) {
  for (int i = count() - 1; i >= 0; --i) {
    CShortCutObj& o = FList[size_t(i)];
    if (o.FCommand != command || !o.sameKey(key, shift, ctrl, alt)) continue;
    if (notDel)
      o.FKey = 0, o.FShift = o.FCtrl = o.FAlt = false;
    else
      deleteObj(i);
    return;
  }
}

// Takes the key from the commands that hold it, across the groups. The walk runs backwards because
// erasing shifts what lies behind: after index 5 is erased, 4 to 0 keep their numbers.
void CShortCutMngr::deleteSameKeys(uint16_t key, bool shift, bool ctrl, bool alt, bool notDel) {
  for (int i = count() - 1; i >= 0; --i) {
    CShortCutObj& o = FList[size_t(i)];
    if (!o.sameKey(key, shift, ctrl, alt)) continue;
    if (notDel)
      o.FKey = 0, o.FShift = o.FCtrl = o.FAlt = false;
    else
      deleteObj(i);
  }
}

void CShortCutMngr::copyAll(const CShortCutMngr& src) {
  if (&src != this) FList = src.FList;
}

void CShortCutMngr::initShortCutAll() {
  copyAll(defaultShortCuts());
}

// Fills in groups from the command's row where one is missing and keeps those already set; a
// command without a row stays ungrouped. getNextTool and getIndexFromCommand compare the stored
// types, so a list read from a file needs this step, or makeViewList, before them.
void CShortCutMngr::setType() {
  for (int row = 1; row < kShortCutCommandRows; ++row)
    for (CShortCutObj& o : FList)
      if (o.FCommand == shortCutRows()[row].command && (o.FMainType == smOther || o.FSubType == sbOther)) {
        o.FMainType = mainTypeOfRow(row);
        o.FSubType = subTypeOfRow(row);
      }
}

// Lays the entries out in row order, with one unbound entry for a command that has none; commands
// without a row drop out. Entries of a tool group become neighbours, as getNextTool needs them.
void CShortCutMngr::makeViewList(CShortCutMngr& dst) const {
  std::vector<CShortCutObj> out;
  for (int row = 1; row < kShortCutCommandRows; ++row) {
    bool any = false;
    for (CShortCutObj o : FList) {
      if (o.FCommand != shortCutRows()[row].command) continue;
      if (o.FMainType == smOther || o.FSubType == sbOther) o.FMainType = mainTypeOfRow(row), o.FSubType = subTypeOfRow(row);
      out.push_back(o);
      any = true;
    }
    if (!any) {
      CShortCutObj o;
      o.FCommand = shortCutRows()[row].command;
      o.FMainType = mainTypeOfRow(row);
      o.FSubType = subTypeOfRow(row);
      out.push_back(o);
    }
  }
  // The result is built aside and moved in at the end, so dst may be this very list.
  dst.FList = std::move(out);
}

bool CShortCutMngr::existMultipleKeys(uint16_t command) const {
  return std::count_if(FList.begin(), FList.end(), [&](const CShortCutObj& o) { return o.FCommand == command; }) > 1;
}

int CShortCutMngr::getIndexOfSameKey(uint16_t key, bool shift, bool ctrl, bool alt) const {
  for (int i = 0; i < count(); ++i)
    if (FList[size_t(i)].sameKey(key, shift, ctrl, alt)) return i;
  return -1;
}

// ---- lookups ------------------------------------------------------------------------

bool CShortCutMngr::getCommandFromKey(uint16_t key, bool shift, bool ctrl, bool alt, uint16_t& command) const {
  command = 0;
  // Unbound entries hold key 0, so a search for 0 could hit one of them and report its command as
  // pressed.
  if (key == 0) return false;
  const int i = getIndexOfSameKey(key, shift, ctrl, alt);
  if (i < 0) return false;
  command = FList[size_t(i)].FCommand;
  return true;
}

uint16_t CShortCutMngr::getKeyByToolDetail(TToolDetail d) const {
  const CShortCutObj* o = getObjByCommand(toolDetailCommand(d));
  return o ? o->FKey : 0;
}

// kCmdToolGrabber stands twice in the table, and the lower detail is returned. A command that is
// no tool gives tdPencil6, so the result does not show whether it was found.
TToolDetail CShortCutMngr::getToolDetail(uint16_t command) const {
  for (int d = 0; d < kToolDetailCount; ++d)
    if (kToolDetailCommands[d] == command) return TToolDetail(d);
  return tdPencil6;
}

// Steps to the next tool of the group on the current tool's key and wraps at the end. With the
// defaults, 'G' leads from Blur to Smudge, to Spread and back to Blur. d comes back unchanged when
// the group has fewer than two entries, its command is not in the list, or no second entry shares
// the key.
TToolDetail CShortCutMngr::getNextTool(TToolKind kind, TToolDetail d) const {
  if (FList.empty()) return d;
  const TShortCutSubType group = TShortCutSubType(int(sbPencil) + int(kind));
  const uint16_t cmd = toolDetailCommand(d);
  int cur = -1, first = -1, n = 0;
  for (int i = 0; i < count(); ++i) {
    if (cur < 0 && FList[size_t(i)].FCommand == cmd) cur = i;
    if (FList[size_t(i)].FSubType == group) {
      if (first < 0) first = i;
      ++n;
    }
  }
  // Takes the group's entries to be neighbours: first 80 and n 3 give last 82. The defaults and
  // the lists of makeViewList are laid out so.
  const int last = first + n - 1;
  if (first < 0 || first == last || cur < 0) return d;
  const uint16_t key = FList[size_t(cur)].FKey;
  std::vector<int> same;
  int lastOfCmd = -1;
  // Compares the key without its modifiers. Of the command's entries the last is noted, so that
  // with two of them on this key the step goes on to another command instead of staying on the
  // same one.
  for (int i = first; i <= last; ++i) {
    if (FList[size_t(i)].FKey == key) same.push_back(i);
    if (FList[size_t(i)].FCommand == cmd) lastOfCmd = i;
  }
  if (same.size() < 2) return d;
  size_t p = 0;
  for (size_t j = 0; j < same.size(); ++j)
    if (same[j] == lastOfCmd) p = j;
  const int next = same[(p + 1) % same.size()];
  return getToolDetail(FList[size_t(next)].FCommand);
}

// name has to be the untranslated text of the command tables. The first matching row of the group
// wins, and 0 means not found.
uint16_t CShortCutMngr::getCommandFromName(const QString& name, TShortCutMainType m, TShortCutSubType s) const {
  const SRange r = rowsOfGroup(m, s);
  for (int row = r.first; row < r.first + r.rows; ++row)
    if (QString::fromUtf8(shortCutRows()[row].name) == name) return shortCutRows()[row].command;
  return 0;
}

int CShortCutMngr::getIndexFromCommand(const QString& name, TShortCutMainType m, TShortCutSubType s) const {
  const uint16_t cmd = getCommandFromName(name, m, s);
  if (!cmd) return -1;
  for (int i = 0; i < count(); ++i)
    if (FList[size_t(i)].FMainType == m && FList[size_t(i)].FCommand == cmd) return i;
  return -1;
}

// Unlike getKey(idx), this gives the command's untranslated name, or empty text when the group's
// rows lack it. An entry still marked smOther has no rows to search, so it gets no name.
QString CShortCutMngr::getKey(TShortCutMainType m, TShortCutSubType s, uint16_t command) const {
  const SRange r = rowsOfGroup(m, s);
  for (int row = r.first; row < r.first + r.rows; ++row)
    if (shortCutRows()[row].command == command) return QString::fromUtf8(shortCutRows()[row].name);
  return {};
}

QString CShortCutMngr::getCommandString(TShortCutMainType m, TShortCutSubType s, int idx) const {
  const uint16_t c = getCommand(idx);
  return c ? getKey(m, s, c) : QString();
}

QString CShortCutMngr::getShiftStateStirng(bool shift, bool ctrl, bool alt) {
  QString t;
  if (shift) t += QStringLiteral("Shift+");
  if (ctrl) t += QStringLiteral("Ctrl+");
  if (alt) t += QStringLiteral("Alt+");
  return t;
}

QString CShortCutMngr::getKeyString(int idx) const {
  const CShortCutObj* o = getObj(idx);
  if (!o || !o->FKey) return {};
  return getShiftStateStirng(o->FShift, o->FCtrl, o->FAlt) + virtualKeyName(o->FKey);
}

// Enter, Escape and the modifiers are left out of the text: Ctrl with VK_RETURN gives "Ctrl+".
QString CShortCutMngr::getShortCutText(uint16_t key, bool shift, bool ctrl, bool alt) {
  const QString prefix = getShiftStateStirng(shift, ctrl, alt);
  return isCheckExempt(key) ? prefix : prefix + virtualKeyName(key);
}

QString CShortCutMngr::getDuplicateString(const CShortCutObj& o) const {
  const QString name = QObject::tr(getKey(o.FMainType, o.FSubType, o.FCommand).toUtf8().constData());
  if (o.FMainType == smMenu)
    return QStringLiteral("[%1] - [%2] - [%3]").arg(mainTypeName(o.FMainType), subTypeName(o.FSubType), name);
  return QStringLiteral("[%1] - [%2]").arg(mainTypeName(o.FMainType), name);
}

// ---- checks -------------------------------------------------------------------------

TShortCutErrorType CShortCutMngr::checkVirtualKey(uint16_t k) {
  // Codes 48 to 57 are the digits and 65 to 90 the letters. Codes in the gaps, such as 37 to 40,
  // 108 and 110, are refused, and so is 0, so an unbound entry does not pass checkError.
  const bool ok = k == 8 || k == 13 || (k >= 16 && k <= 18) || k == 27 || (k >= 33 && k <= 36) || k == 45 ||
                  k == 46 || (k >= 48 && k <= 57) || (k >= 65 && k <= 90) || (k >= 96 && k <= 107) || k == 109 ||
                  (k >= 111 && k <= 123) || (k >= 186 && k <= 226);
  return ok ? seNone : seNotUseKey;
}

// Apart from the exempt keys, a tool takes a bare letter. For the other types Shift with a letter
// is refused, as it switches tools, while Shift+Ctrl with one passes. The tool test runs first, so
// a tool on Shift+A gets seNotToolCombination, not seToolChange.
TShortCutErrorType CShortCutMngr::checkCombination(const CShortCutObj& c) {
  if (isCheckExempt(c.FKey)) return seNone;
  const bool letter = c.FKey >= 'A' && c.FKey <= 'Z';
  if (c.FMainType == smTool && (!letter || c.FShift || c.FCtrl || c.FAlt)) return seNotToolCombination;
  if (letter && c.FShift && !c.FCtrl && !c.FAlt) return seToolChange;
  return seNone;
}

// Tools of one sub type may share a key, which getNextTool steps through, so such a match is
// passed over and the search goes on. With the defaults 'G' is free for Smudge, but for Pencil it
// gives seDuplication with Blur's index.
TShortCutErrorType CShortCutMngr::checkDuplication(const CShortCutObj& c, int& dupIdx) const {
  if (isCheckExempt(c.FKey)) return seNone;
  for (int i = 0; i < count(); ++i) {
    const CShortCutObj& o = FList[size_t(i)];
    if (!o.sameKey(c.FKey, c.FShift, c.FCtrl, c.FAlt)) continue;
    // Also set for a shared key that is then passed over, and checkError starts it at 0, a valid
    // index; it has a meaning only with seDuplication or seSameGroup.
    dupIdx = i;
    if (c.FMainType == smTool && o.FMainType == smTool && o.FSubType == c.FSubType) continue;
    return o.FCommand == c.FCommand ? seSameGroup : seDuplication;
  }
  return seNone;
}

// The first error found is returned. With chkExp an entry now on Enter is refused whatever the new
// key is. The tests used as conditions need seNone to be 0.
TShortCutErrorType CShortCutMngr::checkError(const CShortCutObj& c, int selIdx, int& dupIdx, bool chkExp) const {
  dupIdx = 0;
  if (chkExp && getKey(selIdx) == VK_RETURN) return seFixed;
  if (TShortCutErrorType e = checkVirtualKey(c.FKey)) return e;
  if (TShortCutErrorType e = checkCombination(c)) return e;
  return checkDuplication(c, dupIdx);
}

// Empty text means nothing to show: a key without a name gives it whatever the error, and so does
// seNone. dupIdx is used for seDuplication alone, and getObj guards against a bad index.
QString CShortCutMngr::getErrorString(uint16_t key, bool shift, bool ctrl, bool alt, TShortCutErrorType e,
                                      int dupIdx) const {
  if (virtualKeyName(key).isEmpty()) return {};
  const QString text = getShortCutText(key, shift, ctrl, alt);
  switch (e) {
    case seNotUseKey:
      return QObject::tr("This key cannot be used as a shortcut.");
    case seNotToolCombination:
      return QObject::tr("\"%1\" is not a valid shortcut.\nTool shortcuts are limited to the letters A to Z.")
          .arg(text);
    case seDuplication: {
      const CShortCutObj* o = getObj(dupIdx);
      return QObject::tr("\"%1\" is already in use.\n\nUsed by:\n%2").arg(text, o ? getDuplicateString(*o) : QString());
    }
    case seFixed:
      return QObject::tr("This shortcut cannot be changed.");
    case seSameGroup:
      return QObject::tr("\"%1\" is already used for this command.").arg(text);
    case seToolChange:
      return QObject::tr("Shift with the letters A to Z is used for switching tools.");
    default:
      return {};
  }
}

// ---- files --------------------------------------------------------------------------

int CShortCutMngr::readShortCutElement(const QXmlStreamAttributes& a) {
  // Gives 1 for an entry read, 0 for a bad or absent value and -1 when the list already holds
  // 20000 entries. The five values are parsed before setData, so a bad one adds nothing.
  uint16_t cmd = 0, key = 0;
  bool shift = false, ctrl = false, alt = false;
  if (!parseU16(a.value(QLatin1String("Command")), cmd) || !parseU16(a.value(QLatin1String("Key")), key) ||
      !parseBool(a.value(QLatin1String("Shift")), shift) ||
      !parseBool(a.value(QLatin1String("Ctrl")), ctrl) || !parseBool(a.value(QLatin1String("Alt")), alt))
    return 0;
  if (count() >= kMaxEntries) return -1;
  setData(count(), smOther, sbOther, cmd, key, shift, ctrl, alt);
  return 1;
}

// Reads the children of the current element and appends them, so the caller empties the list
// first. A bad value costs its entry alone and gives kShortCutReadErrors; a parser error, an
// unusable version or no child gives kShortCutReadFailed, with the entries read until then still
// in the list.
int32_t CShortCutMngr::ReadShortCutNodes(QXmlStreamReader& r) {
  FReadFaults.clear();
  FLastGoodLine = 0;
  int32_t result = kShortCutOk;
  bool first = true;
  // Stays 1.0 when Info is absent or not the first child, and complete() then takes the file for
  // that version.
  FVersion = 1.0f;
  while (r.readNextStartElement()) {
    if (first && r.name() == QLatin1String("Info")) {
      first = false;
      const QString v = r.attributes().value(QLatin1String("ShortCutVersion")).toString().trimmed();
      if (!v.isEmpty()) {
        // Written "1.01" in the C locale; files of comma-decimal systems said "1,01".
        bool ok = false;
        const float f = QString(v).replace(QLatin1Char(','), QLatin1Char('.')).toFloat(&ok);
        if (!ok || !std::isfinite(f)) return kShortCutReadFailed;
        FVersion = f;
      }
      // Without this the next readNextStartElement would meet the end of Info, return false and
      // end the loop before the first entry.
      r.skipCurrentElement();
      continue;
    }
    first = false;
    if (r.name() != QLatin1String("ShortCut")) {
      r.skipCurrentElement();
      continue;
    }
    const int got = readShortCutElement(r.attributes());
    if (got < 0) return kShortCutReadErrors;
    if (got == 0) {
      result = kShortCutReadErrors;
      FReadFaults << QObject::tr("line %1: a value is not valid").arg(r.lineNumber());
    }
    r.skipCurrentElement();
    // Moves on after an entry with a bad value too, so the line-by-line reading starts behind it
    // and does not name its fault twice.
    if (!r.hasError()) FLastGoodLine = r.lineNumber();
  }
  if (r.hasError()) return kShortCutReadFailed;
  if (first) return kShortCutReadFailed;  // no child at all
  return result;
}

// Reads the file as one document and goes line by line only after a parser error. That second pass
// needs an entry to stand on one line, as WriteShortCutFile lays them out. More than 4194304 bytes
// are refused unread.
int32_t CShortCutMngr::ReadShortCutFile(const std::string& path) {
  QFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxShortCutFile) return kShortCutReadFailed;
  const QByteArray bytes = f.readAll();
  QXmlStreamReader r(bytes);
  if (!r.readNextStartElement()) return kShortCutReadFailed;
  const int32_t res = ReadShortCutNodes(r);
  if (!r.hasError()) return res;
  // One damaged line does not cost the others: what came before it is kept, the line
  // is named, and every later line that holds a whole entry of its own is read too. The
  // first entry damaged is no different; only a file without one whole entry fails.
  const QString parserSaid = QObject::tr("line %1: %2").arg(r.lineNumber()).arg(r.errorString());
  const qsizetype faultsBefore = FReadFaults.size();
  const QList<QByteArray> lines = bytes.split('\n');
  for (qsizetype i = FLastGoodLine; i < lines.size(); ++i) {
    const QByteArray line = lines[i].trimmed();
    if (!line.startsWith("<ShortCut") || line.startsWith("<ShortCuts")) continue;
    QXmlStreamReader one(line);
    if (!one.readNextStartElement() || one.name() != QLatin1String("ShortCut")) {
      FReadFaults << QObject::tr("line %1: %2").arg(i + 1).arg(one.errorString());
      continue;
    }
    const int got = readShortCutElement(one.attributes());
    if (got < 0) break;
    if (got == 0) FReadFaults << QObject::tr("line %1: a value is not valid").arg(i + 1);
  }
  // No entry could be kept, so the first pass's failure stands and load(path) goes to the
  // defaults.
  if (count() == 0) return res;
  // Where no single line was found at fault, the parser's own message is added, so the warning
  // still names a line.
  if (FReadFaults.size() == faultsBefore) FReadFaults << parserSaid;
  return kShortCutReadErrors;
}

// Info goes first because the reader accepts it as the first child alone. Version 1.01 makes
// complete() skip its step for 1.0. Entries with key 0 are written too, so an unbound command
// comes back unbound instead of with its default.
void CShortCutMngr::WriteShortCutNodes(QXmlStreamWriter& w) const {
  w.writeStartElement(QStringLiteral("Info"));
  // Always the C locale's point: the reader must not depend on the writer's locale.
  w.writeAttribute(QStringLiteral("ShortCutVersion"), QStringLiteral("1.01"));
  w.writeEndElement();
  auto b = [](bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); };
  for (const CShortCutObj& o : FList) {
    w.writeStartElement(QStringLiteral("ShortCut"));
    w.writeAttribute(QStringLiteral("Command"), QString::number(o.FCommand));
    w.writeAttribute(QStringLiteral("Key"), QString::number(o.FKey));
    w.writeAttribute(QStringLiteral("Shift"), b(o.FShift));
    w.writeAttribute(QStringLiteral("Ctrl"), b(o.FCtrl));
    w.writeAttribute(QStringLiteral("Alt"), b(o.FAlt));
    w.writeEndElement();
  }
}

// QSaveFile writes to a temporary file that commit puts in place of the old one. A writer error
// returns before commit, so the old file keeps its content.
int32_t CShortCutMngr::WriteShortCutFile(const std::string& path) const {
  QSaveFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::WriteOnly)) return kShortCutWriteFailed;
  QXmlStreamWriter w(&f);
  w.setAutoFormatting(true);
  w.writeStartDocument(QStringLiteral("1.0"));
  w.writeStartElement(QStringLiteral("ShortCuts"));
  WriteShortCutNodes(w);
  w.writeEndElement();
  w.writeEndDocument();
  if (w.hasError() || !f.commit()) return kShortCutWriteFailed;
  return kShortCutOk;
}

// Fits a list read from a file to the rows, after which each row's command has an entry. The order
// counts: unbound entries for version 1.0, then erasing, then filling the gaps. What is added
// stands at the end without groups.
void CShortCutMngr::complete() {
  if (FVersion == 1.0f) {
    // Entered here with key 0, such a command counts as present in the last loop and gets no
    // default key.
    for (uint16_t c : version1Commands())
      if (!getObjByCommand(c)) setData(count(), smOther, sbOther, c, 0, false, false, false);
    setData(count(), smOther, sbOther, TDrawWindow::kCmdClear, VK_BACK, false, false, false);
  }
  // Erasing first also frees the keys of commands without a row, which the loop below may then
  // give out as defaults.
  std::erase_if(FList, [](const CShortCutObj& o) { return shortCutCommandRow(o.FCommand) < 0; });
  const CShortCutMngr& defs = defaultShortCuts();
  for (const SShortCutCommand& row : shortCutRows()) {
    // An entry with key 0 counts too, so a command left without a key is not bound again.
    if (getObjByCommand(row.command)) continue;
    const CShortCutObj* d = defs.getObjByCommand(row.command);
    // A default whose key is already held by an entry is not given, so the file's bindings win. Of
    // several defaults the first alone is tried: command 208 gets Ctrl with VK_ADD or no key.
    if (d && getIndexOfSameKey(d->FKey, d->FShift, d->FCtrl, d->FAlt) < 0)
      setData(count(), smOther, sbOther, row.command, d->FKey, d->FShift, d->FCtrl, d->FAlt);
    else
      setData(count(), smOther, sbOther, row.command, 0, false, false, false);
  }
}

// After kShortCutReadFailed the defaults replace whatever was read; after kShortCutReadErrors the
// entries stay. complete() is left to the caller, as load() does it.
int32_t CShortCutMngr::load(const std::string& path) {
  const int32_t r = readWithWarnings(path);
  if (r == kShortCutReadFailed) initShortCutAll();
  return r;
}

// Empties the list because the reading appends. The code goes back unchanged, so the caller
// decides on a fallback: load(path) takes the defaults, doImport keeps what was read.
int32_t CShortCutMngr::readWithWarnings(const std::string& path) {
  FList.clear();
  const int32_t r = ReadShortCutFile(path);
  auto say = [this, &path](const QString& what, int32_t code) {
    if (!ui.warn) return;
    QString text = QStringLiteral("%1 (err=%2)").arg(what).arg(code);
    // Which lines, so that the file can be mended; the entries of the others stay.
    if (!FReadFaults.isEmpty())
      text +=
          QStringLiteral("\n") + QString::fromStdString(path) + QStringLiteral("\n") + FReadFaults.join('\n');
    ui.warn(text);
  };
  if (r == kShortCutReadFailed) {
    say(QObject::tr("Reading the keyboard shortcuts failed."), r);
  } else if (r == kShortCutReadErrors) {
    say(QObject::tr("Errors were found while reading the keyboard shortcuts."), r);
  }
  return r;
}

void CShortCutMngr::load() {
  if (!shortCutPath.empty() && QFileInfo::exists(QString::fromStdString(shortCutPath))) {
    // An unreadable file falls back to the defaults, which need no completion.
    if (load(shortCutPath) != kShortCutReadFailed) complete();
  } else {
    initShortCutAll();
  }
}

bool CShortCutMngr::save(const std::string& path) const {
  const int32_t r = WriteShortCutFile(path);
  if (r != kShortCutOk && ui.warn)
    ui.warn(QObject::tr("Saving the keyboard shortcuts failed. (err=%1)").arg(r));
  return r == kShortCutOk;
}

// Makes the folder first, since QSaveFile does not create one. Without a path nothing is written
// and no warning is shown.
bool CShortCutMngr::save() {
  if (shortCutPath.empty()) return false;
  QDir().mkpath(QFileInfo(QString::fromStdString(shortCutPath)).absolutePath());
  return save(shortCutPath);
}

// into is emptied before the user is asked, so a cancelled choice leaves it empty. True means that
// a file was chosen, not that it could be read; read faults go through the callbacks that into is
// given here.
bool CShortCutMngr::doImport(CShortCutMngr& into) const {
  into.FList.clear();
  if (!ui.chooseFile) return false;
  const QString path = ui.chooseFile(false, QString::fromStdString(shortCutPath));
  if (path.isEmpty()) return false;
  into.ui = ui;
  // What was read before a failure stays; the dialog completes it with unbound rows.
  into.readWithWarnings(path.toStdString());
  return true;
}

// The current path is proposed to the chooser. True means that a file was chosen; a failed write
// is told by save through ui.warn.
bool CShortCutMngr::doExport() const {
  if (!ui.chooseFile) return false;
  const QString path = ui.chooseFile(true, QString::fromStdString(shortCutPath));
  if (path.isEmpty()) return false;
  save(path.toStdString());
  return true;
}

}  // namespace zv
