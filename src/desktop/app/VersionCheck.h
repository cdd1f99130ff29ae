// Asking the update server which release is current. One request per start at most,
// on the main thread: the reply arrives as a Qt signal, so nothing runs beside the
// windows and nothing outlives the main window (it aborts the request when it closes).
// The server is the profile's UpdateServer, an https address; while it is empty no
// request is ever made. Batch runs never check.
#pragma once
#include <QByteArray>
#include <QDate>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace zv {

class CAppProfile;

// The version of this program and the outcome codes stored in the profile.
constexpr std::array<uint32_t, 3> kProgramVersion{6, 2, 10};
const char* programVersionText();  // "6.2.10"
enum : uint32_t {
  lisNeverChecked = 0,
  lisSwitchedOff = 1,
  lisLatest = 2,
  lisNewer = 3,
  lisUnreachable = 5,
  lisUnusable = 6,
  lisNotFound = 7,
};

// A release number as decimal pieces separated by dots ("6.10.05" is 6, 10, 5); none
// for anything else. Only the first three pieces count.
std::optional<std::array<uint32_t, 3>> parseReleaseNumber(const QString& text);

// The answer of the server, read without a document type (and so without entities).
struct SVersionAnswer {
  bool ok = false;           // every element found and usable
  bool versionRead = false;  // the version element was read (stored even when a later one fails)
  std::array<uint32_t, 3> version{};
  QString versionText, downloadUrl, installerUrl;
  QStringList messages;
};
SVersionAnswer parseVersionInfo(const QByteArray& xml);

// More than one whole day between the last check and today, unless checks are off. A
// stored date that is no date counts as due.
bool isVersionCheckDue(const CAppProfile& p, QDate today);

// The outcome of one finished request from its HTTP status (0 when the request failed
// before a status came) and, for 200, the answer; none when the stored outcome stays
// as it is (a status such as 500).
std::optional<uint32_t> versionStatusOf(int httpStatus, const SVersionAnswer* answer);

class TVersionCheck : public QObject {
  Q_OBJECT
 public:
  static constexpr qint64 kMaxAnswerBytes = 64 * 1024;

  explicit TVersionCheck(CAppProfile& profile, QObject* parent = nullptr);
  ~TVersionCheck() override;

  // The request address for a server base ("https://host[:port][/path]"); empty when the
  // base is not an https address with a host.
  static QUrl requestUrl(const QString& base);
  // Starts the request; false (nothing sent) in a batch run, without a usable server
  // address, or while one is running.
  bool startVersionCheck(const QString& base);
  void abort();
  bool running() const { return m_reply != nullptr; }
  bool isNewerVersionAvailable() const;
  int timeoutMs = 15000;

  // The latest release's text ("%d.%d.%.2d" of the profile until an answer says otherwise)
  // and the download page (the answer's, when it is https on the server's own host).
  QString latestVersionText() const { return m_latestText; }
  QString downloadUrl() const { return m_downloadUrl; }
  QUrl defaultDownloadUrl() const;

  // Asked when a newer release is known: whether to open the download page (the main
  // window shows the question; tests answer it).
  std::function<bool(const QString& question)> askOpenDownload;
  std::function<bool(const QUrl&)> openUrl;

 signals:
  void finished(uint32_t status);

 private:
  void onReadyRead();
  void onFinished();
  void store(uint32_t status);
  CAppProfile& m_profile;
  QNetworkAccessManager* m_net = nullptr;
  QPointer<QNetworkReply> m_reply;
  QByteArray m_body;
  bool m_tooLarge = false;
  QUrl m_base;
  QString m_latestText, m_downloadUrl;
};

}  // namespace zv
