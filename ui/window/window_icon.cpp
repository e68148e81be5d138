/*
 * Builds the program's window icon. The embedded PNG, or failing that the first fallback file that
 * decodes, becomes RGBA pixels, and from them one image is made per entry of window_icon_sizes:
 * area-averaged down when the source is larger, copied when it is not. The images are then handed
 * to GLFW. Decoded owns the stb buffer only for one build, so the images handed on are copies held
 * in IconImage vectors.
 */
#include "ui/window/window_icon.hpp"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <system_error>

#include <GLFW/glfw3.h>
#include <stb/stb_image.h>

namespace quorvel {
namespace {

// Holds one stb decode; the destructor frees the pixel buffer on every return path.
struct Decoded {
    int width = 0;
    int height = 0;
    unsigned char* pixels = nullptr;

    ~Decoded() {
        if (pixels != nullptr) stbi_image_free(pixels);
    }
};

// stb takes an int length, so an empty span, or one over INT_MAX bytes, skips the embedded decode
// and goes straight to the fallbacks. Asking for 4 channels makes the pixels RGBA whatever the
// file stores; `channels` only reports the file's own count. Fallbacks are tried in order, and the
// loop stops at the first that decodes.
bool decode(std::span<const std::uint8_t> png, const std::vector<std::filesystem::path>& fallbacks,
            Decoded& out) {
    int channels = 0;
    if (!png.empty() && png.size() <= static_cast<std::size_t>(std::numeric_limits<int>::max()))
        out.pixels = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &out.width,
                                           &out.height, &channels, 4);
    for (std::size_t i = 0; out.pixels == nullptr && i < fallbacks.size(); ++i)
        out.pixels = stbi_load(fallbacks[i].c_str(), &out.width, &out.height, &channels, 4);
    return out.pixels != nullptr;
}

}  // namespace

// The executable's real path comes from the /proc/self/exe link; if that read fails or yields a
// relative path, only the two theme paths remain. lexically_normal folds the step up to the parent
// into a plain path.
std::vector<std::filesystem::path> window_icon_fallback_paths() {
    std::vector<std::filesystem::path> paths;
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error && exe.is_absolute()) {
        const std::filesystem::path dir = exe.parent_path();
        paths.push_back((dir / "icons/quorvel_icon.png").lexically_normal());
        paths.push_back((dir.parent_path() / "share/quorvel/icons/quorvel_icon.png").lexically_normal());
    }
    paths.emplace_back("/usr/share/icons/hicolor/256x256/apps/quorvel.png");
    paths.emplace_back("/usr/local/share/icons/hicolor/256x256/apps/quorvel.png");
    return paths;
}

// Example: a 100-pixel-wide source at size 16 gives step 6.25, so column 0 averages x 0..5 and
// column 15 averages x 93..99. A 10-pixel source gives step 0.625, and column 0 has bounds 0..0,
// so it is skipped and stays zero.
IconImage scale_icon(const std::uint8_t* rgba, int width, int height, int size) {
    IconImage out;
    out.width = out.height = size;
    out.rgba.assign(static_cast<std::size_t>(size) * size * 4, 0);
    // Block bounds come from single-precision steps, truncated, as the icon has always been
    // scaled; the last block is clipped to the image.
    const float step_y = static_cast<float>(height) / static_cast<float>(size);
    const float step_x = static_cast<float>(width) / static_cast<float>(size);
    for (int i = 0; i < size; ++i) {
        const int y0 = static_cast<int>(step_y * static_cast<float>(i));
        const int y1 = std::min(static_cast<int>(step_y * static_cast<float>(i + 1)), height);
        if (y0 >= y1) continue;
        for (int j = 0; j < size; ++j) {
            const int x0 = static_cast<int>(step_x * static_cast<float>(j));
            const int x1 = std::min(static_cast<int>(step_x * static_cast<float>(j + 1)), width);
            if (x0 >= x1) continue;
            float sum[4] = {0, 0, 0, 0};
            for (int y = y0; y < y1; ++y) {
                const std::uint8_t* row = rgba + (static_cast<std::size_t>(y) * width + x0) * 4;
                for (int x = x0; x < x1; ++x, row += 4)
                    for (int c = 0; c < 4; ++c) sum[c] += row[c];
            }
            const float count = static_cast<float>((x1 - x0) * (y1 - y0));
            std::uint8_t* px = &out.rgba[(static_cast<std::size_t>(i) * size + j) * 4];
            // Truncated, not rounded: an average of 254.9 stores 254.
            for (int c = 0; c < 4; ++c) px[c] = static_cast<std::uint8_t>(sum[c] / count);
        }
    }
    return out;
}

// Example: a 32x32 source gives a scaled 16x16, then the source itself in both the 32 and 48
// slots. The result thus holds exactly three images, or none.
std::vector<IconImage> build_window_icon(std::span<const std::uint8_t> png,
                                         const std::vector<std::filesystem::path>& fallbacks) {
    Decoded source;
    if (!decode(png, fallbacks, source)) return {};
    std::vector<IconImage> images;
    for (const int size : window_icon_sizes) {
        if (size >= source.width && size >= source.height) {
            IconImage same;
            same.width = source.width;
            same.height = source.height;
            same.rgba.assign(source.pixels,
                             source.pixels + static_cast<std::size_t>(source.width) * source.height * 4);
            images.push_back(std::move(same));
        } else {
            images.push_back(scale_icon(source.pixels, source.width, source.height, size));
        }
    }
    return images;
}

void set_window_icon(GLFWwindow* window) {
    set_window_icon(window, embedded_window_icon(), window_icon_fallback_paths());
}

// Relies on a non-empty result holding one image per window_icon_sizes entry. GLFW copies the
// pixels, so `images` may go out of scope on return.
bool set_window_icon(GLFWwindow* window, std::span<const std::uint8_t> png,
                     const std::vector<std::filesystem::path>& fallbacks) {
    if (window == nullptr) return false;
    std::vector<IconImage> images = build_window_icon(png, fallbacks);
    if (images.empty()) {
        std::fputs("[quorvel] Warning: could not load window icon (quorvel_icon.png)\n", stderr);
        return false;
    }
    GLFWimage glfw_images[3];
    for (std::size_t i = 0; i < 3; ++i)
        glfw_images[i] = GLFWimage{images[i].width, images[i].height, images[i].rgba.data()};
    glfwSetWindowIcon(window, 3, glfw_images);
    return true;
}

}  // namespace quorvel
