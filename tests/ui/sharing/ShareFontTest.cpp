// The faces the share images draw with: the brand's own, whatever the machine has installed.
#include "ShareTestSupport.h"

#include "ui/sharing/ShareText.h"

#include <QRawFont>

TEST(ShareFonts, TheFixedTextsAreInInterAndHeavyIsExtraBold) {
    // "·" (header, kickers, statistics), "→" (footer, landing line), "–" (week range), "—" (empty day).
    const QString symbols = QStringLiteral("\u00B7\u2192\u2013\u2014");
    for (int weight : {400, 500, 600, 700, 800}) {
        const QRawFont raw = QRawFont::fromFont(ShareText::font(26, weight));
        ASSERT_TRUE(raw.isValid()) << weight;
        EXPECT_EQ(raw.familyName(), QStringLiteral("Inter")) << weight;
        for (const QChar c : symbols)
            EXPECT_TRUE(raw.supportsCharacter(c)) << weight << " U+" << std::hex << int(c.unicode());
    }
    const QRawFont heavy = QRawFont::fromFont(ShareText::font(58, 800));
    EXPECT_EQ(heavy.styleName(), QStringLiteral("Extra Bold"));
    EXPECT_EQ(heavy.weight(), QFont::ExtraBold);
    EXPECT_EQ(QRawFont::fromFont(ShareText::font(22, 700)).styleName(), QStringLiteral("Bold"));
    // Sized in canvas pixels, never by a screen's resolution.
    EXPECT_EQ(ShareText::font(26).pixelSize(), 26);
    EXPECT_DOUBLE_EQ(QRawFont::fromFont(ShareText::font(26)).pixelSize(), 26);
    EXPECT_EQ(ShareText::font(26).hintingPreference(), QFont::PreferNoHinting);
}
