#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <vulkan/vulkan_core.h>

#include "render/vk/pipeline.hpp"

namespace quorvel {

// Builds a set of graphics pipelines on worker threads while the caller goes on with other
// set-up. Vulkan lets several threads create pipelines on one device at once; each build
// costs the CPU device about 10 ms, so a batch of twenty overlaps with window and
// interface start-up instead of preceding it. The configs must stay valid (render pass,
// layouts) until finish() returns.
class PipelineBuildBatch {
public:
    struct Job {
        std::uint64_t id = 0;
        vk::PipelineConfig config;
    };
    struct Result {
        std::uint64_t id = 0;
        VkPipeline pipeline = VK_NULL_HANDLE;  // null when the build failed
        std::string error;                     // why it failed
    };

    PipelineBuildBatch() = default;
    // Waits for the builds still running and destroys pipelines nobody took.
    ~PipelineBuildBatch();
    PipelineBuildBatch(const PipelineBuildBatch&) = delete;
    PipelineBuildBatch& operator=(const PipelineBuildBatch&) = delete;

    // Starts building `jobs` on up to `max_threads` threads; a batch still running is
    // finished first and its results dropped (destroyed). When no thread can be started the
    // jobs are built here, before returning.
    void start(VkDevice device, std::vector<Job> jobs, unsigned max_threads);
    // Builds are under way or done but not yet collected.
    bool pending() const { return !jobs_.empty(); }
    // Waits for every build and hands the results over in job order; empty when nothing
    // was started.
    std::vector<Result> finish();

private:
    void work();
    void join();

    VkDevice device_ = VK_NULL_HANDLE;
    std::vector<Job> jobs_;
    std::vector<Result> results_;
    std::atomic<std::size_t> next_{0};
    std::vector<std::thread> threads_;
};

}  // namespace quorvel
