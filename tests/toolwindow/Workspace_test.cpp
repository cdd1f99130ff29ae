// Workspaces: the file a save writes (checked by xmllint), the ten-name limit, the list
// file, loading only a complete file, names that cannot leave the workspace folder,
// and a failed write that keeps the earlier file.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QXmlStreamWriter>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "profile/AppProfile.h"
#include "toolwindow/Workspace.h"

namespace zvt_toolwindow_Workspace_test {

using namespace zv;
namespace fs = std::filesystem;

namespace {

std::string run(const std::string& cmd) {
  std::string out;
  FILE* f = popen(cmd.c_str(), "r");
  if (!f) return out;
  std::array<char, 256> buf{};
  while (fgets(buf.data(), int(buf.size()), f)) out += buf.data();
  pclose(f);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

struct Ws : ::testing::Test {
  fs::path dir = fs::temp_directory_path() / ("zv_ws_" + std::to_string(getpid()));
  CAppProfile p;
  TWorkspaces ws{p};
  std::vector<QString> warnings;
  QString nextName;
  int asked = 0;
  int answer = 6;
  Ws() {
    fs::remove_all(dir);
    p.workspacePath = (dir / "ws").string() + "/";
    ws.askName = [this](const QString&, QString& n) {
      ++asked;
      n = nextName;
      return !n.isEmpty();
    };
    ws.confirm = [this](const QString&) { return answer; };
    ws.warn = [this](const QString& w) { warnings.push_back(w); };
    ws.shortcuts.write = [](QXmlStreamWriter& w) {
      w.writeStartElement(QStringLiteral("ShortCut"));
      w.writeAttribute(QStringLiteral("Command"), QStringLiteral("21"));
      w.writeAttribute(QStringLiteral("Key"), QStringLiteral("Ctrl+S"));
      w.writeEndElement();
    };
    // A layout to store: two windows, three panes.
    p.FloatFormCount = 2;
    p.FloatForms[0] = {2, true, 10, 20, 200, 300};
    p.FloatForms[1] = {1, false, 400, 20, 210, 500};
    p.FloatPanes[0] = {0, 0, 2, 1, true};
    p.FloatPanes[1] = {0, 1, 1, 0, false};
    p.FloatPanes[2] = {1, 0, 1, 0, false};
    p.NavigatorViewParam = {0, 0, 0, true, 200, 132};
    p.MaterialViewParam = {1, 0, 0, false, 200, 182};
  }
  ~Ws() override { fs::remove_all(dir); }
  std::string file(const char* name) const { return (dir / "ws" / (std::string(name) + ".zws")).string(); }
};

}  // namespace

TEST_F(Ws, SavingWritesAValidFileAndTheName) {
  nextName = "ws1";
  ASSERT_TRUE(ws.SaveWorkspace());
  ASSERT_EQ(p.WorkSpaceList, std::vector<std::string>{"ws1"});
  const std::string f = file("ws1");
  ASSERT_TRUE(fs::exists(f));
  EXPECT_EQ(std::system(("xmllint --noout " + f).c_str()), 0);
  auto xpath = [&](const std::string& expr) {
    return run("xmllint --xpath '" + expr + "' " + f + " 2>/dev/null");
  };
  EXPECT_EQ(xpath("name(/*)"), "ZelvaneWorkspace");
  EXPECT_EQ(xpath("string(/ZelvaneWorkspace/Version)"), "0.90");
  EXPECT_EQ(xpath("count(/ZelvaneWorkspace/PaletteSettings/*[substring(name(),string-length(name())-3)=\"View\"])"),
            "13");
  EXPECT_EQ(xpath("string(/ZelvaneWorkspace/PaletteSettings/NavigatorView/Height)"), "132");
  EXPECT_EQ(xpath("count(/ZelvaneWorkspace/PaletteSettings/*[starts-with(name(),\"Pane\")])"), "3");
  EXPECT_EQ(xpath("string(/ZelvaneWorkspace/PaletteSettings/Pane0/Collapse)"), "-1");
  EXPECT_EQ(xpath("string(/ZelvaneWorkspace/ShortcutSettings/ShortCut/@Key)"), "Ctrl+S");

  // Read back into a profile with another layout: it takes the stored one.
  CAppProfile q;
  q.workspacePath = p.workspacePath;
  q.WorkSpaceList = {"ws1"};
  TWorkspaces back(q);
  QByteArray shortcuts;
  back.shortcuts.read = [&](const QByteArray& x) {
    shortcuts = x;
    return true;
  };
  int applied = 0;
  back.applyLayout = [&] { ++applied; };
  ASSERT_TRUE(back.LoadWorkspace(QStringLiteral("ws1")));
  EXPECT_EQ(applied, 1);
  EXPECT_EQ(q.ActiveWorkspaceIndex, 0);
  EXPECT_EQ(q.FloatFormCount, 2);
  EXPECT_EQ(q.FloatForms[1].X, 400);
  EXPECT_FALSE(q.FloatForms[1].Visible);
  EXPECT_TRUE(q.FloatPanes[0].Collapse);
  EXPECT_EQ(q.NavigatorViewParam.Height, 132);
  EXPECT_EQ(q.MaterialViewParam.Height, 182);
  EXPECT_TRUE(shortcuts.contains("Ctrl+S"));
}

TEST_F(Ws, AnEleventhNameIsRefusedBeforeAnyQuestion) {
  for (int i = 0; i < 10; ++i) p.WorkSpaceList.push_back("w" + std::to_string(i));
  nextName = "w3";
  EXPECT_FALSE(ws.SaveWorkspace());
  EXPECT_EQ(asked, 0);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(p.WorkSpaceList.size(), 10u);
}

TEST_F(Ws, AnExistingNameInOtherCaseAsksToOverwrite) {
  p.WorkSpaceList = {"Studio"};
  nextName = "STUDIO";
  answer = 2;  // Cancel
  EXPECT_FALSE(ws.SaveWorkspace());
  EXPECT_FALSE(fs::exists(file("STUDIO")));
  answer = 6;  // Yes: written, the list unchanged
  EXPECT_TRUE(ws.SaveWorkspace());
  EXPECT_EQ(p.WorkSpaceList, std::vector<std::string>{"Studio"});
}

TEST_F(Ws, TheListFileKeepsTenNamesAndTheActiveIndexFollows) {
  fs::create_directories(dir / "ws");
  {
    std::ofstream f(dir / "ws" / "workspaces.wsl", std::ios::binary);
    for (int i = 0; i < 12; ++i) f << "n" << i << "\r\n";
  }
  p.ActiveWorkspaceIndex = 11;
  ASSERT_TRUE(loadWorkspaceList(p));
  ASSERT_EQ(p.WorkSpaceList.size(), 10u);
  EXPECT_EQ(p.WorkSpaceList.back(), "n9");
  EXPECT_EQ(p.ActiveWorkspaceIndex, 9);
  ASSERT_TRUE(saveWorkspaceList(p));
  std::ifstream in(dir / "ws" / "workspaces.wsl", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text.substr(0, 8), "n0\r\nn1\r\n");
  // A list written with a UTF-8 mark keeps it.
  {
    std::ofstream f(dir / "ws" / "workspaces.wsl", std::ios::binary);
    f << "\xEF\xBB\xBF" << "caf\xC3\xA9\r\n";
  }
  ASSERT_TRUE(loadWorkspaceList(p));
  ASSERT_EQ(p.WorkSpaceList, std::vector<std::string>{"caf\xC3\xA9"});
  ASSERT_TRUE(saveWorkspaceList(p));
  std::ifstream in2(dir / "ws" / "workspaces.wsl", std::ios::binary);
  const std::string text2((std::istreambuf_iterator<char>(in2)), {});
  EXPECT_EQ(text2, "\xEF\xBB\xBF" "caf\xC3\xA9\r\n");
}

// Two programs each read the list, change it and write it at quit: the second to quit
// keeps what the first wrote, less what it removed itself, plus what it added.
TEST(WorkspaceList, AWriteAtQuitKeepsWhatAnotherProgramWrote) {
  using L = std::vector<std::string>;
  struct Case {
    L read, now, disk, want;
  } cases[] = {
      {{}, {"b"}, {"a"}, {"a", "b"}},                         // both added
      {{"a", "b"}, {"a"}, {"a", "b", "c"}, {"a", "c"}},       // removed here, added there
      {{"a"}, {"a", "B"}, {"b"}, {"b", "a"}},                 // one name whatever its case
      {{"a", "b"}, {"b", "a"}, {"a", "b"}, {"a", "b"}},       // the disk's order stays
      {{"a"}, {}, {}, {}},                                    // removed on both sides
      {{}, {"x"}, {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}, {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}},
  };
  for (const Case& c : cases) EXPECT_EQ(mergedWorkspaceList(c.read, c.now, c.disk), c.want) << c.now.size();
}

TEST_F(Ws, OnlyACompleteFileIsApplied) {
  nextName = "good";
  ASSERT_TRUE(ws.SaveWorkspace());
  std::ifstream in(file("good"));
  const std::string good((std::istreambuf_iterator<char>(in)), {});
  auto variant = [&](const std::string& from, const std::string& to) {
    std::string s = good;
    const size_t at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    s.replace(at, from.size(), to);
    std::ofstream(file("bad")) << s;
  };
  p.WorkSpaceList.push_back("bad");
  struct {
    std::string from, to;
  } const rows[] = {
      {"<X>400</X>", "<X>4x0</X>"},            // a value that is not a number, late in the file
      {"<Collapse>-1</Collapse>", "<Collapse>maybe</Collapse>"},
      {"<MaterialView>", "<MaterialVue>"},     // a missing element
      {"<ZelvaneWorkspace>", "<Workspace>"},   // another root (and so not well-formed)
      {"</ShortcutSettings>", ""},             // not well-formed
  };
  for (const auto& r : rows) {
    variant(r.from, r.to);
    CAppProfile before = p;
    before.FloatForms[0].X = 77;  // a layout in use that differs from the file's
    p = before;
    int applied = 0;
    ws.applyLayout = [&] { ++applied; };
    warnings.clear();
    EXPECT_FALSE(ws.LoadWorkspace(QStringLiteral("bad"))) << r.to;
    EXPECT_EQ(applied, 0) << r.to;
    EXPECT_EQ(p.FloatForms[0].X, 77) << r.to;
    EXPECT_EQ(p.FloatForms[1].X, 400) << r.to;
    EXPECT_EQ(p.FloatFormCount, 2) << r.to;
    EXPECT_EQ(warnings.size(), 1u) << r.to;
  }
  // A file that is gone loads nothing and says nothing.
  warnings.clear();
  EXPECT_FALSE(ws.LoadWorkspace(QStringLiteral("gone")));
  EXPECT_TRUE(warnings.empty());
}

// A repeated element is read past with all it holds, however deep its own repeats go
// (the reader once wrote such an element's text into a node it had just freed); the
// first of each name counts.
TEST_F(Ws, RepeatedElementsAreReadPastWithAllTheyHold) {
  nextName = "good";
  ASSERT_TRUE(ws.SaveWorkspace());
  std::ifstream in(file("good"));
  std::string s((std::istreambuf_iterator<char>(in)), {});
  const std::string root = "<ZelvaneWorkspace>";
  const size_t at = s.find(root);
  ASSERT_NE(at, std::string::npos);
  s.insert(at + root.size(), "<A/><A><B><D/><D/>x</B><B>y</B></A>");
  const size_t ps = s.find("<PaletteSettings>");
  ASSERT_NE(ps, std::string::npos);
  // A second palette block after the first, with another count: it must not count.
  s.insert(s.find("</PaletteSettings>") + 18, "<PaletteSettings><FloatCount>1</FloatCount></PaletteSettings>");
  std::ofstream(file("twice")) << s;
  p.WorkSpaceList.push_back("twice");
  p.FloatFormCount = 0;
  warnings.clear();
  EXPECT_TRUE(ws.LoadWorkspace(QStringLiteral("twice")));
  EXPECT_EQ(p.FloatFormCount, 2);
  EXPECT_EQ(p.FloatForms[1].X, 400);
  EXPECT_TRUE(warnings.empty());
}

TEST_F(Ws, NamesStayInsideTheFolder) {
  for (const char* bad : {"a/b", "a\\b", "..", "x..y", "tab\there", "", "   "})
    EXPECT_FALSE(isValidWorkspaceName(QString::fromUtf8(bad))) << bad;
  for (const char* good : {"ws1", "My layout", "caf\xC3\xA9", "a.b"})
    EXPECT_TRUE(isValidWorkspaceName(QString::fromUtf8(good))) << good;
  // A name that would reach outside is refused when saving and never deleted.
  fs::create_directories(dir / "ws");
  std::ofstream(dir / "outside.zws") << "keep";
  nextName = "../outside";
  int tries = 0;
  ws.askName = [&](const QString&, QString& n) {
    n = ++tries == 1 ? nextName : QString();
    return !n.isEmpty();
  };
  EXPECT_FALSE(ws.SaveWorkspace());
  EXPECT_EQ(warnings.size(), 1u);
  p.WorkSpaceList = {"../outside", "ws1"};
  EXPECT_TRUE(ws.DeleteWorkspace(QStringLiteral("../outside")));
  EXPECT_TRUE(fs::exists(dir / "outside.zws"));
  EXPECT_EQ(p.WorkSpaceList, std::vector<std::string>{"ws1"});
  std::ofstream(file("ws1")) << "x";
  EXPECT_TRUE(ws.DeleteWorkspace(QStringLiteral("ws1")));
  EXPECT_FALSE(fs::exists(file("ws1")));
}

TEST_F(Ws, AFailedWriteKeepsTheEarlierFileAndSaysWhy) {
  nextName = "ws2";
  ASSERT_TRUE(ws.SaveWorkspace());
  std::ifstream in(file("ws2"));
  const std::string first((std::istreambuf_iterator<char>(in)), {});
  // The folder turns into a file: nothing can be written into it.
  fs::rename(dir / "ws", dir / "moved");
  std::ofstream(dir / "ws") << "not a folder";
  QString error;
  EXPECT_FALSE(ws.writeWorkspaceXml(QStringLiteral("ws2"), error));
  EXPECT_FALSE(error.isEmpty());
  // Saving says so and does not add the name.
  p.WorkSpaceList.clear();
  warnings.clear();
  EXPECT_FALSE(ws.SaveWorkspace());
  EXPECT_EQ(warnings.size(), 1u);
  EXPECT_TRUE(p.WorkSpaceList.empty());
  fs::remove(dir / "ws");
  fs::rename(dir / "moved", dir / "ws");
  std::ifstream again(file("ws2"));
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), {}), first);
}

}  // namespace zvt_toolwindow_Workspace_test
