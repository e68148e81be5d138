// Sockets: paths, permissions, what listen may replace, peers that go away or stall,
// and the peer's user id.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "app/ipc/client.hpp"
#include "app/ipc/message_type.hpp"
#include "app/ipc/server.hpp"
#include "app/ipc/socket_path.hpp"
#include "render/process_support.hpp"
#include "tests/ui/commands/log_capture.hpp"

namespace quorvel::ipc {
namespace {

using namespace std::chrono_literals;

// A path of exactly `length` bytes inside `dir`.
std::string path_of_length(const test::TempDir& dir, std::size_t length) {
    // The filler length is length minus this prefix, so the folder path plus its slash must be
    // shorter than length for the result to come out at exactly length bytes.
    std::string base = dir.path().string() + "/";
    return base + std::string(length - base.size(), 's');
}

// Keeps the permission and special bits (07777) of the entry itself, since lstat does not follow a
// link; a path lstat cannot read gives 0.
mode_t mode_of(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// lstat counts a socket file, a folder or a dangling link as present; any lstat failure, not only
// a missing file, reads as absent.
bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// A socket file as a process leaves it when it ends without closing its server.
void leave_socket_file(const std::string& path) {
    // bind creates the socket file, and closing the descriptor without unlinking leaves that file
    // on disk with nothing listening behind it.
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // copy writes no terminating NUL; the zero-initialised sockaddr_un supplies it when path is
    // shorter than sun_path.
    path.copy(address.sun_path, path.size());
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::close(fd);
}

// The header's payload_len is taken from the payload, and session id 5 is fixed, so comparing
// whole messages after a round trip also checks that the header fields crossed intact.
Message message(MessageType type, std::vector<std::uint8_t> payload) {
    Message m;
    m.header.type = static_cast<std::uint16_t>(type);
    m.header.session_id = 5;
    m.header.payload_len = static_cast<std::uint32_t>(payload.size());
    m.payload = std::move(payload);
    return m;
}

// A listening server and a connected pair.
struct Pair {
    // Order matters: listen creates the path connect needs, and accept runs after connect, so it
    // takes the queued connection instead of waiting.
    explicit Pair(const std::string& path) {
        EXPECT_TRUE(server.listen(path));
        client = Client::connect(path);
        peer = server.accept();
        // The tests re-check peer with ASSERT_TRUE before using either end.
        EXPECT_TRUE(client && peer);
    }
    Server server;
    std::unique_ptr<Connection> client;
    std::unique_ptr<Connection> peer;
};

// A 103-byte path must work end to end, and a 104-byte one must be refused by both ends.
TEST(IpcTransport, PathLengthLimitIs103Bytes) {
    test::TempDir dir;
    const std::string longest = path_of_length(dir, 103);
    Server server;
    ASSERT_TRUE(server.listen(longest));
    EXPECT_TRUE(Client::connect(longest));

    const std::string too_long = path_of_length(dir, 104);
    Server refused;
    EXPECT_FALSE(refused.listen(too_long));
    // No file at the path shows listen rejects the length before any bind could create one.
    EXPECT_FALSE(exists(too_long));
    EXPECT_FALSE(Client::connect(too_long));
}

TEST(IpcTransport, SocketFileIsOwnerOnlyAndGoesWithTheServer) {
    test::TempDir dir;
    const std::string path = dir.file("s.sock");
    // Even under a permissive umask the file is never open to others.
    mode_t old_mask = ::umask(0);
    {
        Server server;
        // umask is put back straight after listen, so the rest of the process runs under the
        // earlier mask.
        ASSERT_TRUE(server.listen(path));
        ::umask(old_mask);
        // With umask 0 the mode is still 0700, so listen sets the mode itself instead of taking it
        // from the umask.
        EXPECT_EQ(mode_of(path), 0700u);
        EXPECT_EQ(server.path(), path);
    }
    // Destroying a server that listened unlinks its socket file.
    EXPECT_FALSE(exists(path));

    Server closed;
    ASSERT_TRUE(closed.listen(path));
    closed.close();
    // close() unlinks just as destruction does, and afterwards is_listening() reports false.
    EXPECT_FALSE(exists(path));
    EXPECT_FALSE(closed.is_listening());

    // A server that never listened removes nothing.
    test::write_file(path, "keep");
    { Server idle; }
    // The regular file written to the same path survives, so the destructor removes only a file
    // that this server bound.
    EXPECT_TRUE(exists(path));
}

TEST(IpcTransport, ListenReplacesOnlyItsOwnUsersStaleSocket) {
    test::TempDir dir;
    const std::string stale = dir.file("stale.sock");
    // A socket file of this user with no listener behind it.
    leave_socket_file(stale);
    ASSERT_TRUE(exists(stale));
    Server server;
    EXPECT_TRUE(server.listen(stale));
    // A working connect shows listen removed the old file and bound a new socket there.
    EXPECT_TRUE(Client::connect(stale));

    const std::string file = dir.file("notes.txt");
    test::write_file(file, "not a socket");
    Server on_file;
    EXPECT_FALSE(on_file.listen(file));
    // A regular file is refused and its content is left as it was.
    EXPECT_EQ(test::read_file(file), "not a socket");

    const std::string folder = dir.file("folder");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    EXPECT_FALSE(on_file.listen(folder));
    // A folder at the path is refused as well, and it stays.
    EXPECT_TRUE(exists(folder));
}

TEST(IpcTransport, ListenThatFailsLogsWhyAndThePath) {
    test::TempDir dir;
    const std::string file = dir.file("notes.txt");
    test::write_file(file, "not a socket");
    const struct {
        std::string path;
        std::string reason;
    } cases[] = {
        {dir.file("missing") + "/s.sock", "bind(): " + std::string(std::strerror(ENOENT))},
        {file + "/s.sock", "lstat(): " + std::string(std::strerror(ENOTDIR))},
        {file, "something other than a socket is there"},
        {path_of_length(dir, 104), "longer than 103 bytes"},
    };
    // The reason names the failing step. A missing parent folder first shows up at bind as ENOENT.
    // A path that runs through a regular file fails at lstat with ENOTDIR.
    for (const auto& c : cases) {
        // A fresh capture for each case, so the count of exactly 1 sees only this case's lines.
        test::LogCapture log;
        Server server;
        EXPECT_FALSE(server.listen(c.path));
        // Exactly one line: the reason is neither missing nor logged twice. On failure, the path
        // and every captured line are printed.
        EXPECT_EQ(log.count("ipc: Cannot listen on " + c.path + ": " + c.reason), 1u)
            << c.path << "\n" << ::testing::PrintToString(log.lines());
    }
}

// As root, another user's files and processes can be made for real.
class OtherUser : public ::testing::Test {
protected:
    // Used as both the uid and the gid of the second user.
    static constexpr uid_t NOBODY = 65534;
    void SetUp() override {
        // Skipped rather than failed, because lchown to another owner and setuid in a child both
        // need root.
        if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as a second user";
    }
};

TEST_F(OtherUser, ListenLeavesAnotherUsersSocketAlone) {
    test::TempDir dir;
    const std::string path = dir.file("theirs.sock");
    Server theirs;
    ASSERT_TRUE(theirs.listen(path));
    // The socket file now belongs to the other user while its server still listens, and listen
    // must refuse the path rather than replace it.
    ASSERT_EQ(::lchown(path.c_str(), NOBODY, NOBODY), 0);
    Server mine;
    EXPECT_FALSE(mine.listen(path));
    EXPECT_TRUE(exists(path));
}

TEST_F(OtherUser, ClientRefusesAServerOfAnotherUser) {
    test::TempDir dir;
    // The child runs as the other user and must be able to create its socket here, so the folder
    // is opened to everyone.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    const std::string path = dir.file("theirs.sock");
    int ready[2];
    // The pipe orders the two processes: the parent connects only after the child has written its
    // byte, which it does only after a successful listen. A refusal below therefore cannot come
    // from a missing socket.
    ASSERT_EQ(::pipe(ready), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The other user's listener: it accepts one client and waits for it to leave.
        ::close(ready[0]);
        // Each failing step exits with its own code. The gid is dropped first because once the uid
        // is no longer root, setgid is no longer permitted.
        if (::setgid(NOBODY) != 0 || ::setuid(NOBODY) != 0) ::_exit(2);
        Server server;
        if (!server.listen(path)) ::_exit(3);
        char one = 1;
        if (::write(ready[1], &one, 1) != 1) ::_exit(4);
        // The child exits only after accept and recv both return. waitpid below therefore
        // completes only if the refusing client did connect and then let the connection go.
        std::unique_ptr<Connection> c = server.accept();
        if (c) c->recv();
        ::_exit(0);
    }
    ::close(ready[1]);
    char byte = 0;
    // Waits for the child's byte; if the child exits before writing, read returns 0 and the
    // assertion fails.
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    // The socket exists and accepts connections, so the refusal comes from the server's user id
    // differing from this process's.
    EXPECT_FALSE(Client::connect(path));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Exit status 0 means the child got through setuid, listen, the ready byte, accept and recv.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(IpcTransport, MessagesCrossInBothDirections) {
    test::TempDir dir;
    Pair pair(dir.file("s.sock"));
    ASSERT_TRUE(pair.peer);
    // peer_uid on the client end reports the server side's user, which here is this same process.
    EXPECT_EQ(pair.client->peer_uid(), ::geteuid());

    Message empty = message(MessageType::Heartbeat, {});
    ASSERT_TRUE(pair.client->send(empty));
    std::optional<Message> got = pair.peer->recv();
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, empty);

    // Larger than a socket buffer, so the reads arrive in pieces.
    std::vector<std::uint8_t> big(3 << 20);
    // i * 7 truncated to a byte gives a pattern that keeps shifting across the 3 MiB (3 << 20 =
    // 3145728 bytes), so a chunk that was dropped, repeated or misplaced breaks the comparison.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7);
    Message large = message(MessageType::StateSnapshot, big);
    // The send runs on its own thread: 3 MiB does not fit in the socket buffers, so the writer
    // blocks until this thread's recv drains them.
    std::thread writer([&] { EXPECT_TRUE(pair.peer->send(large)); });
    got = pair.client->recv();
    writer.join();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->payload, big);
    // The received header reports 3145728, the payload's exact size.
    EXPECT_EQ(got->header.payload_len, big.size());
}

TEST(IpcTransport, OversizedOrForeignHeadersAreRefusedBeforeReadingOn) {
    test::TempDir dir;
    Pair pair(dir.file("s.sock"));
    ASSERT_TRUE(pair.peer);

    MessageHeader over;
    over.type = 0x0301;
    // One byte over the allowed payload size.
    over.payload_len = MAX_PAYLOAD_SIZE + 1;
    std::vector<std::uint8_t> bytes;
    encode_header(over, bytes);
    // write_exact puts the bare header on the stream with no payload, so the next bytes on the
    // stream are the Welcome message that follows.
    ASSERT_TRUE(pair.client->write_exact(bytes.data(), bytes.size()));
    Message after = message(MessageType::Welcome, {1, 2, 3});
    ASSERT_TRUE(pair.client->send(after));
    // recv refuses the header alone. The next recv then gets the Welcome intact, so the claimed
    // length was not read as payload.
    EXPECT_FALSE(pair.peer->recv());
    // Nothing past the refused header was consumed.
    std::optional<Message> next = pair.peer->recv();
    ASSERT_TRUE(next);
    EXPECT_EQ(*next, after);

    // A header-sized block with only its first two bytes set and the rest zero; recv must refuse
    // it.
    std::uint8_t wrong_magic[HEADER_SIZE] = {'q', 'v'};
    ASSERT_TRUE(pair.client->write_exact(wrong_magic, sizeof wrong_magic));
    EXPECT_FALSE(pair.peer->recv());
}

TEST(IpcTransport, PeerThatGoesAwayFailsCallsWithoutEndingTheProcess) {
    test::TempDir dir;
    Pair pair(dir.file("s.sock"));
    ASSERT_TRUE(pair.peer);
    // A claimed length with only part of the payload, then the peer leaves.
    MessageHeader h;
    // Claims the largest allowed payload while only 10 bytes follow, so the reader is still
    // waiting for data when the peer closes.
    h.payload_len = MAX_PAYLOAD_SIZE;
    std::vector<std::uint8_t> bytes;
    encode_header(h, bytes);
    bytes.resize(bytes.size() + 10);
    ASSERT_TRUE(pair.peer->write_exact(bytes.data(), bytes.size()));
    // Destroying the peer closes its end. recv ends mid-payload and fails, and a second recv fails
    // too instead of waiting or resuming.
    pair.peer.reset();
    EXPECT_FALSE(pair.client->recv());
    EXPECT_FALSE(pair.client->recv());
    // SIGPIPE is left at its default, which would end the process if it were raised.
    EXPECT_FALSE(pair.client->send(message(MessageType::Heartbeat, std::vector<std::uint8_t>(1 << 16))));
    EXPECT_FALSE(pair.client->send(message(MessageType::Heartbeat, {})));

    pair.client->close();
    // After close(), both send and recv fail.
    EXPECT_FALSE(pair.client->send(message(MessageType::Heartbeat, {})));
    EXPECT_FALSE(pair.client->recv());
}

TEST(IpcTransport, TimeOutBoundsAPeerThatNeverAnswersOrReads) {
    test::TempDir dir;
    Pair pair(dir.file("s.sock"));
    ASSERT_TRUE(pair.peer);
    // With nobody sending, recv gives up after about 100 ms instead of blocking for good.
    pair.client->set_timeout(100ms);
    EXPECT_FALSE(pair.client->recv());
    // A peer that never reads: the socket buffer fills and the send gives up.
    EXPECT_FALSE(pair.client->send(message(MessageType::StateSnapshot, std::vector<std::uint8_t>(16 << 20))));
}

// An empty handler only interrupts the call; without it, SIGUSR1's default action would end the
// process.
void on_signal(int) {}

TEST(IpcTransport, InterruptedCallsAreRetried) {
    test::TempDir dir;
    Pair pair(dir.file("s.sock"));
    ASSERT_TRUE(pair.peer);
    struct sigaction action {};
    action.sa_handler = on_signal;  // no SA_RESTART: blocking calls fail with EINTR
    struct sigaction old {};
    ASSERT_EQ(::sigaction(SIGUSR1, &action, &old), 0);
    // pthread_kill aims the signal at this thread, the one blocked in recv; a signal sent to the
    // whole process could be taken by another thread.
    const pthread_t reader = ::pthread_self();
    Message hello = message(MessageType::Hello, {4, 5});
    std::thread sender([&] {
        // The first pause lets recv start blocking before the signal arrives. The second makes the
        // interrupted recv wait again before any data comes.
        std::this_thread::sleep_for(50ms);
        ::pthread_kill(reader, SIGUSR1);
        std::this_thread::sleep_for(50ms);
        pair.peer->send(hello);
    });
    std::optional<Message> got = pair.client->recv();
    sender.join();
    ::sigaction(SIGUSR1, &old, nullptr);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, hello);
}

TEST(IpcTransport, TryAcceptNeverBlocksAndHandsOutBlockingConnections) {
    test::TempDir dir;
    const std::string path = dir.file("s.sock");
    Server server;
    EXPECT_FALSE(server.try_accept());  // not listening
    // accept also returns empty before listen, instead of waiting.
    EXPECT_FALSE(server.accept());
    ASSERT_TRUE(server.listen(path));
    // Listening with no client queued, try_accept returns empty at once.
    EXPECT_FALSE(server.try_accept());
    std::unique_ptr<Connection> client = Client::connect(path);
    ASSERT_TRUE(client);
    std::unique_ptr<Connection> accepted = server.try_accept();
    ASSERT_TRUE(accepted);
    // The descriptor handed out has O_NONBLOCK clear, although try_accept itself could not block.
    EXPECT_EQ(::fcntl(accepted->fd(), F_GETFL) & O_NONBLOCK, 0);
    // The listening socket went back to blocking: accept waits for the next client.
    std::thread late([&] {
        // The pause makes the accept below begin waiting before this client connects.
        std::this_thread::sleep_for(20ms);
        Client::connect(path);
    });
    EXPECT_TRUE(server.accept());
    late.join();
}

TEST(IpcTransport, MovingAConnectionHandsOverTheDescriptor) {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    Connection a(fds[0]);
    Connection b(std::move(a));
    // The moved-from connection holds -1, so destroying it closes nothing.
    EXPECT_EQ(a.fd(), -1);
    EXPECT_EQ(b.fd(), fds[0]);
    Connection c(fds[1]);
    c = std::move(b);
    EXPECT_EQ(b.fd(), -1);
    EXPECT_EQ(c.fd(), fds[0]);
    // F_GETFD fails on a closed descriptor, which shows that move assignment closed fds[1], the
    // descriptor c held before.
    EXPECT_EQ(::fcntl(fds[1], F_GETFD), -1);  // the one c held before was closed
    // Self-move assignment keeps the descriptor in place and open.
    c = std::move(c);
    EXPECT_EQ(c.fd(), fds[0]);
}

// Sets or clears an environment variable for one scope, and on destruction restores the earlier
// value or unsets it again; a null value unsets.
class EnvVar {
public:
    EnvVar(const char* name, const char* value) : name_(name) {
        const char* old = std::getenv(name);
        if (old) old_ = old;
        // had_ tells an unset variable apart from one set to the empty string, so the destructor
        // restores the exact earlier state.
        had_ = old != nullptr;
        if (value) ::setenv(name, value, 1); else ::unsetenv(name);
    }
    ~EnvVar() {
        if (had_) ::setenv(name_, old_.c_str(), 1); else ::unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the guard; string literals do.
    const char* name_;
    std::string old_;
    bool had_ = false;
};

TEST(IpcTransport, DefaultSocketPathFollowsTheRuntimeFolder) {
    const std::string pid = std::to_string(::getpid());
    {
        // A variable that is set but empty counts as no runtime folder, so the path falls back to
        // /tmp.
        EnvVar xdg("XDG_RUNTIME_DIR", "");
        // The file name carries this process's id.
        EXPECT_EQ(default_socket_path(), "/tmp/quorvel-" + pid + ".sock");
    }
    {
        EnvVar xdg("XDG_RUNTIME_DIR", "/run/user/1000");
        EXPECT_EQ(default_socket_path(), "/run/user/1000/quorvel-" + pid + ".sock");
    }
}

TEST(IpcTransport, PrivateFolderIsFreshOwnerOnlyAndRemoved) {
    test::TempDir runtime;
    EnvVar xdg("XDG_RUNTIME_DIR", runtime.path().c_str());
    std::string dir;
    std::string path;
    {
        PrivateSocketDir first;
        // Two folders made by one process get different names, so the name holds more than the
        // process id.
        PrivateSocketDir second;
        ASSERT_TRUE(first.ok());
        dir = first.dir();
        path = first.socket_path();
        EXPECT_EQ(dir.rfind(runtime.path().string() + "/quorvel-", 0), 0u) << dir;
        EXPECT_NE(first.dir(), second.dir());
        EXPECT_EQ(path, dir + "/quorvel.sock");
        struct stat st {};
        ASSERT_EQ(::lstat(dir.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        // The folder's own mode, read with lstat, is exactly 0700, and the folder belongs to the
        // effective user.
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        EXPECT_EQ(st.st_uid, ::geteuid());
        Server server;
        ASSERT_TRUE(server.listen(path));
        // The server is closed first, so the file that remains is the one leave_socket_file
        // creates. Removing the folder must then delete a file it did not put there.
        server.close();
        // A socket file left in the folder goes with the folder.
        leave_socket_file(path);
        ASSERT_TRUE(exists(path));
    }
    EXPECT_FALSE(exists(path));
    // Leaving the scope removes both the socket file and the folder.
    EXPECT_FALSE(exists(dir));

    // A runtime folder too long for a socket path falls back to the temporary folder.
    EnvVar long_xdg("XDG_RUNTIME_DIR", ("/" + std::string(120, 'x')).c_str());
    // A 121-byte runtime folder leaves no room for the socket name within 103 bytes. TMPDIR is
    // pointed at the test folder so that the fallback location can be checked.
    EnvVar tmp("TMPDIR", runtime.path().c_str());
    PrivateSocketDir fallback;
    ASSERT_TRUE(fallback.ok());
    EXPECT_EQ(fallback.dir().rfind(runtime.path().string() + "/quorvel-", 0), 0u);
}

}  // namespace
}  // namespace quorvel::ipc
