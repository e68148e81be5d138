// quorvel-render-demo: builds a figure of four subplots with line and scatter series, grids
// and tick marks (or, with --3d, a lit surface in a 3D axes with its box, grid planes and
// axis arrows), renders it off screen (no window) and writes it as a PNG file.
//
//   quorvel-render-demo [OUTPUT.png] [--width PIXELS] [--height PIXELS] [--theme NAME] [--3d]
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/axes.hpp"
#include "core/axes_3d.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "core/surface_series.hpp"
#include "render/image_exporter.hpp"
#include "render/renderer.hpp"
#include "render/vulkan_backend.hpp"
#include "theme/theme_manager.hpp"

namespace {

// Settings the command line can change; with no arguments the program writes a 1280 x 800
// light-themed 2D figure to quorvel-demo.png.
struct Options {
    std::string output = "quorvel-demo.png";
    std::uint32_t width = 1280;
    std::uint32_t height = 800;
    std::string theme = "light";
    bool three_d = false;
};

// Printed to stderr with exit code 2 after a bad argument, and to stdout with exit code 0 for -h
// or --help.
constexpr const char* kUsage =
    "usage: quorvel-render-demo [OUTPUT.png] [--width PIXELS] [--height PIXELS] "
    "[--theme dark|night|light|high_contrast] [--3d]\n";

// Accepts only a whole decimal number from 16 to 8192 with nothing after it: "" and "12px" fail
// the end checks, "20000" fails the range, and strtoul turns "-5" into a huge value that fails it
// too. On failure `out` is left unchanged.
bool parse_size(const char* text, std::uint32_t& out) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    if (end == text || *end != '\0' || value < 16 || value > 8192) return false;
    out = static_cast<std::uint32_t>(value);
    return true;
}

// False (after printing why) when the arguments cannot be used.
bool parse(int argc, char** argv, Options& options, bool& help) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            help = true;
            return true;
        }
        const bool has_value = i + 1 < argc;
        if (arg == "--width" || arg == "--height") {
            std::uint32_t& target = arg == "--width" ? options.width : options.height;
            // The value is the next argument, which ++i consumes so the loop does not read it
            // again as an option.
            if (!has_value || !parse_size(argv[++i], target)) {
                std::fprintf(stderr, "[quorvel] %s needs a size from 16 to 8192\n", arg.c_str());
                return false;
            }
        } else if (arg == "--theme") {
            if (!has_value) {
                std::fprintf(stderr, "[quorvel] --theme needs a name\n");
                return false;
            }
            // Any name is accepted here; main finds out later whether the theme manager knows it.
            options.theme = argv[++i];
        } else if (arg == "--3d") {
            options.three_d = true;
        } else if (!arg.empty() && arg[0] != '-') {
            options.output = arg;
        } else {
            std::fprintf(stderr, "[quorvel] unknown option: %s\n", arg.c_str());
            return false;
        }
    }
    return true;
}

// Evaluates f at n evenly spaced points from x0 to x1, both ends included: n = 5 over 0..10 gives
// f at 0, 2.5, 5, 7.5 and 10. With the identity it makes the x values themselves.
std::vector<float> sampled(std::size_t n, double x0, double x1, double (*f)(double)) {
    std::vector<float> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = static_cast<float>(f(x0 + (x1 - x0) * static_cast<double>(i) / (n - 1)));
    }
    return out;
}

// Deterministic noise in [-0.5, 0.5), so every run draws the same picture.
float noise(std::uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    // The top 24 bits of the state, divided by 2^24, fall in [0, 1); subtracting 0.5 gives the
    // stated range.
    return static_cast<float>(state >> 8) / static_cast<float>(1u << 24) - 0.5f;
}

void build_figure(quorvel::Figure& figure) {
    using namespace quorvel;
    const std::vector<float> t = sampled(400, 0.0, 10.0, [](double v) { return v; });

    Axes& waves = figure.subplot(2, 2, 1);
    waves.title("Waves");
    waves.line(t, sampled(400, 0.0, 10.0, [](double v) { return std::sin(v); })).label("sin");
    waves.line(t, sampled(400, 0.0, 10.0, [](double v) { return std::cos(v); }))
        .format("--")
        .label("cos");

    Axes& samples = figure.subplot(2, 2, 2);
    samples.title("Noisy samples");
    // The same state carries on into the Growth subplot, so its noise continues this sequence
    // instead of repeating it.
    std::uint32_t state = 7;
    std::vector<float> sx(150), sy(150);
    for (std::size_t i = 0; i < sx.size(); ++i) {
        // x runs from 0 to 9.93 over the 150 points, and y follows slope 0.5 with noise of at most
        // ±0.75, which the trend line from (0, 0) to (10, 5) matches.
        sx[i] = static_cast<float>(i) / 15.0f;
        sy[i] = 0.5f * sx[i] + 1.5f * noise(state);
    }
    samples.scatter(sx, sy).label("samples");
    const std::vector<float> fit_x{0.0f, 10.0f}, fit_y{0.0f, 5.0f};
    samples.line(fit_x, fit_y).label("trend");

    Axes& damped = figure.subplot(2, 2, 3);
    damped.title("Damped oscillation");
    const std::vector<float> coarse = sampled(40, 0.0, 10.0, [](double v) { return v; });
    damped.plot(coarse,
                sampled(40, 0.0, 10.0, [](double v) { return std::exp(-0.3 * v) * std::cos(3 * v); }),
                "-o");

    Axes& growth = figure.subplot(2, 2, 4);
    growth.title("Growth");
    std::vector<float> gx(60), gy(60);
    for (std::size_t i = 0; i < gx.size(); ++i) {
        gx[i] = static_cast<float>(i);
        // The curve rises from 100 at x = 0 to about 1910 at x = 59, with noise of at most ±20
        // added.
        gy[i] = 100.0f * std::exp(0.05f * static_cast<float>(i)) + 40.0f * noise(state);
    }
    growth.scatter(gx, gy).point_size = 6.0f;
    // 60 points over 0..59 land on the integers 0..59, so the curve shares the scatter's x values.
    growth.line(gx, sampled(60, 0.0, 59.0, [](double v) { return 100.0 * std::exp(0.05 * v); }));

    figure.compute_layout();
}

// A damped ripple z = cos(r / 1.5) e^(-r/4) over a 40 x 40 grid, coloured by height.
void build_figure_3d(quorvel::Figure& figure) {
    using namespace quorvel;
    constexpr std::size_t n = 40;
    // 40 points from -6 to 6, a step of 12/39 ≈ 0.308; with an even count no point lands on 0, so
    // the peak value 1 at r = 0 is never sampled.
    const std::vector<float> grid = sampled(n, -6.0, 6.0, [](double v) { return v; });
    std::vector<float> z(n * n);
    for (std::size_t j = 0; j < n; ++j) {
        for (std::size_t i = 0; i < n; ++i) {
            const double r = std::hypot(grid[i], grid[j]);
            // Row-major with j along y and i along x: z[j * 40 + i] is the height at (grid[i],
            // grid[j]). At a corner r = 6√2 ≈ 8.49, giving about 0.81 × 0.12 ≈ 0.1.
            z[j * n + i] = static_cast<float>(std::cos(r / 1.5) * std::exp(-r / 4.0));
        }
    }
    Axes3D& axes = figure.subplot3d(1, 1, 1);
    axes.title("Damped ripple");
    axes.xlabel("East");
    axes.ylabel("North");
    axes.zlabel("Height");
    axes.surface(grid, grid, z).colormap("viridis");
    axes.auto_fit();
    axes.camera->up_axis = UpAxis::Z;  // height upwards
    axes.camera->azimuth = 225.0f;     // facing the edges that carry the tick labels
    axes.camera->distance *= 1.15f;
    // Called last, once the up axis, azimuth and distance above have all been changed.
    axes.camera->update_position_from_orbit();
    figure.compute_layout();
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    bool help = false;
    if (!parse(argc, argv, options, help)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (help) {
        std::fputs(kUsage, stdout);
        return 0;
    }

    auto& themes = quorvel::ui::ThemeManager::instance();
    themes.set_theme(options.theme);
    if (themes.current_theme_name() != options.theme) {  // an unknown name changes nothing
        std::fprintf(stderr, "[quorvel] unknown theme: %s\n", options.theme.c_str());
        std::fputs(kUsage, stderr);
        return 2;
    }
    quorvel::VulkanBackend backend;
    // A failure of either step ends the program with code 1 before any figure is built.
    if (!backend.init(true) || !backend.create_offscreen_framebuffer(options.width, options.height)) {
        std::fprintf(stderr, "[quorvel] no Vulkan device for off-screen rendering\n");
        return 1;
    }
    // Four bytes per pixel, widened to size_t before multiplying: the default 1280 x 800 needs
    // 4,096,000 bytes.
    std::vector<std::uint8_t> pixels(std::size_t{options.width} * options.height * 4);
    bool drawn = false;
    {
        quorvel::Renderer renderer(backend);
        renderer.init();
        quorvel::Figure figure({options.width, options.height});
        if (options.three_d) {
            build_figure_3d(figure);
        } else {
            build_figure(figure);
        }
        // When the frame cannot begin, nothing is drawn or read back and drawn stays false, which
        // exits with code 1.
        if (backend.begin_frame()) {
            renderer.render_figure(figure);
            backend.end_frame();
            drawn = backend.readback_framebuffer(pixels.data(), options.width, options.height);
        }
    }
    backend.shutdown();
    if (!drawn) {
        std::fprintf(stderr, "[quorvel] rendering the figure failed\n");
        return 1;
    }
    if (!quorvel::ImageExporter::write_png(options.output, pixels.data(), options.width,
                                           options.height)) {
        std::fprintf(stderr, "[quorvel] cannot write %s\n", options.output.c_str());
        return 1;
    }
    std::printf("wrote %s (%u x %u)\n", options.output.c_str(), options.width, options.height);
    return 0;
}
