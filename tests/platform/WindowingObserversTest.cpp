#include "Platform/windowing/Windowing.h"
#include "Platform/windowing/testing/FakeWindowing.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

void drainEvents() {
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Compositor changes are queued to the main thread (from whatever thread saw them), reach every
// observer still registered when they are delivered, and stop once the facility is gone.
TEST(WindowingObservers, ChangesArriveOnTheMainThreadOnlyForObserversStillThere) {
    auto windowing = std::make_shared<FakeWindowing>();
    std::vector<bool> first, second;
    std::vector<bool> onMain;
    Windowing::Token secondToken = 0;
    windowing->addCompositorObserver([&](bool active) {
        first.push_back(active);
        onMain.push_back(QThread::currentThread() == QCoreApplication::instance()->thread());
        windowing->removeCompositorObserver(secondToken); // removed mid-delivery: never called
    });
    secondToken = windowing->addCompositorObserver([&](bool active) { second.push_back(active); });

    std::thread worker([&] { windowing->setCompositorActive(true); });
    worker.join();
    EXPECT_TRUE(first.empty()) << "delivered through the event loop, never inline";
    drainEvents();
    EXPECT_EQ(first, std::vector<bool>{true});
    EXPECT_TRUE(second.empty());
    EXPECT_EQ(onMain, std::vector<bool>{true});

    windowing->setCompositorActive(true); // no change, no notice
    windowing->setCompositorActive(false);
    windowing.reset(); // queued, then the facility goes
    drainEvents();
    EXPECT_EQ(first, std::vector<bool>{true});
}

TEST(WindowingObservers, InstalledDoubleIsTheCurrentOne) {
    auto fake = std::make_shared<FakeWindowing>();
    fake->isAvailable = false;
    Windowing::install(fake);
    EXPECT_EQ(Windowing::current(), fake);
    EXPECT_FALSE(Windowing::current()->compositorActive());
    EXPECT_FALSE(Windowing::current()->setInputShape(7, QRegion()));
    fake->isAvailable = true;
    EXPECT_TRUE(Windowing::current()->setInputShape(7, QRegion()));
    EXPECT_EQ(fake->inputShapes.at(7), QRegion());
    Windowing::install(nullptr);
}

} // namespace
