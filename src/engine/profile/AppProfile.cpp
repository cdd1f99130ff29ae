/*
 * Loads a painting program's settings from a key and value store into one profile object and saves
 * them back, one subkey per group of settings. Typed read helpers turn a stored value into a field
 * or fall back to a default, and matching write helpers report failure as false. The visit
 * functions name each stored value once and are run with a Loader to read or a Saver to write, so
 * the two directions can't drift apart. Loading must first fill in the environment's paths and
 * code pages, because later steps use them as defaults. An in-memory store with switchable
 * failures closes the unit.
 */
#include "profile/AppProfile.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <type_traits>

#include "platform/CodePage.h"

namespace zv {

// Root of the settings tree. KeyScope appends a backslash and the subkey's name, so the root and
// the subkey names together decide where saved settings are found; changing either makes a load
// start from defaults.
const char* const kProfileKey = "Software\\drenlowmedia\\Zelvane6";

// The one shared profile, built on the first call; C++ guarantees that this happens once even with
// several threads. The load and save functions take the profile as a parameter and don't rely on
// this instance.
CAppProfile& AppProfile() {
  static CAppProfile profile;
  return profile;
}

// ---------------------------------------------------------------------------------
// Read and write helpers

bool RegReadCardinal(const CSettingsStore& s, const std::string& name, uint32_t& field, uint32_t def) {
  // The kind is tested before the value is taken out, since std::get on a variant holding another
  // kind throws. The other typed readers follow the same pattern.
  const auto v = s.readValue(name);
  if (v && std::holds_alternative<uint32_t>(*v)) {
    field = std::get<uint32_t>(*v);
    return true;
  }
  // A value of another kind can't be read as this one; it counts as absent.
  field = def;
  // False only tells that the default was used; the field has been set either way, so callers may
  // ignore the result.
  return false;
}

// Signed numbers have no kind of their own in the store: they travel as the same 32 bits unsigned.
// A default of -1 goes in as 0xFFFFFFFF and comes back as -1, and a stored 0xFFFFFFFF likewise
// reads as -1.
bool RegReadInteger(const CSettingsStore& s, const std::string& name, int32_t& field, int32_t def) {
  uint32_t u = 0;
  const bool found = RegReadCardinal(s, name, u, uint32_t(def));
  field = int32_t(u);
  return found;
}

// Any stored number other than 0 counts as true, so a value of 2 set by hand also switches the
// option on; RegWriteBool writes only 0 or 1.
bool RegReadBool(const CSettingsStore& s, const std::string& name, bool& field, bool def) {
  uint32_t u = 0;
  const bool found = RegReadCardinal(s, name, u, def ? 1u : 0u);
  field = u != 0;
  return found;
}

// A float is stored as the raw bytes of a double, so the value must be a byte block of exactly 8
// bytes. A block of another size, such as 4 bytes, is treated as absent and gives the default.
bool RegReadSingle(const CSettingsStore& s, const std::string& name, float& field, float def) {
  const auto v = s.readValue(name);
  if (v && std::holds_alternative<std::vector<uint8_t>>(*v)) {
    const auto& b = std::get<std::vector<uint8_t>>(*v);
    if (b.size() == sizeof(double)) {
      double d;
      // Copied bytewise, because the vector's bytes are not a double object that could be read
      // through a cast pointer.
      std::memcpy(&d, b.data(), sizeof d);
      field = float(d);
      return true;
    }
  }
  field = def;
  return false;
}

// An empty string that is stored counts as found and replaces the default; the default is used
// only when the value is absent or of another kind.
bool RegReadString(const CSettingsStore& s, const std::string& name, std::string& field,
                   const std::string& def) {
  const auto v = s.readValue(name);
  if (v && std::holds_alternative<std::string>(*v)) {
    field = std::get<std::string>(*v);
    return true;
  }
  field = def;
  return false;
}

// An exception from the store becomes false here, so one value that can't be written doesn't
// abandon the rest of a save step; Saver collects the result.
bool RegWriteCardinal(CSettingsStore& s, const std::string& name, uint32_t v) {
  try {
    return s.writeValue(name, v);
  } catch (...) {
    return false;
  }
}
bool RegWriteInteger(CSettingsStore& s, const std::string& name, int32_t v) {
  return RegWriteCardinal(s, name, uint32_t(v));
}
bool RegWriteBool(CSettingsStore& s, const std::string& name, bool v) {
  return RegWriteCardinal(s, name, v ? 1 : 0);
}
// Widening to double loses nothing, so RegReadSingle gets the same float back. The block holds the
// bytes in the machine's own order.
bool RegWriteSingle(CSettingsStore& s, const std::string& name, float v) {
  const double d = v;
  std::vector<uint8_t> b(sizeof d);
  std::memcpy(b.data(), &d, sizeof d);
  try {
    return s.writeValue(name, b);
  } catch (...) {
    return false;
  }
}
bool RegWriteString(CSettingsStore& s, const std::string& name, const std::string& v) {
  try {
    return s.writeValue(name, v);
  } catch (...) {
    return false;
  }
}

namespace {

// One list of a subkey's values serves both directions: the loader reads each value
// with its default and clamps it to its range, the saver writes it. A range with
// lo > hi means none.
struct Loader {
  // Read only: loading never changes a value in the store, although KeyScope may create the
  // subkey.
  const CSettingsStore& s;
  template <class T>
  static void clamp(T& f, T lo, T hi) {
    // The test for lo <= hi is what makes the default arguments 1 and 0 mean no range; std::clamp
    // must not be called with its bounds reversed. With a range of 2 to 500, a stored 0 becomes 2
    // and 900 becomes 500.
    if (lo <= hi) f = std::clamp(f, lo, hi);
  }
  // The clamp follows the read at once and also applies to the default, so a default outside its
  // own range would be changed too.
  void integer(const std::string& n, int32_t& f, int32_t def, int32_t lo = 1, int32_t hi = 0) {
    RegReadInteger(s, n, f, def);
    clamp(f, lo, hi);
  }
  void cardinal(const std::string& n, uint32_t& f, uint32_t def, uint32_t lo = 1, uint32_t hi = 0) {
    RegReadCardinal(s, n, f, def);
    clamp(f, lo, hi);
  }
  void boolean(const std::string& n, bool& f, bool def) { RegReadBool(s, n, f, def); }
  void single(const std::string& n, float& f, float def) { RegReadSingle(s, n, f, def); }
  void string(const std::string& n, std::string& f, const std::string& def) { RegReadString(s, n, f, def); }
};

// Has the same method names and argument order as Loader, which is what lets one visit template
// take either. The default and the range are accepted and ignored: the field is written as it
// stands, and limits are applied on the next load.
struct Saver {
  CSettingsStore& s;
  // Starts true and is only ever and-ed, so a single failed write leaves it false for the rest of
  // the step while the later writes still run.
  bool ok = true;
  void integer(const std::string& n, const int32_t& f, int32_t = 0, int32_t = 1, int32_t = 0) {
    ok &= RegWriteInteger(s, n, f);
  }
  void cardinal(const std::string& n, const uint32_t& f, uint32_t = 0, uint32_t = 1, uint32_t = 0) {
    ok &= RegWriteCardinal(s, n, f);
  }
  void boolean(const std::string& n, const bool& f, bool = false) { ok &= RegWriteBool(s, n, f); }
  void single(const std::string& n, const float& f, float = 0) { ok &= RegWriteSingle(s, n, f); }
  void string(const std::string& n, const std::string& f, const std::string& = {}) {
    ok &= RegWriteString(s, n, f);
  }
};

// Opens the step's subkey (made when missing) for the length of one step.
struct KeyScope {
  CSettingsStore& s;
  bool open;
  // The initialiser opens the key and keeps the result; users must test open before reading or
  // writing, or they would act on whatever key the store had open before.
  KeyScope(CSettingsStore& st, const char* sub)
      : s(st), open(st.openKey(std::string(kProfileKey) + "\\" + sub, true)) {}
  // Closes on each way out of the step, early returns included, but not after a failed open, when
  // there is nothing of this scope to close.
  ~KeyScope() {
    if (open) s.closeKey();
  }
};

// P is deduced as CAppProfile when loading and as const CAppProfile when saving, so a visit
// function can only hand fields to the visitor and must not assign them itself. The quoted names
// are the stored format and may differ from the field, as with gradPath2 for gradPath.
template <class P, class V>
void visitFileIO(P& p, V& v, bool loading) {
  // The fallback folders are read from the profile during the visit, so documentPath and
  // presetPath must already be set by InitProfileEnvironment.
  v.string("loadPath", p.loadPath, p.documentPath);
  v.string("savePath", p.savePath, p.documentPath);
  v.string("eventPath", p.eventPath, p.documentPath);
  v.string("palPath", p.palPath, p.presetPath);
  v.string("tonePath", p.tonePath, p.presetPath);
  v.string("gradPath2", p.gradPath, p.presetPath);
  v.string("penPath", p.penPath, p.presetPath);
  v.string("palFile", p.palFile, "");
  v.string("toneFile", p.toneFile, "");
  v.string("gradFile2", p.gradFile, "");
  v.string("nibFile", p.nibFile, "");
  v.string("brushFile", p.brushFile, "");
  v.cardinal("FileIODir", p.FileIODir, 1);
  v.integer("pictLoadExtIdx", p.pictLoadExtIdx, 1);
  v.integer("eventLoadExtIdx", p.eventLoadExtIdx, 1);
  v.boolean("silentFileIO", p.silentFileIO, true);
  v.boolean("useDateFilename", p.UseDateFileName, false);
  v.boolean("jpegUseProgressive", p.jpegUseProgressive, false);
  v.boolean("jpegUseSmooth", p.jpegUseSmooth, false);
  // The seven JPEG numbers are read first and clamped together.
  v.integer("jpegValSmooth", p.jpegValSmooth, 0, 0, 100);
  v.integer("jpegQType", p.jpegQType, 1, 0, 4);
  v.integer("jpegQuality", p.jpegQuality, 90, 0, 100);
  v.integer("jpegQVHigh", p.jpegQVHigh, 100, 0, 100);
  v.integer("jpegQHigh", p.jpegQHigh, 90, 0, 100);
  v.integer("jpegQStd", p.jpegQStd, 75, 0, 100);
  v.integer("jpegQLow", p.jpegQLow, 50, 0, 100);
  v.boolean("pngTransparent", p.pngTransparent, true);
  // Only read: a value added by hand is honoured but the program never writes it.
  if (loading) v.integer("psdSaveFlags", p.psdSaveFlags, 0);
}

template <class P, class V>
void visitConfig(P& p, V& v) {
  v.integer("gridW", p.gridSize.x, 32, 2, 500);
  v.integer("gridH", p.gridSize.y, 32, 2, 500);
  // Signed reading matters for the lower bound: a stored 0xFFFFFFFF arrives as -1 and is raised to
  // 1, not cut to 200.
  v.integer("undoMax", p.undoMax, 100, 1, 200);
  // Limits a profile edited by hand must not push past the ranges of the controls that
  // set them: they reach divisions and allocations.
  v.integer("fillLimit", p.fillLimit, 60, 0, 255);
  v.integer("fillTarget", p.fillTarget, 0, 0, 1);
  v.integer("wandLimit", p.wandLimit, 60, 0, 255);
  v.integer("wandTarget", p.wandTarget, 0, 0, 1);
  v.boolean("fillAntiAlias", p.fillAntiAlias, true);
  v.boolean("wandAntiAlias", p.wandAntiAlias, true);
  v.integer("gradType", p.gradType, 0, 0, 3);
  v.integer("gradMap", p.gradMap, 0, 0, 2);
  v.integer("gradRep", p.gradRep, 0, 0, 2);
  v.integer("gradRepCnt", p.gradRepCnt, 1, 1, 100);
  v.boolean("ignoreTablet", p.ignoreTablet, false);
  v.integer("eventWait", p.eventWait, 0, 0, 32);
  v.integer("tabletType", p.tabletType, 0, 0, 1);
  v.boolean("useRBtnColPicker", p.UseRBtnPicker, true);
  v.boolean("useAutoScroll", p.useAutoScroll, true);
  v.boolean("rgbPalBarFixed", p.rgbPalBarFixed, true);
  v.boolean("alwaysRgbPal", p.alwaysRgbPal, false);
  v.boolean("useZoomAntialias", p.useZoomAntialias, true);
  v.boolean("useFilePreview", p.useFilePreview, true);
  v.boolean("showScrollBar", p.showScrollBar, true);
  v.boolean("titleFullpath", p.titleFullpath, false);
  v.integer("mouseMBtnFunc", p.mouseMBtnFunc, 0, 0, 10);
  v.single("opaquePaint", p.opaquePaint, 1.0f);
  v.single("opaqueAreaFill", p.opaqueAreaFill, 1.0f);
  v.single("opaqueSeedFill", p.opaqueSeedFill, 1.0f);
  v.single("opaqueGradate", p.opaqueGradate, 1.0f);
  v.single("opaqueDraw", p.opaqueDraw, 1.0f);
  v.single("opaqueLine", p.opaqueLine, 1.0f);
  v.single("opaqueFont", p.opaqueFont, 1.0f);
  v.boolean("DrawToolMode", p.DrawToolMode, true);
  v.boolean("AutoFreeHand", p.AutoFreeHand, false);
  v.boolean("ShortcutMode", p.UseOldShortCut, false);
  v.boolean("UseLastFile", p.UseLastFile, true);
  v.integer("PresetSaveAsQuit", p.PresetSaveAsQuit, 1, 0, 2);
  v.cardinal("GridColor", p.GridColor, 0x80000000u);
  v.boolean("DrawToolAutoSave", p.DrawToolAutoSave, true);
  v.integer("DrawToolCursor", p.DrawToolCursor, 1, 0, 1);
  v.integer("OtherToolCursor", p.OtherToolCursor, 0, 0, 1);
  v.string("CursorFile", p.CursorFile, "");
  v.string("CursorPath", p.CursorPath, "");  // preferences dialog: the cursor browser's folder
  v.boolean("BrushGhost", p.BrushGhost, true);
  v.boolean("ShowGhostCenter", p.ShowGhostCenter, true);
  v.boolean("UseGrabCtrl", p.UseGrabCtrl, true);
  v.boolean("CellExchange", p.CellExchange, false);
  v.cardinal("AutoSizeAdjust", p.EnbAutoSize, 0, 0, 7);
  v.boolean("PlayAntiOff", p.PlayAntiOff, false);
  // The value is stored, but LoadConfigSettings sets the field to 10 after this visit, so what the
  // store holds has no effect after a load.
  v.integer("RotateStepAngle", p.RotateStepAngle, 10);
  v.boolean("ForceDispParam", p.ForceDispParam, false);
  v.boolean("WheelZoomReverse", p.WheelZoomReverse, false);
  v.boolean("UseToolShift", p.UseToolShift, true);
  v.cardinal("ToolShiftStartTime", p.ToolShiftStartTime, 250, 0, 10000);
  v.cardinal("AnchorPos", p.TransformAnchorPos, 0);
  v.boolean("RotZoomDblClk", p.RotZoomDblClk, true);
  v.boolean("RotGrabDblClk", p.RotGrabDblClk, true);
  v.boolean("ToolFindNext", p.ToolFindNext, true);
  v.boolean("UseVertSlider", p.UseVertSlider, true);
  // Has no range here because it is a set of bits; LoadConfigSettings rearranges it once the visit
  // is over.
  v.cardinal("ToolSubMode", p.ToolSubMode, 0);
  v.boolean("FillCenter", p.fillCenter, false);
  v.boolean("FillAspect", p.fillAspectRock, false);
  v.boolean("FillFigureAntiAlias", p.fillFigureAntiAlias, true);
  v.boolean("SelectCenter", p.selectCenter, false);
  v.boolean("SelectAspect", p.selectAspectRock, false);
  v.boolean("SelectAntiAlias", p.selectAntiAlias, true);
  v.boolean("LayerMoveClickSelect", p.layerMoveClickSelect, false);
  v.boolean("LayerMoveCtrl", p.layerMoveWithCtrlKey, false);
  v.cardinal("LayerMoveDistance", p.layerMoveDistance, 0);
  v.cardinal("CheckLatestVersionStatus", p.LatestInfoStatus, 0);
  v.cardinal("LatestMajorVersion", p.LatestMajorVersion, 6);
  v.cardinal("LatestMinorVersion", p.LatestMinorVersion, 0);
  v.cardinal("LatestBuildVersion", p.LatestBuildVersion, 0);
  v.cardinal("LastCheckYear", p.LastCheckYear, 2014);
  v.cardinal("LastCheckMonth", p.LastCheckMonth, 7);
  v.cardinal("LastCheckDay", p.LastCheckDay, 1);
  v.string("UpdateServer", p.UpdateServer, "");
  v.boolean("ColorPickupWhileDragging", p.colorPickupWhileDragging, true);
  v.boolean("actualPixelsWithHandDoubleClick", p.actualPixelsWithHandDoubleClick, true);
  v.boolean("ExportSerialImages", p.ExportSerialImages, true);
  v.boolean("ExportGIFAnimation", p.ExportGIFAnimation, true);
  v.integer("ExportGIFWidth", p.ExportGIFWidth, 640, 8, 10000);
  v.integer("ExportGIFHeight", p.ExportGIFHeight, 640, 8, 10000);
  v.string("ExportPath", p.ExportPath, "");
  v.integer("AnimationLength", p.AnimationLength, 15, 1, 300);
  v.integer("AnimationFPS", p.AnimationFPS, 8, 1, 25);
  v.boolean("AnimationLoop", p.AnimationLoop, false);
  v.boolean("ShowDialogOnOpenEvent", p.ShowDialogOnOpenEvent, true);
  v.boolean("UseGesture", p.UseGesture, true);
  // Our own: 256 MB of event data is days of painting; a file claiming more is refused.
  v.cardinal("EventDataLimit", p.eventDataLimit, 256u << 20, 1u << 20, 0xFFFFFFFFu);
  // The field serves as its own default: with nothing stored it keeps the code page that
  // InitProfileEnvironment put there, while a stored name overrides it.
  v.string("LegacyCodePage", p.legacyCodePage, p.legacyCodePage);
}

// The suffix keeps several definitions apart in one subkey: the custom size has none and uses
// \"unit\" and \"dpi\", slot 0 uses \"unit0\" and \"dpi0\". Width and height are floats and get no
// range.
template <class P, class V>
void visitPaperDef(P& d, V& v, const std::string& suffix) {
  v.integer("unit" + suffix, d.unitType, 0, 0, 3);
  v.integer("dpi" + suffix, d.dpi, 72, 72, 600);
  v.single("w" + suffix, d.w, 640.0f);
  v.single("h" + suffix, d.h, 480.0f);
  v.boolean("transparent" + suffix, d.transparent, true);
}

template <class P, class V>
void visitPaper(P& p, V& v) {
  visitPaperDef(p.paperCustomSizeTbl, v, "");
  for (int i = 0; i < kPaperSlots; ++i) visitPaperDef(p.paperSizeTbl[size_t(i)], v, std::to_string(i));
  // Here the index comes before the name, so preset 0 uses \"0dpi\" and can't collide with
  // \"dpi0\" of the first slot, which lives in the same subkey.
  for (int n = 0; n < kPresetPapers; ++n) {
    auto& e = p.FPresetPaperSizeInfo[size_t(n)];
    v.integer(std::to_string(n) + "orientation", e.orientation, 1, 0, 1);
    v.integer(std::to_string(n) + "dpi", e.dpi, 350, 72, 600);
    v.boolean(std::to_string(n) + "transparent", e.transparent, true);
  }
}

// A default of -1 stands for a place or size that isn't known. clampMainWinSize relies on it: a
// negative main window size passes through unchanged.
template <class P, class V>
void visitWindowPlaces(P& p, V& v) {
  v.integer("mainWinX", p.mainWinPos.x, -1);
  v.integer("mainWinY", p.mainWinPos.y, -1);
  v.integer("mainWinW", p.mainWinSize.x, -1);
  v.integer("mainWinH", p.mainWinSize.y, -1);
  v.boolean("mainWinMax", p.mainWinMax, true);
  v.boolean("childWinMax", p.childWinMax, false);
  v.integer("lastWinX", p.FLastWindowPos.x, -1);
  v.integer("lastWinY", p.FLastWindowPos.y, -1);
  v.integer("lastWinW", p.FLastWindowWidth, -1);
  v.integer("lastWinH", p.FLastWindowHeight, -1);
  v.integer("fontDlgX", p.fontDlgPos.x, -1);
  v.integer("fontDlgY", p.fontDlgPos.y, -1);
  v.integer("fontDlgW", p.fontDlgSize.x, -1);
  v.integer("fontDlgH", p.fontDlgSize.y, -1);
}

// Joins the prefix and the field name, so the prefix LayerView gives LayerViewWidth. No prefix may
// be used for two views, or they would overwrite each other's values.
template <class F, class V>
void visitView(F& f, V& v, const std::string& prefix) {
  v.integer(prefix + "ParentForm", f.ParentForm, -1);
  v.integer(prefix + "ParentPane", f.ParentPane, -1);
  v.integer(prefix + "ViewIndex", f.ViewIndex, -1);
  v.boolean(prefix + "Visible", f.Visible, true);
  v.integer(prefix + "Width", f.Width, -1);
  v.integer(prefix + "Height", f.Height, -1);
}

template <class P, class V>
void visitWindowRest(P& p, V& v) {
  v.boolean("ToolFormVisible", p.ToolFormParam.Visible, true);
  v.integer("ToolFormX", p.ToolFormParam.X, -1);
  v.integer("ToolFormY", p.ToolFormParam.Y, -1);
  v.integer("ToolFormWidth", p.ToolFormParam.Width, -1);
  v.integer("ToolFormHeight", p.ToolFormParam.Height, -1);
  visitView(p.OptionViewParam, v, "OptionView");
  visitView(p.NavigatorViewParam, v, "NavigatorView");
  visitView(p.LoupeViewParam, v, "LoupeView");
  visitView(p.ZV5OptionViewParam, v, "ZV5OptionView");
  // The prefix is part of the stored names exactly as spelled; with another spelling, values saved
  // earlier would read as absent.
  visitView(p.InformationViewParam, v, "InfomationView");
  visitView(p.ColorViewParam, v, "ColorView");
  visitView(p.SwatchViewParam, v, "SwatchView");
  visitView(p.BrushListViewParam, v, "BrushListView");
  visitView(p.PenNibListViewParam, v, "PenNibListView");
  visitView(p.LayerViewParam, v, "LayerView");
  visitView(p.MaskViewParam, v, "MaskView");
  visitView(p.RulerViewParam, v, "RulerView");
  visitView(p.EventViewParam, v, "EventView");
  visitView(p.MaterialViewParam, v, "MaterialView");
  v.cardinal("NavigatorContains", p.NavigatorContains.size, 0xFFFFFFFFu);
  v.boolean("PreviewCounterRotate", p.PreviewCounterRotate, false);
  v.boolean("OptionListDblClick", p.OptionListDblClick, false);
  v.integer("ColorSampler", p.ColorSampler, 0x20003);
  v.integer("SwathListType", p.SwathListType, -1);
  v.integer("BrushListType", p.BrushListType, -1);
  v.integer("LayerListType", p.LayerListType, -1);
  v.integer("MaskListType", p.MaskListType, -1);
  v.integer("PenNibListType", p.PenNibListType, 1);
  v.integer("RulerListType", p.RulerListType, 1);
  v.integer("EventCapacity", p.EventCapacity, -1);
  v.integer("LoupeMagnification", p.LoupeMagnification, 2);
  v.boolean("LoupeCenter", p.LoupeCenter, true);
  v.integer("LoupeStroking", p.LoupeStroking, 1);
  v.integer("PopBrushListWidth", p.PopBrushListSize.x, -1);
  v.integer("PopBrushListHeight", p.PopBrushListSize.y, -1);
  v.integer("PopPenNibListWidth", p.PopPenNibListSize.x, -1);
  v.integer("PopPenNibListHeight", p.PopPenNibListSize.y, -1);
  v.integer("PopGradListWidth", p.PopGradListSize.x, -1);
  v.integer("PopGradListHeight", p.PopGradListSize.y, -1);
  v.integer("PopToneListWidth", p.PopToneListSize.x, -1);
  v.integer("PopToneListHeight", p.PopToneListSize.y, -1);
  v.integer("PopBrushListType", p.PopBrushListType, -1);
  v.integer("PopPenNibListType", p.PopPenNibListType, -1);
  v.integer("PopGradListType", p.PopGradListType, -1);
  v.integer("PopToneListType", p.PopToneListType, -1);
  v.integer("PopGradPrevType", p.PopGradPrevType, -1);
  v.integer("PopTonePrevType", p.PopTonePrevType, -1);
  v.integer("EdtBrushListType", p.EdtBrushListType, -1);
  v.integer("EdtPenNibListType", p.EdtPenNibListType, -1);
  v.integer("EdtGradListType", p.EdtGradListType, -1);
  v.integer("EdtToneListType", p.EdtToneListType, -1);
  v.boolean("ShowAllBrushes", p.ShowAllBrushes, false);
  v.integer("GrabberSize", p.GrabberSize, 1, 0, 2);
  v.boolean("OptBrushCollapsed", p.OptBrushCollapsed, false);
  v.boolean("OptStrokeMethodCollapsed", p.OptStrokeMethodCollapsed, false);
  v.boolean("OptStrokeCollapsed", p.OptStrokeCollapsed, false);
  v.boolean("OptGammaCollapsed", p.OptGammaCollapsed, true);
  v.boolean("OptDistributeCollapsed", p.OptDistributeCollapsed, true);
  v.boolean("UseOldOptionView", p.UseOldOptionView, false);
  v.string("MaterialPath", p.LastMaterialPath, "");
  v.integer("MaterialScale", p.LastMaterialScale, 0);
  v.single("MaterialRotate", p.LastMaterialRotate, 0.0f);
  v.integer("MaterialCenterX", p.LastMaterialCenterX, 0);
  v.integer("MaterialCenterY", p.LastMaterialCenterY, 0);
  v.boolean("MaterialFlipHorizontal", p.LastMaterialFlipHorizontal, false);
  v.boolean("ToolBarView", p.ToolBarView, true);
  v.integer("ToolBarLeft", p.ToolBarLeft, 11);
  v.integer("ActiveWorkspace", p.ActiveWorkspaceIndex, -1);
  v.integer("NewDlgActiveIndex", p.NewDlgActiveIndex, -1);
}

template <class P, class V>
void visitFont(P& p, V& v) {
  v.string("face", p.fontFace, "");
  v.integer("point", p.fontPoint, 12);
  v.integer("charset", p.fontCharset, -1);
  v.integer("spacing", p.fontSpacing, 0);
  v.integer("leading", p.fontLeading, 0);
  v.boolean("italic", p.fontItalic, false);
  v.boolean("bold", p.fontBold, false);
  v.boolean("vertical", p.fontVertical, false);
  v.boolean("underline", p.fontUnderline, false);
  v.boolean("strikeout", p.fontStrikeOut, false);
  v.boolean("useFont", p.fontUseFont, true);
  v.boolean("usePreview", p.fontPreview, true);
}

// Form 1 with the field X gives FloatForm1X. Loading, deleting and writing all build their names
// here and in paneName, which keeps them in step.
std::string formName(int i, const char* field) {
  return "FloatForm" + std::to_string(i) + field;
}
// The number is the pane's position in the one list shared by all the forms, not its position
// within its form.
std::string paneName(int j, const char* field) {
  return "FloatPane" + std::to_string(j) + field;
}

// Each dimension that is known (0 or more) lies between 200 and the screen's.
void clampMainWinSize(CAppProfile& p, const SProfileEnvironment& env) {
  // The upper bound is never below 200, because std::clamp needs ordered bounds even when the
  // screen is reported smaller. On a screen 1920 wide, 5000 becomes 1920 and 50 becomes 200; with
  // a screen width of 0 the result is 200.
  if (p.mainWinSize.x >= 0)
    p.mainWinSize.x = std::clamp(p.mainWinSize.x, 200, std::max(200, env.screenWidth));
  if (p.mainWinSize.y >= 0)
    p.mainWinSize.y = std::clamp(p.mainWinSize.y, 200, std::max(200, env.screenHeight));
}

// The older split of tool sub-modes: of each pair of bits only one may be set, and two
// retired bits move to their successors.
uint32_t normaliseToolSubMode(uint32_t m) {
  static const int pairs[4][2] = {{0, 21}, {1, 22}, {3, 23}, {4, 24}};
  for (const auto& pr : pairs) {
    if (m & (1u << pr[0]))
      m &= ~(1u << pr[0]);
    else
      m &= ~(1u << pr[1]);
  }
  // Moves a set bit and clears its old place: 0x400 becomes 0x4000000 here, and 0x800 becomes
  // 0x200 on the next line. A successor bit that was already set stays set.
  if (m & (1u << 10)) m = (m & ~(1u << 10)) | (1u << 26);
  if (m & (1u << 11)) m = (m & ~(1u << 11)) | (1u << 9);
  return m;
}

}  // namespace

// ---------------------------------------------------------------------------------
// Load

bool InitProfileEnvironment(CAppProfile& p, const SProfileEnvironment& env) {
  namespace fs = std::filesystem;
  // Copies what the caller found out about the system. This must come before the load steps, which
  // use these paths and code pages as defaults.
  p.localeID = env.localeID;
  p.curCP = env.codePage;
  p.platformNT = true;
  p.appPath = env.appPath;
  p.tmpPath = env.tmpPath;
  p.documentPath = env.documentPath;
  // With an error code the filesystem calls report failure here instead of throwing. The code
  // isn't examined: if the document folder can't be made, the start goes on.
  std::error_code ec;
  if (!p.documentPath.empty()) fs::create_directories(p.documentPath, ec);
  // The test for an empty path comes first because an empty path joined with a file name would be
  // looked up in the current directory.
  p.UseInstaller = !p.appPath.empty() && fs::exists(fs::path(p.appPath) / "install.dat", ec);
  fs::path base =
      p.UseInstaller ? fs::path(p.documentPath) / "Drenlow" / "Zelvane6" : fs::path(p.appPath);
  // A configuration folder takes precedence over both other bases. In that case UseInstaller is
  // set anew and tells whether the program has a preset folder to copy from, no longer whether
  // install.dat exists.
  if (!env.configPath.empty()) {
    // The user's sets live in the configuration folder, never beside the program (which
    // may be read-only): the program's own preset folder is only copied from.
    base = env.configPath;
    p.UseInstaller = !p.appPath.empty() && fs::is_directory(fs::path(p.appPath) / "preset", ec);
  }
  // Only the paths are composed here; neither folder is created.
  p.presetPath = (base / "preset").string();
  p.workspacePath = (base / "workspace").string();
  // The qualified call reaches the platform function, which is asked only when the environment
  // names no code page. The stored LegacyCodePage may still replace the result in visitConfig.
  p.legacyCodePage = env.legacyCodePage.empty() ? zv::legacyCodePage() : env.legacyCodePage;
  return true;
}

bool LoadFileIOSettings(CAppProfile& p, CSettingsStore& s) {
  KeyScope k(s, "fileIO");
  // When the subkey can't be opened the step ends before any read, so the fields keep what they
  // held and aren't set to their defaults.
  if (!k.open) return false;
  Loader v{s};
  visitFileIO(p, v, true);
  // Set, not read: the saver writes the same constant, so a different number in the store has no
  // influence.
  p.psdSaveVer = 6;
  return true;
}

bool LoadConfigSettings(CAppProfile& p, CSettingsStore& s) {
  KeyScope k(s, "config");
  if (!k.open) return false;
  Loader v{s};
  // These three are handled outside visitConfig because loading and saving differ for them: the
  // saver writes the current code page and locale under the \"last\" names.
  if (!RegReadInteger(s, "appVerID", p.appVerID, 0)) p.appVerID = 0;
  // RegReadInteger has just set the field to 0 when nothing is stored; the current code page then
  // replaces it, so that last and current agree on a first start. The locale below works the same
  // way.
  if (!RegReadInteger(s, "lastCP", p.lastCP, 0)) p.lastCP = int32_t(p.curCP);
  if (!RegReadInteger(s, "lastLCID", p.lastLCID, 0)) p.lastLCID = int32_t(p.localeID);
  visitConfig(p, v);
  // These assignments must follow the visit, which would otherwise overwrite the angle with the
  // stored one. The two label switches aren't in visitConfig at all, so each load turns them on.
  p.RotateStepAngle = 10;
  p.EnbLblDrag = true;
  p.EnbLblDblClk = true;
  p.ToolSubMode = normaliseToolSubMode(p.ToolSubMode);
  return true;
}

bool LoadColorSettings(CAppProfile& p, CSettingsStore& s) {
  KeyScope k(s, "color");
  if (!k.open) return false;
  // Called without the Loader, since two plain numbers need neither a range nor a shared list;
  // SaveColorSettings must use the same two names.
  RegReadCardinal(s, "fgCol", p.colorFG, 0);
  RegReadCardinal(s, "bgCol", p.colorBG, 0xFFFFFF);
  return true;
}

bool LoadPaperSettings(CAppProfile& p, CSettingsStore& s) {
  KeyScope k(s, "paper");
  if (!k.open) return false;
  Loader v{s};
  visitPaper(p, v);
  return true;
}

bool LoadWindowSettings(CAppProfile& p, CSettingsStore& s, const SProfileEnvironment& env) {
  KeyScope k(s, "window");
  if (!k.open) return false;
  Loader v{s};
  visitWindowPlaces(p, v);
  clampMainWinSize(p, env);

  // A damaged or hand-made store may claim more forms or panes than the profile
  // holds; the rest is ignored.
  RegReadInteger(s, "FloatFormCount", p.FloatFormCount, 0);
  // Clamped before the loop, as the count bounds the index into FloatForms; a negative count
  // becomes 0 and skips the loop.
  p.FloatFormCount = std::clamp(p.FloatFormCount, 0, kFloatFormMax);
  // Runs on across all the forms. If form 0 has two panes they are 0 and 1, and form 1 begins at
  // 2.
  int pane = 0;
  for (int i = 0; i < p.FloatFormCount; ++i) {
    TDockFloatFormParam& f = p.FloatForms[size_t(i)];
    // A form without a pane count is taken as not stored: it gets no panes, its other fields
    // aren't read, and the running pane number stays where it is for the next form.
    if (!RegReadInteger(s, formName(i, "PaneCount"), f.PaneCount, 0)) {
      f.PaneCount = 0;
      continue;
    }
    // The limit is the room left in the shared list, which never falls below 0. With three places
    // left, a count of 5 becomes 3 and later forms get none. Without it the loop below could run
    // past FloatPanes.
    f.PaneCount = std::clamp(f.PaneCount, 0, kFloatPaneMax - pane);
    RegReadBool(s, formName(i, "Visible"), f.Visible, true);
    RegReadInteger(s, formName(i, "X"), f.X, 0);
    RegReadInteger(s, formName(i, "Y"), f.Y, 0);
    RegReadInteger(s, formName(i, "Width"), f.Width, 0);
    RegReadInteger(s, formName(i, "Height"), f.Height, 0);
    // j counts within the form while pane picks both the stored name and the array element, so
    // both must advance together, in the same order as in SaveWindowSettings.
    for (int j = 0; j < f.PaneCount; ++j, ++pane) {
      TDockFloatPaneParam& pp = p.FloatPanes[size_t(pane)];
      RegReadInteger(s, paneName(pane, "ParentForm"), pp.ParentForm, -1);
      RegReadInteger(s, paneName(pane, "PaneIndex"), pp.PaneIndex, -1);
      RegReadInteger(s, paneName(pane, "ViewCount"), pp.ViewCount, 0);
      RegReadInteger(s, paneName(pane, "ActiveView"), pp.ActiveView, -1);
      RegReadBool(s, paneName(pane, "Collapse"), pp.Collapse, false);
    }
  }
  visitWindowRest(p, v);
  return true;
}

bool LoadFontSettings(CAppProfile& p, CSettingsStore& s) {
  KeyScope k(s, "font");
  if (!k.open) return false;
  Loader v{s};
  visitFont(p, v);
  return true;
}

// The environment comes first for the sake of the defaults. The results of the steps are
// deliberately not combined: a group that can't be opened doesn't stop the others, and the
// function returns true in any case.
bool LoadAppProfile(CAppProfile& p, CSettingsStore& s, const SProfileEnvironment& env) {
  InitProfileEnvironment(p, env);
  LoadFileIOSettings(p, s);
  LoadConfigSettings(p, s);
  LoadColorSettings(p, s);
  LoadPaperSettings(p, s);
  LoadWindowSettings(p, s, env);
  LoadFontSettings(p, s);
  return true;
}

// ---------------------------------------------------------------------------------
// Save

bool SaveWindowSettings(const CAppProfile& p, CSettingsStore& s) {
  KeyScope k(s, "window");
  if (!k.open) return false;
  Saver v{s};
  visitWindowPlaces(p, v);
  // Forms and panes of an earlier save that are no longer there must not come back.
  static const char* const formFields[] = {"PaneCount", "Visible", "X", "Y", "Width", "Height"};
  static const char* const paneFields[] = {"ParentForm", "PaneIndex", "ViewCount", "ActiveView", "Collapse"};
  for (int d = 0; d < kFloatFormMax; ++d) {
    // Existence is asked first because deleting an absent value can return false, as the in-memory
    // store does, and that would mark the whole save as failed.
    for (const char* f : formFields)
      if (s.valueExists(formName(d, f))) v.ok &= s.deleteValue(formName(d, f));
    for (const char* f : paneFields)
      if (s.valueExists(paneName(d, f))) v.ok &= s.deleteValue(paneName(d, f));
  }
  // The profile is const here and its count may have changed since loading, so the clamped copy
  // both bounds the loop and is what gets stored.
  const int forms = std::clamp(p.FloatFormCount, 0, kFloatFormMax);
  v.integer("FloatFormCount", forms);
  int pane = 0;
  for (int i = 0; i < forms; ++i) {
    const TDockFloatFormParam& f = p.FloatForms[size_t(i)];
    v.integer(formName(i, "PaneCount"), f.PaneCount);
    v.boolean(formName(i, "Visible"), f.Visible);
    v.integer(formName(i, "X"), f.X);
    v.integer(formName(i, "Y"), f.Y);
    v.integer(formName(i, "Width"), f.Width);
    v.integer(formName(i, "Height"), f.Height);
    // The second condition keeps the running index inside FloatPanes, whatever the counts of the
    // forms add up to.
    for (int j = 0; j < f.PaneCount && pane < kFloatPaneMax; ++j, ++pane) {
      const TDockFloatPaneParam& pp = p.FloatPanes[size_t(pane)];
      v.integer(paneName(pane, "ParentForm"), pp.ParentForm);
      v.integer(paneName(pane, "PaneIndex"), pp.PaneIndex);
      v.integer(paneName(pane, "ViewCount"), pp.ViewCount);
      v.integer(paneName(pane, "ActiveView"), pp.ActiveView);
      v.boolean(paneName(pane, "Collapse"), pp.Collapse);
    }
  }
  visitWindowRest(p, v);
  return v.ok;
}

bool SaveFileIOSettings(const CAppProfile& p, CSettingsStore& s) {
  KeyScope k(s, "fileIO");
  if (!k.open) return false;
  Saver v{s};
  // Written for the record only: LoadFileIOSettings doesn't read it, as the program's path comes
  // from the environment at each start.
  v.string("appPath", p.appPath);
  visitFileIO(p, v, false);
  v.integer("psdSaveVer", 6);
  return v.ok;
}

bool SaveConfigSettings(const CAppProfile& p, CSettingsStore& s) {
  KeyScope k(s, "config");
  if (!k.open) return false;
  Saver v{s};
  v.integer("appVerID", p.appVerID);
  // Stores the present code page and locale, which the next load finds as the last ones; the
  // profile's own lastCP and lastLCID are not written.
  v.integer("lastCP", int32_t(p.curCP));
  v.integer("lastLCID", int32_t(p.localeID));
  visitConfig(p, v);
  return v.ok;
}

bool SaveColorSettings(const CAppProfile& p, CSettingsStore& s) {
  KeyScope k(s, "color");
  if (!k.open) return false;
  Saver v{s};
  v.cardinal("fgCol", p.colorFG);
  v.cardinal("bgCol", p.colorBG);
  return v.ok;
}

bool SavePaperSettings(const CAppProfile& p, CSettingsStore& s) {
  KeyScope k(s, "paper");
  if (!k.open) return false;
  Saver v{s};
  visitPaper(p, v);
  return v.ok;
}

bool SaveFontSettings(const CAppProfile& p, CSettingsStore& s) {
  KeyScope k(s, "font");
  if (!k.open) return false;
  Saver v{s};
  visitFont(p, v);
  return v.ok;
}

bool SaveAppProfile(const CAppProfile& p, CSettingsStore& s) {
  // Every step runs even when an earlier one failed, so as much as possible is kept.
  bool ok = SaveWindowSettings(p, s);
  ok &= SaveFileIOSettings(p, s);
  ok &= SaveConfigSettings(p, s);
  ok &= SaveColorSettings(p, s);
  ok &= SavePaperSettings(p, s);
  ok &= SaveFontSettings(p, s);
  // Comes after the six steps so that it covers all their writes, and a failure here alone is
  // enough to make the result false.
  ok &= s.flush();
  return ok;
}

// ---------------------------------------------------------------------------------
// The in-memory store

bool CMemorySettingsStore::openKey(const std::string& path, bool create) {
  // Paths listed in brokenKeys refuse to open even when they exist, which makes a step's early
  // return reachable. A refused open leaves the previously open key in place.
  if (std::find(brokenKeys.begin(), brokenKeys.end(), path) != brokenKeys.end()) return false;
  if (!keys.count(path)) {
    if (!create) return false;
    // The index operator is used for its side effect: it adds an empty key, so a new key exists
    // before any value is written to it.
    keys[path];
  }
  // Only one key is open at a time and opening another simply replaces it, so two KeyScopes on one
  // store must not be nested.
  m_open = path;
  return true;
}

// Looks up with find at both levels, so reading neither adds a key nor a value. A missing key and
// a missing value look the same to the caller.
std::optional<TSettingValue> CMemorySettingsStore::readValue(const std::string& name) const {
  auto k = keys.find(m_open);
  if (k == keys.end()) return std::nullopt;
  auto v = k->second.find(name);
  if (v == k->second.end()) return std::nullopt;
  return v->second;
}

// Replaces an existing value even if it was of another kind. It needs an open key, and failWrites
// makes each write and deletion fail without changing the content.
bool CMemorySettingsStore::writeValue(const std::string& name, const TSettingValue& v) {
  if (failWrites || m_open.empty()) return false;
  keys[m_open][name] = v;
  return true;
}

bool CMemorySettingsStore::deleteValue(const std::string& name) {
  if (failWrites || m_open.empty()) return false;
  // Erase returns the number of values removed, so deleting a name that isn't there gives false.
  return keys[m_open].erase(name) > 0;
}

// True for a value of any kind, whereas the typed readers also require the right kind; a value can
// exist and still read as its default.
bool CMemorySettingsStore::valueExists(const std::string& name) const {
  return readValue(name).has_value();
}

}  // namespace zv
