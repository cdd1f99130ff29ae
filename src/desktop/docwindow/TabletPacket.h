// One pen sample as the tablet layer hands it on: screen position with sub-pixel
// precision, pressure and orientation scaled to 0..1 (altitude negative for the
// eraser end). Mouse samples use the same record with a fixed pressure.
#pragma once
#include <cstdint>

class QTabletEvent;

namespace zv {

#pragma pack(push, 1)
struct TNormalizePacket {
  float X, Y;
  float NPressure;
  float Azimuth, Altitude, Twist;
  uint32_t Status;
  int32_t Time;
  uint32_t SerialNumber;
  uint32_t Buttons;

  void Initialize() {
    X = Y = NPressure = Azimuth = Twist = 0;
    Altitude = 1.0f;
    Status = 0;
    Time = 0;
    SerialNumber = Buttons = 0;
  }
};
#pragma pack(pop)
static_assert(sizeof(TNormalizePacket) == 40, "TNormalizePacket is 40 bytes");

// A Qt tablet event as a packet in global (screen) pixels.
TNormalizePacket normalizeTabletEvent(const QTabletEvent& e);

// Whether a tablet pen is near the tablet anywhere in the program: while it is, the
// mouse does not paint (the pen's own packets do).
bool tabletPenInProximity();
void installTabletProximityWatch();

}  // namespace zv
