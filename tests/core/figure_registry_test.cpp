/*
 * Checks how FigureRegistry hands out and forgets figure IDs. IDs count up from 1 and are not
 * issued again after unregister_figure or clear, and 0 answers for a null figure or an unknown
 * pointer. Lookups and releases of unknown IDs find nothing, and release returns the same live
 * object. Four threads registering at once still receive 200 distinct IDs.
 */
#include "core/figure_registry.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include <memory>
#include <thread>
#include <vector>

#include "core/figure.hpp"

namespace quorvel {
namespace {

// Each call builds a separate default-configured figure on the heap, so every registration hands
// the registry a new object to own.
std::unique_ptr<Figure> make_figure() { return std::make_unique<Figure>(FigureConfig{}); }

TEST(FigureRegistry, IdsStartAtOneAndAreNeverReused) {
    FigureRegistry registry;
    EXPECT_EQ(registry.register_figure(make_figure()), 1u);
    EXPECT_EQ(registry.register_figure(make_figure()), 2u);
    EXPECT_EQ(registry.register_figure(make_figure()), 3u);
    registry.unregister_figure(2);
    // The expectation compares against {1, 3} in that order, so all_ids must list the survivors
    // ascending, with the gap left by 2.
    EXPECT_EQ(registry.all_ids(), (std::vector<FigureId>{1, 3}));
    // After 2 is removed the next ID is 4, not 2: the counter only moves forward.
    EXPECT_EQ(registry.register_figure(make_figure()), 4u);
    registry.clear();
    EXPECT_EQ(registry.count(), 0u);
    EXPECT_TRUE(registry.all_ids().empty());
    // clear empties the registry but keeps the counter, so numbering resumes at 5.
    EXPECT_EQ(registry.register_figure(make_figure()), 5u);
    EXPECT_EQ(registry.register_figure(nullptr), 0u) << "a null figure is not stored";
    EXPECT_EQ(registry.count(), 1u);
}

TEST(FigureRegistry, LookupsOfUnknownIdsFindNothing) {
    FigureRegistry registry;
    const FigureId id = registry.register_figure(make_figure());
    registry.unregister_figure(id);
    registry.unregister_figure(id);  // twice is harmless
    // The loop covers the reserved 0, an ID that was issued and removed, and one never issued; all
    // three must behave alike.
    for (FigureId unknown : {FigureId{0}, id, FigureId{99}}) {
        EXPECT_EQ(registry.get(unknown), nullptr);
        EXPECT_FALSE(registry.contains(unknown));
        EXPECT_EQ(registry.release(unknown), nullptr);
    }
    EXPECT_EQ(registry.find_id(nullptr), 0u);
}

TEST(FigureRegistry, ReleaseHandsTheFigureBackAlive) {
    FigureRegistry registry;
    const FigureId a = registry.register_figure(make_figure());
    const FigureId b = registry.register_figure(make_figure());
    Figure* raw = registry.get(a);
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(registry.find_id(raw), a);

    // release moves ownership out: the pointer equals the one get returned, so the object was
    // neither copied nor destroyed.
    std::unique_ptr<Figure> taken = registry.release(a);
    ASSERT_EQ(taken.get(), raw);
    taken->subplot(1, 1, 1);  // still alive and usable (ASan would catch a freed figure)
    EXPECT_FALSE(registry.contains(a));
    EXPECT_EQ(registry.count(), 1u);
    EXPECT_EQ(registry.find_id(raw), 0u);
    EXPECT_EQ(registry.all_ids(), (std::vector<FigureId>{b}));
}

TEST(FigureRegistry, ConcurrentCallsKeepIdsUnique) {
    FigureRegistry registry;
    // Each thread appends only to its own vector, so the registry is the only state the threads
    // share.
    std::vector<std::vector<FigureId>> seen(4);
    std::vector<std::thread> threads;
    for (auto& ids : seen)
        threads.emplace_back([&registry, &ids] {
            for (int i = 0; i < 50; ++i) ids.push_back(registry.register_figure(make_figure()));
        });
    for (auto& t : threads) t.join();
    std::vector<FigureId> all = registry.all_ids();
    // Four threads times 50 registrations gives 200 figures.
    ASSERT_EQ(all.size(), 200u);
    std::sort(all.begin(), all.end());
    // On the sorted list adjacent_find reports the first pair of equal neighbours; reaching end
    // means no ID was handed out twice.
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
    EXPECT_EQ(all.front(), 1u);
    // 200 distinct IDs running from 1 up to 200 must be exactly 1..200, with no gaps and none
    // skipped.
    EXPECT_EQ(all.back(), 200u);
}

}  // namespace
}  // namespace quorvel
