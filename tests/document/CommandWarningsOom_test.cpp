// The painter is told when memory runs short, and telling never needs memory that is not
// there. Before, the warning of an unexpected failure built its words on the heap and
// threw out of the command's own handler.
#include <gtest/gtest.h>

#include <string>

#include "document/Paper.h"
#include "oomInjection.h"
#include "platform/Notice.h"

namespace zvt_document_CommandWarningsOom_test {

using namespace zv;

TEST(CommandWarningsOom, AnUnexpectedFailureIsToldWithoutThrowing) {
  TPaper p{&headlessPaperHost(), 64, 64};
  // Longer than any text kept inside a string object: its copy needs the heap.
  const char* what = "the stream ended in the middle of a record that was being read";
  bool finished = false;
  for (long n = 0; n < 100 && !finished; ++n) {
    CCountingNotice told;
    const SOomRun r = runFailingAt(n, [&] {
      p.err_stdHandler(what);
      return true;
    });
    finished = !r.failed;
    EXPECT_FALSE(r.escaped) << "allocation " << n;
    EXPECT_GT(told.count(), 0) << "allocation " << n;
  }
  EXPECT_TRUE(finished);
}

}  // namespace zvt_document_CommandWarningsOom_test
