#pragma once

#include <concepts>
#include <cstddef>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

namespace quorvel {

// What a command body reports: nothing when it did its work, else why it could not (no
// figure to act on, a file that could not be written). The reason reaches whoever ran the
// command by name, such as an automation client.
struct CommandResult {
    std::string error;

    bool ok() const { return error.empty(); }
    static CommandResult failed(std::string why) {
        CommandResult result;
        result.error = std::move(why);
        return result;
    }
};

namespace detail {
template <typename T>
struct is_std_function : std::false_type {};
template <typename R, typename... Args>
struct is_std_function<std::function<R(Args...)>> : std::true_type {};
}  // namespace detail

// A command body. It may return nothing, which means it did its work, or a CommandResult.
class CommandCallback {
public:
    CommandCallback() = default;
    CommandCallback(std::nullptr_t) {}
    template <typename Body>
        requires std::invocable<Body&> && (!std::same_as<std::decay_t<Body>, CommandCallback>)
    CommandCallback(Body body) {
        if constexpr (may_be_empty<Body>::value) {
            if (!body) return;  // an empty std::function or null pointer stays empty
        }
        if constexpr (std::is_void_v<std::invoke_result_t<Body&>>) {
            body_ = [body = std::move(body)]() mutable {
                body();
                return CommandResult{};
            };
        } else {
            body_ = std::move(body);
        }
    }

    explicit operator bool() const { return static_cast<bool>(body_); }
    CommandResult operator()() const { return body_(); }

private:
    template <typename T>
    using may_be_empty =
        std::bool_constant<detail::is_std_function<T>::value || std::is_pointer_v<T>>;

    std::function<CommandResult()> body_;
};

}  // namespace quorvel
