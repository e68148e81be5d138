#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "adapters/px4/ulog_clock.hpp"
#include "adapters/px4/ulog_records.hpp"

namespace quorvel::adapters::px4 {

// One sample ('D' record): the whole sample as logged, timestamp included. `data` views
// bytes owned by the series' sample list.
struct ULogSample {
    std::uint64_t timestamp = 0;
    std::span<const std::uint8_t> data;
};

// The samples of one series, in file order. The bytes stay in the image of the file
// they were read from, shared by every series of that file, so a log costs one copy of
// itself in memory plus eight bytes per sample. Copies of the list share the image.
class ULogSampleList {
public:
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = ULogSample;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = ULogSample;

        const_iterator() = default;
        const_iterator(const ULogSampleList* list, std::size_t index) : list_(list), index_(index) {}

        ULogSample operator*() const { return (*list_)[index_]; }
        const_iterator& operator++() { ++index_; return *this; }
        const_iterator operator++(int) { auto copy = *this; ++index_; return copy; }
        difference_type operator-(const const_iterator& other) const {
            return static_cast<difference_type>(index_) - static_cast<difference_type>(other.index_);
        }
        bool operator==(const const_iterator& other) const { return index_ == other.index_; }

    private:
        const ULogSampleList* list_ = nullptr;
        std::size_t index_ = 0;
    };

    std::size_t size() const noexcept { return locations_.size(); }
    bool empty() const noexcept { return locations_.empty(); }
    ULogSample operator[](std::size_t index) const;
    ULogSample front() const { return (*this)[0]; }
    ULogSample back() const { return (*this)[size() - 1]; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    // Calls visit(index, bytes, size) for the samples [first, last), in order. The samples
    // lie scattered through the file between other topics' records; the next ones are
    // fetched into the cache while the current one is read.
    template <typename Visit>
    void for_each_bytes(std::size_t first, std::size_t last, Visit&& visit) const {
        constexpr std::size_t ahead = 32;
        const std::uint8_t* image = image_.get();
        for (std::size_t i = first; i < last; ++i) {
            if (i + ahead < last) __builtin_prefetch(image + (locations_[i + ahead] >> 16));
            const std::uint64_t location = locations_[i];
            visit(i, image + (location >> 16), static_cast<std::size_t>(location & 0xffff));
        }
    }

    // Filled by the reader: `image` holds the file, and each sample is `size` bytes
    // (at least 8) at `offset` in it.
    void set_image(std::shared_ptr<const std::uint8_t[]> image) { image_ = std::move(image); }
    void append(std::uint64_t offset, std::uint16_t size) {
        locations_.push_back(offset << 16 | size);
    }

private:
    std::shared_ptr<const std::uint8_t[]> image_;
    std::vector<std::uint64_t> locations_;  // offset << 16 | size
};

// The samples of one topic instance and the extraction of one field for plotting.
// Extracted times are seconds since `start_time` (the log's start, set by the reader),
// computed in 64-bit so that long uptimes and wall-clock logs keep their resolution.
struct ULogTimeSeries {
    template <typename T>
    using Columns = std::pair<std::vector<T>, std::vector<T>>;  // times, values

    std::string message_name;
    std::uint8_t multi_id = 0;
    const ULogMessageFormat* format = nullptr;  // the reader's; the samples' image keeps it
    ULogSampleList samples;
    std::uint64_t start_time = 0;  // microseconds of the log's clock

    // First element of a field, for every numeric kind; `Char` and `Nested` give 0, as
    // does a sample too short for the field. An unknown field, or any field of a format
    // that is not readable: two empty vectors. Doubles, so that a `double` field, a 64-bit
    // integer and the times keep what they were logged with.
    Columns<double> extract_field(const std::string& field_name) const;
    Columns<double> extract_field_double(const std::string& field_name) const;
    // One element of an array field; an index outside the array gives two empty vectors.
    Columns<double> extract_array_element(const std::string& field_name,
                                          int element_index) const;

    // Seconds since `start_time`; negative for samples logged before it.
    double seconds_since_start(std::uint64_t timestamp) const {
        return seconds_since_log_start(timestamp, start_time);
    }
};

}  // namespace quorvel::adapters::px4
