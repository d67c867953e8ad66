// The accessibility banner's tap on the test desktop's own accessibility bus: with accessibility
// switched off, a tap switches it on (nothing opened, since that is enough), and the desktop's setting
// is put back afterwards.
#include "ui/design/BrandButton.h"
#include "ui/menubar/PopoverContentView.h"

#include "Platform/accessibility/Accessibility.h"
#include "Platform/foundation/UserDefaults.h"
#include "Platform/workspace/testing/ScriptedWorkspace.h"
#include "recaps/MilestoneStore.h"
#include "store/Database.h"
#include "support/AtspiReader.h"
#include "support/TempRoot.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QTest>
#include <gtest/gtest.h>

namespace {

std::optional<bool> readIsEnabled(QDBusInterface& properties) {
    const QDBusReply<QDBusVariant> reply = properties.call(
        QStringLiteral("Get"), QStringLiteral("org.a11y.Status"), QStringLiteral("IsEnabled"));
    if (!reply.isValid())
        return std::nullopt;
    return reply.value().variant().toBool();
}

bool writeIsEnabled(QDBusInterface& properties, bool on) {
    const QDBusMessage reply =
        properties.call(QStringLiteral("Set"), QStringLiteral("org.a11y.Status"), QStringLiteral("IsEnabled"),
                        QVariant::fromValue(QDBusVariant(on)));
    return reply.type() == QDBusMessage::ReplyMessage;
}

TEST(PopoverContentTrust, TheBannerTapTurnsTheDesktopsAccessibilityOn) {
    if (const auto missing = missingTestDesktop())
        GTEST_SKIP() << missing->toStdString();
    QDBusInterface properties(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                              QStringLiteral("org.freedesktop.DBus.Properties"),
                              QDBusConnection::sessionBus());
    const std::optional<bool> original = readIsEnabled(properties);
    ASSERT_TRUE(original) << "the test desktop's accessibility bus does not answer";
    ASSERT_TRUE(writeIsEnabled(properties, false));
    ASSERT_EQ(readIsEnabled(properties), false);

    TempRoot root;
    Database store(root.path() + QStringLiteral("/store.db"));
    store.open();
    UserDefaults defaults;
    MilestoneStore milestones(defaults, &store);
    auto workspace = std::make_shared<ScriptedWorkspace>();
    PopoverContentView::Dependencies d;
    d.store = &store;
    d.milestones = &milestones;
    d.accessibility = Accessibility::current(); // the desktop's own
    d.workspace = workspace;
    d.firstFive.defaults = &defaults;
    PopoverContentView view(std::move(d));
    view.show();
    view.setAccessibilityBannerVisible(true);
    QTest::mouseClick(view.axBanner(), Qt::LeftButton);

    EXPECT_EQ(readIsEnabled(properties), true);
    EXPECT_TRUE(workspace->openedURLs().empty()) << "on already: no settings to open";
    EXPECT_TRUE(writeIsEnabled(properties, *original));
    EXPECT_EQ(readIsEnabled(properties), *original);
}

} // namespace
