// Workspaces: named snapshots of the tool window's layout and the shortcut table, one
// XML file each in the workspace folder, and the list of their names (at most ten).
#pragma once
#include <QByteArray>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "profile/AppProfile.h"

class QXmlStreamWriter;

namespace zv {

constexpr int kWorkspaceMax = 10;

// A name can be a file name inside the workspace folder: not empty, no "/" or "\",
// no "..", no control characters.
bool isValidWorkspaceName(const QString& name);

// The shortcut table's side of a workspace file: writes the element's content, and
// reads it back from the element's XML text (true: read completely and taken).
struct SWorkspaceShortcuts {
  std::function<void(QXmlStreamWriter&)> write;
  std::function<bool(const QByteArray& elementXml)> read;
};

// The workspace document of the layout the profile holds.
QByteArray buildWorkspaceXml(const CAppProfile& p, const SWorkspaceShortcuts& shortcuts);

enum class eWorkspaceRead : uint8_t { ok, notXml, wrongRoot, incomplete, badValue };
// Reads the layout of a workspace document into the profile, only when every element
// and value is there and sound; otherwise the profile is left as it was. The content of
// the shortcut element is handed back in shortcutXml.
eWorkspaceRead readWorkspaceXml(const QByteArray& xml, CAppProfile& p, QByteArray& shortcutXml, QString& error);

// The workspace folder's list file.
bool loadWorkspaceList(CAppProfile& p);
bool saveWorkspaceList(const CAppProfile& p);
// The list to write at quit when another program may have written the file since this
// one read it: what is on disk, less the names this program removed, plus those it added.
std::vector<std::string> mergedWorkspaceList(const std::vector<std::string>& read, const std::vector<std::string>& now,
                                             const std::vector<std::string>& onDisk);

// The operations of the window menu's workspace commands, with the questions they ask
// replaceable.
class TWorkspaces {
 public:
  explicit TWorkspaces(CAppProfile& p) : FProfile(p) {}
  QString Folder() const;
  QString FilePath(const QString& name) const;

  // Asks for a name starting from the proposal; false: cancelled.
  std::function<bool(const QString& proposed, QString& name)> askName;
  // Yes 6, No 7, Cancel 2 (the message box answers).
  std::function<int(const QString& question)> confirm;
  std::function<void(const QString&)> warn;
  // The tool window stores its layout in the profile before a workspace is written,
  // and applies the profile's layout after one is read.
  std::function<void()> storeLayout, applyLayout;
  SWorkspaceShortcuts shortcuts;

  bool SaveWorkspace();
  // Writes the file atomically: a failure leaves any earlier file as it was and says why.
  bool writeWorkspaceXml(const QString& name, QString& error);
  bool LoadWorkspace(const QString& name);
  // Takes the name off the list and deletes its file, only when that file lies in the
  // workspace folder.
  bool DeleteWorkspace(const QString& name);

 private:
  int indexOf(const QString& name) const;
  CAppProfile& FProfile;
};

}  // namespace zv
