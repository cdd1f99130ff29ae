// One interactive instance per user and display: the first normal start listens on a local socket
// in the user's runtime folder (mode 0700, peers of another user refused); a later
// normal start asks it who it is, hands it its files as absolute paths and ends.
// Batch runs neither listen nor forward.
#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QLocalServer;
class QLocalSocket;

namespace zv {

extern const char* const kInstanceName;  // "zV6 Application"

// The query's answers: four ASCII bytes, lowest first.
constexpr uint32_t tagOf(const char (&s)[5]) {
  return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
         uint32_t(uint8_t(s[3])) << 24;
}
constexpr uint32_t kQueryNormal = tagOf("ZV40");
constexpr uint32_t kQueryViewer = tagOf("ZVVw");
constexpr uint32_t kQueryRender = tagOf("ZVRe");

class TSingleInstance : public QObject {
  Q_OBJECT
 public:
  // socketPath empty: the user's own (see defaultSocketPath).
  explicit TSingleInstance(QString socketPath = {});
  ~TSingleInstance() override;

  // The user's runtime folder (a private one under the temporary folder without it),
  // named after the display too.
  static QString defaultSocketPath();
  // " <display>" for the display this start runs on, empty with none.
  static QString displaySuffix();

  // The single-instance step: 0 go on as the instance (now listening), 1 the files were
  // handed to the running instance (end now, unless some were not: see unhanded()), -1
  // could not listen (go on unprotected), -2 what holds the name is no normal instance
  // (a viewer): go on as a second program. A running instance that is busy is waited
  // for as long as it keeps its connection (onBusy says so once timeoutMs has passed).
  int run(const QStringList& files, int timeoutMs = 3000);
  // Called once when the running instance has not answered within the time given.
  std::function<void()> onBusy;

  // Called on the receiving side for each path, in order; its result is not sent back
  // (the sender goes on with the next path whatever happens).
  std::function<void(const QString&)> onPath;
  // What this instance answers to the query (the normal tag unless set).
  uint32_t answer = kQueryNormal;

  bool listening() const;

  // After run() gave 1: the files (absolute) the running instance did not take, in
  // command-line order; this start opens them itself.
  const QStringList& unhanded() const { return m_unhanded; }

 private:
  void accept();
  // Answers what the connection holds, one message after the other.
  void serve(const QPointer<QLocalSocket>& s);
  QString m_path;
  QStringList m_unhanded;
  std::unique_ptr<QLocalServer> m_server;
};

// The absolute, canonical form of a file argument as the running instance must see it
// (relative to the sender's own working folder).
QString absoluteArgument(const QString& arg);

}  // namespace zv
