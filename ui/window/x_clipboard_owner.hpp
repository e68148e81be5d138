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
// another client takes it, this object is destroyed, or the process ends (X11 keeps no copy):
// hand_over gives the text to the display's clipboard manager first, where there is one.
class XClipboardOwner {
public:
    // What became of the text at hand_over.
    enum class Handover {
        HandedOver,      // the clipboard manager took it: pasteable after the program ends
        NotOurs,         // nothing to hand: no copy was made, or another program's copy came since
        NoManager,       // the display has no clipboard manager
        Refused,         // the manager answered without taking it
        ManagerGone,     // the manager went away before it answered
        TimedOut,        // the manager did not answer within handover_timeout
        ConnectionLost,  // the connection to the display is gone
    };

    struct Options {
        // Largest piece of an incremental transfer, and largest text written at once; 0 for
        // what one request to the server carries.
        std::size_t largest_piece = 0;
        // A requestor that takes no piece for this long is given up.
        std::chrono::milliseconds requestor_timeout{10000};
        // How long offer waits for the server to make this the selection's owner.
        std::chrono::milliseconds answer_timeout{5000};
        // Incremental transfers served at once; requests beyond them are refused. Each is an
        // offset into the one shared text, so many cost little; a stalled one holds its place
        // until requestor_timeout.
        std::size_t most_transfers = 256;
        // How long hand_over waits for the clipboard manager: the program's end waits this
        // long at most.
        std::chrono::milliseconds handover_timeout{2000};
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

    // At the program's end: while the clipboard is still this object's and the display has a
    // clipboard manager (the owner of CLIPBOARD_MANAGER), asks the manager to keep the text
    // (SAVE_TARGETS) and serves its requests, pieces included, until it answers, goes away or
    // handover_timeout has passed. Says in the log what became of the text.
    Handover hand_over();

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
