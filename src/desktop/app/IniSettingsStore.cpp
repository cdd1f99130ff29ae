#include "app/IniSettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <cstdlib>

#include "profile/IniFileReader.h"

namespace zv {

namespace {

QString groupOf(const std::string& path) {
  return QString::fromStdString(path).replace('\\', '/');
}

// Qt's reader passes over what it cannot parse (random bytes in the file's place
// among it) without a word; the lines are looked at as the command line's reader
// does, so that nothing is set aside in silence.
bool holdsUnreadableLines(const std::string& file) {
  QFile in(QString::fromStdString(file));
  if (!QFileInfo(in).isFile() || !in.open(QIODevice::ReadOnly)) return false;
  std::string text = in.readAll().toStdString();
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  std::string kept;
  std::vector<std::string> aside;
  return iniSalvage(text, kept, aside);
}

}  // namespace

CIniSettingsStore::CIniSettingsStore(const std::string& file) : m_file(file) {
  QDir().mkpath(QFileInfo(QString::fromStdString(file)).absolutePath());
  m_settings = std::make_unique<QSettings>(QString::fromStdString(file), QSettings::IniFormat);
  if (m_settings->status() == QSettings::FormatError || holdsUnreadableLines(file)) {
    // The damaged file stays for the user to look at; what can be read of it is kept,
    // and the lines that cannot are set aside and named.
    m_settings.reset();
    const QString f = QString::fromStdString(file);
    QFile::remove(f + ".damaged");
    QFile::rename(f, f + ".damaged");
    m_damaged = true;
    QFile in(f + ".damaged");
    std::string kept;
    if (in.open(QIODevice::ReadOnly)) {
      std::string text = in.readAll().toStdString();
      if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
      iniSalvage(text, kept, m_setAside);
    }
    QFile out(f);
    if (!kept.empty() && out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      out.write(kept.data(), qint64(kept.size()));
      out.close();
    }
    m_settings = std::make_unique<QSettings>(f, QSettings::IniFormat);
    if (m_settings->status() == QSettings::FormatError) {
      // Damaged past what the lines tell: the defaults apply.
      m_settings.reset();
      QFile::remove(f);
      m_setAside = {"the whole file"};
      m_settings = std::make_unique<QSettings>(f, QSettings::IniFormat);
    }
  }
}

std::string CIniSettingsStore::damageText() const {
  if (!m_damaged) return {};
  std::string t = "The settings file " + m_file + " was damaged. It is kept as " + m_file +
                  ".damaged; what could be read of it is in use, and these lines could not be read as they stood:";
  // A file of random bytes has lines by the hundred: the first few tell enough.
  constexpr size_t kShown = 12;
  for (size_t i = 0; i < m_setAside.size() && i < kShown; ++i) t += "\n    " + m_setAside[i];
  if (m_setAside.size() > kShown) t += "\n    and " + std::to_string(m_setAside.size() - kShown) + " more lines";
  return t;
}

CIniSettingsStore::~CIniSettingsStore() = default;

std::string CIniSettingsStore::defaultPath() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  QString base = xdg && *xdg ? QString::fromLocal8Bit(xdg) : QDir::homePath() + "/.config";
  return (base + "/Zelvane/Zelvane.ini").toStdString();
}

bool CIniSettingsStore::openKey(const std::string& path, bool) {
  closeKey();
  m_settings->beginGroup(groupOf(path));
  m_inGroup = true;
  return true;
}

void CIniSettingsStore::closeKey() {
  if (m_inGroup) m_settings->endGroup();
  m_inGroup = false;
}

std::optional<TSettingValue> CIniSettingsStore::readValue(const std::string& name) const {
  const QString key = QString::fromStdString(name);
  if (!m_inGroup || !m_settings->contains(key)) return std::nullopt;
  const QString s = m_settings->value(key).toString();
  if (s.startsWith("dword:")) {
    bool ok = false;
    const uint32_t v = s.mid(6).toUInt(&ok, 16);
    if (ok && s.size() <= 6 + 8) return TSettingValue(v);
    return std::nullopt;
  }
  if (s.startsWith("hex:")) {
    const QByteArray raw = QByteArray::fromHex(s.mid(4).toLatin1());
    if (raw.size() * 2 != s.size() - 4) return std::nullopt;
    return TSettingValue(std::vector<uint8_t>(raw.begin(), raw.end()));
  }
  if (s.startsWith("sz:")) return TSettingValue(s.mid(3).toStdString());
  return std::nullopt;
}

bool CIniSettingsStore::writeValue(const std::string& name, const TSettingValue& v) {
  if (!m_inGroup) return false;
  QString text;
  if (auto* u = std::get_if<uint32_t>(&v))
    text = QString("dword:%1").arg(*u, 8, 16, QChar('0'));
  else if (auto* b = std::get_if<std::vector<uint8_t>>(&v))
    text = "hex:" + QString::fromLatin1(
                        QByteArray(reinterpret_cast<const char*>(b->data()), qsizetype(b->size())).toHex());
  else
    text = "sz:" + QString::fromStdString(std::get<std::string>(v));
  m_settings->setValue(QString::fromStdString(name), text);
  return true;
}

bool CIniSettingsStore::deleteValue(const std::string& name) {
  if (!m_inGroup) return false;
  m_settings->remove(QString::fromStdString(name));
  return true;
}

bool CIniSettingsStore::valueExists(const std::string& name) const {
  return m_inGroup && m_settings->contains(QString::fromStdString(name));
}

bool CIniSettingsStore::flush() {
  // QSettings writes through a temporary file and a rename, so a failed write keeps
  // the previous file; its status says whether the write got through.
  m_settings->sync();
  return m_settings->status() == QSettings::NoError;
}

}  // namespace zv
