// Removal notices, checked pointers and the watch that puts a component on every notice.
// Built with AddressSanitizer in CI: a listener that reads an object already freed fails here.
#include "core/removal_notice.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/axes.hpp"
#include "core/axes_3d.hpp"
#include "core/figure.hpp"
#include "core/lifetime.hpp"
#include "core/line_series.hpp"
#include "core/removal_watch.hpp"

namespace quorvel {
namespace {

TEST(RemovalNotice, EveryListenerHearsAndNoneBlocksAnother) {
    RemovalNotice<int> notice;
    std::vector<std::string> heard;
    Subscription a = notice.listen([&](int v) { heard.push_back("a" + std::to_string(v)); });
    Subscription b = notice.listen([&](int v) { heard.push_back("b" + std::to_string(v)); });
    notice.notify(1);
    EXPECT_EQ(heard, (std::vector<std::string>{"a1", "b1"}));

    a.cancel();
    notice.notify(2);
    EXPECT_EQ(heard.back(), "b2");
    EXPECT_EQ(notice.listener_count(), 1u);
    {
        Subscription scoped = notice.listen([&](int) { heard.push_back("scoped"); });
    }  // gone with its owner
    notice.notify(3);
    EXPECT_EQ(heard.back(), "b3");
}

// A listener cancels itself, cancels one not yet told, destroys the owner of another and
// subscribes a new one, all during one notice.
TEST(RemovalNotice, ListenersMayChangeTheListWhileBeingTold) {
    RemovalNotice<int> notice;
    std::vector<std::string> heard;
    std::optional<Subscription> self, later, added;
    auto owner = std::make_unique<std::string>("owner");
    Subscription first = notice.listen([&](int) {
        heard.push_back("first");
        self.reset();  // cancels this very listener while it runs
        later.reset();
        added = notice.listen([&](int) { heard.push_back("added"); });
    });
    self = notice.listen([&](int) { heard.push_back("self"); });
    later = notice.listen([&](int) { heard.push_back("later"); });
    Subscription reads_owner = notice.listen([&](int) {
        heard.push_back(*owner);  // still alive: nothing freed it
    });
    notice.notify(0);
    EXPECT_EQ(heard, (std::vector<std::string>{"first", "owner"}));

    // The self-cancelling case proper: the listener's own registration ends inside it.
    heard.clear();
    std::optional<Subscription> once;
    once = notice.listen([&](int) {
        heard.push_back("once");
        once.reset();
    });
    notice.notify(1);
    notice.notify(2);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "once"), 1);
}

TEST(RemovalNotice, ARegistrationOutlivesItsNotice) {
    Subscription kept;
    {
        RemovalNotice<int> notice;
        kept = notice.listen([](int) {});
        EXPECT_TRUE(kept.active());
    }
    kept.cancel();  // the notice is gone: nothing to do, nothing read
    EXPECT_FALSE(kept.active());
}

TEST(Checked, ReadsNullOnceTheObjectIsGoneEvenAtTheSameAddress) {
    auto axes = std::make_unique<Axes>();
    Checked<Axes> held = axes.get();
    Checked<AxesBase> as_base = axes.get();
    EXPECT_EQ(held.get(), axes.get());
    EXPECT_TRUE(as_base.is(axes.get()));
    axes.reset();
    EXPECT_EQ(held.get(), nullptr);
    EXPECT_FALSE(as_base);
    // A new object at whatever address: the old pointer never reaches it.
    auto again = std::make_unique<Axes>();
    EXPECT_EQ(held.get(), nullptr);
    // A copied series has a life of its own.
    LineSeries original(std::vector<float>{1}, std::vector<float>{1});
    Checked<Series> to_copy;
    {
        LineSeries copy = original;
        to_copy = &copy;
        EXPECT_NE(to_copy.get(), nullptr);
    }
    EXPECT_EQ(to_copy.get(), nullptr);
    EXPECT_EQ(Checked<Series>(&original).get(), &original);
}

// Every path that takes axes out of a figure tells the series of each axes, then the axes,
// while both are whole: the listeners read them (AddressSanitizer catches a freed one).
TEST(FigureAxesRemoval, EveryPathTellsSeriesThenAxesBeforeFreeing) {
    const std::vector<std::string> all = {"axes 3D with 0", "series s2", "axes 2D with 0",
                                          "series s1", "axes 2D with 0"};
    struct Case {
        const char* name;
        void (*remove)(Figure&);
        std::vector<std::string> told;
        std::size_t axes_left;
    };
    const Case cases[] = {
        {"pop", [](Figure& f) { EXPECT_TRUE(f.pop_axes()); }, {"series s2", "axes 2D with 0"}, 2},
        {"clear", [](Figure& f) { f.clear_axes(); }, all, 0},
        {"replace",
         [](Figure& f) {
             std::vector<std::unique_ptr<Axes>> fresh;
             fresh.push_back(std::make_unique<Axes>());
             f.replace_axes(std::move(fresh), {});
         },
         all, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Figure figure(FigureConfig{800, 600});
        for (int i = 1; i <= 2; ++i) {
            Axes& axes = figure.subplot(2, 1, i);
            axes.title("2D");
            axes.line(std::vector<float>{1, 2}, std::vector<float>{3, 4}).label("s" + std::to_string(i));
        }
        figure.subplot3d(1, 1, 1).title("3D");
        std::vector<std::string> log;
        std::vector<Subscription> subs;
        subs.push_back(figure.axes_removed.listen([&](const AxesBase* axes) {
            log.push_back("axes " + axes->title() + " with " +
                          std::to_string(axes->series().size()));
        }));
        for (const auto& axes : figure.axes)
            subs.push_back(axes->series_removed.listen(
                [&](const Series* s) { log.push_back("series " + s->label_text); }));
        c.remove(figure);
        EXPECT_EQ(log, c.told);
        EXPECT_EQ(figure.axes.size() + figure.all_axes.size(), c.axes_left);
    }
}

TEST(RemovalWatch, SubscribesOnceAndHearsAxesMadeLater) {
    Figure figure(FigureConfig{800, 600});
    figure.subplot(1, 1, 1).line(std::vector<float>{1}, std::vector<float>{1});
    std::vector<const Series*> series_heard;
    std::vector<const AxesBase*> axes_heard, gone_heard;
    RemovalWatch watch(RemovalWatch::Listeners{
        [&](const Series* s) { series_heard.push_back(s); },
        [&](const AxesBase* a) { axes_heard.push_back(a); },
        [&](const AxesBase* a) { gone_heard.push_back(a); }});
    for (int frame = 0; frame < 3; ++frame) watch.watch(figure);
    EXPECT_EQ(figure.axes[0]->series_removed.listener_count(), 1u);
    EXPECT_EQ(figure.axes_removed.listener_count(), 1u);

    // An axes made after the first look (a frame callback's) is picked up by the next one.
    Axes& later = figure.subplot(2, 1, 2);
    later.line(std::vector<float>{1}, std::vector<float>{1});
    watch.watch(figure);
    EXPECT_TRUE(watch.watches(later));
    const Series* later_series = later.series()[0].get();
    const AxesBase* later_axes = &later;
    EXPECT_TRUE(figure.pop_axes());
    EXPECT_EQ(series_heard, (std::vector<const Series*>{later_series}));
    EXPECT_EQ(axes_heard, (std::vector<const AxesBase*>{later_axes}));
    EXPECT_TRUE(watch.watches(*figure.axes[0]));

    // An axes freed with no notice at all is reported once, by address.
    auto loose = std::make_unique<Axes>();
    watch.watch(*loose);
    const AxesBase* loose_address = loose.get();
    loose.reset();
    watch.prune();
    watch.prune();
    EXPECT_EQ(gone_heard, (std::vector<const AxesBase*>{loose_address}));
}

}  // namespace
}  // namespace quorvel
