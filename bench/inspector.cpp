// One interface frame of the inspector's series page (appearance, preview, statistics) and of
// the data editor, on a CPU-only ImGui context, for series of 10 k to 1 M points.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <cmath>
#include <vector>

#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "ui/fonts/icon_font.hpp"
#include "ui/fonts/interface_fonts.hpp"
#include "ui/inspector/data_editor.hpp"
#include "ui/inspector/inspector.hpp"

namespace {

// Owns a headless ImGui context with the interface fonts; the atlas is declared before the
// context, so it is still alive when the destructor destroys the context.
struct Interface {
    ImFontAtlas atlas;
    ImGuiContext* context = nullptr;
    Interface() {
        const quorvel::ui::InterfaceFonts fonts = quorvel::ui::load_interface_fonts(atlas);
        unsigned char* pixels = nullptr;
        int w = 0;
        int h = 0;
        // Rasterises the atlas so the fonts have glyph pixels before the first NewFrame; the
        // pixels go nowhere.
        atlas.GetTexDataAsRGBA32(&pixels, &w, &h);
        context = ImGui::CreateContext(&atlas);
        ImGuiIO& io = ImGui::GetIO();
        // No imgui.ini is read or written, so every run starts from the same layout.
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(1600, 1000);
        // A fixed positive step of one sixtieth of a second keeps frames deterministic.
        io.DeltaTime = 1.0f / 60;
        io.FontDefault = fonts.body;
        quorvel::ui::IconFont::instance().initialize();
    }
    ~Interface() { ImGui::DestroyContext(context); }

    template <typename Body>
    void frame(Body&& body) {
        ImGui::NewFrame();
        // Pins a 320 x 924 panel to the right edge: 1280 + 320 is the 1600 display width.
        ImGui::SetNextWindowPos(ImVec2(1280, 48));
        ImGui::SetNextWindowSize(ImVec2(320, 924));
        ImGui::Begin("##inspector", nullptr, ImGuiWindowFlags_NoDecoration);
        body();
        ImGui::End();
        // Builds the draw lists only; nothing rasterises them, so only CPU work is timed.
        ImGui::Render();
    }
};

struct Plot {
    quorvel::Figure figure{quorvel::FigureConfig{800, 600}};
    quorvel::LineSeries* line = nullptr;
    explicit Plot(std::size_t n) {
        std::vector<float> x(n);
        std::vector<float> y(n);
        for (std::size_t i = 0; i < n; ++i) {
            x[i] = 12345.0f + static_cast<float>(i) * 0.005f;
            y[i] = std::sin(static_cast<float>(i) * 0.001f) * 10.0f + static_cast<float>(i % 7);
        }
        // Points at the series stored in `figure`.
        line = &figure.subplot(1, 1, 1).line(x, y);
    }
};

void BM_SeriesPageFrame(benchmark::State& state) {
    Interface ui;
    Plot plot(static_cast<std::size_t>(state.range(0)));
    quorvel::ui::Inspector inspector;
    for (auto _ : state) ui.frame([&] { inspector.draw_series_properties(*plot.line); });
    // Items are points, so items/s reads as series points covered per second of frames.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SeriesPageFrame)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void BM_DataEditorFrame(benchmark::State& state) {
    Interface ui;
    Plot plot(static_cast<std::size_t>(state.range(0)));
    quorvel::ui::DataEditor editor;
    for (auto _ : state) ui.frame([&] { editor.draw(plot.figure); });
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
// The data editor runs only the smallest and largest sizes.
BENCHMARK(BM_DataEditorFrame)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace
