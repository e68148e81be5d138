/*
 * Builds a batch of pipelines on worker threads that take job indices from one shared atomic
 * counter, each writing only the result slot of the index it took. start finishes any earlier
 * batch and then launches the threads, finish joins them and hands the results over, and the
 * destructor destroys whatever was never collected.
 */
#include "render/pipeline_build_batch.hpp"

#include <algorithm>
#include <exception>
#include <system_error>
#include <utility>

namespace quorvel {

// finish() joins the workers first, so no build is still writing a result when its pipeline is
// destroyed.
PipelineBuildBatch::~PipelineBuildBatch() {
    for (const Result& result : finish())
        if (result.pipeline != VK_NULL_HANDLE) vkDestroyPipeline(device_, result.pipeline, nullptr);
}

void PipelineBuildBatch::start(VkDevice device, std::vector<Job> jobs, unsigned max_threads) {
    // The old batch is destroyed with the old device_, so this has to run before device_ is
    // replaced.
    for (const Result& result : finish())
        if (result.pipeline != VK_NULL_HANDLE) vkDestroyPipeline(device_, result.pipeline, nullptr);
    if (jobs.empty()) return;
    device_ = device;
    jobs_ = std::move(jobs);
    results_.assign(jobs_.size(), Result{});
    next_ = 0;
    // For example, max_threads 0 with 20 jobs gives one thread, and 32 with 20 jobs gives 20.
    const std::size_t threads = std::clamp<std::size_t>(max_threads, 1, jobs_.size());
    try {
        for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
        // Out of threads: whatever the started ones leave is built here.
    }
    // If even one thread started, it takes every remaining index from the shared counter, so this
    // runs only when none started.
    if (threads_.empty()) work();
}

void PipelineBuildBatch::work() {
    // Each fetch of next_ hands out a distinct index, so every job is built exactly once, by
    // whichever thread draws it.
    for (std::size_t i = next_++; i < jobs_.size(); i = next_++) {
        Result& result = results_[i];
        result.id = jobs_[i].id;
        try {
            result.pipeline = vk::create_graphics_pipeline(device_, jobs_[i].config);
        } catch (const std::exception& e) {
            result.error = e.what();
        }
    }
}

void PipelineBuildBatch::join() {
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
}

std::vector<PipelineBuildBatch::Result> PipelineBuildBatch::finish() {
    // Workers read jobs_, so they must be joined before it is cleared.
    join();
    jobs_.clear();
    return std::exchange(results_, {});
}

}  // namespace quorvel
