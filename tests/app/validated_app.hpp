#pragma once

#include <stb/stb_image.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "app/app_hooks.hpp"
#include "render/vulkan_backend.hpp"
#include "theme/color.hpp"

namespace quorvel::testing {

// An App on the real Vulkan device with the validation layer on, logging left to the test.
inline AppHooks validated_gpu_hooks() {
    AppHooks hooks;
    hooks.make_backend = [] {
        auto backend = std::make_unique<VulkanBackend>();
        backend->set_validation(true);
        return backend;
    };
    hooks.setup_logging = [] {};
    return hooks;
}

// A PNG read back as RGBA, with the pixel counts the window tests look for.
struct PngImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    std::size_t count(auto&& predicate) const {
        std::size_t n = 0;
        for (std::size_t i = 0; i + 3 < rgba.size(); i += 4)
            if (predicate(rgba[i], rgba[i + 1], rgba[i + 2])) ++n;
        return n;
    }
    std::size_t red() const {
        return count([](int r, int g, int b) { return r > 100 && r > 3 * g && r > 3 * b; });
    }
    // Pixels within 2 levels of a theme colour.
    std::size_t near(const ui::Color& c) const {
        const int r = static_cast<int>(c.r * 255), g = static_cast<int>(c.g * 255),
                  b = static_cast<int>(c.b * 255);
        return count([&](int pr, int pg, int pb) {
            return std::abs(pr - r) <= 2 && std::abs(pg - g) <= 2 && std::abs(pb - b) <= 2;
        });
    }
};

inline std::optional<PngImage> decode_png(const std::filesystem::path& path) {
    PngImage image;
    int channels = 0;
    stbi_uc* pixels = stbi_load(path.c_str(), &image.width, &image.height, &channels, 4);
    if (pixels == nullptr) return std::nullopt;
    image.rgba.assign(pixels, pixels + std::size_t(image.width) * image.height * 4);
    stbi_image_free(pixels);
    return image;
}

}  // namespace quorvel::testing
