/*
 * Finds the user id that owns the far end of a connected TCP socket by reading the kernel's text
 * socket tables. tcp_peer_owner gets the socket's own and peer addresses from getsockname and
 * getpeername and turns both into TcpEndpoint form with endpoint_of. It then reads each table
 * whole with read_table and asks find_socket_owner for the row whose local end is the peer's and
 * whose remote end is ours. Rows are split into space-separated columns, and parse_endpoint
 * decodes their hex endpoints so that IPv4 rows and IPv6 rows compare on the same sixteen bytes.
 * The first table that yields an owner wins.
 */
#include "automation/tcp_peer_owner.hpp"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string>

namespace quorvel::mcp {
namespace {

// Columns of a table line: "sl local rem st tx:rx tr:when retrnsmt uid timeout inode ...".
constexpr std::size_t local_column = 1;
constexpr std::size_t remote_column = 2;
constexpr std::size_t uid_column = 7;
constexpr std::size_t inode_column = 9;

// Succeeds only when from_chars consumes the whole text without error, so empty text, trailing
// characters or a value too large for T all fail; "1F90x" fails rather than giving 0x1F90.
template <typename T>
bool parse_number(std::string_view text, T& out, int base) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, out, base);
    return error == std::errc{} && stop == end;
}

// Bytes 0 to 9 stay zero from the value-initialised array, bytes 10 and 11 become 0xff, and the
// four IPv4 bytes go last in the order given.
TcpEndpoint mapped_v4(const std::uint8_t (&v4)[4], std::uint16_t port) {
    TcpEndpoint e;
    e.address[10] = 0xff;
    e.address[11] = 0xff;
    std::memcpy(e.address.data() + 12, v4, 4);
    e.port = port;
    return e;
}

// "0100007F:1F90" or "0000000000000000FFFF00000100007F:1F90": the address as the kernel's
// 32-bit words in this machine's byte order, the port as a number.
std::optional<TcpEndpoint> parse_endpoint(std::string_view text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const std::string_view hex = text.substr(0, colon);
    if (hex.size() != 8 && hex.size() != 32) return std::nullopt;
    std::uint16_t port = 0;
    if (!parse_number(text.substr(colon + 1), port, 16)) return std::nullopt;

    // Each 8-digit group is parsed as one 32-bit number and copied out in this machine's memory
    // order, which undoes the kernel printing the word as a native integer; on a little-endian
    // machine "0100007F" parses to 0x0100007F and lands as bytes 7F 00 00 01.
    std::uint8_t bytes[16];
    for (std::size_t word = 0; word < hex.size() / 8; ++word) {
        std::uint32_t value = 0;
        if (!parse_number(hex.substr(word * 8, 8), value, 16)) return std::nullopt;
        std::memcpy(bytes + word * 4, &value, 4);
    }
    // An 8-digit address is IPv4 and is put into mapped form, so it equals the same address in a
    // tcp6 row or from endpoint_of.
    if (hex.size() == 8) {
        const std::uint8_t v4[4] = {bytes[0], bytes[1], bytes[2], bytes[3]};
        return mapped_v4(v4, port);
    }
    TcpEndpoint e;
    std::memcpy(e.address.data(), bytes, 16);
    e.port = port;
    return e;
}

// Ports arrive in network order and are converted with ntohs to match the table's numeric port; a
// family other than IPv4 or IPv6 gives nothing, and tcp_peer_owner then gives up.
std::optional<TcpEndpoint> endpoint_of(const sockaddr_storage& address) {
    if (address.ss_family == AF_INET) {
        const auto& in = reinterpret_cast<const sockaddr_in&>(address);
        std::uint8_t v4[4];
        std::memcpy(v4, &in.sin_addr, 4);
        return mapped_v4(v4, ntohs(in.sin_port));
    }
    if (address.ss_family == AF_INET6) {
        const auto& in6 = reinterpret_cast<const sockaddr_in6&>(address);
        TcpEndpoint e;
        std::memcpy(e.address.data(), &in6.sin6_addr, 16);
        e.port = ntohs(in6.sin6_port);
        return e;
    }
    return std::nullopt;
}

// Reads the whole file in 16 KiB chunks and retries reads that a signal interrupts; a failed open
// or read gives nothing, and the descriptor is closed on every path.
std::optional<std::string> read_table(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string text;
    char chunk[16384];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        text.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return text;
}

}  // namespace

std::optional<uid_t> find_socket_owner(std::string_view table, const TcpEndpoint& local,
                                       const TcpEndpoint& remote) {
    while (!table.empty()) {
        const std::size_t end = table.find('\n');
        std::string_view line = table.substr(0, end);
        // A last line without a newline is still handled, since npos leaves the rest of the table
        // empty and ends the loop after it.
        table = end == std::string_view::npos ? std::string_view{} : table.substr(end + 1);

        // Only the first ten columns are split out; the loop stops once the inode column is
        // filled, so later columns are never looked at.
        std::string_view columns[inode_column + 1];
        std::size_t count = 0;
        while (count <= inode_column) {
            const std::size_t start = line.find_first_not_of(' ');
            if (start == std::string_view::npos) break;
            line.remove_prefix(start);
            // The last column on a line has no following space, so find returns npos and min clips
            // it to the line's length.
            const std::size_t stop = std::min(line.find(' '), line.size());
            columns[count++] = line.substr(0, stop);
            line.remove_prefix(stop);
        }
        if (count <= inode_column) continue;  // the heading, or a line cut short

        const auto line_local = parse_endpoint(columns[local_column]);
        const auto line_remote = parse_endpoint(columns[remote_column]);
        // Rows whose endpoints fail to parse or differ are skipped, and the search goes on with
        // the next line.
        if (!line_local || !line_remote || *line_local != local || *line_remote != remote) continue;
        std::uint64_t uid = 0;
        std::uint64_t inode = 0;
        // A matching row whose uid or inode does not parse ends the search with nothing rather
        // than trying later rows.
        if (!parse_number(columns[uid_column], uid, 10) || !parse_number(columns[inode_column], inode, 10))
            return std::nullopt;
        // Inode 0: no process holds the socket any more, and the table shows uid 0 for it.
        if (inode == 0) return std::nullopt;
        return static_cast<uid_t>(uid);
    }
    return std::nullopt;
}

std::optional<uid_t> tcp_peer_owner(int fd) {
    sockaddr_storage ours{};
    sockaddr_storage theirs{};
    socklen_t ours_size = sizeof ours;
    socklen_t theirs_size = sizeof theirs;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&ours), &ours_size) != 0 ||
        ::getpeername(fd, reinterpret_cast<sockaddr*>(&theirs), &theirs_size) != 0)
        return std::nullopt;
    const auto our_end = endpoint_of(ours);
    const auto their_end = endpoint_of(theirs);
    if (!our_end || !their_end) return std::nullopt;

    // The peer's socket lists the peer's end as local and ours as remote. An IPv4 peer may
    // be an IPv6 socket connected through a mapped address, so both tables are searched.
    for (const char* path : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        const auto table = read_table(path);
        if (!table) continue;
        if (const auto owner = find_socket_owner(*table, *their_end, *our_end)) return owner;
    }
    return std::nullopt;
}

}  // namespace quorvel::mcp
