#include "platform/gra/textures.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <future>
#include <map>
#include <mutex>
#include <system_error>
#include <vector>

namespace zev::gra {

namespace {

// Deterministic hash noise in [0, 1).
double hash01(int x, int y, uint32_t seed) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return (h & 0xFFFFFF) / double(0x1000000);
}

// Smooth value noise that repeats every `period` cells, summed over octaves into fractal
// noise over a whole image, tileable at its size, row by row. The grid values of each octave
// and the cell and blend weight of each column and row are worked out once per image; the sum
// per pixel is the same arithmetic, step by step, as evaluating the noise point by point.
class Fbm {
public:
    Fbm(int w, int h, int cells, int octaves, uint32_t seed) : width_(static_cast<size_t>(w)) {
        for (int o = 0; o < octaves; ++o) {
            Octave oc;
            oc.c = cells << o;
            oc.grid.resize(static_cast<size_t>(oc.c) * oc.c);
            for (int j = 0; j < oc.c; ++j)
                for (int i = 0; i < oc.c; ++i) oc.grid[static_cast<size_t>(j) * oc.c + i] = hash01(i, j, seed + o);
            oc.cols = axis(w, oc.c);
            oc.rows = axis(h, oc.c);
            octaves_.push_back(std::move(oc));
        }
    }

    // The noise of row `py`, every column: the same sums as point by point, octave by octave,
    // with each octave's two grid rows looked up once for the row.
    void row(int py, std::vector<double>& out) const {
        out.assign(width_, 0.0);
        double amp = 0.5, norm = 0;
        for (const Octave& o : octaves_) {
            const Cell& y = o.rows[static_cast<size_t>(py)];
            const double* g0 = &o.grid[static_cast<size_t>(y.i0) * o.c];
            const double* g1 = &o.grid[static_cast<size_t>(y.i1) * o.c];
            const double ys = y.s, ys1 = 1 - y.s;
            for (size_t px = 0; px < out.size(); ++px) {
                const Cell& x = o.cols[px];
                const double a = g0[x.i0], b = g0[x.i1], cc = g1[x.i0], d = g1[x.i1];
                out[px] += amp * ((a + (b - a) * x.s) * ys1 + (cc + (d - cc) * x.s) * ys);
            }
            norm += amp;
            amp *= 0.5;
        }
        for (double& v : out) v /= norm;
    }

private:
    // A column's (or row's) two grid lines, wrapped at the period, and its smoothed weight.
    struct Cell {
        int i0, i1;
        double s;
    };
    struct Octave {
        int c = 0;
        std::vector<double> grid;
        std::vector<Cell> cols, rows;
    };

    static std::vector<Cell> axis(int n, int period) {
        std::vector<Cell> cells(static_cast<size_t>(n));
        auto wrap = [period](int i) { return ((i % period) + period) % period; };
        for (int p = 0; p < n; ++p) {
            const double x = p * double(period) / n;
            const int x0 = static_cast<int>(std::floor(x));
            const double f = x - x0;
            cells[static_cast<size_t>(p)] = {wrap(x0), wrap(x0 + 1), f * f * (3 - 2 * f)};
        }
        return cells;
    }

    size_t width_;
    std::vector<Octave> octaves_;
};

// A colour's channels, read once for the per-pixel work.
struct Rgb {
    int r, g, b;
    explicit Rgb(const QColor& c) : r(c.red()), g(c.green()), b(c.blue()) {}
};

QRgb shade(const Rgb& base, double k) {
    auto ch = [k](int v) { return std::clamp(static_cast<int>(std::lround(v * k)), 0, 255); };
    return qRgb(ch(base.r), ch(base.g), ch(base.b));
}

QRgb shade(QColor base, double k) { return shade(Rgb(base), k); }

// The pixel `t` of the way from `from` to `to`.
QRgb blend(const Rgb& from, const Rgb& to, double t) {
    return qRgb(from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t);
}

// The rows of an RGB32 picture, written pixel by pixel as setPixel writes them.
class Rows {
public:
    explicit Rows(QImage& img) : bits_(img.bits()), stride_(static_cast<size_t>(img.bytesPerLine())) {}
    void set(int x, int y, QRgb v) const { reinterpret_cast<QRgb*>(bits_ + stride_ * y)[x] = 0xff000000u | v; }

private:
    uchar* bits_;
    size_t stride_;
};

// Writes every pixel of `img` from the noise at it: pixel(x, y, n) gives its colour.
template <class Pixel>
void fromNoise(QImage& img, const Fbm& noise, const Pixel& pixel) {
    const Rows out(img);
    std::vector<double> ns;
    for (int y = 0; y < img.height(); ++y) {
        noise.row(y, ns);
        for (int x = 0; x < img.width(); ++x) out.set(x, y, pixel(x, y, ns[static_cast<size_t>(x)]));
    }
}

enum class Kind { Paper, Linen, Marble, Sand, Clouds, Wood, Granite, Dots, Diagonal, Checks, Hatch };

struct Recipe {
    int id;
    int w, h;
    Kind kind;
    QColor base;
    QColor accent;
};

const Recipe kRecipes[] = {
    {1001, 94, 94, Kind::Paper, QColor(246, 241, 228), {}},
    {1002, 94, 94, Kind::Linen, QColor(236, 230, 214), QColor(214, 206, 188)},
    {1003, 94, 94, Kind::Marble, QColor(232, 232, 230), QColor(170, 170, 175)},
    {1004, 128, 128, Kind::Sand, QColor(236, 222, 190), {}},
    {1005, 480, 320, Kind::Clouds, QColor(214, 230, 246), QColor(250, 252, 255)},
    {1006, 480, 320, Kind::Clouds, QColor(232, 226, 214), QColor(252, 250, 244)},
    {1007, 94, 94, Kind::Paper, QColor(240, 228, 200), {}},
    {1008, 94, 94, Kind::Linen, QColor(220, 228, 236), QColor(196, 206, 218)},
    {1009, 94, 94, Kind::Paper, QColor(222, 236, 220), {}},
    {1010, 94, 94, Kind::Marble, QColor(240, 226, 226), QColor(196, 160, 160)},
    {1011, 94, 94, Kind::Wood, QColor(226, 204, 170), QColor(196, 168, 130)},
    {1012, 256, 256, Kind::Granite, QColor(214, 214, 210), QColor(150, 150, 146)},
    {1013, 94, 94, Kind::Linen, QColor(226, 236, 246), QColor(200, 214, 232)},
    {1014, 94, 94, Kind::Paper, QColor(234, 228, 242), {}},
    {1015, 64, 64, Kind::Dots, QColor(244, 244, 240), QColor(214, 214, 206)},
    {1016, 64, 64, Kind::Diagonal, QColor(242, 240, 234), QColor(220, 216, 204)},
    {1017, 64, 64, Kind::Checks, QColor(240, 240, 240), QColor(228, 228, 228)},
    {1018, 64, 64, Kind::Hatch, QColor(238, 242, 238), QColor(214, 222, 214)},
    {1019, 94, 94, Kind::Paper, QColor(226, 242, 234), {}},
};

void noiseFill(QImage& img, const Recipe& r, int cells, int octaves, double strength) {
    const Rgb base(r.base);
    fromNoise(img, Fbm(img.width(), img.height(), cells, octaves, r.id), [&](int x, int y, double n) {
        const double grain = hash01(x, y, r.id * 7) - 0.5;
        return shade(base, 1.0 + (n - 0.5) * strength + grain * strength * 0.35);
    });
}

void linen(QImage& img, const Recipe& r) {
    noiseFill(img, r, 4, 2, 0.05);
    QPainter p(&img);
    for (int i = 0; i < img.width(); i += 2) {
        QColor c = r.accent;
        c.setAlpha(40 + static_cast<int>(hash01(i, 0, r.id) * 50));
        p.setPen(c);
        p.drawLine(i, 0, i, img.height() - 1);
    }
    for (int j = 0; j < img.height(); j += 2) {
        QColor c = r.accent;
        c.setAlpha(40 + static_cast<int>(hash01(0, j, r.id) * 50));
        p.setPen(c);
        p.drawLine(0, j, img.width() - 1, j);
    }
}

void marble(QImage& img, const Recipe& r) {
    const double w = img.width(), h = img.height();
    const Rgb base(r.base), accent(r.accent);
    fromNoise(img, Fbm(img.width(), img.height(), 3, 4, r.id), [&](int x, int y, double turb) {
        // Veins along a diagonal that repeats at the image size.
        const double v = std::abs(std::sin(2 * M_PI * (x / w + y / h) + turb * 6.0));
        const double vein = std::pow(1.0 - v, 6.0);
        const double k = 1.0 + (turb - 0.5) * 0.06;
        return blend(Rgb(QColor::fromRgb(shade(base, k))), accent, vein);
    });
}

void clouds(QImage& img, const Recipe& r) {
    const Rgb base(r.base), accent(r.accent);
    fromNoise(img, Fbm(img.width(), img.height(), 4, 5, r.id),
              [&](int, int, double n) { return blend(base, accent, std::clamp((n - 0.35) * 1.8, 0.0, 1.0)); });
}

void wood(QImage& img, const Recipe& r) {
    const double w = img.width();
    const Rgb base(r.base), accent(r.accent);
    fromNoise(img, Fbm(img.width(), img.height(), 2, 3, r.id), [&](int x, int, double turb) {
        return blend(base, accent, 0.5 + 0.5 * std::sin(2 * M_PI * (4 * x / w + turb * 1.5)));
    });
}

void granite(QImage& img, const Recipe& r) {
    noiseFill(img, r, 8, 3, 0.08);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (hash01(x, y, r.id + 99) > 0.93) img.setPixel(x, y, shade(r.accent, 0.9 + hash01(y, x, r.id) * 0.4));
}

void pattern(QImage& img, const Recipe& r) {
    img.fill(r.base);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(r.accent);
    const int w = img.width(), h = img.height();
    switch (r.kind) {
    case Kind::Dots:
        for (int y = 0; y < h; y += 8)
            for (int x = (y / 8) % 2 * 4; x < w; x += 8) p.drawEllipse(QPointF(x + 2, y + 2), 1.2, 1.2);
        break;
    case Kind::Diagonal:
        p.setPen(QPen(r.accent, 1.5));
        for (int k = -h; k < w + h; k += 8) p.drawLine(k, 0, k + h, h);
        break;
    case Kind::Checks:
        for (int y = 0; y < h; y += 16)
            for (int x = 0; x < w; x += 16)
                if (((x + y) / 16) % 2 == 0) p.drawRect(x, y, 16, 16);
        break;
    default:
        p.setPen(QPen(r.accent, 1));
        for (int k = -h; k < w + h; k += 6) {
            p.drawLine(k, 0, k + h, h);
            p.drawLine(k + h, 0, k, h);
        }
        break;
    }
}

QImage paint(const Recipe& r) {
    QImage img(r.w, r.h, QImage::Format_RGB32);
    switch (r.kind) {
    case Kind::Paper: noiseFill(img, r, 6, 3, 0.05); break;
    case Kind::Sand: noiseFill(img, r, 16, 3, 0.10); break;
    case Kind::Linen: linen(img, r); break;
    case Kind::Marble: marble(img, r); break;
    case Kind::Clouds: clouds(img, r); break;
    case Kind::Wood: wood(img, r); break;
    case Kind::Granite: granite(img, r); break;
    default: pattern(img, r); break;
    }
    return img;
}

using Picture = std::shared_ptr<const QImage>;

const Recipe* recipeOf(int id) {
    for (const Recipe& r : kRecipes)
        if (r.id == id) return &r;
    return nullptr;
}

// The pictures painted or being painted, by id; painted once in a process.
struct Pictures {
    std::mutex lock;
    std::map<int, std::shared_future<Picture>> byId;
};

Pictures& pictures() {
    static Pictures p;
    return p;
}

Picture painted(const Recipe& r) { return std::make_shared<const QImage>(paint(r)); }

// The picture of a recipe, painted now or, `ahead`, on a thread of its own (here as well when
// no thread is to be had).
std::shared_future<Picture> pictureOf(const Recipe& r, bool ahead) {
    Pictures& all = pictures();
    std::lock_guard<std::mutex> hold(all.lock);
    if (auto it = all.byId.find(r.id); it != all.byId.end()) return it->second;
    std::shared_future<Picture> f;
    if (ahead) {
        try {
            f = std::async(std::launch::async, [&r] { return painted(r); }).share();
        } catch (const std::system_error&) {
        }
    }
    if (!f.valid()) {
        std::promise<Picture> now;
        now.set_value(painted(r));
        f = now.get_future().share();
    }
    return all.byId[r.id] = f;
}

}  // namespace

std::shared_ptr<const QImage> bitmapResource(int id) {
    const Recipe* r = recipeOf(id);
    return r ? pictureOf(*r, false).get() : nullptr;
}

void paintBitmapResourceAhead(int id) {
    if (const Recipe* r = recipeOf(id)) pictureOf(*r, true);
}

}  // namespace zev::gra
