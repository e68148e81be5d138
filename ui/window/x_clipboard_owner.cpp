#include "ui/window/x_clipboard_owner.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include <xcb/xcb.h>

#include "core/logger.hpp"

namespace quorvel {
namespace {

constexpr const char* category = "clipboard";
using Clock = std::chrono::steady_clock;

// A ChangeProperty request's own bytes, with the extra length word of a big request.
constexpr std::size_t change_property_header = 28;

xcb_atom_t intern(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

// X server times wrap around; `a` is earlier than `b` when less than half the range before it.
bool earlier(xcb_timestamp_t a, xcb_timestamp_t b) {
    return static_cast<std::int32_t>(a - b) < 0;
}

bool plain_ascii(const std::string& text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The most target and property pairs one MULTIPLE request is read for.
constexpr std::uint32_t most_multiple_pairs = 512;

std::string bytes_of(std::size_t size) {
    return std::to_string(size) + (size == 1 ? " byte" : " bytes");
}

}  // namespace

// Set before the thread starts: options to atoms. Shared with offer under `mutex`: pending to
// stop. Read by any thread: the atomics. The rest is the thread's own.
struct XClipboardOwner::State {
    XClipboardOwner::Options options;
    xcb_connection_t* connection = nullptr;
    xcb_window_t window = 0;
    int wake_fd = -1;
    std::size_t request_limit = 0;
    std::size_t piece = 0;
    struct {
        xcb_atom_t clipboard, targets, timestamp, utf8_string, text, incr, stamp_property,
            multiple, clipboard_manager, save_targets, save_property;
    } atoms{};

    std::mutex mutex;
    std::condition_variable answered;
    struct Offer {
        std::uint64_t id = 0;
        std::shared_ptr<const std::string> text;
        bool ascii = true;
    };
    std::optional<Offer> pending;  // handed over by offer, taken by the thread
    std::uint64_t offers = 0;
    std::uint64_t answered_id = 0;
    std::string answer;
    std::uint64_t given_up_id = 0;  // an offer whose caller stopped waiting: not to be owned
    std::size_t owned_bytes = 0;    // the size of the text last taken on
    // hand_over's requests, each with the time its caller stops waiting, and their answers.
    std::uint64_t handovers_asked = 0;
    Clock::time_point handover_deadline;
    std::uint64_t handover_answered_id = 0;
    XClipboardOwner::Handover handover_result = XClipboardOwner::Handover::NotOurs;
    bool stop = false;

    std::atomic<bool> lost{false};
    std::atomic<bool> owned{false};
    std::atomic<std::size_t> transfer_count{0};

    // The thread's own.
    std::optional<Offer> acquiring;  // waits for the server's time to take the selection at
    std::shared_ptr<const std::string> text;
    bool text_is_ascii = true;
    xcb_timestamp_t owned_since = 0;
    struct Transfer {
        xcb_window_t requestor;
        xcb_atom_t property;
        xcb_atom_t type;
        std::shared_ptr<const std::string> text;
        std::size_t sent = 0;
        Clock::time_point deadline;
    };
    std::vector<Transfer> transfers;
    // A hand-over under way: the clipboard manager's window is watched for going away.
    struct HandoverRun {
        std::uint64_t id;
        xcb_window_t manager;
        Clock::time_point deadline;
    };
    std::optional<HandoverRun> handing;
    std::uint64_t handovers_started = 0;
    std::thread thread;

    void run();
    void take_offer();
    void handle(const xcb_generic_event_t& event);
    void acquire(xcb_timestamp_t time);
    void serve(const xcb_selection_request_event_t& request);
    bool convert(xcb_window_t requestor, xcb_atom_t property, xcb_atom_t target);
    bool convert_multiple(xcb_window_t requestor, xcb_atom_t property);
    bool start_text(xcb_window_t requestor, xcb_atom_t property, xcb_atom_t type);
    void next_piece(Transfer& transfer);
    void drop_transfers_of(xcb_window_t window, const char* why);
    void let_go_of(xcb_window_t window);
    void watch(xcb_window_t window);
    void take_handover();
    void handover_answered(std::uint64_t id, XClipboardOwner::Handover outcome);
    void end_handover(XClipboardOwner::Handover outcome);
    void expire(Clock::time_point now);
    std::optional<int> poll_timeout(Clock::time_point now) const;
};

std::unique_ptr<XClipboardOwner> XClipboardOwner::connect(const char* display, std::string& why,
                                                         Options options) {
    const char* name = display != nullptr ? display : std::getenv("DISPLAY");
    if (name == nullptr || name[0] == '\0') {
        why = "no X display (DISPLAY is not set)";
        return nullptr;
    }
    int screen_number = 0;
    xcb_connection_t* connection = xcb_connect(name, &screen_number);
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        why = std::string("cannot connect to the X display ") + name;
        return nullptr;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screen_number && screens.rem > 0; ++i) xcb_screen_next(&screens);
    if (screens.rem <= 0) {
        xcb_disconnect(connection);
        why = std::string("the X display ") + name + " has no such screen";
        return nullptr;
    }

    auto state = std::make_unique<State>();
    state->options = options;
    state->connection = connection;
    state->window = xcb_generate_id(connection);
    // Property changes on its own window give the server's time for taking the selection.
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_generic_error_t* error = xcb_request_check(
        connection, xcb_create_window_checked(connection, XCB_COPY_FROM_PARENT, state->window,
                                              screens.data->root, -10, -10, 1, 1, 0,
                                              XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                                              XCB_CW_EVENT_MASK, &events));
    if (error != nullptr) {
        std::free(error);
        xcb_disconnect(connection);
        why = "the X server refused a window for the clipboard";
        return nullptr;
    }
    state->atoms = {intern(connection, "CLIPBOARD"),
                    intern(connection, "TARGETS"),
                    intern(connection, "TIMESTAMP"),
                    intern(connection, "UTF8_STRING"),
                    intern(connection, "TEXT"),
                    intern(connection, "INCR"),
                    intern(connection, "QUORVEL_CLIPBOARD_TIME"),
                    intern(connection, "MULTIPLE"),
                    intern(connection, "CLIPBOARD_MANAGER"),
                    intern(connection, "SAVE_TARGETS"),
                    intern(connection, "QUORVEL_CLIPBOARD_SAVE")};
    // The largest request the server takes (with BIG-REQUESTS where it has it); a longer one
    // would close the connection.
    const std::size_t limit_bytes =
        static_cast<std::size_t>(xcb_get_maximum_request_length(connection)) * 4;
    state->request_limit = (limit_bytes - change_property_header) / 4 * 4;
    state->piece = options.largest_piece == 0
                       ? state->request_limit
                       : std::min(options.largest_piece, state->request_limit);
    state->wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (state->wake_fd < 0 || xcb_connection_has_error(connection) != 0) {
        if (state->wake_fd >= 0) close(state->wake_fd);
        xcb_disconnect(connection);
        why = "the clipboard's connection to the X display failed";
        return nullptr;
    }
    State* running = state.get();
    state->thread = std::thread([running] { running->run(); });
    return std::unique_ptr<XClipboardOwner>(new XClipboardOwner(std::move(state)));
}

XClipboardOwner::XClipboardOwner(std::unique_ptr<State> state) : state_(std::move(state)) {}

XClipboardOwner::~XClipboardOwner() {
    {
        const std::lock_guard lock(state_->mutex);
        state_->stop = true;
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(state_->wake_fd, &one, sizeof one);
    state_->thread.join();
    // The selection, the window and every transfer end with the connection.
    xcb_disconnect(state_->connection);
    close(state_->wake_fd);
}

std::string XClipboardOwner::offer(std::string text) {
    State& s = *state_;
    if (s.lost) return "the connection to the X display was lost";
    // Looked at here, before the wait: the wait is for the server alone.
    const bool ascii = plain_ascii(text);
    std::unique_lock lock(s.mutex);
    const std::uint64_t id = ++s.offers;
    s.pending = State::Offer{id, std::make_shared<const std::string>(std::move(text)), ascii};
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(s.wake_fd, &one, sizeof one);
    const bool done = s.answered.wait_for(lock, s.options.answer_timeout,
                                          [&] { return s.answered_id == id || s.lost; });
    if (done && s.answered_id == id) return s.answer;
    // Not to be taken later behind the caller's back: the caller reports a failure.
    s.given_up_id = id;
    if (s.pending && s.pending->id == id) s.pending.reset();
    if (s.lost) return "the connection to the X display was lost";
    return "the X server did not answer within " +
           std::to_string(s.options.answer_timeout.count()) + " ms";
}

XClipboardOwner::Handover XClipboardOwner::hand_over() {
    State& s = *state_;
    Handover outcome = Handover::ConnectionLost;
    std::size_t bytes = 0;
    {
        std::unique_lock lock(s.mutex);
        if (!s.lost) {
            const std::uint64_t id = ++s.handovers_asked;
            // The thread ends the hand-over by this time too; whichever sees it first says so.
            s.handover_deadline = Clock::now() + s.options.handover_timeout;
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t written = write(s.wake_fd, &one, sizeof one);
            s.answered.wait_until(lock, s.handover_deadline,
                                  [&] { return s.handover_answered_id == id || s.lost; });
            if (s.handover_answered_id == id) {
                outcome = s.handover_result;
            } else if (!s.lost) {
                outcome = Handover::TimedOut;
                s.handover_answered_id = id;  // an answer coming later changes nothing
            }
        }
        bytes = s.owned_bytes;
    }
    const std::string text = "the clipboard's text (" + bytes_of(bytes) + ")";
    switch (outcome) {
    case Handover::HandedOver:
        QUORVEL_LOG_INFO(category, "The clipboard manager took {}: it stays pasteable", text);
        break;
    case Handover::NotOurs:
        QUORVEL_LOG_DEBUG(category, "The clipboard is not the program's: nothing to hand over");
        break;
    case Handover::NoManager:
        QUORVEL_LOG_INFO(category, "No clipboard manager: {} goes with the program", text);
        break;
    case Handover::Refused:
        QUORVEL_LOG_WARN(category, "The clipboard manager refused {}: it goes with the program",
                         text);
        break;
    case Handover::ManagerGone:
        QUORVEL_LOG_WARN(category, "The clipboard manager went away before it took {}: it goes "
                                   "with the program", text);
        break;
    case Handover::TimedOut:
        QUORVEL_LOG_WARN(category, "The clipboard manager did not take {} within {} ms: it goes "
                                   "with the program", text, s.options.handover_timeout.count());
        break;
    case Handover::ConnectionLost:
        QUORVEL_LOG_WARN(category, "The connection to the X display was lost: the clipboard's "
                                   "text went with it");
        break;
    }
    return outcome;
}

bool XClipboardOwner::usable() const { return !state_->lost; }
bool XClipboardOwner::owns() const { return state_->owned; }
std::size_t XClipboardOwner::one_request_limit() const { return state_->request_limit; }
std::size_t XClipboardOwner::transfers_in_progress() const { return state_->transfer_count; }

void XClipboardOwner::State::run() {
    while (true) {
        {
            const std::lock_guard lock(mutex);
            if (stop) return;
        }
        take_offer();
        take_handover();
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            handle(*event);
            std::free(event);
        }
        expire(Clock::now());
        transfer_count = transfers.size();
        if (xcb_flush(connection) <= 0 || xcb_connection_has_error(connection) != 0) {
            QUORVEL_LOG_WARN(category, "The connection to the X display was lost; the clipboard is "
                                       "no longer the program's");
            const std::lock_guard lock(mutex);
            lost = true;
            owned = false;
            answered.notify_all();
            return;
        }
        pollfd watched[2] = {{xcb_get_file_descriptor(connection), POLLIN, 0},
                             {wake_fd, POLLIN, 0}};
        const std::optional<int> timeout = poll_timeout(Clock::now());
        // Events already read into the connection's queue would not wake the poll.
        if (xcb_generic_event_t* queued = xcb_poll_for_queued_event(connection)) {
            handle(*queued);
            std::free(queued);
            continue;
        }
        poll(watched, 2, timeout.value_or(-1));
        if ((watched[1].revents & POLLIN) != 0) {
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t got = read(wake_fd, &count, sizeof count);
        }
    }
}

void XClipboardOwner::State::take_offer() {
    std::optional<Offer> offer;
    {
        const std::lock_guard lock(mutex);
        offer.swap(pending);
    }
    if (!offer) return;
    acquiring = std::move(offer);
    // A zero-length append changes nothing but is announced with the server's time, which
    // taking the selection needs (ICCCM: not CurrentTime).
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, window, atoms.stamp_property,
                        XCB_ATOM_INTEGER, 32, 0, nullptr);
}

void XClipboardOwner::State::handle(const xcb_generic_event_t& event) {
    switch (event.response_type & 0x7f) {
    case 0: {
        // An error: most often a requestor's window that went during its transfer.
        const auto& error = reinterpret_cast<const xcb_generic_error_t&>(event);
        QUORVEL_LOG_DEBUG(category, "X error {} on request {}, resource {}",
                          static_cast<int>(error.error_code), static_cast<int>(error.major_code),
                          error.resource_id);
        drop_transfers_of(error.resource_id, "its window is gone");
        if (handing && error.resource_id == handing->manager) end_handover(Handover::ManagerGone);
        break;
    }
    case XCB_PROPERTY_NOTIFY: {
        const auto& change = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        if (change.window == window) {
            if (change.atom == atoms.stamp_property && acquiring) acquire(change.time);
            break;
        }
        if (change.state != XCB_PROPERTY_DELETE) break;  // our own pieces arriving
        for (Transfer& transfer : transfers) {
            if (transfer.requestor == change.window && transfer.property == change.atom) {
                next_piece(transfer);
                break;
            }
        }
        break;
    }
    case XCB_SELECTION_REQUEST:
        serve(reinterpret_cast<const xcb_selection_request_event_t&>(event));
        break;
    case XCB_SELECTION_NOTIFY: {
        // The clipboard manager's answer to SAVE_TARGETS: the property named, or None when it
        // did not keep the text.
        const auto& notify = reinterpret_cast<const xcb_selection_notify_event_t&>(event);
        if (handing && notify.requestor == window && notify.selection == atoms.clipboard_manager &&
            notify.target == atoms.save_targets)
            end_handover(notify.property != XCB_NONE ? Handover::HandedOver : Handover::Refused);
        break;
    }
    case XCB_SELECTION_CLEAR: {
        const auto& clear = reinterpret_cast<const xcb_selection_clear_event_t&>(event);
        // A clear from before the last taking is about an ownership already replaced.
        if (clear.selection != atoms.clipboard || earlier(clear.time, owned_since)) break;
        owned = false;
        text.reset();  // transfers under way keep their own text and finish
        QUORVEL_LOG_DEBUG(category, "Another program took the clipboard");
        break;
    }
    case XCB_DESTROY_NOTIFY: {
        const xcb_window_t gone = reinterpret_cast<const xcb_destroy_notify_event_t&>(event).window;
        drop_transfers_of(gone, "its window was destroyed");
        if (handing && gone == handing->manager) end_handover(Handover::ManagerGone);
        break;
    }
    default:
        break;
    }
}

void XClipboardOwner::State::acquire(xcb_timestamp_t time) {
    Offer offer = std::move(*acquiring);
    acquiring.reset();
    xcb_set_selection_owner(connection, window, atoms.clipboard, time);
    xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, atoms.clipboard), nullptr);
    const bool taken = reply != nullptr && reply->owner == window;
    std::free(reply);
    // Decided under the lock, against a caller that may stop waiting meanwhile.
    const std::lock_guard lock(mutex);
    if (given_up_id == offer.id) {
        // Its caller reported a failure: the clipboard must not hold what was said to be
        // not copied, nor the text before it.
        if (taken) xcb_set_selection_owner(connection, XCB_NONE, atoms.clipboard, time);
        owned = false;
        text.reset();
        return;
    }
    answered_id = offer.id;
    answered.notify_all();
    if (!taken) {
        answer = "the X server kept the clipboard with another program";
        return;
    }
    answer.clear();
    owned_bytes = offer.text->size();
    owned_since = time;
    text_is_ascii = offer.ascii;
    text = std::move(offer.text);
    owned = true;
}

void XClipboardOwner::State::serve(const xcb_selection_request_event_t& request) {
    // This window never asks for the clipboard: a request naming it comes from another client,
    // and serving it would write on, and watch, the window offer needs for the server's time.
    if (request.requestor == window) {
        QUORVEL_LOG_DEBUG(category, "A paste of the clipboard naming the clipboard's own window "
                                    "as its requestor was refused");
        return;
    }
    // An obsolete requestor names no property: the target's name serves.
    const xcb_atom_t property = request.property != XCB_NONE ? request.property : request.target;
    bool given = false;
    const bool in_time =
        request.time == XCB_CURRENT_TIME || !earlier(request.time, owned_since);
    if (owned && text && request.owner == window && request.selection == atoms.clipboard && in_time) {
        // Several targets at once, as clipboard managers ask for them; it names its pairs.
        if (request.target == atoms.multiple) {
            given = request.property != XCB_NONE && convert_multiple(request.requestor, property);
        } else {
            given = convert(request.requestor, property, request.target);
        }
    }
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = given ? property : static_cast<xcb_atom_t>(XCB_NONE);
    xcb_send_event(connection, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&notify));
}

bool XClipboardOwner::State::convert(xcb_window_t requestor, xcb_atom_t property,
                                     xcb_atom_t target) {
    if (target == atoms.targets) {
        std::vector<xcb_atom_t> targets{atoms.targets, atoms.timestamp, atoms.multiple,
                                        atoms.utf8_string, atoms.text};
        // STRING is Latin-1: only a text in plain ASCII reads the same in it.
        if (text_is_ascii) targets.push_back(XCB_ATOM_STRING);
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, requestor, property, XCB_ATOM_ATOM,
                            32, static_cast<std::uint32_t>(targets.size()), targets.data());
        return true;
    }
    if (target == atoms.timestamp) {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, requestor, property,
                            XCB_ATOM_INTEGER, 32, 1, &owned_since);
        return true;
    }
    if (target == atoms.utf8_string || (target == XCB_ATOM_STRING && text_is_ascii))
        return start_text(requestor, property, target);
    // TEXT leaves the encoding to the owner: UTF-8, with its type named.
    if (target == atoms.text) return start_text(requestor, property, atoms.utf8_string);
    return false;
}

// The requestor's property lists target and property pairs; each pair whose target cannot be
// given has its property replaced by None, and the list is written back (ICCCM).
bool XClipboardOwner::State::convert_multiple(xcb_window_t requestor, xcb_atom_t property) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, requestor, property, XCB_GET_PROPERTY_TYPE_ANY, 0,
                         most_multiple_pairs * 2),
        nullptr);
    if (reply == nullptr) return false;
    if (reply->format != 32) {
        std::free(reply);
        return false;
    }
    const auto* listed = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
    const std::size_t count = static_cast<std::size_t>(xcb_get_property_value_length(reply)) / 4;
    std::vector<xcb_atom_t> pairs(listed, listed + count - count % 2);
    const xcb_atom_t type = reply->type;
    std::free(reply);
    for (std::size_t i = 0; i < pairs.size(); i += 2) {
        if (pairs[i + 1] == XCB_NONE || !convert(requestor, pairs[i + 1], pairs[i]))
            pairs[i + 1] = XCB_NONE;
    }
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, requestor, property, type, 32,
                        static_cast<std::uint32_t>(pairs.size()), pairs.data());
    return true;
}

bool XClipboardOwner::State::start_text(xcb_window_t requestor, xcb_atom_t property,
                                        xcb_atom_t type) {
    const std::string& whole = *text;
    if (whole.size() <= piece) {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, requestor, property, type, 8,
                            static_cast<std::uint32_t>(whole.size()), whole.data());
        return true;
    }
    // A requestor that asks again on the same property starts over.
    std::erase_if(transfers, [&](const Transfer& t) {
        return t.requestor == requestor && t.property == property;
    });
    if (transfers.size() >= options.most_transfers) {
        QUORVEL_LOG_WARN(category, "A paste of the clipboard was refused: {} are under way",
                         transfers.size());
        return false;
    }
    transfers.push_back({requestor, property, type, text, 0,
                         Clock::now() + options.requestor_timeout});
    // Told of its deletions (each asks for the next piece) and of its window going.
    watch(requestor);
    // The size is a lower bound, as the ICCCM allows for what a 32-bit number cannot hold.
    const auto size = static_cast<std::uint32_t>(
        std::min<std::size_t>(whole.size(), std::numeric_limits<std::uint32_t>::max()));
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, requestor, property, atoms.incr, 32, 1,
                        &size);
    QUORVEL_LOG_DEBUG(category, "Pasting {} bytes of text in pieces of at most {} bytes",
                      whole.size(), piece);
    return true;
}

void XClipboardOwner::State::next_piece(Transfer& transfer) {
    const std::string& whole = *transfer.text;
    const std::size_t size = std::min(piece, whole.size() - transfer.sent);
    // The last piece is an empty one: it tells the requestor that the text is complete.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, transfer.requestor, transfer.property,
                        transfer.type, 8, static_cast<std::uint32_t>(size),
                        whole.data() + transfer.sent);
    if (size > 0) {
        transfer.sent += size;
        transfer.deadline = Clock::now() + options.requestor_timeout;
        return;
    }
    const xcb_window_t requestor = transfer.requestor;
    const xcb_atom_t property = transfer.property;
    std::erase_if(transfers, [&](const Transfer& t) {
        return t.requestor == requestor && t.property == property;
    });
    let_go_of(requestor);
}

void XClipboardOwner::State::drop_transfers_of(xcb_window_t window_gone, const char* why) {
    const std::size_t before = transfers.size();
    std::erase_if(transfers, [&](const Transfer& t) { return t.requestor == window_gone; });
    if (transfers.size() != before)
        QUORVEL_LOG_DEBUG(category, "A paste of the clipboard ended: {}", why);
}

void XClipboardOwner::State::let_go_of(xcb_window_t requestor) {
    for (const Transfer& t : transfers)
        if (t.requestor == requestor) return;
    watch(requestor);
}

// What this connection hears of another client's window: the deletions and the going of a
// requestor in a transfer, the going of the clipboard manager during a hand-over; else
// nothing.
void XClipboardOwner::State::watch(xcb_window_t other) {
    // The clipboard's own window keeps the events it was made with: offer needs them.
    if (other == window) return;
    std::uint32_t events = XCB_EVENT_MASK_NO_EVENT;
    for (const Transfer& t : transfers)
        if (t.requestor == other)
            events = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    if (handing && handing->manager == other) events |= XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, other, XCB_CW_EVENT_MASK, &events);
}

// Starts the hand-over hand_over asked for (ICCCM and freedesktop convention): the manager,
// asked to convert CLIPBOARD_MANAGER to SAVE_TARGETS, converts CLIPBOARD itself, and answers
// with a SelectionNotify once it holds the text.
void XClipboardOwner::State::take_handover() {
    std::uint64_t id = 0;
    Clock::time_point deadline;
    {
        const std::lock_guard lock(mutex);
        if (handovers_asked == handovers_started) return;
        id = handovers_started = handovers_asked;
        deadline = handover_deadline;
    }
    if (handing) end_handover(Handover::TimedOut);  // replaced by the newer request
    if (!owned || !text) {
        handover_answered(id, Handover::NotOurs);
        return;
    }
    xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, atoms.clipboard_manager), nullptr);
    const xcb_window_t manager = reply != nullptr ? reply->owner : xcb_window_t{XCB_NONE};
    std::free(reply);
    if (manager == XCB_NONE) {
        handover_answered(id, Handover::NoManager);
        return;
    }
    handing = HandoverRun{id, manager, deadline};
    // A manager that quits or dies ends the wait at once: its window goes. One already gone
    // answers with an error for this request.
    watch(manager);
    // The property stays unset: the manager keeps every target it finds (freedesktop).
    xcb_convert_selection(connection, window, atoms.clipboard_manager, atoms.save_targets,
                          atoms.save_property, XCB_CURRENT_TIME);
    QUORVEL_LOG_DEBUG(category, "Handing {} to the clipboard manager (window {})",
                      bytes_of(text->size()), manager);
}

void XClipboardOwner::State::handover_answered(std::uint64_t id, Handover outcome) {
    const std::lock_guard lock(mutex);
    if (handover_answered_id >= id) return;  // its caller stopped waiting
    handover_answered_id = id;
    handover_result = outcome;
    answered.notify_all();
}

void XClipboardOwner::State::end_handover(Handover outcome) {
    const HandoverRun run = *handing;
    handing.reset();
    if (outcome != Handover::ManagerGone) watch(run.manager);  // a window gone hears nothing
    handover_answered(run.id, outcome);
}

void XClipboardOwner::State::expire(Clock::time_point now) {
    if (handing && handing->deadline <= now) end_handover(Handover::TimedOut);
    std::vector<xcb_window_t> stalled;
    for (const Transfer& t : transfers)
        if (t.deadline <= now) stalled.push_back(t.requestor);
    if (stalled.empty()) return;
    std::erase_if(transfers, [&](const Transfer& t) { return t.deadline <= now; });
    for (const xcb_window_t requestor : stalled) {
        QUORVEL_LOG_WARN(category, "A paste of the clipboard stalled: given up after {} ms",
                         options.requestor_timeout.count());
        let_go_of(requestor);
    }
}

std::optional<int> XClipboardOwner::State::poll_timeout(Clock::time_point now) const {
    if (transfers.empty() && !handing) return std::nullopt;
    Clock::time_point first = handing ? handing->deadline : transfers.front().deadline;
    for (const Transfer& t : transfers) first = std::min(first, t.deadline);
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(first - now).count();
    return static_cast<int>(std::clamp<long long>(wait, 0, 60000));
}

}  // namespace quorvel
