// The program's hold on the X clipboard, against other X clients and GLFW's own paste, under
// an X server (xvfb-run).
#include "ui/window/x_clipboard_owner.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstring>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "app/display_available.hpp"
#include "ui/commands/log_capture.hpp"
// Last: XCB's names (None-like constants) stay out of the headers above.
#include "ui/window/x_clipboard_paster.hpp"

namespace quorvel {
namespace {

using namespace std::chrono_literals;
using testing::Paste;
using testing::XPaster;

// A generous bound for any one answer of the server or the owner: passing runs take
// milliseconds, and only a fault waits it out.
constexpr std::chrono::milliseconds answer_bound = 60s;

// Text whose every byte depends on its place, so that a lost, doubled or reordered piece
// shows.
std::string text_of(std::size_t size) {
    std::string text(size, ' ');
    for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + (i * 7919 + i / 26) % 26);
    return text;
}

// Waits for a state the owner's thread reaches by itself (an event or its own time-out).
template <typename Reached>
bool reaches(Reached reached) {
    const auto deadline = std::chrono::steady_clock::now() + answer_bound;
    while (!reached()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

class XClipboardOwnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!display_available()) GTEST_SKIP() << "no X server reachable; run under xvfb-run";
    }

    std::unique_ptr<XClipboardOwner> owner(XClipboardOwner::Options options = {}) {
        std::string why;
        std::unique_ptr<XClipboardOwner> made = XClipboardOwner::connect(nullptr, why, options);
        EXPECT_NE(made, nullptr) << why;
        return made;
    }

    test::LogCapture log_;
};

// What one request carries arrives whole; one byte more arrives in pieces, with every byte
// in its place, however many pieces it takes.
TEST_F(XClipboardOwnerTest, AnyTextArrivesWholeAtAnotherClient) {
    std::unique_ptr<XClipboardOwner> whole_requests = owner();
    ASSERT_NE(whole_requests, nullptr);
    const std::size_t limit = whole_requests->one_request_limit();
    ASSERT_GT(limit, 4u << 20) << "a server without big requests";
    whole_requests.reset();

    const struct {
        const char* name;
        std::size_t largest_piece;  // 0: what one request carries
        std::size_t size;
        bool incremental;
        std::size_t pieces;
    } cases[] = {
        {"a few bytes", 0, 12, false, 0},
        {"what one request carries", 0, limit, false, 0},
        {"one byte more", 0, limit + 1, true, 2},
        {"many small pieces", 65536, (1u << 20) + 3, true, 17},
        {"exactly two pieces", 65536, 131072, true, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XClipboardOwner::Options options;
        options.largest_piece = c.largest_piece;
        std::unique_ptr<XClipboardOwner> clipboard = owner(options);
        ASSERT_NE(clipboard, nullptr);
        const std::string text = text_of(c.size);
        ASSERT_EQ(clipboard->offer(text), "");
        EXPECT_TRUE(clipboard->owns());
        XPaster paster;
        ASSERT_TRUE(paster.connected());
        const Paste paste = paster.paste("UTF8_STRING", answer_bound);
        ASSERT_TRUE(paste.complete) << paste.failure;
        EXPECT_EQ(paste.incremental, c.incremental);
        EXPECT_EQ(paste.pieces, c.pieces);
        EXPECT_EQ(paste.type, "UTF8_STRING");
        EXPECT_EQ(paste.text.size(), text.size());
        EXPECT_TRUE(paste.text == text) << "the text arrived changed";
        EXPECT_TRUE(reaches([&] { return clipboard->transfers_in_progress() == 0; }));
    }
}

// The program's own paste (GLFW's reader, which ImGui's text fields use) gets the text whole
// too, also when it must take it in pieces.
TEST_F(XClipboardOwnerTest, TheProgramsOwnPasteGetsTheWholeText) {
    ASSERT_EQ(glfwInit(), GLFW_TRUE);
    {
        std::unique_ptr<XClipboardOwner> clipboard = owner();
        ASSERT_NE(clipboard, nullptr);
        for (const std::size_t size : {std::size_t{40}, clipboard->one_request_limit() + 5}) {
            SCOPED_TRACE(size);
            const std::string text = text_of(size);
            ASSERT_EQ(clipboard->offer(text), "");
            const char* pasted = glfwGetClipboardString(nullptr);
            ASSERT_NE(pasted, nullptr);
            EXPECT_EQ(std::strlen(pasted), text.size());
            EXPECT_TRUE(pasted == text) << "the text arrived changed";
        }
    }
    glfwTerminate();
}

// What the owner offers: its targets, the time it took the selection, STRING only for a text
// that reads the same in Latin-1, and TEXT (the encoding left to the owner) as UTF-8, also in
// pieces.
TEST_F(XClipboardOwnerTest, TargetsAndTextKinds) {
    XClipboardOwner::Options options;
    options.largest_piece = 4096;
    std::unique_ptr<XClipboardOwner> clipboard = owner(options);
    ASSERT_NE(clipboard, nullptr);
    XPaster paster;
    const std::string long_text = text_of(20000);
    const struct {
        std::string text;
        const char* target;
        const char* type;  // null: refused
    } cases[] = {
        {"t\tv\n1\t2\n", "UTF8_STRING", "UTF8_STRING"},
        {"t\tv\n1\t2\n", "STRING", "STRING"},
        {"t\tv\n1\t2\n", "TEXT", "UTF8_STRING"},
        {"T_\xC2\xB0" "C\n", "UTF8_STRING", "UTF8_STRING"},
        {"T_\xC2\xB0" "C\n", "STRING", nullptr},
        {"T_\xC2\xB0" "C\n", "TEXT", "UTF8_STRING"},
        {long_text, "TEXT", "UTF8_STRING"},
        {"t\n", "image/png", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 12) + " as " + c.target);
        ASSERT_EQ(clipboard->offer(c.text), "");
        const Paste paste = paster.paste(c.target, answer_bound);
        EXPECT_EQ(paste.complete, c.type != nullptr) << paste.failure;
        if (c.type != nullptr) {
            EXPECT_EQ(paste.type, c.type);
            EXPECT_EQ(paste.incremental, c.text.size() > 4096);
            EXPECT_TRUE(paste.text == c.text) << "the text arrived changed";
        } else {
            EXPECT_EQ(paste.failure, "refused");
        }
    }
    ASSERT_EQ(clipboard->offer("x"), "");
    const Paste targets = paster.paste("TARGETS", answer_bound);
    ASSERT_TRUE(targets.complete) << targets.failure;
    EXPECT_EQ(targets.type, "ATOM");
    std::vector<std::string> offered;
    for (std::size_t at = 0; at + 4 <= targets.text.size(); at += 4) {
        xcb_atom_t target = 0;
        std::memcpy(&target, targets.text.data() + at, 4);
        offered.push_back(paster.atom_name(target));
    }
    EXPECT_EQ(offered, (std::vector<std::string>{"TARGETS", "TIMESTAMP", "MULTIPLE", "UTF8_STRING",
                                                 "TEXT", "STRING"}));
    const Paste stamp = paster.paste("TIMESTAMP", answer_bound);
    ASSERT_TRUE(stamp.complete) << stamp.failure;
    EXPECT_EQ(stamp.type, "INTEGER");
    EXPECT_EQ(stamp.text.size(), 4u);
}

// Another program's copy takes the clipboard: the text is no longer offered, and the next
// copy takes the clipboard back.
TEST_F(XClipboardOwnerTest, AnotherProgramsCopyTakesTheClipboard) {
    std::unique_ptr<XClipboardOwner> clipboard = owner();
    ASSERT_NE(clipboard, nullptr);
    ASSERT_EQ(clipboard->offer("first"), "");
    XPaster other;
    other.take_clipboard();
    EXPECT_TRUE(reaches([&] { return !clipboard->owns(); }));
    ASSERT_EQ(clipboard->offer("second"), "");
    EXPECT_TRUE(clipboard->owns());
    XPaster paster;
    const Paste paste = paster.paste("UTF8_STRING", answer_bound);
    EXPECT_EQ(paste.text, "second") << paste.failure;
}

// A requestor that quits in the middle of a paste is let go at once, one that stops taking
// pieces once its time is up; transfers beyond the number served at once are refused; and
// through all of it the owner goes on serving. Destroying the owner during a transfer
// returns.
TEST_F(XClipboardOwnerTest, RequestorsThatQuitOrStallAreLetGo) {
    const std::string text = text_of(300000);
    {
        XClipboardOwner::Options patient;
        patient.largest_piece = 4096;
        patient.requestor_timeout = std::chrono::hours(1);  // only an event can end a transfer
        patient.most_transfers = 1;
        std::unique_ptr<XClipboardOwner> clipboard = owner(patient);
        ASSERT_NE(clipboard, nullptr);
        ASSERT_EQ(clipboard->offer(text), "");

        auto quitting = std::make_unique<XPaster>();
        const Paste started = quitting->paste("UTF8_STRING", answer_bound, 3);
        EXPECT_EQ(started.pieces, 3u);
        EXPECT_FALSE(started.complete);
        EXPECT_EQ(clipboard->transfers_in_progress(), 1u);

        XPaster refused;
        EXPECT_EQ(refused.paste("UTF8_STRING", answer_bound).failure, "refused")
            << "more transfers than are served at once";

        quitting->destroy_window();
        EXPECT_TRUE(reaches([&] { return clipboard->transfers_in_progress() == 0; }))
            << "a requestor whose window went is still served";
        quitting.reset();

        XPaster after;
        const Paste paste = after.paste("UTF8_STRING", answer_bound);
        EXPECT_TRUE(paste.complete) << paste.failure;
        EXPECT_TRUE(paste.text == text);

        XPaster stalled;
        stalled.paste("UTF8_STRING", answer_bound, 0);
        EXPECT_EQ(clipboard->transfers_in_progress(), 1u);
        clipboard.reset();  // returns with a transfer under way
    }
    {
        XClipboardOwner::Options hasty;
        hasty.largest_piece = 4096;
        hasty.requestor_timeout = 200ms;
        std::unique_ptr<XClipboardOwner> clipboard = owner(hasty);
        ASSERT_NE(clipboard, nullptr);
        ASSERT_EQ(clipboard->offer(text), "");
        XPaster stalled;
        stalled.paste("UTF8_STRING", answer_bound, 0);
        EXPECT_TRUE(reaches([&] { return clipboard->transfers_in_progress() == 0; }))
            << "a requestor that takes no piece is served for ever";
        EXPECT_EQ(log_.count("clipboard: A paste of the clipboard stalled: given up after 200 ms"), 1u);
        // Still served: a text one request carries.
        ASSERT_EQ(clipboard->offer("after the stall"), "");
        XPaster after;
        EXPECT_EQ(after.paste("UTF8_STRING", answer_bound).text, "after the stall");
    }
}

// Any client may ask for the clipboard naming the owner's own window as the requestor. Such a
// request is not served (nothing is written on that window, no transfer starts), and the
// window keeps the events the owner takes the clipboard with: the next copy still succeeds and
// pastes, as before it. A transfer to that window that began would stall and be given up after
// the requestor's time-out.
TEST_F(XClipboardOwnerTest, ARequestNamingTheOwnersWindowLeavesTheNextCopyWorking) {
    for (const char* target : {"UTF8_STRING", "TEXT", "TARGETS", "MULTIPLE"}) {
        SCOPED_TRACE(target);
        XClipboardOwner::Options options;
        options.largest_piece = 4096;
        options.requestor_timeout = 200ms;
        std::unique_ptr<XClipboardOwner> clipboard = owner(options);
        ASSERT_NE(clipboard, nullptr);
        const std::string first = text_of(300000);
        ASSERT_EQ(clipboard->offer(first), "");

        XPaster forger;
        const xcb_window_t owners_window = forger.clipboard_owner();
        ASSERT_NE(owners_window, static_cast<xcb_window_t>(XCB_NONE));
        forger.ask_for(owners_window, target);
        // Requests are served in turn: once this paste is whole, the one above was answered.
        XPaster paster;
        const Paste before = paster.paste("UTF8_STRING", answer_bound);
        ASSERT_TRUE(before.complete) << before.failure;
        EXPECT_TRUE(before.text == first);
        EXPECT_TRUE(reaches([&] { return clipboard->transfers_in_progress() == 0; }));
        EXPECT_EQ(log_.count("clipboard: A paste of the clipboard stalled: given up after 200 ms"), 0u)
            << "a transfer to the owner's own window was started";

        const std::string second = text_of(300001);
        ASSERT_EQ(clipboard->offer(second), "") << "the copy after the request failed";
        EXPECT_TRUE(clipboard->owns());
        const Paste after = paster.paste("UTF8_STRING", answer_bound);
        ASSERT_TRUE(after.complete) << after.failure;
        EXPECT_TRUE(after.text == second) << "the paste after the request got other text";
        log_.clear();
    }
}

// Many programs pasting a large text at once are all served, each from the one shared text:
// twenty readers, each in the middle of its transfer at the same time, all get it whole; and
// requestors that take no piece do not keep a later paste from being served.
TEST_F(XClipboardOwnerTest, ManyLargePastesAreServedAtOnce) {
    XClipboardOwner::Options options;
    options.largest_piece = 4096;
    options.requestor_timeout = std::chrono::hours(1);  // only an event can end a transfer
    std::unique_ptr<XClipboardOwner> clipboard = owner(options);
    ASSERT_NE(clipboard, nullptr);
    const std::string text = text_of(300000);
    ASSERT_EQ(clipboard->offer(text), "");

    constexpr std::size_t readers = 20;
    std::vector<std::unique_ptr<XPaster>> pasters;
    std::vector<Paste> started;
    for (std::size_t i = 0; i < readers; ++i) {
        pasters.push_back(std::make_unique<XPaster>());
        started.push_back(pasters.back()->paste("UTF8_STRING", answer_bound, 1));
        EXPECT_EQ(started.back().failure, "") << "reader " << i << " was not served";
        EXPECT_EQ(started.back().pieces, 1u) << "reader " << i;
    }
    EXPECT_EQ(clipboard->transfers_in_progress(), readers);
    for (std::size_t i = 0; i < readers; ++i) {
        if (!started[i].failure.empty()) continue;  // said above
        const Paste paste = pasters[i]->resume(std::move(started[i]), answer_bound);
        ASSERT_TRUE(paste.complete) << "reader " << i << ": " << paste.failure;
        EXPECT_TRUE(paste.text == text) << "reader " << i << " got other text";
    }
    EXPECT_TRUE(reaches([&] { return clipboard->transfers_in_progress() == 0; }));

    std::vector<std::unique_ptr<XPaster>> stalled;
    for (std::size_t i = 0; i < readers; ++i) {
        stalled.push_back(std::make_unique<XPaster>());
        const Paste begun = stalled.back()->paste("UTF8_STRING", answer_bound, 0);
        EXPECT_TRUE(begun.incremental) << "stalled reader " << i << ": " << begun.failure;
    }
    XPaster later;
    const Paste paste = later.paste("UTF8_STRING", answer_bound);
    ASSERT_TRUE(paste.complete) << paste.failure;
    EXPECT_TRUE(paste.text == text);
    EXPECT_EQ(clipboard->transfers_in_progress(), readers) << "the stalled readers were let go";
}

// At the program's end the clipboard manager is asked to keep the text and gets it whole,
// whether it asks for the text alone or through MULTIPLE, at once or in pieces; its answer
// ends the wait.
TEST_F(XClipboardOwnerTest, AtTheEndTheClipboardManagerTakesTheText) {
    std::unique_ptr<XClipboardOwner> probe = owner();
    ASSERT_NE(probe, nullptr);
    const std::size_t limit = probe->one_request_limit();
    probe.reset();

    const struct {
        const char* name;
        std::size_t largest_piece;  // 0: what one request carries
        std::size_t size;
        bool multiple;
        bool incremental;
    } cases[] = {
        {"a few bytes", 0, 12, false, false},
        {"more than one request carries", 0, limit + 1, false, true},
        {"a few bytes through MULTIPLE", 0, 40, true, false},
        {"in pieces through MULTIPLE", 4096, 300000, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XClipboardOwner::Options options;
        options.largest_piece = c.largest_piece;
        options.handover_timeout = answer_bound;  // only the manager's answer ends the wait
        std::unique_ptr<XClipboardOwner> clipboard = owner(options);
        ASSERT_NE(clipboard, nullptr);
        const std::string text = text_of(c.size);
        ASSERT_EQ(clipboard->offer(text), "");

        XPaster manager;
        ASSERT_TRUE(manager.own("CLIPBOARD_MANAGER"));
        std::future<XClipboardOwner::Handover> handed = std::async(
            std::launch::async, [&clipboard] { return clipboard->hand_over(); });
        const std::optional<xcb_selection_request_event_t> asked =
            manager.next_request(answer_bound);
        ASSERT_TRUE(asked.has_value()) << "the clipboard manager was not asked";
        EXPECT_EQ(manager.atom_name(asked->selection), "CLIPBOARD_MANAGER");
        EXPECT_EQ(manager.atom_name(asked->target), "SAVE_TARGETS");
        const Paste kept = c.multiple ? manager.paste_multiple("UTF8_STRING", answer_bound)
                                      : manager.paste("UTF8_STRING", answer_bound);
        // As a manager does once it holds the text: it serves the clipboard from then on.
        manager.take_clipboard();
        manager.answer(*asked, true);
        EXPECT_EQ(handed.get(), XClipboardOwner::Handover::HandedOver);
        ASSERT_TRUE(kept.complete) << kept.failure;
        EXPECT_EQ(kept.incremental, c.incremental);
        EXPECT_EQ(kept.text.size(), text.size());
        EXPECT_TRUE(kept.text == text) << "the manager kept other text";
        EXPECT_EQ(log_.count("clipboard: The clipboard manager took the clipboard's text (" +
                             std::to_string(c.size) + " bytes): it stays pasteable"),
                  1u);
    }
}

// A hand-over that cannot be made ends, and the log says why: no manager, a text that is no
// longer the program's, a manager that refuses it, one that never answers (given up after the
// time-out) and one that goes away (at once, long before the time-out).
TEST_F(XClipboardOwnerTest, AHandOverThatCannotBeMadeEndsAndSaysWhy) {
    enum class Manager { Absent, Refuses, Silent, Vanishes };
    const struct {
        const char* name;
        Manager manager;
        bool copied_elsewhere;
        std::chrono::milliseconds timeout;
        XClipboardOwner::Handover outcome;
        const char* log;
    } cases[] = {
        {"no manager", Manager::Absent, false, answer_bound, XClipboardOwner::Handover::NoManager,
         "clipboard: No clipboard manager: the clipboard's text (12 bytes) goes with the program"},
        {"another program copied since", Manager::Refuses, true, answer_bound,
         XClipboardOwner::Handover::NotOurs, nullptr},
        {"refused", Manager::Refuses, false, answer_bound, XClipboardOwner::Handover::Refused,
         "clipboard: The clipboard manager refused the clipboard's text (12 bytes): it goes with "
         "the program"},
        {"never answers", Manager::Silent, false, 200ms, XClipboardOwner::Handover::TimedOut,
         "clipboard: The clipboard manager did not take the clipboard's text (12 bytes) within "
         "200 ms: it goes with the program"},
        {"goes away", Manager::Vanishes, false, answer_bound,
         XClipboardOwner::Handover::ManagerGone,
         "clipboard: The clipboard manager went away before it took the clipboard's text (12 "
         "bytes): it goes with the program"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XClipboardOwner::Options options;
        options.handover_timeout = c.timeout;
        std::unique_ptr<XClipboardOwner> clipboard = owner(options);
        ASSERT_NE(clipboard, nullptr);
        ASSERT_EQ(clipboard->offer(text_of(12)), "");
        auto manager = std::make_unique<XPaster>();
        if (c.manager != Manager::Absent) {
            ASSERT_TRUE(manager->own("CLIPBOARD_MANAGER"));
        }
        if (c.copied_elsewhere) {
            XPaster other;
            other.take_clipboard();
            ASSERT_TRUE(reaches([&] { return !clipboard->owns(); }));
        }
        std::future<XClipboardOwner::Handover> handed = std::async(
            std::launch::async, [&clipboard] { return clipboard->hand_over(); });
        if (c.manager != Manager::Absent && !c.copied_elsewhere) {
            const std::optional<xcb_selection_request_event_t> asked =
                manager->next_request(answer_bound);
            ASSERT_TRUE(asked.has_value()) << "the clipboard manager was not asked";
            if (c.manager == Manager::Refuses) manager->answer(*asked, false);
            if (c.manager == Manager::Vanishes) manager.reset();  // its connection and window go
        }
        EXPECT_EQ(handed.get(), c.outcome);
        if (c.log != nullptr) {
            EXPECT_EQ(log_.count(c.log), 1u);
        }
        clipboard.reset();  // returns, whatever the manager still does
    }
}

// Without a display there is no clipboard, and it is said why.
TEST(XClipboardOwner, WithoutADisplayThereIsNoClipboardAndItSaysWhy) {
    const struct {
        const char* display;
        const char* why;
    } cases[] = {
        {"", "no X display (DISPLAY is not set)"},
        {":4711", "cannot connect to the X display :4711"},
    };
    for (const auto& c : cases) {
        std::string why;
        EXPECT_EQ(XClipboardOwner::connect(c.display, why), nullptr) << c.display;
        EXPECT_EQ(why, c.why);
    }
}

}  // namespace
}  // namespace quorvel
