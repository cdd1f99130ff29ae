#include "ui/NumMngr.h"

#include <locale.h>

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string_view>

#include "ui/MessageBox.h"

namespace zv {

namespace {
// What the conversion of a typed number throws when the filtered text still is no
// number; the user is told its name and its message.
class NumberConvertError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
  static constexpr const char* kName = "NumberConvertError";
};

// The filtered text as a double in the C locale; nullopt when it is too large.
std::optional<double> convertNumber(const std::string& kept) {
  double d = 0;
  const auto [end, ec] = std::from_chars(kept.data(), kept.data() + kept.size(), d);
  if (ec == std::errc::result_out_of_range) return std::nullopt;
  if (ec != std::errc() || end != kept.data() + kept.size())  // e.g. "-."
    throw NumberConvertError("'" + kept + "' is not a valid number");
  if (std::fabs(d) > double(FLT_MAX)) return std::nullopt;
  return d;
}
}  // namespace

void TNumMngr::ReportNumberError(const std::string& message) const {
  // One box at a time in the whole program, whichever model's edit asked for it.
  static bool showing = false;
  if (showing || !OnNumberError) return;
  struct Up {
    Up() { showing = true; }
    ~Up() { showing = false; }
  } up;
  OnNumberError(message);
}

bool IsNumberChar(char32_t c, bool minusAllowed, bool separatorAllowed) {
  if (c >= U'0' && c <= U'9') return true;
  if (c == U'-') return minusAllowed;
  if (c == U'.') return separatorAllowed;
  return false;
}

TNumParse ParseNumberText(const std::string& text, bool allowMinus) {
  std::string kept;
  bool minus = allowMinus, point = true;
  for (char ch : text) {
    if (!IsNumberChar(char32_t(static_cast<unsigned char>(ch)), minus, point)) continue;
    if (ch == '.') point = false;
    kept.push_back(ch);
    minus = false;  // only a leading minus survives
  }
  TNumParse r;
  if (kept.empty() || kept == "-" || kept == ".") return r;
  try {
    const std::optional<double> d = convertNumber(kept);
    r.kind = d ? TNumParse::Number : TNumParse::Overflow;
    r.value = d ? float(*d) : 0.0f;
  } catch (const NumberConvertError& e) {
    r.kind = TNumParse::Error;
    r.message = std::string(NumberConvertError::kName) + ": " + e.what();
  }
  return r;
}

std::string FormatNumber(const std::string& pattern, float value) {
  // Only patterns with one floating conversion are accepted, so a stored pattern can
  // never read an argument that is not there.
  size_t conv = 0;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%') continue;
    if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
      ++i;
      continue;
    }
    size_t j = i + 1;
    while (j < pattern.size() &&
           std::string_view("-+ #0123456789.").find(pattern[j]) != std::string_view::npos)
      ++j;
    if (j >= pattern.size() || std::string_view("fFgGeE").find(pattern[j]) == std::string_view::npos)
      return {};
    ++conv;
    i = j;
  }
  if (conv != 1) return {};
  // The program's locale may write a decimal comma; the controls always show a point,
  // as the parser reads one.
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
  const locale_t old = uselocale(cLocale);
  char buf[128];
  const int n = std::snprintf(buf, sizeof buf, pattern.c_str(), double(value));
  uselocale(old);
  return n < 0 ? std::string() : std::string(buf, size_t(std::min(n, int(sizeof buf) - 1)));
}

TNumMngr::TNumMngr() {
  OnNumberError = ErrorMessageBox;
}

TNumMngr::~TNumMngr() {
  while (!FAssociates.empty()) {
    INumAssociate* a = FAssociates.back();
    a->SetAssociate(nullptr);  // removes it from the list and refreshes it
    if (!FAssociates.empty() && FAssociates.back() == a) FAssociates.pop_back();
  }
}

int TNumMngr::Add(INumAssociate* a) {
  if (!a) return -1;
  Remove(a);
  FAssociates.push_back(a);
  return int(FAssociates.size()) - 1;
}

int TNumMngr::Remove(INumAssociate* a) {
  if (!a) return -1;
  const auto it = std::find(FAssociates.begin(), FAssociates.end(), a);
  if (it == FAssociates.end()) return -1;
  const int index = int(it - FAssociates.begin());
  FAssociates.erase(it);
  return index;
}

bool TNumMngr::UpdateAssociates(const INumAssociate* except) {
  // A refresh may bind or unbind controls; walk a copy.
  const std::vector<INumAssociate*> list = FAssociates;
  for (INumAssociate* a : list)
    if (a && a != except && std::find(FAssociates.begin(), FAssociates.end(), a) != FAssociates.end())
      a->UpdateValues();
  return true;
}

float TNumMngr::clampToRange(float v) const {
  if (!(v > FValueMin)) v = FValueMin;  // NaN ends at the minimum too
  if (v >= FValueMax) v = FValueMax;
  return v;
}

float TNumMngr::SetNumber(const INumAssociate* Sender, float ANum) {
  if (ANum == FValue) return FValue;
  if (FLoading) {
    FValue = ANum;
    return FValue;
  }
  if (FWrapAround) {
    const float f = FWrapMax - FWrapMin;
    if (!(f > 0)) {
      FValue = FWrapMin;  // an empty wrap range holds one value only
    } else {
      const long double g = (long double)ANum - (long double)f * std::trunc((long double)ANum / f);
      const float gs = float(g);
      FValue = gs < FWrapMin ? gs + f : (gs > FWrapMax ? gs - f : gs);
    }
  } else {
    FValue = clampToRange(ANum);
  }
  // Even when clamping gives the old value back: an edit showing an out-of-range
  // number is rewritten and OnChange fires.
  UpdateAssociates(Sender);
  DoChange();
  return FValue;
}

float TNumMngr::SetString(const INumAssociate*, const std::string& AStr, int) {
  // A minus below an unsigned range clamps to its minimum rather than being dropped.
  const TNumParse p = ParseNumberText(AStr, true);
  if (p.kind == TNumParse::Number) {
    SetNumber(nullptr, p.value);
  } else if (p.kind == TNumParse::Overflow) {
    SetOverflow(nullptr);
  } else if (p.kind == TNumParse::Error) {
    ReportNumberError(p.message);
  }
  return FValue;
}

float TNumMngr::SetOverflow(const INumAssociate* Sender) {
  FValue = FValueMin;  // so that the maximum below counts as a change
  return SetNumber(Sender, FValueMax);
}

void TNumMngr::Increment(bool IsShift) {
  float step = UseCenter ? (FValue >= FValueCenter ? AmountHigh : AmountLow) : Amount;
  SetNumber(nullptr, FValue + step * (IsShift ? 10 : 1));
}

void TNumMngr::Decrement(bool IsShift) {
  float step = UseCenter ? (FValue > FValueCenter ? AmountHigh : AmountLow) : Amount;
  SetNumber(nullptr, FValue - step * (IsShift ? 10 : 1));
}

bool TNumMngr::SetValues(float AValue, float AMin, float AMax) {
  if (AMin > AMax) return false;
  FValueMin = AMin;
  FValueMax = AMax;
  const float v = clampToRange(AValue);
  if (v != FValue)
    SetNumber(nullptr, v);
  else
    DoChange();
  return true;
}

bool TNumMngr::SetWraps(bool AWrapAround, float AMin, float AMax) {
  if (AMin > AMax) return false;
  FWrapMin = std::max(AMin, FValueMin);
  FWrapMax = std::min(AMax, FValueMax);
  SetWrapAround(AWrapAround);
  return true;
}

void TNumMngr::SetValueMin(float x) {
  if (x == FValueMin) return;
  FValueMin = x;
  if (!FLoading) {
    if (x > FWrapMin) FWrapMin = x;
    if (FValueMax < x) FValueMax = x;
    if (FValue < x) SetNumber(nullptr, x);
  }
  UpdateAssociates(nullptr);
}

void TNumMngr::SetValueMax(float x) {
  if (x == FValueMax) return;
  FValueMax = x;
  if (!FLoading) {
    if (x < FWrapMax) FWrapMax = x;
    if (FValueMin > FValueMax) FValueMin = FValueMax;
    if (FValue > FValueMax) SetNumber(nullptr, FValueMax);
  }
  UpdateAssociates(nullptr);
}

void TNumMngr::SetValueDefault(float x) {
  if (!FLoading) x = clampToRange(x);
  if (x == FValueDefault) return;
  FValueDefault = x;
  UpdateAssociates(nullptr);
}

void TNumMngr::SetValueCenter(float x) {
  if (!FLoading) x = clampToRange(x);
  FValueCenter = x;
}

void TNumMngr::SetWrapMax(float x) {
  if (x == FWrapMax) return;
  FWrapMax = x;
  if (!FLoading) {
    if (x < FWrapMin) FWrapMin = x;
    if (FValueMax < FWrapMax) FValueMax = FWrapMax;
  }
  UpdateAssociates(nullptr);
}

void TNumMngr::SetWrapAround(bool b) {
  if (b == FWrapAround) return;
  FWrapAround = b;
  UpdateAssociates(nullptr);
}

void TNumMngr::positionRange(double& lo, double& hi) const {
  lo = FWrapAround ? FWrapMin : FValueMin;
  hi = FWrapAround ? FWrapMax : FValueMax;
}

float TNumMngr::Position() const {
  double lo, hi;
  positionRange(lo, hi);
  const double v = FValue, c = FValueCenter;
  if (!UseCenter) return hi > lo ? float((v - lo) / (hi - lo)) : 0.0f;  // an empty range sits at 0
  if (v < c) return c > lo ? float((v - lo) * 0.5 / (c - lo)) : 0.0f;
  if (v > c) return hi > c ? float((v - c) * 0.5 / (hi - c) + 0.5) : 1.0f;
  return 0.5f;
}

void TNumMngr::SetPosition(float p) {
  double lo, hi;
  positionRange(lo, hi);
  const double c = FValueCenter;
  double v;
  if (!UseCenter)
    v = lo + p * (hi - lo);
  else if (p < 0.5f)
    v = lo + p * (c - lo) * 2;
  else if (p > 0.5f)
    v = c + (hi - c) * (p - 0.5) * 2;
  else
    v = c;
  SetNumber(nullptr, float(v));
}

}  // namespace zv
