#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

namespace quorvel {

// Holds the X display's CLIPBOARD selection for the program, with a connection and a thread
// of its own, so that a paste in any X client (the program's own text fields included) gets
// the text whole, however large: a text that one request to the server cannot carry goes in
// pieces by the incremental transfer (INCR) of the ICCCM. Requests are served on the thread,
// so a slow requestor never holds up the frame loop; one that stops taking pieces is given
// up after a while, one whose window goes at once. The selection is the program's until
// another client takes it, this object is destroyed, or the process ends (X11 keeps no copy).
class XClipboardOwner {
public:
    struct Options {
        // Largest piece of an incremental transfer, and largest text written at once; 0 for
        // what one request to the server carries.
        std::size_t largest_piece = 0;
        // A requestor that takes no piece for this long is given up.
        std::chrono::milliseconds requestor_timeout{10000};
        // How long offer waits for the server to make this the selection's owner.
        std::chrono::milliseconds answer_timeout{5000};
        // Incremental transfers served at once; requests beyond them are refused.
        std::size_t most_transfers = 8;
    };

    // Connects to `display` (null: $DISPLAY). Null, with `why`, when there is no display or
    // no connection can be made.
    static std::unique_ptr<XClipboardOwner> connect(const char* display, std::string& why,
                                                    Options options);
    static std::unique_ptr<XClipboardOwner> connect(const char* display, std::string& why) {
        return connect(display, why, Options{});
    }
    ~XClipboardOwner();
    XClipboardOwner(const XClipboardOwner&) = delete;
    XClipboardOwner& operator=(const XClipboardOwner&) = delete;

    // Makes `text` the clipboard's content once the server has made this the selection's
    // owner. Empty on success, else why not (the clipboard then holds what it held).
    std::string offer(std::string text);

    // Whether the connection still works; once lost, offer fails and a new owner is needed.
    bool usable() const;
    // Whether the selection is this object's now (another client may take it at any time).
    bool owns() const;
    // The largest text this server takes in one request; larger ones go in pieces.
    std::size_t one_request_limit() const;
    // Incremental transfers being served.
    std::size_t transfers_in_progress() const;

    struct State;

private:
    explicit XClipboardOwner(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace quorvel
