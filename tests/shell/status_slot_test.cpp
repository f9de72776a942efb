#include "shell/status_slot.h"

#include <gtest/gtest.h>

TEST(StatusSlot, AsksForAMessageOnlyForAChangeWhileNoneIsOnItsWay) {
  StatusSlot slot;
  EXPECT_TRUE(slot.Put("Connecting to site 'A'", CheckState::Connecting));
  // Changes while the message is on its way join it; the latest is taken.
  EXPECT_FALSE(slot.Put("10% downloaded from 'A'", CheckState::Quarter0));
  EXPECT_FALSE(slot.Put("30% downloaded from 'A'", CheckState::Quarter1));
  StatusSlot::Status taken = slot.Take();
  EXPECT_EQ(taken.Text, "30% downloaded from 'A'");
  EXPECT_EQ(taken.State, CheckState::Quarter1);
  // The same status again is no change, however often a body piece repeats it.
  EXPECT_FALSE(slot.Put("30% downloaded from 'A'", CheckState::Quarter1));
  // The same text with another icon is one.
  EXPECT_TRUE(slot.Put("30% downloaded from 'A'", CheckState::Idle));
  slot.Take();
  EXPECT_TRUE(slot.Put("Ready", CheckState::Idle));
  taken = slot.Take();
  EXPECT_EQ(taken.Text, "Ready");
  EXPECT_EQ(taken.State, CheckState::Idle);
}
