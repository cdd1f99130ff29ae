// The free transform in progress, as the document sees it while one runs. Only the part
// the document reaches today: the stop flag that the transformer's long loops poll.
#pragma once
#include <atomic>

namespace zv {

class TSelectTransform {
 public:
  virtual ~TSelectTransform() = default;
  // Polled by the transformer's long passes, which end early while it is set.
  bool StopMergeFlag() const { return FStopMergeFlag; }
  void setStopMergeFlag(bool Value) { FStopMergeFlag = Value; }

 protected:
  std::atomic<bool> FStopMergeFlag{false};  // written by the document, read by worker loops
};

}  // namespace zv
