/*
 * Fetches a small XML answer over https, judges it against this program's version and records the
 * outcome and date in the profile. startVersionCheck sends the request, onReadyRead gathers the
 * body up to a size limit, and onFinished parses it, stores the result, emits finished() and may
 * then offer the download page. m_reply is the shared state: it is set while a request runs and
 * cleared before the outcome is handled, so late callbacks find nothing to do. The parsing and
 * judging functions are free of network state and can be called on their own.
 */
#include "app/VersionCheck.h"

#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QXmlStreamReader>
#include <map>

#include "profile/AppProfile.h"
#include "platform/zvConfig.h"
#include "ui/MessageBox.h"

namespace zv {

const char* programVersionText() {
  return "6.2.10";
}

std::optional<std::array<uint32_t, 3>> parseReleaseNumber(const QString& text) {
  const QStringList parts = text.trimmed().split(QLatin1Char('.'));
  if (parts.size() < 3) return std::nullopt;
  std::array<uint32_t, 3> v{};
  for (size_t i = 0; i < 3; ++i) {
    const QString& p = parts[qsizetype(i)];
    // Nine digits at most keep toUInt inside 32 bits (999999999 fits). An empty piece, as in
    // "6..1", is refused, and the digit test below also refuses signs and inner spaces.
    if (p.isEmpty() || p.size() > 9) return std::nullopt;
    for (QChar c : p)
      if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    v[i] = p.toUInt();
  }
  return v;
}

namespace {

// "true" in any letter case, or a whole number other than 0.
bool textIsTrue(const QString& t) {
  const QString s = t.trimmed();
  if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
  bool num = false;
  const long long n = s.toLongLong(&num);
  return num && n != 0;
}

// The root's children by name (the first of each name); false when the text is no
// well-formed document or declares a document type (which could define entities).
bool readRootChildren(const QByteArray& xml, std::map<QString, QString>& out) {
  QXmlStreamReader r(xml);
  int depth = 0;
  while (!r.atEnd()) {
    switch (r.readNext()) {
      case QXmlStreamReader::DTD:
      case QXmlStreamReader::EntityReference:
        return false;
      case QXmlStreamReader::StartElement:
        // The root raises depth from 0 to 1, so depth 1 means a direct child. readElementText
        // consumes the child's end tag as well, which is why depth is not raised for it.
        if (depth == 1) {
          const QString name = r.name().toString();
          const QString text = r.readElementText(QXmlStreamReader::SkipChildElements);
          out.emplace(name, text);
        } else {
          ++depth;
        }
        break;
      case QXmlStreamReader::EndElement:
        --depth;
        break;
      default:
        break;
    }
  }
  return !r.hasError() && depth == 0;
}

}  // namespace

// The elements are taken in a fixed order and the first missing one ends the reading, keeping what
// was read so far. With "bool" and "version" but no "message", versionRead is true and ok false:
// onFinished then stores the number, yet the status becomes lisUnusable.
SVersionAnswer parseVersionInfo(const QByteArray& xml) {
  SVersionAnswer a;
  std::map<QString, QString> el;
  if (!readRootChildren(xml, el)) return a;
  auto find = [&](const char* name) -> const QString* {
    auto it = el.find(QLatin1String(name));
    return it == el.end() ? nullptr : &it->second;
  };
  const QString* b = find("bool");
  if (!b || !textIsTrue(*b)) return a;
  const QString* ver = find("version");
  if (!ver) return a;
  const auto v = parseReleaseNumber(*ver);
  if (!v) return a;
  a.version = *v;
  a.versionText = ver->trimmed();
  a.versionRead = true;
  const QString* msg = find("message");
  if (!msg) return a;
  for (const QString& m : msg->split(QLatin1Char(','))) a.messages << m.trimmed();
  const QString* dl = find("dlurl");
  if (!dl) return a;
  a.downloadUrl = dl->trimmed();
  const QString* bin = find("binurl");
  if (!bin) return a;
  a.installerUrl = bin->trimmed();
  a.ok = true;
  return a;
}

bool isVersionCheckDue(const CAppProfile& p, QDate today) {
  if (p.LatestInfoStatus == lisSwitchedOff) return false;
  const QDate last(int(p.LastCheckYear), int(p.LastCheckMonth), int(p.LastCheckDay));
  // Zeros in the profile form no valid date, so a profile without an earlier check is due at once.
  if (!last.isValid() || p.LastCheckYear > 9999) return true;
  // Last checked on the 1st: the 2nd is one day on and not due, the 3rd is two days on and due.
  return last.daysTo(today) > 1;
}

std::optional<uint32_t> versionStatusOf(int httpStatus, const SVersionAnswer* answer) {
  switch (httpStatus) {
    case 0:
      return lisUnreachable;
    case 404:
      return lisNotFound;
    case 503:
      return lisUnreachable;
    case 200:
      break;
    default:
      return std::nullopt;
  }
  // A different major number is unusable even when it is higher: against 6.2.10, an answer of
  // 7.0.0 gives lisUnusable and 6.3.0 gives lisNewer.
  if (!answer || !answer->ok || answer->version[0] != kProgramVersion[0]) return lisUnusable;
  // Compared piece by piece as numbers: 6.10.05 is newer than 6.2.10.
  return answer->version > kProgramVersion ? lisNewer : lisLatest;
}

// ---- the request ----------------------------------------------------------------------

TVersionCheck::TVersionCheck(CAppProfile& profile, QObject* parent) : QObject(parent), m_profile(profile) {
  // The last piece is padded to two digits: 6, 10 and 5 read "6.10.05".
  m_latestText = QString::asprintf("%d.%d.%.2d", int(profile.LatestMajorVersion), int(profile.LatestMinorVersion),
                                   int(profile.LatestBuildVersion));
  openUrl = [](const QUrl& u) { return OpenWebPage(u.toString().toStdString()); };
  askOpenDownload = [](const QString& q) {
    return QMessageBox::question(nullptr, QStringLiteral("Zelvane"), q, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
  };
}

TVersionCheck::~TVersionCheck() {
  abort();
}

QUrl TVersionCheck::requestUrl(const QString& base) {
  QUrl u(base.trimmed(), QUrl::StrictMode);
  if (!u.isValid() || u.scheme() != QLatin1String("https") || u.host().isEmpty() || u.hasQuery() ||
      u.hasFragment() || !u.userInfo().isEmpty())
    return {};
  // Trailing slashes go first so that the join has exactly one: "/app/" becomes
  // "/app/version_info/", and an empty path becomes "/version_info/".
  QString path = u.path();
  while (path.endsWith(QLatin1Char('/'))) path.chop(1);
  u.setPath(path + QStringLiteral("/version_info/"));
  u.setQuery(QStringLiteral("p_id=zV6_x86&lang=ja"));
  return u;
}

// Keeps only the host and port of the base and drops its path. A base without a port gives -1,
// which setPort takes as none. The result is empty until startVersionCheck has accepted a base.
QUrl TVersionCheck::defaultDownloadUrl() const {
  if (!m_base.isValid()) return {};
  QUrl u;
  u.setScheme(QStringLiteral("https"));
  u.setHost(m_base.host());
  u.setPort(m_base.port());
  u.setPath(QStringLiteral("/multi_link.php"));
  u.setQuery(QStringLiteral("id=update"));
  return u;
}

bool TVersionCheck::startVersionCheck(const QString& base) {
  if (zvConfig().renderMode || zvConfig().viewerMode || m_reply) return false;
  const QUrl url = requestUrl(base);
  if (url.isEmpty()) return false;
  m_base = url;
  // Reset for each request, so a page taken from an earlier answer does not linger when this one
  // brings none.
  m_downloadUrl = defaultDownloadUrl().toString();
  if (!m_net) m_net = new QNetworkAccessManager(this);
  QNetworkRequest req(url);
  req.setTransferTimeout(timeoutMs);
  req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
  req.setMaximumRedirectsAllowed(3);
  m_body.clear();
  m_tooLarge = false;
  m_reply = m_net->get(req);
  // One byte above the limit is let through, because only that extra byte shows that a body is too
  // large rather than exactly full.
  m_reply->setReadBufferSize(kMaxAnswerBytes + 1);
  connect(m_reply, &QNetworkReply::readyRead, this, &TVersionCheck::onReadyRead);
  connect(m_reply, &QNetworkReply::finished, this, &TVersionCheck::onFinished);
  // The transfer timeout restarts with every byte: a server that trickles its answer
  // would keep the request alive for hours. The whole request gets the same time.
  QTimer::singleShot(timeoutMs, m_reply, [this, r = m_reply] {
    // Once this reply has ended m_reply no longer points to it, so a late timer leaves a newer
    // request alone.
    if (m_reply == r) r->abort();
  });
  return true;
}

bool TVersionCheck::isNewerVersionAvailable() const {
  return m_profile.LatestInfoStatus == lisNewer;
}

void TVersionCheck::abort() {
  if (!m_reply) return;
  QNetworkReply* r = m_reply;
  // Clearing m_reply and disconnecting come before r->abort(), which emits finished(): otherwise
  // onFinished would store an outcome for a cancelled check.
  m_reply = nullptr;
  r->disconnect(this);
  r->abort();
  r->deleteLater();
}

void TVersionCheck::onReadyRead() {
  if (!m_reply || m_tooLarge) return;
  // Reads no further than one byte past the limit: with 60000 bytes held, at most 5537 more.
  const QByteArray chunk = m_reply->read(kMaxAnswerBytes + 1 - m_body.size());
  m_body += chunk;
  if (m_body.size() > kMaxAnswerBytes) {
    // A version answer is a few hundred bytes; a larger one is not what we asked for.
    m_tooLarge = true;
    // Aborting emits finished(), which leads to onFinished, so m_tooLarge has to be set before
    // this call.
    m_reply->abort();
  }
}

void TVersionCheck::onFinished() {
  QNetworkReply* r = m_reply;
  if (!r) return;
  m_reply = nullptr;
  r->deleteLater();
  // Takes bytes that arrived without being read by onReadyRead, under the same limit.
  if (!m_tooLarge && r->bytesAvailable() > 0) {
    m_body += r->read(kMaxAnswerBytes + 1 - m_body.size());
    if (m_body.size() > kMaxAnswerBytes) m_tooLarge = true;
  }
  const QVariant code = r->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  const int http = code.isValid() ? code.toInt() : 0;
  std::optional<uint32_t> status;
  SVersionAnswer answer;
  if (m_tooLarge) {
    status = lisUnusable;
  } else if (http == 200 && r->error() == QNetworkReply::NoError) {
    answer = parseVersionInfo(m_body);
    status = versionStatusOf(200, &answer);
  } else {
    // A 200 whose transfer then failed counts as 0, thus lisUnreachable, and its partial body is
    // not parsed. Other codes pass unchanged.
    status = versionStatusOf(http == 200 ? 0 : http, nullptr);
  }
  if (answer.versionRead) {
    m_profile.LatestMajorVersion = answer.version[0];
    m_profile.LatestMinorVersion = answer.version[1];
    m_profile.LatestBuildVersion = answer.version[2];
    m_latestText = answer.versionText;
  }
  if (answer.ok) {
    // The answer's page is opened only when it lies on the server we asked, over https.
    const QUrl dl(answer.downloadUrl, QUrl::StrictMode);
    // port(443) fills in the https default, so an address without a port matches a base that names
    // 443. A page that fails the test leaves the default one in place.
    if (dl.isValid() && dl.scheme() == QLatin1String("https") &&
        dl.host().compare(m_base.host(), Qt::CaseInsensitive) == 0 && dl.port(443) == m_base.port(443))
      m_downloadUrl = dl.toString();
  }
  if (status) m_profile.LatestInfoStatus = *status;
  // The date is stored after failures too, so isVersionCheckDue counts from this attempt whatever
  // came of it.
  const QDate today = QDate::currentDate();
  m_profile.LastCheckYear = uint32_t(today.year());
  m_profile.LastCheckMonth = uint32_t(today.month());
  m_profile.LastCheckDay = uint32_t(today.day());
  const uint32_t outcome = m_profile.LatestInfoStatus;
  emit finished(outcome);
  // Without a new status, as after a 500, the stored one may still be lisNewer from an earlier
  // check; testing status keeps that from raising the question again. Listeners hear finished()
  // first, since the default question blocks until answered.
  if (status && isNewerVersionAvailable() && askOpenDownload) {
    const QString q = QObject::tr("Version %1 of Zelvane has been released.\nOpen the download page?")
                          .arg(m_latestText);
    if (askOpenDownload(q) && openUrl) openUrl(QUrl(m_downloadUrl));
  }
}

}  // namespace zv
