// vellora-skingen: paints the program's pictures and writes them as PNG into a folder.
// Usage: vellora-skingen OUTPUT_FOLDER
//        vellora-skingen --icons FOLDER     the program's icon in the desktop's sizes (hicolor layout)
#include "draw.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    const bool icons = argc == 3 && !std::strcmp(argv[1], "--icons");
    if (argc != 2 && !icons) {
        std::fprintf(stderr, "usage: vellora-skingen OUTPUT_FOLDER | --icons FOLDER\n");
        return 2;
    }
    // Painting needs fonts but no screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (icons) {
        if (!skin::writeDesktopIcons(QString::fromLocal8Bit(argv[2]), QStringLiteral("io.vellora.Vellora")))
            return 1;
        std::printf("icons written to %s\n", argv[2]);
        return 0;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "vellora-skingen: cannot create %s\n", argv[1]);
        return 1;
    }
    // Each picture at scale 1 (name.png) and at scale 2 (name@2x.png, which the program takes on screens
    // of twice the density).
    std::size_t written = 0;
    int failures = 0;
    for (const int scale : { 1, 2 }) {
        skin::setScale(scale);
        skin::Pictures pictures;
        skin::paintWindowPictures(pictures);
        skin::paintButtonPictures(pictures);
        skin::paintSmallPictures(pictures);
        const QString suffix = scale == 1 ? QStringLiteral(".png") : QStringLiteral("@2x.png");
        for (const auto& [name, image] : pictures) {
            const QString path = QDir(folder).filePath(name + suffix);
            if (!image.save(path, "PNG")) {
                std::fprintf(stderr, "vellora-skingen: cannot write %s\n", qPrintable(path));
                ++failures;
            } else {
                ++written;
            }
        }
    }
    std::printf("%zu pictures written to %s\n", written, argv[1]);
    return failures == 0 ? 0 : 1;
}
