// Writes the window icon's pixels as a C++ header, decoded from the desktop's PNG icons at build
// time: the program then shows its icon without the image readers (and the format plugins they
// load) at start.
//   make_icon_pixels OUTPUT.h ICON.png...   each icon square, listed smallest first
#include <QImage>
#include <QString>

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_icon_pixels OUTPUT.h ICON.png...\n");
        return 2;
    }
    std::string text
            = "// Written at build time by make_icon_pixels from the desktop's icons: the "
              "window icon\n// in each size, as 32-bit ARGB pixels row by row.\n"
              "#pragma once\n\n#include <cstdint>\n\nnamespace window {\n\n"
              "struct IconPixels\n{\n    int size;\n    const std::uint32_t *argb;\n};\n\n";
    std::string list;
    for (int i = 2; i < argc; ++i) {
        const QImage read(QString::fromLocal8Bit(argv[i]));
        if (read.isNull() || read.width() != read.height()) {
            std::fprintf(stderr, "make_icon_pixels: %s is no square image\n", argv[i]);
            return 1;
        }
        const QImage image = read.convertToFormat(QImage::Format_ARGB32);
        const std::string name = "kIcon" + std::to_string(image.width());
        text += "inline constexpr std::uint32_t " + name + "[] = {";
        for (int y = 0; y < image.height(); ++y) {
            const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            text += "\n   ";
            for (int x = 0; x < image.width(); ++x) {
                char pixel[16];
                std::snprintf(pixel, sizeof pixel, " 0x%08xu,", row[x]);
                text += pixel;
            }
        }
        text += "\n};\n";
        list += "    { " + std::to_string(image.width()) + ", " + name + " },\n";
    }
    text += "\ninline constexpr IconPixels kWindowIcons[] = {\n" + list
            + "};\n\n} // namespace window\n";
    std::ofstream out(argv[1], std::ios::binary);
    out << text;
    out.close();
    if (!out) {
        std::fprintf(stderr, "make_icon_pixels: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
