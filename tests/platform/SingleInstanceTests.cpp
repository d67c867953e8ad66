#include "Platform/singleinstance/SingleInstance.h"
#include "support/PrivateSessionBus.h"

#include <gtest/gtest.h>

namespace {

using Claim = SingleInstance::Claim;

TEST(SingleInstance, OneHolderAtATimeAndReleaseHandsTheNameOn) {
    PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning());
    auto first = makeSessionBusSingleInstance(bus.address());
    auto second = makeSessionBusSingleInstance(bus.address());

    EXPECT_EQ(first->claim("com.quorrin.velmorith"), Claim::Claimed);
    EXPECT_EQ(first->claim("com.quorrin.velmorith"), Claim::Claimed); // again: still ours
    EXPECT_EQ(second->claim("com.quorrin.velmorith"), Claim::HeldByAnother);

    first->release();
    EXPECT_EQ(second->claim("com.quorrin.velmorith"), Claim::Claimed);
    EXPECT_EQ(first->claim("com.quorrin.velmorith"), Claim::HeldByAnother);

    // Ending the holder gives the name back as well.
    second.reset();
    EXPECT_EQ(first->claim("com.quorrin.velmorith"), Claim::Claimed);
}

TEST(SingleInstance, NoBusIsUnavailable) {
    auto instance = makeSessionBusSingleInstance("unix:path=/nonexistent/pondrel-test-bus");
    EXPECT_EQ(instance->claim("com.quorrin.velmorith"), Claim::Unavailable);
    instance->release(); // harmless
}

} // namespace
