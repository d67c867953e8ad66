// clipboard_reader: reads the desktop's clipboard as another program would and prints one line:
//   text <the text, newlines as spaces>   image <width> <height> <#rrggbb at the centre>   empty
// With "--image" it asks for a picture, otherwise for text.
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const bool image = app.arguments().contains(QStringLiteral("--image"));
    QTimer::singleShot(0, [&] {
        const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
        QString line = QStringLiteral("empty");
        if (image && mime && mime->hasImage()) {
            const QImage picture = qvariant_cast<QImage>(mime->imageData());
            line = QStringLiteral("image %1 %2 %3")
                       .arg(picture.width())
                       .arg(picture.height())
                       .arg(picture.pixelColor(picture.width() / 2, picture.height() / 2).name());
        } else if (!image && mime && mime->hasText() && !mime->text().isEmpty()) {
            line = QStringLiteral("text ") + mime->text().replace(QLatin1Char('\n'), QLatin1Char(' '));
        }
        std::printf("%s\n", qPrintable(line));
        std::fflush(stdout);
        app.quit();
    });
    return app.exec();
}
