// The choices made while bringing Vulkan up, checked as tables of synthetic inputs: the CPU
// device offers one of each, so the interesting cases cannot be reached on real hardware.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/logger.hpp"
#include "render/vk/instance.hpp"
#include "render/vk/memory.hpp"
#include "render/vk/swapchain.hpp"

namespace quorvel::vk {
namespace {

// Short aliases keep each row of the case tables on one line.
constexpr VkQueueFlags G = VK_QUEUE_GRAPHICS_BIT;
constexpr VkQueueFlags C = VK_QUEUE_COMPUTE_BIT;
constexpr VkQueueFlags T = VK_QUEUE_TRANSFER_BIT;
using Family = std::optional<std::uint32_t>;

// Each family gets queueCount 1, no timestamp bits and a 1 x 1 x 1 transfer granularity; only the
// flags vary. A family's position in the list is its index.
std::vector<VkQueueFamilyProperties> families_of(std::initializer_list<VkQueueFlags> flags) {
    std::vector<VkQueueFamilyProperties> families;
    for (VkQueueFlags f : flags) families.push_back(VkQueueFamilyProperties{f, 1, 0, {1, 1, 1}});
    return families;
}

// As the table shows, the last graphics family and the last presenting family are kept. A family
// with TRANSFER and no GRAPHICS counts as transfer-only even when it also has COMPUTE. Without
// such a family, transfer takes the graphics index, and with no graphics family it stays empty.
TEST(VkSelection, QueueFamilies) {
    struct Case {
        std::string name;
        std::vector<VkQueueFamilyProperties> families;
        std::vector<VkBool32> present;  // empty: no surface
        Family graphics, present_family, transfer;
    };
    const Case cases[] = {
        {"no families", {}, {}, {}, {}, {}},
        {"graphics on 0 and 2: the last wins", families_of({G | C | T, C, G | T}), {}, 2, {}, 2},
        {"transfer-only family, compute bit ignored", families_of({G | T, T | C}), {}, 0, {}, 1},
        {"transfer only with graphics: copy of graphics", families_of({G | T, G}), {}, 1, {}, 1},
        {"neither graphics nor transfer-only", families_of({C, VK_QUEUE_SPARSE_BINDING_BIT}), {}, {}, {}, {}},
        {"no surface: presentation not examined", families_of({G}), {}, 0, {}, 0},
        {"present on the last supporting family", families_of({G, C, G}),
         {VK_TRUE, VK_FALSE, VK_TRUE}, 2, 2, 2},
        {"present apart from graphics", families_of({G, C}), {VK_FALSE, VK_TRUE}, 0, 1, 0},
    };
    // SCOPED_TRACE adds the case name to every failure reported inside the loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QueueFamilyIndices got = select_queue_families(c.families, c.present);
        EXPECT_EQ(got.graphics_family, c.graphics);
        EXPECT_EQ(got.present_family, c.present_family);
        EXPECT_EQ(got.transfer_family, c.transfer);
    }
}

// The expected scores follow a type bonus plus max_dimension / 1024 in integer division. Discrete
// gives 1000 + 16 = 1016, integrated 100 + 32 = 132, CPU or virtual 0 + 16 = 16, and OTHER at 1023
// gives 0. A missing graphics family, or a missing present family when one is needed, gives -1.
TEST(VkSelection, DeviceScores) {
    QueueFamilyIndices graphics_only;
    graphics_only.graphics_family = 0;
    QueueFamilyIndices presenting = graphics_only;
    presenting.present_family = 0;
    const QueueFamilyIndices none;

    struct Case {
        VkPhysicalDeviceType type;
        std::uint32_t max_dimension;
        QueueFamilyIndices families;
        bool needs_present;
        std::int64_t score;
    };
    const Case cases[] = {
        {VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU, 16384, graphics_only, false, 1016},
        {VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU, 32768, graphics_only, false, 132},
        {VK_PHYSICAL_DEVICE_TYPE_CPU, 16384, graphics_only, false, 16},
        {VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU, 16384, graphics_only, false, 16},
        {VK_PHYSICAL_DEVICE_TYPE_OTHER, 1023, graphics_only, false, 0},
        {VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU, 16384, none, false, -1},
        // With a surface, a device that cannot present is unusable even when discrete.
        {VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU, 16384, graphics_only, true, -1},
        {VK_PHYSICAL_DEVICE_TYPE_CPU, 8192, presenting, true, 8},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(score_physical_device(c.type, c.max_dimension, c.families, c.needs_present),
                  c.score)
            << "type " << c.type << " max " << c.max_dimension;
    }
}

// The expected result is the index of the highest non-negative score, the earliest one on a tie,
// and nullopt when every score is negative or the list is empty. For {132, -1, 132, 16}, index 0
// wins the tie with index 2.
TEST(VkSelection, BestDevice) {
    struct Case {
        std::vector<std::int64_t> scores;
        std::optional<std::size_t> chosen;
    };
    const Case cases[] = {
        {{}, std::nullopt},
        {{-1, -1}, std::nullopt},
        {{16, 16}, 0},  // ties keep the earlier device
        {{-1, 0}, 1},   // a usable device with score 0 still beats none
        {{16, 1016, 132}, 1},
        {{132, -1, 132, 16}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(choose_best_device(c.scores), c.chosen);
}

// Types are appended in order, so list position is the type index. All of them point at heap 0,
// the single heap.
VkPhysicalDeviceMemoryProperties memory_table(std::initializer_list<VkMemoryPropertyFlags> types) {
    VkPhysicalDeviceMemoryProperties memory{};
    for (VkMemoryPropertyFlags flags : types)
        memory.memoryTypes[memory.memoryTypeCount++] = VkMemoryType{flags, 0};
    memory.memoryHeapCount = 1;
    return memory;
}

// The expected choice is the lowest index whose bit is set in type_bits and whose flags include
// all of wanted. For example, mask 0b100 allows only index 2, and in the last case bit 1 names a
// type beyond memoryTypeCount = 1, so nothing fits.
TEST(VkSelection, MemoryTypes) {
    constexpr VkMemoryPropertyFlags L = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
    constexpr VkMemoryPropertyFlags V = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
    constexpr VkMemoryPropertyFlags H = VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
    struct Case {
        std::string name;
        VkPhysicalDeviceMemoryProperties memory;
        std::uint32_t type_bits;
        VkMemoryPropertyFlags wanted;
        std::optional<std::uint32_t> chosen;
    };
    const Case cases[] = {
        {"two fit: the lower index", memory_table({L, V | H, V | H | L}), 0b111, V | H, 1},
        {"the mask excludes the first fit", memory_table({L, V | H, V | H | L}), 0b100, V | H, 2},
        {"a superset of the flags fits", memory_table({L | V | H}), 0b1, L, 0},
        {"flags missing", memory_table({L, V}), 0b11, V | H, std::nullopt},
        {"mask allows nothing", memory_table({L}), 0, L, std::nullopt},
        {"bits beyond the type count are ignored", memory_table({V}), 0b10, V, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(find_memory_type(c.memory, c.type_bits, c.wanted), c.chosen);
    }
}

// B8G8R8A8_UNORM with the sRGB nonlinear colour space is taken wherever it appears in the list; an
// SRGB format or another colour space on the same format does not count as a match.
TEST(VkSelection, SurfaceFormat) {
    const VkSurfaceFormatKHR wanted{VK_FORMAT_B8G8R8A8_UNORM, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR};
    const VkSurfaceFormatKHR rgba{VK_FORMAT_R8G8B8A8_UNORM, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR};
    const VkSurfaceFormatKHR bgra_other{VK_FORMAT_B8G8R8A8_UNORM,
                                        VK_COLOR_SPACE_DISPLAY_P3_NONLINEAR_EXT};
    const VkSurfaceFormatKHR srgb{VK_FORMAT_B8G8R8A8_SRGB, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR};
    struct Case {
        std::vector<VkSurfaceFormatKHR> formats;
        VkSurfaceFormatKHR chosen;
    };
    const Case cases[] = {
        {{srgb, wanted}, wanted},
        {{rgba, bgra_other}, rgba},  // no entry matches both: the first of the list
        {{bgra_other, wanted}, wanted},
        {{}, {VK_FORMAT_UNDEFINED, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR}},  // read past an empty list
    };
    for (const Case& c : cases) {
        const VkSurfaceFormatKHR got = choose_surface_format(c.formats);
        EXPECT_EQ(got.format, c.chosen.format);
        EXPECT_EQ(got.colorSpace, c.chosen.colorSpace);
    }
}

// The expected counts fit min + 1, capped at max when max is non-zero. {2, 3} gives 3, {3, 3} caps
// 4 to 3, {2, 0} gives 3 because 0 sets no upper limit, {1, 8} gives 2 and {3, 8} gives 4.
TEST(VkSelection, ImageCountAndExtent) {
    struct CountCase {
        std::uint32_t min, max, count;
    };
    for (const CountCase& c : {CountCase{2, 3, 3}, CountCase{3, 3, 3}, CountCase{2, 0, 3},
                               CountCase{1, 8, 2}, CountCase{3, 8, 4}}) {
        VkSurfaceCapabilitiesKHR caps{};
        caps.minImageCount = c.min;
        caps.maxImageCount = c.max;
        EXPECT_EQ(choose_image_count(caps), c.count) << "min " << c.min << " max " << c.max;
    }

    struct ExtentCase {
        VkExtent2D current, min, max, wanted, chosen;
    };
    // When currentExtent is 0xFFFFFFFF, each axis of the wanted size is clamped on its own: 5000
    // becomes 4096 while 100 stays, and 0 becomes 64 while 10 becomes 64.
    const ExtentCase extents[] = {
        // A fixed current extent is taken as it is.
        {{800, 600}, {1, 1}, {4096, 4096}, {1024, 768}, {800, 600}},
        // The window system lets the swapchain decide: clamp to the bounds.
        {{0xFFFFFFFF, 0xFFFFFFFF}, {1, 1}, {4096, 4096}, {5000, 100}, {4096, 100}},
        {{0xFFFFFFFF, 0xFFFFFFFF}, {64, 64}, {4096, 4096}, {0, 10}, {64, 64}},
        // Crossed bounds: the minimum wins.
        {{0xFFFFFFFF, 0xFFFFFFFF}, {200, 200}, {100, 100}, {150, 150}, {200, 200}},
    };
    for (const ExtentCase& c : extents) {
        VkSurfaceCapabilitiesKHR caps{};
        caps.currentExtent = c.current;
        caps.minImageExtent = c.min;
        caps.maxImageExtent = c.max;
        const VkExtent2D got = choose_extent(caps, c.wanted.width, c.wanted.height);
        EXPECT_EQ(got.width, c.chosen.width);
        EXPECT_EQ(got.height, c.chosen.height);
    }
}

// Collects the log lines of a test and restores the logger afterwards.
class LogCapture {
public:
    // The previous level is saved, every sink is removed so only this capture receives lines, and
    // the level is set to Trace so that Debug lines also arrive.
    LogCapture() : level_(Logger::instance().get_level()) {
        Logger::instance().clear_sinks();
        Logger::instance().set_level(LogLevel::Trace);
        // The sink holds this, so it must be removed before the object goes away; the destructor
        // does that.
        Logger::instance().add_sink([this](const Logger::LogEntry& e) { entries.push_back(e); });
    }
    // Only the saved level is put back; the sinks removed in the constructor are not added again.
    ~LogCapture() {
        Logger::instance().clear_sinks();
        Logger::instance().set_level(level_);
    }
    std::vector<Logger::LogEntry> entries;

private:
    LogLevel level_;
};

// Whatever modes are offered, FIFO is returned. One log line is written per available mode, then
// either a Debug line for the chosen mode or a Warn line when FIFO is not listed, which is why one
// offered mode gives two entries.
TEST(VkSelection, PresentModeIsAlwaysFifo) {
    {
        LogCapture log;
        EXPECT_EQ(choose_present_mode({VK_PRESENT_MODE_MAILBOX_KHR, VK_PRESENT_MODE_FIFO_KHR}),
                  VK_PRESENT_MODE_FIFO_KHR);
        ASSERT_EQ(log.entries.size(), 3u);
        EXPECT_EQ(log.entries[0].message, "  available present mode: MAILBOX (low-latency, tear-free)");
        EXPECT_EQ(log.entries[1].message, "  available present mode: FIFO (VSync)");
        EXPECT_EQ(log.entries[2].message, "present mode: FIFO (VSync) (requested)");
        EXPECT_EQ(log.entries[2].level, LogLevel::Debug);
        EXPECT_EQ(log.entries[2].category, "Vulkan");
    }
    {
        LogCapture log;
        EXPECT_EQ(choose_present_mode({VK_PRESENT_MODE_IMMEDIATE_KHR}), VK_PRESENT_MODE_FIFO_KHR);
        ASSERT_EQ(log.entries.size(), 2u);
        EXPECT_EQ(log.entries[1].level, LogLevel::Warn);
        EXPECT_EQ(log.entries[1].message,
                  "requested present mode FIFO (VSync) not available, falling back to FIFO");
    }
    EXPECT_STREQ(present_mode_label(VK_PRESENT_MODE_FIFO_RELAXED_KHR),
                 "FIFO_RELAXED (VSync, late frames tear)");
    EXPECT_STREQ(present_mode_label(VK_PRESENT_MODE_IMMEDIATE_KHR), "IMMEDIATE (no VSync, tearing)");
    // A mode without a label of its own gives "UNKNOWN".
    EXPECT_STREQ(present_mode_label(VK_PRESENT_MODE_SHARED_DEMAND_REFRESH_KHR), "UNKNOWN");
}

}  // namespace
}  // namespace quorvel::vk
