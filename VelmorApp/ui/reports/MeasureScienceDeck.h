#pragma once

#include "ui/reports/MeasureGuideCatalog.h"

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class BrandButton;
class MeasureCardView;
class QScrollArea;
class QTimer;
class QVariantAnimation;

// The Measures page's centrepiece: a panel on the research behind the measures with two links, a row
// with previous/next arrows, a horizontal carousel of one card per guide that always comes to rest on
// a whole card, and a row of page dots.
//
// Cards stand at a fixed stride, so the card under the scroll position follows from the position
// alone: while the user scrolls, the dots and arrows follow it, and 0.12 s after the last movement the
// carousel glides (0.25 s) to the nearest card. Moves the deck makes itself are not taken for the
// user's. Main thread only.
class MeasureScienceDeck final : public QWidget {
    Q_OBJECT
public:
    static constexpr int cardWidth = 460;
    static constexpr int cardSpacing = 12;
    static constexpr int stride = cardWidth + cardSpacing;
    static constexpr int settleDelayMs = 120;
    static constexpr int snapDurationMs = 250;
    static constexpr int dotSize = 7;
    static constexpr int dotActiveWidth = 20;

    // The two links' addresses, by tag: the maker's home page and the study's announcement.
    using LinkAddresses = std::array<QString, 2>;
    static LinkAddresses buildLinkAddresses();
    static const std::array<QString, 2>& linkTitles();

    // The catalog's guides and the build's addresses.
    explicit MeasureScienceDeck(QWidget* parent = nullptr);
    MeasureScienceDeck(std::vector<MeasureGuideCatalog::Guide> guides, LinkAddresses addresses,
                       QWidget* parent = nullptr);
    ~MeasureScienceDeck() override;

    // The card under a scroll offset: x / stride rounded half away from zero, kept to the cards
    // (0 without any).
    static int nearestIndex(double x, int count);
    // An address the links may open: http or https with a host, parsed strictly; none otherwise.
    static std::optional<QUrl> openableURL(const QString& address);

    // Moves to a card (clamped to the cards), gliding or on the next turn of the event loop.
    void go(int index, bool animated);
    void prevTapped();
    void nextTapped();
    void dotTapped(int index);
    // Opens link `tag`'s address in the browser; an unknown tag or an unusable address does nothing.
    void openSource(int tag);

    int currentIndex() const { return currentIndex_; }
    bool isSnapping() const { return isSnapping_; }
    // The card under the carousel's current scroll offset.
    int nearestIndex() const;
    const std::vector<MeasureGuideCatalog::Guide>& guides() const { return guides_; }

    QScrollArea* carousel() const { return scroll_; }
    QWidget* track() const { return track_; }
    const std::vector<MeasureCardView*>& cards() const { return cards_; }
    const std::vector<QWidget*>& dots() const { return dots_; }
    const std::vector<BrandButton*>& linkButtons() const { return links_; }
    BrandButton* prevButton() const { return prev_; }
    BrandButton* nextButton() const { return next_; }

signals:
    // A move of the deck's own has come to rest on `index`.
    void moveFinished(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    QWidget* introPanel();
    QWidget* navRow();
    QWidget* carouselView();
    QWidget* dotsRow();
    void layoutTrack();
    void refreshChrome();
    void boundsChanged();
    void finishMove(std::uint64_t move);

    std::vector<MeasureGuideCatalog::Guide> guides_;
    LinkAddresses addresses_;
    QScrollArea* scroll_ = nullptr;
    QWidget* track_ = nullptr;
    std::vector<MeasureCardView*> cards_;
    std::vector<QWidget*> dots_;
    std::vector<BrandButton*> links_;
    BrandButton* prev_ = nullptr;
    BrandButton* next_ = nullptr;
    int currentIndex_ = 0;
    bool isSnapping_ = false;
    QTimer* settle_ = nullptr;
    QVariantAnimation* snap_ = nullptr;
    // Each move has a number; a move that another has followed ends nothing.
    std::uint64_t moves_ = 0;
    std::uint64_t snapMove_ = 0;
    QPointer<QWidget> pressedDot_;
};
