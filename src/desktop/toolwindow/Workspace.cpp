/*
 * Saves and restores palette layouts and shortcuts as XML workspace files, and keeps the list of
 * their names in a text file beside them. Saving goes from the profile through buildWorkspaceXml
 * to a file that is replaced on commit; loading parses into a node tree, reads that into a copy of
 * the profile and hands over the layout once everything has been read. TWorkspaces drives both
 * directions and works on the shared FProfile, with callbacks for the windows, the shortcuts and
 * the questions to the user. Names are compared without regard to case, and a name is checked
 * before a file path is built from it.
 */
#include "toolwindow/Workspace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <map>
#include <memory>
#include <vector>

namespace zv {

namespace {

// The view elements, in file order, with their profile records. The navigator keeps
// its own record: a file that carried another view's in its place could hand the
// navigator that view's slot.
struct SViewElement {
  const char* name;
  // A member pointer lets one table serve both the writer (p.*field) and the reader (t.*field).
  TDockFloatViewParam CAppProfile::*field;
};
// The reader requires an element for every row, so a row added here makes files written before it
// fail as incomplete.
constexpr SViewElement kViewElements[] = {
    {"OptionView", &CAppProfile::OptionViewParam},       {"LoupeView", &CAppProfile::LoupeViewParam},
    {"NavigatorView", &CAppProfile::NavigatorViewParam}, {"InfoView", &CAppProfile::InformationViewParam},
    {"ColorView", &CAppProfile::ColorViewParam},         {"SwatchView", &CAppProfile::SwatchViewParam},
    {"BrushListView", &CAppProfile::BrushListViewParam}, {"PenNibListView", &CAppProfile::PenNibListViewParam},
    {"LayerView", &CAppProfile::LayerViewParam},         {"MaskView", &CAppProfile::MaskViewParam},
    {"RulerView", &CAppProfile::RulerViewParam},         {"EventView", &CAppProfile::EventViewParam},
    {"MaterialView", &CAppProfile::MaterialViewParam}};

void writeInt(QXmlStreamWriter& w, const char* name, int32_t v) {
  w.writeTextElement(QString::fromLatin1(name), QString::number(v));
}
// True is written as -1; readBool accepts any nonzero integer as well as the words True and False.
void writeBool(QXmlStreamWriter& w, const char* name, bool v) {
  w.writeTextElement(QString::fromLatin1(name), v ? QStringLiteral("-1") : QStringLiteral("0"));
}
void writeForm(QXmlStreamWriter& w, const QString& name, const TDockFloatFormParam& f) {
  w.writeStartElement(name);
  writeInt(w, "Panes", f.PaneCount);
  writeBool(w, "Visible", f.Visible);
  writeInt(w, "X", f.X);
  writeInt(w, "Y", f.Y);
  writeInt(w, "Width", f.Width);
  writeInt(w, "Height", f.Height);
  w.writeEndElement();
}

// A parsed element: its text and its children by name (the first of a name counts).
struct SNode {
  QString text;
  // Nodes are owned by pointer, so the raw pointers on the parser's stack stay valid while
  // siblings are added.
  std::map<QString, std::unique_ptr<SNode>> children;
  const SNode* child(const QString& n) const {
    auto it = children.find(n);
    return it == children.end() ? nullptr : it->second.get();
  }
};

// Fails on the first missing element or unreadable value.
struct SReader {
  // Sticky state: the first fault sets one of these flags and the text, and later faults change
  // nothing. The two are therefore never both true, and the message names the earliest problem.
  bool missing = false, bad = false;
  QString what;
  // A null parent gives null again, so reads below a missing element fall through quietly without
  // a check at each call.
  const SNode* need(const SNode* parent, const QString& name) {
    const SNode* n = parent ? parent->child(name) : nullptr;
    if (!n && !missing && !bad) {
      missing = true;
      what = QObject::tr("the element %1 is missing").arg(name);
    }
    return n;
  }
  void fail(const QString& name, const QString& text) {
    if (missing || bad) return;
    bad = true;
    what = QObject::tr("the value \"%1\" of %2 is not valid").arg(text, name);
  }
  // On any failure out keeps its earlier value. Text is trimmed because a hand-edited element may
  // hold line breaks or blanks around its number.
  void readInt(const SNode* parent, const char* name, int32_t& out) {
    const QString n = QString::fromLatin1(name);
    const SNode* e = need(parent, n);
    if (!e) return;
    bool ok = false;
    const int v = e->text.trimmed().toInt(&ok);
    if (ok)
      out = v;
    else
      fail(n, e->text);
  }
  void readBool(const SNode* parent, const char* name, bool& out) {
    const QString n = QString::fromLatin1(name);
    const SNode* e = need(parent, n);
    if (!e) return;
    const QString t = e->text.trimmed();
    bool ok = false;
    const int v = t.toInt(&ok);
    if (ok)
      out = v != 0;
    else if (t.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0)
      out = true;
    else if (t.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0)
      out = false;
    else
      fail(n, e->text);
  }
  void readForm(const SNode* parent, const QString& name, TDockFloatFormParam& f) {
    const SNode* e = need(parent, name);
    if (!e) return;
    readInt(e, "Panes", f.PaneCount);
    readBool(e, "Visible", f.Visible);
    readInt(e, "X", f.X);
    readInt(e, "Y", f.Y);
    readInt(e, "Width", f.Width);
    readInt(e, "Height", f.Height);
  }
  bool ok() const { return !missing && !bad; }
};

QString listPath(const CAppProfile& p) {
  return QDir(QString::fromStdString(p.workspacePath)).filePath(QStringLiteral("workspaces.wsl"));
}

}  // namespace

// The name becomes a file name inside the workspace folder, so path separators and ".." are
// refused. The ".." test covers any position: "a..b" is turned down too.
bool isValidWorkspaceName(const QString& name) {
  if (name.trimmed().isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
      name.contains(QStringLiteral("..")))
    return false;
  for (QChar c : name)
    if (c.category() == QChar::Other_Control) return false;
  return true;
}

// The element names and their nesting are a contract with readWorkspaceXml, which fails on a
// missing one. Change both together.
QByteArray buildWorkspaceXml(const CAppProfile& p, const SWorkspaceShortcuts& shortcuts) {
  QByteArray out;
  QXmlStreamWriter w(&out);
  w.setAutoFormatting(true);
  w.writeStartDocument(QStringLiteral("1.0"));
  w.writeStartElement(QStringLiteral("ZelvaneWorkspace"));
  w.writeTextElement(QStringLiteral("Version"), QStringLiteral("0.90"));
  w.writeStartElement(QStringLiteral("PaletteSettings"));
  // Bounds the form loop whatever the profile holds; the clamped number is also what goes into the
  // file, so the count and the Form elements agree.
  const int forms = std::clamp(p.FloatFormCount, 0, kFloatFormMax);
  writeInt(w, "FloatCount", forms);
  int panes = 0;
  for (int i = 0; i < forms; ++i) {
    writeForm(w, QStringLiteral("Form%1").arg(i), p.FloatForms[size_t(i)]);
    // Panes are stored flat across all forms: two forms with 2 and 3 panes give Pane0 to Pane4. A
    // negative count adds nothing instead of taking panes away from other forms.
    panes += std::max(0, p.FloatForms[size_t(i)].PaneCount);
  }
  panes = std::min(panes, kFloatPaneMax);
  for (int j = 0; j < panes; ++j) {
    const TDockFloatPaneParam& pp = p.FloatPanes[size_t(j)];
    w.writeStartElement(QStringLiteral("Pane%1").arg(j));
    writeInt(w, "Parent", pp.ParentForm);
    writeInt(w, "Index", pp.PaneIndex);
    writeInt(w, "ViewCount", pp.ViewCount);
    writeInt(w, "ActiveIndex", pp.ActiveView);
    writeBool(w, "Collapse", pp.Collapse);
    w.writeEndElement();
  }
  writeForm(w, QStringLiteral("ToolForm"), p.ToolFormParam);
  for (const SViewElement& e : kViewElements) {
    const TDockFloatViewParam& v = p.*e.field;
    w.writeStartElement(QString::fromLatin1(e.name));
    writeInt(w, "ParentForm", v.ParentForm);
    writeInt(w, "ParentPane", v.ParentPane);
    writeInt(w, "ViewIndex", v.ViewIndex);
    writeBool(w, "Visible", v.Visible);
    writeInt(w, "Width", v.Width);
    writeInt(w, "Height", v.Height);
    w.writeEndElement();
  }
  w.writeEndElement();  // PaletteSettings
  w.writeStartElement(QStringLiteral("ShortcutSettings"));
  // The callback writes into the open element and has to close whatever it opens. The element is
  // written even without a callback, because the reader insists on it.
  if (shortcuts.write) shortcuts.write(w);
  w.writeEndElement();
  w.writeEndElement();
  w.writeEndDocument();
  return out;
}

// On any result but ok the profile is unchanged and error holds the message. shortcutXml is
// emptied at the start, but may already be filled when a later check fails, so use it after ok
// alone.
eWorkspaceRead readWorkspaceXml(const QByteArray& xml, CAppProfile& p, QByteArray& shortcutXml, QString& error) {
  QXmlStreamReader r(xml);
  SNode root;
  QString rootName;
  std::vector<SNode*> stack;
  // Inside a repeated element (and all it holds): read past, kept nowhere.
  int skipped = 0;
  shortcutXml.clear();
  while (!r.atEnd()) {
    r.readNext();
    // Counts open elements, starting at 1 for the repeated one. A second Form0 holding one X goes
    // 1, 2, 1, 0, and normal reading resumes after its end tag.
    if (skipped > 0) {
      if (r.isStartElement()) ++skipped;
      if (r.isEndElement()) --skipped;
      continue;
    }
    if (r.isStartElement()) {
      if (stack.empty() && !rootName.isEmpty()) break;
      if (stack.empty()) {
        rootName = r.name().toString();
        if (rootName != QLatin1String("ZelvaneWorkspace")) {
          error = QObject::tr("The file is not a workspace (its root element is %1).").arg(rootName);
          return eWorkspaceRead::wrongRoot;
        }
        stack.push_back(&root);
        continue;
      }
      // Tested just directly below the root, where the stack holds one entry.
      if (stack.size() == 1 && r.name() == QLatin1String("ShortcutSettings")) {
        // Kept as it stands for the shortcut table's own reader.
        QXmlStreamWriter w(&shortcutXml);
        // The copy includes the section's own start and end tags: depth rises to 1 at the start
        // tag and returns to 0 at the matching end. That end tag is consumed here, so nothing is
        // pushed on the stack; the empty node added afterwards merely records that the section was
        // present.
        int depth = 0;
        do {
          w.writeCurrentToken(r);
          if (r.isStartElement()) ++depth;
          if (r.isEndElement()) --depth;
          if (depth == 0) break;
          r.readNext();
        } while (!r.atEnd() && !r.hasError());
        (void)stack.back()->children.try_emplace(QStringLiteral("ShortcutSettings"), std::make_unique<SNode>());
        continue;
      }
      // operator[] creates a null entry for a new name, so a non-null slot means the name was seen
      // before under this parent.
      auto& slot = stack.back()->children[r.name().toString()];
      // A repeated element: the first one counts, the later ones are read past.
      if (slot) {
        skipped = 1;
        continue;
      }
      slot = std::make_unique<SNode>();
      stack.push_back(slot.get());
    } else if (r.isCharacters() && !stack.empty()) {
      // Appended, since the reader may deliver one element's text in several pieces.
      stack.back()->text += r.text();
    } else if (r.isEndElement() && !stack.empty()) {
      stack.pop_back();
    }
  }
  // atEnd() is also true after a parse error, so the loop ends the same way for both and the error
  // must be checked before the tree is used.
  if (r.hasError()) {
    error = QObject::tr("The workspace file is not well-formed XML (line %1: %2).")
                .arg(r.lineNumber())
                .arg(r.errorString());
    return eWorkspaceRead::notXml;
  }
  if (rootName.isEmpty()) {
    error = QObject::tr("The workspace file holds no XML document.");
    return eWorkspaceRead::notXml;
  }
  // Everything is read into a copy; the profile takes it only when it is complete.
  CAppProfile t = p;
  SReader rd;
  const SNode* ps = rd.need(&root, QStringLiteral("PaletteSettings"));
  int32_t n = 0;
  rd.readInt(ps, "FloatCount", n);
  // A negative count is an invalid value, while one above the maximum is cut down to it on the
  // next line. A missing or unreadable count leaves n at 0.
  if (rd.ok() && n < 0) rd.fail(QStringLiteral("FloatCount"), QString::number(n));
  n = std::min(n, kFloatFormMax);
  t.FloatFormCount = n;
  int panes = 0;
  for (int i = 0; i < n && rd.ok(); ++i) {
    rd.readForm(ps, QStringLiteral("Form%1").arg(i), t.FloatForms[size_t(i)]);
    panes += std::max(0, t.FloatForms[size_t(i)].PaneCount);
  }
  // Same sum and limit as in buildWorkspaceXml, so the reader asks for exactly the panes the
  // writer produced.
  panes = std::min(panes, kFloatPaneMax);
  for (int j = 0; j < panes && rd.ok(); ++j) {
    const SNode* e = rd.need(ps, QStringLiteral("Pane%1").arg(j));
    TDockFloatPaneParam& pp = t.FloatPanes[size_t(j)];
    rd.readInt(e, "Parent", pp.ParentForm);
    rd.readInt(e, "Index", pp.PaneIndex);
    rd.readInt(e, "ViewCount", pp.ViewCount);
    rd.readInt(e, "ActiveIndex", pp.ActiveView);
    rd.readBool(e, "Collapse", pp.Collapse);
  }
  // These reads still run after an earlier fault, but they cannot replace its message, and the
  // copy is then dropped.
  rd.readForm(ps, QStringLiteral("ToolForm"), t.ToolFormParam);
  for (const SViewElement& ve : kViewElements) {
    const SNode* e = rd.need(ps, QString::fromLatin1(ve.name));
    TDockFloatViewParam& v = t.*ve.field;
    rd.readInt(e, "ParentForm", v.ParentForm);
    rd.readInt(e, "ParentPane", v.ParentPane);
    rd.readInt(e, "ViewIndex", v.ViewIndex);
    rd.readBool(e, "Visible", v.Visible);
    rd.readInt(e, "Width", v.Width);
    rd.readInt(e, "Height", v.Height);
  }
  // Checked last, so a fault in the palette settings is reported first.
  if (rd.ok() && !root.child(QStringLiteral("ShortcutSettings"))) rd.need(&root, QStringLiteral("ShortcutSettings"));
  if (!rd.ok()) {
    error = QObject::tr("The workspace was not loaded: %1.").arg(rd.what);
    return rd.bad ? eWorkspaceRead::badValue : eWorkspaceRead::incomplete;
  }
  // Just the layout fields are taken over; the rest of the profile is not assigned. Forms and
  // panes beyond the counts read keep their earlier contents, because t began as a copy of p.
  p.FloatFormCount = t.FloatFormCount;
  p.FloatForms = t.FloatForms;
  p.FloatPanes = t.FloatPanes;
  p.ToolFormParam = t.ToolFormParam;
  for (const SViewElement& ve : kViewElements) p.*ve.field = t.*ve.field;
  return eWorkspaceRead::ok;
}

// ---- the list file ----

bool loadWorkspaceList(CAppProfile& p) {
  QFile f(listPath(p));
  // Without a readable file the list in memory stays, though the size limit and index correction
  // below still apply to it.
  if (f.exists() && f.open(QIODevice::ReadOnly)) {
    const QByteArray data = f.readAll();
    // The encoding is recognised by a byte-order mark; without one the system encoding is used.
    auto enc = QStringConverter::encodingForData(data);
    QStringDecoder dec(enc ? *enc : QStringConverter::System);
    QString text = dec(data);
    // A mark left in the text would become part of the first name.
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    p.WorkSpaceList.clear();
    for (QString line : text.split(QLatin1Char('\n'))) {
      // Splitting at the line feed leaves the carriage return: "A\r\nB\r\n" splits into "A\r",
      // "B\r" and an empty piece, and ends as A and B.
      if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
      if (!line.isEmpty()) p.WorkSpaceList.push_back(line.toStdString());
    }
  }
  while (p.WorkSpaceList.size() > size_t(kWorkspaceMax)) p.WorkSpaceList.pop_back();
  // An index past the end moves to the last entry, or to -1 when the list is empty.
  if (p.ActiveWorkspaceIndex >= int32_t(p.WorkSpaceList.size()))
    p.ActiveWorkspaceIndex = int32_t(p.WorkSpaceList.size()) - 1;
  return true;
}

// Three-way merge that keeps names another instance added and honours removals made here. With
// read {A, B}, now {A, C} and onDisk {A, B, D}, B goes because it was read and since removed, D
// stays because it was not known, and C is appended: {A, D, C}. Beyond the limit names drop from
// the end, so the ones appended from now go first.
std::vector<std::string> mergedWorkspaceList(const std::vector<std::string>& read, const std::vector<std::string>& now,
                                             const std::vector<std::string>& onDisk) {
  auto has = [](const std::vector<std::string>& list, const std::string& n) {
    for (const std::string& x : list)
      if (QString::fromStdString(x).compare(QString::fromStdString(n), Qt::CaseInsensitive) == 0) return true;
    return false;
  };
  std::vector<std::string> out;
  for (const std::string& n : onDisk)
    if ((has(now, n) || !has(read, n)) && !has(out, n)) out.push_back(n);
  for (const std::string& n : now)
    if (!has(out, n)) out.push_back(n);
  while (out.size() > size_t(kWorkspaceMax)) out.pop_back();
  return out;
}

bool saveWorkspaceList(const CAppProfile& p) {
  const QString path = listPath(p);
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
  // A list that was written with a byte-order mark is written back in its encoding.
  std::optional<QStringConverter::Encoding> enc;
  {
    QFile old(path);
    // Four bytes are enough for the longest byte-order mark. The block closes the old file before
    // QSaveFile replaces it, which Windows would refuse for an open file.
    if (old.open(QIODevice::ReadOnly)) enc = QStringConverter::encodingForData(old.read(4));
  }
  QString text;
  for (const std::string& n : p.WorkSpaceList) text += QString::fromStdString(n) + QStringLiteral("\r\n");
  QStringEncoder e(enc ? *enc : QStringConverter::System, enc ? QStringConverter::Flag::WriteBom
                                                              : QStringConverter::Flag::Default);
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  const QByteArray bytes = e(text);
  // A short write skips the commit, and the old list then stays in place.
  return f.write(bytes) == bytes.size() && f.commit();
}

// ---- the commands ----

QString TWorkspaces::Folder() const {
  return QString::fromStdString(FProfile.workspacePath);
}

// Joins without checking; callers pass the name through isValidWorkspaceName first.
QString TWorkspaces::FilePath(const QString& name) const {
  return QDir(Folder()).filePath(name + QStringLiteral(".zws"));
}

// "Draw" and "draw" are one entry. Returns -1 when the name is not listed.
int TWorkspaces::indexOf(const QString& name) const {
  for (size_t i = 0; i < FProfile.WorkSpaceList.size(); ++i)
    if (QString::fromStdString(FProfile.WorkSpaceList[i]).compare(name, Qt::CaseInsensitive) == 0) return int(i);
  return -1;
}

bool TWorkspaces::writeWorkspaceXml(const QString& name, QString& error) {
  if (!isValidWorkspaceName(name)) {
    error = QObject::tr("The name contains characters that cannot be used.");
    return false;
  }
  if (!QDir().mkpath(Folder())) {
    error = QObject::tr("The workspace folder %1 cannot be made.").arg(Folder());
    return false;
  }
  // Has to run before the document is built, so that what it stores in the profile is part of the
  // file.
  if (storeLayout) storeLayout();
  // The whole document is built before the file is touched.
  const QByteArray doc = buildWorkspaceXml(FProfile, shortcuts);
  QSaveFile f(FilePath(name));
  if (!f.open(QIODevice::WriteOnly) || f.write(doc) != doc.size() || !f.commit()) {
    error = QObject::tr("The workspace file %1 cannot be written: %2.").arg(FilePath(name), f.errorString());
    return false;
  }
  return true;
}

// Repeats the question until a name is written, the user gives up or writing fails. Returns true
// only after the file is committed.
bool TWorkspaces::SaveWorkspace() {
  if (FProfile.WorkSpaceList.size() >= size_t(kWorkspaceMax)) {
    if (warn)
      warn(QObject::tr("No more workspaces can be registered. Delete an existing workspace first."));
    return false;
  }
  QString name;
  if (FProfile.ActiveWorkspaceIndex >= 0 && FProfile.ActiveWorkspaceIndex < int32_t(FProfile.WorkSpaceList.size()))
    name = QString::fromStdString(FProfile.WorkSpaceList[size_t(FProfile.ActiveWorkspaceIndex)]);
  for (;;) {
    // name is both the suggestion and the answer, so after a rejected entry the user starts from
    // what was typed.
    if (!askName || !askName(name, name)) return false;
    const int existing = indexOf(name);
    if (existing >= 0) {
      // Answer 2 ends the save, 7 asks for another name and other values overwrite. With no
      // confirm callback the answer counts as 2, so an existing workspace is not replaced unasked.
      const int a = confirm ? confirm(QObject::tr("A workspace named \"%1\" exists. Overwrite it?").arg(name)) : 2;
      if (a == 2) return false;
      if (a == 7) continue;
    }
    QString error;
    if (!isValidWorkspaceName(name)) {
      if (warn) warn(QObject::tr("The name contains characters that cannot be used. Enter another name."));
      continue;
    }
    if (!writeWorkspaceXml(name, error)) {
      if (warn) warn(error);
      return false;
    }
    // Added after the write succeeded, so a failed save leaves no entry without a file. An
    // overwrite keeps its existing entry.
    if (existing < 0) FProfile.WorkSpaceList.push_back(name.toStdString());
    return true;
  }
}

// A bad name or a file that cannot be opened returns false without a message; a file that opens
// but cannot be read as a workspace goes to warn.
bool TWorkspaces::LoadWorkspace(const QString& name) {
  if (!isValidWorkspaceName(name)) return false;
  QFile f(FilePath(name));
  if (!f.exists() || !f.open(QIODevice::ReadOnly)) return false;
  QByteArray shortcutXml;
  QString error;
  const eWorkspaceRead r = readWorkspaceXml(f.readAll(), FProfile, shortcutXml, error);
  if (r != eWorkspaceRead::ok) {
    if (warn) warn(error);
    return false;
  }
  // The profile already holds the new layout at this point. If the shortcuts then fail, the result
  // is false although the layout has been applied and the index is set.
  if (applyLayout) applyLayout();
  const bool ok = !shortcuts.read || shortcuts.read(shortcutXml);
  // Becomes -1 when the loaded name is not in the list.
  FProfile.ActiveWorkspaceIndex = indexOf(name);
  return ok;
}

bool TWorkspaces::DeleteWorkspace(const QString& name) {
  const int i = indexOf(name);
  if (i < 0) return false;
  FProfile.WorkSpaceList.erase(FProfile.WorkSpaceList.begin() + i);
  // The list is read from a text file and may hold a name that is no valid file name. Its entry
  // goes, but no path is built from it.
  if (!isValidWorkspaceName(name)) return true;
  const QFileInfo file(FilePath(name));
  const QString folder = QDir(Folder()).canonicalPath();
  // canonicalPath() resolves links and is empty for a folder that does not exist, hence the
  // separate test. The file is removed only when it lies directly in the workspace folder; the
  // result is true either way, since the entry is gone.
  if (file.exists() && !folder.isEmpty() && file.dir().canonicalPath() == folder) QFile::remove(file.filePath());
  return true;
}

}  // namespace zv
