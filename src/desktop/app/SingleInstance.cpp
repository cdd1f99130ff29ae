#include "app/SingleInstance.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <cstdlib>
#include <memory>

namespace zv {

const char* const kInstanceName = "zV6 Application";

namespace {

// Wire format: the query is the byte 'Q' and is answered with four tag bytes; each
// path is 'P', a 32-bit little-endian byte count and the UTF-8 bytes, answered with
// one byte once it was handled. Paths longer than this are refused, never cut.
constexpr quint32 kMaxPathBytes = 64 * 1024;

bool waitFor(QLocalSocket& s, qint64 bytes, int ms) {
  QElapsedTimer t;
  t.start();
  while (s.bytesAvailable() < bytes) {
    const int left = ms - int(t.elapsed());
    if (left <= 0 || !s.waitForReadyRead(left)) return false;
  }
  return true;
}

bool writeAll(QLocalSocket& s, const QByteArray& b, int ms) {
  s.write(b);
  QElapsedTimer t;
  t.start();
  while (s.bytesToWrite() > 0) {
    const int left = ms - int(t.elapsed());
    if (left <= 0 || !s.waitForBytesWritten(left)) return false;
  }
  return true;
}

bool peerIsUs(QLocalSocket* s) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (::getsockopt(int(s->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  return cred.uid == ::getuid();
}

// Waits for `bytes` for as long as the other end stays connected: a running instance
// busy with long work (a filter on a large layer) answers once it is done, and its
// socket stays open meanwhile. `busy` is called once when the first `ms` have passed.
bool waitWhileConnected(QLocalSocket& s, qint64 bytes, int ms, const std::function<void()>& busy) {
  bool said = false;
  for (;;) {
    if (waitFor(s, bytes, ms)) return true;
    if (s.state() != QLocalSocket::ConnectedState && s.bytesAvailable() < bytes) return false;
    if (!said && busy) busy();
    said = true;
  }
}

// Connects to whatever holds the name and asks who it is. False when nothing listens;
// otherwise `tag` is the answer (0 when none came: it went away), and only the normal
// instance's answer makes it the running instance that takes files.
bool findRunningInstance(QLocalSocket& probe, const QString& path, int ms, uint32_t& tag,
                         const std::function<void()>& busy) {
  tag = 0;
  probe.connectToServer(path);
  if (!probe.waitForConnected(ms)) return false;
  if (writeAll(probe, "Q", ms) && waitWhileConnected(probe, 4, ms, busy)) {
    const QByteArray a = probe.read(4);
    for (int i = 0; i < 4; ++i) tag |= uint32_t(uint8_t(a[i])) << (8 * i);
  }
  return true;
}

}  // namespace

QString absoluteArgument(const QString& arg) {
  const QFileInfo fi(arg);
  const QString canon = fi.canonicalFilePath();
  return canon.isEmpty() ? fi.absoluteFilePath() : canon;
}

QString TSingleInstance::defaultSocketPath() {
  const char* rt = std::getenv("XDG_RUNTIME_DIR");
  QString dir = rt && *rt ? QString::fromLocal8Bit(rt) + "/zelvane"
                          : QDir::tempPath() + QString("/zelvane-%1").arg(::getuid());
  return dir + "/" + kInstanceName + displaySuffix();
}

QString TSingleInstance::displaySuffix() {
  // One user may sit at several displays at once (a second X server, a nested session):
  // files started on one must open on that one, so each display has an instance of its
  // own. The name keeps only safe characters of the display's name.
  QString disp;
  for (const char* var : {"WAYLAND_DISPLAY", "DISPLAY"}) {
    const char* v = std::getenv(var);
    if (v && *v) {
      disp = QString::fromLocal8Bit(v);
      break;
    }
  }
  if (disp.isEmpty()) return {};
  QString safe;
  for (const QChar c : disp.left(64)) safe += c.isLetterOrNumber() || c == '.' || c == '-' ? c : QChar('_');
  return " " + safe;
}

TSingleInstance::TSingleInstance(QString socketPath)
    : m_path(socketPath.isEmpty() ? defaultSocketPath() : std::move(socketPath)) {}

TSingleInstance::~TSingleInstance() {
  if (m_server) m_server->close();
}

bool TSingleInstance::listening() const {
  return m_server && m_server->isListening();
}

int TSingleInstance::run(const QStringList& files, int timeoutMs) {
  const QString dir = QFileInfo(m_path).absolutePath();
  QDir().mkpath(QFileInfo(dir).absolutePath());
  // The folder is ours alone: a socket in it can't be reached by other users. It is made
  // private from the start, and one found in its place must be a real folder of ours (in
  // a shared temporary folder anyone may have put something there first).
  const QByteArray d = QFile::encodeName(dir);
  ::mkdir(d.constData(), 0700);
  struct stat st {};
  if (::lstat(d.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return -1;
  if ((st.st_mode & 077) != 0 && ::chmod(d.constData(), 0700) != 0) return -1;

  QLocalSocket probe;
  uint32_t tag = 0;
  bool said = false;
  const std::function<void()> busy = [this, &said] {
    if (!said && onBusy) onBusy();
    said = true;
  };
  if (findRunningInstance(probe, m_path, timeoutMs, tag, busy) && tag != 0) {
    if (tag != kQueryNormal) return -2;
    m_unhanded.clear();
    bool broken = false;
    for (const QString& f : files) {
      const QString path = absoluteArgument(f);
      const QByteArray utf = path.toUtf8();
      // A file the running instance did not confirm is opened by this start instead: an
      // instance that went away part-way must not lose the rest of the files.
      if (broken || quint32(utf.size()) > kMaxPathBytes) {
        m_unhanded << path;
        continue;
      }
      QByteArray msg("P");
      const quint32 n = quint32(utf.size());
      for (int i = 0; i < 4; ++i) msg.append(char((n >> (8 * i)) & 0xFF));
      msg.append(utf);
      // The running instance may be busy for long (or ask the user about the file): it is
      // waited for while it keeps the connection; only one that went away leaves the rest
      // to this start.
      if (!writeAll(probe, msg, timeoutMs) || !waitWhileConnected(probe, 1, timeoutMs * 3, busy)) {
        broken = true;
        m_unhanded << path;
        continue;
      }
      probe.read(1);
    }
    probe.disconnectFromServer();
    return 1;
  }

  probe.abort();
  // Nobody answers (or what answered went away before saying who it was): a socket left
  // by an ended instance is stale and goes.
  QLocalServer::removeServer(m_path);
  m_server = std::make_unique<QLocalServer>();
  m_server->setSocketOptions(QLocalServer::UserAccessOption);
  if (!m_server->listen(m_path)) {
    m_server.reset();
    return -1;
  }
  connect(m_server.get(), &QLocalServer::newConnection, this, &TSingleInstance::accept);
  return 0;
}

void TSingleInstance::accept() {
  while (QLocalSocket* s = m_server->nextPendingConnection()) {
    if (!peerIsUs(s)) {
      s->abort();
      s->deleteLater();
      continue;
    }
    // A connection that ends while its path is in hand is deleted only once that is
    // done: a nested event loop would otherwise delete it under its own signal.
    auto busy = std::make_shared<bool>(false);
    auto ended = std::make_shared<bool>(false);
    QPointer<QLocalSocket> guard(s);
    connect(s, &QLocalSocket::disconnected, this, [guard, busy, ended] {
      if (*busy)
        *ended = true;
      else if (guard)
        guard->deleteLater();
    });
    // Opening a path may ask the user (a nested event loop): meanwhile the sender may
    // give up and the socket go away, or more bytes arrive. The reply is written only
    // to a connection that is still there, and a path arriving meanwhile waits until
    // the one in hand is done.
    connect(s, &QLocalSocket::readyRead, this, [this, guard, busy, ended] {
      const std::shared_ptr<bool> inHand = busy;  // the copies outlive the socket
      const std::shared_ptr<bool> over = ended;
      const QPointer<QLocalSocket> held = guard;
      if (*inHand) return;
      *inHand = true;
      serve(held);
      *inHand = false;
      if (*over && held) held->deleteLater();
    });
  }
}

void TSingleInstance::serve(const QPointer<QLocalSocket>& s) {
  for (;;) {
    if (!s || s->bytesAvailable() < 1) return;
    const char kind = s->peek(1)[0];
    if (kind == 'Q') {
      s->read(1);
      QByteArray a(4, 0);
      for (int i = 0; i < 4; ++i) a[i] = char((answer >> (8 * i)) & 0xFF);
      s->write(a);
    } else if (kind == 'P') {
      if (s->bytesAvailable() < 5) return;
      const QByteArray head = s->peek(5);
      quint32 n = 0;
      for (int i = 0; i < 4; ++i) n |= quint32(uint8_t(head[1 + i])) << (8 * i);
      if (n > kMaxPathBytes) {
        s->abort();
        return;
      }
      if (s->bytesAvailable() < qint64(5 + n)) return;
      s->read(5);
      const QString path = QString::fromUtf8(s->read(n));
      if (onPath) onPath(path);
      if (!s || s->state() != QLocalSocket::ConnectedState) return;
      s->write("1");
    } else {
      s->abort();
      return;
    }
  }
}

}  // namespace zv
