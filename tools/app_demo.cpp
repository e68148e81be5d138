// quorvel-app-demo: a program built on quorvel::App. Creates two figures, runs the
// application headless (off screen, no window) and lets the shutdown write their files:
// DIR/overview.png and DIR/overview.svg (1600 x 1000) and DIR/detail.png (800 x 500).
// With --animate SECONDS the first figure's sine wave moves for that long first.
//
//   quorvel-app-demo [DIR] [--animate SECONDS]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"

namespace {

// n evenly spaced values from 0; range(400, 0.025f) gives 0, 0.025, ..., 9.975.
std::vector<float> range(int n, float step) {
    std::vector<float> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = static_cast<float>(i) * step;
    return v;
}

// Takes a plain function pointer, so only lambdas without captures convert to it.
std::vector<float> map_values(const std::vector<float>& x, float (*f)(float)) {
    std::vector<float> y(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) y[i] = f(x[i]);
    return y;
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path dir = ".";
    float animate_s = 0.0f;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            std::printf("usage: quorvel-app-demo [DIR] [--animate SECONDS]\n");
            return 0;
        }
        if (arg == "--animate") {
            char* end = nullptr;
            // With no value left, end stays null and the check below refuses it; trailing
            // characters or a value outside (0, 60] are refused too, e.g. 1.5s or 0.
            animate_s = i + 1 < argc ? std::strtof(argv[++i], &end) : 0.0f;
            if (end == nullptr || *end != '\0' || !(animate_s > 0.0f && animate_s <= 60.0f)) {
                std::fprintf(stderr, "[quorvel] --animate needs seconds from 0 to 60\n");
                return 2;
            }
            continue;
        }
        // Any other argument is taken as the folder; the last one wins.
        dir = arg;
    }
    std::error_code error;
    // The error_code overload reports failure through error instead of throwing.
    std::filesystem::create_directories(dir, error);

    quorvel::AppConfig config;
    config.headless = true;
    quorvel::App app(config);

    quorvel::FigureConfig big;
    big.width = 1600;
    big.height = 1000;
    quorvel::Figure& overview = app.figure(big);
    const std::vector<float> x = range(400, 0.025f);
    auto& top = overview.subplot(2, 1, 1);
    top.title("Signals");
    auto& wave = top.line(x, map_values(x, [](float t) { return std::sin(t); }));
    wave.label("sine");
    top.line(x, map_values(x, [](float t) { return 0.5f * std::cos(2.0f * t); })).label("cosine");
    top.auto_fit();
    auto& bottom = overview.subplot(2, 1, 2);
    bottom.title("Samples");
    const std::vector<float> xs = range(60, 0.17f);
    bottom.scatter(xs, map_values(xs, [](float t) { return std::exp(-0.2f * t) * std::sin(3.0f * t); }))
        .label("damped");
    bottom.auto_fit();
    if (animate_s > 0.0f) {
        // The callback keeps a pointer to the sine series and its own copy of x, so it does not
        // depend on this scope's locals.
        auto* line = &wave;
        overview.animate().fps(60).duration(animate_s).on_frame([line, x](quorvel::Frame& f) {
            std::vector<float> y(x.size());
            // Each frame shifts the phase by the seconds elapsed, so the wave slides toward
            // smaller x.
            for (std::size_t i = 0; i < x.size(); ++i) y[i] = std::sin(x[i] + f.elapsed_sec);
            line->set_y(y);
        }).play();
    }
    overview.save_png((dir / "overview.png").string());
    overview.save_svg((dir / "overview.svg").string());

    quorvel::FigureConfig small;
    small.width = 800;
    small.height = 500;
    quorvel::Figure& detail = app.figure(small);
    auto& axes = detail.subplot(1, 1, 1);
    axes.title("Detail");
    axes.line(x, map_values(x, [](float t) { return std::sin(t) * std::sin(t); })).label("sine squared");
    axes.auto_fit();
    detail.save_png((dir / "detail.png").string());

    app.run();
    // Returns 1 when the app ends without a backend or renderer; the success line is printed only
    // otherwise.
    if (app.backend() == nullptr || app.renderer() == nullptr) return 1;
    std::printf("wrote %s, %s and %s\n", (dir / "overview.png").c_str(),
                (dir / "overview.svg").c_str(), (dir / "detail.png").c_str());
    return 0;
}
