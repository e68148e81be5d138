// Another X client that pastes, as a terminal or a spreadsheet would: asks the owner of the
// CLIPBOARD selection for its text and takes it whole, also when the owner sends it in pieces
// (the ICCCM's INCR). It can also stop after a number of pieces (and go on later), or let its
// window go, as a requestor that hangs or quits in the middle of a paste does. It can ask on
// another client's behalf, naming that client's window. As a clipboard manager it can own a
// selection, wait for a request and answer it, and paste through MULTIPLE.
#pragma once

#include <poll.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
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
        pairs_property_ = atom("QUORVEL_TEST_PAIRS");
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
        if (!converted(atom(target), property_, bound, paste)) return paste;
        return take_text(std::move(paste), bound, most_pieces);
    }

    // The same through a MULTIPLE request naming the one target, as clipboard managers ask.
    Paste paste_multiple(const char* target, std::chrono::milliseconds bound) {
        Paste paste;
        const xcb_atom_t pair[2] = {atom(target), property_};
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, pairs_property_,
                            atom("ATOM_PAIR"), 32, 2, pair);
        if (!converted(atom("MULTIPLE"), pairs_property_, bound, paste)) return paste;
        xcb_get_property_reply_t* pairs = xcb_get_property_reply(
            connection_,
            xcb_get_property(connection_, 1, window_, pairs_property_, XCB_GET_PROPERTY_TYPE_ANY,
                             0, 2),
            nullptr);
        const bool given = pairs != nullptr && xcb_get_property_value_length(pairs) == 8 &&
                           static_cast<const xcb_atom_t*>(xcb_get_property_value(pairs))[1] ==
                               property_;
        std::free(pairs);
        if (!given) {
            paste.failure = "its pair refused";
            return paste;
        }
        return take_text(std::move(paste), bound, std::numeric_limits<std::size_t>::max());
    }

    // Owns `selection` (CLIPBOARD_MANAGER, as a clipboard manager does); true once the
    // server says so, so that other clients asking after this find it the owner.
    bool own(const char* selection) {
        const xcb_atom_t owned = atom(selection);
        xcb_set_selection_owner(connection_, window_, owned, XCB_CURRENT_TIME);
        xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(
            connection_, xcb_get_selection_owner(connection_, owned), nullptr);
        const bool ours = reply != nullptr && reply->owner == window_;
        std::free(reply);
        return ours;
    }

    // The next request for a selection this client owns, within `bound`.
    std::optional<xcb_selection_request_event_t> next_request(std::chrono::milliseconds bound) {
        xcb_generic_event_t* event = next_event(bound, [](const xcb_generic_event_t& e) {
            return (e.response_type & 0x7f) == XCB_SELECTION_REQUEST;
        });
        if (event == nullptr) return std::nullopt;
        const auto request = *reinterpret_cast<xcb_selection_request_event_t*>(event);
        std::free(event);
        return request;
    }

    // Answers `request`: its property when `given`, else None.
    void answer(const xcb_selection_request_event_t& request, bool given) {
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = given ? request.property : static_cast<xcb_atom_t>(XCB_NONE);
        xcb_send_event(connection_, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&notify));
        xcb_flush(connection_);
    }

private:
    // Asks the clipboard's owner for `target` into `property` and waits for its answer.
    bool converted(xcb_atom_t target, xcb_atom_t property, std::chrono::milliseconds bound,
                   Paste& paste) {
        xcb_convert_selection(connection_, window_, clipboard_, target, property,
                              XCB_CURRENT_TIME);
        xcb_flush(connection_);
        xcb_generic_event_t* event = next_event(bound, [](const xcb_generic_event_t& e) {
            return (e.response_type & 0x7f) == XCB_SELECTION_NOTIFY;
        });
        if (event == nullptr) {
            paste.failure = "no answer";
            return false;
        }
        const bool refused =
            reinterpret_cast<xcb_selection_notify_event_t*>(event)->property == XCB_NONE;
        std::free(event);
        if (refused) paste.failure = "refused";
        return !refused;
    }

    // Takes the text the owner wrote, in pieces if it says INCR.
    Paste take_text(Paste paste, std::chrono::milliseconds bound, std::size_t most_pieces) {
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
        return take_pieces(std::move(paste), bound, most_pieces);
    }

    // Takes the pieces of an incremental transfer, at most `most_pieces` more of them.
    Paste take_pieces(Paste paste, std::chrono::milliseconds bound, std::size_t most_pieces) {
        for (std::size_t taken = 0; taken < most_pieces; ++taken) {
            xcb_generic_event_t* event = next_event(bound, [this](const xcb_generic_event_t& e) {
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
            xcb_get_property_reply_t* reply = take_property();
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

public:
    // Goes on with a paste that stopped after some pieces, up to its end.
    Paste resume(Paste paste, std::chrono::milliseconds bound) {
        return take_pieces(std::move(paste), bound, std::numeric_limits<std::size_t>::max());
    }

    // The window that owns the CLIPBOARD selection now.
    xcb_window_t clipboard_owner() {
        xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(
            connection_, xcb_get_selection_owner(connection_, clipboard_), nullptr);
        const xcb_window_t owner = reply != nullptr ? reply->owner : xcb_window_t{XCB_NONE};
        std::free(reply);
        return owner;
    }

    // Asks for the clipboard as `target` naming another client's window as the requestor, as
    // any client may; the answer goes to that window, not to this client.
    void ask_for(xcb_window_t requestor, const char* target) {
        xcb_convert_selection(connection_, requestor, clipboard_, atom(target), property_,
                              XCB_CURRENT_TIME);
        xcb_flush(connection_);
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
    xcb_atom_t pairs_property_ = 0;
    xcb_atom_t incr_ = 0;
};

}  // namespace quorvel::testing
