// The program's configuration: one object, loaded from the user's settings store before
// the main window exists and saved after the message loop ends. Every part of the
// program reads and assigns its fields directly; this file is the one place where each
// stored setting is named, with its default and its range (see AppProfile.cpp).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "profile/SettingsStore.h"

namespace zv {

struct SPaperDef {
  int32_t unitType = 0;
  int32_t dpi = 0;
  float w = 0, h = 0;
  bool transparent = false;
};

struct SPaperPresetInfo {
  int32_t orientation = 0;
  int32_t dpi = 0;
  bool transparent = false;
};

struct TDockFloatFormParam {
  int32_t PaneCount = 0;
  bool Visible = false;
  int32_t X = 0, Y = 0, Width = 0, Height = 0;
};

struct TDockFloatPaneParam {
  int32_t ParentForm = 0, PaneIndex = 0, ViewCount = 0, ActiveView = 0;
  bool Collapse = false;
};

struct TDockFloatViewParam {
  int32_t ParentForm = 0, ParentPane = 0, ViewIndex = 0;
  bool Visible = false;
  int32_t Width = 0, Height = 0;
};

union TSizeShort {
  struct {
    int16_t cx, cy;
  };
  uint32_t size;
};

struct SProfilePoint {
  int32_t x = 0, y = 0;
};

constexpr int kFloatFormMax = 16;
constexpr int kFloatPaneMax = 16;
constexpr int kPaperSlots = 6;
constexpr int kPresetPapers = 38;

class CAppProfile {
 public:
  // ---- the machine, filled on every start and never stored ----
  uint32_t localeID = 0;
  uint32_t curCP = 0;
  bool platformNT = false;
  std::string appPath, tmpPath, documentPath;
  bool UseInstaller = false;
  std::string presetPath, workspacePath;
  // The 8-bit code page of texts in older files, as an iconv name (a setting of ours:
  // the code page a file was written in is not stored in it).
  std::string legacyCodePage;

  // ---- set at load, not stored ----
  bool EnbLblDrag = false, EnbLblDblClk = false;
  int32_t psdSaveVer = 0;
  std::string fontText;
  std::vector<std::string> WorkSpaceList;
  int32_t ActiveWorkspaceIndex = 0;

  // ---- fileIO ----
  std::string loadPath, savePath, eventPath;
  std::string palPath, tonePath, gradPath, penPath;
  std::string palFile, toneFile, gradFile, nibFile, brushFile;
  uint32_t FileIODir = 0;
  int32_t pictLoadExtIdx = 0, eventLoadExtIdx = 0;
  bool silentFileIO = false;
  bool UseDateFileName = false;
  bool jpegUseProgressive = false, jpegUseSmooth = false;
  int32_t jpegValSmooth = 0, jpegQType = 0;
  int32_t jpegQuality = 0, jpegQVHigh = 0, jpegQHigh = 0, jpegQStd = 0, jpegQLow = 0;
  bool pngTransparent = false;
  int32_t psdSaveFlags = 0;

  // ---- config ----
  int32_t appVerID = 0;
  int32_t lastCP = 0, lastLCID = 0;
  SProfilePoint gridSize;
  int32_t undoMax = 0;
  int32_t fillLimit = 0, fillTarget = 0;
  int32_t wandLimit = 0, wandTarget = 0;
  bool fillAntiAlias = false, wandAntiAlias = false;
  int32_t gradType = 0, gradMap = 0, gradRep = 0, gradRepCnt = 0;
  bool ignoreTablet = false;
  int32_t eventWait = 0;
  int32_t tabletType = 0;
  bool UseRBtnPicker = false;
  bool useAutoScroll = false, rgbPalBarFixed = false, alwaysRgbPal = false, useZoomAntialias = false;
  bool useFilePreview = false, showScrollBar = false, titleFullpath = false;
  int32_t mouseMBtnFunc = 0;
  float opaquePaint = 0, opaqueAreaFill = 0, opaqueSeedFill = 0, opaqueGradate = 0, opaqueDraw = 0,
        opaqueLine = 0, opaqueFont = 0;
  bool DrawToolMode = false, AutoFreeHand = false, UseOldShortCut = false, UseLastFile = false;
  int32_t PresetSaveAsQuit = 0;
  uint32_t GridColor = 0;
  bool DrawToolAutoSave = false;
  int32_t DrawToolCursor = 0, OtherToolCursor = 0;
  std::string CursorFile;
  // ---- preferences dialog ----
  // The folder the cursor-file browser starts in: a field of its own, so that browsing
  // never changes tmpPath, the system's temporary folder.
  std::string CursorPath;
  // ---- end of preferences dialog ----
  bool BrushGhost = false, ShowGhostCenter = false, UseGrabCtrl = false, CellExchange = false;
  uint32_t EnbAutoSize = 0;
  bool PlayAntiOff = false;
  int32_t RotateStepAngle = 0;
  bool ForceDispParam = false, WheelZoomReverse = false, UseToolShift = false;
  uint32_t ToolShiftStartTime = 0;
  uint32_t TransformAnchorPos = 0;
  bool RotZoomDblClk = false, RotGrabDblClk = false, ToolFindNext = false, UseVertSlider = false;
  uint32_t ToolSubMode = 0;
  bool fillCenter = false, fillAspectRock = false, fillFigureAntiAlias = false;
  bool selectCenter = false, selectAspectRock = false, selectAntiAlias = false;
  bool layerMoveClickSelect = false, layerMoveWithCtrlKey = false;
  uint32_t layerMoveDistance = 0;
  uint32_t LatestInfoStatus = 0, LatestMajorVersion = 0, LatestMinorVersion = 0, LatestBuildVersion = 0;
  uint32_t LastCheckYear = 0, LastCheckMonth = 0, LastCheckDay = 0;
  // The maker's server (an https address) that the version check, the online help and
  // the home page use; empty: none is ever contacted.
  std::string UpdateServer;
  bool colorPickupWhileDragging = false, actualPixelsWithHandDoubleClick = false;
  bool ExportSerialImages = false, ExportGIFAnimation = false;
  int32_t ExportGIFWidth = 0, ExportGIFHeight = 0;
  std::string ExportPath;
  int32_t AnimationLength = 0, AnimationFPS = 0;
  bool AnimationLoop = false;
  bool ShowDialogOnOpenEvent = false, UseGesture = false;
  // Ceiling of the event data a recording may hold, in bytes (a setting of ours).
  uint32_t eventDataLimit = 0;

  // ---- color ----
  uint32_t colorFG = 0, colorBG = 0;

  // ---- paper ----
  SPaperDef paperCustomSizeTbl;
  std::array<SPaperDef, kPaperSlots> paperSizeTbl{};
  std::array<SPaperPresetInfo, kPresetPapers> FPresetPaperSizeInfo{};

  // ---- window ----
  SProfilePoint mainWinPos, mainWinSize;
  bool mainWinMax = false, childWinMax = false;
  SProfilePoint FLastWindowPos;
  int32_t FLastWindowWidth = 0, FLastWindowHeight = 0;
  SProfilePoint fontDlgPos, fontDlgSize;
  int32_t FloatFormCount = 0;
  std::array<TDockFloatFormParam, kFloatFormMax> FloatForms{};
  std::array<TDockFloatPaneParam, kFloatPaneMax> FloatPanes{};
  TDockFloatFormParam ToolFormParam;
  TDockFloatViewParam OptionViewParam, NavigatorViewParam, LoupeViewParam, ZV5OptionViewParam,
      InformationViewParam, ColorViewParam, SwatchViewParam, BrushListViewParam, PenNibListViewParam,
      LayerViewParam, MaskViewParam, RulerViewParam, EventViewParam, MaterialViewParam;
  TSizeShort NavigatorContains{};
  bool PreviewCounterRotate = false, OptionListDblClick = false;
  int32_t ColorSampler = 0;
  int32_t SwathListType = 0, BrushListType = 0, LayerListType = 0, MaskListType = 0;
  int32_t PenNibListType = 0, RulerListType = 0, EventCapacity = 0;
  int32_t LoupeMagnification = 0;
  bool LoupeCenter = false;
  int32_t LoupeStroking = 0;
  SProfilePoint PopBrushListSize, PopPenNibListSize, PopGradListSize, PopToneListSize;
  int32_t PopBrushListType = 0, PopPenNibListType = 0, PopGradListType = 0, PopToneListType = 0;
  int32_t PopGradPrevType = 0, PopTonePrevType = 0;
  int32_t EdtBrushListType = 0, EdtPenNibListType = 0, EdtGradListType = 0, EdtToneListType = 0;
  bool ShowAllBrushes = false;
  int32_t GrabberSize = 0;
  bool OptBrushCollapsed = false, OptStrokeMethodCollapsed = false, OptStrokeCollapsed = false;
  bool OptGammaCollapsed = false, OptDistributeCollapsed = false;
  bool UseOldOptionView = false;
  std::string LastMaterialPath;
  int32_t LastMaterialScale = 0;
  float LastMaterialRotate = 0;
  int32_t LastMaterialCenterX = 0, LastMaterialCenterY = 0;
  bool LastMaterialFlipHorizontal = false;
  bool ToolBarView = false;
  int32_t ToolBarLeft = 0;
  int32_t NewDlgActiveIndex = 0;

  // ---- font ----
  std::string fontFace;
  int32_t fontPoint = 0, fontCharset = 0, fontSpacing = 0, fontLeading = 0;
  bool fontItalic = false, fontBold = false, fontVertical = false, fontUnderline = false,
       fontStrikeOut = false;
  bool fontUseFont = false, fontPreview = false;
};

// What the machine tells about itself; the program fills it from the system, tests
// choose it.
struct SProfileEnvironment {
  uint32_t localeID = 0;
  uint32_t codePage = 0;
  std::string appPath;       // folder of the program's read-only data (its "preset" folder)
  std::string tmpPath;       // with its trailing separator
  std::string documentPath;  // the user's documents folder
  std::string configPath;    // the user's configuration folder of the program (preset, workspace)
  std::string legacyCodePage;
  int32_t screenWidth = 1920, screenHeight = 1080;
};

// The root key of the profile and its six subkeys.
extern const char* const kProfileKey;

CAppProfile& AppProfile();

// The steps of the load and the save, in their order. Each subkey step returns
// whether its key could be opened; the whole load and save report true.
bool InitProfileEnvironment(CAppProfile& p, const SProfileEnvironment& env);
bool LoadFileIOSettings(CAppProfile& p, CSettingsStore& s);
bool LoadConfigSettings(CAppProfile& p, CSettingsStore& s);
bool LoadColorSettings(CAppProfile& p, CSettingsStore& s);
bool LoadPaperSettings(CAppProfile& p, CSettingsStore& s);
bool LoadWindowSettings(CAppProfile& p, CSettingsStore& s, const SProfileEnvironment& env);
bool LoadFontSettings(CAppProfile& p, CSettingsStore& s);
bool SaveWindowSettings(const CAppProfile& p, CSettingsStore& s);
bool SaveFileIOSettings(const CAppProfile& p, CSettingsStore& s);
bool SaveConfigSettings(const CAppProfile& p, CSettingsStore& s);
bool SaveColorSettings(const CAppProfile& p, CSettingsStore& s);
bool SavePaperSettings(const CAppProfile& p, CSettingsStore& s);
bool SaveFontSettings(const CAppProfile& p, CSettingsStore& s);

bool LoadAppProfile(CAppProfile& p, CSettingsStore& s, const SProfileEnvironment& env);
// Returns true when every value was written; a value that could not be written is
// skipped and the rest still written, but the caller learns that the save was partial.
bool SaveAppProfile(const CAppProfile& p, CSettingsStore& s);

// The read helpers store the value when it exists, else the default, and say which.
bool RegReadInteger(const CSettingsStore& s, const std::string& name, int32_t& field, int32_t def);
bool RegReadCardinal(const CSettingsStore& s, const std::string& name, uint32_t& field, uint32_t def);
bool RegReadBool(const CSettingsStore& s, const std::string& name, bool& field, bool def);
bool RegReadSingle(const CSettingsStore& s, const std::string& name, float& field, float def);
bool RegReadString(const CSettingsStore& s, const std::string& name, std::string& field,
                   const std::string& def);
bool RegWriteInteger(CSettingsStore& s, const std::string& name, int32_t v);
bool RegWriteCardinal(CSettingsStore& s, const std::string& name, uint32_t v);
bool RegWriteBool(CSettingsStore& s, const std::string& name, bool v);
bool RegWriteSingle(CSettingsStore& s, const std::string& name, float v);
bool RegWriteString(CSettingsStore& s, const std::string& name, const std::string& v);

}  // namespace zv
