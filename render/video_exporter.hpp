#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace quorvel {

// Records a video by streaming raw RGBA frames into an `ffmpeg` child process, which
// encodes them and writes the file. ffmpeg is started directly, without a shell, with
// every setting as an argument of its own, so no path or codec text can alter the command.
class VideoExporter {
public:
    struct Config {
        std::string path;            // output file
        std::uint32_t width = 1280;  // frame size in pixels
        std::uint32_t height = 720;
        float fps = 60.0f;
        std::string codec = "libx264";    // ffmpeg video codec
        std::string pix_fmt = "yuv420p";  // ffmpeg output pixel format
    };

    // Creates the output directory with its missing ancestors (throws std::runtime_error
    // when that fails) and starts ffmpeg. When ffmpeg cannot be started the exporter is
    // closed and the reason is logged.
    explicit VideoExporter(const Config& config);
    ~VideoExporter();

    VideoExporter(const VideoExporter&) = delete;
    VideoExporter& operator=(const VideoExporter&) = delete;

    bool is_open() const { return input_fd_ >= 0; }

    // Writes one frame of width x height RGBA pixels, top row first. Returns false when
    // `frame` is null, the exporter is closed or ffmpeg did not take the whole frame.
    // A failed write means ffmpeg has stopped reading: it is then waited for, the reason
    // is logged and the exporter closes. Never raises SIGPIPE.
    bool write_frame(const std::uint8_t* frame);

    // Ends the input and waits until ffmpeg has written the file; logs an error when
    // ffmpeg fails. Does nothing when already closed.
    void finish();

private:
    // Closes ffmpeg's input and waits for it to end; returns its wait status.
    int close_and_wait();

    Config config_;
    int input_fd_ = -1;  // write end of ffmpeg's standard input
    pid_t pid_ = -1;
};

}  // namespace quorvel
