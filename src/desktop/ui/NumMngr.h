// The number model: one numeric setting of a form with its range, optional wrap
// range, default and step amounts, and the controls bound to it (its associates).
// Controls never keep the number: they read the model, write through it and are
// refreshed by it, so range clamping, wrapping, stepping, text parsing and the 0..1
// slider position are decided in this one place. Plain C++: the tests drive it
// directly, and the Qt controls implement INumAssociate.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zv {

class TNumMngr;

// A control bound to a model.
class INumAssociate {
 public:
  virtual ~INumAssociate() = default;
  // Redraws the control from the model.
  virtual void UpdateValues() = 0;
  // Binds to another model (null unbinds); called by a model that goes away.
  virtual void SetAssociate(TNumMngr* model) = 0;
};

// The outcome of reading a typed number.
struct TNumParse {
  enum Kind { None, Number, Overflow, Error } kind = None;
  float value = 0;
  std::string message;  // for Error: what the user is told, the error's name first
};
// Keeps digits, one leading minus (when allowed) and the first decimal point, then
// converts in the C locale whatever the user's locale: "1-2" is 12, "--3" is -3,
// "1.2.3" is 1.23. An empty text, a lone minus or a lone point give no number; what
// survives the filter and still is no number ("-.") is an Error whose message names
// the conversion error and says what went wrong.
TNumParse ParseNumberText(const std::string& text, bool allowMinus);
// The key filter of the number edits: would this character survive the filter?
bool IsNumberChar(char32_t c, bool minusAllowed, bool separatorAllowed);
// The model's value as a control shows it: a printf pattern with one double argument,
// always in the C locale.
std::string FormatNumber(const std::string& pattern, float value);

class TNumMngr {
 public:
  TNumMngr();
  TNumMngr(const TNumMngr&) = delete;
  TNumMngr& operator=(const TNumMngr&) = delete;
  // Unbinds every associate still bound.
  virtual ~TNumMngr();

  int Add(INumAssociate* a);
  int Remove(INumAssociate* a);
  bool UpdateAssociates(const INumAssociate* except);

  // The one entry through which the value changes; Sender is not refreshed.
  float SetNumber(const INumAssociate* Sender, float ANum);
  float SetString(const INumAssociate* Sender, const std::string& AStr, int Radix = 10);
  // A typed number too large for the value: it ends at the maximum, and the associates
  // and OnChange hear of it even when the value was the maximum already.
  float SetOverflow(const INumAssociate* Sender);
  void Reset() { SetNumber(nullptr, FValueDefault); }
  void Increment(bool IsShift);
  void Decrement(bool IsShift);
  bool SetValues(float AValue, float AMin, float AMax);
  bool SetWraps(bool AWrapAround, float AMin, float AMax);

  float Value() const { return FValue; }
  void SetValue(float v) { SetNumber(nullptr, v); }
  float ValueMin() const { return FValueMin; }
  float ValueMax() const { return FValueMax; }
  float ValueDefault() const { return FValueDefault; }
  float WrapMin() const { return FWrapMin; }
  float WrapMax() const { return FWrapMax; }
  void SetValueMin(float x);
  void SetValueMax(float x);
  void SetValueDefault(float x);
  void SetValueCenter(float x);
  void SetWrapMax(float x);
  void SetWrapAround(bool b);

  // Plain fields.
  float Amount = 1;
  bool UseCenter = false;
  float AmountLow = 1;
  float AmountHigh = 1;

  float Position() const;
  void SetPosition(float p);

  // While a form is being built from stored values the setters keep what they are
  // given and skip every cross-adjustment.
  void SetLoading(bool b) { FLoading = b; }

  std::function<void(TNumMngr*)> OnChange;
  // Shows that a typed number could not be converted: the program's error box unless
  // replaced (a test reads the text instead of closing a box).
  std::function<void(const std::string&)> OnNumberError;
  // Tells the user through OnNumberError; while one such message is up, a second (the
  // focus leaving the edit for the box commits the same text again) is not shown.
  void ReportNumberError(const std::string& message) const;

 protected:
  virtual void DoChange() {
    if (OnChange) OnChange(this);
  }

 private:
  float clampToRange(float v) const;
  void positionRange(double& lo, double& hi) const;

  std::vector<INumAssociate*> FAssociates;
  float FValueMin = 0, FValueMax = 255, FValueDefault = 0, FValue = 0;
  float FValueCenter = 0;
  bool FWrapAround = false;
  float FWrapMin = 0, FWrapMax = 255;
  bool FLoading = false;
};

}  // namespace zv
