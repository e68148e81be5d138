// Another X client that pastes, as a terminal or a spreadsheet would: asks the owner of the
// CLIPBOARD selection for its text and takes it whole, also when the owner sends it in pieces
// (the ICCCM's INCR). It can also stop after a number of pieces, or let its window go, as a
// requestor that hangs or quits in the middle of a paste does.
#pragma once

#include <poll.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include <xcb/xcb.h>

namespace quorvel::testing {

struct Paste {
    std::string text;
    bool complete = false;     // the whole text arrived
    bool incremental = false;  // it came in pieces
    std::size_t pieces = 0;    // pieces taken, the empty last one not counted
    std::string failure;       // why it did not arrive ("refused", "no answer", ...)
    std::string type;          // the type of the text as the owner wrote it
};

class XPaster {
public:
    XPaster() {
        connection_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection_) != 0) return;
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        window_ = xcb_generate_id(connection_);
        const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                          &events);
        clipboard_ = atom("CLIPBOARD");
        property_ = atom("QUORVEL_TEST_PASTE");
        incr_ = atom("INCR");
    }
    ~XPaster() { xcb_disconnect(connection_); }
    XPaster(const XPaster&) = delete;
    XPaster& operator=(const XPaster&) = delete;

    bool connected() const { return xcb_connection_has_error(connection_) == 0; }

    xcb_atom_t atom(const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection_,
            xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr);
        const xcb_atom_t found = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return found;
    }

    std::string atom_name(xcb_atom_t atom) {
        xcb_get_atom_name_reply_t* reply =
            xcb_get_atom_name_reply(connection_, xcb_get_atom_name(connection_, atom), nullptr);
        if (reply == nullptr) return {};
        std::string name(xcb_get_atom_name_name(reply),
                         static_cast<std::size_t>(xcb_get_atom_name_name_length(reply)));
        std::free(reply);
        return name;
    }

    // Pastes the clipboard as `target`, waiting at most `bound` for each answer, taking at
    // most `most_pieces` pieces of an incremental transfer (then it stops reading, leaving
    // the owner waiting).
    Paste paste(const char* target, std::chrono::milliseconds bound,
                std::size_t most_pieces = std::numeric_limits<std::size_t>::max()) {
        Paste paste;
        xcb_convert_selection(connection_, window_, clipboard_, atom(target), property_,
                              XCB_CURRENT_TIME);
        xcb_flush(connection_);
        xcb_generic_event_t* event = next_event(bound, [](const xcb_generic_event_t& e) {
            return (e.response_type & 0x7f) == XCB_SELECTION_NOTIFY;
        });
        if (event == nullptr) {
            paste.failure = "no answer";
            return paste;
        }
        const bool refused =
            reinterpret_cast<xcb_selection_notify_event_t*>(event)->property == XCB_NONE;
        std::free(event);
        if (refused) {
            paste.failure = "refused";
            return paste;
        }
        xcb_get_property_reply_t* reply = take_property();
        if (reply == nullptr) {
            paste.failure = "no property";
            return paste;
        }
        paste.type = atom_name(reply->type);
        if (reply->type != incr_) {
            append(paste.text, reply);
            std::free(reply);
            paste.complete = true;
            return paste;
        }
        std::free(reply);
        paste.incremental = true;
        while (paste.pieces < most_pieces) {
            event = next_event(bound, [this](const xcb_generic_event_t& e) {
                if ((e.response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
                const auto& change = reinterpret_cast<const xcb_property_notify_event_t&>(e);
                return change.window == window_ && change.atom == property_ &&
                       change.state == XCB_PROPERTY_NEW_VALUE;
            });
            if (event == nullptr) {
                paste.failure = "the owner stopped sending";
                return paste;
            }
            std::free(event);
            reply = take_property();
            if (reply == nullptr) {
                paste.failure = "no piece";
                return paste;
            }
            const bool last = xcb_get_property_value_length(reply) == 0;
            paste.type = atom_name(reply->type);  // the pieces' type, not INCR
            append(paste.text, reply);
            std::free(reply);
            if (last) {
                paste.complete = true;
                return paste;
            }
            ++paste.pieces;
        }
        return paste;
    }

    // Takes the CLIPBOARD selection itself, as another program's copy does.
    void take_clipboard() {
        xcb_set_selection_owner(connection_, window_, clipboard_, XCB_CURRENT_TIME);
        xcb_flush(connection_);
    }

    // Its window goes, as when the requesting program quits.
    void destroy_window() {
        xcb_destroy_window(connection_, window_);
        xcb_flush(connection_);
    }

private:
    template <typename Wanted>
    xcb_generic_event_t* next_event(std::chrono::milliseconds bound, Wanted wanted) {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (true) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                if (wanted(*event)) return event;
                std::free(event);
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || xcb_connection_has_error(connection_) != 0) return nullptr;
            pollfd watched{xcb_get_file_descriptor(connection_), POLLIN, 0};
            poll(&watched, 1, static_cast<int>(left.count()));
        }
    }

    // Reads the property whole and deletes it, which asks an incremental owner for more.
    xcb_get_property_reply_t* take_property() {
        return xcb_get_property_reply(
            connection_,
            xcb_get_property(connection_, 1, window_, property_, XCB_GET_PROPERTY_TYPE_ANY, 0,
                             std::numeric_limits<std::uint32_t>::max() / 4),
            nullptr);
    }

    static void append(std::string& text, xcb_get_property_reply_t* reply) {
        text.append(static_cast<const char*>(xcb_get_property_value(reply)),
                    static_cast<std::size_t>(xcb_get_property_value_length(reply)));
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t window_ = 0;
    xcb_atom_t clipboard_ = 0;
    xcb_atom_t property_ = 0;
    xcb_atom_t incr_ = 0;
};

}  // namespace quorvel::testing
