// The number model: clamping, wrapping, stepping, positions and text parsing.
#include "ui/NumMngr.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>
#include <vector>

#include "ui/MessageBox.h"

namespace zvt_ui_NumMngr_test {

using namespace zv;

namespace {
// A bound control that counts its refreshes.
struct FakeAssociate : INumAssociate {
  TNumMngr* model = nullptr;
  int updates = 0;
  void UpdateValues() override { ++updates; }
  void SetAssociate(TNumMngr* m) override {
    if (model) model->Remove(this);
    model = m;
    if (m) m->Add(this);
    UpdateValues();
  }
  ~FakeAssociate() override {
    if (model) model->Remove(this);
  }
};

struct Counted : ::testing::Test {
  TNumMngr m;
  int changes = 0;
  void SetUp() override {
    m.OnChange = [this](TNumMngr*) { ++changes; };
  }
};
}  // namespace

TEST_F(Counted, ClampsAndNotifiesEvenWhenTheClampGivesTheOldValue) {
  FakeAssociate a;
  a.SetAssociate(&m);
  m.SetValue(100);
  changes = 0;
  a.updates = 0;
  EXPECT_EQ(m.SetNumber(nullptr, 300), 255);
  EXPECT_EQ(changes, 1);
  m.SetNumber(nullptr, 255);  // equal: nothing
  EXPECT_EQ(changes, 1);
  m.SetNumber(nullptr, 300);  // clamps back to 255, still a change of what was asked
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(a.updates, 2);
  m.SetNumber(&a, 5);  // the sender is not refreshed
  EXPECT_EQ(a.updates, 2);
  m.SetNumber(nullptr, std::nanf(""));
  EXPECT_EQ(m.Value(), 0);
}

TEST_F(Counted, WrapsAroundTheWrapRange) {
  m.SetValues(0, -180, 180);
  ASSERT_TRUE(m.SetWraps(true, -180, 180));
  struct Case {
    float in, out;
  };
  for (Case c : {Case{190, -170}, {-190, 170}, {540, 180}, {180, 180}, {-30, -30}}) {
    m.SetNumber(nullptr, 0.5f);
    EXPECT_EQ(m.SetNumber(nullptr, c.in), c.out) << c.in;
  }
  // An empty wrap range holds its one value instead of dividing by zero.
  m.SetWraps(true, 10, 10);
  EXPECT_EQ(m.SetNumber(nullptr, 77), 10);
}

TEST_F(Counted, PositionWithACentre) {
  m.SetValues(0, 0, 100);
  m.UseCenter = true;
  m.SetValueCenter(10);
  for (auto [v, p] : {std::pair{10.f, .5f}, {5.f, .25f}, {55.f, .75f}, {0.f, 0.f}, {100.f, 1.f}}) {
    m.SetValue(v);
    EXPECT_FLOAT_EQ(m.Position(), p) << v;
  }
  m.SetPosition(0.75f);
  EXPECT_FLOAT_EQ(m.Value(), 55);
  m.UseCenter = false;
  m.SetPosition(0.25f);
  EXPECT_FLOAT_EQ(m.Value(), 25);
  m.SetValues(3, 3, 3);  // an empty range sits at 0
  EXPECT_EQ(m.Position(), 0);
}

TEST_F(Counted, SteppingAroundTheCentre) {
  m.SetValues(50, 0, 1000);
  m.UseCenter = true;
  m.SetValueCenter(50);
  m.AmountLow = 1;
  m.AmountHigh = 10;
  m.Increment(false);
  EXPECT_EQ(m.Value(), 60);
  m.SetValue(50);
  m.Decrement(false);
  EXPECT_EQ(m.Value(), 49);
  m.SetValue(50);
  m.Increment(true);
  EXPECT_EQ(m.Value(), 150);
  m.SetValue(50);
  m.Decrement(true);
  EXPECT_EQ(m.Value(), 40);
}

TEST_F(Counted, RangeSettersKeepTheInvariant) {
  m.SetValue(20);
  m.SetValueMin(50);
  EXPECT_EQ(m.WrapMin(), 50);
  EXPECT_EQ(m.Value(), 50);
  FakeAssociate a;
  a.SetAssociate(&m);
  a.updates = 0;
  changes = 0;
  EXPECT_FALSE(m.SetValues(7, 10, 5));
  EXPECT_EQ(m.ValueMin(), 50);
  EXPECT_TRUE(m.SetValues(50, 0, 255));  // the same value: OnChange without a refresh
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(a.updates, 0);
  // While loading, values are kept as given.
  m.SetLoading(true);
  m.SetValue(999);
  EXPECT_EQ(m.Value(), 999);
  m.SetLoading(false);
}

TEST(NumMngrParse, TextTable) {
  struct Case {
    const char* text;
    bool minus;
    TNumParse::Kind kind;
    float value;
  };
  const Case cases[] = {
      {"-12.5", true, TNumParse::Number, -12.5f},
      {"1-2", true, TNumParse::Number, 12},
      {"--3", true, TNumParse::Number, -3},
      {"1.2.3", true, TNumParse::Number, 1.23f},
      {"-", true, TNumParse::None, 0},
      {".", true, TNumParse::None, 0},
      {"abc", true, TNumParse::None, 0},
      {"-5", false, TNumParse::Number, 5},
      {"", true, TNumParse::None, 0},
      {"-.", true, TNumParse::Error, 0},
      {"1e5", true, TNumParse::Number, 15},
      {"9999999999999999999999999999999999999999", true, TNumParse::Overflow, 0},
  };
  for (const Case& c : cases) {
    const TNumParse p = ParseNumberText(c.text, c.minus);
    EXPECT_EQ(p.kind, c.kind) << c.text;
    if (c.kind == TNumParse::Number) {
      EXPECT_FLOAT_EQ(p.value, c.value) << c.text;
    }
  }
}

TEST(NumMngrParse, CLocaleWhateverTheUserLocale) {
  // A locale with a decimal comma must change neither reading nor writing.
  const char* loc = std::setlocale(LC_ALL, "de_DE.UTF-8");
  EXPECT_FLOAT_EQ(ParseNumberText("2.5", false).value, 2.5f);
  EXPECT_EQ(FormatNumber("%1.2f", 2.5f), "2.50");
  std::setlocale(LC_ALL, "C");
  (void)loc;
  EXPECT_EQ(FormatNumber("%1.0f", 42.4f), "42");
  EXPECT_EQ(FormatNumber("%.4g", 3.14159f), "3.142");
  EXPECT_EQ(FormatNumber("%s", 1), "");  // a pattern that is not one number is refused
  EXPECT_EQ(FormatNumber("%f %f", 1), "");
}

TEST(NumMngrParse, OverflowSetsTheMaximumAndNotifies) {
  TNumMngr m;
  int changes = 0;
  m.OnChange = [&](TNumMngr*) { ++changes; };
  m.SetValue(255);
  changes = 0;
  m.SetString(nullptr, "1" + std::string(60, '0'));
  EXPECT_EQ(m.Value(), 255);
  EXPECT_EQ(changes, 1);
  m.SetString(nullptr, "abc");
  EXPECT_EQ(changes, 1);
}

TEST(NumMngrParse, AConversionErrorIsShownThroughTheErrorBox) {
  // The routine is the program's error box, which a test replaces to read the text.
  TNumMngr m;
  auto* const* routine = m.OnNumberError.target<void (*)(const std::string&)>();
  ASSERT_NE(routine, nullptr);
  EXPECT_EQ(*routine, &ErrorMessageBox);
  std::vector<std::string> told;
  m.OnNumberError = [&](const std::string& msg) { told.push_back(msg); };
  int changes = 0;
  m.OnChange = [&](TNumMngr*) { ++changes; };
  m.SetValues(255, -10, 255);  // a minus may be typed
  changes = 0;
  m.SetString(nullptr, "-x.");
  m.SetString(nullptr, "abc");  // nothing survives the filter: no number, and no error
  // A second error while the first is still shown is not stacked on top of it.
  m.OnNumberError = [&](const std::string& msg) {
    told.push_back(msg);
    m.SetString(nullptr, "-.");
  };
  m.SetString(nullptr, "-.");
  const std::string text = "NumberConvertError: '-.' is not a valid number";
  EXPECT_EQ(told, (std::vector<std::string>{text, text}));
  EXPECT_EQ(m.Value(), 255);
  EXPECT_EQ(changes, 0);
}

TEST(NumMngrAssociates, DestroyingTheModelUnbindsAll) {
  FakeAssociate a, b, c;
  {
    TNumMngr m;
    for (auto* x : {&a, &b, &c}) x->SetAssociate(&m);
    EXPECT_EQ(m.Add(&a), 2);  // a moves to the end
    EXPECT_EQ(m.Remove(nullptr), -1);
  }
  for (auto* x : {&a, &b, &c}) EXPECT_EQ(x->model, nullptr);
}

}  // namespace zvt_ui_NumMngr_test
