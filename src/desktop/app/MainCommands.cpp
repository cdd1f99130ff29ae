#include "app/MainCommands.h"

#include <array>

namespace zv {

namespace {

using C = eCmdCategory;

// In menu-family order; the numbers leave gaps where older releases had commands.
constexpr SMainCommand kCommands[] = {
    // file
    {16, "ActFileNew", C::file, "&New...", "New"},
    {17, "ActFileNewFromCB", C::file, "New from C&lipboard", "New from Clipboard"},
    {18, "ActFileOpen", C::file, "&Open...", "Open"},
    {19, "ActEventOpen", C::file, "Open &Event File...", "Open Event File"},
    {20, "ActFileClose", C::file, "&Close", "Close"},
    {21, "ActFileSave", C::file, "&Save", "Save"},
    {22, "ActFileSaveAs", C::file, "Save &As...", "Save As"},
    {23, "ActEventSaveAs", C::file, "Save E&vents As...", "Save Events As"},
    {24, "ActFileRevert", C::file, "Re&vert", "Revert"},
    {25, "ActFileNewFromTwain32", C::file, "Import from &Scanner...", "Import from Scanner"},
    {26, "ActLyrSaveAs", C::file, "Save &Layer As...", "Save Layer As"},
    {28, "ActFilePrinterSetup", C::file, "Printer Se&tup...", "Printer Setup"},
    {29, "ActFilePrintPreview", C::file, "Print Pre&view...", "Print Preview"},
    {30, "ActFilePrint", C::file, "&Print...", "Print"},
    {32, "ActFileExit", C::file, "E&xit", "Exit"},
    {33, "ActAllLyrSaveAs", C::file, "Save All Layers As...", "Save All Layers As"},
    // edit
    {48, "ActEditUndo", C::edit, "&Undo", "Undo"},
    {49, "ActEditRedo", C::edit, "&Redo", "Redo"},
    {50, "ActEditCut", C::edit, "Cu&t", "Cut"},
    {51, "ActEditCopyLayer", C::edit, "&Copy", "Copy"},
    {52, "ActEditCopyImage", C::edit, "Copy &Merged", "Copy Merged"},
    {53, "ActEditPasteNew", C::edit, "&Paste", "Paste"},
    {54, "ActEditFill", C::edit, "&Fill", "Fill with Drawing Colour"},
    {55, "ActEditDelete", C::edit, "&Delete", "Delete"},
    {56, "ActEditDens2A", C::edit, "Luminance to Transparency", "Luminance to Transparency"},
    {57, "ActEditUndoClear", C::edit, "Clear Undo &History", "Clear Undo History"},
    {58, "ActEventRecStop", C::edit, "Stop &Recording Events", "Stop Recording"},
    {59, "ActEditShortCutOpt", C::edit, "&Keyboard Shortcuts...", "Keyboard Shortcuts"},
    {60, "ActEditPresetFile", C::edit, "Preset &Files...", "Preset Files"},
    {61, "ActEditOpt", C::edit, "Pr&eferences...", "Preferences"},
    // image
    {64, "ActImgSize", C::image, "Canvas Si&ze...", "Canvas Size"},
    {65, "ActImgTrim", C::image, "&Crop to Selection", "Crop"},
    {66, "ActImgReso", C::image, "Image &Size...", "Image Size"},
    {67, "ActImgCanvasCol", C::image, "Canvas &Colour...", "Canvas Colour"},
    {68, "ActImgFlipH", C::image, "Flip &Horizontal", "Flip Horizontal"},
    {69, "ActImgFlipV", C::image, "Flip &Vertical", "Flip Vertical"},
    {70, "ActImgRot90", C::image, "Rotate 90\xC2\xB0 Clockwise", "Rotate 90\xC2\xB0 Clockwise"},
    {71, "ActImgRot270", C::image, "Rotate 90\xC2\xB0 Counter-clockwise",
     "Rotate 90\xC2\xB0 Counter-clockwise"},
    {72, "ActImgRot180", C::image, "Rotate 180\xC2\xB0", "Rotate 180\xC2\xB0"},
    {73, "ActImgInvert", C::image, "&Invert Colours", "Invert Colours"},
    // layer
    {80, "ActLyrNew", C::layer, "&New Layer...", "New Layer"},
    {81, "ActLyrDup", C::layer, "&Duplicate Layer", "Duplicate Layer"},
    {82, "ActLyrDel", C::layer, "De&lete Layer", "Delete Layer"},
    {83, "ActLyrSelDup", C::layer, "Copy Selection to New Layer", "Layer via Copy"},
    {84, "ActLyrSelNew", C::layer, "Cut Selection to New Layer", "Layer via Cut"},
    {85, "ActLyrClipUnder", C::layer, "Create &Clipping Group", "Create Clipping Group"},
    {86, "ActLyrReleaseClipGroup", C::layer, "Release Clipping Group", "Release Clipping Group"},
    {87, "ActLyrMergeClipGroup", C::layer, "Merge Clipping Group", "Merge Clipping Group"},
    {88, "ActLyrClearA", C::layer, "Clear Transparency", "Clear Transparency"},
    {89, "ActLyrFillA", C::layer, "Fill Transparency", "Fill Transparency"},
    {90, "ActLyrInvertA", C::layer, "Invert Transparency", "Invert Transparency"},
    {91, "ActLyrSel2A", C::layer, "Selection to Transparency", "Selection to Transparency"},
    {92, "ActLyrProtectA", C::layer, "Protect Transparency", "Protect Transparency"},
    {93, "ActLyrMergeD", C::layer, "&Merge Down", "Merge Down"},
    {94, "ActLyrMergeV2", C::layer, "Merge Visible Layers", "Merge Visible Layers"},
    {95, "ActLyrMergeV", C::layer, "Fla&tten Image", "Flatten Image"},
    {96, "actLyrFlipLR", C::layer, "Flip Layer Horizontal", "Flip Layer Horizontal"},
    {97, "actLyrFlipTB", C::layer, "Flip Layer Vertical", "Flip Layer Vertical"},
    {98, "ActLyrRot90", C::layer, "Rotate Layer 90\xC2\xB0 Clockwise", "Rotate Layer 90\xC2\xB0 Clockwise"},
    {99, "ActLyrRot270", C::layer, "Rotate Layer 90\xC2\xB0 Counter-clockwise",
     "Rotate Layer 90\xC2\xB0 Counter-clockwise"},
    {100, "actLyrRot180", C::layer, "Rotate Layer 180\xC2\xB0", "Rotate Layer 180\xC2\xB0"},
    {101, "ActLyrRot", C::layer, "Rotate Layer...", "Rotate Layer"},
    {102, "ActLyrScale", C::layer, "Scale Layer...", "Scale Layer"},
    {103, "ActLyrTrans", C::layer, "&Free Transform", "Free Transform"},
    {104, "ActViewCurLyr", C::layer, "Show Current Layer Only", "Hide Unselected Layers"},
    {105, "ActViewAllLyr", C::layer, "Show All Layers", "Show All Layers"},
    {106, "ActViewNoLyr", C::layer, "Hide All Layers", "Hide All Layers"},
    {107, "ActViewFlipLyr", C::layer, "Invert Layer Visibility", "Invert Visibility"},
    {108, "ActLyrTrimOut", C::layer, "Crop Layer to Canvas", "Crop Layer to Canvas"},
    {109, "ActLyrOpt", C::layer, "Layer &Properties...", "Layer Properties"},
    {110, "ActLyrsetNew", C::layer, "New Layer &Set", "New Layer Set"},
    {111, "ActLyrDistort", C::layer, "Distort Layer", "Distort Layer"},
    {112, "ActionVisibleMaskCreate", C::layer, "Add Mask: Reveal All", "Layer Mask: Reveal All"},
    {113, "ActionInvisibleMaskCreate", C::layer, "Add Mask: Hide All", "Layer Mask: Hide All"},
    {114, "ActionMaskCreateRevealSelection", C::layer, "Add Mask: Reveal Selection",
     "Layer Mask: Reveal Selection"},
    {115, "ActionMaskCreateHideSelection", C::layer, "Add Mask: Hide Selection",
     "Layer Mask: Hide Selection"},
    {116, "ActionMaskDelete", C::layer, "Delete Layer Mask", "Delete Layer Mask"},
    {117, "ActionMaskApply", C::layer, "Apply Layer Mask", "Apply Layer Mask"},
    {118, "ActionMaskEnable", C::layer, "Disable Layer Mask", "Enable Layer Mask"},
    {119, "ActLyrRasterize", C::layer, "&Rasterize", "Rasterise Layer"},
    {0, "ActLyrLock", C::layer, "Lock Layer"},
    // select
    {128, "ActSelAll", C::select, "Select &All", "Select All"},
    {129, "ActSelCancel", C::select, "&Deselect", "Deselect"},
    {130, "ActSelInvert", C::select, "&Invert Selection", "Invert Selection"},
    {131, "ActSelColorRange", C::select, "Colour &Range...", "Colour Range"},
    {132, "ActSelExp1", C::select, "Expand by 1 Pixel", "Expand by One Pixel"},
    {133, "ActSelCol1", C::select, "Contract by 1 Pixel", "Contract by One Pixel"},
    {134, "ActSelExp", C::select, "&Expand...", "Expand Selection"},
    {135, "ActSelCol2", C::select, "&Contract...", "Contract Selection"},
    {136, "ActSelTrans", C::select, "&Transform Selection", "Transform Selection"},
    {137, "ActMaskNew", C::select, "New Selection Mask", "New Selection"},
    {138, "ActMaskNewFromLyrD", C::select, "Mask from Layer Luminance", "Selection from Layer Density"},
    {139, "ActMaskNewFromLyrA", C::select, "Mask from Layer Transparency",
     "Selection from Layer Transparency"},
    {140, "ActMaskDup", C::select, "Duplicate Selection Mask", "Duplicate Selection"},
    {141, "ActMaskDel", C::select, "Delete Selection Mask", "Delete Selection"},
    {143, "ActMaskTrimOut", C::select, "Crop Selection to Canvas", "Crop Selection to Canvas"},
    {144, "ActMaskOption", C::select, "Selection Mask Properties...", "Selection Properties"},
    // filter
    {160, "ActFilterRepeat", C::filter, "&Repeat Filter", "Last Filter"},
    {161, "actFilterLevels4", C::filter, "Levels...", "Levels"},
    {162, "actFilterGamma4", C::filter, "Tone Curve...", "Colour Balance"},
    {163, "actFilterContrast4", C::filter, "Brightness and Contrast...", "Brightness and Contrast"},
    {164, "actFilterHLS4", C::filter, "Hue, Saturation and Lightness...", "Hue and Saturation"},
    {165, "actFilterMono", C::filter, "Greyscale", "Desaturate"},
    {166, "actFilterNega", C::filter, "Negative", "Invert"},
    {167, "actFilterSolarization", C::filter, "Solarize", "Solarise"},
    {168, "actFilterMonotone", C::filter, "Monotone...", "Threshold"},
    {169, "actFilterPoster4", C::filter, "Posterize...", "Posterise"},
    {170, "actFilterGradateMap", C::filter, "Gradient Map...", "Gradient Map"},
    {171, "actFilterBlur", C::filter, "Blur", "Blur"},
    {172, "actFilterBlurStrong", C::filter, "Blur More", "Blur More"},
    {173, "actFilterBlurMove4", C::filter, "Motion Blur...", "Motion Blur"},
    {174, "actFilterBlurZoom", C::filter, "Zoom Blur...", "Zoom Blur"},
    {175, "actFilterGauss", C::filter, "Gaussian Blur...", "Gaussian Blur"},
    {176, "actFilterSharp4", C::filter, "Sharpen", "Sharpen"},
    {177, "actFilterSharpStrong4", C::filter, "Sharpen More", "Sharpen More"},
    {178, "actFilterSharpCustom4", C::filter, "Unsharp Mask...", "Custom Sharpen"},
    {179, "actFilterCloud", C::filter, "Clouds", "Clouds"},
    {180, "actFilterCloud2", C::filter, "Clouds in Colour", "Clouds 2"},
    {181, "actFilterRock", C::filter, "Rock Texture...", "Clouds and Rock"},
    {182, "actFilterPlasma", C::filter, "Plasma...", "Plasma"},
    {183, "actFilterTile", C::filter, "Tiles...", "Checkerboard"},
    {184, "actFilterFloor", C::filter, "Floor...", "Floor Tiles"},
    {185, "actFilterLighting", C::filter, "Lighting...", "Lighting Effects"},
    {186, "actFilterTwist", C::filter, "Twirl...", "Twirl"},
    {187, "actFilterWave", C::filter, "Wave...", "Wave"},
    {188, "actFilterPolar", C::filter, "Polar Coordinates...", "Polar Coordinates"},
    {194, "actFilterNoise4", C::filter, "Noise...", "Noise"},
    {195, "actFilterDifuse", C::filter, "Diffuse...", "Diffuse"},
    {196, "actFilterMosaic4", C::filter, "Mosaic...", "Mosaic"},
    {197, "actFilterMedian4", C::filter, "Median...", "Brightness Median"},
    {198, "actFilterEmboss4", C::filter, "Emboss...", "Emboss"},
    {199, "actFilterFindEdge", C::filter, "Find Edges", "Find Edges"},
    {200, "actFilterHalftone", C::filter, "Halftone...", "Colour Halftone"},
    {201, "actFilterCustom55", C::filter,
     "Custom 5\xC3\x97"
     "5...",
     "Custom Filter"},
    {202, "actFilterChromaticAberration", C::filter, "Chromatic Aberration...", "Chromatic Aberration"},
    // view and playback
    {208, "ActViewZoomI", C::view, "Zoom &In", "Zoom In"},
    {209, "ActViewZoomO", C::view, "Zoom &Out", "Zoom Out"},
    // Named by what they do, as the shortcut table names them: 100 %, the zoom that
    // fits the window, the window sized to the picture.
    {210, "ActViewZoomCancel", C::view, "&Actual Pixels", "Actual Pixels"},
    {211, "ActViewAtcualPixel", C::view, "&Fit to Window", "Fit to Window"},
    {212, "ActViewSizeFit", C::view, "Adjust &Window Size", "Adjust Window Size"},
    {213, "ActViewRot0", C::view, "Reset &Rotation", "Reset View Angle"},
    {214, "ActViewRot90", C::view, "View Rotated 90\xC2\xB0", "Rotate View 90\xC2\xB0 Clockwise"},
    {215, "ActViewRot270", C::view, "View Rotated 270\xC2\xB0", "Rotate View 90\xC2\xB0 Counter-clockwise"},
    {216, "ActViewRot180", C::view, "View Rotated 180\xC2\xB0", "Rotate View 180\xC2\xB0"},
    {217, "ActViewFlipHor", C::view, "&Mirror View", "Flip View Horizontal"},
    {219, "ActViewBGPat", C::view, "Transparency &Pattern", "Show Transparent Areas"},
    {220, "ActViewSel", C::view, "Show &Selection", "Show Selection Edges"},
    {221, "ActViewGrid", C::view, "Show &Grid", "Show Grid"},
    {222, "ActViewAA", C::view, "Smooth &Display", "Smooth Display"},
    {223, "ActViewSnap", C::view, "S&nap", "Snap"},
    {224, "ActViewSnapGrid", C::view, "Snap to Grid", "Snap to Grid"},
    {225, "ActEventPause", C::event, "&Pause Playback", "Pause Playback"},
    {226, "ActEventStep", C::event, "Play One &Step", "Step Playback"},
    {227, "ActEventWait0", C::event, "Speed: Fastest", "Play without Waiting"},
    {228, "ActEventWait1", C::event, "Speed: Fast", "Playback Speed 1"},
    {229, "ActEventWait2", C::event, "Speed: Normal", "Playback Speed 2"},
    {230, "ActEventWait3", C::event, "Speed: Slow", "Playback Speed 3"},
    {231, "ActEventWait4", C::event, "Speed: Slower", "Playback Speed 4"},
    {232, "ActEventWait5", C::event, "Speed: Slowest", "Playback Speed 5"},
    {237, "ActEventStop", C::event, "S&top Playback", "Stop Playback"},
    {238, "ActViewSnapRuler", C::view, "Snap to Ruler", "Snap to Rulers"},
    {239, "ActViewRotateCW", C::view, "Rotate View Clockwise", "Rotate View Clockwise"},
    {240, "ActViewRotateCCW", C::view, "Rotate View Counter-clockwise", "Rotate View Counter-clockwise"},
    {1372, "ActViewReset", C::view, "Reset &View", "Reset View"},
    {1616, "ActEventSaveSetting", C::event, "Playback &Export Settings...", "Export Settings"},
    // window
    {256, "actWindowCascade", C::window, "&Cascade", "Cascade"},
    {257, "actWindowTileHorizontal", C::window, "Tile &Horizontally", "Tile Horizontally"},
    {258, "actWindowTileVertical", C::window, "Tile &Vertically", "Tile Vertically"},
    {259, "actWindowArrange", C::window, "&Arrange Icons", "Arrange Icons"},
    {260, "actWindowMinimizeAll", C::window, "&Minimize All", "Minimise All"},
    {261, "actShowToolBox", C::window, "&Tool Window", "Tool Window"},
    {262, "actShowCtrlWindow", C::window, "Tool &Options", "Options"},
    {263, "actShowPreviewWindow", C::window, "&Navigator", "Navigator"},
    {264, "ActShowInfomationView", C::window, "&Information", "Information"},
    {265, "ActShowEventView", C::window, "&Events", "Event Log"},
    {266, "actShowColorWindow", C::window, "&Colour", "Colour"},
    {267, "actShowPalWindow", C::window, "&Swatches", "Swatches"},
    {268, "actShowPenMtdList", C::window, "&Brushes", "Brush List"},
    {269, "actShowLayerWindow", C::window, "&Layers", "Layers"},
    {270, "actShowSelectWindow", C::window, "Selection &Masks", "Selections"},
    {271, "ActShowLoupeWindow", C::window, "Lou&pe", "Loupe"},
    {273, "actWindowInitAllPos", C::window, "&Reset Panel Positions", "Reset Panel Positions"},
    {274, "actShowPenNibList", C::window, "N&ibs", "Nib List"},
    {275, "actShowToolBar", C::window, "Tool &Bar", "Tool Bar"},
    {276, "ActWorkspaceSave", C::window, "&Save Workspace...", "Save Workspace"},
    {277, "ActWorkspaceDelete", C::window, "&Delete Workspace...", "Delete Workspace"},
    {278, "actShowRulerWindow", C::window, "&Rulers", "Rulers"},
    {279, "ActShowMaterialWindow", C::window, "Reference &Picture", "Material"},
    // help
    {288, "actWebHelp", C::none, "&Help", "Online Help"},
    {289, "actWebHomePage", C::none, "Zelvane &Online...", "Web Site"},
    {290, "actAboutBox", C::none, "&About Zelvane", "About"},
    // ruler
    {1536, "actRlrParallel", C::ruler, "New &Parallel Ruler", "Parallel Ruler"},
    {1537, "actRlrRadiant", C::ruler, "New &Radiant Ruler", "Radial Ruler"},
    {1538, "actRlrOnePointPers", C::ruler, "New &1-Point Perspective", "One-point Perspective"},
    {1539, "actRlrTwoPointPers", C::ruler, "New &2-Point Perspective", "Two-point Perspective"},
    {1540, "actRlrThreePointPers", C::ruler, "New &3-Point Perspective", "Three-point Perspective"},
    {1541, "actRlrDup", C::ruler, "&Duplicate Ruler", "Duplicate Ruler"},
    {1542, "actRlrDel", C::ruler, "De&lete Ruler", "Delete Ruler"},
    {1543, "actRlrProperty", C::ruler, "Ruler &Properties...", "Ruler Properties"},
    {0, "actRlrCircle", C::ruler, "New &Circle Ruler"},
};

}  // namespace

std::span<const SMainCommand> mainCommands() {
  return kCommands;
}

const SMainCommand* findMainCommand(int32_t number) {
  if (number == 0) return nullptr;
  for (const SMainCommand& c : kCommands)
    if (c.number == number) return &c;
  return nullptr;
}

const SMainCommand* findMainCommand(const std::string& name) {
  for (const SMainCommand& c : kCommands)
    if (name == c.name) return &c;
  return nullptr;
}

bool textCommandAllowed(int32_t command, const STextEditState& s) {
  switch (command) {
    case cmdEditUndo:
      return s.undoCount > 0;
    case cmdEditRedo:
      return s.redoCount > 0;
    case cmdEditCut:
    case cmdEditCopyLayer:
    case cmdSelCancel:
      return s.selectedChars > 0;
    case cmdEditPasteNew:
    case cmdSelAll:
      return true;
    default:
      return false;
  }
}

std::string captionWithKeyTail(const std::string& newText, const std::string& oldCaption) {
  const size_t tab = oldCaption.find('\t');
  if (tab == std::string::npos) return newText;
  return newText + oldCaption.substr(tab);
}

std::string recentItemCaption(int position, const std::string& text) {
  // A file name's own "&" is shown, never taken as the item's mnemonic.
  std::string shown;
  for (char ch : text) {
    shown += ch;
    if (ch == '&') shown += '&';
  }
  return "&" + std::to_string(position) + " " + shown;
}

}  // namespace zv
