// User-facing warnings raised deep in the engine (a block commit that ran out of
// memory, a mask that could not be made). The desktop program installs a handler
// that shows a message box; headless runs keep the quiet default, which records
// the last text so a batch render can end with its result code.
#pragma once
#include <functional>
#include <string>

namespace zv {

class INotice {
 public:
  virtual ~INotice() = default;
  virtual void showWarning(const std::string& text) = 0;
};

// The handler in use; never null.
INotice& notice();
// Installs a handler (not owned); null restores the quiet default.
void setNotice(INotice* handler);

// While it lives, counts the warnings shown and hands each on to the handler it
// replaced: a caller learns whether a step (a document's load) warned at all.
class CCountingNotice : public INotice {
 public:
  CCountingNotice();
  ~CCountingNotice() override;
  CCountingNotice(const CCountingNotice&) = delete;
  CCountingNotice& operator=(const CCountingNotice&) = delete;
  void showWarning(const std::string& text) override;
  int count() const { return FCount; }

 private:
  INotice* FPrevious;  // as installed: null for the quiet default
  int FCount = 0;
};

// Shows fmt filled with a word (%s) and a status code (%d), cut at 255 characters.
void warnStatus(const char* fmt, const char* word, int code);
// The same unless code is 0 (success); true when it is.
bool warnUnlessOk(const char* fmt, const char* word, int code);
// A file's read or save that failed warns, naming what the file holds ("tone set");
// true when it did not fail.
bool warnUnlessRead(const char* what, int code);
bool warnUnlessSaved(const char* what, int code);

// The quiet default: remembers the warnings instead of showing them.
// While it lives, hands every warning to `route` in place of the handler it replaced,
// which is installed again afterwards: a caller that must show a warning at once, or
// fold a step's warnings into its own, takes them over for that step.
class CRoutedNotice : public INotice {
 public:
  explicit CRoutedNotice(std::function<void(const std::string&)> route);
  ~CRoutedNotice() override;
  CRoutedNotice(const CRoutedNotice&) = delete;
  CRoutedNotice& operator=(const CRoutedNotice&) = delete;
  void showWarning(const std::string& text) override { FRoute(text); }

 private:
  std::function<void(const std::string&)> FRoute;
  INotice* FPrevious;
};

class CQuietNotice : public INotice {
 public:
  void showWarning(const std::string& text) override;
  int count() const { return FCount; }
  const std::string& last() const { return FLast; }

 private:
  int FCount = 0;
  std::string FLast;
};

}  // namespace zv
