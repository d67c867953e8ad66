#include <QFile>
#include <QString>

#include <gtest/gtest.h>

namespace {

// A name as the resource compiler stores it in the program: UTF-16, big-endian.
QByteArray resourceName(const QString& name) {
    QByteArray bytes;
    for (const QChar c : name) {
        bytes.append(char(c.unicode() >> 8));
        bytes.append(char(c.unicode() & 0xff));
    }
    return bytes;
}

// The libraries' resources (the legal texts of velmor, the brand fonts of velmor_ui) reach the
// program only when their objects are linked in; a static library's resources alone would be
// dropped without a word, and the texts and fonts would be missing at run time. A build whose floors
// are shared libraries carries them in those libraries, which the program loads.
TEST(ProgramResources, PondrelCarriesTheLegalTextsAndTheBrandFonts) {
    QFile program(QStringLiteral(PONDREL_BUILD_DIR "/VelmorApp/Pondrel"));
    ASSERT_TRUE(program.open(QIODevice::ReadOnly)) << "Pondrel is not built";
    QByteArray image = program.readAll();
    for (const char* library : {"/VelmorApp/libvelmor.so", "/VelmorApp/libvelmor_ui.so"}) {
        QFile shared(QStringLiteral(PONDREL_BUILD_DIR) + QLatin1String(library));
        if (shared.open(QIODevice::ReadOnly))
            image += shared.readAll();
    }
    for (const char* name : {"Legal", "Acknowledgements.md", "Terms_v2026-06-18.md", "Privacy_v2026-06-18.md",
                             "fonts", "Inter-Regular.otf", "Inter-Bold.otf", "DejaVuSans.ttf",
                             "DejaVuSansMono.ttf", "Roboto-Medium.ttf"})
        EXPECT_TRUE(image.contains(resourceName(QString::fromLatin1(name)))) << name;
}

} // namespace
