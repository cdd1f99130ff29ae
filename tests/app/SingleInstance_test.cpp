// The single-instance hand-off between two starts of the program, in one process: the
// first listens, the second (on another thread, as another process would) asks, hands
// over its files as absolute paths and is told to end.
#include "app/SingleInstance.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <thread>
#include <vector>

#include "../ui/QtTestApp.h"

namespace zvt_app_SingleInstance_test {

using namespace zv;

namespace {

struct App {
  App() { zvtest::qtApp(); }
};

void spinUntil(const std::atomic<bool>& done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

TEST(SingleInstance, SecondStartForwardsAbsolutePathsInOrder) {
  App a;
  QTemporaryDir dir;
  const QString sock = dir.filePath("rt/zV6 Application");
  TSingleInstance first(sock);
  QStringList got;
  first.onPath = [&](const QString& p) { got << p; };
  ASSERT_EQ(first.run({}), 0);
  ASSERT_TRUE(first.listening());
  // The folder of the socket is the user's alone.
  EXPECT_EQ(QFileInfo(dir.filePath("rt")).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);

  QDir::setCurrent(dir.path());
  std::atomic<bool> done{false};
  std::atomic<int> result{99};
  std::atomic<bool> allTaken{false};
  std::thread second([&] {
    TSingleInstance other(sock);
    result = other.run({"rel.png", "sub/../b.zvi"});
    allTaken = other.unhanded().isEmpty();
    done = true;
  });
  spinUntil(done, 10000);
  second.join();
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(allTaken);
  ASSERT_EQ(got.size(), 2);
  EXPECT_EQ(got[0], QDir(dir.path()).absoluteFilePath("rel.png"));
  EXPECT_EQ(got[1], QDir(dir.path()).absoluteFilePath("b.zvi"));
}

// A running instance that answers the query, takes the first path and then goes away.
TEST(SingleInstance, FilesNotTakenByAnInstanceThatWentAwayStayWithTheSecondStart) {
  App a;
  QTemporaryDir dir;
  const QString sock = dir.filePath("rt/zV6 Application");
  QDir().mkpath(dir.filePath("rt"));
  QLocalServer dying;
  ASSERT_TRUE(dying.listen(sock));
  QStringList got;
  QObject::connect(&dying, &QLocalServer::newConnection, [&] {
    QLocalSocket* s = dying.nextPendingConnection();
    QObject::connect(s, &QLocalSocket::readyRead, [&, s] {
      QByteArray b = s->readAll();
      if (b.startsWith('Q')) {
        s->write("ZV40");
        b.remove(0, 1);
      }
      if (b.startsWith('P')) {
        got << QString::fromUtf8(b.mid(5));
        s->write("1");
        s->flush();
        s->abort();  // gone before the next path
        dying.close();
      }
    });
  });
  QDir::setCurrent(dir.path());
  std::atomic<bool> done{false};
  std::atomic<int> result{99};
  QStringList left;
  std::thread second([&] {
    TSingleInstance other(sock);
    result = other.run({"a.png", "b.png", "c.png"}, 1000);
    left = other.unhanded();
    done = true;
  });
  spinUntil(done, 15000);
  second.join();
  EXPECT_EQ(result, 1);
  const QDir d(dir.path());
  EXPECT_EQ(got, QStringList{d.absoluteFilePath("a.png")});
  EXPECT_EQ(left, (QStringList{d.absoluteFilePath("b.png"), d.absoluteFilePath("c.png")}));
}

// Opening a handed-over file may ask the user; the answer can come long after the
// sender stopped waiting and closed its end. The running instance must take that in its
// stride and go on taking files.
TEST(SingleInstance, AnAnswerAfterTheSenderGaveUpLeavesTheInstanceRunning) {
  App a;
  QTemporaryDir dir;
  const QString sock = dir.filePath("rt/zV6 Application");
  TSingleInstance first(sock);
  std::atomic<bool> senderDone{false};
  QStringList got;
  first.onPath = [&](const QString& p) {
    got << p;
    if (got.size() > 1) return;
    // The question stays open until the sender has given up and its connection is gone.
    spinUntil(senderDone, 60000);
    for (int i = 0; i < 20; ++i) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  };
  ASSERT_EQ(first.run({}), 0);
  QDir::setCurrent(dir.path());

  // A sender that goes away (killed) while its path is in hand.
  std::thread impatient([&] {
    QLocalSocket s;
    s.connectToServer(sock);
    if (s.waitForConnected(10000)) {
      const QByteArray path = QDir(dir.path()).absoluteFilePath("asked.zvi").toUtf8();
      QByteArray msg("QP");
      for (int i = 0; i < 4; ++i) msg.append(char((path.size() >> (8 * i)) & 0xFF));
      s.write(msg + path);
      s.waitForBytesWritten(10000);
      s.waitForReadyRead(10000);  // the answer to the query: the path is in hand then
      QThread::msleep(100);
      s.abort();
    }
    senderDone = true;
  });
  spinUntil(senderDone, 60000);
  impatient.join();
  ASSERT_TRUE(senderDone);

  ASSERT_TRUE(first.listening());
  std::atomic<bool> done{false};
  std::atomic<int> result{99};
  std::atomic<bool> allTaken{false};
  std::thread later([&] {
    TSingleInstance other(sock);
    result = other.run({"next.png"});
    allTaken = other.unhanded().isEmpty();
    done = true;
  });
  spinUntil(done, 60000);
  later.join();
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(allTaken);
  ASSERT_EQ(got.size(), 2);
  EXPECT_EQ(got[1], QDir(dir.path()).absoluteFilePath("next.png"));
}

// A running program busy with long work (its event loop held, as by a filter on a large
// layer) is waited for, however long past the time given: the files are handed over
// once it is free, and the second start says it is waiting instead of becoming a
// second program.
TEST(SingleInstance, ABusyInstanceIsWaitedForAndTakesTheFiles) {
  App a;
  QTemporaryDir dir;
  const QString sock = dir.filePath("rt/zV6 Application");
  TSingleInstance first(sock);
  QStringList got;
  first.onPath = [&](const QString& p) { got << p; };
  ASSERT_EQ(first.run({}), 0);
  QDir::setCurrent(dir.path());
  std::atomic<bool> done{false}, toldBusy{false};
  std::atomic<int> result{99};
  QStringList left;
  std::thread second([&] {
    TSingleInstance other(sock);
    other.onBusy = [&] { toldBusy = true; };
    result = other.run({"big.zvi"}, 100);
    left = other.unhanded();
    done = true;
  });
  // Busy: no event is handled until the second start has said it waits (and then some).
  for (int i = 0; i < 3000 && !toldBusy; ++i) QThread::msleep(5);
  QThread::msleep(400);
  EXPECT_FALSE(done);
  spinUntil(done, 60000);
  second.join();
  EXPECT_TRUE(toldBusy);
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(left.isEmpty());
  EXPECT_EQ(got, QStringList{QDir(dir.path()).absoluteFilePath("big.zvi")});
}

TEST(SingleInstance, BatchAnswerIsNotTakenForTheInstanceAndStaleSocketsGo) {
  App a;
  QTemporaryDir dir;
  const QString sock = dir.filePath("rt/zV6 Application");
  {
    TSingleInstance render(sock);
    render.answer = kQueryRender;
    ASSERT_EQ(render.run({}), 0);
    std::atomic<bool> done{false};
    std::atomic<int> result{99};
    std::thread second([&] {
      TSingleInstance other(sock);
      result = other.run({"x.png"}, 1000);
      done = true;
    });
    spinUntil(done, 10000);
    second.join();
    EXPECT_EQ(result, -2);
  }
  // The first instance has gone; its socket file may stay behind. A new start
  // takes the name over.
  TSingleInstance again(sock);
  EXPECT_EQ(again.run({}), 0);
}


// Two displays of one user each keep an instance: a start on one must never hand its
// files to a window on the other, with or without a runtime folder.
TEST(SingleInstance, EachDisplayHasItsOwnSocketInAPrivateFolder) {
  struct Env {
    const char* name;
    QByteArray old;
    bool had;
  };
  std::vector<Env> saved;
  for (const char* n : {"XDG_RUNTIME_DIR", "DISPLAY", "WAYLAND_DISPLAY"})
    saved.push_back({n, qgetenv(n), qEnvironmentVariableIsSet(n)});
  QTemporaryDir rt;
  struct Case {
    const char* runtime;  // nullptr: unset
    const char* display;
    const char* wayland;
    QString path;
  };
  const QString tmpBase = QDir::tempPath() + QString("/zelvane-%1/zV6 Application").arg(::getuid());
  const QString rtBase = rt.path() + "/zelvane/zV6 Application";
  const std::vector<Case> cases = {
      {nullptr, ":0", nullptr, tmpBase + " _0"},
      {nullptr, ":33", nullptr, tmpBase + " _33"},
      {nullptr, "host:10.0", nullptr, tmpBase + " host_10.0"},
      {"rt", ":0", nullptr, rtBase + " _0"},
      {"rt", ":1", nullptr, rtBase + " _1"},
      {"rt", ":0", "wayland-1", rtBase + " wayland-1"},
      {"rt", "../x/y", nullptr, rtBase + " .._x_y"},
      {"rt", nullptr, nullptr, rtBase},
  };
  for (const Case& c : cases) {
    if (c.runtime)
      qputenv("XDG_RUNTIME_DIR", rt.path().toLocal8Bit());
    else
      qunsetenv("XDG_RUNTIME_DIR");
    c.display ? qputenv("DISPLAY", c.display) : qunsetenv("DISPLAY");
    c.wayland ? qputenv("WAYLAND_DISPLAY", c.wayland) : qunsetenv("WAYLAND_DISPLAY");
    EXPECT_EQ(TSingleInstance::defaultSocketPath(), c.path) << (c.display ? c.display : "-");
  }
  for (const Env& e : saved) e.had ? qputenv(e.name, e.old) : qunsetenv(e.name);
}

TEST(SingleInstance, AFolderNotPrivatelyOursIsNotListenedIn) {
  App a;
  QTemporaryDir dir;
  // A loose folder of ours is closed up before the socket goes in.
  QDir(dir.path()).mkdir("loose");
  QFile::setPermissions(dir.filePath("loose"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                    QFile::ReadOther | QFile::ExeOther | QFile::WriteOther);
  TSingleInstance loose(dir.filePath("loose/s"));
  EXPECT_EQ(loose.run({}), 0);
  EXPECT_EQ(QFileInfo(dir.filePath("loose")).permissions() &
                (QFile::ReadOther | QFile::WriteOther | QFile::ExeOther | QFile::WriteGroup),
            0);
  // A link put in the folder's place (as another user could in a shared folder) is refused.
  QDir(dir.path()).mkdir("elsewhere");
  QFile::link(dir.filePath("elsewhere"), dir.filePath("link"));
  TSingleInstance linked(dir.filePath("link/s"));
  EXPECT_EQ(linked.run({}), -1);
  EXPECT_FALSE(linked.listening());
}

}  // namespace

}  // namespace zvt_app_SingleInstance_test
