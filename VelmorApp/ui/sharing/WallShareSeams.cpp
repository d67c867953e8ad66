#include "ui/sharing/WallShareSeams.h"
#include "ui/sharing/WallShareRenderer.h"

#include <QDir>
#include <QUuid>

#include <memory>
#include <mutex>

namespace WallShareRenderer {

namespace {

std::mutex mutex;
std::shared_ptr<const Testing::Hooks> installed;

std::shared_ptr<const Testing::Hooks> current() {
    std::lock_guard lock(mutex);
    return installed;
}

} // namespace

void Testing::install(Hooks hooks) {
    auto next = std::make_shared<const Hooks>(std::move(hooks));
    std::lock_guard lock(mutex);
    installed = std::move(next);
}

void Testing::reset() {
    std::lock_guard lock(mutex);
    installed.reset();
}

QString Seams::outputFolder() {
    if (const auto hooks = current(); hooks && hooks->folder)
        return hooks->folder();
    return QDir::tempPath();
}

QString Seams::uniquePart() {
    if (const auto hooks = current(); hooks && hooks->uniquePart)
        return hooks->uniquePart();
    // The first group of a fresh UUID: eight upper-case hexadecimal digits.
    return QUuid::createUuid().toString(QUuid::WithoutBraces).left(8).toUpper();
}

bool Seams::fails(int code) {
    const auto hooks = current();
    return hooks && hooks->fails && hooks->fails(code);
}

std::optional<std::optional<QImage>> Seams::brandIcon() {
    if (const auto hooks = current())
        return hooks->brandIcon;
    return std::nullopt;
}

} // namespace WallShareRenderer
