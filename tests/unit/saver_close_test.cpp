// The system closing the saver window (a close request, the end of the
// session) ends the saver like any other way out: the pointer comes back.
#include <gtest/gtest.h>

#include "fake_runtime.h"
#include "nocto.h"

namespace nupika {
namespace {

using testing::FakeRuntime;
using testing::ProgramEnded;

TEST(SaverClose, EndsTheProgramWithThePointerBackWhateverTheCounterWas) {
  for (const int before : {0, -1, -5, 3}) {
    SCOPED_TRACE(before);
    FakeRuntime rt;
    rt.cursor = PointerCounter{before};
    Nocto nocto(rt);
    nocto.Load();
    EXPECT_LT(rt.cursor.Value(), 0);
    EXPECT_THROW(nocto.Close(), ProgramEnded);
    EXPECT_EQ(rt.ended, 1);
    EXPECT_GE(rt.cursor.Value(), 0);
  }
}

}  // namespace
}  // namespace nupika
