// Writes the board's square textures: wood grain (growth rings bent by low-frequency noise, fine
// fibres, a little figure) in a light and a dark tone per wood, each from its own fixed seed, so
// the same files come out on every run.
//
//   velmora_texture_tool <output folder> [size]
#include <QColor>
#include <QDir>
#include <QCoreApplication>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

namespace {

// Smooth value noise on a periodic lattice, so the texture tiles without a seam.
class Noise {
public:
    Noise(std::uint32_t seed, int period) : period_(period), values_(size_t(period * period)) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> d(-1, 1);
        for (double& v : values_) v = d(rng);
    }
    double at(double x, double y) const {
        const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
        const double fx = x - x0, fy = y - y0;
        auto v = [&](int i, int j) { return values_[size_t(wrap(j) * period_ + wrap(i))]; };
        const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
        const double a = v(x0, y0) + (v(x0 + 1, y0) - v(x0, y0)) * sx;
        const double b = v(x0, y0 + 1) + (v(x0 + 1, y0 + 1) - v(x0, y0 + 1)) * sx;
        return a + (b - a) * sy;
    }
    double fractal(double x, double y, int octaves) const {
        double sum = 0, amp = 1, norm = 0;
        for (int o = 0; o < octaves; ++o) {
            sum += at(x, y) * amp;
            norm += amp;
            amp *= 0.5;
            x *= 2;
            y *= 2;
        }
        return sum / norm;
    }

private:
    int wrap(int i) const { return ((i % period_) + period_) % period_; }
    int period_;
    std::vector<double> values_;
};

struct Wood {
    const char* name;
    std::uint32_t seed;
    QColor base;
    QColor grain;
    double ringDensity;
    double contrast;
};

QImage makeWood(const Wood& w, int size) {
    QImage img(size, size, QImage::Format_RGB32);
    const Noise warp(w.seed, 8), fibre(w.seed ^ 0x9E3779B9u, 64), figure(w.seed * 2654435761u, 4);
    for (int y = 0; y < size; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < size; ++x) {
            const double u = double(x) / size, v = double(y) / size;
            // Rings run along x, bent by slow noise.
            const double bend = warp.fractal(u * 8, v * 8, 3) * 1.6;
            const double ring = 0.5 + 0.5 * std::sin((v * w.ringDensity + bend) * 2 * M_PI);
            const double fine = fibre.fractal(u * 64, v * 16, 2);
            const double fig = figure.fractal(u * 4, v * 4, 2);
            double t = std::pow(ring, 3.0) * 0.65 + (fine * 0.5 + 0.5) * 0.25 + (fig * 0.5 + 0.5) * 0.10;
            t = std::clamp(t * w.contrast, 0.0, 1.0);
            auto mix = [&](int a, int b) { return int(std::lround(a + (b - a) * t)); };
            line[x] = qRgb(mix(w.base.red(), w.grain.red()), mix(w.base.green(), w.grain.green()),
                           mix(w.base.blue(), w.grain.blue()));
        }
    }
    return img;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: velmora_texture_tool <output folder> [size]\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const int size = argc > 2 ? std::max(16, std::atoi(argv[2])) : 192;
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    const Wood woods[] = {
        {"light_Pale", 11, QColor(236, 221, 196), QColor(214, 190, 152), 5.0, 0.9},
        {"dark_cinnamon", 12, QColor(170, 118, 80), QColor(128, 80, 50), 6.0, 0.9},
        {"light_Maple", 21, QColor(240, 226, 200), QColor(220, 196, 160), 7.0, 0.85},
        {"dark_Walnut", 22, QColor(132, 94, 66), QColor(92, 62, 42), 7.0, 0.95},
        {"light_Ash", 31, QColor(229, 222, 208), QColor(200, 188, 166), 4.0, 0.9},
        {"dark_Mahogany", 32, QColor(150, 86, 62), QColor(108, 56, 40), 5.5, 0.9},
    };
    for (const Wood& w : woods) {
        const QString path = QDir(folder).filePath(QString::fromLatin1(w.name) + QStringLiteral(".png"));
        if (!makeWood(w, size).save(path, "PNG", 9)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        std::printf("%s\n", qPrintable(path));
    }
    return 0;
}
