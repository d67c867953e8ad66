#include "SettingsTestSupport.h"

#include "ui/design/AppAppearance.h"
#include "ui/design/QuorrinBrand.h"
#include "ui/panels/AcknowledgementsWindowController.h"
#include "ui/panels/HotkeyRecorderControl.h"

#include "Platform/hotkeys/testing/FakeGlobalHotKeys.h"
#include "core/HotkeyManager.h"

#include <QDir>
#include <QFileInfo>
#include <QVBoxLayout>

// Pictures of the Settings page, the hot-key recorder and the acknowledgements window for people to
// look at, light, dark and at the largest text, under build/ui-gallery/settings/.

using namespace settings_test;

namespace {

const QString area = QStringLiteral("settings");

// A view on the main window's background with room around it.
std::unique_ptr<QWidget> framed(QWidget* content) {
    auto frame = std::make_unique<QWidget>();
    setAdaptiveColors(frame.get(), QuorrinBrand::gray50(), std::nullopt);
    auto* layout = new QVBoxLayout(frame.get());
    layout->setContentsMargins(20, 16, 20, 16);
    layout->addWidget(content);
    frame->adjustSize();
    return frame;
}

class SettingsGallery : public SettingsFixture {
protected:
    // The whole column at once: the page as tall as its content, on the window's background.
    std::unique_ptr<QWidget> wholePage() {
        auto frame = std::make_unique<QWidget>();
        setAdaptiveColors(frame.get(), QuorrinBrand::gray50(), std::nullopt);
        auto* layout = new QVBoxLayout(frame.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto* view = new SettingsPanelView(services());
        layout->addWidget(view);
        frame->resize(680, 400);
        frame->show();
        settle();
        frame->resize(680, view->widget()->sizeHint().height());
        settle();
        return frame;
    }
};

TEST_F(SettingsGallery, SavesThePageTheRecorderAndTheWindow) {
    sessionHeld = true;
    user = person(false);
    store.recordRewriteEvent("task_management", "draft", "rewrite");
    saveGalleryVariants([this] { return wholePage(); }, area, QStringLiteral("page"));
    sessionHeld = false;
    user.reset();
    saveGalleryVariants([this] { return wholePage(); }, area, QStringLiteral("page-signed-out"));

    saveGalleryVariants([] { return framed(new HotkeyRecorderControl); }, area, QStringLiteral("recorder"));
    saveGalleryVariants(
        [] {
            auto* recorder = new HotkeyRecorderControl;
            recorder->accessibilityPerformPress();
            return framed(recorder);
        },
        area, QStringLiteral("recorder-recording"));
    {
        FakeGlobalHotKeys keys;
        Config defaults{Config::Values::compiledDefaults()};
        HotkeyManager manager(&keys, &defaults);
        keys.nextStatus = GlobalHotKeys::Status::Taken;
        manager.install();
        saveGalleryVariants([] { return framed(new HotkeyRecorderControl); }, area,
                            QStringLiteral("recorder-taken"));
        keys.nextStatus = GlobalHotKeys::Status::Registered;
        manager.install();
    }
    saveGalleryVariants([] { return std::make_unique<AcknowledgementsWindowController>(); }, area,
                        QStringLiteral("acknowledgements"));

    for (const char* name : {"page-light", "page-dark", "page-largest", "recorder-light",
                             "recorder-recording-dark", "recorder-taken-light", "acknowledgements-largest"})
        EXPECT_TRUE(QFileInfo::exists(
            QDir(PONDREL_BUILD_DIR)
                .filePath(QStringLiteral("ui-gallery/settings/%1.png").arg(QLatin1String(name)))))
            << name;
}

} // namespace
