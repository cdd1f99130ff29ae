/*
 * Holds the fixed table behind the main window's actions and answers questions about it: the whole
 * list, one entry by number or by name, and which commands stay usable while text is typed. The
 * table is constant and is the only state, so the functions can be called in any order, and
 * pointers into it stay valid for the whole run. The cmd constants in the header repeat some of
 * the table's numbers by hand, and nothing ties the two together, so a number has to change in
 * both places. The two caption helpers at the end work on strings alone and don't consult the
 * table.
 */
#include "app/MainCommands.h"

#include <QtGlobal>

#include <array>

namespace zv {

namespace {

using C = eCmdCategory;

// In menu-family order; the numbers leave gaps where older releases had commands.
constexpr SMainCommand kCommands[] = {
    // file
    {16, "ActFileNew", C::file, QT_TR_NOOP("&New..."), QT_TR_NOOP("New")},
    {17, "ActFileNewFromCB", C::file, QT_TR_NOOP("New from C&lipboard"), QT_TR_NOOP("New from Clipboard")},
    {18, "ActFileOpen", C::file, QT_TR_NOOP("&Open..."), QT_TR_NOOP("Open")},
    {19, "ActEventOpen", C::file, QT_TR_NOOP("Open &Event File..."), QT_TR_NOOP("Open Event File")},
    {20, "ActFileClose", C::file, QT_TR_NOOP("&Close"), QT_TR_NOOP("Close")},
    {21, "ActFileSave", C::file, QT_TR_NOOP("&Save"), QT_TR_NOOP("Save")},
    {22, "ActFileSaveAs", C::file, QT_TR_NOOP("Save &As..."), QT_TR_NOOP("Save As")},
    {23, "ActEventSaveAs", C::file, QT_TR_NOOP("Save E&vents As..."), QT_TR_NOOP("Save Events As")},
    {24, "ActFileRevert", C::file, QT_TR_NOOP("Re&vert"), QT_TR_NOOP("Revert")},
    {25, "ActFileNewFromTwain32", C::file, QT_TR_NOOP("Import from &Scanner..."), QT_TR_NOOP("Import from Scanner")},
    {26, "ActLyrSaveAs", C::file, QT_TR_NOOP("Save &Layer As..."), QT_TR_NOOP("Save Layer As")},
    {28, "ActFilePrinterSetup", C::file, QT_TR_NOOP("Printer Se&tup..."), QT_TR_NOOP("Printer Setup")},
    {29, "ActFilePrintPreview", C::file, QT_TR_NOOP("Print Pre&view..."), QT_TR_NOOP("Print Preview")},
    {30, "ActFilePrint", C::file, QT_TR_NOOP("&Print..."), QT_TR_NOOP("Print")},
    {32, "ActFileExit", C::file, QT_TR_NOOP("E&xit"), QT_TR_NOOP("Exit")},
    {33, "ActAllLyrSaveAs", C::file, QT_TR_NOOP("Save All Layers As..."), QT_TR_NOOP("Save All Layers As")},
    // edit
    {48, "ActEditUndo", C::edit, QT_TR_NOOP("&Undo"), QT_TR_NOOP("Undo")},
    {49, "ActEditRedo", C::edit, QT_TR_NOOP("&Redo"), QT_TR_NOOP("Redo")},
    {50, "ActEditCut", C::edit, QT_TR_NOOP("Cu&t"), QT_TR_NOOP("Cut")},
    {51, "ActEditCopyLayer", C::edit, QT_TR_NOOP("&Copy"), QT_TR_NOOP("Copy")},
    {52, "ActEditCopyImage", C::edit, QT_TR_NOOP("Copy &Merged"), QT_TR_NOOP("Copy Merged")},
    {53, "ActEditPasteNew", C::edit, QT_TR_NOOP("&Paste"), QT_TR_NOOP("Paste")},
    {54, "ActEditFill", C::edit, QT_TR_NOOP("&Fill"), QT_TR_NOOP("Fill with Drawing Colour")},
    {55, "ActEditDelete", C::edit, QT_TR_NOOP("&Delete"), QT_TR_NOOP("Delete")},
    {56, "ActEditDens2A", C::edit, QT_TR_NOOP("Luminance to Transparency"), QT_TR_NOOP("Luminance to Transparency")},
    {57, "ActEditUndoClear", C::edit, QT_TR_NOOP("Clear Undo &History"), QT_TR_NOOP("Clear Undo History")},
    {58, "ActEventRecStop", C::edit, QT_TR_NOOP("Stop &Recording Events"), QT_TR_NOOP("Stop Recording")},
    {59, "ActEditShortCutOpt", C::edit, QT_TR_NOOP("&Keyboard Shortcuts..."), QT_TR_NOOP("Keyboard Shortcuts")},
    {60, "ActEditPresetFile", C::edit, QT_TR_NOOP("Preset &Files..."), QT_TR_NOOP("Preset Files")},
    {61, "ActEditOpt", C::edit, QT_TR_NOOP("Pr&eferences..."), QT_TR_NOOP("Preferences")},
    // image
    {64, "ActImgSize", C::image, QT_TR_NOOP("Canvas Si&ze..."), QT_TR_NOOP("Canvas Size")},
    {65, "ActImgTrim", C::image, QT_TR_NOOP("&Crop to Selection"), QT_TR_NOOP("Crop")},
    {66, "ActImgReso", C::image, QT_TR_NOOP("Image &Size..."), QT_TR_NOOP("Image Size")},
    {67, "ActImgCanvasCol", C::image, QT_TR_NOOP("Canvas &Colour..."), QT_TR_NOOP("Canvas Colour")},
    {68, "ActImgFlipH", C::image, QT_TR_NOOP("Flip &Horizontal"), QT_TR_NOOP("Flip Horizontal")},
    {69, "ActImgFlipV", C::image, QT_TR_NOOP("Flip &Vertical"), QT_TR_NOOP("Flip Vertical")},
    {70, "ActImgRot90", C::image, QT_TR_NOOP("Rotate 90\xC2\xB0 Clockwise"), QT_TR_NOOP("Rotate 90\xC2\xB0 Clockwise")},
    {71, "ActImgRot270", C::image, QT_TR_NOOP("Rotate 90\xC2\xB0 Counter-clockwise"), QT_TR_NOOP("Rotate 90\xC2\xB0 Counter-clockwise")},
    {72, "ActImgRot180", C::image, QT_TR_NOOP("Rotate 180\xC2\xB0"), QT_TR_NOOP("Rotate 180\xC2\xB0")},
    {73, "ActImgInvert", C::image, QT_TR_NOOP("&Invert Colours"), QT_TR_NOOP("Invert Colours")},
    // layer
    {80, "ActLyrNew", C::layer, QT_TR_NOOP("&New Layer..."), QT_TR_NOOP("New Layer")},
    {81, "ActLyrDup", C::layer, QT_TR_NOOP("&Duplicate Layer"), QT_TR_NOOP("Duplicate Layer")},
    {82, "ActLyrDel", C::layer, QT_TR_NOOP("De&lete Layer"), QT_TR_NOOP("Delete Layer")},
    {83, "ActLyrSelDup", C::layer, QT_TR_NOOP("Copy Selection to New Layer"), QT_TR_NOOP("Layer via Copy")},
    {84, "ActLyrSelNew", C::layer, QT_TR_NOOP("Cut Selection to New Layer"), QT_TR_NOOP("Layer via Cut")},
    {85, "ActLyrClipUnder", C::layer, QT_TR_NOOP("Create &Clipping Group"), QT_TR_NOOP("Create Clipping Group")},
    {86, "ActLyrReleaseClipGroup", C::layer, QT_TR_NOOP("Release Clipping Group"), QT_TR_NOOP("Release Clipping Group")},
    {87, "ActLyrMergeClipGroup", C::layer, QT_TR_NOOP("Merge Clipping Group"), QT_TR_NOOP("Merge Clipping Group")},
    {88, "ActLyrClearA", C::layer, QT_TR_NOOP("Clear Transparency"), QT_TR_NOOP("Clear Transparency")},
    {89, "ActLyrFillA", C::layer, QT_TR_NOOP("Fill Transparency"), QT_TR_NOOP("Fill Transparency")},
    {90, "ActLyrInvertA", C::layer, QT_TR_NOOP("Invert Transparency"), QT_TR_NOOP("Invert Transparency")},
    {91, "ActLyrSel2A", C::layer, QT_TR_NOOP("Selection to Transparency"), QT_TR_NOOP("Selection to Transparency")},
    {92, "ActLyrProtectA", C::layer, QT_TR_NOOP("Protect Transparency"), QT_TR_NOOP("Protect Transparency")},
    {93, "ActLyrMergeD", C::layer, QT_TR_NOOP("&Merge Down"), QT_TR_NOOP("Merge Down")},
    {94, "ActLyrMergeV2", C::layer, QT_TR_NOOP("Merge Visible Layers"), QT_TR_NOOP("Merge Visible Layers")},
    {95, "ActLyrMergeV", C::layer, QT_TR_NOOP("Fla&tten Image"), QT_TR_NOOP("Flatten Image")},
    {96, "actLyrFlipLR", C::layer, QT_TR_NOOP("Flip Layer Horizontal"), QT_TR_NOOP("Flip Layer Horizontal")},
    {97, "actLyrFlipTB", C::layer, QT_TR_NOOP("Flip Layer Vertical"), QT_TR_NOOP("Flip Layer Vertical")},
    {98, "ActLyrRot90", C::layer, QT_TR_NOOP("Rotate Layer 90\xC2\xB0 Clockwise"), QT_TR_NOOP("Rotate Layer 90\xC2\xB0 Clockwise")},
    {99, "ActLyrRot270", C::layer, QT_TR_NOOP("Rotate Layer 90\xC2\xB0 Counter-clockwise"), QT_TR_NOOP("Rotate Layer 90\xC2\xB0 Counter-clockwise")},
    {100, "actLyrRot180", C::layer, QT_TR_NOOP("Rotate Layer 180\xC2\xB0"), QT_TR_NOOP("Rotate Layer 180\xC2\xB0")},
    {101, "ActLyrRot", C::layer, QT_TR_NOOP("Rotate Layer..."), QT_TR_NOOP("Rotate Layer")},
    {102, "ActLyrScale", C::layer, QT_TR_NOOP("Scale Layer..."), QT_TR_NOOP("Scale Layer")},
    {103, "ActLyrTrans", C::layer, QT_TR_NOOP("&Free Transform"), QT_TR_NOOP("Free Transform")},
    {104, "ActViewCurLyr", C::layer, QT_TR_NOOP("Show Current Layer Only"), QT_TR_NOOP("Hide Unselected Layers")},
    {105, "ActViewAllLyr", C::layer, QT_TR_NOOP("Show All Layers"), QT_TR_NOOP("Show All Layers")},
    {106, "ActViewNoLyr", C::layer, QT_TR_NOOP("Hide All Layers"), QT_TR_NOOP("Hide All Layers")},
    {107, "ActViewFlipLyr", C::layer, QT_TR_NOOP("Invert Layer Visibility"), QT_TR_NOOP("Invert Visibility")},
    {108, "ActLyrTrimOut", C::layer, QT_TR_NOOP("Crop Layer to Canvas"), QT_TR_NOOP("Crop Layer to Canvas")},
    {109, "ActLyrOpt", C::layer, QT_TR_NOOP("Layer &Properties..."), QT_TR_NOOP("Layer Properties")},
    {110, "ActLyrsetNew", C::layer, QT_TR_NOOP("New Layer &Set"), QT_TR_NOOP("New Layer Set")},
    {111, "ActLyrDistort", C::layer, QT_TR_NOOP("Distort Layer"), QT_TR_NOOP("Distort Layer")},
    {112, "ActionVisibleMaskCreate", C::layer, QT_TR_NOOP("Add Mask: Reveal All"), QT_TR_NOOP("Layer Mask: Reveal All")},
    {113, "ActionInvisibleMaskCreate", C::layer, QT_TR_NOOP("Add Mask: Hide All"), QT_TR_NOOP("Layer Mask: Hide All")},
    {114, "ActionMaskCreateRevealSelection", C::layer, QT_TR_NOOP("Add Mask: Reveal Selection"), QT_TR_NOOP("Layer Mask: Reveal Selection")},
    {115, "ActionMaskCreateHideSelection", C::layer, QT_TR_NOOP("Add Mask: Hide Selection"), QT_TR_NOOP("Layer Mask: Hide Selection")},
    {116, "ActionMaskDelete", C::layer, QT_TR_NOOP("Delete Layer Mask"), QT_TR_NOOP("Delete Layer Mask")},
    {117, "ActionMaskApply", C::layer, QT_TR_NOOP("Apply Layer Mask"), QT_TR_NOOP("Apply Layer Mask")},
    {118, "ActionMaskEnable", C::layer, QT_TR_NOOP("Disable Layer Mask"), QT_TR_NOOP("Enable Layer Mask")},
    {119, "ActLyrRasterize", C::layer, QT_TR_NOOP("&Rasterize"), QT_TR_NOOP("Rasterise Layer")},
    {0, "ActLyrLock", C::layer, QT_TR_NOOP("Lock Layer")},
    // select
    {128, "ActSelAll", C::select, QT_TR_NOOP("Select &All"), QT_TR_NOOP("Select All")},
    {129, "ActSelCancel", C::select, QT_TR_NOOP("&Deselect"), QT_TR_NOOP("Deselect")},
    {130, "ActSelInvert", C::select, QT_TR_NOOP("&Invert Selection"), QT_TR_NOOP("Invert Selection")},
    {131, "ActSelColorRange", C::select, QT_TR_NOOP("Colour &Range..."), QT_TR_NOOP("Colour Range")},
    {132, "ActSelExp1", C::select, QT_TR_NOOP("Expand by 1 Pixel"), QT_TR_NOOP("Expand by One Pixel")},
    {133, "ActSelCol1", C::select, QT_TR_NOOP("Contract by 1 Pixel"), QT_TR_NOOP("Contract by One Pixel")},
    {134, "ActSelExp", C::select, QT_TR_NOOP("&Expand..."), QT_TR_NOOP("Expand Selection")},
    {135, "ActSelCol2", C::select, QT_TR_NOOP("&Contract..."), QT_TR_NOOP("Contract Selection")},
    {136, "ActSelTrans", C::select, QT_TR_NOOP("&Transform Selection"), QT_TR_NOOP("Transform Selection")},
    {137, "ActMaskNew", C::select, QT_TR_NOOP("New Selection Mask"), QT_TR_NOOP("New Selection")},
    {138, "ActMaskNewFromLyrD", C::select, QT_TR_NOOP("Mask from Layer Luminance"), QT_TR_NOOP("Selection from Layer Density")},
    {139, "ActMaskNewFromLyrA", C::select, QT_TR_NOOP("Mask from Layer Transparency"), QT_TR_NOOP("Selection from Layer Transparency")},
    {140, "ActMaskDup", C::select, QT_TR_NOOP("Duplicate Selection Mask"), QT_TR_NOOP("Duplicate Selection")},
    {141, "ActMaskDel", C::select, QT_TR_NOOP("Delete Selection Mask"), QT_TR_NOOP("Delete Selection")},
    {143, "ActMaskTrimOut", C::select, QT_TR_NOOP("Crop Selection to Canvas"), QT_TR_NOOP("Crop Selection to Canvas")},
    {144, "ActMaskOption", C::select, QT_TR_NOOP("Selection Mask Properties..."), QT_TR_NOOP("Selection Properties")},
    // filter
    {160, "ActFilterRepeat", C::filter, QT_TR_NOOP("&Repeat Filter"), QT_TR_NOOP("Last Filter")},
    {161, "actFilterLevels4", C::filter, QT_TR_NOOP("Levels..."), QT_TR_NOOP("Levels")},
    {162, "actFilterGamma4", C::filter, QT_TR_NOOP("Tone Curve..."), QT_TR_NOOP("Colour Balance")},
    {163, "actFilterContrast4", C::filter, QT_TR_NOOP("Brightness and Contrast..."), QT_TR_NOOP("Brightness and Contrast")},
    {164, "actFilterHLS4", C::filter, QT_TR_NOOP("Hue, Saturation and Lightness..."), QT_TR_NOOP("Hue and Saturation")},
    {165, "actFilterMono", C::filter, QT_TR_NOOP("Greyscale"), QT_TR_NOOP("Desaturate")},
    {166, "actFilterNega", C::filter, QT_TR_NOOP("Negative"), QT_TR_NOOP("Invert")},
    {167, "actFilterSolarization", C::filter, QT_TR_NOOP("Solarize"), QT_TR_NOOP("Solarise")},
    {168, "actFilterMonotone", C::filter, QT_TR_NOOP("Monotone..."), QT_TR_NOOP("Threshold")},
    {169, "actFilterPoster4", C::filter, QT_TR_NOOP("Posterize..."), QT_TR_NOOP("Posterise")},
    {170, "actFilterGradateMap", C::filter, QT_TR_NOOP("Gradient Map..."), QT_TR_NOOP("Gradient Map")},
    {171, "actFilterBlur", C::filter, QT_TR_NOOP("Blur"), QT_TR_NOOP("Blur")},
    {172, "actFilterBlurStrong", C::filter, QT_TR_NOOP("Blur More"), QT_TR_NOOP("Blur More")},
    {173, "actFilterBlurMove4", C::filter, QT_TR_NOOP("Motion Blur..."), QT_TR_NOOP("Motion Blur")},
    {174, "actFilterBlurZoom", C::filter, QT_TR_NOOP("Zoom Blur..."), QT_TR_NOOP("Zoom Blur")},
    {175, "actFilterGauss", C::filter, QT_TR_NOOP("Gaussian Blur..."), QT_TR_NOOP("Gaussian Blur")},
    {176, "actFilterSharp4", C::filter, QT_TR_NOOP("Sharpen"), QT_TR_NOOP("Sharpen")},
    {177, "actFilterSharpStrong4", C::filter, QT_TR_NOOP("Sharpen More"), QT_TR_NOOP("Sharpen More")},
    {178, "actFilterSharpCustom4", C::filter, QT_TR_NOOP("Unsharp Mask..."), QT_TR_NOOP("Custom Sharpen")},
    {179, "actFilterCloud", C::filter, QT_TR_NOOP("Clouds"), QT_TR_NOOP("Clouds")},
    {180, "actFilterCloud2", C::filter, QT_TR_NOOP("Clouds in Colour"), QT_TR_NOOP("Clouds 2")},
    {181, "actFilterRock", C::filter, QT_TR_NOOP("Rock Texture..."), QT_TR_NOOP("Clouds and Rock")},
    {182, "actFilterPlasma", C::filter, QT_TR_NOOP("Plasma..."), QT_TR_NOOP("Plasma")},
    {183, "actFilterTile", C::filter, QT_TR_NOOP("Tiles..."), QT_TR_NOOP("Checkerboard")},
    {184, "actFilterFloor", C::filter, QT_TR_NOOP("Floor..."), QT_TR_NOOP("Floor Tiles")},
    {185, "actFilterLighting", C::filter, QT_TR_NOOP("Lighting..."), QT_TR_NOOP("Lighting Effects")},
    {186, "actFilterTwist", C::filter, QT_TR_NOOP("Twirl..."), QT_TR_NOOP("Twirl")},
    {187, "actFilterWave", C::filter, QT_TR_NOOP("Wave..."), QT_TR_NOOP("Wave")},
    {188, "actFilterPolar", C::filter, QT_TR_NOOP("Polar Coordinates..."), QT_TR_NOOP("Polar Coordinates")},
    {194, "actFilterNoise4", C::filter, QT_TR_NOOP("Noise..."), QT_TR_NOOP("Noise")},
    {195, "actFilterDifuse", C::filter, QT_TR_NOOP("Diffuse..."), QT_TR_NOOP("Diffuse")},
    {196, "actFilterMosaic4", C::filter, QT_TR_NOOP("Mosaic..."), QT_TR_NOOP("Mosaic")},
    {197, "actFilterMedian4", C::filter, QT_TR_NOOP("Median..."), QT_TR_NOOP("Brightness Median")},
    {198, "actFilterEmboss4", C::filter, QT_TR_NOOP("Emboss..."), QT_TR_NOOP("Emboss")},
    {199, "actFilterFindEdge", C::filter, QT_TR_NOOP("Find Edges"), QT_TR_NOOP("Find Edges")},
    {200, "actFilterHalftone", C::filter, QT_TR_NOOP("Halftone..."), QT_TR_NOOP("Colour Halftone")},
    {201, "actFilterCustom55", C::filter,
     QT_TR_NOOP("Custom 5\xC3\x97"
     "5..."), QT_TR_NOOP("Custom Filter")},
    {202, "actFilterChromaticAberration", C::filter, QT_TR_NOOP("Chromatic Aberration..."), QT_TR_NOOP("Chromatic Aberration")},
    // view and playback
    {208, "ActViewZoomI", C::view, QT_TR_NOOP("Zoom &In"), QT_TR_NOOP("Zoom In")},
    {209, "ActViewZoomO", C::view, QT_TR_NOOP("Zoom &Out"), QT_TR_NOOP("Zoom Out")},
    // Named by what they do, as the shortcut table names them: 100 %, the zoom that
    // fits the window, the window sized to the picture.
    {210, "ActViewZoomCancel", C::view, QT_TR_NOOP("&Actual Pixels"), QT_TR_NOOP("Actual Pixels")},
    {211, "ActViewAtcualPixel", C::view, QT_TR_NOOP("&Fit to Window"), QT_TR_NOOP("Fit to Window")},
    {212, "ActViewSizeFit", C::view, QT_TR_NOOP("Adjust &Window Size"), QT_TR_NOOP("Adjust Window Size")},
    {213, "ActViewRot0", C::view, QT_TR_NOOP("Reset &Rotation"), QT_TR_NOOP("Reset View Angle")},
    {214, "ActViewRot90", C::view, QT_TR_NOOP("View Rotated 90\xC2\xB0"), QT_TR_NOOP("Rotate View 90\xC2\xB0 Clockwise")},
    {215, "ActViewRot270", C::view, QT_TR_NOOP("View Rotated 270\xC2\xB0"), QT_TR_NOOP("Rotate View 90\xC2\xB0 Counter-clockwise")},
    {216, "ActViewRot180", C::view, QT_TR_NOOP("View Rotated 180\xC2\xB0"), QT_TR_NOOP("Rotate View 180\xC2\xB0")},
    {217, "ActViewFlipHor", C::view, QT_TR_NOOP("&Mirror View"), QT_TR_NOOP("Flip View Horizontal")},
    {219, "ActViewBGPat", C::view, QT_TR_NOOP("Transparency &Pattern"), QT_TR_NOOP("Show Transparent Areas")},
    {220, "ActViewSel", C::view, QT_TR_NOOP("Show &Selection"), QT_TR_NOOP("Show Selection Edges")},
    {221, "ActViewGrid", C::view, QT_TR_NOOP("Show &Grid"), QT_TR_NOOP("Show Grid")},
    {222, "ActViewAA", C::view, QT_TR_NOOP("Smooth &Display"), QT_TR_NOOP("Smooth Display")},
    {223, "ActViewSnap", C::view, QT_TR_NOOP("S&nap"), QT_TR_NOOP("Snap")},
    {224, "ActViewSnapGrid", C::view, QT_TR_NOOP("Snap to Grid"), QT_TR_NOOP("Snap to Grid")},
    {225, "ActEventPause", C::event, QT_TR_NOOP("&Pause Playback"), QT_TR_NOOP("Pause Playback")},
    {226, "ActEventStep", C::event, QT_TR_NOOP("Play One &Step"), QT_TR_NOOP("Step Playback")},
    {227, "ActEventWait0", C::event, QT_TR_NOOP("Speed: Fastest"), QT_TR_NOOP("Play without Waiting")},
    {228, "ActEventWait1", C::event, QT_TR_NOOP("Speed: Fast"), QT_TR_NOOP("Playback Speed 1")},
    {229, "ActEventWait2", C::event, QT_TR_NOOP("Speed: Normal"), QT_TR_NOOP("Playback Speed 2")},
    {230, "ActEventWait3", C::event, QT_TR_NOOP("Speed: Slow"), QT_TR_NOOP("Playback Speed 3")},
    {231, "ActEventWait4", C::event, QT_TR_NOOP("Speed: Slower"), QT_TR_NOOP("Playback Speed 4")},
    {232, "ActEventWait5", C::event, QT_TR_NOOP("Speed: Slowest"), QT_TR_NOOP("Playback Speed 5")},
    {237, "ActEventStop", C::event, QT_TR_NOOP("S&top Playback"), QT_TR_NOOP("Stop Playback")},
    {238, "ActViewSnapRuler", C::view, QT_TR_NOOP("Snap to Ruler"), QT_TR_NOOP("Snap to Rulers")},
    {239, "ActViewRotateCW", C::view, QT_TR_NOOP("Rotate View Clockwise"), QT_TR_NOOP("Rotate View Clockwise")},
    {240, "ActViewRotateCCW", C::view, QT_TR_NOOP("Rotate View Counter-clockwise"), QT_TR_NOOP("Rotate View Counter-clockwise")},
    {1372, "ActViewReset", C::view, QT_TR_NOOP("Reset &View"), QT_TR_NOOP("Reset View")},
    {1616, "ActEventSaveSetting", C::event, QT_TR_NOOP("Playback &Export Settings..."), QT_TR_NOOP("Export Settings")},
    // window
    {256, "actWindowCascade", C::window, QT_TR_NOOP("&Cascade"), QT_TR_NOOP("Cascade")},
    {257, "actWindowTileHorizontal", C::window, QT_TR_NOOP("Tile &Horizontally"), QT_TR_NOOP("Tile Horizontally")},
    {258, "actWindowTileVertical", C::window, QT_TR_NOOP("Tile &Vertically"), QT_TR_NOOP("Tile Vertically")},
    {259, "actWindowArrange", C::window, QT_TR_NOOP("&Arrange Icons"), QT_TR_NOOP("Arrange Icons")},
    {260, "actWindowMinimizeAll", C::window, QT_TR_NOOP("&Minimize All"), QT_TR_NOOP("Minimise All")},
    {261, "actShowToolBox", C::window, QT_TR_NOOP("&Tool Window"), QT_TR_NOOP("Tool Window")},
    {262, "actShowCtrlWindow", C::window, QT_TR_NOOP("Tool &Options"), QT_TR_NOOP("Options")},
    {263, "actShowPreviewWindow", C::window, QT_TR_NOOP("&Navigator"), QT_TR_NOOP("Navigator")},
    {264, "ActShowInfomationView", C::window, QT_TR_NOOP("&Information"), QT_TR_NOOP("Information")},
    {265, "ActShowEventView", C::window, QT_TR_NOOP("&Events"), QT_TR_NOOP("Event Log")},
    {266, "actShowColorWindow", C::window, QT_TR_NOOP("&Colour"), QT_TR_NOOP("Colour")},
    {267, "actShowPalWindow", C::window, QT_TR_NOOP("&Swatches"), QT_TR_NOOP("Swatches")},
    {268, "actShowPenMtdList", C::window, QT_TR_NOOP("&Brushes"), QT_TR_NOOP("Brush List")},
    {269, "actShowLayerWindow", C::window, QT_TR_NOOP("&Layers"), QT_TR_NOOP("Layers")},
    {270, "actShowSelectWindow", C::window, QT_TR_NOOP("Selection &Masks"), QT_TR_NOOP("Selections")},
    {271, "ActShowLoupeWindow", C::window, QT_TR_NOOP("Lou&pe"), QT_TR_NOOP("Loupe")},
    {273, "actWindowInitAllPos", C::window, QT_TR_NOOP("&Reset Panel Positions"), QT_TR_NOOP("Reset Panel Positions")},
    {274, "actShowPenNibList", C::window, QT_TR_NOOP("N&ibs"), QT_TR_NOOP("Nib List")},
    {275, "actShowToolBar", C::window, QT_TR_NOOP("Tool &Bar"), QT_TR_NOOP("Tool Bar")},
    {276, "ActWorkspaceSave", C::window, QT_TR_NOOP("&Save Workspace..."), QT_TR_NOOP("Save Workspace")},
    {277, "ActWorkspaceDelete", C::window, QT_TR_NOOP("&Delete Workspace..."), QT_TR_NOOP("Delete Workspace")},
    {278, "actShowRulerWindow", C::window, QT_TR_NOOP("&Rulers"), QT_TR_NOOP("Rulers")},
    {279, "ActShowMaterialWindow", C::window, QT_TR_NOOP("Reference &Picture"), QT_TR_NOOP("Material")},
    // help
    {288, "actWebHelp", C::none, QT_TR_NOOP("&Help"), QT_TR_NOOP("Online Help")},
    {289, "actWebHomePage", C::none, QT_TR_NOOP("Zelvane &Online..."), QT_TR_NOOP("Web Site")},
    {290, "actAboutBox", C::none, QT_TR_NOOP("&About Zelvane"), QT_TR_NOOP("About")},
    // ruler
    {1536, "actRlrParallel", C::ruler, QT_TR_NOOP("New &Parallel Ruler"), QT_TR_NOOP("Parallel Ruler")},
    {1537, "actRlrRadiant", C::ruler, QT_TR_NOOP("New &Radiant Ruler"), QT_TR_NOOP("Radial Ruler")},
    {1538, "actRlrOnePointPers", C::ruler, QT_TR_NOOP("New &1-Point Perspective"), QT_TR_NOOP("One-point Perspective")},
    {1539, "actRlrTwoPointPers", C::ruler, QT_TR_NOOP("New &2-Point Perspective"), QT_TR_NOOP("Two-point Perspective")},
    {1540, "actRlrThreePointPers", C::ruler, QT_TR_NOOP("New &3-Point Perspective"), QT_TR_NOOP("Three-point Perspective")},
    {1541, "actRlrDup", C::ruler, QT_TR_NOOP("&Duplicate Ruler"), QT_TR_NOOP("Duplicate Ruler")},
    {1542, "actRlrDel", C::ruler, QT_TR_NOOP("De&lete Ruler"), QT_TR_NOOP("Delete Ruler")},
    {1543, "actRlrProperty", C::ruler, QT_TR_NOOP("Ruler &Properties..."), QT_TR_NOOP("Ruler Properties")},
    {0, "actRlrCircle", C::ruler, QT_TR_NOOP("New &Circle Ruler")},
};

}  // namespace

// Gives a view of the table itself, in table order, without copying an entry. A reader that walks
// it meets the two entries numbered 0, "ActLyrLock" and "actRlrCircle", whose keyName is null, so
// it must test keyName before using it as text. The captions and key names are the English source
// texts: QT_TR_NOOP only marks them for extraction, and translating is left to the reader.
// Characters outside ASCII are written as UTF-8 bytes, so the texts must be read as UTF-8.
std::span<const SMainCommand> mainCommands() {
  // The span takes its length from the array type, so an entry added to the table is counted
  // without a size to update anywhere.
  return kCommands;
}

// Looks an entry up by command number. The numbers other than 0 are unique in the table, and a new
// entry must keep it so: the search stops at the first match, and a second entry with the same
// number could not be reached this way. The cmd constants select this overload, as their enum has
// int32_t beneath it.
const SMainCommand* findMainCommand(int32_t number) {
  // 0 is shared by the actions that carry no key, so it identifies none of them. Without this test
  // the search would answer 0 with "ActLyrLock", the first such entry, whichever action was meant.
  if (number == 0) return nullptr;
  // A plain search from the top, because position and number are unrelated: the numbers have gaps,
  // and 1372 and 1616 stand before 256. For 211 it passes the entries up to 210 and returns
  // "ActViewAtcualPixel", the one captioned "&Fit to Window".
  for (const SMainCommand& c : kCommands)
    if (c.number == number) return &c;
  // Reached for a number in one of the gaps, such as 27 or 142, and for negative ones. Since
  // stored files hold these numbers, a caller that reads one from a file has to be ready for null.
  return nullptr;
}

// Looks an entry up by its action name, which is the only lookup that reaches the entries numbered
// 0. The result points into the same table as the lookup by number, so for an entry with a number
// of its own both give the same address: 48 and "ActEditUndo" lead to one entry. The caller must
// not free it.
const SMainCommand* findMainCommand(const std::string& name) {
  // The characters are compared, not the pointers, and case counts. The table mixes "Act", "act"
  // and "Action" beginnings, so "actLyrRot180" is found while "ActLyrRot180" is not, although its
  // neighbour is spelled "ActLyrRot90". The comparison needs a non-null name in the entry, so a
  // new entry must not leave it null.
  for (const SMainCommand& c : kCommands)
    if (name == c.name) return &c;
  // An empty name ends here too, as no entry has an empty one.
  return nullptr;
}

// Decides from the number and the three counts alone; the table is not asked, so a number that no
// entry has is simply refused. While text is typed, the editing commands act on the text rather
// than on the picture, which is why their answer depends on the editor's counts. With 0 undo
// steps, 2 redo steps and 5 selected characters, redo, cut, copy and deselect are allowed and undo
// is not.
bool textCommandAllowed(int32_t command, const STextEditState& s) {
  // The switch runs over a plain int32_t, so the compiler can't warn about a command that has no
  // case. A command added to the table stays refused during typing until it is given a case here.
  switch (command) {
    case cmdEditUndo:
      // Counts the text editor's own steps, as handed in by the caller. At 0 the command is
      // refused, and so it would be for a negative count.
      return s.undoCount > 0;
    case cmdEditRedo:
      // Judged apart from undo: both can be allowed at once, as after undoing one of several
      // steps, and both are refused in a fresh editor with the default counts of 0.
      return s.redoCount > 0;
    // These three need something selected. Deselect belongs with them because without selected
    // characters there is nothing for it to drop; one selected character is enough for all three.
    case cmdEditCut:
    case cmdEditCopyLayer:
    case cmdSelCancel:
      return s.selectedChars > 0;
    // Neither of these depends on the counts. The state says nothing about the clipboard, so paste
    // is allowed without knowing whether there is text to insert, and select all is allowed for an
    // empty text as well. A caller can't take true as a promise that the command will change
    // something.
    case cmdEditPasteNew:
    case cmdSelAll:
      return true;
    // Refusal is the default, so commands that work on layers, files or the view are off while
    // typing unless listed above. This includes near relations of the allowed ones:
    // "ActEditCopyImage" (52) and "ActEditDelete" (55) have no case and are refused.
    default:
      return false;
  }
}

// Replaces the words of a caption but keeps its key column, which Qt menus show after a tab. A new
// text "Show Grid" over the old caption "Grid\tCtrl+G" gives "Show Grid\tCtrl+G". The new text
// should hold no tab of its own: that tab would come first in the result, and the next rewrite
// would keep everything after it as key text.
std::string captionWithKeyTail(const std::string& newText, const std::string& oldCaption) {
  // The first tab is the border, so any further tabs belong to the tail and are carried over with
  // it.
  const size_t tab = oldCaption.find('\t');
  // An old caption without a tab, or an empty one, has no key text to keep. The test must come
  // before the substr below, which throws when asked to start at npos.
  if (tab == std::string::npos) return newText;
  // The tail starts at the tab itself, so the separator comes along and must not be added again.
  // For "Grid\tCtrl+G" the tab is at index 4 and the tail is "\tCtrl+G". If the tab is the last
  // character, the result ends in a tab.
  return newText + oldCaption.substr(tab);
}

// Position 3 with the text "R&D.png" gives "&3 R&&D.png", which a menu shows as "3 R&D.png" with 3
// as its mnemonic. The position is used as it is given, with no check of its range, so counting
// from 1 is up to the caller. The result is for display only: because of the doubled marks it
// can't be used as the file name again.
std::string recentItemCaption(int position, const std::string& text) {
  // A file name's own "&" is shown, never taken as the item's mnemonic.
  std::string shown;
  // Going byte by byte does not break UTF-8 text, since the byte of "&" doesn't occur inside a
  // longer UTF-8 character.
  for (char ch : text) {
    shown += ch;
    // In a menu text "&&" stands for one visible "&". The second mark goes only to the copy, not
    // to the text being read, so it is not met again and doubled once more; "a&&b" becomes
    // "a&&&&b" and shows as it was.
    if (ch == '&') shown += '&';
  }
  // This leading mark is added after the doubling, so it remains a single one and makes the digit
  // behind it the mnemonic. With two digits only the first is marked: position 12 begins with
  // "&12", and its mnemonic is 1. An empty text leaves the number and the blank.
  return "&" + std::to_string(position) + " " + shown;
}

}  // namespace zv
