// Keyboard shortcuts: the vocabulary of commands a key can be bound to (grouped as the
// setup dialog lists them), the default keys, and the ordered list of bindings that the
// main window, the document windows and the tool window turn keys into commands with.
// Keys are the US-layout virtual-key numbers that the shortcut file stores, so one file
// means the same keys on every system (ShortCutKeys.h turns Qt keys into them).
#pragma once
#include <QString>
#include <QStringList>
#include <Qt>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "brush/ToolModes.h"

class QXmlStreamAttributes;
class QXmlStreamReader;
class QXmlStreamWriter;

namespace zv {

enum TShortCutMainType : uint8_t { smMenu, smTool, smEtc, smOther };

enum TShortCutSubType : uint8_t {
  sbFile, sbEdit, sbImage, sbLayer, sbSelect, sbFilter, sbView, sbRuler, sbEvent, sbWindow, sbHelp,
  sbPencil, sbEraser, sbWaterColor, sbAirBrush, sbBlur, sbBurn, sbFillRect, sbFill, sbSelectRect, sbMagicWand,
  sbMoveLayer, sbType, sbRulerEdit, sbCrop, sbSpuit, sbHand, sbZoom, sbExchange, sbOther
};
constexpr int kShortCutSubTypeCount = sbOther + 1;  // 30

enum TShortCutErrorType : uint8_t {
  seNone, seNotUseKey, seNotMenuCombination, seNotToolCombination, seDuplication, seFixed, seSameGroup, seToolChange
};

// One row of the command table: every command a key may be bound to, in the order the
// setup dialog lists them. Row 0 is command 0 and names nothing.
struct SShortCutCommand {
  uint16_t command;
  const char* name;
};
constexpr int kShortCutCommandRows = 268;
std::span<const SShortCutCommand> shortCutCommands();
// The row of a command number, -1 for a number outside the table.
int shortCutCommandRow(uint16_t command);
TShortCutMainType mainTypeOfRow(int row);
TShortCutSubType subTypeOfRow(int row);
// The display names of the groups (empty for smOther and sbOther).
QString mainTypeName(TShortCutMainType t);
QString subTypeName(TShortCutSubType t);
// The command of each tool detail (older engine generations included).
uint16_t toolDetailCommand(TToolDetail d);
// The commands that files of the first shortcut version know.
std::span<const uint16_t> version1Commands();

// Shortcut files are read and written by these codes.
enum : int32_t { kShortCutOk = 0, kShortCutWriteFailed = 8, kShortCutReadFailed = 9, kShortCutReadErrors = 72 };

class CShortCutObj {
 public:
  TShortCutMainType FMainType = smOther;
  TShortCutSubType FSubType = sbOther;
  uint16_t FCommand = 0;
  uint16_t FKey = 0;  // 0: the command is listed but has no key
  bool FShift = false, FCtrl = false, FAlt = false;
  bool sameKey(uint16_t key, bool shift, bool ctrl, bool alt) const {
    return FKey == key && FShift == shift && FCtrl == ctrl && FAlt == alt;
  }
};

// What the list tells its user: warnings (a file could not be read or written) and the
// file chooser of import and export. Tests replace them.
struct SShortCutUi {
  std::function<void(const QString&)> warn;
  // Chooses a file to read (save = false) or to write; empty: cancelled.
  std::function<QString(bool save, const QString& proposed)> chooseFile;
};

class CShortCutMngr {
 public:
  explicit CShortCutMngr(std::string presetPath = {});

  std::string shortCutPath;
  bool active = false;
  bool isActive() const { return active; }
  float version() const { return FVersion; }
  SShortCutUi ui;

  int count() const { return int(FList.size()); }
  CShortCutObj* getObj(int idx);
  const CShortCutObj* getObj(int idx) const;
  const CShortCutObj* getObjByCommand(uint16_t command) const;
  uint16_t getCommand(int idx) const;
  uint16_t getKey(int idx) const;

  int insertObj(int idx, const CShortCutObj& obj);
  bool deleteObj(int idx);
  int setData(int idx, TShortCutMainType m, TShortCutSubType s, uint16_t command, uint16_t key, bool shift,
              bool ctrl, bool alt);
  bool setKey(int idx, uint16_t key, bool shift, bool ctrl, bool alt);
  void deleteKey(uint16_t command, uint16_t key, bool shift, bool ctrl, bool alt, bool notDel);
  void deleteSameKeys(uint16_t key, bool shift, bool ctrl, bool alt, bool notDel);
  void copyAll(const CShortCutMngr& src);
  void initShortCutAll();
  void setType();
  void makeViewList(CShortCutMngr& dst) const;
  bool existMultipleKeys(uint16_t command) const;
  int getIndexOfSameKey(uint16_t key, bool shift, bool ctrl, bool alt) const;

  // ---- lookups ----
  bool getCommandFromKey(uint16_t key, bool shift, bool ctrl, bool alt, uint16_t& command) const;
  uint16_t getKeyByToolDetail(TToolDetail d) const;
  TToolDetail getToolDetail(uint16_t command) const;
  TToolDetail getNextTool(TToolKind kind, TToolDetail d) const;
  uint16_t getCommandFromName(const QString& name, TShortCutMainType m, TShortCutSubType s) const;
  int getIndexFromCommand(const QString& name, TShortCutMainType m, TShortCutSubType s) const;
  QString getKey(TShortCutMainType m, TShortCutSubType s, uint16_t command) const;
  QString getCommandString(TShortCutMainType m, TShortCutSubType s, int idx) const;
  QString getKeyString(int idx) const;
  static QString getShortCutText(uint16_t key, bool shift, bool ctrl, bool alt);
  static QString getShiftStateStirng(bool shift, bool ctrl, bool alt);
  QString getDuplicateString(const CShortCutObj& obj) const;

  // ---- checks ----
  TShortCutErrorType checkError(const CShortCutObj& cand, int selIdx, int& dupIdx, bool chkExp) const;
  static TShortCutErrorType checkVirtualKey(uint16_t key);
  static TShortCutErrorType checkCombination(const CShortCutObj& cand);
  TShortCutErrorType checkDuplication(const CShortCutObj& cand, int& dupIdx) const;
  QString getErrorString(uint16_t key, bool shift, bool ctrl, bool alt, TShortCutErrorType e, int dupIdx) const;

  // ---- files ----
  // The start-up load: the file when it exists (completed), else the defaults.
  void load();
  // Reads a file with warnings: unreadable resets to the defaults. Returns the code.
  int32_t load(const std::string& path);
  void complete();
  bool save();
  bool save(const std::string& path) const;
  bool doImport(CShortCutMngr& into) const;
  bool doExport() const;
  int32_t ReadShortCutFile(const std::string& path);
  // Reads the children of the element the reader stands on (its start tag just read).
  int32_t ReadShortCutNodes(QXmlStreamReader& r);
  int32_t WriteShortCutFile(const std::string& path) const;
  void WriteShortCutNodes(QXmlStreamWriter& w) const;

 private:
  std::vector<CShortCutObj> FList;
  float FVersion = 1.0f;
  QStringList FReadFaults;
  qint64 FLastGoodLine = 0;  // where the last entry read whole ended
  // One ShortCut element's attributes: 1 added, 0 a value not valid, -1 the list is full.
  int readShortCutElement(const QXmlStreamAttributes& a);
  int32_t readWithWarnings(const std::string& path);
  bool validIdx(int idx) const { return idx >= 0 && idx < count(); }
};

// The default keys, made once.
const CShortCutMngr& defaultShortCuts();

}  // namespace zv
