// Our scanner layer: the devices the system offers and one picture acquired from one of
// them, without the window system. It speaks SANE where that is installed.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ScanFrames.h"

namespace zv {

struct SScanDevice {
  std::string name;    // what the layer opens it by
  std::string vendor, model, type;
  // "vendor model (name)", or the name alone when the device gives nothing else.
  std::string label() const;
};

enum class eScanResult : uint8_t { ok, cancelled, unavailable, failed };

class CImageScanner {
 public:
  CImageScanner();
  ~CImageScanner();
  CImageScanner(const CImageScanner&) = delete;
  CImageScanner& operator=(const CImageScanner&) = delete;

  // False when this build or this system has no scanner layer; error says why.
  bool available(std::string* error = nullptr) const;
  // The devices found now; empty (error set) when the layer failed.
  std::vector<SScanDevice> devices(std::string& error);
  // Scans one picture from the named device in colour where it offers colour. progress
  // gets 0 .. 100 between reads and returns false to cancel.
  eScanResult acquire(const std::string& device, SScanImage& out, std::string& error,
                      const std::function<bool(int32_t percent)>& progress = {});

 private:
  bool m_ready = false;
  std::string m_initError;
};

}  // namespace zv
