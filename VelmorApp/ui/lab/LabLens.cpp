#include "LabLens.h"

#include "ui/design/QuorrinBrand.h"

using ThinkingLabComputer::Lens;

namespace LabLens {

QString longLabel(Lens lens) {
    return ThinkingLabComputer::lensName(lens);
}

QString shortLabel(Lens lens) {
    switch (lens) {
    case Lens::im:
        return QStringLiteral("Info");
    case Lens::tm:
        return QStringLiteral("Task");
    case Lens::bo:
        return QStringLiteral("Breadth");
    case Lens::q:
        return QStringLiteral("Quant");
    }
    return {};
}

QString description(Lens lens) {
    switch (lens) {
    case Lens::im:
        return QStringLiteral("Gathering and checking what's known before acting.");
    case Lens::tm:
        return QStringLiteral("Breaking work into ordered steps; sequencing; keeping the thread.");
    case Lens::bo:
        return QStringLiteral("Asking for other angles, options, perspectives.");
    case Lens::q:
        return QStringLiteral("Bringing numbers, trade-offs, measurable terms.");
    }
    return {};
}

const BrandColor& color(Lens lens) {
    return QuorrinBrand::measureColor(ThinkingLabComputer::measureKey(lens));
}

BrandColor textColor(Lens lens) {
    return QuorrinBrand::measureTextColor(ThinkingLabComputer::measureKey(lens));
}

} // namespace LabLens
