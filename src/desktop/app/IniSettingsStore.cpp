#include "app/IniSettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <algorithm>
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
  if (!m_damaged && m_unreadable.empty()) return {};
  // A file of random bytes has lines by the hundred: the first few tell enough.
  constexpr size_t kShown = 12;
  auto list = [](std::string& t, const std::vector<std::string>& lines) {
    for (size_t i = 0; i < lines.size() && i < kShown; ++i) t += "\n    " + lines[i];
    if (lines.size() > kShown) t += "\n    and " + std::to_string(lines.size() - kShown) + " more lines";
  };
  std::string t;
  if (m_damaged) {
    t = "The settings file " + m_file + " was damaged. It is kept as " + m_file +
        ".damaged; what could be read of it is in use, and these lines could not be read as they stood:";
    list(t, m_setAside);
  }
  if (!m_unreadable.empty()) {
    t += std::string(t.empty() ? "" : "\n") + "These settings in " + m_file +
         " could not be read and are back at their defaults:";
    list(t, m_unreadable);
  }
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
  m_group = groupOf(path).toStdString();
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
  // A value there but not readable as its kind falls back to its default, and is named
  // in the warning about the file rather than passed over in silence.
  auto unreadable = [&] {
    const std::string line = m_group + "/" + name + "=" + s.toStdString();
    if (std::find(m_unreadable.begin(), m_unreadable.end(), line) == m_unreadable.end())
      m_unreadable.push_back(line);
    return std::nullopt;
  };
  if (s.startsWith("dword:")) {
    bool ok = false;
    const uint32_t v = s.mid(6).toUInt(&ok, 16);
    if (ok && s.size() <= 6 + 8) return TSettingValue(v);
    return unreadable();
  }
  if (s.startsWith("hex:")) {
    const QByteArray raw = QByteArray::fromHex(s.mid(4).toLatin1());
    if (raw.size() * 2 != s.size() - 4) return unreadable();
    return TSettingValue(std::vector<uint8_t>(raw.begin(), raw.end()));
  }
  if (s.startsWith("sz:")) return TSettingValue(s.mid(3).toStdString());
  return unreadable();
}

bool CIniSettingsStore::writeValue(const std::string& name, const TSettingValue& v) {
  if (!m_inGroup) return false;
  if (m_readOnly) return true;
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
  if (m_readOnly) return true;
  m_settings->remove(QString::fromStdString(name));
  return true;
}

bool CIniSettingsStore::valueExists(const std::string& name) const {
  return m_inGroup && m_settings->contains(QString::fromStdString(name));
}

bool CIniSettingsStore::flush() {
  if (m_readOnly) return true;
  // QSettings writes through a temporary file and a rename, so a failed write keeps
  // the previous file; its status says whether the write got through.
  m_settings->sync();
  return m_settings->status() == QSettings::NoError;
}

}  // namespace zv
