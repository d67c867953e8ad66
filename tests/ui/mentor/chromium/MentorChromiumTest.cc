// The mentor's chord over a chat page in Chromium on the test desktop: Chromium keeps the focus,
// its text area takes no value write, so the accepted rewrite is pasted over the draft.
#include "DesktopSupport.h"
#include "MentorProbe.h"

#include "Platform/input/testing/XTestDriver.h"
#include "Platform/workspace/X11Workspace.h"
#include "support/ChromiumBrowser.h"

#include <gtest/gtest.h>

using namespace desktop;
using namespace mentordesktop;
using namespace std::chrono_literals;

namespace {

const QString draft = QStringLiteral("Please help me plan the launch of the new app");

const QByteArray page = R"(<!doctype html>
<html><head><title>Claude</title></head><body>
<textarea id="prompt-textarea" placeholder="Message Claude" style="width:600px;height:120px">Please help me plan the launch of the new app</textarea>
<script>window.addEventListener('load', () => document.getElementById('prompt-textarea').focus());</script>
</body></html>
)";

TEST(MentorChromiumTest, ChordOverTheChatPagePastesTheRewriteAndChromiumKeepsTheFocus) {
    if (auto missing = chromiumMissing())
        GTEST_SKIP() << missing->toStdString();
    ASSERT_TRUE(enterTestDisplay()) << "no X display: run the tests through tests/run-in-session.sh";
    XTestDriver x;
    ASSERT_TRUE(x.available());
    auto workspace = std::make_shared<X11Workspace>();
    ChromiumPage chromium(page);
    const pid_t browser = chromium.browser.pid();
    auto fieldValue = [&] {
        auto& ax = *Accessibility::current();
        const auto focused =
            ax.copyAttributeValue(ax.application(browser), QStringLiteral("AXFocusedUIElement"));
        if (!focused.ok() || !focused.value.element())
            return QString();
        return textAttribute(ax, *focused.value.element(), QStringLiteral("AXValue"));
    };
    auto frontPid = [&] {
        const auto front = workspace->frontmostApplication();
        return front ? front->processIdentifier : 0;
    };
    ASSERT_TRUE(waitUntil([&] { return frontPid() == browser && fieldValue() == draft; }, 30s))
        << "Chromium never showed the page's text area focused in front";

    MentorProbe probe;
    ASSERT_TRUE(probe.started());
    pressChord(x);
    ASSERT_TRUE(probe.awaitState(QStringLiteral("loading"), 15000)) << probe.log().toStdString();
    ASSERT_TRUE(probe.awaitState(QStringLiteral("rewrite"), 15000)) << probe.log().toStdString();
    EXPECT_EQ(frontPid(), browser);
    const QString rewrite = probe.value();
    ASSERT_FALSE(rewrite.isEmpty());

    const auto use = probe.rect(QStringLiteral("accept"));
    ASSERT_TRUE(use);
    click(x, use->center());
    ASSERT_TRUE(probe.awaitDismissed());
    EXPECT_TRUE(waitUntil([&] { return fieldValue() == rewrite; }, 5s)) << fieldValue().toStdString();
    EXPECT_EQ(frontPid(), browser);
    EXPECT_TRUE(
        probe.log().contains(QStringLiteral("MentorCoordinator: accepted (task_management, writeback=false")))
        << probe.log().toStdString();
    x.releaseAll();
}

} // namespace
