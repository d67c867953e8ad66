#include "TrayPanel.h"

#include <algorithm>
#include <mutex>

namespace {

std::mutex slotMutex;
std::shared_ptr<TrayPanel>& slot() {
    static std::shared_ptr<TrayPanel> instance;
    return instance;
}

} // namespace

std::shared_ptr<TrayPanel> TrayPanel::current() {
    std::lock_guard lock(slotMutex);
    if (!slot())
        slot() = makeX11TrayPanel();
    return slot();
}

void TrayPanel::install(std::shared_ptr<TrayPanel> panel) {
    std::lock_guard lock(slotMutex);
    slot() = std::move(panel);
}

std::optional<double> medianLuminance(const std::vector<quint32>& rgbPixels) {
    if (rgbPixels.empty())
        return std::nullopt;
    std::vector<double> values;
    values.reserve(rgbPixels.size());
    for (const quint32 rgb : rgbPixels) {
        const double r = ((rgb >> 16) & 0xFF) / 255.0, g = ((rgb >> 8) & 0xFF) / 255.0,
                     b = (rgb & 0xFF) / 255.0;
        values.push_back(0.2126 * r + 0.7152 * g + 0.0722 * b);
    }
    const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}
