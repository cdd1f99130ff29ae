// The single-instance hand-off between two starts of the program, in one process: the
// first listens, the second (on another thread, as another process would) asks, hands
// over its files as absolute paths and is told to end.
#include "app/SingleInstance.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <atomic>
#include <thread>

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

  QStringList left;
  std::thread impatient([&] {
    TSingleInstance other(sock);
    other.run({"asked.zvi"}, 100);
    left = other.unhanded();
    senderDone = true;
  });
  spinUntil(senderDone, 60000);
  impatient.join();
  ASSERT_TRUE(senderDone);
  // The sender opens the file itself, the receiver took it too but could not confirm.
  EXPECT_EQ(left, QStringList{QDir(dir.path()).absoluteFilePath("asked.zvi")});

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

}  // namespace

}  // namespace zvt_app_SingleInstance_test
