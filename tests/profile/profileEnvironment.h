// The profile's environment the tests load with: a Japanese locale, a screen of 1600 x 900.
#pragma once
#include "profile/AppProfile.h"

namespace zvtest {

inline zv::SProfileEnvironment profileEnvironment() {
  zv::SProfileEnvironment e;
  e.localeID = 0x411;
  e.codePage = 932;
  e.appPath = "/opt/zelvane";
  e.tmpPath = "/tmp/";
  e.documentPath = "";
  e.screenWidth = 1600;
  e.screenHeight = 900;
  return e;
}

}  // namespace zvtest
