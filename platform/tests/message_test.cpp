/*
 * Checks that messages reach the innermost installed sink in order, and that numbered arguments
 * are put into the text.
 */
#include "platform/message.h"

#include <gtest/gtest.h>

#include "res/strings.h"

namespace frettle {
namespace {

TEST(Message, RecordingSinkSeesIdsInOrderAndIsRemovedAfterScope) {
  RecordingMessageSink outer;
  ScopedMessageSink install_outer(&outer);
  {
    RecordingMessageSink inner(kAnswerNo);
    ScopedMessageSink install_inner(&inner);
    EXPECT_EQ(kAnswerNo, ShowMessage(918, MsgIcon::Question));
    ShowMessage(3016, MsgIcon::Information, {"/songs/a.mid"});
    EXPECT_EQ((std::vector<int>{918, 3016}), inner.Ids());
    EXPECT_EQ("/songs/a.mid", inner.All()[1].args[0]);
  }
  // The inner scope has ended, so 904 must land in outer, which shows that the destructor put the
  // previous sink back.
  ShowMessage(904);
  EXPECT_EQ(std::vector<int>{904}, outer.Ids());
}

TEST(Strings, FormatReplacesNumberedArguments) {
  EXPECT_EQ("/x.mid このファイルは、開けませんでした。", FormatString(3016, {"/x.mid"}));
  EXPECT_EQ("", LoadString(1));
}

}  // namespace
}  // namespace frettle
