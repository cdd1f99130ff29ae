// The version check against a local https server (a self-signed certificate made here
// and trusted for the test), and its parts that need no server.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <cstdlib>

#include "profile/AppProfile.h"
#include "app/VersionCheck.h"
#include "../ui/QtTestApp.h"

namespace zvt_app_VersionCheck_test {

using namespace zv;

namespace {

// Qt keeps a reference to argc and the argv pointer for as long as the application object lives,
// so all three are static here. The application pointer is set on the first call only; later calls
// return the same object.
QCoreApplication& app() {
  static int argc = 1;
  static char name[] = "VersionCheck_test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* a = zvtest::existingOrNewApp(argc, argv);
  return *a;
}

// ---- without a server -----------------------------------------------------------------

TEST(VersionNumbers, AreComparedAsWholeNumbersPieceByPiece) {
  // Leading zeros and outer spaces are dropped ("6.10.05" gives 6, 10, 5) and a fourth piece is
  // ignored, but fewer than three pieces, an empty piece, a letter or a sign makes the whole text
  // invalid.
  const struct {
    const char* text;
    bool valid;
    std::array<uint32_t, 3> v;
  } table[] = {
      {"6.2.10", true, {6, 2, 10}}, {"6.10.05", true, {6, 10, 5}}, {" 7.0.00 ", true, {7, 0, 0}},
      {"6.2.10.4", true, {6, 2, 10}}, {"6.2", false, {}},          {"6.x.10", false, {}},
      {"6..10", false, {}},          {"-6.2.10", false, {}},       {"", false, {}},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.text);
    const auto v = parseReleaseNumber(QString::fromLatin1(row.text));
    // Stops before the numbers are compared when validity differs; the empty arrays of the invalid
    // rows are never looked at.
    ASSERT_EQ(v.has_value(), row.valid);
    if (v) {
      EXPECT_EQ(*v, row.v);
    }
  }
  // "6.10.05" is newer than this program although its digits read smaller.
  SVersionAnswer a;
  // Only ok and version are filled in, which is all the status needs here. In 6.10.5 the second
  // piece decides: 10 is above 2, though as text "10" sorts before "2".
  a.ok = true;
  a.version = {6, 10, 5};
  EXPECT_EQ(versionStatusOf(200, &a), std::optional<uint32_t>(lisNewer));
  a.version = {6, 2, 9};
  EXPECT_EQ(versionStatusOf(200, &a), std::optional<uint32_t>(lisLatest));
  // A 500 gives no status at all, which lets the caller keep the stored one; code 0, with no HTTP
  // answer, counts as unreachable.
  EXPECT_EQ(versionStatusOf(500, nullptr), std::nullopt);
  EXPECT_EQ(versionStatusOf(0, nullptr), std::optional<uint32_t>(lisUnreachable));
}

TEST(VersionAnswer, ElementsAreCheckedInOrderAndEntitiesNeverExpand) {
  auto doc = [](const char* body) { return QByteArray("<?xml version=\"1.0\"?>") + body; };
  // The flag may be written "1" as well as "true", and the message is split at its comma with the
  // spaces around each part removed.
  const SVersionAnswer full = parseVersionInfo(
      doc("<r><bool>1</bool><version>6.3.01</version><message>a , b</message><dlurl>https://h/d</dlurl>"
          "<binurl>https://h/b</binurl></r>"));
  EXPECT_TRUE(full.ok);
  EXPECT_EQ(full.messages, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
  EXPECT_EQ(full.versionText, QStringLiteral("6.3.01"));
  // bool false: nothing is taken, not even the version.
  const SVersionAnswer off = parseVersionInfo(doc("<r><bool>false</bool><version>6.9.99</version></r>"));
  EXPECT_FALSE(off.ok);
  EXPECT_FALSE(off.versionRead);
  // No installer address: unusable, but the version was read before.
  const SVersionAnswer nobin = parseVersionInfo(
      doc("<r><bool>true</bool><version>6.4.00</version><message>m</message><dlurl>u</dlurl></r>"));
  EXPECT_FALSE(nobin.ok);
  EXPECT_TRUE(nobin.versionRead);
  // A document type could define entities that grow without bound: refused whole.
  const SVersionAnswer dtd = parseVersionInfo(
      "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
      "<r><bool>true</bool><version>6.3.00</version><message>&b;</message><dlurl>u</dlurl><binurl>u</binurl></r>");
  EXPECT_FALSE(dtd.ok);
  EXPECT_FALSE(dtd.versionRead);
  EXPECT_FALSE(parseVersionInfo("<r><bool>true</bool>").ok);  // not well-formed
}

TEST(VersionCheckDue, MoreThanOneWholeDayMustLieBetween) {
  CAppProfile p;
  const QDate today(2026, 3, 10);
  // Against 10 March, the 9th is one day back and not due, the 8th is two days back and due.
  // Status 1 is not due even after years, 31 February is no date and so counts as due, and a last
  // check in the future is not due.
  const struct {
    uint32_t status, y, m, d;
    bool due;
  } table[] = {
      {0, 2014, 7, 1, true}, {2, 2026, 3, 9, false}, {2, 2026, 3, 8, true}, {3, 2026, 3, 10, false},
      {1, 2014, 7, 1, false}, {0, 2026, 2, 31, true}, {5, 2026, 3, 11, false},
  };
  for (const auto& row : table) {
    p.LatestInfoStatus = row.status;
    p.LastCheckYear = row.y;
    p.LastCheckMonth = row.m;
    p.LastCheckDay = row.d;
    EXPECT_EQ(isVersionCheckDue(p, today), row.due) << row.y << "-" << row.m << "-" << row.d;
  }
}

TEST(VersionCheckAddress, OnlyHttpsWithAHostIsEverAsked) {
  // The base may carry a port and a path, and both are kept. A closing slash is not doubled:
  // "/zv/" becomes "/zv/version_info/".
  EXPECT_EQ(TVersionCheck::requestUrl(QStringLiteral("https://up.example.org")).toString(),
            QStringLiteral("https://up.example.org/version_info/?p_id=zV6_x86&lang=ja"));
  EXPECT_EQ(TVersionCheck::requestUrl(QStringLiteral("https://up.example.org:8443/zv/")).toString(),
            QStringLiteral("https://up.example.org:8443/zv/version_info/?p_id=zV6_x86&lang=ja"));
  // A user name or a query in the base is refused as well as a wrong scheme or a missing host; an
  // empty URL is how the refusal is told.
  for (const char* bad : {"", "http://up.example.org", "ftp://h", "https://", "up.example.org",
                          "https://user:pw@up.example.org", "https://h/?q=1"})
    EXPECT_TRUE(TVersionCheck::requestUrl(QString::fromLatin1(bad)).isEmpty()) << bad;
}

// ---- against a local server -------------------------------------------------------------

struct ServerFixture : ::testing::Test {
  // One certificate and one server process serve all tests of the suite, as making them is slow;
  // null means not created yet.
  static inline QTemporaryDir* dir = nullptr;
  static inline QProcess* server = nullptr;
  static inline int port = 0;

  static void SetUpTestSuite() {
    // The application object must exist before the process and the network classes are used.
    app();
    dir = new QTemporaryDir;
    const QString cert = dir->filePath(QStringLiteral("cert.pem")), key = dir->filePath(QStringLiteral("key.pem"));
    // The address stands in subjectAltName because the client matches the host it asked for, here
    // an IP address, against that entry.
    const std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 "
                            "-addext subjectAltName=IP:127.0.0.1 -keyout '" +
                            key.toStdString() + "' -out '" + cert.toStdString() + "' 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    // The certificate signs itself, so listing it as an authority is enough for the handshake to
    // pass. The default configuration is process-wide and must be set before the first request is
    // made.
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.addCaCertificates(QSslCertificate::fromPath(cert));
    QSslConfiguration::setDefaultConfiguration(conf);
    server = new QProcess;
    server->start(QStringLiteral("/usr/bin/python3"),
                  {QStringLiteral(ZV_CORPUS_DIR "/../app/version_server.py"), cert, key});
    ASSERT_TRUE(server->waitForStarted(5000));
    // The server's first output line is its port number. Text that is no number would give 0,
    // which the check below catches.
    ASSERT_TRUE(server->waitForReadyRead(10000));
    port = server->readLine().trimmed().toInt();
    ASSERT_GT(port, 0);
  }
  static void TearDownTestSuite() {
    if (server) {
      // The process is ended and waited for before its object is deleted.
      server->kill();
      server->waitForFinished(3000);
    }
    delete server;
    delete dir;
    server = nullptr;
    dir = nullptr;
  }

  CAppProfile profile;
  // The old date makes it visible whether a check has written to the profile: a finished one moves
  // it to today, an aborted one leaves 2014.
  void SetUp() override {
    profile.LatestInfoStatus = 0;
    profile.LatestMajorVersion = 6;
    profile.LastCheckYear = 2014;
    profile.LastCheckMonth = 7;
    profile.LastCheckDay = 1;
  }
  // The route becomes the path in front of version_info, so "v/6.3.00" is asked as
  // /v/6.3.00/version_info/ and tells the server which answer to give.
  QString base(const QString& route) const { return QStringLiteral("https://127.0.0.1:%1/%2").arg(port).arg(route); }

  // Runs one check to its end. The deadline is generous: a check that never ends fails
  // here, while a slow machine only waits longer.
  void check(TVersionCheck& c, const QString& route) {
    // The spy is attached before the start, and wait() returns true only for a signal that arrives
    // while it runs, so finished has to come from the event loop and not from inside
    // startVersionCheck.
    QSignalSpy done(&c, &TVersionCheck::finished);
    EXPECT_TRUE(c.startVersionCheck(base(route)));
    EXPECT_TRUE(done.wait(120000)) << route.toStdString();
  }
};

TEST_F(ServerFixture, TheAnswersVersionAndStatusGiveTheStoredOutcome) {
  // 6.2.10 and 6.2.11 mark the border between latest and newer. 6.1.150 is older because the
  // second piece decides before the third is read, and a higher first piece, 7, is unusable
  // instead of newer.
  const struct {
    const char* route;
    uint32_t status;
  } table[] = {
      {"v/6.2.10", lisLatest},  {"v/6.2.11", lisNewer},      {"v/6.3.00", lisNewer},
      {"v/6.10.05", lisNewer},  {"v/7.0.00", lisUnusable},   {"v/6.2.09", lisLatest},
      {"v/6.1.150", lisLatest},
      {"status/404", lisNotFound}, {"status/503", lisUnreachable},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.route);
    // All rows share one profile, so without this reset the date written by the first row would
    // satisfy the date check of the later ones.
    profile.LastCheckYear = 2014;
    TVersionCheck c(profile);
    int asked = 0;
    c.askOpenDownload = [&](const QString&) {
      ++asked;
      return false;
    };
    c.openUrl = [](const QUrl&) {
      ADD_FAILURE() << "opened although the answer was No";
      return false;
    };
    check(c, QString::fromLatin1(row.route));
    EXPECT_EQ(profile.LatestInfoStatus, row.status);
    EXPECT_EQ(asked, row.status == lisNewer ? 1 : 0);
    // The date advances whatever the outcome.
    EXPECT_EQ(profile.LastCheckYear, uint32_t(QDate::currentDate().year()));
  }
}

TEST_F(ServerFixture, AServerErrorOtherThanBusyOrMissingKeepsThePreviousOutcome) {
  // Starts from an outcome that differs from the fixture's 0, so that keeping it can be told from
  // resetting it.
  profile.LatestInfoStatus = lisNewer;
  TVersionCheck c(profile);
  c.askOpenDownload = [](const QString&) { return false; };
  check(c, QStringLiteral("status/500"));
  EXPECT_EQ(profile.LatestInfoStatus, lisNewer);
  EXPECT_EQ(profile.LastCheckMonth, uint32_t(QDate::currentDate().month()));
}

TEST_F(ServerFixture, ANewerReleaseOffersItsPageOnlyOnTheServersOwnHost) {
  TVersionCheck c(profile);
  // Shared by both checks below. The host is the same after each, so it is the path and query that
  // show the second check opened a page of its own.
  QUrl opened;
  c.askOpenDownload = [](const QString& q) {
    EXPECT_TRUE(q.contains(QStringLiteral("6.3.00")));
    return true;
  };
  c.openUrl = [&](const QUrl& u) {
    opened = u;
    return true;
  };
  check(c, QStringLiteral("v/6.3.00"));
  EXPECT_EQ(opened.toString(), QStringLiteral("https://127.0.0.1:%1/page").arg(port));
  EXPECT_EQ(c.latestVersionText(), QStringLiteral("6.3.00"));
  EXPECT_EQ(profile.LatestMinorVersion, 3u);

  // An answer that points elsewhere gets the server's own download page instead.
  TVersionCheck other(profile);
  other.askOpenDownload = [](const QString&) { return true; };
  other.openUrl = [&](const QUrl& u) {
    opened = u;
    return true;
  };
  // The route names the foreign host that the answer points to.
  check(other, QStringLiteral("nodl/evil.example.com"));
  EXPECT_EQ(opened.host(), QStringLiteral("127.0.0.1"));
  EXPECT_EQ(opened.path(), QStringLiteral("/multi_link.php"));
  EXPECT_EQ(opened.query(), QStringLiteral("id=update"));
}

// An answer too long, one that stalls and one that trickles forever all end the check
// (the time limit and the size cap end them; nothing here times them) as unusable or
// unreachable.
TEST_F(ServerFixture, AnOversizedOrStalledAnswerEndsTheCheck) {
  TVersionCheck big(profile);
  big.askOpenDownload = [](const QString&) { return false; };
  check(big, QStringLiteral("big"));
  EXPECT_EQ(profile.LatestInfoStatus, lisUnusable);

  TVersionCheck stall(profile);
  // The limit is set before the start, and is short so that the server's silence ends the check
  // soon.
  stall.timeoutMs = 1500;
  check(stall, QStringLiteral("stall"));
  EXPECT_EQ(profile.LatestInfoStatus, lisUnreachable);

  // The stalled check has just stored lisUnreachable; without this reset the last expectation
  // would hold even if the trickling check stored nothing.
  profile.LatestInfoStatus = 0;
  TVersionCheck drip(profile);
  // Bytes keep arriving here, so the limit has to cover the whole request; one that began anew
  // with each byte would never run out.
  drip.timeoutMs = 1500;
  check(drip, QStringLiteral("drip"));
  EXPECT_EQ(profile.LatestInfoStatus, lisUnreachable);
}

TEST_F(ServerFixture, AbortingLeavesTheProfileAsItWas) {
  TVersionCheck c(profile);
  QSignalSpy done(&c, &TVersionCheck::finished);
  // The stalling route keeps the first check open, so the refused second start and the abort both
  // meet a check in progress.
  ASSERT_TRUE(c.startVersionCheck(base(QStringLiteral("stall"))));
  EXPECT_FALSE(c.startVersionCheck(base(QStringLiteral("v/6.3.00"))));  // one at a time
  // Runs the event loop so that the request can get under way before it is aborted.
  QTest::qWait(200);
  c.abort();
  EXPECT_FALSE(c.running());
  // Gives a finished signal still on its way the time to arrive; an aborted check must not send
  // one.
  QTest::qWait(100);
  EXPECT_EQ(done.count(), 0);
  EXPECT_EQ(profile.LastCheckYear, 2014u);
}

}  // namespace

}  // namespace zvt_app_VersionCheck_test
