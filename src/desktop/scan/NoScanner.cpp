// The scanner layer of a build without SANE: there is never a device.
#include "scan/Scanner.h"

#include <QObject>

namespace zv {

namespace {
// Only marked for translation here; the constructor translates it.
const char* const kNotAvailable = QT_TR_NOOP("Scanning is not available: this program was built without SANE.");
}

std::string SScanDevice::label() const { return name; }

// m_ready keeps its default of false, and the stored message serves every later call.
CImageScanner::CImageScanner() : m_initError(QObject::tr(kNotAvailable).toStdString()) {}
CImageScanner::~CImageScanner() = default;

bool CImageScanner::available(std::string* error) const {
  // The caller may pass null when only the answer matters.
  if (error) *error = m_initError;
  return false;
}

std::vector<SScanDevice> CImageScanner::devices(std::string& error) {
  error = m_initError;
  return {};
}

// The picture is left untouched and the progress function is not called.
eScanResult CImageScanner::acquire(const std::string&, SScanImage&, std::string& error,
                                   const std::function<bool(int32_t)>&) {
  error = m_initError;
  return eScanResult::unavailable;
}

}  // namespace zv
