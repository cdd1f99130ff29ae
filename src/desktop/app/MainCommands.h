// The main window's commands: one entry per action, with its command number (the key
// the shortcut and workspace files store), its menu family, its caption and the name
// the shortcut setup lists it by. Menus, the tool bar and the shortcut table all read
// this one list; the shortcut table adds only its order and the commands no menu has.
#pragma once
#include <cstdint>
#include <span>
#include <string>

namespace zv {

enum class eCmdCategory : uint8_t { none, file, edit, image, layer, select, filter, view, event, window, ruler };

struct SMainCommand {
  int32_t number;       // 0: a working action that can never carry a key
  const char* name;     // the action's name
  eCmdCategory category;
  const char* caption;  // "&" marks the menu mnemonic
  // The name the keyboard shortcut setup lists it by (null: no key can reach it).
  const char* keyName = nullptr;
};

std::span<const SMainCommand> mainCommands();
// The entry of a command number or of an action name; null when there is none.
const SMainCommand* findMainCommand(int32_t number);
const SMainCommand* findMainCommand(const std::string& name);

// Command numbers the frame and the tests name.
enum : int32_t {
  cmdFileNew = 16, cmdFileOpen = 18, cmdEventOpen = 19, cmdFileClose = 20, cmdFileSave = 21, cmdFileSaveAs = 22,
  cmdFileNewFromCB = 17, cmdEventSaveAs = 23, cmdLyrSaveAs = 26, cmdFileExit = 32, cmdAllLyrSaveAs = 33,
  cmdEditUndo = 48, cmdEditRedo = 49, cmdEditCut = 50, cmdEditCopyLayer = 51, cmdEditPasteNew = 53,
  cmdLyrTrimOut = 108, cmdSelAll = 128, cmdSelCancel = 129,
  cmdViewZoomIn = 208, cmdViewZoomOut = 209, cmdViewActualPixel = 211 /* fits the zoom to the window */, cmdViewSizeFit = 212, cmdViewRot0 = 213,
  cmdViewGrid = 221, cmdViewRotateCW = 239, cmdViewRotateCCW = 240, cmdEventStep = 226, cmdEventWait0 = 227,
  cmdWindowCascade = 256, cmdWindowTileHorizontal = 257, cmdWindowTileVertical = 258, cmdWindowArrange = 259,
  cmdWindowMinimizeAll = 260, cmdShowToolBox = 261, cmdWindowInitAllPos = 273, cmdShowToolBar = 275,
  cmdWorkspaceSave = 276, cmdWorkspaceDelete = 277,
  cmdWebHelp = 288, cmdWebHomePage = 289, cmdAboutBox = 290,
  cmdViewReset = 1372, cmdEventSaveSetting = 1616,
};

// What the text editor of a paper allows while text is being typed: the command's
// number against the editor's undo, redo and selection counts.
struct STextEditState {
  int32_t undoCount = 0, redoCount = 0, selectedChars = 0;
};
bool textCommandAllowed(int32_t command, const STextEditState& s);

// A caption rewritten by an update handler keeps the key text after its first tab.
std::string captionWithKeyTail(const std::string& newText, const std::string& oldCaption);

// The text of a menu item of a recent-item list: "&", its position from 1, a blank, the text.
std::string recentItemCaption(int position, const std::string& text);

}  // namespace zv
